#pragma once

// What the dispatcher's units in src/triggers share among themselves: the handler registry, the
// queue's state from tick to tick, and the write-back of outcomes. Callers outside the folder
// use SysControl.h.

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

#include "data/SqlValues.h"
#include "platform/db/DbBatch.h"
#include "triggers/SysControl.h"

namespace db {
class DbQuery;
class FaultWatch;
}  // namespace db

namespace SysControl {

inline QString q(const QString& v) { return SqlValues::quote(v); }

// The registry the program fills at start-up (DispatchTable.cpp).
QHash<QString, Handler>& handlers();
// The failure texts handlers register with themselves, in place of their entry's.
QHash<QString, std::function<QString()>>& handlerFailures();
GrvWriter& grvWriter();

// The outcome rules (OutcomeRules.cpp).
// Returns how many handlers of a failure-text entry ran: a row that fails after more than one
// of them ran must not keep what the others changed.
int applyEntry(const DispatchEntry& e, QString& rowMessage);
// A goods-received note writes its outcome to head office itself: it runs outside a group.
bool writesItsOwnOutcome(const QString& txTp);

// The write-back and parking (WriteBack.cpp).
// Rows whose outcome head office refused, the plain fallback too (a permission refusal, say):
// kept out of the queue reads for a pause that doubles with each refusal, up to 10 minutes, so
// that the rows behind them move. They stay waiting at head office and are handled again when
// their pause is over, as any row whose outcome was not written. In memory only: after a restart
// they are read at once.
struct Parked {
    int refusals = 0;
    QDateTime until;
};

// What the queue keeps from one tick to the next.
struct QueueState {
    int written = 0;  // outcomes written back since the last queue read
    bool backlog = false;
    bool empty = false;           // the last queue read found no waiting row
    QMap<qint64, Parked> parked;  // by RecID
    int parkedNow = 0;            // rows parked since the last queue read
    // The row's outcome could not be written for a cause in the data (a value the statement
    // refuses): the row gets a plain outcome that says so, so that it leaves the queue.
    QString writeBackError;
};
extern QueueState g_queue;

// A failure whose cause is the connection (locked, busy, lost link) or the storage (a full disk)
// is not the row's: the row keeps "0", the tick ends, and a later tick handles the row again on
// a fresh connection.
void connectionFault(const QString& what, const db::FaultWatch& watch);
// The queue read's condition that leaves out the rows still in their pause: one line per run of
// consecutive RecIDs. Rows whose pause ended long ago are forgotten.
QStringList parkedCondition();
// Writes the row's outcome; false when the tick must end (the connection failed).
bool writeBack(const QString& status, const QString& message);
// The outcome's statement, shaped: its values apart from its text.
db::Shaped writeStatusStatement(const QString& Status, const QString& Message, qint64 RecID);

// A row whose outcome waits for its group's branch commit.
struct Pending {
    int row = 0;  // position in the queue read
    qint64 recId = 0;
    QString txTp, status, message;
    db::Shaped statement;
};

// Writes the outcome of a row that waited for its group; false when the tick must end.
bool writePending(const Pending& p);
// The outcomes of a committed group, in one head-office transaction. When head office refuses
// it, the outcomes go one at a time, so one refused outcome holds back no other.
bool writeGroup(const std::vector<Pending>& done);

// The queue read (QueueRead.cpp).
// The row in hand of the queue read becomes the trigger row handlers read.
void readTriggerRow(const db::DbQuery& rows, SysVoz::TriggerRow& row);

}  // namespace SysControl
