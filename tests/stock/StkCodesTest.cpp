/*
 * Runs stock transaction codes against a head-office and a branch database and checks what each
 * leaves at the branch. Nearly every test follows one path: seed rows on both sides, queue a row
 * with addTrigger, call runQueue, then read the row's status, its written-back message, the log
 * and the branch tables. Status "9" is expected for a processed row and "2" for a failed one.
 * Codes that share a rule run from parameter tables, and rules that belong to one code have tests
 * of their own. Later groups make the branch refuse an insert, to show that the delete before it
 * is undone, and count the rows written for the web shop.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "data/SysVoz.h"
#include "stock/SysStkVariant.h"
#include "support/TestSite.h"

using namespace testsupport;

namespace {

using Row = QMap<QString, QString>;

// The text may sit anywhere in the log, so callers pass a fragment that is specific enough to
// belong to the row under test, such as one with the item's code in it.
bool logHas(const QString& text) { return SysVoz::logLines().join(u'\n').contains(text); }

// ---- Reference tables: the company's whole table replaced -------------------------------------

struct RefMember {
    // Doubles as the name of the generated test, so it must be unique in the list and hold only
    // characters GoogleTest accepts in a test name.
    const char* code;
    const char* table;
    const char* key;       // the code column
    bool emptyFails;       // no head-office row fails the row
    const char* failText;  // start of the text written back on failure
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const RefMember& c, std::ostream* os) { *os << c.code << " (" << c.table << ")"; }

// The failure texts stop after the colon because the tests compare them with startsWith. The flag
// does not follow the table family: category 2 fails on an empty head office while categories 0,
// 1, 3 and 4 succeed, so a new entry needs its own value rather than its neighbour's.
const RefMember kRef[] = {
    {"STKC0", "STKCategory0", "Category0", false, "ERROR - Stock Category 0 NOT processed : "},
    {"STKC1", "STKCategory1", "Category1", false, "ERROR - Stock Category 1 NOT processed : "},
    {"STKC2", "STKCategory2", "Category2", true, "ERROR - Stock Category 2 NOT processed : "},
    {"STKC3", "STKCategory3", "Category3", false, "ERROR - Stock Category 3 NOT processed : "},
    {"STKC4", "STKCategory4", "Category4", false, "ERROR - Stock Category 4 NOT processed : "},
    {"STKDEP", "STKDept", "DeptCode", true, "ERROR - Stock Department NOT processed : "},
    {"STKPR", "STKProperty", "PropCode", false, "ERROR - Stock Properties NOT processed : "},
    {"STKBRD", "STKBrands", "BrandID", true,
     "ERROR - Stock : Product Brands Master file NOT processed : "},
    {"STKUOM", "STKUOMUnits", "UnitID", true,
     "ERROR - Stock : Unit of Measure Master file NOT processed : "},
    {"STKUMC", "STKUOMConversion", "ConversionID", true,
     "ERROR - Stock : Unit of Measure Conversion file NOT processed : "},
    {"STKPCT", "STKUOMContainer", "ContainerID", true,
     "ERROR - Stock : Product Containers Master file NOT processed : "},
    {"STKPKG", "STKUOMPackage", "PackageID", true,
     "ERROR - Stock : Product Packages Master file NOT processed : "},
};

// Holds no state; every test body builds its own TestSite, so the tables start without rows from
// another case.
class RefTables : public ::testing::TestWithParam<RefMember> {};

// Company 09 has a row on both sides with different keys. HQ9 would join the list of company 01 if
// the read ignored the company and the copy stored it there, and KEEP would go if the delete
// ignored it.
TEST_P(RefTables, ReplacesTheCompanysTableAndLeavesOtherCompanies) {
    const RefMember m = GetParam();
    TestSite site;
    for (const char* k : {"A", "B"}) site.insertRow(Role::HQ, m.table, {{"CO", "01"}, {m.key, k}});
    site.insertRow(Role::HQ, m.table, {{"CO", "09"}, {m.key, "HQ9"}});
    site.insertRow(Role::Branch, m.table, {{"CO", "01"}, {m.key, "OLD"}});
    site.insertRow(Role::Branch, m.table, {{"CO", "09"}, {m.key, "KEEP"}});
    // The stock code X matches none of the seeded rows, yet A and B must arrive: these codes copy
    // by company and the row's own item plays no part in the choice.
    const qint64 id = site.addTrigger(m.code, {{"StockCode", "X"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // The inner query sorts before group_concat joins, which makes the result comparable as one
    // string. An old row left behind would show as "A,B,OLD" and a lost one as "A" or "B".
    EXPECT_EQ(
        site.scalar(
            Role::Branch,
            QStringLiteral(
                "SELECT group_concat(%1) FROM (SELECT %1 FROM %2 WHERE CO = '01' ORDER BY %1)")
                .arg(m.key, m.table)),
        "A,B");
    EXPECT_EQ(site.count(Role::Branch, m.table, "CO = '09' AND " + QString(m.key) + " = 'KEEP'"),
              1);
}

// The branch table ends empty whichever status is expected. So a "2" here does not mean that the
// branch was left alone: for the codes with emptyFails the delete stands although the row is
// reported as failed.
TEST_P(RefTables, HeadOfficeWithoutRowsEmptiesTheTable) {
    const RefMember m = GetParam();
    TestSite site;
    site.insertRow(Role::Branch, m.table, {{"CO", "01"}, {m.key, "OLD"}});
    const qint64 id = site.addTrigger(m.code, {{"StockCode", "X"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), m.emptyFails ? "2" : "9");
    if (m.emptyFails) {
        EXPECT_TRUE(site.triggerMessage(id).startsWith(m.failText));
    }
    EXPECT_EQ(site.count(Role::Branch, m.table, "CO = '01'"), 0);
}

// A dropped table gives a read error, which must be told apart from a read that finds no rows. The
// empty read in the test above clears the branch, while this one must leave OLD in place and fail
// for every code, whatever its emptyFails says.
TEST_P(RefTables, UnreadableHeadOfficeChangesNothing) {
    const RefMember m = GetParam();
    TestSite site;
    site.insertRow(Role::Branch, m.table, {{"CO", "01"}, {m.key, "OLD"}});
    site.exec(Role::HQ, QStringLiteral("DROP TABLE %1").arg(m.table));
    const qint64 id = site.addTrigger(m.code, {{"StockCode", "X"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(m.failText));
    EXPECT_EQ(site.count(Role::Branch, m.table, "CO = '01'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Stock, RefTables, ::testing::ValuesIn(kRef),
                         [](const auto& info) { return std::string(info.param.code); });

// The department code carries a second table with it. Head office has D1 but no sub-departments,
// so S1 must go at the branch although its department still exists, and the row still succeeds
// because departments themselves were found.
TEST(StkRefTables, DepartmentsWithoutSubDepartmentsEmptyBoth) {
    TestSite site;
    site.insertRow(Role::HQ, "STKDept", {{"CO", "01"}, {"DeptCode", "D1"}, {"DefGP", "12.5"}});
    site.insertRow(Role::Branch, "STKSubDept",
                   {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}});
    const qint64 id = site.addTrigger("STKDEP");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    // The fraction must survive the copy; a value passed through an integer would arrive as 12 or
    // 13.
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DefGP FROM STKDept WHERE CO = '01'"), "12.5");
    EXPECT_EQ(site.count(Role::Branch, "STKSubDept"), 0);
    // The copied row is stamped with the server's name as its user. The query needs no key because
    // D1 is the only department at the branch by now.
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DTOUser FROM STKDept"), SysVoz::sSvrName);
}

// Head office has no departments here, so if the blank were trimmed the code would run and empty
// the branch table, as the empty-table test shows. The surviving row is therefore the proof that
// nothing ran. Other codes differ: " STKBOM" is accepted with its leading blank further down.
TEST(StkRefTables, LeadingBlankBeforeDepartmentCodeRunsNothing) {
    TestSite site;
    site.insertRow(Role::Branch, "STKDept", {{"CO", "01"}, {"DeptCode", "OLD"}});
    site.addTrigger(" STKDEP");
    site.runQueue();
    EXPECT_EQ(site.count(Role::Branch, "STKDept"), 1);
}

TEST(StkRefTables, ContainerReturnableWrittenAsYesNoWithTrailingBlankCode) {
    TestSite site;
    site.insertRow(Role::HQ, "STKUOMContainer",
                   {{"CO", "01"}, {"ContainerID", "C1"}, {"Returnable", "1"}, {"Size", "0.75"}});
    site.insertRow(Role::HQ, "STKUOMContainer",
                   {{"CO", "01"}, {"ContainerID", "C2"}, {"Returnable", "0"}});
    // The trailing blank must not stop the code from being recognised, in contrast to the leading
    // blank of the test above.
    const qint64 id = site.addTrigger("STKPCT ");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    // The flag changes its form on the way: 1 at head office becomes -1 at the branch, while 0
    // stays 0. Branch-side comparisons with 1 would miss the set flag.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT Returnable FROM STKUOMContainer WHERE ContainerID = 'C1'"),
              "-1");
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT Returnable FROM STKUOMContainer WHERE ContainerID = 'C2'"),
              "0");
}

// When head office no longer has the sub-department, two things happen together: the branch row
// for D1/S1 is deleted and the queue row fails. S2 of the same department stays, which shows that
// the delete uses both parts of the key. StockCode carries the department and LinkCode the
// sub-department.
TEST(StkRefTables, SubDepartmentGoneAtHeadOfficeIsRemovedAndFails) {
    TestSite site;
    site.insertRow(Role::Branch, "STKSubDept",
                   {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}});
    site.insertRow(Role::Branch, "STKSubDept",
                   {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S2"}});
    const qint64 id = site.addTrigger("STKSD", {{"StockCode", "D1"}, {"LinkCode", "S1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    // The message is compared whole, including the carriage return that separates the heading from
    // the two key parts.
    EXPECT_EQ(site.triggerMessage(id),
              "ERROR - Stock Sub-Department NOT processed : \rDept : D1 - Sub-Dept : S1");
    EXPECT_EQ(site.count(Role::Branch, "STKSubDept"), 1);
    // Once head office has the row, the same key succeeds. It takes a new queue row, and the first
    // one keeps the "2" it ended with.
    site.insertRow(Role::HQ, "STKSubDept",
                   {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}, {"Description", "New"}});
    const qint64 again = site.addTrigger("STKSD", {{"StockCode", "D1"}, {"LinkCode", "S1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(again), "9");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT Description FROM STKSubDept WHERE SubDept = 'S1'"),
              "New");
}

// ---- One item's rows replaced ----------------------------------------------------------------

struct ItemMember {
    // As in the reference list, this also names the generated test and so must be unique among the
    // entries.
    const char* code;
    const char* table;
    const char* column;  // a column that tells the rows apart
    const char* failText;
};
void PrintTo(const ItemMember& c, std::ostream* os) { *os << c.code << " (" << c.table << ")"; }

const ItemMember kItem[] = {
    {"STKAB", "STKAltBarcodes", "BarCode", "ERROR - Alternate Barcode NOT processed : "},
    {"STKAS", "STKAltSuppliers", "Account", "ERROR - Alternate Suppliers NOT processed : "},
    {"STKASS", "STKMstAssItems", "AssStockCode", "ERROR - Associated Stock Items NOT processed : "},
    {"STKSIZ", "STKMstSizes", "SizeCode", "ERROR - Size Items NOT processed : "},
};

// The tables of this group share the key of company, branch, item and link code, and differ in the
// one column named by the parameter. That is what lets one helper build rows for all four.
class ItemRows : public ::testing::TestWithParam<ItemMember> {
  protected:
    // Only the item and the telling value vary. The fixed link code "L" must match the LinkCode
    // the tests put in the queue row, or the copy would look for another item.
    Row item(const char* stock, const QString& v) const {
        return {{"CO", "01"},
                {"Branch", "002"},
                {"StockCode", stock},
                {"LinkCode", "L"},
                {GetParam().column, v}};
    }
};

// B2 differs between the two sides, HQB against KEEP, so a copy that reached beyond A1 would
// replace KEEP and be noticed. For A1 the count of two together with no OLD means that N1 and N2
// arrived and the old row went.
TEST_P(ItemRows, ReplacesTheItemsRowsOnly) {
    const ItemMember m = GetParam();
    TestSite site;
    site.insertRow(Role::HQ, m.table, item("A1", "N1"));
    site.insertRow(Role::HQ, m.table, item("A1", "N2"));
    site.insertRow(Role::HQ, m.table, item("B2", "HQB"));
    site.insertRow(Role::Branch, m.table, item("A1", "OLD"));
    site.insertRow(Role::Branch, m.table, item("B2", "KEEP"));
    const qint64 id = site.addTrigger(
        m.code, {{"StockCode", "A1"}, {"LinkCode", "L"}, {"Description1", "Item A"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, m.table, "StockCode = 'A1'"), 2);
    EXPECT_EQ(
        site.count(Role::Branch, m.table, QString("StockCode = 'A1' AND %1 = 'OLD'").arg(m.column)),
        0);
    EXPECT_EQ(site.count(Role::Branch, m.table,
                         QString("StockCode = 'B2' AND %1 = 'KEEP'").arg(m.column)),
              1);
}

// The delete must not come before a successful read: with head office's table gone, the branch has
// to keep OLD, and the row fails with the text of its own code.
TEST_P(ItemRows, UnreadableHeadOfficeKeepsTheBranchRows) {
    const ItemMember m = GetParam();
    TestSite site;
    site.insertRow(Role::Branch, m.table, item("A1", "OLD"));
    site.exec(Role::HQ, QStringLiteral("DROP TABLE %1").arg(m.table));
    const qint64 id = site.addTrigger(m.code, {{"StockCode", "A1"}, {"LinkCode", "L"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(m.failText));
    EXPECT_EQ(site.count(Role::Branch, m.table, "StockCode = 'A1'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Stock, ItemRows, ::testing::ValuesIn(kItem),
                         [](const auto& info) { return std::string(info.param.code); });

// The first run copies one barcode and leaves one audit row, which takes its description from the
// queue row. The second finds nothing at head office: the barcodes are cleared and the row
// succeeds, but the audit count stays at one, so clearing alone is not audited.
TEST(StkItemRows, BarcodesLeaveOneAuditRowAndNoneWhenHeadOfficeHasNone) {
    TestSite site;
    site.insertRow(Role::HQ, "STKAltBarcodes",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "A1"},
                    {"LinkCode", ""},
                    {"BarCode", "600"}});
    // Description1 has to be given here because the audit check below looks for "Item A".
    site.addTrigger("STKAB", {{"StockCode", "A1"}, {"LinkCode", ""}, {"Description1", "Item A"}});
    site.runQueue();
    EXPECT_EQ(
        site.count(
            Role::Branch, "SYSAUDIT",
            "FieldName = 'ALTBARCODE' AND FormCode = 'vsBranchIn' AND Description1 = 'Item A'"),
        1);
    site.exec(Role::HQ, "DELETE FROM STKAltBarcodes");
    const qint64 id = site.addTrigger("STKAB", {{"StockCode", "A1"}, {"LinkCode", ""}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "STKAltBarcodes"), 0);
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 1);
}

// One code refreshes two tables: the alternate stock codes of A1/L and, without a queue row of
// their own, its alternate suppliers. The trailing blank in the code is accepted.
TEST(StkItemRows, AltStockCodeRowAlsoRefreshesSuppliersAndCopiesOneDirection) {
    TestSite site;
    site.insertRow(Role::HQ, "STKAltStockCodes",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "A1"},
                    {"LinkCode", "L"},
                    {"AltStockCode", "Z9"}});
    site.insertRow(Role::HQ, "STKAltSuppliers",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "A1"},
                    {"LinkCode", "L"},
                    {"Account", "S1"},
                    {"Units", "2.5"}});
    // This row points the other way: its item is Q1 and its alternate is A1/L. It must be removed
    // with the item's own rows, and no reverse row is written for Z9, so the table ends with a
    // single row.
    site.insertRow(Role::Branch, "STKAltStockCodes",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "Q1"},
                    {"LinkCode", ""},
                    {"AltStockCode", "A1"},
                    {"AltLinkCode", "L"}});
    const qint64 id = site.addTrigger("STKAST ", {{"StockCode", "A1"}, {"LinkCode", "L"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // The query has no key; the count on the next line is what shows that Z9 is the only row it
    // could have returned.
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT AltStockCode FROM STKAltStockCodes"), "Z9");
    EXPECT_EQ(site.count(Role::Branch, "STKAltStockCodes"), 1);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT Units FROM STKAltSuppliers WHERE Account = 'S1'"),
              "2.5");
}

// A header without lines counts as no source. Both branch tables are cleared for B1, yet the row
// ends at "9" and only the log tells that nothing was found, unlike the sub-department code, which
// fails in the same situation.
TEST(StkItemRows, BillOfMaterialHeaderWithoutLinesRemovesTheBranchCopy) {
    TestSite site;
    site.insertRow(Role::HQ, "STKBOMHdr",
                   {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"BOMCode", "B1"}});
    site.insertRow(Role::Branch, "STKBOMHdr",
                   {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"BOMCode", "B1"}});
    // The line carries stock code P7, not the A1 of the header, so it can only be found through
    // the bill's code. A delete by the queue row's stock code would leave it behind.
    site.insertRow(Role::Branch, "STKBOMDet",
                   {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "P7"}, {"BOMCode", "B1"}});
    // LinkCode carries the bill's code here. The leading blank is accepted for this code.
    const qint64 id = site.addTrigger(" STKBOM", {{"StockCode", "A1"}, {"LinkCode", "B1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    // Counts cannot be negative, so a sum of zero means that both tables are empty.
    EXPECT_EQ(site.count(Role::Branch, "STKBOMHdr") + site.count(Role::Branch, "STKBOMDet"), 0);
    EXPECT_TRUE(logHas("] - Source Data not Found : A1/B1"));
}

// The header can be read and the lines cannot. This must not be taken for a bill without lines,
// which would remove the branch copy as in the test above; the row fails and the branch line
// stays.
TEST(StkItemRows, BillOfMaterialReadErrorFailsAndKeepsTheBranchCopy) {
    TestSite site;
    site.insertRow(Role::HQ, "STKBOMHdr",
                   {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"BOMCode", "B1"}});
    site.insertRow(Role::Branch, "STKBOMDet",
                   {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "P7"}, {"BOMCode", "B1"}});
    site.exec(Role::HQ, "DROP TABLE STKBOMDet");
    const qint64 id = site.addTrigger("STKBOM", {{"StockCode", "A1"}, {"LinkCode", "B1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id),
              "ERROR - Bill Of Material Items NOT processed : \rStock Code : A1 - BOM Code : B1");
    EXPECT_EQ(site.count(Role::Branch, "STKBOMDet"), 1);
}

// ---- One keyed row ---------------------------------------------------------------------------

// Head office's table cannot be read: the row fails with its text, the reason is logged, and
// the branch's row stays.
struct UnreadableCase {
    const char* code;
    const char* table;
    const char* keyColumn;
    const char* failText;  // start of the text written back
    // Searched for anywhere in the log. It names the table that could not be read, which the text
    // written back does not.
    const char* logged;
};
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.code << " (" << c.table << ")"; }

class UnreadableHeadOffice : public ::testing::TestWithParam<UnreadableCase> {};

// The branch row K1 has the same key as the queue row, so it is exactly the row a delete ahead of
// the failed read would take. Its survival shows that head office is read first.
TEST_P(UnreadableHeadOffice, FailsTheRowLogsAndKeepsTheBranchRow) {
    const UnreadableCase& c = GetParam();
    TestSite site;
    site.insertRow(Role::Branch, c.table, {{"CO", "01"}, {c.keyColumn, "K1"}});
    site.exec(Role::HQ, QString("DROP TABLE %1").arg(c.table));
    const qint64 id = site.addTrigger(c.code, {{"StockCode", "K1"}, {"LinkCode", ""}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(c.failText))
        << site.triggerMessage(id).toStdString();
    EXPECT_TRUE(SysVoz::logLines().join('\n').contains(c.logged));
    EXPECT_EQ(site.count(Role::Branch, c.table, QString("%1 = 'K1'").arg(c.keyColumn)), 1);
}

// The pack size and season texts include K1, so those cases also check that the key reaches the
// message and the log. The alternate code text stops at the colon, so there only the heading is
// compared.
INSTANTIATE_TEST_SUITE_P(
    Stock, UnreadableHeadOffice,
    ::testing::Values(UnreadableCase{"STKPS", "STKPack", "PackSize",
                                     "ERROR - Stock Pack Size NOT processed : K1",
                                     "VEZO ERROR - Reading STKPACK : K1"},
                      UnreadableCase{"STKSN", "STKSEASON", "SEASONCODE",
                                     "ERROR - Stock Season NOT processed : K1",
                                     "VEZO ERROR - Reading STKSEASON : K1"},
                      UnreadableCase{"STKAST", "STKAltStockCodes", "StockCode",
                                     "ERROR - Alternate Stock Codes NOT processed : ",
                                     "STKAST ERROR - Reading STKAltStockCodes : "}),
    [](const auto& info) { return std::string(info.param.code); });

// The branch's own table cannot be read: the row fails and the log gives the table and the
// database's reason.
struct UnreadableBranchCase {
    const char* code;
    const char* table;
    const char* keyColumn;
    const char* logged;  // the log line, before the database's reason
};
void PrintTo(const UnreadableBranchCase& c, std::ostream* os) { *os << c.code; }

class UnreadableBranch : public ::testing::TestWithParam<UnreadableBranchCase> {};

// The expected log line is the case's text, a carriage return and the start of SQLite's own
// message, so the reason must be passed on and not replaced by a general one.
TEST_P(UnreadableBranch, FailsTheRowAndLogsTheReason) {
    const UnreadableBranchCase& c = GetParam();
    TestSite site;
    // The source row is needed to get as far as the branch. Without it the row could end as
    // "source not found", which for seasons is a success with "9", and the missing branch table
    // would not be what is tested.
    site.insertRow(Role::HQ, c.table, {{"CO", "01"}, {c.keyColumn, "K1"}});
    site.exec(Role::Branch, QString("DROP TABLE %1").arg(c.table));
    const qint64 id = site.addTrigger(c.code, {{"StockCode", "K1"}, {"LinkCode", ""}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(SysVoz::logLines().join('\n').contains(QString(c.logged) + "\rno such table"))
        << SysVoz::logLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stock, UnreadableBranch,
                         ::testing::Values(UnreadableBranchCase{"STKPS", "STKPack", "PackSize",
                                                                "SQL Error Reading : STKPACK"},
                                           UnreadableBranchCase{"STKSN", "STKSEASON", "SEASONCODE",
                                                                "SQL Error Reading : STKSEASON"}),
                         [](const auto& info) { return std::string(info.param.code); });

// The old row with 4 units is replaced, not joined: one row remains and it has both the 6 units
// and the description of head office. The second half deletes the source and sends the removal
// code, which takes the branch row away.
TEST(StkKeyedRow, PackSizeReplacedAndRemovalDeletesWhatHeadOfficeDropped) {
    TestSite site;
    site.insertRow(Role::HQ, "STKPack",
                   {{"CO", "01"}, {"PackSize", "P6"}, {"Units", "6"}, {"Description", "Six"}});
    site.insertRow(Role::Branch, "STKPack", {{"CO", "01"}, {"PackSize", "P6"}, {"Units", "4"}});
    const qint64 id = site.addTrigger("STKPS", {{"StockCode", "P6"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "STKPack"), 1);
    EXPECT_EQ(site.count(Role::Branch, "STKPack", "Units = 6 AND Description = 'Six'"), 1);
    site.exec(Role::HQ, "DELETE FROM STKPack");
    const qint64 gone = site.addTrigger("STKPSD", {{"StockCode", "P6"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(gone), "9");
    EXPECT_EQ(site.count(Role::Branch, "STKPack"), 0);
}

// Only the removal code itself removes: another letter case or a trailing blank copies.
TEST(StkKeyedRow, PackSizeRemovedOnlyByItsExactRemovalCode) {
    // Head office holds P6 with 6 units in every case and the branch has 4, so the result tells
    // what ran. "STKPSD" removes the row even though head office still has it; "STKPSd" and
    // "STKPSD " act like "STKPS" and bring in the 6.
    struct Case {
        const char* code;
        bool copied;  // false: the branch row is gone
    } cases[] = {{"STKPSD", false}, {"STKPSd", true}, {"STKPSD ", true}, {"STKPS", true}};
    for (const auto& c : cases) {
        // The brackets make a trailing blank visible in the failure output.
        SCOPED_TRACE(std::string("[") + c.code + "]");
        TestSite site;
        site.insertRow(Role::HQ, "STKPack", {{"CO", "01"}, {"PackSize", "P6"}, {"Units", "6"}});
        site.insertRow(Role::Branch, "STKPack", {{"CO", "01"}, {"PackSize", "P6"}, {"Units", "4"}});
        const qint64 id = site.addTrigger(c.code, {{"StockCode", "P6"}});
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9");
        EXPECT_EQ(site.count(Role::Branch, "STKPack"), c.copied ? 1 : 0);
        // The count alone cannot tell a copied row from one left untouched, since both give 1. The
        // units can: 6 after a copy, 4 if nothing ran.
        EXPECT_EQ(site.count(Role::Branch, "STKPack", "Units = 6"), c.copied ? 1 : 0);
    }
}

// Record numbers past 32 bits: the branch row is found by its own number, never by a cut one
// that may name another row.
struct WideRecIdCase {
    const char* name;
    const char* code;
    const char* table;
    const char* keyColumn;
    const char* recIdColumn;
    // Two ranges are tried. 3000000000 is above 2147483647 and turns into -1294967296 as a signed
    // 32-bit number, which names no row here. 4294967301 is 4294967296 + 5, so keeping only the
    // low 32 bits gives 5, the number of another row.
    const char* recId;
};
void PrintTo(const WideRecIdCase& c, std::ostream* os) { *os << c.name; }
class WideRecId : public ::testing::TestWithParam<WideRecIdCase> {};

// K5 sits at record number 5 as the row a shortened number would hit. After the copy K1 must be
// there once, no longer under its old number, and K5 must still exist. A delete with a cut number
// would leave two K1 rows, or take K5 away.
TEST_P(WideRecId, TheBranchRowIsReplacedAndNoOtherRowGoes) {
    const WideRecIdCase& c = GetParam();
    TestSite site;
    site.insertRow(Role::HQ, c.table, {{"CO", "01"}, {c.keyColumn, "K1"}});
    site.insertRow(Role::Branch, c.table,
                   {{c.recIdColumn, "5"}, {"CO", "01"}, {c.keyColumn, "K5"}});
    site.insertRow(Role::Branch, c.table,
                   {{c.recIdColumn, c.recId}, {"CO", "01"}, {c.keyColumn, "K1"}});
    const qint64 id = site.addTrigger(c.code, {{"StockCode", "K1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    const QString key = QString("%1 = 'K1'").arg(c.keyColumn);
    EXPECT_EQ(site.count(Role::Branch, c.table, key), 1);
    // No K1 under the old number means that the row was deleted and inserted anew, so the branch
    // gave it another record number.
    EXPECT_EQ(site.count(Role::Branch, c.table,
                         key + QString(" AND %1 = %2").arg(c.recIdColumn, c.recId)),
              0);
    EXPECT_EQ(site.count(Role::Branch, c.table, QString("%1 = 'K5'").arg(c.keyColumn)), 1);
}

// Both tables are tried with both numbers, since each code looks up and deletes its branch row
// under its own column names.
INSTANTIATE_TEST_SUITE_P(Stock, WideRecId,
                         ::testing::Values(WideRecIdCase{"PackSizeAbove31Bits", "STKPS", "STKPack",
                                                         "PackSize", "RecID", "3000000000"},
                                           WideRecIdCase{"PackSizeAbove32Bits", "STKPS", "STKPack",
                                                         "PackSize", "RecID", "4294967301"},
                                           WideRecIdCase{"SeasonAbove31Bits", "STKSN", "STKSEASON",
                                                         "SEASONCODE", "RECID", "3000000000"},
                                           WideRecIdCase{"SeasonAbove32Bits", "STKSN", "STKSEASON",
                                                         "SEASONCODE", "RECID", "4294967301"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a small d the code is a copy, and head office has no seasons, so it finds no source: the
// row succeeds, the branch keeps Winter and the log says why. Only the exact code then removes the
// row. The order matters, because the first half needs the row that the second half deletes.
TEST(StkKeyedRow, SeasonRemovalCodeIsExactAndMissingSourceLeavesTheBranch) {
    TestSite site;
    site.insertRow(Role::Branch, "STKSEASON",
                   {{"CO", "01"}, {"SEASONCODE", "W"}, {"DESCRIPTION", "Winter"}});
    const qint64 lower = site.addTrigger("STKSNd", {{"StockCode", "W"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(lower), "9");
    EXPECT_EQ(site.count(Role::Branch, "STKSEASON"), 1);
    EXPECT_TRUE(logHas("[STKSNd] - Source Data not Found : W"));
    const qint64 removal = site.addTrigger("STKSND", {{"StockCode", "W"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(removal), "9");
    EXPECT_EQ(site.count(Role::Branch, "STKSEASON"), 0);
}

// A pending branch row, status 0, is updated in place: amount and reason come from head office,
// while the name stays the branch's. Once the branch row has status 1 it is no longer pending, so
// the same request adds a second row instead of changing the settled one.
TEST(StkKeyedRow, ReturnsPreAuthorisationUpdatesThePendingRowOrFails) {
    TestSite site;
    const Row key{{"CO", "01"},
                  {"Branch", "002"},
                  {"Account", "D1"},
                  {"TranDate", "2026/12/15"},
                  {"TxTp", "STKSRA"}};
    Row hq = key;
    hq.insert({{"Status", "0"}, {"Amount", "99.5"}, {"Reason", "Damaged"}, {"Name", "HQ name"}});
    site.insertRow(Role::HQ, "STKDocPreAuth", hq);
    Row branch = key;
    branch.insert({{"Status", "0"}, {"Amount", "10"}, {"Name", "Branch name"}});
    site.insertRow(Role::Branch, "STKDocPreAuth", branch);
    // The queue row has no date column for this purpose; the date travels in Text1 and must be
    // written in the same form as TranDate.
    const Row key2{{"Account", "D1"}, {"Text1", "2026/12/15"}};
    const qint64 id = site.addTrigger("STKSRA", key2);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    // In SQL a null in any part makes the whole joined text null, so the comparison also shows
    // that the reason, which the branch row lacked, was filled in.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT Amount || '/' || Reason || '/' || Name FROM STKDocPreAuth"),
              "99.5/Damaged/Branch name");
    // Takes the row out of the pending state, so that the next request cannot update it.
    site.exec(Role::Branch, "UPDATE STKDocPreAuth SET Status = '1'");
    site.runQueue();
    const qint64 again = site.addTrigger("STKSRA", key2);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(again), "9");
    EXPECT_EQ(site.count(Role::Branch, "STKDocPreAuth"), 2);
    // The same day written day first finds no request, although head office still holds one for
    // D1, and the row fails with the account in its message.
    const qint64 none = site.addTrigger("STKSRA", {{"Account", "D1"}, {"Text1", "15/12/2026"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(none), "2");
    EXPECT_EQ(site.triggerMessage(none),
              "ERROR - Stock : Account Returns Pre-Authorisation NOT processed : D1");
}

// ---- Variants --------------------------------------------------------------------------------

TEST(StkVariants, LargeCopyLandsWholeAndLeavesOtherCompanies) {
    TestSite site;
    QStringList values;
    for (int i = 0; i < 2500; ++i) values << QStringLiteral("('01','V%1','Variant')").arg(i);
    site.exec(Role::HQ,
              "INSERT INTO StkVariant (CO, VariantCode, Description) VALUES " + values.join(u','));
    site.insertRow(Role::Branch, "StkVariant", {{"CO", "01"}, {"VariantCode", "OLD"}});
    site.insertRow(Role::Branch, "StkVariant", {{"CO", "09"}, {"VariantCode", "KEEP"}});
    const qint64 id = site.addTrigger("STKVR", {{"StockCode", "A1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "StkVariant", "CO = '01'"), 2500);
    EXPECT_EQ(site.count(Role::Branch, "StkVariant", "VariantCode = 'OLD'"), 0);
    EXPECT_EQ(site.count(Role::Branch, "StkVariant", "CO = '09'"), 1);
}

// The promotion number travels in DocNo. One queue row brings both the header and its lines, and
// one removal row takes both away, while head office still holds the promotion; so removal depends
// on the code alone and not on what head office has.
TEST(StkVariants, PromotionCopiedThenRemovedByItsRemovalCode) {
    TestSite site;
    const Row key{{"CO", "01"}, {"Branch", "002"}, {"VarPromNo", "7"}};
    Row hdr = key;
    hdr.insert("Description", "Promo");
    site.insertRow(Role::HQ, "STKVarPromHdr", hdr);
    Row line = key;
    line.insert({{"VariantCode", "V1"}, {"Incl", "11.5"}});
    site.insertRow(Role::HQ, "STKVarPromDet", line);
    const qint64 id = site.addTrigger("STKVX", {{"DocNo", "7"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT Incl FROM STKVarPromDet WHERE VarPromNo = 7"),
              "11.5");
    EXPECT_EQ(site.count(Role::Branch, "STKVarPromHdr"), 1);
    const qint64 removal = site.addTrigger("STKVXD", {{"DocNo", "7"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(removal), "9");
    EXPECT_EQ(site.count(Role::Branch, "STKVarPromHdr") + site.count(Role::Branch, "STKVarPromDet"),
              0);
}

// Head office without the promotion's header, or without its lines: the branch's copy of the
// promotion goes and the row fails; another promotion stays.
TEST(StkVariants, PromotionHeadOfficeLacksWholeIsRemovedAndFails) {
    struct Case {
        const char* name;
        bool header;
        bool lines;
    } cases[] = {
        {"header gone", false, true},
        {"lines gone", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSite site;
        // Promotion 8 has the same gap at head office as 7, but only 7 is queued. It must
        // therefore stay whole at the branch, which shows that the removal is limited to the
        // number in the queue row.
        for (const char* no : {"7", "8"}) {
            const Row key{{"CO", "01"}, {"Branch", "002"}, {"VarPromNo", no}};
            Row line = key;
            line.insert("VariantCode", "V1");
            site.insertRow(Role::Branch, "STKVarPromHdr", key);
            site.insertRow(Role::Branch, "STKVarPromDet", line);
            if (c.header) site.insertRow(Role::HQ, "STKVarPromHdr", key);
            if (c.lines) site.insertRow(Role::HQ, "STKVarPromDet", line);
        }
        const qint64 id = site.addTrigger("STKVX", {{"DocNo", "7"}});
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_EQ(site.triggerMessage(id), "ERROR - Stock Variants Promotion NOT processed : 7");
        // The letter in front tells the two tables apart, so one list checks both: H8 and D8
        // remain, and any H7 or D7 would mean that half of the promotion was left.
        EXPECT_EQ(site.rows(Role::Branch,
                            "SELECT 'H' || VarPromNo FROM STKVarPromHdr UNION ALL "
                            "SELECT 'D' || VarPromNo FROM STKVarPromDet"),
                  (QStringList{"H8", "D8"}));
    }
}

// ---- A refused insert keeps the branch rows -------------------------------------------------

// Head office holds one value twice (last in the read) and the branch's unique index refuses the
// second insert, after the delete and the first inserts ran: the whole copy goes back.
struct RefusedCase {
    const char* name;
    const char* code;
    const char* table;
    const char* column;  // the column the branch keeps unique
    // Must not contain the column above, which the helpers add to it with a value of its own.
    Row key;             // the columns every row of the copy shares
    Row trigger;
    int before;  // head-office rows ahead of the pair: a long copy runs in several commands
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name << " (" << c.table << ")"; }

// n rows of the key, their column "N0" ... in one statement.
void addRows(TestSite& site, Role r, const RefusedCase& c, int n) {
    // An INSERT whose VALUES list is empty is not valid SQL, so zero rows must send nothing.
    if (n == 0) return;
    // keys() and the loop over the values both follow the map's sorted key order, so columns and
    // values line up. With key CO = 01, column VariantCode and n = 2, the statement ends in
    // (CO,VariantCode) VALUES ('01','N0'),('01','N1'). The values are quoted but not escaped, so
    // they must not hold a quote.
    QStringList cols = c.key.keys(), values;
    QStringList fixed;
    for (const QString& v : c.key) fixed << u'\'' + v + u'\'';
    for (int i = 0; i < n; ++i)
        values << u'(' + fixed.join(u',') + QStringLiteral(",'N%1')").arg(i);
    site.exec(
        r,
        QStringLiteral("INSERT INTO %1 (%2,%3) VALUES ").arg(c.table, cols.join(u','), c.column) +
            values.join(u','));
}

class RefusedInsert : public ::testing::TestWithParam<RefusedCase> {};
// Only the branch has the unique index; head office accepts ZDUP twice. The copy deletes OLD,
// inserts the rows up to the first ZDUP and is refused at the second.
TEST_P(RefusedInsert, KeepsTheBranchRows) {
    const RefusedCase& c = GetParam();
    TestSite site;
    auto row = [&](const QString& v) {
        Row r = c.key;
        r.insert(c.column, v);
        return r;
    };
    addRows(site, Role::HQ, c, c.before);
    site.insertRow(Role::HQ, c.table, row("ZDUP"));
    site.insertRow(Role::HQ, c.table, row("ZDUP"));
    site.insertRow(Role::Branch, c.table, row("OLD"));
    site.exec(Role::Branch,
              QStringLiteral("CREATE UNIQUE INDEX RefuseTwice ON %1 (%2)").arg(c.table, c.column));
    const qint64 id = site.addTrigger(c.code, c.trigger);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    // Counting the table without a condition catches rows of the broken copy that stayed, and the
    // next check shows that the one row left is OLD and not one of them.
    EXPECT_EQ(site.count(Role::Branch, c.table), 1);
    EXPECT_EQ(site.count(Role::Branch, c.table, QStringLiteral("%1 = 'OLD'").arg(c.column)), 1);
}
// The first two copies consist of the pair alone. The third puts 2,500 rows ahead of it, so the
// refusal comes after earlier commands have already succeeded and those have to be undone as well.
INSTANTIATE_TEST_SUITE_P(
    Stock, RefusedInsert,
    ::testing::Values(RefusedCase{"CompanyTable",
                                  "STKC0",
                                  "STKCategory0",
                                  "Category0",
                                  {{"CO", "01"}},
                                  {{"StockCode", "X"}},
                                  0},
                      RefusedCase{
                          "ItemRows",
                          "STKAB",
                          "STKAltBarcodes",
                          "BarCode",
                          {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"LinkCode", "L"}},
                          {{"StockCode", "A1"}, {"LinkCode", "L"}},
                          0},
                      RefusedCase{"LongVariantCopy",
                                  "STKVR",
                                  "StkVariant",
                                  "VariantCode",
                                  {{"CO", "01"}},
                                  {{"StockCode", "A1"}},
                                  2500}),
    [](const auto& info) { return std::string(info.param.name); });

// Outside a tick's own transaction too, the long copy's commands share one: a refusal in the last
// command takes back the delete and the commands before it.
TEST(StkVariants, ALongCopyRefusedInItsLastCommandKeepsTheBranchRows) {
    TestSite site;
    // The name and the trigger stay empty because no queue row is made here; addRows uses just the
    // table, the column and the key.
    const RefusedCase c{"", "STKVR", "StkVariant", "VariantCode", {{"CO", "01"}}, {}, 2500};
    addRows(site, Role::HQ, c, c.before);
    for (int i = 0; i < 2; ++i)
        site.insertRow(Role::HQ, "StkVariant", {{"CO", "01"}, {"VariantCode", "ZDUP"}});
    site.insertRow(Role::Branch, "StkVariant", {{"CO", "01"}, {"VariantCode", "OLD"}});
    site.exec(Role::Branch, "CREATE UNIQUE INDEX RefuseTwice ON StkVariant (VariantCode)");
    // With runQueue left out, the test has to prepare what the process function works from. It
    // takes no arguments: both connections must be open, and the company and the transaction code
    // are read from the static fields of SysVoz.
    site.data.Connect_Branch_Vorelan();
    site.data.Connect_HQ_Vorelan();
    SysVoz::sCO = "01";
    SysVoz::sTrigTxTp = "STKVR";
    // With no queue row to carry a status, the return value is the only report of the failure.
    EXPECT_FALSE(SysStkVariant::stkvr_Process());
    EXPECT_EQ(site.count(Role::Branch, "StkVariant"), 1);
    EXPECT_EQ(site.count(Role::Branch, "StkVariant", "VariantCode = 'OLD'"), 1);
}

// A pack size whose new row the branch refuses keeps its old row: the delete goes back with it.
TEST(StkKeyedRow, RefusedInsertKeepsTheBranchRow) {
    TestSite site;
    site.insertRow(Role::HQ, "STKPack",
                   {{"CO", "01"}, {"PackSize", "P6"}, {"Units", "6"}, {"Description", "Six"}});
    site.insertRow(Role::Branch, "STKPack",
                   {{"CO", "01"}, {"PackSize", "P6"}, {"Units", "4"}, {"Description", "Four"}});
    site.insertRow(Role::Branch, "STKPack",
                   {{"CO", "01"}, {"PackSize", "X6"}, {"Units", "6"}, {"Description", "Six"}});
    // The index is on the description because a new P6 cannot clash with the P6 just deleted. P6
    // changes from "Four" to "Six", which X6 already has, so the insert is refused after the
    // delete. The index itself can be made because the two branch rows still differ at this point.
    site.exec(Role::Branch, "CREATE UNIQUE INDEX RefuseTwice ON STKPack (Description)");
    const qint64 id = site.addTrigger("STKPS", {{"StockCode", "P6"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.count(Role::Branch, "STKPack", "PackSize = 'P6' AND Units = 4"), 1);
}

// ---- The web shop hears of variant changes -----------------------------------------------------

struct NotifyCase {
    const char* name;
    bool online;
    bool refused;  // the branch refuses the copy
    // SetUp adds two active web-shop apps, so a copy that is announced is expected to write two
    // rows.
    int told;      // web-shop rows written
};
void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.name; }

// Both tests seed the same data whatever the parameter says. The outcome is steered only by the
// online flag, set before the test body, and by the unique index, which refuseTwice adds or leaves
// out.
class VariantNotice : public ::testing::TestWithParam<NotifyCase> {
  protected:
    void SetUp() override {
        site.exec(Role::Branch,
                  "INSERT INTO SysAppSettings (AppID, Platform, AppActive) VALUES (4,'WC','Y'), "
                  "(5,'WC','Y')");
        // The flag is static and outlives a single test, so it is set in both directions and not
        // only when the case is online.
        SysVoz::sOnline = GetParam().online ? "Y" : "N";
    }
    // Runs the queue and checks the result, so seeding and refuseTwice must come first. The queue
    // row carries both an item and a document number, which lets the variant and the promotion
    // codes share it. A copy made offline still has to succeed with "9"; only a refused one gives
    // "2".
    void expectTold(const char* code, const QString& what) {
        const qint64 id = site.addTrigger(code, {{"StockCode", "A1"}, {"DocNo", "7"}});
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), GetParam().refused ? "2" : "9")
            << site.triggerMessage(id).toStdString();
        // The filtered count checks that the notice carries the code and the key of the queue row.
        // The total after it must be the same, which leaves no room for notices about anything
        // else.
        EXPECT_EQ(
            site.count(Role::Branch, "OnlineSvrTrig", "TxTp = '" + QString(code) + "' AND " + what),
            GetParam().told);
        EXPECT_EQ(site.count(Role::Branch, "OnlineSvrTrig"), GetParam().told);
    }
    // Does nothing unless the case wants a refusal, in which event the second of two equal values
    // is turned away by the branch. Without the index both are accepted.
    void refuseTwice(const char* table, const char* column) {
        if (GetParam().refused)
            site.exec(
                Role::Branch,
                QStringLiteral("CREATE UNIQUE INDEX RefuseTwice ON %1 (%2)").arg(table, column));
    }
    TestSite site;
};

// V1 is entered twice in every case: harmless without the index, and the cause of the refusal with
// it.
TEST_P(VariantNotice, VariantCopy) {
    for (int i = 0; i < 2; ++i)
        site.insertRow(Role::HQ, "StkVariant", {{"CO", "01"}, {"VariantCode", "V1"}});
    refuseTwice("StkVariant", "VariantCode");
    expectTold("STKVR", "StockCode = 'A1'");
}

// The pair is in the lines and the header is single, so the refusal comes from the line table. A
// promotion that is refused there must not be announced, even if its header could be written.
TEST_P(VariantNotice, VariantPromotionCopy) {
    const Row key{{"CO", "01"}, {"Branch", "002"}, {"VarPromNo", "7"}};
    site.insertRow(Role::HQ, "STKVarPromHdr", key);
    Row line = key;
    line.insert("VariantCode", "V1");
    for (int i = 0; i < 2; ++i) site.insertRow(Role::HQ, "STKVarPromDet", line);
    refuseTwice("STKVarPromDet", "VariantCode");
    expectTold("STKVX", "DocNo = '7'");
}

// Together the cases show that a notice needs two things: a copy that went through and a site that
// is online. The refused case is online, so its zero is due to the refusal and not to the flag.
INSTANTIATE_TEST_SUITE_P(Stock, VariantNotice,
                         ::testing::Values(NotifyCase{"AfterACommittedCopy", true, false, 2},
                                           NotifyCase{"NoneAfterARefusedCopy", true, true, 0},
                                           NotifyCase{"NoneWhenOffline", false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
