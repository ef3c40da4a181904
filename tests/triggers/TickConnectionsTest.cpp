#include <gtest/gtest.h>

#include "data/DataUMod.h"
#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "support/TestSite.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using namespace SysControl;
using testsupport::Role;
using testsupport::TestSite;

namespace {

// When the ticks connect to the branch and head office, and when they keep what they have.
class TickConnections : public ::testing::Test {
  protected:
    void SetUp() override {
        sc_ClearHandlers();
        sc_TakeBacklog();
        site.exec(Role::Branch,
                  "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
                  "VALUES ('01', '002', '002', '002', '002', '002', '002', '002')");
        sStartTime = "00:00:00";
        sEndTime = "23:59:59";
    }
    void TearDown() override {
        sc_ResetHandlers();
        sc_TakeBacklog();
        site.data.CloseALLDatabases("N");
    }

    void queue(int rows) {
        QStringList batch;
        for (int i = 0; i < rows; ++i)
            batch << QString(
                         "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode) VALUES "
                         "('0','01','002','STKMS','%1')")
                         .arg(i);
        site.exec(Role::HQ, batch.join(" ;\r\n"));
    }
    int waiting() { return site.count(Role::HQ, "SvrTrig", "Status = '0'"); }
    // Ticks that connected to the branch so far.
    int connects() {
        return int(logLines().filter("Connecting to Branch VORELAN Database").size());
    }

    TestSite site;
};

TEST_F(TickConnections, ABacklogKeepsItsConnectionsAnIdleServerConnectsEachTick) {
    sc_SetHandler("stkms_Process", [] { return true; });
    queue(450);
    sc_MainTick();
    EXPECT_EQ(waiting(), 250);
    EXPECT_TRUE(sc_ConnectionsKept());
    EXPECT_TRUE(site.data.Vorelan.connected());
    EXPECT_TRUE(site.data.RemoteDB.connected());
    EXPECT_EQ(connects(), 1);

    sc_MainTick();  // the next full read, on the same connections
    EXPECT_EQ(waiting(), 50);
    EXPECT_EQ(connects(), 1);
    EXPECT_TRUE(sc_ConnectionsKept());

    sc_MainTick();  // the rest: the queue is worked off, the connections close
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(connects(), 1);
    EXPECT_FALSE(sc_ConnectionsKept());
    EXPECT_FALSE(site.data.Vorelan.connected());
    EXPECT_FALSE(site.data.RemoteDB.connected());

    sc_MainTick();  // idle: connects, finds nothing, closes
    sc_MainTick();
    EXPECT_EQ(connects(), 3);
    EXPECT_FALSE(sc_ConnectionsKept());
    EXPECT_FALSE(site.data.Vorelan.connected());
}

TEST_F(TickConnections, AConnectionFaultEndsTheTickAndItsConnections) {
    int runs = 0;
    sc_SetHandler("stkms_Process", [&] {
        if (++runs == 5) throw db::EDatabaseError("link lost", "08S01", 0, true);
        return true;
    });
    queue(300);
    sc_MainTick();
    // The group goes back whole with the row in hand: its rows wait for a later tick.
    EXPECT_EQ(waiting(), 300);
    EXPECT_FALSE(sc_ConnectionsKept());
    EXPECT_FALSE(site.data.Vorelan.connected());
    EXPECT_FALSE(site.data.RemoteDB.connected());
    sc_MainTick();  // a fresh connection
    EXPECT_EQ(connects(), 2);
    EXPECT_EQ(waiting(), 100);
}

TEST_F(TickConnections, AStopDuringABacklogClosesTheConnections) {
    sc_SetHandler("stkms_Process", [] {
        sc_RequestEndOfTick();
        return true;
    });
    queue(300);
    sc_MainTick();
    sc_ClearEndOfTick();
    EXPECT_FALSE(sc_ConnectionsKept());
    EXPECT_FALSE(site.data.Vorelan.connected());
}

}  // namespace

// Every record of the branch is past its retention and marked, the highest among them too, and
// the tick's row has a lower head-office number (an earlier row set waiting again): the tick's
// upkeep removes the old records but the highest, so the record does not go back by the
// server's own doing, and the server goes on.
TEST_F(TickConnections, TheUpkeepKeepsTheHighestRecordSoTheServerGoesOn) {
    sc_SetHandler("stkms_Process", [] { return true; });
    SvrTrigApplied::sta_ForgetPurge();  // the day's removal is still to come
    for (int id : {900001, 900002, 900003})
        site.exec(Role::Branch,
                  QString("INSERT INTO SvrTrigApplied (RecID, TxTp, Status, AppliedDate, "
                          "WrittenBack) VALUES (%1, 'STKMS', '9', '2020/01/01', 'Y')")
                      .arg(id));
    queue(1);
    ASSERT_NO_THROW(sc_MainTick());
    EXPECT_FALSE(sc_MustStop());
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", "RecID > 900000"), 1);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", "RecID = 900003"), 1);
    queue(1);
    ASSERT_NO_THROW(sc_MainTick());
    EXPECT_FALSE(sc_MustStop());
    EXPECT_EQ(waiting(), 0);
}
