#include "support/BesideKey.h"
#include "support/TestHelpers.h"

using namespace testsupport;

namespace {

// The stock documents' copies replace the branch's rows of their document alone.
class StockDocumentKeys : public ::testing::TestWithParam<KeyedReplacement> {
  protected:
    TestSite site;
};

TEST_P(StockDocumentKeys, RowsBesideTheKeyStay) { checkKeyedReplacement(site, GetParam()); }

const Values kContract = {{"CO", "01"}, {"Branch", "002"}, {"CPRNo", "C100"}};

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

}  // namespace
