// The dispatcher, the record of applied rows and the branch transactions' groups on each engine
// a branch may have: a row applied and recorded in its group's commit, a row whose outcome was
// lost not applied twice, a failed row with no record, a failing row of a group going back
// alone, a record another writer made after the queue read.
#include <gtest/gtest.h>

#include <QDateTime>

#include "data/DataUMod.h"
#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "platform/db/DbError.h"
#include "support/SentCommands.h"
#include "support/StockQueue.h"
#include "support/TestHelpers.h"
#include "triggers/EngineQueue.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using namespace SysControl;
using testsupport::EngineSite;
using testsupport::Role;
using testsupport::SentCommands;
using testsupport::stockQueue;
using C = db::DbConnection::Command;

namespace {

QString log() { return logLines().join(u'\n'); }

// The branch's record of the row: "status|message", "" when there is none.
QString record(EngineSite& site, qint64 id) {
    return site.scalar(Role::Branch, QStringLiteral("SELECT Status || '|' || ReturnMsg FROM "
                                                    "SvrTrigApplied WHERE RecID = %1")
                                         .arg(id));
}

QString column(EngineSite& site, const char* name, qint64 id) {
    return site.scalar(
        Role::HQ,
        QStringLiteral("SELECT %1 FROM SvrTrig WHERE RecID = %2").arg(QLatin1String(name)).arg(id));
}

}  // namespace

// The rows of a group share one branch commit, their records in it, and one head-office
// write-back; the marks of a group's records, once head office holds the outcomes, ride in the
// next group's commit, and only the tick's last marks take a commit of their own.
TEST_P(EngineQueue, TheRowsOfAGroupShareTheBranchCommitAndTheWriteBack) {
    struct Case {
        const char* name;
        int rows, groupRows, groups;
        int headOfficeCalls;  // at most; 0: not judged
    } cases[] = {{"OneGroup", 10, 50, 1, 3 * 10}, {"GroupsOfTwo", 5, 2, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSite& site = fresh();
        const QList<qint64> ids = stockQueue(site, c.rows);
        site.groupRows(c.groupRows);
        const SentCommands sent;
        site.runQueue();
        for (qint64 id : ids)
            EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
        EXPECT_EQ(site.count(Role::Branch, "STKMaster"), c.rows);
        EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", "Status = '9' AND WrittenBack = 'Y'"),
                  c.rows);
        EXPECT_EQ(sent.of("Vorelan", C::Commit), c.groups + 1);
        EXPECT_EQ(sent.of("RemoteDB", C::Commit), c.groups);
        if (c.headOfficeCalls) {
            EXPECT_LE(sent.roundTrips.value("RemoteDB"), c.headOfficeCalls);
        }
    }
}

TEST_P(EngineQueue, OutcomesOfBlankUnknownFailedAndEscapedRows) {
    sc_ClearHandlers();
    sc_SetHandler("stkms_Process", [] {
        sErrorMsg = "item 'X' missing";
        return false;
    });
    sc_SetHandler("stkdep_Process", [] { return false; });
    sc_SetHandler("stkab_Process", []() -> bool { throw db::EFieldNotFound("StockCode"); });
    const qint64 blank = site().addTrigger("   ");
    const qint64 unknown = site().addTrigger("ZZZZZZ");
    const qint64 failed = site().addTrigger("STKMS");
    const qint64 fixedText = site().addTrigger("STKDEP", {{"StockCode", "D1"}});
    const qint64 escaped = site().addTrigger("STKAB");
    const qint64 after = site().addTrigger("STKXYZ");
    site().runQueue();
    EXPECT_EQ(site().triggerStatus(blank), "1");
    EXPECT_EQ(site().triggerMessage(blank), "ERROR - TxTp is Blank");
    EXPECT_EQ(site().triggerStatus(unknown), "9");
    EXPECT_EQ(site().triggerMessage(unknown), "Transaction Successful");
    EXPECT_EQ(site().triggerStatus(failed), "2");
    EXPECT_EQ(site().triggerMessage(failed), "item 'X' missing");
    EXPECT_EQ(site().triggerStatus(fixedText), "2");
    EXPECT_EQ(site().triggerMessage(fixedText), "ERROR - Stock Department NOT processed : D1");
    EXPECT_EQ(site().triggerStatus(escaped), "2");
    EXPECT_TRUE(site().triggerMessage(escaped).contains("StockCode"))
        << site().triggerMessage(escaped).toStdString();
    EXPECT_EQ(site().triggerStatus(after), "9");
    EXPECT_EQ(column(site(), "ProcessUser", after), "SYSTEM");
    EXPECT_EQ(column(site(), "ProcessMacID", after), "00-11-22-33-44-55");
    EXPECT_EQ(column(site(), "RetryCnt", after), "0");
}

TEST_P(EngineQueue, OnlyOwnWaitingRowsOldestFirstTwoHundredATick) {
    QStringList order;
    sc_SetHandler("stkms_Process", [&] {
        order << sTrigStockCode;
        return true;
    });
    const qint64 otherCo = site().addTrigger("STKMS", {{"CO", "02"}});
    const qint64 otherBr = site().addTrigger("STKMS", {{"Branch", "003"}});
    const qint64 done = site().addTrigger("STKMS", {{"Status", "2"}});
    QStringList batch;
    for (int i = 0; i < 250; ++i)
        batch << QString(
                     "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode) VALUES "
                     "('0','01','002','STKMS','%1')")
                     .arg(i);
    site().exec(Role::HQ, batch.join(" ;\r\n"));
    site().runQueue();
    EXPECT_EQ(order.size(), 200);
    EXPECT_EQ(order.first(), "0");
    EXPECT_EQ(order.last(), "199");
    EXPECT_EQ(site().count(Role::HQ, "SvrTrig", "Status = '0' AND CO = '01' AND Branch = '002'"),
              50);
    site().runQueue();
    EXPECT_EQ(order.size(), 250);
    EXPECT_EQ(order.last(), "249");
    EXPECT_EQ(site().triggerStatus(otherCo), "0");
    EXPECT_EQ(site().triggerStatus(otherBr), "0");
    EXPECT_EQ(site().triggerStatus(done), "2");
}

// Head office refuses the outcomes, the plain fallback too: the rows wait there, their change
// and its record committed at the branch, and are left out of the queue reads for a minute.
// Once head office takes outcomes again, each row gets the outcome it had and its change is not
// made a second time, grouped or each row on its own.
TEST_P(EngineQueue, ARowWhoseOutcomeWasLostIsNotAppliedAgain) {
    for (int groupRows : {50, 1}) {
        SCOPED_TRACE(groupRows);
        EngineSite& site = fresh();
        site.groupRows(groupRows);
        const QList<qint64> ids = stockQueue(site, 2);
        site.refuseOutcomes();
        site.runQueue();
        EXPECT_TRUE(log().contains("SQL Error Writing to REMOTE SVRTRIG TABLE"))
            << log().toStdString();
        for (qint64 id : ids) {
            EXPECT_EQ(site.triggerStatus(id), "0");
            EXPECT_EQ(record(site, id), "9|Transaction Successful");
        }
        EXPECT_EQ(site.count(Role::Branch, "STKMaster"), 2);
        site.exec(Role::Branch, "UPDATE STKMaster SET Description1 = 'changed at the branch'");
        site.takeOutcomes();
        site.runQueue();
        for (qint64 id : ids) EXPECT_EQ(site.triggerStatus(id), "0") << "read within its pause";
        site.session().setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 31, 1)));
        site.runQueue();
        for (qint64 id : ids) {
            EXPECT_EQ(site.triggerStatus(id), "9");
            EXPECT_EQ(site.triggerMessage(id), "Transaction Successful");
        }
        EXPECT_EQ(site.count(Role::Branch, "STKMaster", "Description1 = 'changed at the branch'"),
                  2);
        EXPECT_TRUE(
            log().contains("[STKMS] - already applied at the branch : Transaction Successful"))
            << log().toStdString();
    }
}

// A failed row set back to "0" once head office is mended is an operator's retry: it runs
// afresh, whatever it committed before it failed (a repeat of that is safe), and its new outcome
// replaces its record. A "9" is never run twice, and a failure whose write-back was lost gets
// its recorded outcome back without running.
TEST_P(EngineQueue, ARowResetToWaitingRunsAgainOnlyAfterAFailure) {
    struct Case {
        const char* name;
        bool commitsAPart;  // the row commits part of its change before it fails
        bool failsFirst;    // head office lacks the row's data on the first run
        bool outcomeLost;   // head office refuses the first outcome: the row is not reset
        int runs;           // the handler's runs in all
        const char *status, *message;
    } cases[] = {
        {"FailedAndChangedNothing", false, true, false, 2, "9", "Transaction Successful"},
        {"FailedAfterCommittingAPart", true, true, false, 2, "9", "Transaction Successful"},
        {"Done", true, false, false, 1, "9", "Transaction Successful"},
        {"FailureWhoseWriteBackWasLost", true, true, true, 1, "2", "no such item at head office"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSite& site = fresh();
        bool mended = false;
        int runs = 0;
        sc_SetHandler("stkms_Process", [&] {
            ++runs;
            if (c.commitsAPart) {
                sg_AddSQL(QStringLiteral("DELETE FROM SYSParameter WHERE CO = '01' AND Branch = "
                                         "'002' AND ModCode = 'TST'"),
                          QStringLiteral("NEW"));
                sg_AddSQL(
                    QStringLiteral("INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, "
                                   "ParamValue) VALUES ('01', '002', 'TST', '1', 'x')"));
                if (!sg_ExecSQL(1)) return false;
            }
            if (mended || !c.failsFirst) return true;
            sErrorMsg = QStringLiteral("no such item at head office");
            return false;
        });
        const qint64 id = site.addTrigger("STKMS", {{"StockCode", "NOSUCH"}});
        if (c.outcomeLost) site.refuseOutcomes();
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), c.outcomeLost ? "0" : c.failsFirst ? "2" : "9");
        EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", QStringLiteral("RecID = %1").arg(id)),
                  c.commitsAPart || !c.failsFirst ? 1 : 0);
        mended = true;
        if (c.outcomeLost) {
            site.takeOutcomes();
            sc_ForgetParkedRows();  // read again without waiting out the pause
        } else {
            site.exec(Role::HQ,
                      QStringLiteral("UPDATE SvrTrig SET Status = '0' WHERE RecID = %1").arg(id));
        }
        site.runQueue();
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(site.triggerStatus(id), c.status);
        EXPECT_EQ(site.triggerMessage(id), c.message);
        EXPECT_EQ(record(site, id),
                  c.commitsAPart || !c.failsFirst || c.runs == 2
                      ? QString::fromLatin1(c.status) + u'|' + QString::fromLatin1(c.message)
                      : QString());
        EXPECT_EQ(site.count(Role::Branch, "SYSParameter", "ModCode = 'TST'"),
                  c.commitsAPart ? 1 : 0);
    }
}

// The record and the outcome keep the row's texts as they came, and the row is known again by
// its keys: quotes, marks a statement's parameters would have, a message past its column (cut),
// letters beyond ASCII. The first outcome is lost, so the second comes from the record.
TEST_P(EngineQueue, TheRecordAndTheOutcomeKeepTheRowsTextsAsTheyCame) {
    struct Case {
        const char* name;
        QString message, stockCode;
    } cases[] = {
        {"QuotesAndSemicolons", "item 'X' ; it''s gone ;", "A'1"},
        {"MarksOfParameters", "at :price @qty ? $1", ":code"},
        {"PastTheColumn", QString(250, u'm'), "LONG"},
        {"BeyondAscii", QStringLiteral("St\u00fcck f\u00fcr Caf\u00e9"),
         QStringLiteral("CAF\u00c9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSite& site = fresh();
        site.groupRows(50);
        int runs = 0;
        sc_SetHandler("stkms_Process", [&] {
            ++runs;
            sg_AddSQL(QStringLiteral("INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, "
                                     "ParamValue) VALUES ('01', '002', 'TST', '1', 'x')"),
                      QStringLiteral("NEW"));
            if (!sg_ExecSQL(1)) return false;
            sErrorMsg = c.message;
            return false;
        });
        const qint64 id = site.addTrigger("STKMS", {{"StockCode", c.stockCode}});
        const QString kept = c.message.left(200);
        site.refuseOutcomes();
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "0");
        EXPECT_EQ(record(site, id), QStringLiteral("2|") + kept);
        site.takeOutcomes();
        sc_ForgetParkedRows();
        site.runQueue();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_EQ(site.triggerMessage(id), kept);
        EXPECT_EQ(site.count(Role::Branch, "SYSParameter", "ModCode = 'TST'"), 1);
    }
}

// One failing row of a group of twenty goes back to its savepoint alone: it ends "2" and leaves
// nothing at the branch, no record either; the others end "9", each recorded once with its
// outcome, all in one branch commit.
TEST_P(EngineQueue, AFailingRowOfAGroupGoesBackAloneAndTheOthersCommit) {
    const QList<qint64> ids = stockQueue(site(), 20);
    site().refuseItem("A7");
    site().groupRows(50);
    const SentCommands sent;
    site().runQueue();
    for (int i = 0; i < ids.size(); ++i) {
        const QString status = i == 6 ? "2" : "9";
        EXPECT_EQ(site().triggerStatus(ids[i]), status)
            << i << ": " << site().triggerMessage(ids[i]).toStdString();
        EXPECT_EQ(site().count(Role::Branch, "SvrTrigApplied",
                               QStringLiteral("RecID = %1 AND Status = '9'").arg(ids[i])),
                  i == 6 ? 0 : 1)
            << i;
    }
    EXPECT_TRUE(site().triggerMessage(ids[6]).contains("refused_a7"))
        << site().triggerMessage(ids[6]).toStdString();
    EXPECT_EQ(site().count(Role::Branch, "SvrTrigApplied"), 19);
    EXPECT_EQ(site().count(Role::Branch, "STKMaster", "StockCode = 'A7'"), 0);
    EXPECT_EQ(site().count(Role::Branch, "STKBalance", "StockCode = 'A7'"), 0);
    EXPECT_EQ(site().count(Role::Branch, "STKMaster"), 19);
    // The group's commit, and the one that marks the records.
    EXPECT_EQ(sent.of("Vorelan", C::Commit), 1 + 1);
    EXPECT_FALSE(log().contains("one at a time")) << log().toStdString();
}

// Head office refuses the outcome of one row of a group: the others are written one at a time,
// and only that row stays waiting; the branch change stays committed.
TEST_P(EngineQueue, ARefusedOutcomeInAGroupIsWrittenAloneAndOnlyThatRowWaits) {
    const QList<qint64> ids = stockQueue(site(), 3);
    site().refuseOutcomes(ids[1]);
    site().groupRows(50);
    const SentCommands sent;
    site().runQueue();
    EXPECT_EQ(site().triggerStatus(ids[0]), "9");
    EXPECT_EQ(site().triggerStatus(ids[1]), "0");
    EXPECT_EQ(site().triggerStatus(ids[2]), "9");
    EXPECT_EQ(site().count(Role::Branch, "STKMaster"), 3);
    EXPECT_EQ(record(site(), ids[1]), "9|Transaction Successful");
    EXPECT_EQ(sent.of("RemoteDB", C::Commit), 2);  // the two rows written on their own
}

// Another server recorded the row after this one read the queue: the record's key decides
// inside the row's transaction. The row's change goes back with its group, the group's rows run
// again one at a time, and the row gets the outcome the other server recorded; the other row of
// its group is applied once.
TEST_P(EngineQueue, ARowRecordedByAnotherWriterAfterTheQueueReadIsNotAppliedTwice) {
    site().groupRows(2);
    const qint64 first = site().addTrigger("ZZZZZZ");
    site().addTrigger("ZZZZZZ");
    const QList<qint64> items = stockQueue(site(), 2);  // A1, held at the branch, and A2
    const qint64 other = items[0], id = items[1];
    QStringList keys;
    for (const char* name : SvrTrigApplied::kRowKeyColumns) keys << column(site(), name, id);
    const QMap<QString, QString> theirs = {{"RecID", QString::number(id)},
                                           {"TxTp", "STKMS"},
                                           {"CreateDate", column(site(), "CreateDate", id)},
                                           {"CreateTime", column(site(), "CreateTime", id)},
                                           {"Status", "9"},
                                           {"ReturnMsg", "applied by the other server"},
                                           {"RowKey", SvrTrigApplied::sta_RowKey(keys)}};
    bool inserted = false;
    // As the first group's outcomes go to head office, the other server records the row.
    db::DbConnection::setCommandObserver(
        [&](const db::DbConnection& c, db::DbConnection::Command, const QString& sql) {
            if (inserted || c.name() != QLatin1String("RemoteDB") ||
                !sql.contains(QStringLiteral("WHERE RecID = '%1'").arg(first)))
                return;
            inserted = true;
            site().insertRow(Role::Branch, "SvrTrigApplied", theirs);
        });
    site().runQueue();
    db::DbConnection::setCommandObserver({});
    ASSERT_TRUE(inserted);
    // The other server's change is not in this test's branch.
    EXPECT_EQ(site().count(Role::Branch, "STKMaster", "StockCode = 'A2'"), 0);
    EXPECT_EQ(site().triggerStatus(id), "9");
    EXPECT_EQ(site().triggerMessage(id), "applied by the other server");
    EXPECT_EQ(site().triggerStatus(other), "9");
    EXPECT_EQ(record(site(), other), "9|Transaction Successful");
    EXPECT_TRUE(
        log().contains("[STKMS] - already applied at the branch : applied by the other server"))
        << log().toStdString();
}

// A connection fault in a row of a group sends the whole group back: none of its rows has its
// outcome at head office, and a row that committed part of its work must not keep that part
// without its record.
TEST_P(EngineQueue, AConnectionFaultInAGroupLeavesNoneOfItsChanges) {
    site().groupRows(50);
    bool fault = true;
    sc_SetHandler("stkms_Process", [&] {
        if (!testsupport::writeStockCodeParameter()) return false;
        if (sTrigStockCode == QLatin1String("B") && fault)
            throw db::EDatabaseError(QStringLiteral("link lost"), {}, 0, true);
        return true;
    });
    const qint64 a = site().addTrigger("STKMS", {{"StockCode", "A"}});
    const qint64 b = site().addTrigger("STKMS", {{"StockCode", "B"}});
    site().runQueue();
    EXPECT_EQ(site().triggerStatus(a), "0");
    EXPECT_EQ(site().triggerStatus(b), "0");
    EXPECT_EQ(site().count(Role::Branch, "SYSParameter", "ModCode = 'TST'"), 0);
    EXPECT_EQ(site().count(Role::Branch, "SvrTrigApplied"), 0);
    fault = false;
    site().runQueue();
    EXPECT_EQ(site().triggerStatus(a), "9");
    EXPECT_EQ(site().triggerStatus(b), "9");
    EXPECT_EQ(site().count(Role::Branch, "SYSParameter", "ModCode = 'TST' AND ParamNo = 'A'"), 1);
    EXPECT_EQ(site().count(Role::Branch, "SYSParameter", "ModCode = 'TST' AND ParamNo = 'B'"), 1);
}

// One branch, one lock, however its key is spelled: a server started for "002 " while another
// serves "002" is refused, as the data would take both for one branch.
TEST_P(EngineQueue, ABranchKeyWithTrailingBlanksIsTheSameBranchsLock) {
    db::DbConnection& branch = site().session().data.Vorelan;
    site().session().data.Connect_Branch_Vorelan();
    db::DbConnection other(QStringLiteral("Other"));
    other.setConnector(branch.connector());
    other.setConnectString(branch.connectString());
    other.setBaseFolder(branch.baseFolder());
    other.connect();
    site().session().data.CloseALLDatabases(QStringLiteral("N"));
    QString where;
    ASSERT_TRUE(other.takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
    for (const char* spelled : {"002 ", "002   "}) {
        SCOPED_TRACE(spelled);
        sBranch = QString::fromLatin1(spelled);
        QString message;
        EXPECT_EQ(sc_TakeBranchLock(&message), BranchLock::Served);
        EXPECT_TRUE(message.contains("is already served by another server"))
            << message.toStdString();
        sc_ReleaseBranchLock();
    }
    sBranch = QStringLiteral("002");
}

// A head-office value arrives at the branch as its column holds it: every digit of a
// NUMERIC(18,4) on SQL Server (the embedded engine's number column holds a double, the nearest
// one), a DATETIME's milliseconds, a FLOAT's 17 significant digits.
TEST_P(EngineQueue, AValueArrivesAsHeadOfficesColumnHoldsIt) {
    struct Case {
        const char* name;
        const char* column;
        const char* value;
        const char* embedded = nullptr;  // as the embedded engine holds it, where it differs
    } cases[] = {
        {"NumericOfEighteenDigits", "Amount", "12345678901234.5678", "12345678901234.568"},
        {"NegativeNumericOfEighteenDigits", "Vat", "-12345678901234.5678", "-12345678901234.568"},
        {"NumericWithinADoublesDigits", "HandlingFee", "1.5"},
        {"DatetimeWithMilliseconds", "DateCreated", "2026/12/17 10:11:12.347"},
        {"FloatOfSeventeenDigits", "CCYRate", "0.12345678901234568"},
    };
    const bool embedded = QLatin1String(GetParam().name) == QLatin1String("Sqlite");
    QMap<QString, QString> voucher = {
        {"CO", "01"}, {"VoucherBranch", "002"}, {"VoucherNo", "V1"}, {"Status", "O"}};
    for (const Case& c : cases) voucher.insert(c.column, c.value);
    site().insertRow(Role::HQ, "POSVouchers", voucher);
    const qint64 id = site().addTrigger("POSVCA", {{"DocNo", "V1"}});
    site().runQueue();
    ASSERT_EQ(site().triggerStatus(id), "9") << site().triggerMessage(id).toStdString();
    for (const Case& c : cases) {
        EXPECT_EQ(
            site()
                .scalar(Role::Branch,
                        QStringLiteral("SELECT %1 FROM POSVouchers").arg(QLatin1String(c.column)))
                .toStdString(),
            embedded && c.embedded ? c.embedded : c.value)
            << c.name;
    }
}
