#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"

// The few shapes the stock code copies share: replace a company's table, replace one item's
// rows, one keyed row. Each handler gives its own tables, keys, orders and texts; the routines
// here read head office first and put the branch's deletes and inserts in one batch, so a copy
// lands whole or not at all.
namespace StkCopyShapes {

// The quoted value of a text key.
QString q(const QString& text);

// Columns from a list such as "CO Branch Units:dec Seq:int Returnable:bool"; a name without a
// mark is text.
TableCopy::Columns columns(const QString& list);
// "[CO], [Branch], ..." for the columns.
using TableCopy::bracketed;

// How one head-office row is written at the branch: head + names + valuesHead + the values
// joined by "," + ")"; with a stamp, the values end with "," and the branch's own stamp.
struct Insert {
    QString table;  // names the table in errors
    QString head;   // "INSERT INTO STKPack ( "
    QString names;  // the column names as written
    TableCopy::Columns cols;
    bool stamp = false;
    QString valuesHead = QStringLiteral(" ) VALUES ( ");
};
// A column the row lacks, or a value that will not convert, throws naming table and column.
QString insertOf(const Insert& ins, const db::DbQuery& row);

// Closes the query, sets the provider options and lines, opens it. False with the database's
// message in *error.
bool read(db::DbQuery& q, const QStringList& lines, QString* error);

// One head-office read of a copy and how its rows are written.
struct Source {
    db::DbQuery* query = nullptr;
    QStringList lines;
    Insert insert;
    bool firstRowOnly = false;
    // Logs the failed read (and sets sErrorMsg where the handler names a text); given the
    // database's message.
    std::function<void(const QString& dbError)> readFailed;
};

// What a copy does once head office has been read, given the row count of each source.
enum class Verdict {
    Copy,           // the deletes, then the inserts of every row read, in one batch
    DeleteOnly,     // the deletes alone; the batch's result
    DeleteAndFail,  // head office lacks what the handler needs: the deletes alone, then false
};

struct Copy {
    QStringList deletes;
    QVector<Source> sources;
    std::function<Verdict(const QVector<int>& rows)> judge;  // none: always Copy
    // Appends further statements after the inserts when head office returned rows; false
    // stops the copy before anything runs.
    std::function<bool()> beforeRun;
    int perCommand = 0;  // > 0: the batch goes in commands of this many statements, one transaction
};

// Replace: read every source, judge, then one batch of deletes and inserts. A read error
// changes nothing and gives false. *rows (when given) receives the rows read in all.
bool replace(const Copy& c, int* rows = nullptr);

// One keyed row of a small table, found at the branch by its record number and replaced in one
// batch; the removal code only deletes it, whether head office still holds it or not.
struct KeyedRow {
    QString removalCode;      // the trigger code that only removes the row, compared exactly
    QStringList hqLines;      // head-office read of the row
    QString hqErrorLog;       // log line of a failed head-office read
    QStringList branchLines;  // branch read of the row
    QString branchErrorLog;   // its log line, followed by a carriage return and the message
    QString recIdColumn;      // "RecID"
    QString deleteHead;       // "DELETE FROM STKPack  WHERE [RecID] = "
    Insert insert;
};
bool keyedRow(const KeyedRow& k);

}  // namespace StkCopyShapes
