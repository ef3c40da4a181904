#include "support/BesideKey.h"
#include "support/TestHelpers.h"

using namespace testsupport;

namespace {

// A dispatch request and a rejection keep to the rows their keys name: beside every row they
// read or write stands, before it, one that differs in one key column alone (another branch,
// invoice, account, dispatch number, stock code, link code, warehouse or source branch), with
// other figures where the handler reads them. Invoices and requests have two lines; the
// trigger row's item alone is dispatched or set back.
class DispatchKeys : public ::testing::TestWithParam<KeyedDocument> {
  protected:
    TestSite site;
};

TEST_P(DispatchKeys, RowsBesideTheKeysStay) { checkKeyedDocument(site, GetParam()); }

Values co(Values v) {
    v.insert("CO", "01");
    return v;
}
// Invoice 900 of branch 001 for debtor D1, and its lines of TEA and COFFEE.
Values invoiceHeader(const char* sourceBranch) {
    return co({{"Branch", sourceBranch},
               {"SourceBranch", sourceBranch},
               {"TxTp", "INV"},
               {"DocNo", "900"},
               {"Account", "D1"},
               {"Name", "Mrs Brown"}});
}
Values invoiceLine(const char* sourceBranch, const char* item, Values v = {}) {
    v.insert({{"SourceBranch", sourceBranch},
              {"TxTp", "INV"},
              {"DocNo", "900"},
              {"StockCode", item},
              {"LinkCode", "L1"}});
    if (!v.contains("Branch")) v.insert("Branch", sourceBranch);
    return co(v);
}
// A dispatch row of invoice 900 under dispatch number 7.
Values dispatchRow(const char* branch, Values v = {}) {
    v.insert({{"Branch", branch}, {"DocNo", "900"}});
    return co(v);
}
Values dispatchLine(const char* branch, const char* item, Values v = {}) {
    v.insert({{"StockCode", item}, {"LinkCode", "L1"}, {"DispatchNo", "7"}});
    return dispatchRow(branch, v);
}

const Values kRequestTrigger = {{"StockCode", "TEA"},  {"LinkCode", "L1"}, {"Description1", "001"},
                                {"SubAccount", "002"}, {"Account", "D1"},  {"DocNo", "900"},
                                {"Text1", "7"},        {"Text2", "2"}};
const Values kRequestHeaderKeys = {{"Branch", "000"}, {"DocNo", "899"}};
const Values kRequestLineKeys = {
    {"Branch", "000"}, {"DocNo", "899"}, {"StockCode", ""}, {"LinkCode", ""}, {"DispatchNo", "6"}};
const Values kInvoiceKeys = {{"SourceBranch", "000"}, {"DocNo", "899"}};
const Values kAwaitingKeys = {{"Branch", "000"}, {"DocNo", "899"}, {"Account", ""}};
const char* kOwnRequest = "Branch = '002' AND DocNo = '900'";
const char* kInvoice = "SourceBranch = '001' AND DocNo = '900'";
const char* kInvoiceLines =
    "SourceBranch = '001' AND DocNo = '900' AND StockCode IN ('TEA', 'COFFEE')";

// Head office's request to branch 002 of dispatch 7 of invoice 900: its header and two lines.
DocumentTable requestHeader(QVector<Values> absent) {
    return {"DEBBRDispHdr",
            {dispatchRow("002", {{"Account", "D1"}, {"DispatchNo", "7"}, {"DTOUser", "HQUSER"}})},
            {},
            kRequestHeaderKeys,
            "DTOUser",
            kOwnRequest,
            {"HQUSER"},
            {},
            {{"DTOUser", "TWIN"}},
            absent};
}
DocumentTable requestLines() {
    return {"DEBBRDispDet",
            {dispatchLine("002", "TEA", {{"DispatchQty", "4"}}),
             dispatchLine("002", "COFFEE", {{"DispatchQty", "4"}})},
            {},
            kRequestLineKeys,
            "StockCode, DispatchQty, DispatchBalance",
            kOwnRequest,
            {"TEA|0|4"},
            {},
            {{"DispatchQty", "77"}}};
}
const Values kAwaiting = dispatchRow("002", {{"Account", "D1"}, {"Status", "X"}});

// Branch 003 rejects the request of branch 002 for 2 TEA of invoice 900 under dispatch 7.
const Values kRejectTrigger = {{"StockCode", "TEA"},  {"LinkCode", "L1"}, {"Description1", "003"},
                               {"SubAccount", "002"}, {"DocNo", "900"},   {"Text1", "7"},
                               {"Text3", "W2"}};
const Values kOwnKeys = {{"Branch", "000"}, {"DocNo", "899"}};
const Values kOwnLineKeys = {
    {"Branch", "000"}, {"DocNo", "899"}, {"StockCode", ""}, {"LinkCode", ""}, {"DispatchNo", "6"}};
const Values kItemKeys = {{"StockCode", ""}, {"LinkCode", ""}};
const char* kOwn = "Branch = '002' AND DocNo = '900'";
const char* kOwnLines =
    "Branch = '002' AND DocNo = '900' AND StockCode IN ('TEA', 'COFFEE') AND LinkCode = 'L1'";

INSTANTIATE_TEST_SUITE_P(
    Handlers, DispatchKeys,
    ::testing::Values(
        // The invoice line is held: its balance grows, the awaiting row turns partial. (The
        // balance is the invoice's and item's in every branch: the held lines name none.)
        KeyedDocument{"RequestOfAHeldLine",
                      "DEBDSP",
                      kRequestTrigger,
                      {requestHeader({dispatchRow("002")}),
                       requestLines(),
                       {"DocHeader",
                        {invoiceHeader("001")},
                        {invoiceHeader("001")},
                        kInvoiceKeys,
                        "Name",
                        kInvoice,
                        {"Mrs Brown"},
                        {},
                        {{"Name", "TWIN"}}},
                       {"DocDetails",
                        {invoiceLine("001", "TEA"), invoiceLine("001", "COFFEE")},
                        {invoiceLine("001", "TEA", {{"Branch", ""}, {"DispatchBalance", "3"}}),
                         invoiceLine("001", "COFFEE", {{"Branch", ""}, {"DispatchBalance", "1"}})},
                        with(kInvoiceKeys, "StockCode", ""),
                        "StockCode, DispatchBalance",
                        kInvoiceLines,
                        {"TEA|5", "COFFEE|1"},
                        {},
                        {{"DispatchBalance", "50"}}},
                       {"DEBDispInv",
                        {},
                        {kAwaiting},
                        kAwaitingKeys,
                        "Status",
                        "Branch = '002' AND DocNo = '900' AND Account = 'D1'",
                        {"P"}}}},
        // The branch holds nothing of the invoice: head office's header and line are copied,
        // and the request and the awaiting row written, though rows beside each are held.
        KeyedDocument{"RequestOfANewInvoice",
                      "DEBDSP",
                      kRequestTrigger,
                      {requestHeader({dispatchRow("002")}),
                       requestLines(),
                       {"DocHeader",
                        {invoiceHeader("001")},
                        {},
                        kInvoiceKeys,
                        "Name",
                        kInvoice,
                        {"Mrs Brown"},
                        {},
                        {{"Name", "TWIN"}},
                        {invoiceHeader("001")}},
                       {"DocDetails",
                        {invoiceLine("001", "TEA", {{"Price", "12.5"}}),
                         invoiceLine("001", "COFFEE", {{"Price", "8"}})},
                        {},
                        with(kInvoiceKeys, "StockCode", ""),
                        "StockCode, Price, DispatchBalance",
                        kInvoiceLines,
                        {"TEA|12.5|2"},
                        {},
                        {{"Price", "99"}},
                        {invoiceLine("001", "TEA")}},
                       {"DEBDispInv",
                        {},
                        {},
                        kAwaitingKeys,
                        "Status",
                        "Branch = '002' AND DocNo = '900' AND Account = 'D1'",
                        {"O"},
                        {},
                        {},
                        {kAwaiting}}}},
        KeyedDocument{
            "Rejection",
            "DEBDSR",
            kRejectTrigger,
            {// Head office's request header is read by invoice alone, the branch's by dispatch
             // number too.
             {"DEBBRDispHdr",
              {dispatchRow("003", {{"DispatchNo", "7"}, {"BRDispStatus", "R"}})},
              {dispatchRow("002", {{"DispatchNo", "7"}, {"BRDispStatus", "O"}})},
              kOwnKeys,
              "BRDispStatus",
              "Branch = '002' AND DocNo = '900' AND DispatchNo = 7",
              {"R"},
              {{"DispatchNo", "6"}},
              {{"BRDispStatus", "T"}}},
             // The request line is set back by item and dispatch number, whatever its invoice.
             {"DEBBRDispDet",
              {dispatchLine("003", "TEA", {{"BROnhand", "1.5"}, {"BRDispNotes", "none"}})},
              {dispatchLine("002", "TEA", {{"Quantity", "2"}}),
               dispatchLine("002", "COFFEE", {{"Quantity", "5"}})},
              {{"Branch", "000"}, {"StockCode", ""}, {"LinkCode", ""}, {"DispatchNo", "6"}},
              "StockCode, DispatchBalance, BROnhand",
              "Branch = '002' AND DocNo = '900' AND StockCode IN ('TEA', 'COFFEE') AND LinkCode "
              "= 'L1' AND DispatchNo = 7",
              {"TEA|2|1.5", "COFFEE|0|0"},
              {},
              {{"BROnhand", "77"}, {"Quantity", "9"}},
              {},
              {{"DocNo", "899"}}},
             {"DEBDispDet",
              {},
              {dispatchLine("002", "TEA", {{"Quantity", "2"}, {"DispatchQty", "2"}}),
               dispatchLine("002", "COFFEE", {{"Quantity", "2"}, {"DispatchQty", "2"}})},
              kOwnLineKeys,
              "StockCode, Quantity, DispatchQty, DispatchBalance",
              "Branch = '002' AND DocNo = '900' AND StockCode IN ('TEA', 'COFFEE') AND LinkCode "
              "= 'L1' AND DispatchNo = 7",
              {"TEA|0|0|2", "COFFEE|2|2|0"}},
             {"DEBDispHdr", {}, {dispatchRow("002")}, kOwnKeys, "DocNo", kOwn, {"900"}},
             {"DEBDispInv",
              {},
              {dispatchRow("002", {{"Status", "O"}})},
              kOwnKeys,
              "Status",
              kOwn,
              {"P"}},
             {"DocHeader",
              {invoiceHeader("002")},
              {},
              {{"SourceBranch", "000"}, {"DocNo", "899"}},
              "DocNo",
              "SourceBranch = '002' AND DocNo = '900'",
              {}},
             // The invoice line is set back by its branch, the stock figures read by its
             // source branch: neither is twinned here, the rest is.
             {"DocDetails",
              {invoiceLine("002", "TEA")},
              {invoiceLine("002", "TEA",
                           {{"Price", "10.5"},
                            {"PriceExcl", "10"},
                            {"PriceIncl", "11.5"},
                            {"LineNo", "3"},
                            {"DispatchQty", "2"}}),
               invoiceLine("002", "COFFEE", {{"DispatchQty", "2"}})},
              {{"DocNo", "899"}, {"StockCode", ""}},
              "StockCode, DispatchQty, DispatchBalance",
              kOwnLines,
              {"TEA|0|2", "COFFEE|2|0"},
              {{"LinkCode", ""}},
              {{"Price", "99"}, {"LineNo", "9"}}},
             {"STKMaster",
              {},
              {co({{"Branch", "002"},
                   {"StockCode", "TEA"},
                   {"LinkCode", "L1"},
                   {"DispatchWH", ""},
                   {"StockType", "K"}})},
              kItemKeys,
              "StockCode",
              "StockCode = 'TEA' AND LinkCode = 'L1'",
              {"TEA"},
              {},
              {{"DispatchWH", "W9"}}},
             {"STKBalance",
              {},
              {co({{"Branch", "002"},
                   {"StockCode", "TEA"},
                   {"LinkCode", "L1"},
                   {"WH", "W2"},
                   {"Onhand", "10"},
                   {"Dispatch", "0"}})},
              with(kItemKeys, "WH", "W1"),
              "Onhand, Dispatch",
              "StockCode = 'TEA' AND LinkCode = 'L1' AND WH = 'W2'",
              {"8|2"},
              {},
              {{"Onhand", "50"}}},
             // A stock transaction of another rejection is no sign this one was applied.
             {"STKTxan",
              {},
              {},
              {},
              "Qty, Price, LineNo, Onhand, WH",
              "TxTp = 'STKDRR' AND DocNo = '900' AND RefNo = '7' AND StockCode = 'TEA' AND "
              "LinkCode = 'L1'",
              {"2|10.5|3|10|W2"},
              {{"TxTp", "STKDRA"},
               {"DocNo", "899"},
               {"RefNo", "6"},
               {"StockCode", ""},
               {"LinkCode", ""}},
              {},
              {co({{"Branch", "002"},
                   {"TxTp", "STKDRR"},
                   {"DocNo", "900"},
                   {"RefNo", "7"},
                   {"StockCode", "TEA"},
                   {"LinkCode", "L1"}})}}}}),
    documentName);

}  // namespace
