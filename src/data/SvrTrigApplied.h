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

// One applied trigger row: head office's keys of it and the outcome written back.
struct Applied {
    qint64 recId = 0;
    QString txTp, createDate, createTime;
    QString status, message;
};

// The table's statements for an engine: the embedded one, or SQL Server through ODBC (plain
// SQL that the PostgreSQL stand-in of the tests takes as it stands).
QString sta_ExistsQuery(bool embedded);
QString sta_CreateBatch(bool embedded);

// Creates the table when the branch database lacks it. Throws EDatabaseError.
void sta_EnsureTable(db::DbConnection& branch);

// The records of these RecIDs (the rows of one queue read), by RecID. Throws EDatabaseError.
QHash<qint64, Applied> sta_Find(db::DbConnection& branch, const QList<qint64>& recIDs);

// The same head-office row: a RecID that head office gave again to another row (a queue
// rebuilt from scratch) is new work.
bool sta_SameRow(const Applied& a, const Applied& b);

// The trigger row in hand, as the record keeps it, with an outcome.
Applied sta_Row(const QString& status, const QString& message);

// The statement that records the row; `replace` removes a record of the RecID first (one of
// another head-office row).
QString sta_InsertStatement(const Applied& a, bool replace = false);

// The row the dispatcher has in hand is recorded by a writer that commits it itself (the
// goods-received note): the writer adds sta_NoteStatement to its own transaction.
void sta_SetNoteRecording(bool on);
// The record of the row in hand with this outcome; empty when no row is being recorded.
QString sta_NoteStatement(const QString& status, const QString& message);

// The removal of the records older than the retention, once a day (empty on the day's later
// calls): it goes with a record, so it costs no exchange of its own with the branch.
QString sta_PurgeStatement(const QString& today);
void sta_ForgetPurge();  // the next call gives the removal whatever the day (tests)

}  // namespace SvrTrigApplied
