#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace db {
class DbConnection;
}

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
// it: two rows queued in the same second under a RecID used before differ in these.
inline constexpr const char* kRowKeyColumns[] = {"CO",      "Branch",     "StockCode", "LinkCode",
                                                 "Account", "SubAccount", "DocNo",     "PriceCode",
                                                 "Text1",   "Text2",      "Text3"};

// One applied trigger row: head office's keys of it and the outcome written back. rowKey is a
// hash of the row's key columns (empty in a record of the earlier layout).
struct Applied {
    qint64 recId = 0;
    QString txTp, createDate, createTime, rowKey;
    QString status, message;
};

// The hash of a row's key columns, in the order of kRowKeyColumns.
QString sta_RowKey(const QStringList& keys);

// The table's statements for an engine: the embedded one, or SQL Server through ODBC (plain
// SQL that the PostgreSQL stand-in of the tests takes as it stands).
QString sta_ExistsQuery(bool embedded);
QString sta_CreateBatch(bool embedded);

// Creates the table when the branch database lacks it. Throws EDatabaseError.
void sta_EnsureTable(db::DbConnection& branch);

// The records of these RecIDs (the rows of one queue read), by RecID. Throws EDatabaseError.
QHash<qint64, Applied> sta_Find(db::DbConnection& branch, const QList<qint64>& recIDs);

// The record of one RecID, read now (inside the caller's transaction when one is open); false:
// there is none. Throws EDatabaseError.
bool sta_FindOne(db::DbConnection& branch, qint64 recId, Applied* found);

// The same head-office row: a RecID that head office gave again to another row (a queue
// rebuilt from scratch, rows queued in bulk in one second) is new work. A record of the earlier
// layout (no key hash) is judged by its code and creation date and time.
bool sta_SameRow(const Applied& recorded, const Applied& row);

// The trigger row in hand, as the record keeps it, with an outcome.
Applied sta_Row(const QString& status, const QString& message);

// The statement that records the row; `replace` removes a record of the RecID first when it
// names another head-office row. A record of the row itself is never removed: another writer
// that recorded it first makes the insert fail on the key.
QString sta_InsertStatement(const Applied& a, bool replace = false);

// Marks the records of these RecIDs: head office holds their outcomes, so the retention may
// remove them. Empty for no RecID.
QString sta_MarkStatement(const QList<qint64>& recIDs);

// The record of the row in hand with this outcome, for a writer that commits the row itself (the
// goods-received note): the writer adds it to its own transaction.
QString sta_NoteStatement(const QString& status, const QString& message);

// The removal of the marked records older than the retention, once a day (empty on the day's
// later calls): it goes with a record, so it costs no exchange of its own with the branch. A
// record whose outcome head office may not hold yet is kept, however old.
QString sta_PurgeStatement(const QString& today);
void sta_ForgetPurge();  // the next call gives the removal whatever the day (tests)

}  // namespace SvrTrigApplied
