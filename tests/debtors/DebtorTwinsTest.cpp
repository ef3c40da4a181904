#include <gtest/gtest.h>

#include "debtors/DebtorSite.h"
#include "support/TwinRows.h"

using namespace testsupport;

namespace {

// Beside each debtor row a copy, delete, journal or budget names: the row that differs in one
// key column alone (another company, branch, account, stock code, link code, contact title,
// address, journal type or number, period, budget year), at head office and at the branch.
class DebtorTwins : public ::testing::TestWithParam<TwinCase> {
  protected:
    void SetUp() override { debtortest::registerHandlers(); }
    void TearDown() override { debtortest::registerHandlers(); }
};

TEST_P(DebtorTwins, EachTwinStaysAndTheNamedRowsAreTaken) { checkTwinCase(GetParam()); }

const QString kDeb = QString::fromLatin1(TestSite::kShareDEB);

Row accountKeys() { return {{"CO", "01"}, {"Branch", kDeb}, {"Account", "ACC1"}}; }
const Row kOtherAccount = {{"Account", "ACC0"}};
// Another company and another branch beside the debtor share branch, as well as another account.
const Row kBesideAccount = with(kOtherAccount, {{"CO", "00"}, {"Branch", "002"}});

// A journal of ACC1 in period 10 at head office that the branch has not posted, and the
// branch's balance row of its period.
QVector<TwinRows> journal() {
    const Row row = debtortest::journalRow();
    const Row other = {{"Account", "ACC0"}, {"TxTp", "DEBI"}, {"DocNo", "J0"}};
    return {
        {Role::HQ, "DEBTxan", row, other, {{"Amount", "5"}, {"Details", "twin"}}},
        {Role::Branch, "DEBTxan", row, other, {{"Details", "twin"}}, false},
        {Role::Branch,
         "DEBBalance",
         with(accountKeys(), {{"AP", "10"}, {"D060", "50"}}),
         {{"Account", "ACC0"}, {"AP", "9"}},
         {{"D060", "7"}}},
    };
}

// Deal A1/L1 of ACC1 at both ends.
QVector<TwinRows> deal(bool atHeadOffice) {
    const Row row = with(accountKeys(), {{"StockCode", "A1"},
                                         {"LinkCode", "L1"},
                                         {"DealNo", "1"},
                                         {"Name", "Deal"},
                                         {"PriceIncl", "10"}});
    const Row other = with(kBesideAccount, {{"StockCode", "A0"}, {"LinkCode", "L0"}});
    QVector<TwinRows> t = {
        {Role::Branch, "DEBDeals", with(row, "Name", "branch"), other, {{"PriceIncl", "7"}}}};
    if (atHeadOffice) t.prepend({Role::HQ, "DEBDeals", row, other, {{"PriceIncl", "7"}}});
    return t;
}
Row dealTrigger() { return {{"Account", "ACC1"}, {"StockCode", "A1"}, {"LinkCode", "L1"}}; }

Row contactRow(const char* title) {
    return with(accountKeys(), {{"Title", title}, {"Name", QStringLiteral("%1 name").arg(title)}});
}
Row addressRow(const char* description) {
    return with(accountKeys(), {{"Description", description}, {"Address1", "1 Main"}});
}

// Head office's contacts of ACC1 replace the branch's; the branch's contacts of another account,
// company or branch stay.
QVector<TwinRows> contacts() {
    return {
        {Role::HQ, "DEBContacts", contactRow("Mr"), kBesideAccount, {{"Name", "twin"}}},
        {Role::HQ, "DEBContacts", contactRow("Ms"), kOtherAccount, {{"Name", "twin"}}},
        {Role::Branch, "DEBContacts", with(contactRow("Mr"), "Name", "branch"), kBesideAccount},
    };
}

// The account at both ends with its contacts and addresses. At the branch, beside each: the
// row of another account, and beside the address one of another description, which head
// office does not send and the copy keeps.
QVector<TwinRows> accountCopy() {
    const Row master = with(accountKeys(), {{"Name", "Acme"}, {"DebtorType", "D"}});
    const Row mark = {{"Name", "twin"}};
    return {
        {Role::HQ, "DEBMaster", master, kOtherAccount, mark},
        {Role::HQ, "DEBContacts", contactRow("Mr"), kOtherAccount, mark},
        {Role::HQ, "DEBMstAddresses", addressRow("Depot"), kOtherAccount, {{"Address1", "twin"}}},
        {Role::Branch, "DEBMaster", with(master, "Name", "branch"), kOtherAccount, mark},
        // The account's contacts are replaced whole after it: no twin of another title.
        {Role::Branch, "DEBContacts", with(contactRow("Mr"), "Name", "branch"), kOtherAccount,
         mark},
        {Role::Branch,
         "DEBMstAddresses",
         with(addressRow("Depot"), "Address1", "branch"),
         {{"Account", "ACC0"}, {"Description", "Annex"}},
         {{"Address1", "twin"}}},
    };
}

// The branch's account with its rows; `ledger`: it has a ledger row, so it is archived.
QVector<TwinRows> accountAtBranch(bool ledger) {
    QVector<TwinRows> t = {
        {Role::Branch, "DEBMaster", with(accountKeys(), "Name", "Acme"), kOtherAccount},
        {Role::Branch, "DEBContacts", contactRow("Mr"), kOtherAccount},
        {Role::Branch, "DEBBalance", with(accountKeys(), {{"AP", "12"}, {"DCurr", "5"}}),
         kOtherAccount},
        {Role::Branch, "DEBMstAddresses", addressRow("Depot"), kOtherAccount},
        // Another account's ledger row must not keep ACC1 from going.
        {Role::Branch,
         "DEBTxan",
         with(accountKeys(), {{"TxTp", "DEBJ"}, {"DocNo", "J1"}}),
         kOtherAccount,
         {},
         ledger},
    };
    return t;
}

// Budget year 2027 at both ends; the branch's budgets of 2026 stay.
QVector<TwinRows> budgets() {
    const Row hdr = {{"CO", "01"}, {"Account", "A001"}, {"BudYear", "2027"}, {"BudValue", "10"}};
    const Row detl = {{"CO", "01"},        {"Branch", "002"}, {"Account", "A001"},
                      {"BudYear", "2027"}, {"Period", "1"},   {"BDSales", "2.25"}};
    const Row other = {{"BudYear", "2026"}};
    return {
        {Role::HQ, "DEBBudgetHdr", hdr, other, {{"BudValue", "7"}}},
        {Role::HQ, "DEBBudgetDetl", detl, other, {{"BDSales", "7"}}},
        {Role::HQ, "DEBBudgetDetl", with(detl, "Period", "2"), {}},
        {Role::Branch, "DEBBudgetHdr", with(hdr, "BudValue", "1"), other},
        {Role::Branch, "DEBBudgetDetl", with(detl, "BDSales", "1"), other},
    };
}

INSTANTIATE_TEST_SUITE_P(
    Debtors, DebtorTwins,
    ::testing::Values(
        TwinCase{"Journal",
                 "DEBJ",
                 {{"Account", "ACC1"}, {"DocNo", "J1"}, {"StockCode", "SC1"}},
                 journal(),
                 {},
                 monthlyPeriods},
        TwinCase{"Deal", "DEBDL", dealTrigger(), deal(true)},
        TwinCase{"DealRemoved", "DEBDLD", dealTrigger(), deal(false)},
        TwinCase{"Contacts", "DEBACT", {{"Account", "ACC1"}}, contacts()},
        TwinCase{"Account", "DEBMS", {{"Account", "ACC1"}}, accountCopy()},
        TwinCase{"AccountDeleted", "DEBMSD", {{"Account", "ACC1"}}, accountAtBranch(false)},
        TwinCase{"AccountArchived", "DEBMSD", {{"Account", "ACC1"}}, accountAtBranch(true)},
        TwinCase{"Budgets", "DEBBUD", {{"DocNo", "2027"}}, budgets()}),
    twinCaseName);

}  // namespace
