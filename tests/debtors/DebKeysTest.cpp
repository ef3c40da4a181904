/*
 * Puts the deal copy and the contacts copy through one shared check, checkKeyedReplacement, with a
 * fresh site for each; a further copy needs just one more KeyedReplacement in the list.
 */
#include "support/BesideKey.h"
#include "support/TestHelpers.h"

using namespace testsupport;

namespace {

// The debtor copies replace the branch's rows of their key alone, under the debtor share
// branch.
class DebtorKeys : public ::testing::TestWithParam<KeyedReplacement> {
  protected:
    TestSite site;
};

TEST_P(DebtorKeys, RowsBesideTheKeyStay) { checkKeyedReplacement(site, GetParam()); }

// Contacts use this key as it stands; the deal adds stock code and link code to it.
const Values kAccount = {{"CO", "01"}, {"Branch", TestSite::kShareDEB}, {"Account", "ACC1"}};
// Differs from kAccount in company and in branch.
const Values kBeside = {{"CO", "02"}, {"Branch", "002"}};

INSTANTIATE_TEST_SUITE_P(
    Copies, DebtorKeys,
    ::testing::Values(
        KeyedReplacement{"Deal",
                         "DEBDL",
                         {{"Account", "ACC1"}, {"StockCode", "A1"}, {"LinkCode", "L1"}},
                         "DEBDeals",
                         with(kAccount, {{"StockCode", "A1"}, {"LinkCode", "L1"}}),
                         kBeside,
                         "Name"},
        KeyedReplacement{
            "Contacts", "DEBACT", {{"Account", "ACC1"}}, "DEBContacts", kAccount, kBeside, "Name"}),
    keyedName);

}  // namespace
