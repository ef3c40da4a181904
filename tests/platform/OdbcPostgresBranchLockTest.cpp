// The branch lock on a server engine, as the ticks keep it: the lock is a session's, and a
// session lost between ticks (the server restarted, the link cut) takes its lock with it. The
// next tick takes it again before it processes anything, or, while another server's session
// holds it, processes nothing. On the PostgreSQL stand-in playing SQL Server.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"
#include "support/EngineSite.h"
#include "support/PostgresSite.h"
#include "support/TestHelpers.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using testsupport::Role;

namespace {

const QString kLockName = QStringLiteral("VORELAN Branch Server 01/002");

class OdbcPostgresBranchLock : public ::testing::Test {
  protected:
    void SetUp() override {
        site = testsupport::postgresEngine().make();
        site->exec(Role::Branch,
                   QStringLiteral("INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, "
                                  "SHPUR, SHVIP) VALUES ('01', '002', '002', '002', '002', '002', "
                                  "'002', '002')"));
        SysVoz::sStartTime = QStringLiteral("00:00:00");
        SysVoz::sEndTime = QStringLiteral("23:59:59");
        SysControl::sc_SetHandler("stkms_Process", [this] {
            ++runs;
            return testsupport::writeStockCodeParameter();
        });
        // The settings the lock is taken on.
        site->session().data.Connect_Branch_Vorelan();
        site->session().data.CloseALLDatabases(QStringLiteral("N"));
    }
    void TearDown() override {
        SysControl::sc_ResetTicks();
        SysControl::sc_ResetHandlers();
        site.reset();
    }
    // Where the stand-in keeps the branch's lock: its key as two 32-bit halves.
    static QString lockRows() {
        const quint64 k = quint64(db::lockKey(kLockName));
        return QStringLiteral(
                   "FROM pg_locks WHERE locktype = 'advisory' AND granted AND classid = '%1' AND "
                   "objid = '%2' AND objsubid = 1")
            .arg(k >> 32)
            .arg(k & 0xffffffffu);
    }
    int holders() {
        return site->scalar(Role::Branch, QStringLiteral("SELECT COUNT(*) ") + lockRows()).toInt();
    }
    // The server ends the session that holds the lock, and the lock goes with it.
    void endTheLocksSession() {
        ASSERT_EQ(holders(), 1);
        site->scalar(Role::Branch,
                     QStringLiteral("SELECT pg_terminate_backend(pid) ") + lockRows());
        QElapsedTimer t;
        t.start();
        while (holders() > 0 && t.elapsed() < 10000) QThread::msleep(20);
        ASSERT_EQ(holders(), 0);
    }
    // Another server's session, holding the lock.
    std::unique_ptr<db::DbConnection> anotherServer() {
        const db::DbConnection& branch = site->session().data.Vorelan;
        auto c = std::make_unique<db::DbConnection>(QStringLiteral("Other"));
        c->setConnector(branch.connector());
        c->setConnectString(branch.connectString());
        c->connect();
        QString where;
        EXPECT_TRUE(c->takeLock(kLockName, &where));
        return c;
    }

    std::unique_ptr<testsupport::EngineSite> site;
    int runs = 0;
};

}  // namespace

TEST_F(OdbcPostgresBranchLock, ALockLostBetweenTicksIsTakenAgainAndNothingRunsWhileAnotherHoldsIt) {
    QString message;
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    const qint64 a = site->addTrigger("STKMS", {{"StockCode", "A"}});
    ASSERT_NO_FATAL_FAILURE(endTheLocksSession());

    // The next tick takes the lock again, then processes.
    SysControl::sc_MainTick();
    EXPECT_TRUE(testsupport::logged(QStringLiteral("The branch lock was lost : taking it again")));
    EXPECT_EQ(site->triggerStatus(a), "9") << SysVoz::logLines().join(u'\n').toStdString();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(holders(), 1);

    // Lost again, and another server's session takes it before the next tick: no tick
    // processes anything while that session holds it.
    ASSERT_NO_FATAL_FAILURE(endTheLocksSession());
    std::unique_ptr<db::DbConnection> other = anotherServer();
    const qint64 b = site->addTrigger("STKMS", {{"StockCode", "B"}});
    for (int tick = 0; tick < 2; ++tick) {
        SCOPED_TRACE(tick);
        try {
            SysControl::sc_MainTick();
            ADD_FAILURE() << "the tick went on";
        } catch (const db::EDatabaseError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Branch 01/002 is already served by another server (advisory "
                                     "lock %1 on the branch database) : this server does not "
                                     "process it")
                          .arg(db::lockKey(kLockName)));
        }
        EXPECT_FALSE(SysControl::sc_MustStop());
        EXPECT_EQ(site->triggerStatus(b), "0");
        EXPECT_EQ(runs, 1);
        site->session().data.CloseALLDatabases(QStringLiteral("N"));
    }

    // The other server gone, the next tick takes the branch and works the row.
    other->disconnect();
    QElapsedTimer t;
    t.start();
    while (holders() > 0 && t.elapsed() < 10000) QThread::msleep(20);
    SysControl::sc_MainTick();
    EXPECT_EQ(site->triggerStatus(b), "9");
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(site->count(Role::Branch, "SYSParameter", "ModCode = 'TST'"), 2);
}
