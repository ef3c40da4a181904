/*
 * Checks the building of SYSAUDIT rows at three levels: the INSERT text that TSysAudit generates,
 * the queuing of that text in SQLMemo1 by WriteSysAudit from the global sAud fields, and the row
 * that reaches the branch table once sg_ExecSQL has run the batch. A row needs company, branch and
 * module code; stamp fields left blank are filled from the clock and from defaults. The audit
 * fields and the batch are globals shared between tests, so a test starts by resetting them or by
 * building a fresh site.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/vtSysAudit.h"
#include "platform/host/Clock.h"
#include "support/TestSite.h"

using namespace SysVoz;
using testsupport::Role;
using vtSysAudit::TSysAudit;

namespace {

// Resets the globals and stops the clock at 2026/07/08 14:15:16 for as long as the object lives.
// It must be a named local: a temporary would be destroyed at once and the clock would run again.
// The destructor releases the clock but leaves the globals as the test left them.
struct AuditClock {
    AuditClock() {
        resetGlobals();
        host::setFixedNow(QDateTime(QDate(2026, 7, 8), QTime(14, 15, 16)));
    }
    ~AuditClock() { host::clearFixedNow(); }
};

// Fills just the three codes that GenerateSQL insists on, so a test adds only the fields it is
// about.
TSysAudit validRow() {
    TSysAudit a;
    a.Prepare();
    a.zCO = "01";
    a.zBranch = "002";
    a.zMODCode = "STK";
    return a;
}

}  // namespace

// ---- The audit record ------------------------------------------------------------------------

TEST(SysAudit, ChecksRunInOrderAndTheLastFailureWins) {
    // The checks don't stop at the first failure; a later one overwrites the result. With company
    // and module both empty the answer is 3, not 1. A blank or a tab counts as empty.
    AuditClock clock;
    struct Case {
        const char* co;
        const char* br;
        const char* mod;
        const char* result;
    } cases[] = {
        {"01", "002", "STK", "0"},
        {"", "002", "STK", "1 - Company Code is Blank"},
        {"01", " ", "STK", "2 - Branch Code is Blank"},
        {"01", "002", "\t", "3 - Module Code is Blank"},
        {"", "002", "", "3 - Module Code is Blank"},
        {"", "", "STK", "2 - Branch Code is Blank"},
    };
    for (const auto& c : cases) {
        TSysAudit a;
        a.Prepare();
        a.zCO = c.co;
        a.zBranch = c.br;
        a.zMODCode = c.mod;
        EXPECT_EQ(a.GenerateSQL().toStdString(), c.result) << c.co << "/" << c.br << "/" << c.mod;
        // The SQL is set exactly when the result is "0", so a caller can't pick up a statement for
        // a row that failed.
        EXPECT_EQ(a.zReturnSQL.isEmpty(), QString(c.result) != "0");
    }
}

TEST(SysAudit, TheInsertAsWritten) {
    AuditClock clock;
    TSysAudit a = validRow();
    a.zFormCode = "STKMST";
    a.zStockCode = "A1";
    a.zFieldName = "INSERT";
    a.zFieldDesc = "INSERT NEW STOCK ITEM";
    a.zOldValue = 12.5;
    ASSERT_EQ(a.GenerateSQL(), "0");
    // The text is compared to the letter, double blanks included. Numbers are written in quotes
    // too: 12.5 becomes '12.5', and the new value, which was not set, becomes '0'.
    EXPECT_EQ(
        a.zReturnSQL.toStdString(),
        "INSERT INTO SYSAUDIT ( [CO], [Branch], [ModCode], [FormCode], [Account], [StockCode], "
        "[LinkCode], [Description1],  [FieldName], [Fielddesc], [Oldtext], [Newtext], "
        "[OldValue], [NewValue], [DTODate],  [DTOTime], [DTOUser], [DTOMacID]    ) VALUES ( "
        "'01','002','STK','STKMST','','A1','','','INSERT','INSERT NEW STOCK ITEM','','',"
        "'12.5','0','2026/07/08','14:15:16','ruZARiZid','00-00-00-00')");
}

TEST(SysAudit, TextsAreCutToTheirColumnsBeforeQuoting) {
    AuditClock clock;
    TSysAudit a = validRow();
    a.zDescription1 = QString(60, u'D');
    // The cut at 25 keeps the quote and drops XYZ; only then is the quote doubled. Doubling first
    // would let the cut fall between the two quotes and leave one that ends the literal too early.
    a.zStockCode = QString(24, u'S') + "'XYZ";  // the quote is the 25th character
    a.zFormCode = "vsBranchInX";
    a.zDTODate = "2025/01/02 extra";
    a.zDTOTime = "01:02:03.456";
    a.zDTOUser = "HEADOFFICE-USER";
    // 23 characters, cut to 20, which drops the last "-77". The date is cut to 10, the time to 8
    // and the user to 10.
    a.zDTOMACID = "00-11-22-33-44-55-66-77";
    ASSERT_EQ(a.GenerateSQL(), "0");
    const QString sql = a.zReturnSQL;
    EXPECT_TRUE(sql.contains("'" + QString(50, u'D') + "'"));
    // Together with the line above this pins the length: 50 letters are there, 51 in a row are
    // not.
    EXPECT_FALSE(sql.contains(QString(51, u'D')));
    EXPECT_TRUE(sql.contains("'" + QString(24, u'S') + "'''"));
    EXPECT_TRUE(sql.contains("'vsBranchIn'"));
    EXPECT_TRUE(sql.endsWith("'2025/01/02','01:02:03','HEADOFFICE','00-11-22-33-44-55-66')"))
        << sql.toStdString();
}

TEST(SysAudit, StampDefaultsAreFilledEvenForAnInvalidRow) {
    AuditClock clock;
    TSysAudit a;
    a.Prepare();
    // Company and branch are missing as well, but the module check comes last and its message is
    // the one returned.
    EXPECT_EQ(a.GenerateSQL(), "3 - Module Code is Blank");
    EXPECT_EQ(a.zDTODate, "2026/07/08");
    EXPECT_EQ(a.zDTOTime, "14:15:16");
    EXPECT_EQ(a.zDTOUser, "ruZARiZid");
    EXPECT_EQ(a.zDTOMACID, "00-00-00-00");
}

// ---- Queuing rows from the audit fields ------------------------------------------------------

TEST(SysAudit, WriteQueuesAfterTheBatchWithoutEmptyingIt) {
    AuditClock clock;
    sCO = "01";
    sBranch = "002";
    // Something must be in the batch already, to show that the audit row is added behind it and
    // does not replace it.
    sg_AddSQL("UPDATE STKMaster SET Description1 = 'X' WHERE StockCode = 'A1'");
    sg_ClearAudit();
    sAudModCode = "STK";
    sAudFieldName = "Description1";
    ASSERT_TRUE(vtSysAudit::WriteSysAudit());
    ASSERT_EQ(SQLMemo1.size(), 2);
    EXPECT_TRUE(SQLMemo1[0].startsWith("UPDATE STKMaster"));
    EXPECT_TRUE(SQLMemo1[1].startsWith("INSERT INTO SYSAUDIT ( [CO]"));
    // The closing " ;" is added on queuing; the text from GenerateSQL ends at the bracket.
    EXPECT_TRUE(SQLMemo1[1].endsWith(") ;"));
}

TEST(SysAudit, ClearedFieldsWithoutModuleFailAndQueueNothing) {
    AuditClock clock;
    sCO = "01";
    sBranch = "002";
    sAudModCode = "STK";
    sAudOldValue = 3;
    // Wipes the module code and the old value set just above. Company and branch are kept in other
    // globals and stay, so the module is the only thing missing.
    sg_ClearAudit();
    EXPECT_TRUE(sAudModCode.isEmpty());
    EXPECT_EQ(sAudOldValue, 0.0);
    EXPECT_FALSE(vtSysAudit::WriteSysAudit());
    EXPECT_TRUE(SQLMemo1.isEmpty());
    EXPECT_EQ(sErrorMsg, "Error Writing SysAudit 3 - Module Code is Blank");
    ASSERT_FALSE(logLines().isEmpty());
    // The logged text has a carriage return before the reason, where sErrorMsg has only a blank.
    EXPECT_TRUE(logLines().last().endsWith("] Error Writing SysAudit \r3 - Module Code is Blank"));
}

TEST(SysAudit, RowReachesTheBranchTableThroughTheBatch) {
    testsupport::TestSite site;
    site.setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0)));
    // The batch is executed on the branch database, so the connection has to be made before
    // sg_ExecSQL is called.
    site.data.Connect_Branch_Vorelan();
    sg_ClearAudit();
    sAudModCode = "STK";
    sAudFormCode = "STKMST";
    sAudStockCode = "O'BRIEN-1";
    // The semicolon must not be taken for the end of the statement, and the quotes and the line
    // break have to be stored as they are.
    sAudDescription1 = "Bread; white 'large'\r\nsliced";
    sAudFieldName = "BuyCostExcl";
    sAudFieldDesc = "BUYING COST EXCLUSIVE";
    sAudOldText = "10";
    sAudNewText = "12.5";
    sAudOldValue = 10;
    sAudNewValue = 12.5;
    ASSERT_TRUE(vtSysAudit::WriteSysAudit());
    // The fields are not cleared in between: the second row keeps the module, the item and the
    // values of the first and changes only the field name and the stamp. The stamp given here must
    // win over the defaults used for the first row.
    sAudFieldName = "AvgCostExcl";
    sAudDTODate = "2026/12/01";
    sAudDTOTime = "08:00:00";
    sAudDTOUser = "HQUSER";
    sAudDTOMacID = "AA-BB";
    ASSERT_TRUE(vtSysAudit::WriteSysAudit());
    // Both queued rows are written by this one call.
    ASSERT_TRUE(sg_ExecSQL(1)) << sErrorMsg.toStdString();

    // The checks below go by position in this list: 6 is FieldName, 12 to 15 are the stamp
    // columns. Inserting a column here shifts them.
    const db::DbResult rows = site.query(
        Role::Branch,
        "SELECT CO, Branch, ModCode, FormCode, StockCode, Description1, FieldName, Fielddesc, "
        "Oldtext, Newtext, OldValue, NewValue, DTODate, DTOTime, DTOUser, DTOMacID "
        "FROM SYSAUDIT ORDER BY RecID");
    ASSERT_EQ(rows.rows.size(), 2);
    auto text = [&](int row, int col) {
        return db::DbField(rows.columns[col].name, rows.rows[row][col], false).asString();
    };
    const QStringList first = {"01",          "002",
                               "STK",         "STKMST",
                               "O'BRIEN-1",   "Bread; white 'large'\r\nsliced",
                               "BuyCostExcl", "BUYING COST EXCLUSIVE",
                               "10",          "12.5",
                               "10",          "12.5",
                               "2026/12/15",  "10:30:00",
                               "ruZARiZid",   "00-00-00-00"};
    for (int c = 0; c < first.size(); ++c)
        EXPECT_EQ(text(0, c), first[c]) << rows.columns[c].name.toStdString();
    EXPECT_EQ(text(1, 6), "AvgCostExcl");
    EXPECT_EQ(text(1, 12), "2026/12/01");
    EXPECT_EQ(text(1, 13), "08:00:00");
    EXPECT_EQ(text(1, 14), "HQUSER");
    EXPECT_EQ(text(1, 15), "AA-BB");
}
