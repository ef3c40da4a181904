#include <gtest/gtest.h>

#include "postings/PostingSite.h"
#include "support/TwinRows.h"

using namespace testsupport;

namespace {

// Beside each document the postings read, delete or check for: the same document under another
// account, type and number, at head office and at the branch, and the balance rows of another
// account and period. Ledger twins of ACC1 carry no amount, so a recalculation of ACC1 comes
// out the same with them.
class PostingTwins : public ::testing::TestWithParam<TwinCase> {
  protected:
    postingsite::Registered registered;
};

TEST_P(PostingTwins, EachTwinStaysAndTheNamedRowsAreTaken) { checkTwinCase(GetParam()); }

void periods(TestSite& site) {
    postingsite::prepare(site);
    postingsite::addAccount(site, "ACC2", "Beta Stores");
}

Row docKeys(const char* txTp, const char* docNo) {
    return {{"CO", "01"}, {"Branch", "002"}, {"Account", "ACC1"}, {"TxTp", txTp}, {"DocNo", docNo}};
}
// Another account, type and number of the document, each before the document's own.
Row otherDoc(const char* txTp, const char* docNo) {
    return {{"Account", "ACC0"}, {"TxTp", txTp}, {"DocNo", docNo}};
}
// A ledger row of ACC1 for the already-posted checks: no amount, so it ages nothing.
Row ledgerRow(const char* txTp, const char* docNo, const char* ap) {
    return with(docKeys(txTp, docNo), {{"DebtorType", "D"},
                                       {"AP", ap},
                                       {"TranDate", "2026/12/01"},
                                       {"DrCr", "D"},
                                       {"Amount", "0"},
                                       {"Balance", "0"},
                                       {"Details", "twin"}});
}
Row balanceRow(const char* ap, const char* dCurr) {
    return {{"CO", "01"}, {"Branch", "002"}, {"DebtorType", "D"}, {"Account", "ACC1"},
            {"AP", ap},   {"DCurr", dCurr},  {"BCurr", dCurr}};
}
Row payment(const char* txTp, const char* docNo) {
    return with(docKeys(txTp, docNo),
                {{"TillNo", "T1"}, {"LineNo", "1"}, {"PayCode", "CASH"}, {"Amount", "100"}});
}

const Row kOtherBalance = {{"Account", "ACC0"}, {"AP", "11"}};
const Row kMarkHeader = {{"Reference", "TWIN"}, {"TotalIncl", "90"}, {"Details", "twin"}};
const Row kMarkLine = {{"LineTotalIncl", "1"}, {"LineVAT", "0.13"}, {"StockCode", "TWIN"}};

// A till document: head office's header, two lines and a payment line with their twins, the
// branch's earlier copy of it with twins, ledger twins of the document and balance twins.
QVector<TwinRows> tillDocument(const char* txTp, const char* other, const char* drCr) {
    using postingsite::header;
    using postingsite::line;
    const Row hdr = header(txTp, "D1", {{"DrCr", drCr}});
    const Row line1 = line(txTp, "D1", "1", {{"LineTotalIncl", "60"}, {"LineVAT", "7.83"}});
    const Row line2 = line(txTp, "D1", "2", {{"LineTotalIncl", "40"}, {"LineVAT", "5.21"}});
    const Row otherKeys = otherDoc(other, "D0");
    return {
        {Role::HQ, "DocHeader", hdr, otherKeys, kMarkHeader},
        {Role::HQ, "DocDetails", line1, otherKeys, kMarkLine},
        {Role::HQ, "DocDetails", line2, otherKeys, kMarkLine},
        {Role::HQ, "DocPayments", payment(txTp, "D1"), otherKeys, {{"Amount", "7"}}},
        {Role::HQ, "DEBBalance", balanceRow("12", "100"), kOtherBalance, {{"DCurr", "7"}}},
        // The branch's earlier copy goes before the new one, its twins stay. A header twin of
        // another account comes from another till branch: the same till document under two
        // accounts is a duplicate the copy refuses.
        {Role::Branch, "DocHeader", with(hdr, "Reference", "EARLIER"), otherKeys,
         with(kMarkHeader, "SourceBranch", "004")},
        {Role::Branch, "DocDetails", with(line1, "StockCode", "EARLIER"), otherKeys, kMarkLine},
        {Role::Branch, "DocPayments", payment(txTp, "D1"), otherKeys, {{"Amount", "7"}}},
        {Role::Branch, "DEBTxan", ledgerRow(txTp, "D1", "12"), otherKeys, {}, false},
        {Role::Branch, "DEBBalance", balanceRow("12", "20"), kOtherBalance, {{"DCurr", "7"}}},
    };
}

// A payment or reversal: head office's header and payment line, the branch's ledger and
// balance rows beside it.
QVector<TwinRows> receiptDocument(const char* txTp, const char* other, const char* drCr) {
    const Row hdr = postingsite::header(txTp, "P1",
                                        {{"DrCr", drCr},
                                         {"TotalIncl", "40"},
                                         {"TotalVAT", "0"},
                                         {"Balance", "40"},
                                         {"DCurr", "40"},
                                         {"D030", "0"}});
    const Row otherKeys = otherDoc(other, "P0");
    return {
        {Role::HQ, "DocHeader", hdr, otherKeys, kMarkHeader},
        {Role::HQ, "DocPayments", payment(txTp, "P1"), otherKeys, {{"Amount", "7"}}},
        {Role::HQ, "DEBBalance", balanceRow("12", "40"), kOtherBalance, {{"DCurr", "7"}}},
        // The branch's header twins: the posting reads the header the upload has just copied.
        {Role::Branch, "DocHeader", hdr, otherKeys, with(kMarkHeader, "SourceBranch", "004"),
         false},
        {Role::Branch, "DEBTxan", ledgerRow(txTp, "P1", "12"), otherKeys, {}, false},
        {Role::Branch, "DEBBalance", balanceRow("12", "20"), kOtherBalance, {{"DCurr", "7"}}},
    };
}

// A manual document of two ledger rows at head office, and the branch's earlier copy of it.
QVector<TwinRows> manualDocument(const char* txTp, const char* other) {
    const Row first = with(ledgerRow(txTp, "M1", "11"), {{"TranDate", "2026/11/15"},
                                                         {"Amount", "100"},
                                                         {"Balance", "100"},
                                                         {"Details", "Line one"}});
    const Row second = with(first, {{"Amount", "20.5"}, {"Balance", "20.5"}, {"DrCr", "C"}});
    const Row otherKeys = otherDoc(other, "M0");
    const Row mark = {{"Amount", "5"}, {"Balance", "5"}, {"Details", "twin"}};
    return {
        {Role::HQ, "DEBTxan", first, otherKeys, mark},
        {Role::HQ, "DEBTxan", second, otherKeys, mark},
        // The earlier copy's twins of ACC1 age nothing.
        {Role::Branch,
         "DEBTxan",
         with(first, {{"Amount", "0"}, {"Balance", "0"}}),
         otherKeys,
         {{"Details", "twin"}}},
        // Period 12 is recalculated after 11: its row is no twin.
        {Role::Branch,
         "DEBBalance",
         balanceRow("11", "20"),
         {{"Account", "ACC0"}, {"AP", "10"}},
         {{"DCurr", "7"}},
         true,
         {{"AP", ""}}},
    };
}

// A refund journal of ACC1 in period 10 at head office; the branch has not posted it.
QVector<TwinRows> refundJournal() {
    const Row refund = with(ledgerRow("DEBRF", "R1", "10"), {{"TranDate", "2026/10/20"},
                                                             {"Amount", "100"},
                                                             {"Balance", "100"},
                                                             {"DrCr", "C"},
                                                             {"Details", "Refund"}});
    const Row otherKeys = otherDoc("DEBRA", "R0");
    return {
        {Role::HQ, "DEBTxan", refund, otherKeys, {{"Amount", "5"}, {"Details", "twin"}}},
        {Role::Branch, "DEBTxan", refund, otherKeys, {{"Details", "twin"}}, false},
        {Role::Branch,
         "DEBBalance",
         balanceRow("10", "20"),
         {{"Account", "ACC0"}, {"AP", "9"}},
         {{"DCurr", "7"}}},
    };
}

// A till's voucher or cheque register row, at head office and at the branch, with its twins.
QVector<TwinRows> registerRow(const char* table, const Row& row, const Row& other,
                              const Row& mark) {
    return {{Role::HQ, table, row, other, mark},
            {Role::Branch, table, with(row, mark.firstKey(), "EARLIER"), other, mark}};
}
const Row kVoucher = {{"CO", "01"},
                      {"VoucherBranch", "002"},
                      {"VoucherNo", "V1"},
                      {"VoucherType", "GIFT"},
                      {"Amount", "250.5"},
                      {"Name", "O'Hara"},
                      {"DateCreated", "2026/12/01"}};
const Row kCheque = {{"CO", "01"},        {"Branch", "002"}, {"TranDate", "2026/12/10"},
                     {"Amount", "150.5"}, {"CheqNo", "123"}, {"Name", "O'Hara"}};

Row trigger(const char* docNo) { return {{"Account", "ACC1"}, {"DocNo", docNo}}; }

INSTANTIATE_TEST_SUITE_P(
    Documents, PostingTwins,
    ::testing::Values(TwinCase{"TillSale",
                               "POSCSH",
                               trigger("D1"),
                               tillDocument("POSCSH", "POSASL", "D"),
                               {},
                               periods},
                      TwinCase{"AccountSale",
                               "POSASL",
                               trigger("D1"),
                               tillDocument("POSASL", "POSART", "D"),
                               {},
                               periods},
                      TwinCase{"Payment",
                               "DEBPMT",
                               trigger("P1"),
                               receiptDocument("DEBPMT", "DEBPMR", "C"),
                               {},
                               periods},
                      TwinCase{"PaymentReversal",
                               "DEBPMR",
                               trigger("P1"),
                               receiptDocument("DEBPMR", "DEBPMA", "D"),
                               {},
                               periods},
                      TwinCase{"ManualInvoice",
                               "DEBMIN",
                               trigger("M1"),
                               manualDocument("DEBMIN", "DEBMCR"),
                               {},
                               periods},
                      TwinCase{"ManualCreditNote",
                               "DEBMCR",
                               trigger("M1"),
                               manualDocument("DEBMCR", "DEBMCA"),
                               {},
                               periods},
                      TwinCase{"Refund",
                               "DEBRF",
                               with(trigger("R1"), "StockCode", "SC1"),
                               refundJournal(),
                               {},
                               periods},
                      TwinCase{"Voucher",
                               "POSVCU",
                               {{"DocNo", "V1"}},
                               registerRow("POSVouchers", kVoucher,
                                           {{"VoucherBranch", "001"}, {"VoucherNo", "V0"}},
                                           {{"Name", "twin"}})},
                      TwinCase{"Cheque",
                               "POSCQU",
                               {{"Text1", "150.5"}, {"CreateDate", "2026/12/10"}},
                               registerRow("POSCheqMst", kCheque,
                                           {{"TranDate", "2026/12/09"}, {"Amount", "150.25"}},
                                           {{"Name", "twin"}})}),
    twinCaseName);

}  // namespace
