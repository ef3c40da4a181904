/*
 * Runs PURDL, PURDLA and PURDLC trigger rows for one supplier deal and checks the deal's tables at
 * the branch. The first two codes copy the deal from head office; PURDLC sets the branch header to
 * closed, or copies the deal when the branch lacks it. The fixture seeds both sides with the same
 * key that run() sends, and the table list comes from SysPurDeals itself. Tests of failing rows
 * compare snapshots of the branch taken around run().
 */
#include "creditors/PurchasingSite.h"
#include "creditors/SysPurDeals.h"

using namespace purtest;

namespace {

// CO and Branch are left out of the filter, which is enough while the rows seeded here share one
// company and branch.
const char* kDeal = "Dealno = 5 AND Account = 'SUP01'";

// Account and Dealno must match the Account and DocNo that run() puts in the trigger row.
Row dealKey() { return {{"CO", "01"}, {"Branch", "002"}, {"Account", "SUP01"}, {"Dealno", "5"}}; }

// Taking the names from dealTables() keeps the checks in step with what is copied. The tests rely
// on the header being first in that list: mid(1) is used to mean the tables other than PURDealHdr.
QStringList dealTableNames() {
    QStringList names;
    for (const auto& t : SysPurDeals::dealTables()) names << t.name;
    return names;
}

class PurDeals : public ::testing::Test {
  protected:
    void add(Role r, const QString& table, const Row& values) {
        site.insertRow(r, table, with(dealKey(), values));
    }
    // A deal with a header and one rebate line.
    void addDeal(Role r, const QString& status, const QString& tag) {
        add(r, "PURDealHdr", {{"Status", status}, {"Description", tag}});
        add(r, "PURDealDet", {{"SeqNo", "1"}, {"Description", tag}, {"Rebateperc", "2.5"}});
    }
    // The code is passed on untouched, so a test can also send one with trailing blanks.
    qint64 run(const QString& code) {
        const qint64 id = site.addTrigger(code, {{"Account", "SUP01"}, {"DocNo", "5"}});
        site.runQueue();
        return id;
    }
    QString branchDeal() {
        return site.scalar(Role::Branch,
                           "SELECT Status || '|' || Description FROM PURDealHdr WHERE Dealno = 5");
    }
    TestSite site;
};

TEST_F(PurDeals, ADealIsCopiedWholeThenClosedAtTheBranch) {
    addDeal(Role::HQ, "O", "Winter deal");
    // A second header under the same key. The branch is to get one header, the first, which is why
    // the comparison below narrows head office to 'Winter deal' before the row counts are matched.
    add(Role::HQ, "PURDealHdr", {{"Status", "O"}, {"Description", "Second header"}});
    add(Role::HQ, "PURDealDet", {{"SeqNo", "2"}, {"RebateValue", "10.75"}, {"DTOUser", "BUYER"}});
    add(Role::HQ, "PURDealProd",
        {{"SeqNo", "1"}, {"StockCode", "ITEM1"}, {"Units", "6"}, {"CostExcl", "12.5"}});
    add(Role::HQ, "PURDealDept", {{"SeqNo", "1"}, {"DeptCode", "D1"}, {"Discountperc", "5"}});
    add(Role::HQ, "PURDealVariant", {{"SeqNo", "1"}, {"VariantCode", "RED"}});
    add(Role::HQ, "PURDealCategory", {{"SeqNo", "1"}, {"Catno", "2"}, {"CatCode", "C2"}});

    const qint64 copy = run("PURDLA");
    EXPECT_EQ(site.triggerStatus(copy), "9");
    EXPECT_EQ(site.count(Role::Branch, "PURDealHdr"), 1);
    expectSameRows(site, "PURDealHdr", QString(kDeal) + " AND Description = 'Winter deal'");
    for (const QString& t : dealTableNames().mid(1)) expectSameRows(site, t, kDeal);

    // The close touches the header only, whatever head office now holds.
    site.exec(Role::HQ, "DELETE FROM PURDealProd");
    // If the close copied the deal again, the branch lines would read 'Changed' and its product
    // row would be gone, and the snapshots would differ.
    site.exec(Role::HQ, "UPDATE PURDealDet SET Description = 'Changed'");
    const QStringList before = snapshot(site, dealTableNames().mid(1));
    // The two trailing blanks must not keep the code from being recognised as a close.
    const qint64 close = run("PURDLC  ");
    EXPECT_EQ(site.triggerStatus(close), "9");
    EXPECT_EQ(branchDeal(), "C|Winter deal");
    EXPECT_EQ(snapshot(site, dealTableNames().mid(1)), before);
}

TEST_F(PurDeals, ACopyReplacesTheDealTheBranchHolds) {
    addDeal(Role::Branch, "O", "Old");
    // Head office has no product row for this deal, so the zero count at the end shows that old
    // rows go even from a table for which nothing new arrives.
    add(Role::Branch, "PURDealProd", {{"SeqNo", "1"}, {"StockCode", "GONE"}});
    addDeal(Role::HQ, "O", "New");
    const qint64 id = run("PURDL");
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(branchDeal(), "O|New");
    EXPECT_EQ(site.count(Role::Branch, "PURDealDet"), 1);
    EXPECT_EQ(site.count(Role::Branch, "PURDealProd"), 0);
}

TEST_F(PurDeals, AClosingOfADealTheBranchLacksCopiesItAsHeadOfficeHasIt) {
    addDeal(Role::HQ, "O", "Summer deal");
    const qint64 id = run("PURDLC");
    EXPECT_EQ(site.triggerStatus(id), "9");
    // The status is still 'O': the copy is not followed by a close, so the branch shows what head
    // office holds.
    EXPECT_EQ(branchDeal(), "O|Summer deal");
    EXPECT_EQ(site.count(Role::Branch, "PURDealDet"), 1);
}

struct MissingCase {
    const char* name;
    const char* code;
    const char* headOffice;  // statement run at head office before the row
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class PurDealsMissing : public PurDeals, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(PurDealsMissing, ADealHeadOfficeCannotGiveLeavesTheBranchDealAlone) {
    addDeal(Role::Branch, "O", "Branch copy");
    addDeal(Role::HQ, "O", "Head office copy");
    // Runs after both sides are seeded, so it takes away one thing from a deal that is otherwise
    // complete.
    site.exec(Role::HQ, GetParam().headOffice);
    const QStringList before = snapshot(site, dealTableNames());
    const qint64 id = run(GetParam().code);
    EXPECT_EQ(site.triggerStatus(id), "2");
    // The message and the log line differ in spelling and spacing ("Not Found:" against "not Found
    // :"), so the two texts can't be shared.
    EXPECT_EQ(site.triggerMessage(id),
              QStringLiteral("[%1] - Source Data Not Found: SUP01 - 5").arg(GetParam().code));
    EXPECT_EQ(snapshot(site, dealTableNames()), before);
    EXPECT_TRUE(
        logged(QStringLiteral("[%1] - Source Data not Found : SUP01 - 5").arg(GetParam().code)));
}

// A close needs the head office deal too: without rebate lines there, PURDLC fails although the
// branch holds the deal and only its status would change. A table that can't be read gives the
// same message as missing rows.
INSTANTIATE_TEST_SUITE_P(
    PurDeals, PurDealsMissing,
    ::testing::Values(MissingCase{"NoHeader", "PURDL", "DELETE FROM PURDealHdr"},
                      MissingCase{"NoRebateLines", "PURDL", "DELETE FROM PURDealDet"},
                      MissingCase{"CloseWithoutRebateLines", "PURDLC", "DELETE FROM PURDealDet"},
                      MissingCase{"UnreadableVariants", "PURDLA", "DROP TABLE PURDealVariant"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurDeals, AFailedCloseFailsTheRowAndLeavesTheDealOpen) {
    addDeal(Role::Branch, "O", "Branch copy");
    // Needed although the row only closes the deal: without a head office copy it would fail
    // earlier, with the message for missing source data.
    addDeal(Role::HQ, "O", "Head office copy");
    // SQLite then aborts an UPDATE of a header, while inserts and deletes still work, so it is the
    // close statement itself that fails.
    site.exec(Role::Branch,
              "CREATE TRIGGER NoClose BEFORE UPDATE ON PURDealHdr "
              "BEGIN SELECT RAISE(ABORT, 'deal locked'); END");
    const qint64 id = run("PURDLC");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id),
              "[PURDLC] - Failed To Update Header Record Status SUP01 - 5");
    EXPECT_EQ(branchDeal(), "O|Branch copy");
    EXPECT_TRUE(logged("[PURDLC] - Failed To Update Header Record Status : SUP01 - 5"));
}

// The old deal goes in the batch that brings the new one: a refused insert leaves it whole.
TEST_F(PurDeals, AFailedInsertLeavesTheBranchDealAsItWas) {
    addDeal(Role::Branch, "O", "Branch copy");
    addDeal(Role::HQ, "O", "Head office copy");
    // Together with the line from addDeal this makes two lines with SeqNo 1, which the unique
    // index lets in only once.
    add(Role::HQ, "PURDealDet", {{"SeqNo", "1"}});
    // Created after the branch has its single line, so the index itself can be built; the clash
    // comes when the copy is written.
    site.exec(Role::Branch, "CREATE UNIQUE INDEX OneSeq ON PURDealDet (Dealno, SeqNo)");
    const QStringList before = snapshot(site, dealTableNames());
    const qint64 id = run("PURDLA");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "[PURDLA] - Failed To Write Local Records: SUP01 - 5");
    EXPECT_EQ(snapshot(site, dealTableNames()), before);
}

}  // namespace
