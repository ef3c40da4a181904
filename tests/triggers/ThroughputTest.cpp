// What one stock-item trigger row costs in exchanges with the two databases.
#include <gtest/gtest.h>

#include <QMap>

#include "platform/db/DbConnection.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// Commands sent while the queue ran, counted by connection and by kind.
struct Sent {
    int branchClockReads = 0;
    QMap<QString, int> roundTrips;           // by connection
    QMap<QString, QMap<int, int>> commands;  // by connection, then command
    int of(const char* connection, db::DbConnection::Command cmd) const {
        return commands.value(QString::fromLatin1(connection)).value(int(cmd));
    }
    Sent() {
        db::DbConnection::setCommandObserver(
            [this](const db::DbConnection& c, db::DbConnection::Command cmd, const QString& sql) {
                using C = db::DbConnection::Command;
                if (cmd != C::Connect && cmd != C::Disconnect) ++roundTrips[c.name()];
                ++commands[c.name()][int(cmd)];
                if (cmd != db::DbConnection::Command::Select ||
                    c.name() != QLatin1String("Vorelan"))
                    return;
                if (sql.contains(QLatin1String("current_timestamp"), Qt::CaseInsensitive) ||
                    sql.contains(QLatin1String("SYSDATETIME"), Qt::CaseInsensitive))
                    ++branchClockReads;
            });
    }
    ~Sent() { db::DbConnection::setCommandObserver({}); }
};

// Head office's items A1..An with a waiting "STKMS" row each; the branch holds A1 already.
QList<qint64> stockQueue(TestSite& site, int n) {
    QList<qint64> ids;
    site.insertRow(Role::Branch, "STKMaster",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "A1"},
                    {"LinkCode", ""},
                    {"Description1", "Old tea"},
                    {"Units", "1"},
                    {"Status", "A"}});
    for (int i = 1; i <= n; ++i) {
        const QString code = QStringLiteral("A%1").arg(i);
        site.insertRow(Role::HQ, "STKMaster",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", code},
                        {"LinkCode", ""},
                        {"Description1", "Tea " + code},
                        {"Units", "1"},
                        {"Status", "A"}});
        ids << site.addTrigger("STKMS", {{"StockCode", code}, {"LinkCode", ""}});
    }
    return ids;
}

}  // namespace

TEST(Throughput, ServerClockIsReadOnceARow) {
    TestSite site;
    const QList<qint64> ids = stockQueue(site, 3);
    Sent sent;
    site.runQueue();
    for (qint64 id : ids)
        EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_LE(sent.branchClockReads, ids.size());
}

namespace {

struct BacklogCase {
    const char* name;
    int waiting;  // "STKMS" rows of unknown items (each ends "2" at once)
    bool writeBackFails;
    bool backlog;  // the next tick starts at once
};

void PrintTo(const BacklogCase& c, std::ostream* os) { *os << c.name; }

class QueueBacklog : public ::testing::TestWithParam<BacklogCase> {};

TEST_P(QueueBacklog, AFullQueueReadThatMovedStartsTheNextTickAtOnce) {
    const BacklogCase& c = GetParam();
    TestSite site;
    for (int i = 0; i < c.waiting; ++i)
        site.addTrigger("STKMS", {{"StockCode", QStringLiteral("N%1").arg(i)}});
    if (c.writeBackFails)
        site.exec(Role::HQ,
                  "CREATE TRIGGER NoWriteBack BEFORE UPDATE ON SvrTrig BEGIN SELECT RAISE(ABORT, "
                  "'locked'); END");
    SysControl::sc_TakeBacklog();
    site.runQueue();
    EXPECT_EQ(SysControl::sc_TakeBacklog(), c.backlog);
    EXPECT_FALSE(SysControl::sc_TakeBacklog());  // told once
}

const BacklogCase kBacklogCases[] = {
    {"FullRead", 200, false, true},
    {"MoreThanARead", 201, false, true},
    {"ShortRead", 199, false, false},
    {"EmptyQueue", 0, false, false},
    {"FullReadNothingWrittenBack", 200, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueueBacklog, ::testing::ValuesIn(kBacklogCases),
                         [](const ::testing::TestParamInfo<BacklogCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace

// The rows of a tick share one branch commit and one head-office write-back.
TEST(Throughput, RowsOfATickShareTheBranchCommitAndTheWriteBack) {
    TestSite site;
    const QList<qint64> ids = stockQueue(site, 10);
    // A loaded machine must not end the group on time before its ten rows are in.
    const int millisBefore = SysControl::sc_GroupMillis;
    SysControl::sc_GroupMillis = 60000;
    Sent sent;
    site.runQueue();
    SysControl::sc_GroupMillis = millisBefore;
    for (qint64 id : ids)
        EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    using C = db::DbConnection::Command;
    EXPECT_EQ(sent.of("Vorelan", C::Commit), 1);
    EXPECT_EQ(sent.of("RemoteDB", C::Commit), 1);
    EXPECT_LE(sent.roundTrips.value("RemoteDB"), 3 * ids.size())
        << sent.roundTrips.value("RemoteDB");
    EXPECT_EQ(site.count(Role::Branch, "STKMaster"), 10);
}

TEST(Throughput, GroupsEndAtTheirRowLimit) {
    TestSite site;
    const QList<qint64> ids = stockQueue(site, 5);
    const int rowsBefore = SysControl::sc_GroupRows;
    SysControl::sc_GroupRows = 2;
    Sent sent;
    site.runQueue();
    SysControl::sc_GroupRows = rowsBefore;
    for (qint64 id : ids)
        EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(sent.of("Vorelan", db::DbConnection::Command::Commit), 3);  // 2 + 2 + 1 rows
}
