#include <gtest/gtest.h>

#include "support/TestHelpers.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using testsupport::with;
using Values = QMap<QString, QString>;

namespace {

// Branch 002 sold invoice 900; it asked branch 003 to dispatch 2 of its TEA under dispatch
// number 7, and head office now says 003 rejected it.
class DispatchReject : public ::testing::Test {
  protected:
    void SetUp() override {
        const Values hqKey = {{"CO", "01"}, {"Branch", "003"}, {"DocNo", "900"}};
        site.insertRow(Role::HQ, "DEBBRDispHdr", with(hqKey, {{"BRDispStatus", "R"}}));
        site.insertRow(Role::HQ, "DEBBRDispDet",
                       with(hqKey, {{"StockCode", "TEA"},
                                    {"LinkCode", "L1"},
                                    {"DispatchNo", "7"},
                                    {"BROnhand", "1.5"},
                                    {"BRDispatchNo", "12"},
                                    {"BRDispDate", "2026/12/14"},
                                    {"BRDispStatus", "R"},
                                    {"BRDispNotes", "none on hand"}}));
        const Values invoice = {{"CO", "01"}, {"SourceBranch", "002"}, {"DocNo", "900"}};
        site.insertRow(Role::HQ, "DocHeader", invoice);
        site.insertRow(Role::HQ, "DocDetails", with(invoice, {{"StockCode", "TEA"}}));

        const Values own = {{"CO", "01"}, {"Branch", "002"}, {"DocNo", "900"}};
        const Values item = {{"StockCode", "TEA"}, {"LinkCode", "L1"}, {"DispatchNo", "7"}};
        site.insertRow(Role::Branch, "DEBBRDispDet",
                       with(with(own, item), {{"Quantity", "2"}, {"DispatchBalance", "0"}}));
        site.insertRow(Role::Branch, "DEBBRDispHdr", with(own, {{"DispatchNo", "7"}}));
        site.insertRow(Role::Branch, "DEBDispDet",
                       with(with(own, item), {{"Quantity", "2"}, {"DispatchQty", "2"}}));
        site.insertRow(Role::Branch, "DEBDispHdr", own);
        site.insertRow(Role::Branch, "DEBDispInv", with(own, {{"Status", "O"}}));
        // Another invoice's line of the item, read first when the look-up ignores the invoice.
        site.insertRow(Role::Branch, "DOCDetails",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"SourceBranch", "002"},
                        {"DocNo", "800"},
                        {"StockCode", "TEA"},
                        {"LinkCode", "L1"},
                        {"Price", "99"}});
        site.insertRow(Role::Branch, "DOCDetails",
                       with(own, {{"SourceBranch", "002"},
                                  {"StockCode", "TEA"},
                                  {"LinkCode", "L1"},
                                  {"Price", "10.5"},
                                  {"PriceExcl", "10"},
                                  {"PriceIncl", "11.5"},
                                  {"LineNo", "3"},
                                  {"DispatchQty", "2"},
                                  {"DispatchBalance", "0"}}));
        site.insertRow(Role::Branch, "STKMaster",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", "TEA"},
                        {"LinkCode", "L1"},
                        {"DispatchWH", ""},
                        {"StockType", "K"}});
        site.insertRow(Role::Branch, "STKBalance",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", "TEA"},
                        {"LinkCode", "L1"},
                        {"WH", "W2"},
                        {"Onhand", "10"},
                        {"Dispatch", "0"}});
    }
    qint64 reject(const char* dispatchNo = "7") {
        return site.addTrigger("DEBDSR", {{"StockCode", "TEA"},
                                          {"LinkCode", "L1"},
                                          {"Description1", "003"},
                                          {"SubAccount", "002"},
                                          {"DocNo", "900"},
                                          {"Text1", dispatchNo},
                                          {"Text3", "W2"}});
    }
    QString branch(const QString& column, const QString& table, const QString& where = {}) {
        return site.scalar(Role::Branch, "SELECT " + column + " FROM " + table +
                                             (where.isEmpty() ? "" : " WHERE " + where));
    }
    TestSite site;
};

TEST_F(DispatchReject, RejectionSetsTheDispatchBackAndMovesTheStockOnce) {
    const qint64 id = reject();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(branch("Quantity", "DEBDispDet"), "0");
    EXPECT_EQ(branch("DispatchQty", "DEBDispDet"), "0");
    EXPECT_EQ(branch("DispatchBalance", "DEBDispDet"), "2");
    EXPECT_EQ(branch("BRDispStatus", "DEBBRDispHdr"), "R");
    EXPECT_EQ(branch("DispatchBalance", "DEBBRDispDet"), "2");
    EXPECT_EQ(branch("BROnhand", "DEBBRDispDet"), "1.5");
    EXPECT_EQ(branch("BRDispatchNo || '|' || BRDispNotes", "DEBBRDispDet"), "12|none on hand");
    EXPECT_EQ(branch("DispatchQty", "DOCDetails", "DocNo = '900'"), "0");
    EXPECT_EQ(branch("DispatchBalance", "DOCDetails", "DocNo = '900'"), "2");
    EXPECT_EQ(branch("Status", "DEBDispInv"), "P");
    EXPECT_EQ(branch("Comment", "DEBDispInv"),
              "Partial status auto-refresh: Some items on the invoice were returned or "
              "dispatched.");
    EXPECT_EQ(site.count(Role::Branch, "STKTxan"), 1);
    EXPECT_EQ(branch("TxTp || '|' || RefNo || '|' || DrCr || '|' || WH || '|' || LineNo || '|' "
                     "|| Details",
                     "STKTxan"),
              "STKDRR|7|C|W2|3|Dispatch request rejected by Branch: 003");
    EXPECT_EQ(branch("Qty", "STKTxan"), "2");
    EXPECT_EQ(branch("Amount", "STKTxan"), "21");
    EXPECT_EQ(branch("TaxAmount", "STKTxan"), "1.5");
    EXPECT_EQ(branch("KitQty", "STKTxan"), "2");
    EXPECT_EQ(branch("Onhand", "STKTxan"), "10");
    EXPECT_EQ(branch("Onhand", "STKBalance"), "8");
    EXPECT_EQ(branch("Dispatch", "STKBalance"), "2");
    EXPECT_EQ(branch("LastInvoiceNo", "STKBalance"), "900");
}

// A second link code of the item, asked for under the same dispatch number with a line and a
// balance of its own: rejecting it is genuine work, not the first rejection again.
TEST_F(DispatchReject, TwoLinkCodesOfOneItemEachMoveTheirOwnStock) {
    const Values hqKey = {{"CO", "01"}, {"Branch", "003"}, {"DocNo", "900"}};
    site.insertRow(Role::HQ, "DEBBRDispDet",
                   with(hqKey, {{"StockCode", "TEA"},
                                {"LinkCode", "L2"},
                                {"DispatchNo", "7"},
                                {"BRDispStatus", "R"}}));
    const Values own = {{"CO", "01"}, {"Branch", "002"}, {"DocNo", "900"}};
    const Values item = {{"StockCode", "TEA"}, {"LinkCode", "L2"}, {"DispatchNo", "7"}};
    site.insertRow(Role::Branch, "DEBBRDispDet",
                   with(with(own, item), {{"Quantity", "3"}, {"DispatchBalance", "0"}}));
    site.insertRow(Role::Branch, "DEBDispDet",
                   with(with(own, item), {{"Quantity", "3"}, {"DispatchQty", "3"}}));
    site.insertRow(Role::Branch, "STKMaster",
                   {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "TEA"}, {"LinkCode", "L2"}});
    site.insertRow(Role::Branch, "STKBalance",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "TEA"},
                    {"LinkCode", "L2"},
                    {"WH", "W2"},
                    {"Onhand", "20"}});
    const qint64 first = reject();
    const qint64 second = site.addTrigger("DEBDSR", {{"StockCode", "TEA"},
                                                     {"LinkCode", "L2"},
                                                     {"Description1", "003"},
                                                     {"SubAccount", "002"},
                                                     {"DocNo", "900"},
                                                     {"Text1", "7"},
                                                     {"Text3", "W2"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(first), "9");
    EXPECT_EQ(site.triggerStatus(second), "9");
    EXPECT_EQ(branch("Onhand", "STKBalance", "LinkCode = 'L1'"), "8");
    EXPECT_EQ(branch("Dispatch", "STKBalance", "LinkCode = 'L1'"), "2");
    EXPECT_EQ(branch("Onhand", "STKBalance", "LinkCode = 'L2'"), "17");
    EXPECT_EQ(branch("Dispatch", "STKBalance", "LinkCode = 'L2'"), "3");
    EXPECT_EQ(branch("DispatchBalance", "DEBBRDispDet", "LinkCode = 'L1'"), "2");
    EXPECT_EQ(branch("DispatchBalance", "DEBBRDispDet", "LinkCode = 'L2'"), "3");
    EXPECT_EQ(branch("DispatchQty", "DEBDispDet", "LinkCode = 'L2'"), "0");
    EXPECT_EQ(branch("DispatchBalance", "DEBDispDet", "LinkCode = 'L2'"), "3");
    EXPECT_EQ(site.count(Role::Branch, "STKTxan"), 2);
    EXPECT_EQ(site.count(Role::Branch, "STKTxan", "Qty = 3"), 1);
}

TEST_F(DispatchReject, ItemWithoutStockMasterEndsWithItsNoteAndMovesNoBalance) {
    site.exec(Role::Branch, "DELETE FROM STKMaster");
    const qint64 id = reject();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "5");
    EXPECT_EQ(site.triggerMessage(id), "NO STKMaster Record Found");
    EXPECT_EQ(branch("WH", "STKTxan"), "");
    EXPECT_EQ(branch("KitQty", "STKTxan"), "0");
    EXPECT_EQ(branch("Onhand", "STKBalance"), "10");
}

struct Refusal {
    const char* name;
    const char* dispatchNo;
    void (*arrange)(TestSite&);
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

void nothing(TestSite&) {}
void noHeadOfficeLine(TestSite& s) { s.exec(Role::HQ, "DELETE FROM DEBBRDispDet"); }
void noOwnDispatch(TestSite& s) { s.exec(Role::Branch, "DELETE FROM DEBDispHdr"); }
void warehouseUnreadable(TestSite& s) {
    s.exec(Role::Branch, "ALTER TABLE STKMaster RENAME COLUMN DispatchWH TO DispatchWHGone");
}

// Each refusal ends "2" with the dispatcher's text and moves nothing.
class DispatchRejectRefusal : public DispatchReject,
                              public ::testing::WithParamInterface<Refusal> {};

TEST_P(DispatchRejectRefusal, RowFailsAndNothingChanges) {
    GetParam().arrange(site);
    const qint64 id = reject(GetParam().dispatchNo);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "ERROR - SysBRDispatch Not Processed");
    EXPECT_EQ(site.count(Role::Branch, "STKTxan"), 0);
    EXPECT_EQ(branch("Onhand", "STKBalance"), "10");
    EXPECT_EQ(branch("DispatchQty", "DEBDispDet"), "2");
    EXPECT_EQ(branch("Status", "DEBDispInv"), "O");
}

const Refusal kRefusals[] = {
    {"BlankDispatchNo", "", &nothing},       {"WordDispatchNo", "seven", &nothing},
    {"FractionDispatchNo", "7.5", &nothing}, {"NoHeadOfficeLine", "7", &noHeadOfficeLine},
    {"NoOwnDispatch", "7", &noOwnDispatch},  {"WarehouseUnreadable", "7", &warehouseUnreadable},
};

INSTANTIATE_TEST_SUITE_P(Cases, DispatchRejectRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
