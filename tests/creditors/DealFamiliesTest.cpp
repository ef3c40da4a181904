/*
 * Queues trigger rows for deals against a seeded head office and branch, then checks what the
 * branch holds afterwards. The fixture writes the same two deals at both ends, tagged "new" at
 * head office and "old" at the branch, so a copied row can be told from one left alone. A test
 * changes the seeded rows if it needs to, calls run(), which works the queue before it returns,
 * and then reads the trigger row's status. The branch is compared either with head office or with
 * a snapshot, which has to be taken before run(). The parameterised suites share that fixture and
 * differ in the trigger code, the account and the expected outcome.
 */
#include <ostream>

#include "creditors/PurchasingSite.h"
#include "creditors/SysPurDeals.h"

using namespace purtest;

// A deal sheet and a supplier deal share the deal tables: deal sheet 501 of SUP001 and
// supplier deal 501 of SUP002 on one branch, at head office and at the branch.
namespace {

// Covers the tables of both families, so a snapshot over this list also shows a row written to the
// other family's tables.
const QStringList kAllTables = {"PURDealHdr",  "PURDealDet",     "PURDealDis",     "PURDealProd",
                                "PURDealDept", "PURDealVariant", "PURDealCategory"};

// The account is the only key column that varies: both deals have the same company, branch and
// number, so a handler that selects by number alone would hit both.
Row key(const QString& account) {
    return {{"CO", "01"}, {"Branch", "002"}, {"Account", account}, {"Dealno", "501"}};
}

class DealFamilies : public ::testing::Test {
  protected:
    // Both ends get the same keys with different texts, so an update has rows to replace at the
    // branch rather than an empty table to fill.
    void SetUp() override {
        for (Role r : {Role::HQ, Role::Branch}) {
            const QString tag = r == Role::HQ ? "new" : "old";
            dealSheet(r, tag);
            supplierDeal(r, tag);
        }
    }
    void add(Role r, const QString& table, const QString& account, const Row& values) {
        site.insertRow(r, table, with(key(account), values));
    }
    void dealSheet(Role r, const QString& tag) {
        add(r, "PURDealHdr", "SUP001",
            {{"Name", "Bakers"}, {"PrChgNo", "PC1"}, {"Description", "Sheet " + tag}});
        // Two lines, so a code for one line can be checked on A1 while B2 shows whether the rest
        // of the sheet is still there. The cost differs as well as the text: 10 at head office, 9
        // at the branch.
        for (const char* code : {"A1", "B2"})
            add(r, "PURDealDet", "SUP001",
                {{"StockCode", code},
                 {"LinkCode", "EA"},
                 {"CostExcl", tag == "new" ? "10" : "9"},
                 {"Description1", QString(code) + " " + tag}});
        add(r, "PURDealDis", "SUP001",
            {{"StockCode", "A1"}, {"LinkCode", "EA"}, {"Sequence", "1"}, {"Description", tag}});
    }
    void supplierDeal(Role r, const QString& tag) {
        add(r, "PURDealHdr", "SUP002",
            {{"Status", "O"}, {"DealType", "R"}, {"Description", "Deal " + tag}});
        // This line is identified by SeqNo and sets no stock code, whereas the deal sheet's lines
        // in the same table set StockCode and LinkCode and no SeqNo.
        add(r, "PURDealDet", "SUP002",
            {{"SeqNo", "1"}, {"Rebateperc", "2.5"}, {"Description", "Rebate " + tag}});
        add(r, "PURDealProd", "SUP002", {{"SeqNo", "1"}, {"StockCode", "A1"}});
    }
    // An empty account leaves the Account field out of the values given to addTrigger instead of
    // passing an empty text; the NoAccount suite relies on this. The returned id lets the caller
    // read the status and message of the processed row.
    qint64 run(const QString& code, const QString& account, const Row& more = {}) {
        Row f = with({{"DocNo", "501"}}, more);
        if (!account.isEmpty()) f.insert("Account", account);
        const qint64 id = site.addTrigger(code, f);
        site.runQueue();
        return id;
    }
    // Every row of the account over all the deal tables.
    QStringList rowsOfAccount(Role r, const QString& account) {
        QStringList out;
        // The fixed table order and the table name before each row make two results comparable as
        // plain lists, and a mismatch names its table.
        for (const QString& t : kAllTables)
            for (const QString& row : rowsOf(site, r, t, "Account = '" + account + "'"))
                out << t + ": " + row;
        return out;
    }
    // Counts at the branch only; comparisons with head office go through expectSameRows or
    // site.count.
    int countOf(const QString& table, const QString& account) {
        return site.count(Role::Branch, table, "Account = '" + account + "'");
    }
    // gtest builds a new fixture object for each test, so SetUp seeds a newly constructed site
    // every time.
    TestSite site;
};

// The expected state of the trigger account's own deal at the branch after the run; the other
// account's deal is expected unchanged in every case.
enum class Own { Copied, HeaderCopied, LineCopied, Removed, Closed, Unchanged };

struct CodeCase {
    const char* name;
    const char* code;
    const char* account;  // the trigger row's
    const char* other;    // the account of the other family's deal
    Own own;
};
// gtest finds this overload by argument-dependent lookup and prints the case name in its messages
// instead of the struct's raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class EveryCode : public DealFamilies, public ::testing::WithParamInterface<CodeCase> {};

// Whatever the code, the deal of the other account stays exactly as it was.
TEST_P(EveryCode, ChangesOnlyTheDealOfItsAccount) {
    const CodeCase& c = GetParam();
    const QStringList otherBefore = rowsOfAccount(Role::Branch, c.other);
    const QStringList ownBefore = rowsOfAccount(Role::Branch, c.account);
    // Each code gets the same line key, A1 with EA; the one-line cases are then checked on A1.
    const qint64 id = run(c.code, c.account, {{"StockCode", "A1"}, {"LinkCode", "EA"}});
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(rowsOfAccount(Role::Branch, c.other), otherBefore);
    const QString own = QString("Account = '%1'").arg(c.account);
    switch (c.own) {
        case Own::Copied:
            for (const QString& t : kAllTables) {
                // The family is read from the code's first letter: S for the deal sheet codes, P
                // for the supplier deal codes. Tables in which the fixture gives that family no
                // rows are left out of the comparison.
                if (c.code[0] == 'S' && (t == "PURDealProd" || t == "PURDealDept" ||
                                         t == "PURDealVariant" || t == "PURDealCategory"))
                    continue;
                if (c.code[0] == 'P' && t == "PURDealDis") continue;
                expectSameRows(site, t, own);
            }
            break;
        case Own::HeaderCopied:
            expectSameRows(site, "PURDealHdr", own);
            // The two lines must survive a header copy: neither removed with the old header nor
            // added a second time.
            EXPECT_EQ(countOf("PURDealDet", c.account), 2);
            break;
        case Own::LineCopied:
            expectSameRows(site, "PURDealDet", own + " AND StockCode = 'A1'");
            // A count of 2 means A1 was replaced rather than appended, which would give 3, and
            // that B2 was not dropped.
            EXPECT_EQ(countOf("PURDealDet", c.account), 2);
            break;
        case Own::Removed:
            for (const char* t : {"PURDealHdr", "PURDealDet", "PURDealDis"})
                EXPECT_EQ(countOf(t, c.account), 0) << t;
            break;
        case Own::Closed:
            EXPECT_EQ(site.scalar(Role::Branch, "SELECT Status FROM PURDealHdr WHERE " + own), "C");
            break;
        // The row must still finish with status 9, as checked above, although the branch's deal
        // keeps its old rows.
        case Own::Unchanged:
            EXPECT_EQ(rowsOfAccount(Role::Branch, c.account), ownBefore);
            break;
    }
}

// The two accounts swap places with the family: sheet codes run on SUP001 and watch SUP002,
// supplier deal codes the reverse.
INSTANTIATE_TEST_SUITE_P(
    Deals, EveryCode,
    ::testing::Values(CodeCase{"SheetWhole", "STKXBA", "SUP001", "SUP002", Own::Copied},
                      CodeCase{"SheetHeader", "STKXBH", "SUP001", "SUP002", Own::HeaderCopied},
                      CodeCase{"SheetRemoved", "STKXBD", "SUP001", "SUP002", Own::Removed},
                      CodeCase{"SheetLine1", "STKXB1", "SUP001", "SUP002", Own::LineCopied},
                      CodeCase{"SheetLine2", "STKXB2", "SUP001", "SUP002", Own::LineCopied},
                      CodeCase{"SheetLine3", "STKXB3", "SUP001", "SUP002", Own::LineCopied},
                      CodeCase{"SheetOtherCode", "STKXBZ", "SUP001", "SUP002", Own::Unchanged},
                      CodeCase{"SupplierDeal", "PURDL", "SUP002", "SUP001", Own::Copied},
                      CodeCase{"SupplierDealWhole", "PURDLA", "SUP002", "SUP001", Own::Copied},
                      CodeCase{"SupplierDealClosed", "PURDLC", "SUP002", "SUP001", Own::Closed}),
    [](const auto& info) { return std::string(info.param.name); });

// A deal-sheet change whose trigger row names no account while head office holds the number
// for two accounts cannot tell which deal it is about: nothing changes and the row fails.
struct NoAccountCase {
    const char* name;
    const char* code;
};
void PrintTo(const NoAccountCase& c, std::ostream* os) { *os << c.name; }
class NoAccount : public DealFamilies, public ::testing::WithParamInterface<NoAccountCase> {};

TEST_P(NoAccount, ChangesNothingAndFailsTheRow) {
    // Both accounts go into one snapshot, since a wrong guess could change either deal.
    const QStringList before =
        rowsOfAccount(Role::Branch, "SUP001") + rowsOfAccount(Role::Branch, "SUP002");
    const qint64 id = run(GetParam().code, "", {{"StockCode", "A1"}, {"LinkCode", "EA"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    // The text is the same for the four codes and ends with the trigger row's DocNo.
    EXPECT_EQ(site.triggerMessage(id), "ERROR - Deal Sheet updates NOT processed : 501");
    EXPECT_EQ(rowsOfAccount(Role::Branch, "SUP001") + rowsOfAccount(Role::Branch, "SUP002"),
              before);
}

INSTANTIATE_TEST_SUITE_P(Deals, NoAccount,
                         ::testing::Values(NoAccountCase{"Whole", "STKXBA"},
                                           NoAccountCase{"Header", "STKXBH"},
                                           NoAccountCase{"Line", "STKXB1"},
                                           NoAccountCase{"Removal", "STKXBD"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The deal sheet gone at head office: the removal takes the trigger row's account.
TEST_F(DealFamilies, ARemovalOfADealSheetGoneAtHeadOfficeTakesTheTriggerRowsAccount) {
    // After this the only header numbered 501 at head office is SUP002's. A removal that looked up
    // the account there by number would take the supplier deal instead of SUP001's rows.
    site.exec(Role::HQ, "DELETE FROM PURDealHdr WHERE Account = 'SUP001'");
    site.exec(Role::HQ, "DELETE FROM PURDealDet WHERE Account = 'SUP001'");
    const QStringList supplierDeal = rowsOfAccount(Role::Branch, "SUP002");
    const qint64 id = run("STKXBD", "SUP001");
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_TRUE(rowsOfAccount(Role::Branch, "SUP001").isEmpty());
    EXPECT_EQ(rowsOfAccount(Role::Branch, "SUP002"), supplierDeal);
}

// Lines the branch holds without their header (a header removed on its own) are replaced with
// the copy, never doubled.
struct OrphanCase {
    const char* name;
    const char* code;
    const char* account;
};
void PrintTo(const OrphanCase& c, std::ostream* os) { *os << c.name; }
class HeaderGone : public DealFamilies, public ::testing::WithParamInterface<OrphanCase> {};

TEST_P(HeaderGone, TheCopyLeavesNoLineTwice) {
    const OrphanCase& c = GetParam();
    // Only the header goes; the lines stay. For the deal sheet the branch keeps A1 and B2, so a
    // copy that merely added head office's two lines would leave 4 where 2 are expected.
    site.exec(Role::Branch, QString("DELETE FROM PURDealHdr WHERE Account = '%1'").arg(c.account));
    const qint64 id = run(c.code, c.account);
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    const QString own = QString("Account = '%1'").arg(c.account);
    for (const QString& t : kAllTables)
        EXPECT_EQ(site.count(Role::Branch, t, own), site.count(Role::HQ, t, own))
            << t.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Deals, HeaderGone,
                         ::testing::Values(OrphanCase{"DealSheet", "STKXBA", "SUP001"},
                                           OrphanCase{"SupplierDeal", "PURDLA", "SUP002"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One deal of one account and number that both families describe: each copy brings head
// office's rows whole, the other family's columns included.
class OneDeal : public DealFamilies, public ::testing::WithParamInterface<const char*> {};

TEST_P(OneDeal, EachCopyKeepsTheOtherFamilysColumns) {
    for (Role r : {Role::HQ, Role::Branch}) {
        // With SUP002's header gone at both ends, number 501 has a single header, the one of
        // SUP001, which now also carries the supplier deal's columns.
        site.exec(r, "DELETE FROM PURDealHdr WHERE Account = 'SUP002'");
        site.exec(r,
                  "UPDATE PURDealHdr SET Status = 'O', DealType = 'R', Notes = 'both' WHERE "
                  "Account = 'SUP001'");
        add(r, "PURDealDet", "SUP001",
            {{"SeqNo", "1"},
             {"Rebateperc", "2.5"},
             {"RebateCode", "RB"},
             {"FromDate", "2026/12/01"}});
    }
    // The added line is identical at both ends until here. Now head office has 3.5 and the branch
    // 2.5, so the comparison below passes only if the copy brings the rebate column across, under
    // the sheet code as well.
    site.exec(Role::HQ, "UPDATE PURDealDet SET Rebateperc = 3.5 WHERE SeqNo = 1");
    const qint64 id = run(GetParam(), "SUP001");
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    expectSameRows(site, "PURDealHdr", "Account = 'SUP001'");
    expectSameRows(site, "PURDealDet", "Account = 'SUP001'");
}

// The parameter is the trigger code itself and also serves as the test name, so it has to consist
// of characters gtest accepts in names.
INSTANTIATE_TEST_SUITE_P(Deals, OneDeal, ::testing::Values("STKXBA", "PURDLA"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
