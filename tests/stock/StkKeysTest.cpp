#include "support/BesideKey.h"
#include "support/TestHelpers.h"

using namespace testsupport;

namespace {

// The stock item's copies replace the branch's rows of their key alone.
class StockKeys : public ::testing::TestWithParam<KeyedReplacement> {
  protected:
    TestSite site;
};

TEST_P(StockKeys, RowsBesideTheKeyStay) { checkKeyedReplacement(site, GetParam()); }

const Values kItem = {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"LinkCode", "L1"}};
const Values kBeside = {{"CO", "02"}, {"Branch", "003"}};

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
                                              "Name"}),
                         keyedName);

}  // namespace
