// A trigger row whose entry runs several handlers in turn is all or nothing: when a later
// handler fails, what the earlier ones changed at the branch goes back with the row.
#include <gtest/gtest.h>

#include <ostream>

#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "support/GroupRows.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

namespace {

QMap<QString, QString> account(const QString& code, const QString& name = "Acme Traders") {
    return {{"CO", "01"}, {"Branch", "002"}, {"Account", code}, {"Name", name}};
}
QMap<QString, QString> contact(const QString& title) {
    return {{"CO", "01"},
            {"Branch", "002"},
            {"Account", "ACC1"},
            {"Title", title},
            {"Name", title + " name"}};
}

// Account ACC1 at the branch with a transaction and contact "Mr"; head office lists contact
// "Mrs" for it and holds account ACC2. The branch refuses contact "Mrs".
class RowWhole : public ::testing::Test {
  protected:
    void SetUp() override {
        SvrTrigApplied::sta_ForgetPurge();
        site.shareAreasOf(QString::fromLatin1(TestSite::kBranch));  // the account's own branch
        site.insertRow(Role::Branch, "DEBMaster", account("ACC1"));
        site.insertRow(Role::Branch, "DEBContacts", contact("Mr"));
        site.insertRow(Role::Branch, "DEBTxan",
                       {{"CO", "01"}, {"Branch", "002"}, {"Account", "ACC1"}, {"TxTp", "DEBJ"}});
        site.insertRow(Role::HQ, "DEBContacts", contact("Mrs"));
        site.insertRow(Role::HQ, "DEBMaster", account("ACC2", "Second Account"));
        site.exec(Role::Branch,
                  "CREATE TRIGGER NoMrs BEFORE INSERT ON DEBContacts WHEN NEW.Title = 'Mrs' "
                  "BEGIN SELECT RAISE(ABORT, 'contact refused'); END");
    }
    void TearDown() override { SysControl::sc_ResetHandlers(); }
    QString branch(const QString& sql) { return site.scalar(Role::Branch, sql); }
    QString log() { return logLines().join(u'\n'); }
    TestSite site;
};

struct QueueCase {
    const char* name;
    int groupRows;
    bool otherFirst;    // the other account's row comes before the failing one
    bool handledAgain;  // the other row went back with the failing one and runs again
};
void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

class RowWholeQueue : public RowWhole, public ::testing::WithParamInterface<QueueCase> {};

}  // namespace

// Archiving an account and refreshing its contacts: the refresh is refused, so the account is
// not archived either and no archive audit row is written; the other account's row is applied
// once, whatever its place in the group. Gone back with the failing row, it runs again, and the
// log says so once first: its lines before do not stand, those after do.
TEST_P(RowWholeQueue, AnAccountArchivedAndItsContactsRefusedKeepsNeither) {
    const QueueCase& c = GetParam();
    const GroupRowsFor limits(c.groupRows);
    qint64 other = 0, archive = 0;
    if (c.otherFirst) other = site.addTrigger("DEBMS", {{"Account", "ACC2"}});
    archive = site.addTrigger("DEBMSD", {{"Account", "ACC1"}});
    if (!c.otherFirst) other = site.addTrigger("DEBMS", {{"Account", "ACC2"}});
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(archive), "2");
    EXPECT_TRUE(site.triggerMessage(archive).contains("contact refused"))
        << site.triggerMessage(archive).toStdString();
    EXPECT_EQ(branch("SELECT Status FROM DEBMaster WHERE Account = 'ACC1'"), "");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT", "Account = 'ACC1'"), 0);
    EXPECT_EQ(branch("SELECT group_concat(Title) FROM DEBContacts"), "Mr");
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", QString("RecID = %1").arg(archive)), 0);
    EXPECT_TRUE(
        log().contains("[DEBMSD] - the row failed after another of its handlers ran : "
                       "nothing of it is kept at the branch"))
        << log().toStdString();

    EXPECT_EQ(site.triggerStatus(other), "9") << site.triggerMessage(other).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "DEBMaster", "Account = 'ACC2'"), 1);
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT", "Account = 'ACC2'"), 1);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", QString("RecID = %1").arg(other)), 1);

    QStringList lines;  // the log's texts, without their times
    for (const QString& line : logLines()) lines << line.section(QStringLiteral("] "), 1);
    const QString again = QStringLiteral("The group's rows are handled again one at a time");
    const QStringList said = lines.filter(again);
    const QString otherStart =
        QStringLiteral("Processing : %1/2 - [DEBMS]").arg(c.otherFirst ? 1 : 2);
    if (!c.handledAgain) {
        EXPECT_TRUE(said.isEmpty()) << log().toStdString();
        EXPECT_EQ(lines.count(otherStart), 1) << log().toStdString();
        return;
    }
    ASSERT_EQ(said.size(), 1) << log().toStdString();
    EXPECT_EQ(said[0], again + QStringLiteral(" (1 row; what they printed before does not stand) "
                                              ": [DEBMSD] RecID %1 failed after another of its "
                                              "handlers ran")
                                   .arg(archive));
    const qsizetype at = lines.indexOf(said[0]);
    const QStringList before = lines.mid(0, at), after = lines.mid(at + 1);
    EXPECT_TRUE(before.last().startsWith("[DEBMSD] - the row failed after another of its handlers"))
        << log().toStdString();
    for (const QString& line : {otherStart, QStringLiteral("[DEBMS] - Transaction Successful")}) {
        EXPECT_EQ(before.count(line), 1) << line.toStdString() << "\n" << log().toStdString();
        EXPECT_EQ(after.count(line), 1) << line.toStdString() << "\n" << log().toStdString();
    }
    EXPECT_TRUE(after.filter("[DEBMSD]").isEmpty()) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Queues, RowWholeQueue,
                         ::testing::Values(QueueCase{"AloneInItsGroup", 1, true, false},
                                           QueueCase{"AfterAnotherRowOfItsGroup", 50, true, true},
                                           QueueCase{"BeforeAnotherRowOfItsGroup", 50, false,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The account copy fails (head office has no such account) and the contacts refresh that runs
// after it succeeds: the row keeps the copy's message, and the refreshed contacts go back too.
TEST_F(RowWhole, TheFirstFailureKeepsItsMessageAndTheLaterHandlersChangeGoesBack) {
    site.exec(Role::Branch, "DROP TRIGGER NoMrs");
    const GroupRowsFor limits(50);
    const qint64 id = site.addTrigger("DEBMS", {{"Account", "ACC1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id),
              "[SysDEBMaster - debms_GetSourceData] Source Data NOT FOUND ");
    EXPECT_EQ(branch("SELECT group_concat(Title) FROM DEBContacts"), "Mr");
}

// A row that was whole in its group, which then went back because another row's record was
// refused, runs again on its own; failing there after its first handler ran, it keeps nothing.
// The row whose record is refused fails on its own, as it may not run outside a transaction.
TEST_F(RowWhole, ARowHandledAgainOnItsOwnIsWholeToo) {
    SysControl::sc_ClearHandlers();
    int contactRuns = 0;
    SysControl::sc_SetHandler("debms_Process", [] {
        sg_AddSQL("UPDATE DEBMaster SET Status = 'X' WHERE Account = 'ACC1'");
        return sg_ExecSQL(1);
    });
    SysControl::sc_SetHandler("debcontacts_Process", [&contactRuns] {
        sErrorMsg = "contacts refused";
        return ++contactRuns == 1;
    });
    const GroupRowsFor limits(50);
    const qint64 id = site.addTrigger("DEBMSD", {{"Account", "ACC1"}});
    const qint64 unrecorded = site.addTrigger("ZZZZZZ");
    site.exec(Role::Branch,
              QStringLiteral("CREATE TRIGGER NoRecord BEFORE INSERT ON SvrTrigApplied WHEN "
                             "NEW.RecID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .arg(unrecorded));
    site.runQueue();
    EXPECT_EQ(contactRuns, 2);
    EXPECT_EQ(logLines().filter("The group's rows are handled again one at a time (2 rows").size(),
              1)
        << log().toStdString();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "contacts refused");
    EXPECT_EQ(branch("SELECT Status FROM DEBMaster WHERE Account = 'ACC1'"), "");
    EXPECT_EQ(site.triggerStatus(unrecorded), "2");
}
