// A full disk, a read-only file or another writer at the branch is not the trigger row's fault:
// the row waits, the tick ends, and the queue moves on by itself once the fault is gone. The
// row's own errors still fail it, so no row stalls the queue.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "app/Handlers.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "support/DamagedPage.h"
#include "support/GroupRows.h"
#include "support/StockQueue.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using testsupport::Role;
using testsupport::TestSite;
using namespace SysVoz;

namespace {

// The branch file may not grow past the pages it holds (plus a few): its disk is full.
void fillBranchDisk(db::DbConnection& branch, int sparePages) {
    const qint64 pages =
        branch.select(QStringLiteral("PRAGMA page_count")).rows.at(0).at(0).integer;
    branch.select(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + sparePages));
}

enum class Condition { DiskFull, ReadOnly, MissingColumn, KeyTwice };

struct FaultCase {
    const char* name;
    Condition condition;
    bool rowWaits;  // true: the row waits and the tick ends; false: the row fails, the queue moves
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class StorageFault : public ::testing::TestWithParam<FaultCase> {
  protected:
    void TearDown() override { SysControl::sc_ResetHandlers(); }
    TestSite site;
};

}  // namespace

// Row A meets the condition as it writes the branch; row B comes after it.
TEST_P(StorageFault, TheRowWaitsOnlyWhenTheFaultIsNotItsOwn) {
    const FaultCase& c = GetParam();
    const GroupRowsFor limit(50);
    bool faulty = true;
    QStringList handled;
    SysControl::sc_SetHandler("stkms_Process", [&] {
        handled << sTrigStockCode;
        QString value = QStringLiteral("'x'");
        QString column = QStringLiteral("ParamValue");
        if (sTrigStockCode == QLatin1String("A") && faulty) {
            switch (c.condition) {
                case Condition::DiskFull:
                    fillBranchDisk(vData->Vorelan, 0);
                    value = QStringLiteral("'") + QString(255, u'x') + u'\'';
                    break;
                case Condition::ReadOnly:
                    vData->Vorelan.select(QStringLiteral("PRAGMA query_only = 1"));
                    break;
                case Condition::MissingColumn:
                    column = QStringLiteral("NoSuchColumn");
                    break;
                case Condition::KeyTwice:
                    sg_AddSQL(QStringLiteral("INSERT INTO SvrTrigApplied (RecID) VALUES (999999)"),
                              QStringLiteral("NEW"));
                    sg_AddSQL(QStringLiteral("INSERT INTO SvrTrigApplied (RecID) VALUES (999999)"));
                    return sg_ExecSQL(1);
            }
        }
        for (int i = 0; i < 40; ++i)
            sg_AddSQL(QStringLiteral("INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, %1) "
                                     "VALUES ('01', '002', 'TST', '%2-%3', %4)")
                          .arg(column, sTrigStockCode)
                          .arg(i)
                          .arg(value),
                      i == 0 ? QStringLiteral("NEW") : QString());
        return sg_ExecSQL(1);
    });
    const qint64 a = site.addTrigger("STKMS", {{"StockCode", "A"}});
    const qint64 b = site.addTrigger("STKMS", {{"StockCode", "B"}});
    site.runQueue();
    if (c.rowWaits) {
        EXPECT_EQ(handled, QStringList{"A"});
        EXPECT_EQ(site.triggerStatus(a), "0");
        EXPECT_EQ(site.triggerStatus(b), "0");
        EXPECT_TRUE(ErrorList.join('\n').contains("fault while processing [STKMS] RecID"))
            << ErrorList.join('\n').toStdString();
        // Once the fault is gone the queue moves by itself, each row applied once.
        faulty = false;
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(a), "9");
        EXPECT_EQ(site.triggerStatus(b), "9");
        EXPECT_EQ(
            site.count(Role::Branch, "SYSParameter", "ModCode = 'TST' AND ParamNo LIKE 'A-%'"), 40);
    } else {
        EXPECT_EQ(handled, (QStringList{"A", "B"}));
        EXPECT_EQ(site.triggerStatus(a), "2");
        EXPECT_EQ(site.triggerStatus(b), "9");
    }
    EXPECT_EQ(site.count(Role::Branch, "SYSParameter", "ModCode = 'TST' AND ParamNo LIKE 'B-%'"),
              40);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StorageFault,
    ::testing::Values(FaultCase{"BranchDiskFull", Condition::DiskFull, true},
                      FaultCase{"BranchFileReadOnly", Condition::ReadOnly, true},
                      FaultCase{"MissingColumnIsTheRows", Condition::MissingColumn, false},
                      FaultCase{"KeyTwiceIsTheRows", Condition::KeyTwice, false}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

// A backlog of stock items meets a full branch disk part way: no row fails for it, and once
// the disk has room again every row is done, each once.
TEST(StorageFaultBacklog, AFullDiskFailsNoRowAndTheBacklogEndsOnceThereIsRoom) {
    TestSite site;
    const GroupRowsFor limit(5);
    testsupport::stockQueue(site, 40);
    site.exec(Role::Branch,
              "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
              "VALUES ('01', '002', '002', '002', '002', '002', '002', '002')");
    auto tick = [&](int sparePages) {
        site.data.Connect_Branch_Vorelan();
        site.data.Connect_HQ_Vorelan();
        if (sparePages >= 0) fillBranchDisk(site.data.Vorelan, sparePages);
        SysControl::sc_ReadTriggers();
        site.data.CloseALLDatabases(QStringLiteral("N"));
    };
    auto statuses = [&] {
        return site.rows(Role::HQ, "SELECT Status, COUNT(*) FROM SvrTrig GROUP BY Status");
    };
    tick(3);
    const QStringList during = statuses();
    EXPECT_EQ(site.count(Role::HQ, "SvrTrig", "Status NOT IN ('0', '9')"), 0)
        << during.join(' ').toStdString();
    EXPECT_GT(site.count(Role::HQ, "SvrTrig", "Status = '0'"), 0) << during.join(' ').toStdString();
    EXPECT_TRUE(testsupport::logged("Storage fault while processing"));
    tick(-1);
    EXPECT_EQ(statuses(), QStringList{"9|40"});
    EXPECT_EQ(site.count(Role::Branch, "STKMaster"), 40);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied"), 40);
}

namespace {

// While it is armed, no file of the process can be written past its first byte: the branch's
// journal cannot take the commit (an I/O error, as a full disk gives). It is disarmed by the
// next command any connection sends.
class JournalRefused {
  public:
    JournalRefused() {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~JournalRefused() {
        disarm();
        std::signal(SIGXFSZ, m_oldSignal);
    }
    JournalRefused(const JournalRefused&) = delete;
    JournalRefused& operator=(const JournalRefused&) = delete;
    void arm() {
        rlimit one = m_old;
        one.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &one);
        m_armed = true;
    }
    void disarm() {
        if (m_armed) setrlimit(RLIMIT_FSIZE, &m_old);
        m_armed = false;
    }

  private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = nullptr;
    bool m_armed = false;
};

}  // namespace

// A row in a group of its own whose commit the branch's storage refuses: the row waits, nothing
// of it stays at the branch, no record either, and the tick ends; it never runs again outside a
// transaction. The next tick applies it once.
TEST(StorageFaultCommit, ARowWhoseOwnGroupCannotCommitWaitsWithNothingKept) {
    struct Handlers {
        ~Handlers() { SysControl::sc_ResetHandlers(); }
    } handlers;
    TestSite site;
    const GroupRowsFor limit(1);
    QStringList handled;
    SysControl::sc_SetHandler("stkms_Process", [&] {
        handled << sTrigStockCode;
        return testsupport::writeStockCodeParameter();
    });
    const qint64 a = site.addTrigger("STKMS", {{"StockCode", "A"}});
    const qint64 b = site.addTrigger("STKMS", {{"StockCode", "B"}});
    JournalRefused refused;
    bool once = true;
    db::DbConnection::setCommandObserver(
        [&](const db::DbConnection& c, db::DbConnection::Command cmd, const QString&) {
            refused.disarm();
            if (once && c.name() == QLatin1String("Vorelan") &&
                cmd == db::DbConnection::Command::Commit) {
                once = false;
                refused.arm();
            }
        });
    site.runQueue();
    db::DbConnection::setCommandObserver({});
    refused.disarm();
    ASSERT_FALSE(once);
    EXPECT_TRUE(testsupport::logged("Storage fault committing the branch group at [STKMS] RecID"))
        << logLines().join('\n').toStdString();
    EXPECT_EQ(handled, QStringList{"A"});
    EXPECT_EQ(site.triggerStatus(a), "0");
    EXPECT_EQ(site.triggerStatus(b), "0");
    EXPECT_EQ(site.count(Role::Branch, "SYSParameter", "ModCode = 'TST'"), 0);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied"), 0);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(a), "9");
    EXPECT_EQ(site.triggerStatus(b), "9");
    EXPECT_EQ(site.count(Role::Branch, "SYSParameter", "ModCode = 'TST'"), 2);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied"), 2);
}

// The branch transaction of a row cannot be begun (the link went as it began): the row does not
// run without one; it waits, and the next tick applies it.
TEST(StorageFaultCommit, ARowWhoseGroupCannotBeginWaitsUnrun) {
    struct Handlers {
        ~Handlers() { SysControl::sc_ResetHandlers(); }
    } handlers;
    TestSite site;
    QStringList handled;
    SysControl::sc_SetHandler("stkms_Process", [&] {
        handled << sTrigStockCode;
        return true;
    });
    const qint64 a = site.addTrigger("STKMS", {{"StockCode", "A"}});
    bool once = true;
    db::DbConnection::setCommandObserver(
        [&](const db::DbConnection& c, db::DbConnection::Command cmd, const QString&) {
            if (once && c.name() == QLatin1String("Vorelan") &&
                cmd == db::DbConnection::Command::Begin) {
                once = false;
                throw db::EDatabaseError(QStringLiteral("link lost"), {}, 0, true);
            }
        });
    site.runQueue();
    db::DbConnection::setCommandObserver({});
    ASSERT_FALSE(once);
    EXPECT_TRUE(testsupport::logged("The branch transaction could not be begun : link lost"));
    EXPECT_EQ(handled, QStringList{});
    EXPECT_EQ(site.triggerStatus(a), "0");
    site.runQueue();
    EXPECT_EQ(handled, QStringList{"A"});
    EXPECT_EQ(site.triggerStatus(a), "9");
}

// The branch file found damaged part way (a page of a table zeroed, as a failing disk leaves it,
// after the server started): the row in hand waits, nothing of its group is written back, and
// the server stops with the file's one line, for an operator to mend it.
TEST(StorageFaultDamaged, ADamagedPageStopsTheServerAndTheRowWaits) {
    struct Handlers {
        ~Handlers() {
            SysControl::sc_ResetTicks();
            SysControl::sc_ResetHandlers();
        }
    } handlers;
    TestSite site;
    const GroupRowsFor limit(50);
    site.exec(Role::Branch,
              "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
              "VALUES ('01', '002', '002', '002', '002', '002', '002', '002')");
    // Enough parameters that the table's first page leads to others.
    site.exec(Role::Branch,
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
              "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) SELECT '01', "
              "'002', 'OLD', i, 'value ' || i FROM n");
    sStartTime = "00:00:00";
    sEndTime = "23:59:59";
    QString message;
    site.data.Connect_Branch_Vorelan();  // as at start-up: the file is checked whole, and sound
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    site.data.CloseALLDatabases("N");
    QStringList handled;
    SysControl::sc_SetHandler("stkms_Process", [&] {
        handled << sTrigStockCode;
        return testsupport::writeStockCodeParameter();
    });
    const qint64 a = site.addTrigger("STKMS", {{"StockCode", "A"}});
    const qint64 b = site.addTrigger("STKMS", {{"StockCode", "B"}});

    const QString file = site.databasePath(Role::Branch);
    const qint64 root =
        site.scalar(Role::Branch, "SELECT rootpage FROM sqlite_schema WHERE name = 'SYSParameter'")
            .toLongLong();
    const qint64 pageSize = site.scalar(Role::Branch, "PRAGMA page_size").toLongLong();
    site.query(Role::Branch, "PRAGMA wal_checkpoint(TRUNCATE)");  // the page is in the file
    {
        QFile f(file + "-wal");
        ASSERT_LE(f.size(), 0);
    }
    ASSERT_NO_FATAL_FAILURE(testsupport::zeroPage(file, root, pageSize));

    try {
        SysControl::sc_MainTick();
        ADD_FAILURE() << "the tick went on";
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The branch database file %1 is damaged (database "
                                              "disk image is malformed): the server stops until "
                                              "an operator mends it")
                                   .arg(file));
        EXPECT_EQ(e.fault(), db::Fault::Damaged);
    }
    EXPECT_TRUE(SysControl::sc_MustStop());
    EXPECT_TRUE(SysControl::sc_StopNeedsOperator());
    EXPECT_EQ(handled, QStringList{"A"});
    EXPECT_EQ(site.triggerStatus(a), "0");
    EXPECT_EQ(site.triggerStatus(b), "0");
    EXPECT_TRUE(testsupport::logged("Storage fault while processing [STKMS] RecID"));
}
