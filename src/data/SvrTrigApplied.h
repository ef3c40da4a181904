#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "platform/db/DbBatch.h"

namespace db {
class DbConnection;
class DbQuery;
}  // namespace db

// The branch's record of the head-office trigger rows it applied. A row whose outcome could not
// be written back after its branch change committed is read from the queue again; the record,
// written in the same branch transaction as the change, tells the dispatcher that the change is
// there already, and which outcome to write back instead of applying it a second time.
namespace SvrTrigApplied {

inline constexpr const char* kTable = "SvrTrigApplied";
inline constexpr int kRetentionDaysDefault = 30;
// Records older than this many days are removed (the configuration file may set it).
extern int sta_RetentionDays;

// The columns of the head-office row that, with RecID, code and creation date and time, name
// it: two rows queued in the same second under a RecID used before differ in these. Every key
// of the row that a handler reads is one (Description1 is the invoice's source branch of a
// dispatch request).
inline constexpr const char* kRowKeyColumns[] = {
    "CO",    "Branch",    "StockCode", "LinkCode", "Account", "SubAccount",
    "DocNo", "PriceCode", "Text1",     "Text2",    "Text3",   "Description1"};
// Records made before Description1 was a key hash the columns in front of it.
inline constexpr int kEarlierKeyColumns = 11;

// One applied trigger row: head office's keys of it and the outcome written back. rowKey is a
// hash of the row's key columns (empty in a record of the earlier layout); earlierKey, of a row
// read from the queue, the hash its record had before Description1 was a key. writtenBack is
// "Y" once head office holds the outcome. A record has the branch's date and time of its
// writing (appliedDate, appliedTime); a head-office row, the status and message it holds and
// the date and time of its last write-back (processDate, processTime), which a reset to "0"
// leaves as they were.
struct Applied {
    qint64 recId = 0;
    QString txTp, createDate, createTime, rowKey, earlierKey;
    QString status, message, writtenBack;
    QString appliedDate, appliedTime, processDate, processTime;
};

// The hash of a row's key columns, in the order of kRowKeyColumns.
QString sta_RowKey(const QStringList& keys);

// The table's statements for an engine: the embedded one, or SQL Server through ODBC (plain
// SQL that the PostgreSQL stand-in of the tests takes as it stands). The look-up finds the table
// as the statements do: SQL Server's OBJECT_ID and COL_LENGTH (the stand-in reads them through
// its search path).
QString sta_ExistsQuery(bool embedded);
QString sta_CreateBatch(bool embedded);

// Creates the table when the branch database lacks it. Throws EDatabaseError.
// True when it gave a table of the earlier layout the columns it lacked: its records are not
// marked yet.
bool sta_EnsureTable(db::DbConnection& branch);

// The records of these RecIDs (the rows of one queue read), by RecID. Throws EDatabaseError.
QHash<qint64, Applied> sta_Find(db::DbConnection& branch, const QList<qint64>& recIDs);

// The record of one RecID, read now (inside the caller's transaction when one is open); false:
// there is none. Throws EDatabaseError.
bool sta_FindOne(db::DbConnection& branch, qint64 recId, Applied* found);

// The same head-office row: a RecID that head office gave again to another row (a queue
// rebuilt from scratch, rows queued in bulk in one second) is new work. A record of the earlier
// layout (no key hash) is judged by its code and creation date and time; one made with the
// earlier key still names its row.
bool sta_SameRow(const Applied& recorded, const Applied& row);

// The trigger row in hand, as the record keeps it, with an outcome.
Applied sta_Row(const QString& status, const QString& message);

// Head office's rows of these RecIDs, as the record would keep them, each with the status it
// holds. Throws EDatabaseError.
QHash<qint64, Applied> sta_QueueRows(db::DbConnection& headOffice, const QList<qint64>& recIDs);
// The head-office row at the query's cursor (a read of SvrTrig's columns, the queue's own).
Applied sta_QueueRow(const db::DbQuery& row);

// Head office holds the recorded outcome of the row (the same row, as head office has it now):
// its status is the recorded one, or the recorded failure was written back and the row set
// waiting again since (the recorded message, written at or after the record's time). A record
// whose outcome head office never took is not held: that outcome is still to be written back.
bool sta_OutcomeHeld(const Applied& recorded, const Applied& row);

// The statement that records the row; `replace` removes a record of the RecID first when it
// names another head-office row, or holds a failure of the row that head office took (the row
// set waiting again: its new outcome replaces the old). Any other record of the row is never
// removed: another writer that recorded it first makes the insert fail on the key.
QString sta_InsertStatement(const Applied& a, bool replace = false);
// The same statements shaped, as a batch of their own; `today` is the branch date the caller
// read for the row.
db::Batch sta_InsertBatch(const Applied& a, bool replace, const QString& today);

// Marks the records of these RecIDs: head office holds their outcomes, so the retention may
// remove them. Empty for no RecID.
QString sta_MarkStatement(const QList<qint64>& recIDs);
db::Shaped sta_MarkShaped(const QList<qint64>& recIDs);

// The upkeep reads and removes records this many at a time, so that none of it holds the
// branch long.
inline constexpr int kPiece = 1000;

// The next records not marked, after this RecID, oldest first, at most a piece. Throws
// EDatabaseError.
QList<Applied> sta_Unmarked(db::DbConnection& branch, qint64 after);

// The record of the row in hand with this outcome, for a writer that commits the row itself (the
// goods-received note): the writer adds it to its own transaction.
QString sta_NoteStatement(const QString& status, const QString& message);

// The removal of the marked records older than the retention, due once a day: a piece of them
// in a transaction of its own, outside any group. Returns how many went; the day's removal is
// done once a piece comes short, and later calls that day remove nothing. A record whose
// outcome head office may not hold yet is kept, however old. Throws EDatabaseError (the removal
// stays due).
int sta_PurgePiece(db::DbConnection& branch, const QString& today);
bool sta_PurgeDue(const QString& today);
void sta_ForgetPurge();  // the removal is due again whatever the day (tests)

}  // namespace SvrTrigApplied
