#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/vcWriteTrigger.h"
#include "platform/db/DbError.h"
#include "platform/db/DbFaults.h"
#include "triggers/AppliedRows.h"
#include "triggers/DispatchShared.h"

using namespace SysVoz;

// How a row's handlers run and how what they return becomes the row's outcome.
namespace SysControl {
namespace {

// Runs one handler; an error that escapes it fails the row instead of the rest of the queue.
bool callHandler(const QString& name, bool* ran, bool* escaped) {
    *escaped = false;
    const auto it = handlers().constFind(name);
    *ran = it != handlers().constEnd();
    if (!*ran) return true;
    try {
        return (*it)();
    } catch (const db::EDatabaseError& e) {
        sErrorMsg = QStringLiteral("[") + name + QStringLiteral("] ") + e.message();
    } catch (const std::exception& e) {
        sErrorMsg = QStringLiteral("[") + name + QStringLiteral("] ") + QString::fromUtf8(e.what());
    }
    *escaped = true;
    // Statements the handler queued before it failed must never reach a later row's batch.
    sg_ClearSQL(1);
    sg_ClearSQL(2);
    sg_WriteLog(sErrorMsg);
    sg_CollectError(sErrorMsg);
    return false;
}

void runGrv(QString& rowMessage) {
    sg_WriteLog(QStringLiteral("Processing GRV Document : ") + sTrigDocNo);
    if (!grvWriter()) {
        sg_WriteLog(QStringLiteral("Processing GRV Document :") + sTrigDocNo +
                    QStringLiteral(" -- DONE "));
        return;  // not built: the row ends "9"
    }
    bool written = false;
    const db::FaultWatch watch;
    try {
        // The note records the row in its own commit: its outcome it writes itself.
        written = grvWriter()(sTrigCO, sTrigBranch, sTrigTxTp, sTrigDocNo, vData->Vorelan, true);
    } catch (const std::exception& e) {
        sReturnMsg = QStringLiteral("[TWriteGRV] ") + db::messageOf(e);
        sg_WriteLog(sReturnMsg);
        sg_CollectError(sReturnMsg);
        written = false;
    }
    // A note not written whose record is there now was applied by another writer: its
    // recorded outcome is the row's, as for any row found applied.
    QString recorded, recordedMessage;
    const bool elsewhere =
        !written && !watch.seen() && AppliedRows::ar_Refresh(vData->Vorelan, sTrigRecID) &&
        AppliedRows::ar_Seen(&recorded, &recordedMessage) == AppliedRows::Seen::Applied;
    if (!written && watch.seen()) {
        // A lock or a lost link is not the note's fault: no outcome, the row waits for a later
        // tick.
        sReturnMsg.clear();
        sg_WriteLog(QStringLiteral("Processing GRV Document :") + sTrigDocNo +
                    QStringLiteral(" -- DONE "));
        return;
    }
    if (elsewhere) {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - already applied at the branch : ") + recordedMessage);
        sTrigStatus = recorded;
        sReturnMsg = recordedMessage;
    } else {
        sTrigStatus = written ? QStringLiteral("9") : QStringLiteral("3");
    }
    rowMessage = sReturnMsg;
    vcWriteTrigger::TWriteTrigger w(&vData->RemoteDB, QString::number(sTrigRecID), rowMessage,
                                    sTrigStatus);
    if (w.TrigWrite()) AppliedRows::ar_OutcomeWritten(sTrigRecID);
    sReturnMsg.clear();
    sg_WriteLog(QStringLiteral("Processing GRV Document :") + sTrigDocNo +
                QStringLiteral(" -- DONE "));
}

// Runs one handler of an entry. A handler that returns true having set a status itself keeps
// that status, and its message becomes the row's.
bool runHandler(const QString& name, QString& rowMessage, bool* ran, bool* escaped) {
    const QString before = sTrigStatus;
    const bool ok = callHandler(name, ran, escaped);
    if (ok && *ran && !sTrigStatus.isEmpty() && sTrigStatus != before) rowMessage = sErrorMsg;
    return ok;
}

}  // namespace

int applyEntry(const DispatchEntry& e, QString& rowMessage) {
    bool ran = false, escaped = false;
    int ranHandlers = 0;
    auto failWithText = [&](const QString& handler, bool escapedError) {
        // An escaped error keeps its own text: it names what went wrong.
        const auto own = handlerFailures().constFind(handler);
        if (escapedError)
            rowMessage = sErrorMsg;
        else if (own != handlerFailures().constEnd())
            rowMessage = (*own)();
        else
            rowMessage = e.failure ? e.failure() : sErrorMsg;
        sTrigStatus = QStringLiteral("2");
    };
    switch (e.outcome) {
        case Outcome::FailText:
            for (const QString& h : e.handlers) {
                if (!runHandler(h, rowMessage, &ran, &escaped)) failWithText(h, escaped);
                if (ran) ++ranHandlers;
            }
            break;
        case Outcome::UploadThenPost: {
            bool ok = runHandler(e.handlers[0], rowMessage, &ran, &escaped);
            if (ok) ok = runHandler(e.handlers[1], rowMessage, &ran, &escaped);
            if (!ok) {
                rowMessage = sErrorMsg;
                if (escaped) sTrigStatus = QStringLiteral("2");
            }
            break;
        }
        case Outcome::HandlerMessage:
            callHandler(e.handlers[0], &ran, &escaped);
            if (ran) rowMessage = sErrorMsg;
            if (escaped) sTrigStatus = QStringLiteral("2");
            break;
        case Outcome::GoodsReceived:
            runGrv(rowMessage);
            break;
    }
    return ranHandlers;
}

bool writesItsOwnOutcome(const QString& txTp) {
    for (const auto& e : dispatchTable())
        if (e.outcome == Outcome::GoodsReceived && sc_Matches(e, txTp)) return true;
    return false;
}

}  // namespace SysControl
