#include <gtest/gtest.h>

#include "support/TwinRows.h"
#include "triggers/SysControl.h"

using namespace testsupport;

namespace {

// Beside each row a creditor or purchasing handler reads, replaces or removes: the row that
// differs in one key column alone (another company, account, order, deal, rebate or competitor
// number, survey, contact, term, stock or link code, budget year), at head office and at the
// branch. The documents hold two lines.
class CreditorTwins : public ::testing::TestWithParam<TwinCase> {
  protected:
    Registered registered;
};

TEST_P(CreditorTwins, EachTwinStaysAndTheNamedRowsAreTaken) { checkTwinCase(GetParam()); }

const QString kCrd = QString::fromLatin1(TestSite::kShareCRD);

// The named rows of a document's tables at both ends (head office's first), each with the
// twins of the key columns; `lines` tables hold lines 1 and 2, the first also twinned.
struct DocTable {
    const char* table;
    Row row;
    const char* mark;            // a text column the twins and the branch's copy differ in
    const char* line = nullptr;  // the line number's column: the table holds lines 1 and 2
};
QVector<TwinRows> document(const Row& key, const Row& other, const QVector<DocTable>& tables,
                           bool atHeadOffice = true) {
    QVector<TwinRows> t;
    for (Role r : {Role::HQ, Role::Branch}) {
        if (r == Role::HQ && !atHeadOffice) continue;
        const QString own =
            r == Role::HQ ? QStringLiteral("head office") : QStringLiteral("branch");
        for (const DocTable& d : tables) {
            const QString mark = QString::fromLatin1(d.mark);
            const Row row = with(with(key, d.row), mark, own);
            if (!d.line) {
                t.append({r, d.table, row, other, {{mark, "twin"}}});
                continue;
            }
            t.append({r, d.table, with(row, d.line, "1"), other, {{mark, "twin"}}});
            t.append({r, d.table, with(row, d.line, "2"), {}});
        }
    }
    return t;
}

QVector<TwinRows> purchaseOrder() {
    return document(
        {{"CO", "01"}, {"Branch", "002"}, {"Account", "SUP01"}, {"OrderNo", "100"}},
        {{"Account", "SUP00"}, {"OrderNo", "50"}},
        {{"PUROrdHdr", {{"Status", "O"}}, "Name"},
         {"PUROrdHdrClaim", {{"ClaimCode", "C1"}}, "ClaimDesc"},
         {"PUROrdHdrDis", {{"SequenceNo", "1"}}, "Description"},
         {"PUROrdHdrRule", {{"OrderDays", "14"}}, "Supplier"},
         {"PUROrdDet", {{"StockCode", "ITEM"}, {"Quantity", "12"}}, "Description1", "LineNo"},
         {"PUROrdDetClaim", {{"StockCode", "ITEM"}}, "ClaimDesc", "LineNo"},
         {"PUROrdDetDis", {{"StockCode", "ITEM"}}, "Description", "LineNo"},
         {"PUROrdDetPrice", {{"PriceCode", "RET"}}, "Description", "LineNo"},
         {"PUROrdDetSizes", {{"SizeCode", "XL"}}, "SizeCode", "LineNo"},
         {"PUROrdDiary", {{"EntryDate", "2026/12/02"}}, "Details"}});
}

QVector<TwinRows> purchaseDeal(bool atHeadOffice = true) {
    return document({{"CO", "01"}, {"Branch", "002"}, {"Account", "SUP01"}, {"DealNo", "7"}},
                    {{"Account", "SUP00"}, {"DealNo", "6"}},
                    {{"PURDealHdr", {{"Status", "O"}}, "Description"},
                     {"PURDealDet", {}, "Description", "SeqNo"},
                     {"PURDealProd", {{"SeqNo", "1"}}, "Description1"},
                     {"PURDealDept", {{"SeqNo", "1"}}, "Description"},
                     {"PURDealVariant", {{"SeqNo", "1"}}, "Description"},
                     {"PURDealCategory", {{"SeqNo", "1"}}, "Description"}},
                    atHeadOffice);
}

// A rebate agreement: the header and details carry the account, the other tables the number
// alone.
QVector<TwinRows> rebate() {
    const Row key = {{"CO", "01"}, {"RebateNo", "5"}};
    const Row account = {{"Account", "SUP01"}, {"SubAccount", "S1"}};
    QVector<TwinRows> t = document(
        with(key, account), {{"Account", "SUP00"}, {"RebateNo", "4"}},
        {{"CRDRebateMst", {}, "Description"}, {"CRDRebateDet", {}, "Description", "SeqNo"}});
    t += document(key, {{"RebateNo", "4"}},
                  {{"CRDRebateBrch", {{"SeqNo", "1"}, {"Branch", "002"}}, "DTOMacID"},
                   {"CRDRebateDept", {{"SeqNo", "1"}}, "Description"},
                   {"CRDRebateProd", {{"SeqNo", "1"}, {"StockCode", "A1"}}, "Description"},
                   {"CRDRebateScale", {{"SeqNo", "1"}}, "DTOMacID"}});
    // Head office's header of another sub-account is not the one read.
    t.prepend({Role::HQ,
               "CRDRebateMst",
               with(with(key, account), "Description", "head office"),
               {{"SubAccount", "S0"}},
               {{"Description", "twin"}},
               false});
    return t;
}

QVector<TwinRows> rebateScale() {
    const Row row = {{"CO", "01"}, {"RebateNo", "5"}, {"SeqNo", "1"}, {"FromAmount", "10"}};
    return {{Role::HQ, "CRDRebateScale", row, {{"RebateNo", "4"}}, {{"FromAmount", "7"}}},
            {Role::HQ, "CRDRebateScale", with(row, "SeqNo", "2"), {}},
            // Head office holds sequence 3 under other numbers alone.
            {Role::HQ,
             "CRDRebateScale",
             with(row, "SeqNo", "3"),
             {{"RebateNo", "4"}},
             {{"FromAmount", "7"}},
             false},
            {Role::Branch,
             "CRDRebateScale",
             with(row, "FromAmount", "1"),
             {{"RebateNo", "4"}},
             {{"FromAmount", "7"}}},
            // A sequence head office no longer holds: the removal takes it, its twin stays.
            {Role::Branch,
             "CRDRebateScale",
             with(row, {{"SeqNo", "3"}, {"FromAmount", "3"}}),
             {{"RebateNo", "4"}},
             {{"FromAmount", "7"}}}};
}

QVector<TwinRows> budgets() {
    const Row hdr = {{"CO", "01"}, {"Account", "SUP01"}, {"BudYear", "2027"}};
    const Row detl = with(hdr, {{"Branch", "002"}, {"Period", "1"}});
    const Row other = {{"CO", "00"}, {"BudYear", "2026"}};
    return {
        {Role::HQ, "CRDBudgetHdr", with(hdr, "CreateUser", "HQ"), other, {{"CreateUser", "twin"}}},
        {Role::HQ, "CRDBudgetDetl", with(detl, "BDSales", "10"), other, {{"BDSales", "7"}}},
        {Role::HQ, "CRDBudgetDetl", with(detl, {{"Period", "2"}, {"BDSales", "20"}}), {}},
        {Role::Branch,
         "CRDBudgetHdr",
         with(hdr, "CreateUser", "BR"),
         other,
         {{"CreateUser", "twin"}}},
        {Role::Branch, "CRDBudgetDetl", with(detl, "BDSales", "1"), other, {{"BDSales", "7"}}}};
}

// Competitor 3's master and prices, and its survey P1 of two items.
QVector<TwinRows> competitor() {
    const Row co = {{"CO", "01"}, {"ComNo", "3"}};
    const Row price = with(co, {{"StockCode", "A1"}, {"LinkCode", "L1"}});
    const Row survey = with(co, {{"PmCode", "P1"}});
    QVector<TwinRows> t;
    for (Role r : {Role::HQ, Role::Branch}) {
        const QString own =
            r == Role::HQ ? QStringLiteral("head office") : QStringLiteral("branch");
        const bool hq = r == Role::HQ;
        t.append({r, "PURCOMMST", with(co, "Name", own), {{"ComNo", "2"}}, {{"Name", "twin"}}});
        // At head office another stock code is a further price of the competitor.
        t.append({r,
                  "PURCOMSTPR",
                  with(price, "Description1", own),
                  hq ? Row{{"ComNo", "2"}}
                     : Row{{"ComNo", "2"}, {"StockCode", "A0"}, {"LinkCode", "L0"}},
                  {{"Description1", "twin"}}});
        t.append({r,
                  "PURCOMPHDR",
                  with(survey, "Description", own),
                  {{"ComNo", "2"}, {"PmCode", "P0"}},
                  {{"Description", "twin"}}});
        t.append({r,
                  "PURCOMPDET",
                  with(survey, {{"StockCode", "A1"}, {"Description1", own}}),
                  {{"ComNo", "2"}, {"PmCode", "P0"}},
                  {{"Description1", "twin"}}});
        if (hq) t.append({r, "PURCOMPDET", with(survey, {{"StockCode", "A2"}}), {}});
    }
    return t;
}

// One keyed row of an account at both ends; the mark fits the narrowest column.
QVector<TwinRows> keyedRow(const char* table, const Row& row, const Row& other, const char* mark) {
    return {{Role::HQ, table, with(row, mark, "HQ"), other, {{mark, "TW"}}},
            {Role::Branch, table, with(row, mark, "BR"), other, {{mark, "TW"}}}};
}
const Row kContact = {{"CO", "01"}, {"Branch", kCrd}, {"Account", "SUP1"}, {"ContactName", "JOHN"}};
const Row kOtherContact = {{"Account", "SUP0"}, {"ContactName", "ADAM"}};
const Row kTerm = {{"CO", "01"}, {"Branch", "002"}, {"Account", "SUP1"}, {"TermCode", "T30"}};
const Row kOtherTerm = {{"Account", "SUP0"}, {"TermCode", "T10"}};
const Row kCreditor = {{"CO", "01"}, {"Branch", kCrd}, {"Account", "SUP1"}};
const Row kOtherCreditor = {{"Account", "SUP0"}};

// The account at the branch, with a ledger row of another account beside it (and of its own,
// when `ledger`: it is then marked deleted rather than removed).
QVector<TwinRows> creditorAtBranch(bool ledger) {
    return {{Role::HQ,
             "CRDMaster",
             with(kCreditor, "Name", "head office"),
             kOtherCreditor,
             {{"Name", "twin"}}},
            {Role::Branch, "CRDMaster", with(kCreditor, "Name", "branch"), kOtherCreditor},
            {Role::Branch, "CRDTxan", with(kCreditor, "DocNo", "I1"), kOtherCreditor, {}, ledger}};
}

Row dealTrigger() { return {{"Account", "SUP01"}, {"DocNo", "7"}}; }

INSTANTIATE_TEST_SUITE_P(
    Creditors, CreditorTwins,
    ::testing::Values(
        TwinCase{
            "PurchaseOrder", "PURORD", {{"Account", "SUP01"}, {"DocNo", "100"}}, purchaseOrder()},
        TwinCase{"PurchaseDeal", "PURDL", dealTrigger(), purchaseDeal()},
        TwinCase{"PurchaseDealClosed", "PURDLC", dealTrigger(), purchaseDeal()},
        TwinCase{"Rebate",
                 "CRDXA",
                 {{"Account", "SUP01"}, {"SubAccount", "S1"}, {"DocNo", "5"}},
                 rebate()},
        TwinCase{"RebateScale", "CRDRS", {{"Text1", "5"}}, rebateScale()},
        TwinCase{"RebateScaleRemoved", "CRDRSD", {{"Text1", "5"}}, rebateScale()},
        TwinCase{"Budgets", "CRDBUD", {{"DocNo", "2027"}}, budgets()},
        TwinCase{"Competitor", "PURCMP", {{"DocNo", "3"}, {"Text1", "P1"}}, competitor()},
        TwinCase{"Contact",
                 "CRDAC",
                 {{"Account", "SUP1"}, {"Text1", "JOHN"}},
                 keyedRow("CRDContacts", kContact, kOtherContact, "Designation")},
        TwinCase{"ContactRemoved",
                 "CRDACD",
                 {{"Account", "SUP1"}, {"Text1", "JOHN"}},
                 keyedRow("CRDContacts", kContact, kOtherContact, "Designation")},
        TwinCase{"Terms",
                 "CRDAT",
                 {{"Account", "SUP1"}, {"Text1", "T30"}},
                 keyedRow("CRDTerms", kTerm, kOtherTerm, "CalcStart")},
        TwinCase{"TermsRemoved",
                 "CRDATD",
                 {{"Account", "SUP1"}, {"Text1", "T30"}},
                 keyedRow("CRDTerms", kTerm, kOtherTerm, "CalcStart")},
        TwinCase{"BranchInfo",
                 "CRDBR",
                 {{"Account", "SUP1"}},
                 keyedRow("CrdBranchInfo", {{"CO", "01"}, {"Branch", "002"}, {"Account", "SUP1"}},
                          kOtherCreditor, "Buyer")},
        TwinCase{"Creditor",
                 "CRDMS",
                 {{"Account", "SUP1"}},
                 keyedRow("CRDMaster", kCreditor, kOtherCreditor, "Name")},
        TwinCase{"CreditorDeleted", "CRDMSD", {{"Account", "SUP1"}}, creditorAtBranch(false)},
        TwinCase{"CreditorMarkedDeleted", "CRDMSD", {{"Account", "SUP1"}}, creditorAtBranch(true)}),
    twinCaseName);

}  // namespace
