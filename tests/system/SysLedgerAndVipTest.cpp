/*
 * Covers three copies from head office: ledger accounts (GLGMST), ledger categories (GLGCAT) and
 * VIP levels with their sub-levels (KVLVPL). Each test plants rows at both ends, queues triggers,
 * runs the queue and compares status, messages, log and branch rows. The ledger copies work within
 * one company and treat an empty source as a failure, while the VIP copy replaces the rows of all
 * companies and accepts an empty source. A parameterised test adds SYSREP and checks that a
 * refused insert also undoes the delete before it.
 */
#include "SystemSite.h"

namespace systemtest {
namespace {

using LedgerTest = SystemSite;
using VipLevelsTest = SystemSite;

// Two triggers are handled in one queue run. Company 01's old rows give way to head office's, and
// company 07's account 7777 stays while 5000 is not brought in.
TEST_F(LedgerTest, AccountsAndCategoriesWithNullNumbersWrittenAsZero) {
    site.exec(
        Role::HQ,
        "INSERT INTO GLGAccMaster (CO, GLAccNo, AccType, Description, GroupDescription) VALUES "
        "('01', 1000, 'B', 'Bank', 'Cash''s group'), ('01', NULL, 'I', NULL, NULL), "
        "('07', 5000, 'E', 'Other company', '')");
    site.exec(Role::HQ,
              "INSERT INTO GLGAccCategory (CO, AccType, GLCategory, Description, DisplaySeq, "
              "FromAccount, ToAccount) "
              "VALUES ('01', 'B', 'CASH', 'Cash', 3, 1000, 1999), ('01', 'I', 'SALES', 'Sales', "
              "NULL, NULL, NULL)");
    insertRow(Role::Branch, "GLGAccMaster", {{"CO", "01"}, {"GLAccNo", "9999"}});
    insertRow(Role::Branch, "GLGAccMaster", {{"CO", "07"}, {"GLAccNo", "7777"}});
    insertRow(Role::Branch, "GLGAccCategory", {{"CO", "01"}, {"GLCategory", "OLD"}});
    const qint64 mst = site.addTrigger("GLGMST");
    const qint64 cat = site.addTrigger("GLGCAT");
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(mst), "9");
    EXPECT_EQ(site.triggerStatus(cat), "9");
    // Neither read is ordered: each row is checked by its account type.
    EXPECT_EQ(column(Role::Branch, "GLGAccMaster", "GLAccNo || ' ' || GroupDescription",
                     "CO = '01' AND AccType = 'B'"),
              "1000 Cash's group");
    // In SQLite, joining anything to NULL gives NULL, so "0 " shows both that the missing number
    // became 0 and that the missing description became empty text.
    EXPECT_EQ(column(Role::Branch, "GLGAccMaster", "GLAccNo || ' ' || Description",
                     "CO = '01' AND AccType = 'I'"),
              "0 ");
    EXPECT_EQ(column(Role::Branch, "GLGAccMaster", "GLAccNo", "CO = '07'"), "7777");
    EXPECT_EQ(site.count(Role::Branch, "GLGAccCategory", "CO = '01'"), 2);
    EXPECT_EQ(column(Role::Branch, "GLGAccCategory",
                     "DisplaySeq || '/' || FromAccount || '/' || ToAccount",
                     "CO = '01' AND GLCategory = 'CASH'"),
              "3/1000/1999");
    // Each of the three numbers was NULL at head office; one left as NULL would make the whole
    // joined value NULL.
    EXPECT_EQ(column(Role::Branch, "GLGAccCategory",
                     "DisplaySeq || '/' || FromAccount || '/' || ToAccount",
                     "CO = '01' AND GLCategory = 'SALES'"),
              "0/0/0");
}

// An empty source fails the row before the branch loses anything. The trigger's message names only
// the table, while the log also carries the StockCode and LinkCode of the trigger row, here S1/L1.
TEST_F(LedgerTest, NothingAtHeadOfficeKeepsTheBranchRows) {
    insertRow(Role::Branch, "GLGAccMaster", {{"CO", "01"}, {"GLAccNo", "9999"}});
    insertRow(Role::Branch, "GLGAccCategory", {{"CO", "01"}, {"GLCategory", "OLD"}});
    const qint64 mst = site.addTrigger("GLGMST", {{"StockCode", "S1"}, {"LinkCode", "L1"}});
    const qint64 cat = site.addTrigger("GLGCAT", {{"StockCode", "S2"}});
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(mst), "2");
    EXPECT_EQ(site.triggerMessage(mst), "ERROR - GLGAccMaster Not Processed");
    EXPECT_EQ(site.triggerMessage(cat), "ERROR - GLGAccCategory Not Processed");
    EXPECT_TRUE(logHas("[GLGMST] - Source Data not Found : S1/L1"));
    EXPECT_TRUE(logHas("[GLGCAT] - Source Data not Found : S2"));
    EXPECT_EQ(site.count(Role::Branch, "GLGAccMaster"), 1);
    EXPECT_EQ(site.count(Role::Branch, "GLGAccCategory"), 1);
}

// The source rows carry company XX but are stored under 01, and the old rows of both 01 and 07 go.
// This differs from the ledger copies, which leave other companies alone.
TEST_F(VipLevelsTest, EveryCompanysRowsReplacedUnderTheTriggersCompany) {
    site.exec(Role::HQ,
              "INSERT INTO KVLVIPProgress (CO, SeqNo, Code, Description, Level, MaxLevel, DTODate, "
              "DTOTime, DTOUser) "
              "VALUES ('XX', 1, 'GOLDLEVEL-LONG', '" +
                  QString(60, u'D') +
                  "', 3, 5, '2026/11/20', '07:30:00', 'HQ'), "
                  "('XX', NULL, 'SILVER', 'Silver''s', 1, 2, '2026/11/21', '07:31:00', 'HQ')");
    // The sub-level names a level that does not exist, and it must still be copied: the copy does
    // not check parents.
    site.exec(
        Role::HQ,
        "INSERT INTO KVLVIPProgressSub (CO, Code, SubCode, Description, Level, DTODate, DTOTime) "
        "VALUES ('XX', 'NOSUCHLEVEL', 'SUB-CODE-LONG', 'Orphan', 2, '2026/11/22', '08:00:00')");
    insertRow(Role::Branch, "POSVIPProgress", {{"CO", "01"}, {"Code", "OLD1"}});
    insertRow(Role::Branch, "POSVIPProgress", {{"CO", "07"}, {"Code", "OLD7"}});
    insertRow(Role::Branch, "POSVIPProgressSub", {{"CO", "07"}, {"Code", "OLD7"}});
    const qint64 id = site.addTrigger("KVLVPL");
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    // Codes are cut to 10 characters, so GOLDLEVEL-LONG becomes GOLDLEVEL-, and the description of
    // 60 letters is cut to 50.
    EXPECT_EQ(column(Role::Branch, "POSVIPProgress", "Code"), "GOLDLEVEL-|SILVER");
    EXPECT_EQ(column(Role::Branch, "POSVIPProgress", "CO"), "01|01");
    EXPECT_EQ(column(Role::Branch, "POSVIPProgress", "SeqNo"), "1|0");
    EXPECT_EQ(column(Role::Branch, "POSVIPProgress", "Description", "Code = 'GOLDLEVEL-'"),
              QString(50, u'D'));
    // Date and time come over from head office, but the user and machine are the branch's own: HQ
    // is replaced by ZUZUZ.
    EXPECT_EQ(column(Role::Branch, "POSVIPProgress",
                     "DTODate || ' ' || DTOTime || ' ' || DTOUser || ' ' || DTOMacID"),
              "2026/11/20 07:30:00 ZUZUZ BRANCHPC|2026/11/21 07:31:00 ZUZUZ BRANCHPC");
    EXPECT_EQ(column(Role::Branch, "POSVIPProgressSub",
                     "CO || ' ' || Code || ' ' || SubCode || ' ' || DTODate"),
              "01 NOSUCHLEVE SUB-CODE-L 2026/11/22");

    site.exec(Role::HQ, "DELETE FROM KVLVIPProgress");
    site.exec(Role::HQ, "DELETE FROM KVLVIPProgressSub");
    // An empty head office counts as success here and clears both branch tables, where the ledger
    // copies would end with status 2.
    const qint64 empty = site.addTrigger("KVLVPL");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(empty), "9");
    EXPECT_EQ(site.count(Role::Branch, "POSVIPProgress"), 0);
    EXPECT_EQ(site.count(Role::Branch, "POSVIPProgressSub"), 0);
}

// The levels can be read and only the sub-levels fail. OLD1 must survive, so a good first read may
// not lead to a lasting change before the second has succeeded.
TEST_F(VipLevelsTest, ReadErrorOfTheSubLevelsChangesNothing) {
    insertRow(Role::HQ, "KVLVIPProgress", {{"Code", "GOLD"}});
    insertRow(Role::Branch, "POSVIPProgress", {{"CO", "01"}, {"Code", "OLD1"}});
    site.exec(Role::HQ, "DROP TABLE KVLVIPProgressSub");
    const qint64 id = site.addTrigger("KVLVPL");
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "ERROR - VIP Progress Levels Was Not Processed");
    EXPECT_TRUE(logHas("SQL Error Reading KVLVIPProgressSub : "));
    EXPECT_EQ(column(Role::Branch, "POSVIPProgress", "Code"), "OLD1");
}

using Row = QMap<QString, QString>;

// The branch refuses the copy's insert after its delete ran: the whole batch goes back.
struct RefusedCopy {
    // Trigger code that starts the copy; it also serves as the test's name, so it must be unique
    // and hold only letters, digits or underscores.
    const char* code;
    // Kept apart from the branch table because the VIP copy reads KVLVIPProgress and writes
    // POSVIPProgress.
    const char* source;  // head-office table
    Row hq;
    const char* table;  // branch table
    Row old;
};
// GoogleTest finds this by argument lookup and prints the code on a failure, not the raw bytes of
// the struct.
void PrintTo(const RefusedCopy& c, std::ostream* os) { *os << c.code; }

// SystemSite already is a test fixture, so only the parameter interface is added to it.
class RefusedCopyTest : public SystemSite, public ::testing::WithParamInterface<RefusedCopy> {};
TEST_P(RefusedCopyTest, KeepsTheBranchRows) {
    const RefusedCopy& c = GetParam();
    // Without a source row the copy would never reach its insert: the ledger and sales rep copies
    // would stop at the empty source, and the VIP copy would succeed.
    insertRow(Role::HQ, c.source, c.hq);
    // Must come before the guard below, which refuses any later insert into the table, this one
    // included.
    insertRow(Role::Branch, c.table, c.old);
    // RAISE(ABORT) undoes the failing statement alone and leaves the transaction open, so the old
    // row comes back only if the copy rolls back its delete as well.
    site.exec(Role::Branch, QStringLiteral("CREATE TRIGGER RefuseCopy BEFORE INSERT ON %1 "
                                           "BEGIN SELECT RAISE(ABORT, 'copy refused'); END")
                                .arg(c.table));
    const qint64 id = site.addTrigger(c.code);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.count(Role::Branch, c.table), 1);
    // The count above is 1, so each column yields a single value that can be compared directly
    // with the planted one.
    for (auto it = c.old.begin(); it != c.old.end(); ++it)
        EXPECT_EQ(column(Role::Branch, c.table, it.key()), it.value()) << it.key().toStdString();
}
INSTANTIATE_TEST_SUITE_P(
    System, RefusedCopyTest,
    ::testing::Values(RefusedCopy{"GLGMST",
                                  "GLGAccMaster",
                                  {{"CO", "01"}, {"GLAccNo", "1000"}, {"AccType", "B"}},
                                  "GLGAccMaster",
                                  {{"CO", "01"}, {"GLAccNo", "9999"}}},
                      RefusedCopy{"GLGCAT",
                                  "GLGAccCategory",
                                  {{"CO", "01"}, {"GLCategory", "CASH"}},
                                  "GLGAccCategory",
                                  {{"CO", "01"}, {"GLCategory", "OLD"}}},
                      RefusedCopy{"KVLVPL",
                                  "KVLVIPProgress",
                                  {{"Code", "GOLD"}},
                                  "POSVIPProgress",
                                  {{"CO", "01"}, {"Code", "OLD1"}}},
                      RefusedCopy{"SYSREP",
                                  "SysSalesReps",
                                  {{"CO", "01"}, {"RepCode", "R1"}},
                                  "SysSalesReps",
                                  {{"CO", "01"}, {"RepCode", "OLD"}}}),
    [](const auto& info) { return std::string(info.param.code); });

// A failed read gives the same trigger message as an empty table; only the log entry tells the two
// apart.
TEST_F(LedgerTest, UnreadableHeadOfficeTableFailsAndKeepsTheBranchRows) {
    insertRow(Role::Branch, "GLGAccMaster", {{"CO", "01"}, {"GLAccNo", "9999"}});
    site.exec(Role::HQ, "DROP TABLE GLGAccMaster");
    const qint64 id = site.addTrigger("GLGMST");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "ERROR - GLGAccMaster Not Processed");
    EXPECT_TRUE(logHas("SQL Error Reading : GLGAccMaster\r"));
    EXPECT_EQ(column(Role::Branch, "GLGAccMaster", "GLAccNo"), "9999");
}

}  // namespace
}  // namespace systemtest
