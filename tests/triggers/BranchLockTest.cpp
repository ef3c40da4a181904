// One server per branch: the lock the branch database holds for the server while it runs, a
// second server refused, and a lock lost on the way taken again before a tick processes anything.
#include <gtest/gtest.h>

#include <QFile>

#include "app/Handlers.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

namespace {

class BranchLock : public ::testing::Test {
  protected:
    void SetUp() override {
        site.exec(Role::Branch,
                  "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
                  "VALUES ('01', '002', '002', '002', '002', '002', '002', '002')");
        sStartTime = "00:00:00";
        sEndTime = "23:59:59";
        site.data.Connect_Branch_Vorelan();  // the settings the lock is taken on
        site.data.CloseALLDatabases("N");
    }
    void TearDown() override {
        SysControl::sc_ReleaseBranchLock();
        SysControl::sc_ResetHandlers();
        site.data.CloseALLDatabases("N");
    }
    // Another server's connection to the same branch database, holding the lock.
    std::unique_ptr<db::DbConnection> otherServer() {
        auto c = std::make_unique<db::DbConnection>(QStringLiteral("Other"));
        c->setConnector(site.data.Vorelan.connector());
        c->setConnectString(site.data.Vorelan.connectString());
        c->setBaseFolder(site.data.Vorelan.baseFolder());
        c->connect();
        QString where;
        EXPECT_TRUE(c->takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
        return c;
    }
    QString lockFile() { return site.databasePath(Role::Branch) + QStringLiteral(".lock"); }
    TestSite site;
};

}  // namespace

TEST_F(BranchLock, ASecondServerForTheBranchIsRefusedAndNamesTheLock) {
    const auto other = otherServer();
    QString message;
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Served);
    EXPECT_EQ(message, QStringLiteral("Branch 01/002 is already served by another server (lock "
                                      "file %1) : this server does not process it")
                           .arg(lockFile()));
    // Once the other server has gone, the branch is this one's.
    other->disconnect();
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    EXPECT_TRUE(testsupport::logged(QStringLiteral("Branch lock held : lock file ") + lockFile()));
}

namespace {

struct LostCase {
    const char* name;
    bool takenByAnother;  // another server took the branch in the meantime
    bool branchAway;      // the branch cannot be reached when the lock is asked for again
};
void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }
class BranchLockLost : public BranchLock, public ::testing::WithParamInterface<LostCase> {};

}  // namespace

// The lock file removed under the running server: the next tick takes the lock again before it
// reads the queue, or, when another server holds it now, processes nothing.
TEST_P(BranchLockLost, IsTakenAgainBeforeTheTickProcessesAnything) {
    const LostCase& c = GetParam();
    QString message;
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    int runs = 0;
    SysControl::sc_SetHandler("stkms_Process", [&] {
        ++runs;
        return true;
    });
    const qint64 id = site.addTrigger("STKMS", {{"StockCode", "A"}});
    ASSERT_TRUE(QFile::remove(lockFile()));
    std::unique_ptr<db::DbConnection> other;
    if (c.takenByAnother) other = otherServer();
    if (c.takenByAnother) {
        try {
            SysControl::sc_MainTick();
            ADD_FAILURE() << "the tick went on";
        } catch (const db::EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains("is already served by another server"))
                << e.message().toStdString();
        }
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(site.triggerStatus(id), "0");
        // Still refused at the next tick, and taken once the other has gone.
        EXPECT_THROW(SysControl::sc_MainTick(), db::EDatabaseError);
        other->disconnect();
    }
    if (c.branchAway) {
        // The tick ends at the failed connect; the lock is still asked for at the next one.
        const QString branchFile = site.databasePath(Role::Branch);
        ASSERT_TRUE(QFile::rename(branchFile, branchFile + QStringLiteral(".away")));
        EXPECT_THROW(SysControl::sc_MainTick(), db::EDatabaseError);
        EXPECT_EQ(runs, 0);
        ASSERT_TRUE(QFile::rename(branchFile + QStringLiteral(".away"), branchFile));
    }
    site.data.CloseALLDatabases("N");
    SysControl::sc_MainTick();
    EXPECT_TRUE(testsupport::logged("The branch lock was lost : taking it again"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_TRUE(QFile::exists(lockFile()));
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchLockLost,
                         ::testing::Values(LostCase{"TakenAgain", false, false},
                                           LostCase{"AnotherServerHasIt", true, false},
                                           LostCase{"BranchUnreachableAtFirst", false, true}),
                         [](const ::testing::TestParamInfo<LostCase>& i) {
                             return std::string(i.param.name);
                         });
