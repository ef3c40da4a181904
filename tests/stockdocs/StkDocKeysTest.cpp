/*
 * Checks, from tables of cases, that copying or removing a stock contract or a combo changes that
 * document's rows at the branch and leaves rows with other keys alone. A case is one struct: it
 * names the trigger code, the document number, and the tables with their rows before and the
 * values expected after. The two parameterised fixtures pass it, with their own TestSite, to a
 * shared checking function that does the work. Small row builders fill in the company, branch and
 * document keys, so that a case mostly lists what sets its rows apart.
 */
#include "support/BesideKey.h"
#include "support/TestHelpers.h"

using namespace testsupport;

namespace {

// The stock documents' copies replace the branch's rows of their document alone.
class StockDocumentKeys : public ::testing::TestWithParam<KeyedReplacement> {
  protected:
    // GoogleTest builds the fixture anew for each parameter, so no case reuses the TestSite object
    // of another.
    TestSite site;
};

// The body stays a single call because the parameter carries the rows and the expectation; a
// failing case is told apart by the test name that keyedName makes.
TEST_P(StockDocumentKeys, RowsBesideTheKeyStay) { checkKeyedReplacement(site, GetParam()); }

// The full key of the contract: company, branch and number. C100 must agree with the DocNo the
// cases queue and with kThisContract, or the rows set up and the document asked for would be two
// different ones.
const Values kContract = {{"CO", "01"}, {"Branch", "002"}, {"CPRNo", "C100"}};

// Both cases queue STKXA for C100, so one trigger is looked at through two tables. Each names the
// other's table in its last list, so that the contract has a header and a line in both cases.
INSTANTIATE_TEST_SUITE_P(Copies, StockDocumentKeys,
                         ::testing::Values(KeyedReplacement{"ContractPrice",
                                                            "STKXA",
                                                            {{"DocNo", "C100"}},
                                                            "STKCPRHdr",
                                                            kContract,
                                                            {{"CO", "02"}, {"Branch", "003"}},
                                                            "Description",
                                                            false,
                                                            {{"STKCPRDet",
                                                              with(kContract, "StockCode", "A1")}}},
                                           KeyedReplacement{"ContractDetails",
                                                            "STKXA",
                                                            {{"DocNo", "C100"}},
                                                            "STKCPRDet",
                                                            kContract,
                                                            {{"CO", "02"}, {"Branch", "003"}},
                                                            "Description1",
                                                            false,
                                                            {{"STKCPRHdr", kContract}}}),
                         keyedName);

// The contracts and combos are copied and worked out by their number: beside the document at
// both ends stands one of another number in each of its tables, and beside the items and prices
// a combo's lines read at the branch another stock code, link code and price code, each with
// other figures, before them. Documents have two lines; each line takes its own item's figures.
class StockDocumentCopies : public ::testing::TestWithParam<KeyedDocument> {
  protected:
    TestSite site;
};

// A case lists for each table the rows at head office, the rows the branch had, the neighbour's
// key, the columns read back, the filter and the values expected.
TEST_P(StockDocumentCopies, RowsBesideTheKeysStay) { checkKeyedDocument(site, GetParam()); }

// Joins a row's own columns to the contract's key. An empty map, as the removal case passes, gives
// a row of the key alone.
Values contract(Values v) { return with(kContract, v); }
// The map is a copy, so the caller's stays as it was. Inserting a whole map overwrites keys that
// are there already, so the combo's company, branch and number win over values passed in for them.
Values combo(Values v) {
    v.insert({{"CO", "01"}, {"Branch", "002"}, {"ComboNo", "7"}});
    return v;
}
// An item or price row at the branch. EA matches the link code of the combo's lines and the
// filters on the item and price tables. C3 gets it too, though the variant's line names no code,
// because the price filter asks for EA.
Values comboItem(const char* code, Values v) {
    v.insert({{"CO", "01"}, {"Branch", "002"}, {"StockCode", code}, {"LinkCode", "EA"}});
    return v;
}
// Only the number is named here, so the number is what has to keep the neighbour apart from C100.
const Values kOtherContract = {{"CPRNo", "C099"}};
const Values kOtherCombo = {{"ComboNo", "6"}};
// These filters pick the document's rows for the check after the run. They must stay in step with
// the numbers in kContract and combo().
const char* kThisContract = "CPRNo = 'C100'";
const char* kThisCombo = "ComboNo = 7";

// The contract's tables past its lines, each with two rows at head office and one the branch
// had.
DocumentTable contractPart(const char* table, const char* column) {
    // BR is not among the expected values: a copy that added rows without clearing the branch's
    // own would show three instead of two.
    return {table,
            {contract({{column, "HQ1"}}), contract({{column, "HQ2"}})},
            {contract({{column, "BR"}})},
            kOtherContract,
            column,
            kThisContract,
            {"HQ1", "HQ2"}};
}

// The removal cases have no rows at head office and expect none at the branch. In the combo, the
// header's cost 13 is 2 x 4 + 1 x 3 + 1 x 2, and its 31 is the sum of the line totals 20, 5 and 6.
// The selling price 20 is shared out by percentage: 12.9, 3.23 and 3.87, which make 20 again. The
// variant's line has no stock code, so its text begins with an empty field. Figures of 99 or 77
// read from a neighbour would upset these sums.
INSTANTIATE_TEST_SUITE_P(
    Documents, StockDocumentCopies,
    ::testing::Values(
        KeyedDocument{"Contract",
                      "STKXAA",
                      {{"DocNo", "C100"}},
                      {{"STKCPRHdr",
                        {contract({{"Description", "HQ"}})},
                        {contract({{"Description", "BR"}})},
                        kOtherContract,
                        "Description",
                        kThisContract,
                        {"HQ"}},
                       {"STKCPRDet",
                        {contract({{"StockCode", "A1"}}), contract({{"StockCode", "B2"}})},
                        {contract({{"StockCode", "OLD"}})},
                        kOtherContract,
                        "StockCode",
                        kThisContract,
                        {"A1", "B2"}},
                       contractPart("STKCPRDeb", "Account"),
                       contractPart("STKCPRVIPCats", "VIPCatCode"),
                       contractPart("STKCPRSupplier", "Account"),
                       contractPart("STKCPRGroup", "UserGroup")}},
        KeyedDocument{
            "ContractRemoval",
            "STKXAD",
            {{"DocNo", "C100"}},
            {{"STKCPRHdr", {}, {contract({})}, kOtherContract, "CPRNo", kThisContract, {}},
             {"STKCPRDet",
              {},
              {contract({{"StockCode", "A1"}}), contract({{"StockCode", "B2"}})},
              kOtherContract,
              "StockCode",
              kThisContract,
              {}},
             {"STKCPRDeb", {}, {contract({})}, kOtherContract, "CPRNo", kThisContract, {}},
             {"STKCPRVIPCats", {}, {contract({})}, kOtherContract, "CPRNo", kThisContract, {}},
             {"STKCPRSupplier", {}, {contract({})}, kOtherContract, "CPRNo", kThisContract, {}},
             {"STKCPRGroup", {}, {contract({})}, kOtherContract, "CPRNo", kThisContract, {}}}},
        // At the prices of code "R": A1 2 x 10 = 20 of 31 (64.52 %), B2 1 x 5 = 5 (16.13 %), and
        // variant V1 1 x 6 = 6 (19.35 %) at its dearest item C3.
        KeyedDocument{
            "Combo",
            "STKCXA",
            {{"DocNo", "7"}},
            {{"SYSParameter",
              {},
              {{{"CO", "01"},
                {"Branch", "002"},
                {"ModCode", ""},
                {"ParamNo", "6"},
                {"ParamValue", "R"}}},
              {},
              "ParamValue",
              "ParamNo = 6",
              {"R"}},
             {"STKComboHdr",
              {combo({{"Description", "HQ"}, {"SellExcl", "20"}, {"SellIncl", "23"}})},
              {combo({{"Description", "BR"}})},
              kOtherCombo,
              "Description, CostExcl, DefSellExcl",
              kThisCombo,
              {"HQ|13|31"}},
             {"STKComboDet",
              {combo({{"StockCode", "A1"}, {"LinkCode", "EA"}, {"Quantity", "2"}}),
               combo({{"StockCode", "B2"}, {"LinkCode", "EA"}, {"Quantity", "1"}}),
               combo({{"VariantCode", "V1"}, {"Quantity", "1"}})},
              {combo({{"StockCode", "OLD"}, {"LinkCode", "EA"}, {"Quantity", "1"}})},
              kOtherCombo,
              "StockCode, CostExcl, TotalExcl, PercOfTotal, SellExcl",
              kThisCombo,
              {"|2|6|19.35|3.87", "A1|4|20|64.52|12.9", "B2|3|5|16.13|3.23"}},
             {"STKMaster",
              {},
              {comboItem("A1", {{"AvgCostExcl", "4"}, {"AvgCostIncl", "4.6"}}),
               comboItem("B2", {{"AvgCostExcl", "3"}, {"AvgCostIncl", "3.45"}})},
              {{"StockCode", ""}, {"LinkCode", ""}},
              "StockCode",
              "StockCode IN ('A1', 'B2') AND LinkCode = 'EA'",
              {"A1", "B2"},
              {},
              {{"AvgCostExcl", "99"}, {"AvgCostIncl", "99"}}},
             // The variant's dearest item sets its line; another variant's, dearer
             // still, does not.
             {"STKMaster",
              {},
              {comboItem("C3", {{"Variant", "V1"}, {"AvgCostExcl", "2"}, {"AvgCostIncl", "2.3"}})},
              {{"Variant", ""}},
              "StockCode",
              "Variant = 'V1'",
              {"C3"},
              {},
              {{"AvgCostExcl", "99"}, {"AvgCostIncl", "99"}}},
             {"STKPrice",
              {},
              {comboItem("A1", {{"PriceCode", "R"},
                                {"Excl", "10"},
                                {"Incl", "11.5"},
                                {"FromDate", "2026/12/01"}}),
               comboItem("B2", {{"PriceCode", "R"},
                                {"Excl", "5"},
                                {"Incl", "5.75"},
                                {"FromDate", "2026/12/01"}}),
               comboItem("C3", {{"PriceCode", "R"},
                                {"Excl", "6"},
                                {"Incl", "6.9"},
                                {"FromDate", "2026/12/01"}})},
              {{"StockCode", ""}, {"LinkCode", ""}, {"PriceCode", ""}},
              "StockCode",
              "StockCode IN ('A1', 'B2', 'C3') AND LinkCode = 'EA' AND PriceCode = 'R'",
              {"A1", "B2", "C3"},
              {},
              {{"Excl", "77"}, {"Incl", "77"}}}}},
        KeyedDocument{"ComboRemoval",
                      "STKCXD",
                      {{"DocNo", "7"}},
                      {{"STKComboHdr", {}, {combo({})}, kOtherCombo, "ComboNo", kThisCombo, {}},
                       {"STKComboDet",
                        {},
                        {combo({{"StockCode", "A1"}}), combo({{"StockCode", "B2"}})},
                        kOtherCombo,
                        "StockCode",
                        kThisCombo,
                        {}}}}),
    documentName);

}  // namespace
