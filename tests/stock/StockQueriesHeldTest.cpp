/*
 * Queues one stock row while a test already holds the query its handler needs, and checks that the
 * row ends with status 2 and a message naming query and holder. Each case gives a transaction
 * code, the query and the exact text; one test body seeds head office, takes the hold, runs the
 * queue and reads the outcome.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "data/DataUMod.h"
#include "data/WorkQueries.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// A stock handler whose work query another routine still holds fails the row, naming both,
// and leaves the holder's query and the branch alone.
struct HeldCase {
    const char* name;
    const char* txTp;
    // A pointer to member, because the query itself exists only inside the site that each test
    // builds; site.data.*c.query binds it there.
    db::DbQuery TvData::*query;
    const char* message;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class StockQueriesHeld : public ::testing::TestWithParam<HeldCase> {};

TEST_P(StockQueriesHeld, TheRowFailsAndTheHolderKeepsItsQuery) {
    const HeldCase& c = GetParam();
    TestSite site;
    site.insertRow(Role::HQ, "STKMaster",
                   {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"LinkCode", ""}});
    const qint64 id =
        site.addTrigger(c.txTp, {{"StockCode", "A1"}, {"LinkCode", ""}, {"PriceCode", "P1"}});
    db::DbQuery& held = site.data.*c.query;
    // Named so that it lives until the last check; an unnamed temporary would be gone before
    // runQueue.
    const WorkQueries::Hold caller(QStringLiteral("a test"), {&held});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), c.message);
    EXPECT_EQ(WorkQueries::holderOf(held), "a test");
    // Counts cannot be negative, so a sum of 0 proves all three tables empty.
    EXPECT_EQ(site.count(Role::Branch, "STKMaster") + site.count(Role::Branch, "STKPrice") +
                  site.count(Role::Branch, "SYSAUDIT"),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, StockQueriesHeld,
    ::testing::Values(
        HeldCase{"StockMasterBranchRow", "STKMS", &TvData::vQuery1,
                 "[stkms_Process] Query vQuery1 is held by a test; stkms_Process cannot open it"},
        HeldCase{"StockMasterHeadOfficeRow", "STKMS", &TvData::rQuery1,
                 "[stkms_Process] Query rQuery1 is held by a test; stkms_Process cannot open it"},
        HeldCase{"SellingPriceBranchRow", "STKSP", &TvData::vQuery1,
                 "[stksp_Process] Query vQuery1 is held by a test; stksp_Process cannot open it"},
        HeldCase{"SellingPriceHeadOfficeRow", "STKSP", &TvData::rQuery1,
                 "[stksp_Process] Query rQuery1 is held by a test; stksp_Process cannot open it"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
