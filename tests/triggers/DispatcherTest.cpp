#include <gtest/gtest.h>

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "support/TestSite.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using namespace SysControl;
using testsupport::Role;
using testsupport::TestSite;

TEST(DispatchTable, CodesRunTheEntriesTheirRulesMatch) {
    struct Case { const char* code; QVector<int> entries; } cases[] = {
        {"STKMS", {4}}, {"STKMSD", {4}}, {"STKAST", {9, 10}}, {"STKASS", {9, 11}},
        {"DEBRGN", {49, 56}}, {"DEBROT", {51, 56}}, {" STKDEP", {}}, {"STKDEP", {19}},
        {"STKIBC ", {27}}, {"STKACU ", {}}, {"STKACU", {5}}, {"CRDGRP", {72}}, {"DEBMS", {42}},
        {"DEBJX", {53}}, {"STKGRV", {35}}, {"STKRTD", {35}}, {"stkms", {}}, {"POSCSHX", {1}},
        {"DEBPMT", {54}}, {"DEBPXR", {55}}, {"KVLVPL", {79}}, {"SYSUSA", {88}}, {"ZZZZZZ", {}},
        {"STKSN", {25}}, {"STKSPD", {7}}, {"DEBR", {56}},
    };
    for (const auto& c : cases) EXPECT_EQ(sc_EntriesFor(c.code), c.entries) << c.code;
    EXPECT_EQ(dispatchTable().size(), 89);
}

namespace {

class QueueSite : public ::testing::Test {
protected:
    void SetUp() override {
        sc_ClearHandlers();
        site.exec(Role::Branch, "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
                                "VALUES ('01', '002', '002', '003', '004', '005', '006', '007')");
    }
    void TearDown() override { sc_ResetHandlers(); }

    qint64 addRow(const QString& txTp, const QString& co = "01", const QString& br = "002",
                  const QString& status = "0", const QString& stockCode = "") {
        site.exec(Role::HQ, QString("INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode) VALUES ('%1','%2','%3','%4','%5')")
                                .arg(status, co, br, QString(txTp).replace("'", "''"), stockCode));
        return site.scalar(Role::HQ, "SELECT MAX(RecID) FROM SvrTrig").toLongLong();
    }
    QString status(qint64 id) { return site.scalar(Role::HQ, QString("SELECT Status FROM SvrTrig WHERE RecID = %1").arg(id)); }
    QString message(qint64 id) { return site.scalar(Role::HQ, QString("SELECT ReturnMsg FROM SvrTrig WHERE RecID = %1").arg(id)); }
    void tick() {
        site.data.Connect_Branch_Vorelan();
        site.data.Connect_HQ_Vorelan();
        sc_ReadTriggers();
        site.data.CloseALLDatabases("N");
    }
    TestSite site;
};

}  // namespace

TEST_F(QueueSite, OutcomesOfBlankUnknownFailedAndEscapedRows) {
    sc_SetHandler("stkms_Process", [] { sErrorMsg = "item 'X' missing"; return false; });
    sc_SetHandler("stkdep_Process", [] { return false; });
    sc_SetHandler("stkab_Process", []() -> bool { throw db::EFieldNotFound("StockCode"); });
    const qint64 blank = addRow("   ");
    const qint64 unknown = addRow("ZZZZZZ");
    const qint64 failed = addRow("STKMS");
    const qint64 fixedText = addRow("STKDEP", "01", "002", "0", "D1");
    const qint64 escaped = addRow("STKAB");
    const qint64 after = addRow("STKXYZ");
    tick();
    EXPECT_EQ(status(blank), "1");
    EXPECT_EQ(message(blank), "ERROR - TxTp is Blank");
    EXPECT_EQ(status(unknown), "9");
    EXPECT_EQ(message(unknown), "Transaction Successful");
    EXPECT_EQ(status(failed), "2");
    EXPECT_EQ(message(failed), "item 'X' missing");
    EXPECT_EQ(status(fixedText), "2");
    EXPECT_EQ(message(fixedText), "ERROR - Stock Department NOT processed : D1");
    EXPECT_EQ(status(escaped), "2");
    EXPECT_TRUE(message(escaped).contains("StockCode")) << message(escaped).toStdString();
    EXPECT_EQ(status(after), "9");
    EXPECT_EQ(site.scalar(Role::HQ, QString("SELECT ProcessUser FROM SvrTrig WHERE RecID = %1").arg(after)), "SYSTEM");
    EXPECT_EQ(site.scalar(Role::HQ, QString("SELECT ProcessMacID FROM SvrTrig WHERE RecID = %1").arg(after)),
              "00-11-22-33-44-55");
    EXPECT_EQ(site.scalar(Role::HQ, QString("SELECT RetryCnt FROM SvrTrig WHERE RecID = %1").arg(after)), "0");
}

TEST_F(QueueSite, OverlappingEntriesAndMessagesCutTo200) {
    int suppliers = 0, codes = 0;
    sc_SetHandler("stkas_Process", [&] { ++suppliers; return false; });
    sc_SetHandler("stkast_Process", [&] { ++codes; return true; });
    sc_SetHandler("stkms_Process", [] { sErrorMsg = QString(250, 'm'); return false; });
    const qint64 ast = addRow("STKAST");
    const qint64 longMsg = addRow("STKMS");
    tick();
    EXPECT_EQ(suppliers, 1);
    EXPECT_EQ(codes, 1);
    EXPECT_EQ(status(ast), "2");
    EXPECT_TRUE(message(ast).startsWith("ERROR - Alternate Suppliers NOT processed : \rStock Code : "));
    EXPECT_EQ(message(longMsg), QString(200, 'm'));
}

TEST_F(QueueSite, HandlerStatusAndMessageBelongToTheirOwnRow) {
    sc_SetHandler("SysUploadDoc.sud_Process", [] { return true; });
    sc_SetHandler("SysPOSCSH.sud_Process", [] {
        if (sTrigStockCode == "FAIL") { sTrigStatus = "5"; sErrorMsg = "posting failed"; return false; }
        sTrigStatus = "9";
        return true;
    });
    const qint64 first = addRow("POSCSH", "01", "002", "0", "FAIL");
    const qint64 second = addRow("POSCSH");
    tick();
    EXPECT_EQ(status(first), "5");
    EXPECT_EQ(message(first), "posting failed");
    EXPECT_EQ(status(second), "9");
    EXPECT_EQ(message(second), "");
}

TEST_F(QueueSite, OnlyOwnWaitingRowsOldestFirstTwoHundredATick) {
    QStringList order;
    sc_SetHandler("stkms_Process", [&] { order << sTrigStockCode; return true; });
    const qint64 otherCo = addRow("STKMS", "02");
    const qint64 otherBr = addRow("STKMS", "01", "003");
    const qint64 done = addRow("STKMS", "01", "002", "2");
    QStringList batch;
    for (int i = 0; i < 250; ++i)
        batch << QString("INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode) VALUES ('0','01','002','STKMS','%1')").arg(i);
    site.exec(Role::HQ, batch.join(" ;\r\n"));
    tick();
    EXPECT_EQ(order.size(), 200);
    EXPECT_EQ(order.first(), "0");
    EXPECT_EQ(order.last(), "199");
    EXPECT_EQ(site.count(Role::HQ, "SvrTrig", "Status = '0' AND CO = '01' AND Branch = '002'"), 50);
    tick();
    EXPECT_EQ(order.size(), 250);
    EXPECT_EQ(order.last(), "249");
    EXPECT_EQ(status(otherCo), "0");
    EXPECT_EQ(status(otherBr), "0");
    EXPECT_EQ(status(done), "2");
}

TEST_F(QueueSite, FailedWriteBackLeavesTheRowWaiting) {
    int runs = 0;
    sc_SetHandler("stkms_Process", [&] { ++runs; return true; });
    const qint64 id = addRow("STKMS");
    site.exec(Role::HQ, "CREATE TRIGGER NoWriteBack BEFORE UPDATE ON SvrTrig BEGIN SELECT RAISE(ABORT, 'locked by audit'); END");
    tick();
    EXPECT_EQ(status(id), "0");
    EXPECT_TRUE(logLines().join("\n").contains("SQL Error Writing to REMOTE SVRTRIG TABLE"));
    site.exec(Role::HQ, "DROP TRIGGER NoWriteBack");
    tick();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(status(id), "9");
}

TEST_F(QueueSite, NoShareRowProcessesNothing) {
    site.exec(Role::Branch, "DELETE FROM SysBRShare");
    const qint64 id = addRow("STKMS");
    tick();
    EXPECT_EQ(status(id), "0");
    EXPECT_TRUE(logLines().join("\n").contains("[SysControl-sc_GetSharedBranches] : No Shared Branches for : [01] - 002"));
    EXPECT_TRUE(logLines().join("\n").contains("Get Shared Branches Error"));
}

TEST_F(QueueSite, ShareSettingsAreReadBeforeDispatch) {
    QString seen;
    sc_SetHandler("stkms_Process", [&] { seen = sShareSTK + sShareCRD + sShareDEB + sShareVIP; return true; });
    addRow("STKMS");
    tick();
    EXPECT_EQ(seen, "002003004007");
}

TEST_F(QueueSite, TickOutsideWorkingHoursOnlyPauses) {
    sStartTime = "06:00:00";
    sEndTime = "18:00:00";
    struct Case { QTime t; bool works; } cases[] = {
        {QTime(5, 59, 59), false}, {QTime(6, 0, 0), true}, {QTime(18, 0, 1), false},
    };
    for (const auto& c : cases) {
        const qint64 id = addRow("ZZZ");
        site.setNow(QDateTime(QDate(2026, 12, 15), c.t));
        sc_MainTick();
        EXPECT_EQ(status(id) != "0", c.works) << c.t.toString().toStdString();
        if (!c.works) {
            EXPECT_TRUE(logLines().last().endsWith("Server Paused until : 06:00:00"));
        }
    }
}

TEST_F(QueueSite, SelfTriggerRowsFollowTheParameterAcrossMidnight) {
    site.exec(Role::Branch, "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) VALUES ('01','002','SVR','100','5')");
    site.setNow(QDateTime(QDate(2026, 12, 15), QTime(23, 58, 0)));
    sc_MainTick();
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig", "TxTp = 'STKBDT'"), 1);
    site.setNow(QDateTime(QDate(2026, 12, 16), QTime(0, 1, 0)));
    sc_MainTick();
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig", "TxTp = 'STKBDT'"), 1);  // 3 minutes: not due
    site.setNow(QDateTime(QDate(2026, 12, 16), QTime(0, 3, 1)));
    sc_MainTick();
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig", "TxTp = 'STKBDT'"), 2);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT CreateUser FROM SvrTrig WHERE TxTp = 'STKBDT'"), "ZUZUZ");
}
