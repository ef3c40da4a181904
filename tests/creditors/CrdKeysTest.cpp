/*
 * Checks that replacing a budget year leaves the rows next to its key alone. Each case describes
 * one table of the CRDBUD copy, and checkKeyedReplacement does the work on a site made new for
 * each test.
 */
#include "support/BesideKey.h"
#include "support/TestHelpers.h"

using namespace testsupport;

namespace {

// The creditor copies replace the branch's rows of their key alone.
class CreditorKeys : public ::testing::TestWithParam<KeyedReplacement> {
  protected:
    TestSite site;
};

TEST_P(CreditorKeys, RowsBesideTheKeyStay) { checkKeyedReplacement(site, GetParam()); }

// Both budget tables are replaced by company and year, so the two cases share this key.
const Values kYear = {{"CO", "01"}, {"BudYear", "2027"}};

// Each case gives another value for every key column, 02 for the company and 2026 for the year, so
// a delete that left out either one would show. One CRDBUD run copies headers and details
// together, so each case also names a row of the other table.
INSTANTIATE_TEST_SUITE_P(Copies, CreditorKeys,
                         ::testing::Values(KeyedReplacement{"BudgetHeaders",
                                                            "CRDBUD",
                                                            {{"DocNo", "2027"}},
                                                            "CrdBudgetHdr",
                                                            kYear,
                                                            {{"CO", "02"}, {"BudYear", "2026"}},
                                                            "CreateUser",
                                                            false,
                                                            {{"CrdBudgetDetl",
                                                              with(kYear, "Period", "1")}}},
                                           KeyedReplacement{"BudgetDetails",
                                                            "CRDBUD",
                                                            {{"DocNo", "2027"}},
                                                            "CrdBudgetDetl",
                                                            kYear,
                                                            {{"CO", "02"}, {"BudYear", "2026"}},
                                                            "Account",
                                                            false,
                                                            {{"CrdBudgetHdr", kYear}}}),
                         keyedName);

}  // namespace
