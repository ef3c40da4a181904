/*
 * Exercises the trigger queue end to end. A test puts rows with status 0 in head office's SvrTrig,
 * registers handlers by name and runs a tick. The dispatcher matches the row's TxTp to table
 * entries, runs their handlers, then writes a status and ReturnMsg back to the row. Handlers
 * report through their bool result and the shared globals sTrigStatus and sErrorMsg, so many tests
 * check that nothing leaks from one row into another. Handler registrations outlive a single test,
 * so the fixture clears them before each test and resets them afterwards.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "creditors/SysCrdRebates.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "platform/db/DbError.h"
#include "support/TestSite.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using namespace SysControl;
using testsupport::Role;
using testsupport::TestSite;

// Pins which entries a code selects. Some rules accept longer codes: STKMSD runs entry 4 just as
// STKMS does, and DEBRGN runs 49 as well as the 56 that plain DEBR gets. Others need more than
// their stem: POSVC matches nothing, while POSVCD runs 2. Case and blanks count too, so stkms and
// " STKDEP" match nothing, and a trailing blank is accepted in "STKIBC " but not in "STKACU ".
TEST(DispatchTable, CodesRunTheEntriesTheirRulesMatch) {
    struct Case {
        const char* code;
        // Order matters in this comparison: the vector lists entries in the order they are
        // returned, and an empty one means that no rule matches the code.
        QVector<int> entries;
    } cases[] = {
        {"STKMS", {4}},       {"STKMSD", {4}},      {"STKAST", {9, 10}}, {"STKASS", {9, 11}},
        {"DEBRGN", {49, 56}}, {"DEBROT", {51, 56}}, {" STKDEP", {}},     {"STKDEP", {19}},
        {"STKIBC ", {27}},    {"STKACU ", {}},      {"STKACU", {5}},     {"CRDGRP", {72}},
        {"DEBMS", {42}},      {"DEBJX", {53}},      {"STKGRV", {35}},    {"STKRTD", {35}},
        {"stkms", {}},        {"POSCSHX", {1}},     {"DEBPMT", {54}},    {"DEBPXR", {55}},
        {"KVLVPL", {79}},     {"SYSUSA", {88}},     {"ZZZZZZ", {}},      {"STKSN", {25}},
        {"STKSPD", {7}},      {"DEBR", {56}},       {"POSVCAX", {2}},    {"POSVCD", {2}},
        {"POSVC", {}},        {"POSCQUX", {3}},     {"POSCQD", {3}},     {"POSCQ", {}},
        {"SYSREP", {87}},     {"SYSREP ", {}},      {"STKDEP ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(sc_EntriesFor(c.code), c.entries) << c.code;
    // Adding or removing a table entry changes this count, so it has to be updated together with
    // the table.
    EXPECT_EQ(dispatchTable().size(), 89);
}

namespace {

// Gives each test its own TestSite, with one share row for company 01, branch 002, and an empty
// handler registry, so that a test decides what its rows run.
class QueueSite : public ::testing::Test {
  protected:
    // The share row has to exist before a tick, because without it the dispatcher leaves the queue
    // untouched. Its values run from 002 to 007, so a setting read from the wrong column shows up
    // as a different number.
    void SetUp() override {
        sc_ClearHandlers();
        site.exec(Role::Branch,
                  "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
                  "VALUES ('01', '002', '002', '003', '004', '005', '006', '007')");
    }
    void TearDown() override { sc_ResetHandlers(); }

    // Inserts a queue row at head office and returns its id, taken as the highest RecID, which
    // holds while ids ascend and nothing else inserts in between. The defaults fit the share row
    // and status 0 means waiting. Quotes are doubled in txTp alone, so the other arguments must
    // not contain any.
    qint64 addRow(const QString& txTp, const QString& co = "01", const QString& br = "002",
                  const QString& status = "0", const QString& stockCode = "") {
        site.exec(Role::HQ, QString("INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode) "
                                    "VALUES ('%1','%2','%3','%4','%5')")
                                .arg(status, co, br, QString(txTp).replace("'", "''"), stockCode));
        return site.scalar(Role::HQ, "SELECT MAX(RecID) FROM SvrTrig").toLongLong();
    }
    QString status(qint64 id) {
        return site.scalar(Role::HQ,
                           QString("SELECT Status FROM SvrTrig WHERE RecID = %1").arg(id));
    }
    QString message(qint64 id) {
        return site.scalar(Role::HQ,
                           QString("SELECT ReturnMsg FROM SvrTrig WHERE RecID = %1").arg(id));
    }
    // Runs one pass over the queue without the working-hours check and self-trigger rows that
    // sc_MainTick brings in. Both connections must be open before sc_ReadTriggers, and they are
    // closed again afterwards, so a test that needs to look at connection state after the pass
    // cannot use this helper.
    void tick() {
        site.data.Connect_Branch_Vorelan();
        site.data.Connect_HQ_Vorelan();
        sc_ReadTriggers();
        site.data.CloseALLDatabases("N");
    }
    TestSite site;
};

}  // namespace

// An account row runs the account copy, then the contacts refresh whatever the copy returned;
// each failure sets the row's text, so the refresh's failure replaces the copy's.
TEST_F(QueueSite, AnAccountRowRunsBothHandlersAndTheLaterFailureWins) {
    struct Case {
        const char* name;
        bool copyOk, contactsOk;
        const char* status;
        const char* message;
    };
    const Case cases[] = {
        {"BothFail", false, false, "2", "contacts failed"},
        {"CopyFailsContactsRun", false, true, "2", "copy failed"},
        {"ContactsFail", true, false, "2", "contacts failed"},
        {"BothSucceed", true, true, "9", "Transaction Successful"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that the count starts at zero for each case; it must reach 1
        // even where the copy returns false.
        int contactsRan = 0;
        // Both handlers set their text even when they succeed. That is how the BothSucceed case
        // shows that a leftover sErrorMsg is ignored on success: with no status set, the row still
        // gets 9 and the standard text.
        sc_SetHandler("debms_Process", [&] {
            SysVoz::sErrorMsg = "copy failed";
            return c.copyOk;
        });
        sc_SetHandler("debcontacts_Process", [&] {
            ++contactsRan;
            SysVoz::sErrorMsg = "contacts failed";
            return c.contactsOk;
        });
        const qint64 id = addRow("DEBMS");
        tick();
        EXPECT_EQ(contactsRan, 1);
        EXPECT_EQ(status(id), c.status);
        EXPECT_EQ(message(id), c.message);
    }
}

// STKAST selects entries 9 and 10, so the supplier handler and the stock code handler both run.
// The first fails and the second succeeds, and the row must keep status 2 with the supplier text:
// a later success does not wipe out an earlier failure.
TEST_F(QueueSite, OverlappingEntriesAndMessagesCutTo200) {
    int suppliers = 0, codes = 0;
    sc_SetHandler("stkas_Process", [&] {
        ++suppliers;
        return false;
    });
    sc_SetHandler("stkast_Process", [&] {
        ++codes;
        return true;
    });
    sc_SetHandler("stkms_Process", [] {
        // The text is 50 characters over the limit, so the stored message must be exactly the
        // first 200.
        sErrorMsg = QString(250, 'm');
        return false;
    });
    const qint64 ast = addRow("STKAST");
    const qint64 longMsg = addRow("STKMS");
    tick();
    EXPECT_EQ(suppliers, 1);
    EXPECT_EQ(codes, 1);
    EXPECT_EQ(status(ast), "2");
    EXPECT_TRUE(
        message(ast).startsWith("ERROR - Alternate Suppliers NOT processed : \rStock Code : "));
    EXPECT_EQ(message(longMsg), QString(200, 'm'));
}

// The first row fails with a status of its own, 5, which is kept instead of the usual 2. The
// second sets 9 and no text, so its message must be empty; anything else would mean that "posting
// failed" had carried over from the row before.
TEST_F(QueueSite, HandlerStatusAndMessageBelongToTheirOwnRow) {
    sc_SetHandler("SysUploadDoc.sud_Process", [] { return true; });
    sc_SetHandler("SysPOSCSH.sud_Process", [] {
        if (sTrigStockCode == "FAIL") {
            sTrigStatus = "5";
            sErrorMsg = "posting failed";
            return false;
        }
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

// With no share settings for the branch, the tick must leave the row at status 0 so that it can be
// picked up later, and the log has to name the company and branch concerned.
TEST_F(QueueSite, NoShareRowProcessesNothing) {
    site.exec(Role::Branch, "DELETE FROM SysBRShare");
    const qint64 id = addRow("STKMS");
    tick();
    EXPECT_EQ(status(id), "0");
    EXPECT_TRUE(logLines().join("\n").contains(
        "[SysControl-sc_GetSharedBranches] : No Shared Branches for : [01] - 002"));
    EXPECT_TRUE(logLines().join("\n").contains("Get Shared Branches Error"));
}

// A share row that cannot be read, or lacks a column, processes nothing either: the read's text
// is logged and the rows wait.
TEST_F(QueueSite, AnUnreadableShareRowProcessesNothing) {
    struct Case {
        const char* label;
        const char* change;
        // The second case drops a column and has no undo, so it has to stay last. A new case
        // belongs before it and needs a statement that restores the table.
        const char* undo;  // null: the last case
        const char* logged;
    } cases[] = {
        {"share table unreadable", "ALTER TABLE SysBRShare RENAME TO Unread",
         "ALTER TABLE Unread RENAME TO SysBRShare",
         "[SysControl - sc_GetSharedBranches] : SQL Error Reading Host SYSBRSHARE :\rno such "
         "table: SYSBrShare"},
        {"share row without its VIP branch", "ALTER TABLE SysBRShare DROP COLUMN SHVIP", nullptr,
         "[SysControl - sc_GetSharedBranches] : SQL Error Reading Host SYSBRSHARE :\rField "
         "'SHVIP' not found"},
    };
    bool handled = false;
    sc_SetHandler("stkms_Process", [&handled] { return handled = true; });
    // One row serves both cases, since it is expected to remain at 0 throughout.
    const qint64 id = addRow("STKMS");
    for (const auto& c : cases) {
        site.exec(Role::Branch, c.change);
        tick();
        EXPECT_EQ(status(id), "0") << c.label;
        EXPECT_FALSE(handled) << c.label;
        EXPECT_TRUE(logLines().join("\n").contains(c.logged)) << c.label;
        EXPECT_TRUE(logLines().last().contains("Get Shared Branches Error")) << c.label;
        if (c.undo) site.exec(Role::Branch, c.undo);
    }
}

// The handler joins four settings as it sees them at run time: 002 for STK, 003 for CRD, 004 for
// DEB and 007 for VIP. Had the settings been loaded after dispatch, the string would not hold this
// row's values.
TEST_F(QueueSite, ShareSettingsAreReadBeforeDispatch) {
    QString seen;
    sc_SetHandler("stkms_Process", [&] {
        seen = sShareSTK + sShareCRD + sShareDEB + sShareVIP;
        return true;
    });
    addRow("STKMS");
    tick();
    EXPECT_EQ(seen, "002003004007");
}

// Checks the edges of the 06:00:00 to 18:00:00 window: one second before opening pauses, the
// opening second itself works, and one second after closing pauses again.
TEST_F(QueueSite, TickOutsideWorkingHoursOnlyPauses) {
    sStartTime = "06:00:00";
    sEndTime = "18:00:00";
    struct Case {
        QTime t;
        bool works;
    } cases[] = {
        {QTime(5, 59, 59), false},
        {QTime(6, 0, 0), true},
        {QTime(18, 0, 1), false},
    };
    for (const auto& c : cases) {
        // The code matches no entry, so no handler is needed: a processed row simply leaves status
        // 0. Each case looks at its own new row, because the one left waiting by a paused tick may
        // be taken by a later tick.
        const qint64 id = addRow("ZZZ");
        site.setNow(QDateTime(QDate(2026, 12, 15), c.t));
        sc_MainTick();
        EXPECT_EQ(status(id) != "0", c.works) << c.t.toString().toStdString();
        if (!c.works) {
            EXPECT_TRUE(logLines().last().endsWith("Server Paused until : 06:00:00"));
        }
    }
}

// The interval is 5 minutes. The first tick, at 23:58:00, writes a row at once. At 00:01:00 only 3
// minutes have passed, so nothing is added; at 00:03:01 it is 5 minutes and 1 second, so a second
// row appears. Elapsed time has to take the date into account, as the time of day alone would go
// backwards at midnight. These rows are written to the branch's SvrTrig, not head office's.
TEST_F(QueueSite, SelfTriggerRowsFollowTheParameterAcrossMidnight) {
    site.exec(Role::Branch,
              "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) VALUES "
              "('01','002','SVR','100','5')");
    site.setNow(QDateTime(QDate(2026, 12, 15), QTime(23, 58, 0)));
    sc_MainTick();
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig", "TxTp = 'STKBDT'"), 1);
    site.setNow(QDateTime(QDate(2026, 12, 16), QTime(0, 1, 0)));
    sc_MainTick();
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig", "TxTp = 'STKBDT'"), 1);  // 3 minutes: not due
    site.setNow(QDateTime(QDate(2026, 12, 16), QTime(0, 3, 1)));
    sc_MainTick();
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig", "TxTp = 'STKBDT'"), 2);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT CreateUser FROM SvrTrig WHERE TxTp = 'STKBDT'"),
              "ZUZUZ");
}

// Makes every handler fail with the same text, so that any message differing from "handler text"
// must come from the entry itself. STKAST and STKASS also run the alternate suppliers entry, and
// the expected text is that of the later entry.
TEST_F(QueueSite, FixedFailureTextsNameTheRightFields) {
    for (const QString& name : sc_HandlerNames())
        sc_SetHandler(name, [] {
            sErrorMsg = "handler text";
            return false;
        });
    // Must follow the loop, which has just registered crdrb_Process without a failure function.
    // Registering the name again with one makes the row take its message from there.
    sc_SetHandler(
        "crdrb_Process",
        [] {
            sErrorMsg = "handler text";
            return false;
        },
        &SysCrdRebates::crdrb_Failure);
    // The text is shared between tests. Emptied here, it gives CRDRB an empty message, which also
    // shows that "handler text" is not used as a fallback when the failure function returns
    // nothing.
    SysCrdRebates::crdrb_ErrorMsg.clear();
    // Each column has a different value, so the expected text reveals which column a message
    // reads. STKPR, for instance, puts LinkCode first and StockCode second: "Prop.No : LC2 -
    // Prop.Code : SC1".
    const QMap<QString, QString> fields = {
        {"StockCode", "SC1"}, {"LinkCode", "LC2"}, {"Account", "AC3"},    {"DocNo", "DN4"},
        {"Text1", "T15"},     {"Text2", "T26"},    {"SubAccount", "SA7"}, {"Description1", "DE8"}};
    struct Case {
        const char* code;
        const char* text;
    } cases[] = {
        {"STKACU", "ERROR - Update Stock Master Avg.Costs NOT processed : "},
        {"STKLCU", "ERROR - Update Stock Master Last.Costs NOT processed : "},
        {"STKAB", "ERROR - Alternate Barcode NOT processed : \rStock Code : SC1 - Link Code : LC2"},
        {"STKAS",
         "ERROR - Alternate Suppliers NOT processed : \rStock Code : SC1 - Link Code : LC2"},
        {"STKAST",
         "ERROR - Alternate Stock Codes NOT processed : \rStock Code : SC1 - Link Code : LC2"},
        {"STKASS",
         "ERROR - Associated Stock Items NOT processed : \rStock Code : SC1 - Link Code : LC2"},
        {"STKBOM",
         "ERROR - Bill Of Material Items NOT processed : \rStock Code : SC1 - BOM Code : LC2"},
        {"STKSIZ", "ERROR - Size Items NOT processed : \rStock Code : SC1 - Link Code : LC2"},
        {"STKC0", "ERROR - Stock Category 0 NOT processed : SC1"},
        {"STKC1", "ERROR - Stock Category 1 NOT processed : SC1"},
        {"STKC2", "ERROR - Stock Category 2 NOT processed : SC1"},
        {"STKC3", "ERROR - Stock Category 3 NOT processed : SC1"},
        {"STKC4", "ERROR - Stock Category 4 NOT processed : SC1"},
        {"STKDEP", "ERROR - Stock Department NOT processed : SC1"},
        {"STKSD", "ERROR - Stock Sub-Department NOT processed : \rDept : SC1 - Sub-Dept : LC2"},
        {"STKPS", "ERROR - Stock Pack Size NOT processed : SC1"},
        {"STKPR", "ERROR - Stock Properties NOT processed : \rProp.No : LC2 - Prop.Code : SC1"},
        {"STKVR", "ERROR - Stock Variants NOT processed : SC1"},
        {"STKVX", "ERROR - Stock Variants Promotion NOT processed : DN4"},
        {"STKSN", "ERROR - Stock Season NOT processed : SC1"},
        {"STKXB", "ERROR - Deal Sheet updates NOT processed : DN4"},
        {"STKSRA", "ERROR - Stock : Account Returns Pre-Authorisation NOT processed : AC3"},
        {"STKBRD", "ERROR - Stock : Product Brands Master file NOT processed : AC3"},
        {"STKUOM", "ERROR - Stock : Unit of Measure Master file NOT processed : AC3"},
        {"STKUMC", "ERROR - Stock : Unit of Measure Conversion file NOT processed : AC3"},
        {"STKPCT", "ERROR - Stock : Product Containers Master file NOT processed : AC3"},
        {"STKPKG", "ERROR - Stock : Product Packages Master file NOT processed : AC3"},
        {"DEBPA", "ERROR - Debtors : Account Sale Pre-Authorisation NOT processed : AC3"},
        {"DEBPR", "ERROR - Debtors : Account Returns Pre-Authorisation NOT processed : AC3"},
        {"DEBDL", "ERROR - Debtors : Debtors Deals NOT processed : AC3 - SC1"},
        {"DEBJ", "ERROR - Debtors : Debtors JOURNAL NOT processed : AC3 - SC1"},
        {"DEBR", "ERROR - Debtors : Debtors Refund NOT processed : AC3 - SC1"},
        {"CRDMS", "ERROR - Creditors : Master File NOT processed : AC3"},
        {"CRDAT", "ERROR - Creditors : Additional Terms NOT processed : AC3"},
        {"CRDBR", "ERROR - Creditors : Branch/Purchasing Data NOT processed : AC3"},
        {"CRDAC", "ERROR - Creditors : Additional Contacts NOT processed : AC3"},
        {"CRDCA", "ERROR - Creditors : Category NOT processed : SC1"},
        {"CRDGRP", "ERROR - Creditors : Groups NOT processed : SC1"},
        {"CRDCT", "ERROR - Creditors : Claim Types/Reasons NOT processed : SC1"},
        {"CRDRB", ""},  // the rebate codes' own message, empty here
        {"CRDSR", "ERROR - Creditors : Statement Recon Reasons NOT processed : SC1"},
        {"CRDRS", "ERROR - For Scale Rebates : T15"},
        {"KVLVPL", "ERROR - VIP Progress Levels Was Not Processed"},
        {"GLGMST", "ERROR - GLGAccMaster Not Processed"},
        {"GLGCAT", "ERROR - GLGAccCategory Not Processed"},
        {"DEBDSP", "ERROR - SysBRDispatch Not Processed"},
        {"DEBDSR", "ERROR - SysBRDispatch Not Processed"},
        {"SYSUSR", "ERROR - For System User : T15"},
        {"SYSUSG", "ERROR - User Group : T15"},
    };
    // All rows are queued first and handled in a single tick, so each message must also be built
    // from its own row's entry. The map leads from a row id back to its case; the pointers stay
    // valid because the array outlives the map.
    QMap<qint64, const Case*> rows;
    for (const Case& c : cases) rows.insert(site.addTrigger(c.code, fields), &c);
    tick();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        EXPECT_EQ(status(it.key()), "2") << it.value()->code;
        EXPECT_EQ(message(it.key()).toStdString(), it.value()->text) << it.value()->code;
    }
}

// Two failing handlers set the same sErrorMsg. The one registered with a failure function has its
// own wording stored, while CRDXA, registered without one, falls back to sErrorMsg. The shared
// rebate text is cleared at the end so that later tests do not see it.
TEST_F(QueueSite, AHandlerThatWordsItsOwnFailureRegistersItWithItsEntry) {
    sc_SetHandler(
        "crdrb_Process",
        [] {
            SysCrdRebates::crdrb_ErrorMsg = "Rebate code RB1 is not on file";
            sErrorMsg = "handler text";
            return false;
        },
        &SysCrdRebates::crdrb_Failure);
    sc_SetHandler("crdxa_Process", [] {
        sErrorMsg = "handler text";
        return false;
    });
    const qint64 rebate = site.addTrigger("CRDRB");
    const qint64 other = site.addTrigger("CRDXA");
    tick();
    EXPECT_EQ(status(rebate), "2");
    EXPECT_EQ(message(rebate), "Rebate code RB1 is not on file");
    EXPECT_EQ(message(other), "handler text");
    SysCrdRebates::crdrb_ErrorMsg.clear();
}

// On success, the status a handler sets decides what is stored. With a status, that status and the
// message are kept as they are, even if the message is empty or the status is 5. Without one, the
// row gets 9 and "Transaction Successful", and the handler's text is dropped.
TEST_F(QueueSite, AHandlerThatSetsAStatusAndSucceedsKeepsItWithItsMessage) {
    struct Case {
        const char* name;
        const char* code;
        const char* handler;
        const char* status;
        const char* msg;
        const char* wantStatus;
        const char* wantMsg;
    } cases[] = {
        {"posting done with its message", "POSCSH", "SysPOSCSH.sud_Process", "9",
         "Transactions Successfull", "9", "Transactions Successfull"},
        {"dispatch rejection", "DEBDSR", "sysbddspr_Process", "5", "NO STKMaster Record Found", "5",
         "NO STKMaster Record Found"},
        {"status and no message", "POSCSH", "SysPOSCSH.sud_Process", "9", "", "9", ""},
        {"message and no status", "STKMS", "stkms_Process", "", "a note only", "9",
         "Transaction Successful"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sc_ClearHandlers();
        // Leaves a text behind on purpose. For the POSCSH case with status 9 and no message, the
        // stored message must be empty, so this text must not reach the row.
        sc_SetHandler("SysUploadDoc.sud_Process", [] {
            sErrorMsg = "left by the upload";
            return true;
        });
        sc_SetHandler(c.handler, [&] {
            sTrigStatus = c.status;
            sErrorMsg = c.msg;
            return true;
        });
        const qint64 before =
            addRow("STKMS");  // a row of its own before: its text must not carry over
        // Registered after the first row is added because it needs that row's id. In the last case
        // c.handler is also stkms_Process, so this registration replaces the one above; the final
        // lines therefore repeat the case's own status and message.
        sc_SetHandler("stkms_Process", [&] {
            if (sTrigRecID == before) {
                sErrorMsg = "the row before";
                return true;
            }
            sTrigStatus = c.status;
            sErrorMsg = c.msg;
            return true;
        });
        const qint64 id = addRow(c.code);
        tick();
        EXPECT_EQ(status(id), c.wantStatus);
        EXPECT_EQ(message(id), c.wantMsg);
        EXPECT_EQ(message(before), "Transaction Successful");
    }
}

TEST_F(QueueSite, ALockedDatabaseLeavesTheRowWaitingAndEndsTheTick) {
    // Short timeouts make a locked database fail quickly, so the test does not sit through a long
    // wait for a lock that is released only after the tick.
    site.data.Vorelan.setBusyTimeout(200);
    site.data.RemoteDB.setBusyTimeout(200);
    for (Role r : {Role::Branch, Role::HQ}) {  // the other writer waits no longer either
        site.conn(r).setBusyTimeout(200);
        site.conn(r).connect();
    }
    // Outcomes go to head office after their group's branch commit: the rows of the group are
    // handled before head office turns out to be locked.
    // The next tick handles again what the branch did not commit.
    struct Case {
        const char* name;
        Role locked;
        QStringList handled;
        QStringList again;
    } cases[] = {
        {"branch locked while the row writes", Role::Branch, {"A"}, {"A", "B"}},
        {"head office locked at the write-back", Role::HQ, {"A", "B"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        site.exec(Role::HQ, "DELETE FROM SvrTrig");
        // Emptied for each case; otherwise the connection fault from the first case would satisfy
        // the check in the second.
        ErrorList.clear();
        QStringList order;
        bool lock = true;
        sc_SetHandler("stkms_Process", [&] {
            order << sTrigStockCode;
            // Only row A takes the lock, and only in the first tick. Row B, and both rows once
            // lock is false, just record that they ran and succeed.
            if (sTrigStockCode != "A" || !lock) return true;
            site.conn(c.locked).startTransaction();  // another writer holds the database
            if (c.locked == Role::HQ) return true;
            // With the branch held by the other connection, this write fails and its false result
            // is returned. The tick must then stop before B and leave A at 0, rather than
            // recording a failure that A's data did not cause.
            sg_AddSQL(
                "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) "
                "VALUES ('01', '002', 'TST', '1', 'x')",
                "NEW");
            return sg_ExecSQL(1);
        });
        const qint64 a = addRow("STKMS", "01", "002", "0", "A");
        const qint64 b = addRow("STKMS", "01", "002", "0", "B");
        tick();
        // Releases the lock so that the next tick can write; the statuses are read after this as
        // well.
        site.conn(c.locked).rollback();
        EXPECT_EQ(order, c.handled);
        EXPECT_EQ(status(a), "0");
        EXPECT_EQ(status(b), "0");
        EXPECT_TRUE(ErrorList.join("\n").contains("Connection fault"))
            << ErrorList.join("\n").toStdString();
        lock = false;
        tick();
        // For the branch lock, the order becomes A, A, B, because nothing was committed and both
        // rows still have to run. For the head office lock it stays A, B: the branch work is
        // already committed, so only the outcomes are written and no handler runs twice.
        EXPECT_EQ(order, c.handled + c.again);
        EXPECT_EQ(status(a), "9");
        EXPECT_EQ(status(b), "9");
    }
}

// A refusal caused by the message itself would come back on each retry, so the outcome is replaced
// by one that can be stored. The replacement quotes the database's reason but not the refused
// text, and so passes the trigger that rejects "odd value".
TEST_F(QueueSite, AnOutcomeRefusedForItsDataIsReplacedSoTheQueueMoves) {
    site.exec(
        Role::HQ,
        "CREATE TRIGGER RefuseOdd BEFORE UPDATE ON SvrTrig WHEN NEW.ReturnMsg LIKE '%odd value%' "
        "BEGIN SELECT RAISE(ABORT, 'refused by head office'); END");
    int runs = 0;
    sc_SetHandler("stkms_Process", [&] {
        ++runs;
        // The NUL row puts a zero character inside its message, a second kind of awkward text.
        // Only its status is checked, not how the message is stored.
        sErrorMsg =
            sTrigStockCode == "NUL" ? QString("bad") + QChar(0) + "value" : QString("an odd value");
        return false;
    });
    const qint64 odd = addRow("STKMS", "01", "002", "0", "ODD");
    const qint64 nul = addRow("STKMS", "01", "002", "0", "NUL");
    const qint64 after = addRow("ZZZZZZ");
    tick();
    // The second tick shows that the rows are finished: runs stays at 2, one for each failing row,
    // and the unmatched row behind them has reached 9.
    tick();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(status(odd), "2");
    EXPECT_TRUE(
        message(odd).startsWith("ERROR - Outcome could not be written : refused by head office"))
        << message(odd).toStdString();
    EXPECT_EQ(status(nul), "2");
    EXPECT_EQ(status(after), "9");
}

// An interval that is not a number must neither stop the tick nor create self-trigger rows. The
// warning is tied to the value: "five" is logged once over two ticks, changing it to "six" logs a
// second warning, and changing it to 5 gets the first STKBDT row written.
TEST_F(QueueSite, ABadSelfTriggerIntervalIsLoggedOnceAndRowsStillRun) {
    site.exec(Role::Branch,
              "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) VALUES "
              "('01','002','SVR','100','five')");
    int runs = 0;
    sc_SetHandler("stkms_Process", [&] {
        ++runs;
        return true;
    });
    // Counts over the whole log so far, so the expected numbers are running totals: 1 after two
    // ticks with "five", then 2 after "six".
    auto warnings = [] { return logLines().filter("(module parameter SVR/100)").size(); };
    for (int i = 0; i < 2; ++i) {
        const qint64 id = addRow("STKMS");
        EXPECT_NO_THROW(sc_MainTick());
        EXPECT_EQ(status(id), "9");
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig", "TxTp = 'STKBDT'"), 0);
    site.exec(Role::Branch, "UPDATE SYSParameter SET ParamValue = 'six' WHERE ModCode = 'SVR'");
    sc_MainTick();
    EXPECT_EQ(warnings(), 2);
    site.exec(Role::Branch, "UPDATE SYSParameter SET ParamValue = '5' WHERE ModCode = 'SVR'");
    sc_MainTick();
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig", "TxTp = 'STKBDT'"), 1);
}

// A misspelt name is rejected at registration; accepted, it would give a handler that no entry
// calls. The registry is process-wide and this test has no fixture, so it clears and resets it
// itself.
TEST(HandlerRegistration, RefusesANameNoEntryRuns) {
    sc_ClearHandlers();
    EXPECT_THROW(sc_SetHandler("stkmz_Process", [] { return true; }), std::invalid_argument);
    EXPECT_NO_THROW(sc_SetHandler("stkms_Process", [] { return true; }));
    sc_ResetHandlers();
}

TEST(HandlerRegistration, EveryHandlerTheTableNamesIsRegistered) {
    sc_ResetHandlers();
    // Names are collected rather than checked one at a time, so a failure lists all the handlers
    // that are missing at once.
    QStringList missing;
    for (const QString& name : sc_HandlerNames())
        if (!sc_HasHandler(name)) missing << name;
    EXPECT_EQ(missing, QStringList{});
}

// The replacement writer throws instead of returning false. The row then ends with status 3, not
// the 2 of an ordinary failure, and the error text must turn up in three places: the row's
// message, ErrorList and the log.
TEST_F(QueueSite, AnErrorEscapingTheNoteWriterIsLoggedAndCollected) {
    sc_SetGrvWriter([](const QString&, const QString&, const QString&, const QString&,
                       db::DbConnection&, bool) -> bool { throw db::EFieldNotFound("GRVQty"); });
    const qint64 id = site.addTrigger("STKGRV", {{"DocNo", "G7"}});
    tick();
    EXPECT_EQ(status(id), "3");
    EXPECT_TRUE(message(id).contains("GRVQty")) << message(id).toStdString();
    EXPECT_TRUE(ErrorList.join("\n").contains("GRVQty")) << ErrorList.join("\n").toStdString();
    EXPECT_TRUE(logLines().join("\n").contains("[TWriteGRV] Field 'GRVQty' not found"));
}

TEST_F(QueueSite, AnErrorThatEndsTheDispatchLeavesNoGroupOpenAtTheBranch) {
    // A queue read without a column the dispatcher copies fails inside the row's group.
    site.exec(Role::HQ, "ALTER TABLE SvrTrig DROP COLUMN CreateMacID");
    addRow("STKMS");
    sc_SetHandler("stkms_Process", [] { return true; });
    // Connects by hand instead of calling tick(), which would close the databases before the group
    // and transaction state could be checked. A group left open here would still hold unfinished
    // branch work after the dispatch had ended, so both checks must come before the close.
    site.data.Connect_Branch_Vorelan();
    site.data.Connect_HQ_Vorelan();
    sc_ReadTriggers();
    EXPECT_TRUE(ErrorList.join("\n").contains("SQL Error reading SVRTRIG"))
        << ErrorList.join("\n").toStdString();
    EXPECT_FALSE(site.data.Vorelan.inGroup());
    EXPECT_FALSE(site.data.Vorelan.inTransaction());
    site.data.CloseALLDatabases("N");
}
