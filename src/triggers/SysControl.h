#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "data/TriggerContract.h"

namespace db {
class DbConnection;
}

// The trigger queue reader, the dispatcher and the outcome write-back.
namespace SysControl {

enum class Match { First4, First5, First6, Exact, Trimmed };

// How a handler's result becomes the row's outcome. Whatever the rule, a handler that returns
// true having set a status itself keeps that status, with its sErrorMsg as the row's message.
enum class Outcome {
    FailText,  // false: status "2" and the entry's failure text; several handlers run in turn,
               // each whatever the one before returned, a later failure's text replacing one before
    UploadThenPost,  // upload first, then the posting; the handlers set their own status
    HandlerMessage,  // voucher and cheque: the row's message is the handler's, whatever it returned
    GoodsReceived,   // goods-received note: the writer's outcome, written through TWriteTrigger
};

struct DispatchEntry {
    int number;
    QStringList codes;
    Match match;
    QStringList handlers;  // entry names, e.g. "stkms_Process"
    Outcome outcome;
    std::function<QString()> failure;  // empty: the handler's own sErrorMsg
};

// The whole vocabulary of trigger codes, in the order of the tests.
const QVector<DispatchEntry>& dispatchTable();
bool sc_Matches(const DispatchEntry& e, const QString& txTp);
// Numbers of the entries a code runs, in table order.
QVector<int> sc_EntriesFor(const QString& txTp);

// A handler entry: no arguments, reads TriggerRow, leaves its message in sErrorMsg.
using Handler = SysVoz::TriggerHandler;
// The goods-received-note writer: (CO, Branch, TxTp, DocNo, branch connection, whether the row's
// record commits with the note) -> written; it leaves its message in sReturnMsg.
using GrvWriter = std::function<bool(const QString&, const QString&, const QString&, const QString&,
                                     db::DbConnection&, bool)>;

// The program registers its handlers at start-up; the dispatcher never reaches up for them.
// Entries whose handler is not registered do nothing, so their rows end "9". A name that no
// entry of the table runs is refused (std::invalid_argument): it would never be called. A
// handler that words its own failure gives `failure`, which then stands for its entry's text.
void sc_SetHandler(const QString& name, Handler h, std::function<QString()> failure = {});
// Every handler name the table runs, in table order, each once.
QStringList sc_HandlerNames();
void sc_SetGrvWriter(GrvWriter w);
void sc_ClearHandlers();  // drops every registered handler (tests)
bool sc_HasHandler(const QString& name);

void sc_ProcessTriggers();
bool sc_WriteTriggerStatus(const QString& Status, const QString& Message, qint64 RecID);
void sc_ReadTriggers();
// The rows of a tick share branch transactions of up to this many rows or milliseconds (tills
// writing to the branch wait at most that long); their outcomes go to head office together,
// after the branch commit. 1 row: every row on its own. The configuration file may set them.
inline constexpr int kGroupRowsDefault = 50;
inline constexpr int kGroupMillisDefault = 250;
struct GroupLimits {
    int rows = kGroupRowsDefault;
    int millis = kGroupMillisDefault;
};
void sc_SetGroupLimits(const GroupLimits& limits);
GroupLimits sc_GroupLimits();
// True once after a queue read that came back full (200 rows) and whose rows got outcomes
// written: more are waiting, so the next tick starts at once.
bool sc_TakeBacklog();
// The same, without taking it.
bool sc_BacklogWaiting();
// True once after a queue read that found no waiting row.
bool sc_TakeQueueEmpty();
// Trigger rows of one queue read, oldest first.
inline constexpr int kQueueRead = 200;
bool sc_GetSharedBranches();
// A row whose outcome head office refused, the fallback too, is left out of the queue reads for a
// growing pause (1, 2, 4 ... up to 10 minutes). Forgets every such row (tests: a fresh site).
void sc_ForgetParkedRows();

}  // namespace SysControl
