/*
 * Runs the shared keyed-replacement check against two system copies, user-defined reports and
 * users, to show that a copy leaves the rows beside its key alone.
 */
#include "support/BesideKey.h"
#include "support/TestHelpers.h"

using namespace testsupport;

namespace {

// The system copies replace the branch's rows of their key alone.
class SystemKeys : public ::testing::TestWithParam<KeyedReplacement> {
  protected:
    // GoogleTest builds a new fixture for each parameter, so neither copy sees the other's rows.
    TestSite site;
};

TEST_P(SystemKeys, RowsBesideTheKeyStay) { checkKeyedReplacement(site, GetParam()); }

// A report is found by company and name, the name travelling in the trigger's StockCode; a user is
// found by UserCode, sent as Account. The first string becomes part of the test name, so it must
// be unique.
INSTANTIATE_TEST_SUITE_P(Copies, SystemKeys,
                         ::testing::Values(KeyedReplacement{"UserDefinedReport",
                                                            "SYSUDR",
                                                            {{"StockCode", "Sales"}},
                                                            "SysReports",
                                                            {{"CO", "01"}, {"RepName", "Sales"}},
                                                            {{"CO", "02"}},
                                                            "Description"},
                                           KeyedReplacement{"User",
                                                            "SYSUSR",
                                                            {{"Account", "U1"}},
                                                            "SysUser",
                                                            {{"UserCode", "U1"}},
                                                            {},
                                                            "Username"}),
                         keyedName);

}  // namespace
