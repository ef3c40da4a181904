#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "data/RecordKit.h"
#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"

// The debtor tables' names for the shared copy and record pieces of src/data. A row that lacks a
// column, or a value that does not convert, throws db::EDatabaseError naming the table and the
// column, so the handler can fail the trigger row before anything of it runs.
namespace DebCopy {

using TableCopy::integer;
using TableCopy::real;
using TableCopy::text;

// The quoted SQL value of a column of the current row, written as its kind: text cut to its
// width (when it has one), numbers in the general format, integers as digits.
QString sqlValue(const db::DbQuery& row, const TableCopy::Column& c, const QString& table);
// The quoted values of the first `count` columns (all when count < 0), in column order.
QStringList sqlValues(const db::DbQuery& row, const TableCopy::Columns& cols, const QString& table,
                      int count = -1);

// "[a], [b], ..." of the first `count` columns (all when count < 0).
inline QString bracketedNames(const TableCopy::Columns& cols, int count = -1) {
    return TableCopy::bracketed(cols, count);
}

// " WHERE [k1] = 'v1'   AND [k2] = 'v2' ..." from the key columns of the current row.
QString keyCondition(const db::DbQuery& row, const QStringList& keys, const QString& table);

// The checks of a debtor record: every check runs and the last failure is the one reported.
class Checks : public RecordKit::Checks {
  public:
    Checks(QString& code, QString& message)
        : RecordKit::Checks(code, message, RecordKit::Order::LastWins) {}
};

// Fills the blank stamp fields of a row the branch writes itself: today, now and the defaults.
inline void fillBlankStamps(QString& date, QString& time, QString& user, QString& macId,
                            const QString& defaultUser, const QString& defaultMacId) {
    RecordKit::fillBlankStamps(date, time, user, macId,
                               {.user = defaultUser, .macId = defaultMacId});
}

using RecordKit::assignFields;
using RecordKit::clearFields;
using RecordKit::columnsOf;
using RecordKit::FieldSlot;
using RecordKit::fieldValues;
using RecordKit::quotedInteger;
using RecordKit::quotedReal;
using RecordKit::quotedText;

}  // namespace DebCopy
