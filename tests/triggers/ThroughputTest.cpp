// What one stock-item trigger row costs in exchanges with the two databases.
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "platform/db/DbConnection.h"
#include "support/GoodsReceivedNote.h"
#include "support/GroupRows.h"
#include "support/SentCommands.h"
#include "support/StockQueue.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// The commands sent while the queue ran, and the reads of the branch server's clock among them.
struct Sent : testsupport::SentCommands {
    int branchClockReads = 0;
    Sent()
        : SentCommands([this](const db::DbConnection& c, Command cmd, const QString& sql) {
              if (cmd == Command::Select && c.name() == QLatin1String("Vorelan") &&
                  (sql.contains(QLatin1String("current_timestamp"), Qt::CaseInsensitive) ||
                   sql.contains(QLatin1String("SYSDATETIME"), Qt::CaseInsensitive)))
                  ++branchClockReads;
          }) {}
};

using testsupport::stockQueue;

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

namespace {

struct ClockCase {
    const char* name;
    int rows, groupRows;
    int reads;  // of the branch server's clock
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class ServerClock : public ::testing::TestWithParam<ClockCase> {};

}  // namespace

// The records of a group's rows take the date of one read of the branch server's clock.
TEST_P(ServerClock, IsReadOnceAGroup) {
    const ClockCase& c = GetParam();
    TestSite site;
    const QList<qint64> ids = stockQueue(site, c.rows);
    const GroupRowsFor limits(c.groupRows);
    Sent sent;
    site.runQueue();
    for (qint64 id : ids)
        EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(sent.branchClockReads, c.reads);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", "AppliedDate = ''"), 0);
}

const ClockCase kClockCases[] = {
    {"OneGroup", 6, 50, 1},
    {"GroupsOfTwo", 5, 2, 3},
    {"RowsAlone", 3, 1, 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServerClock, ::testing::ValuesIn(kClockCases),
                         [](const ::testing::TestParamInfo<ClockCase>& i) {
                             return std::string(i.param.name);
                         });

namespace {

// The branch commit of a group that adds the item `code` is refused (a foreign key checked at
// the commit, once the group's statements all passed).
void refuseCommitOf(TestSite& site, const char* code) {
    site.exec(Role::Branch, "CREATE TABLE ProbeParent (Code TEXT PRIMARY KEY)");
    site.exec(Role::Branch,
              "CREATE TABLE ProbeChild (Parent TEXT REFERENCES ProbeParent (Code) DEFERRABLE "
              "INITIALLY DEFERRED)");
    site.exec(Role::Branch, QStringLiteral("CREATE TRIGGER Probe AFTER INSERT ON STKMaster WHEN "
                                           "NEW.StockCode = '%1' BEGIN INSERT INTO ProbeChild "
                                           "(Parent) VALUES ('none'); END")
                                .arg(QLatin1String(code)));
}

// A tick as TestSite::runQueue makes it, with the server's branch connection enforcing foreign
// keys, so a change can pass its statements and still be refused at the commit.
void runQueueCheckingForeignKeys(TestSite& site) {
    site.insertRow(Role::Branch, "SysBRShare",
                   {{"CO", "01"},
                    {"BRANCH", "002"},
                    {"SHSTK", "002"},
                    {"SHCRD", "002"},
                    {"SHDEB", "002"},
                    {"SHGLG", "002"},
                    {"SHPUR", "002"},
                    {"SHVIP", "002"}});
    site.data.Connect_Branch_Vorelan();
    site.data.Connect_HQ_Vorelan();
    site.data.Vorelan.select("PRAGMA foreign_keys = ON");
    SysControl::sc_ReadTriggers();
    site.data.CloseALLDatabases("N");
}

}  // namespace

namespace {

struct FailedGroupCase {
    const char* name;
    bool noteAfter;  // a goods-received note waits behind the group's rows
};

void PrintTo(const FailedGroupCase& c, std::ostream* os) { *os << c.name; }

class FailedGroupCommit : public ::testing::TestWithParam<FailedGroupCase> {};

}  // namespace

// The branch refuses the group's commit for one row's change: nothing of the group stays, no
// outcome reaches head office for it, and its rows are handled again one at a time, so only
// the row at fault fails. A note behind the group, which ends the group before it runs, is
// written in the same tick.
TEST_P(FailedGroupCommit, IsHandledAgainRowByRow) {
    const FailedGroupCase& tc = GetParam();
    TestSite site;
    const QList<qint64> ids = stockQueue(site, 3);
    const qint64 note = tc.noteAfter ? testsupport::goodsReceivedNote(site) : 0;
    const GroupRowsFor limits(50);
    refuseCommitOf(site, "A2");
    QStringList headOffice;  // write-back commands of the group's rows, in order
    const QString noteRow = QStringLiteral("RecID = '%1'").arg(note);
    db::DbConnection::setCommandObserver(
        [&](const db::DbConnection& c, db::DbConnection::Command cmd, const QString& sql) {
            if (c.name() == QLatin1String("RemoteDB") && sql.startsWith("UPDATE SvrTrig") &&
                !(tc.noteAfter && sql.contains(noteRow)))
                headOffice << sql;
            (void)cmd;
        });
    runQueueCheckingForeignKeys(site);
    db::DbConnection::setCommandObserver({});
    EXPECT_TRUE(SysVoz::logLines().join("\n").contains(
        "The group's rows are handled again one at a time (3 rows; what they printed before "
        "does not stand) : the branch commit failed : "));
    EXPECT_EQ(site.triggerStatus(ids[0]), "9") << site.triggerMessage(ids[0]).toStdString();
    EXPECT_EQ(site.triggerStatus(ids[1]), "2");
    EXPECT_TRUE(site.triggerMessage(ids[1]).contains("FOREIGN KEY"))
        << site.triggerMessage(ids[1]).toStdString();
    EXPECT_EQ(site.triggerStatus(ids[2]), "9") << site.triggerMessage(ids[2]).toStdString();
    // One outcome a row, each after the row ran on its own: none for the failed group.
    EXPECT_EQ(headOffice.size(), 3) << headOffice.join("\n").toStdString();
    EXPECT_EQ(site.count(Role::Branch, "STKMaster", "StockCode = 'A2'"), 0);
    EXPECT_EQ(site.count(Role::Branch, "STKMaster", "StockCode IN ('A1', 'A3')"), 2);
    EXPECT_EQ(site.count(Role::Branch, "ProbeChild"), 0);
    if (!tc.noteAfter) return;
    EXPECT_EQ(site.triggerStatus(note), "9") << site.triggerMessage(note).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "STKGRVHEAD", "GRVNO = 'GRV100'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedGroupCommit,
                         ::testing::Values(FailedGroupCase{"GroupOnly", false},
                                           FailedGroupCase{"ThenAGoodsReceivedNote", true}),
                         [](const ::testing::TestParamInfo<FailedGroupCase>& i) {
                             return std::string(i.param.name);
                         });

// The marks of a committed group's records ride in the next group's transaction: when that
// group goes back (its commit refused), they go back with it and ride again in the group after,
// so every record whose outcome head office took ends marked, with no upkeep to mend it.
TEST(GroupMarks, GoBackWithARefusedGroupAndRideAgain) {
    TestSite site;
    site.runQueue();  // an empty queue: the look for unmarked records is done for the session
    const QList<qint64> ids = stockQueue(site, 4);
    const GroupRowsFor limits(2);
    refuseCommitOf(site, "A4");
    runQueueCheckingForeignKeys(site);
    EXPECT_TRUE(SysVoz::logLines().join("\n").contains(
        "The group's rows are handled again one at a time (2 rows; what they printed before "
        "does not stand) : the branch commit failed : "));
    for (int i : {0, 1, 2})
        EXPECT_EQ(site.triggerStatus(ids[i]), "9") << site.triggerMessage(ids[i]).toStdString();
    EXPECT_EQ(site.triggerStatus(ids[3]), "2");
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied"), 3);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", "WrittenBack = 'Y'"), 3);
}
