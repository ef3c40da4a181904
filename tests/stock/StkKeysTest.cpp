/*
 * Runs keyed copies from head office to a branch and checks that the rows standing beside the
 * copied key are left alone. A KeyedReplacement describes a trigger that fills one table, and a
 * KeyedDocument describes a trigger that may fill several tables with sets of rows. Both fixtures
 * are thin: they own a TestSite and pass it with the case to a shared check, checkKeyedReplacement
 * or checkKeyedDocument, where the assertions live. What varies sits in the two instantiation
 * tables, so a further copy is covered by adding an entry rather than a test body. The constants
 * and row builders keep the key values of rows, triggers and filters in step.
 */
#include "support/BesideKey.h"
#include "support/TestHelpers.h"

using namespace testsupport;

namespace {

// The stock item's copies replace the branch's rows of their key alone.
class StockKeys : public ::testing::TestWithParam<KeyedReplacement> {
  protected:
    // GoogleTest builds a new fixture for each parameter, so the rows one copy leaves behind
    // cannot satisfy or upset the next.
    TestSite site;
};

// The suite has a single body because the entries differ in data alone; keyedName turns the entry
// into the test's name, so a failure names its copy.
TEST_P(StockKeys, RowsBesideTheKeyStay) { checkKeyedReplacement(site, GetParam()); }

// The full row key of the test item at company 01, branch 002. The price entry extends it through
// with() by PriceCode P1, because an item has one price row per price code.
const Values kItem = {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"LinkCode", "L1"}};
// The other company and the other branch that a neighbouring row may belong to. Both differ from
// kItem's 01 and 002; if one were equal, the neighbour would fall under the copied key and be
// replaced. Tables keyed by company without a branch pass CO 02 alone.
const Values kBeside = {{"CO", "02"}, {"Branch", "003"}};

// An entry gives the test name, the trigger code, the trigger's columns, the table, the key of its
// row, the neighbour's values and a column to compare. The trigger's columns need not be the
// table's: the pack size P6 travels in StockCode but is stored under PackSize, and the
// sub-department sends D1 in StockCode and S1 in LinkCode, which become DeptCode D1 and SubDept
// S1. Swapping the trigger values with the row key would therefore test a different mapping.
INSTANTIATE_TEST_SUITE_P(Copies, StockKeys,
                         ::testing::Values(
                             KeyedReplacement{
                                 "Price",
                                 "STKSP",
                                 {{"StockCode", "A1"}, {"LinkCode", "L1"}, {"PriceCode", "P1"}},
                                 "STKPrice",
                                 with(kItem, {{"PriceCode", "P1"}}),
                                 kBeside,
                                 "Description"},
                             KeyedReplacement{"AlternateBarcodes",
                                              "STKAB",
                                              {{"StockCode", "A1"}, {"LinkCode", "L1"}},
                                              "STKAltBarcodes",
                                              kItem,
                                              kBeside,
                                              "Description1"},
                             KeyedReplacement{"AlternateSuppliers",
                                              "STKAS",
                                              {{"StockCode", "A1"}, {"LinkCode", "L1"}},
                                              "STKAltSuppliers",
                                              kItem,
                                              kBeside,
                                              "Name"},
                             // The company's codes: another pack size, season, department's
                             // sub-department stays.
                             KeyedReplacement{"PackSize",
                                              "STKPS",
                                              {{"StockCode", "P6"}},
                                              "STKPack",
                                              {{"CO", "01"}, {"PackSize", "P6"}},
                                              {{"CO", "02"}},
                                              "Description"},
                             KeyedReplacement{"Season",
                                              "STKSN",
                                              {{"StockCode", "W"}},
                                              "STKSEASON",
                                              {{"CO", "01"}, {"SEASONCODE", "W"}},
                                              {{"CO", "02"}},
                                              "DESCRIPTION"},
                             KeyedReplacement{"SubDepartment",
                                              "STKSD",
                                              {{"StockCode", "D1"}, {"LinkCode", "S1"}},
                                              "STKSubDept",
                                              {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}},
                                              {{"CO", "02"}},
                                              "Description"}),
                         keyedName);

// The item's companions of more than one row are replaced by their keys: beside each row at
// both ends stands one of another stock code, link code or number, which stays as it was, and
// every row head office holds of the key arrives.
class StockItemRows : public ::testing::TestWithParam<KeyedDocument> {
  protected:
    // Built anew for each document, as in the suite above, which matters here because several
    // documents use the same stock code and link code.
    TestSite site;
};

// One check serves documents of one table and of several; the entry's list of tables decides how
// much is compared after the trigger has run.
TEST_P(StockItemRows, RowsBesideTheKeysStay) { checkKeyedDocument(site, GetParam()); }

// Adds company 01 and branch 002 to a row. The map is taken by value, so the caller's copy is
// untouched. Rows whose key is not the plain item, such as bill of material lines, call it
// directly and name their own key columns.
Values own(Values v) {
    v.insert({{"CO", "01"}, {"Branch", "002"}});
    return v;
}
// Adds the item's key and then own()'s columns, so ofItem({{"BarCode", "600"}}) yields CO 01,
// Branch 002, StockCode A1, LinkCode L1 and BarCode 600.
Values ofItem(Values v) {
    v.insert({{"StockCode", "A1"}, {"LinkCode", "L1"}});
    return own(v);
}
// The key columns in which a neighbour differs from the item's rows. Number keys name the
// neighbour's number instead: the promotion entries give 4 beside document 5.
const Values kItemKeys = {{"StockCode", ""}, {"LinkCode", ""}};
// Selects the item's rows when the result is read back. It must name the same stock code and link
// code as ofItem(), or the filter would find none of the copied rows.
const char* kItemRows = "StockCode = 'A1' AND LinkCode = 'L1'";
// What the trigger row carries for the item. These are the values of ofItem() once more, so the
// three change together.
const Values kItemTrigger = {{"StockCode", "A1"}, {"LinkCode", "L1"}};

// A table entry lists head office's rows, the branch's rows, the key columns, the column read
// back, the filter and the values expected. For the barcodes head office holds 600 and 601 and the
// branch 599; afterwards the filter must give 600 and 601, so 599 goes although head office has no
// row to match it. The removal has no head office rows and expects an empty result from both
// tables. The sizes mix a row built without the link code and one with L1, and both must arrive.
INSTANTIATE_TEST_SUITE_P(
    Companions, StockItemRows,
    ::testing::Values(
        KeyedDocument{"AlternateBarcodes",
                      "STKAB",
                      kItemTrigger,
                      {{"STKAltBarcodes",
                        {ofItem({{"BarCode", "600"}}), ofItem({{"BarCode", "601"}})},
                        {ofItem({{"BarCode", "599"}})},
                        kItemKeys,
                        "BarCode",
                        kItemRows,
                        {"600", "601"}}}},
        // Both directions: the item's own codes, and the codes that name the item.
        KeyedDocument{"AlternateStockCodes",
                      "STKAST",
                      kItemTrigger,
                      {{"STKAltStockCodes",
                        {ofItem({{"AltStockCode", "X1"}}), ofItem({{"AltStockCode", "X2"}})},
                        {ofItem({{"AltStockCode", "OLD"}})},
                        kItemKeys,
                        "AltStockCode",
                        kItemRows,
                        {"X1", "X2"}},
                       {"STKAltStockCodes",
                        {own({{"StockCode", "Y1"}, {"AltStockCode", "A1"}, {"AltLinkCode", "L1"}})},
                        {own({{"StockCode", "Y0"}, {"AltStockCode", "A1"}, {"AltLinkCode", "L1"}})},
                        {{"AltStockCode", ""}, {"AltLinkCode", ""}},
                        "StockCode",
                        "AltStockCode = 'A1' AND AltLinkCode = 'L1'",
                        {"Y1"}}}},
        KeyedDocument{"AssociatedItems",
                      "STKASS",
                      kItemTrigger,
                      {{"STKMstAssItems",
                        {ofItem({{"AssStockCode", "X1"}}), ofItem({{"AssStockCode", "X2"}})},
                        {ofItem({{"AssStockCode", "OLD"}})},
                        kItemKeys,
                        "AssStockCode",
                        kItemRows,
                        {"X1", "X2"}}}},
        // The bill of material comes in the link code; its lines hang on the BOM code alone.
        KeyedDocument{"BillOfMaterial",
                      "STKBOM",
                      {{"StockCode", "A1"}, {"LinkCode", "B1"}},
                      {{"STKBOMHdr",
                        {own({{"StockCode", "A1"}, {"BOMCode", "B1"}, {"Description", "HQ"}})},
                        {own({{"StockCode", "A1"}, {"BOMCode", "B1"}, {"Description", "BR"}})},
                        {{"StockCode", ""}, {"BOMCode", ""}},
                        "Description",
                        "StockCode = 'A1' AND BOMCode = 'B1'",
                        {"HQ"}},
                       {"STKBOMDet",
                        {own({{"StockCode", "P1"}, {"BOMCode", "B1"}}),
                         own({{"StockCode", "P2"}, {"BOMCode", "B1"}})},
                        {own({{"StockCode", "OLD"}, {"BOMCode", "B1"}})},
                        {{"BOMCode", ""}},
                        "StockCode",
                        "BOMCode = 'B1'",
                        {"P1", "P2"}}}},
        // Every size row of the stock code, whatever its link code.
        KeyedDocument{
            "Sizes",
            "STKSIZ",
            kItemTrigger,
            {{"STKMstSizes",
              {own({{"StockCode", "A1"}, {"SizeCode", "S"}}), ofItem({{"SizeCode", "L"}})},
              {ofItem({{"SizeCode", "X"}})},
              {{"StockCode", ""}},
              "SizeCode",
              "StockCode = 'A1'",
              {"S", "L"}}}},
        KeyedDocument{"VariantPromotion",
                      "STKVXA",
                      {{"DocNo", "5"}},
                      {{"STKVarPromHdr",
                        {own({{"VarPromNo", "5"}, {"Description", "HQ"}})},
                        {own({{"VarPromNo", "5"}, {"Description", "BR"}})},
                        {{"VarPromNo", "4"}},
                        "Description",
                        "VarPromNo = 5",
                        {"HQ"}},
                       {"STKVarPromDet",
                        {own({{"VarPromNo", "5"}, {"VariantCode", "V1"}}),
                         own({{"VarPromNo", "5"}, {"VariantCode", "V2"}})},
                        {own({{"VarPromNo", "5"}, {"VariantCode", "OLD"}})},
                        {{"VarPromNo", "4"}},
                        "VariantCode",
                        "VarPromNo = 5",
                        {"V1", "V2"}}}},
        KeyedDocument{"VariantPromotionRemoval",
                      "STKVXD",
                      {{"DocNo", "5"}},
                      {{"STKVarPromHdr",
                        {},
                        {own({{"VarPromNo", "5"}})},
                        {{"VarPromNo", "4"}},
                        "Description",
                        "VarPromNo = 5",
                        {}},
                       {"STKVarPromDet",
                        {},
                        {own({{"VarPromNo", "5"}, {"VariantCode", "V1"}}),
                         own({{"VarPromNo", "5"}, {"VariantCode", "V2"}})},
                        {{"VarPromNo", "4"}},
                        "VariantCode",
                        "VarPromNo = 5",
                        {}}}},
        // The item's update names the branch row it read by its keys: a row beside it, read
        // first when a key is left out, keeps its description.
        KeyedDocument{"Item",
                      "STKMS",
                      kItemTrigger,
                      {{"STKMaster",
                        {ofItem({{"Description1", "HQ"}, {"Units", "1"}})},
                        {ofItem({{"Description1", "BR"}, {"Units", "1"}})},
                        kItemKeys,
                        "Description1",
                        kItemRows,
                        {"HQ"},
                        {},
                        {{"Description1", "TWIN"}}}}}),
    documentName);

}  // namespace
