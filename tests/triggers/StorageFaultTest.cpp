// A full disk, a read-only file or another writer at the branch is not the trigger row's fault:
// the row waits, the tick ends, and the queue moves on by itself once the fault is gone. The
// row's own errors still fail it, so no row stalls the queue.
#include <gtest/gtest.h>

#include "app/Handlers.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "support/GroupRows.h"
#include "support/StockQueue.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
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
