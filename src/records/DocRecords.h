#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include "data/RecordKit.h"
#include "data/TableCopy.h"

// What the three document records (header, lines, payment lines) share: the table their code
// chooses and the shape of their insert.
namespace DocRecords {

// Table codes and the tables they write ("DOC" -> "DOCHeader", ...).
using TableCodes = QVector<QPair<QString, QString>>;

// The table of a code, compared without regard to case (so "doc" writes where "DOC" does);
// empty for a code the record does not know.
QString tableFor(const QString& code, const TableCodes& tables);

// "INSERT INTO <table> ( [a], [b], ... ) VALUES ( 'x','y',...)".
QString insertSql(const QString& table, const TableCopy::Columns& cols,
                  const QStringList& quotedValues);

// The skeleton of the three document records R: the kit's, the code of the table the row goes
// to (one of R::tables()), and the insert into that table.
template <class R>
class Document : public RecordKit::Record<R> {
  public:
    QString zDocTable;

  protected:
    QString table() const { return tableFor(zDocTable, R::tables()); }
    // With the checks passed, the insert into zReturnSQL and "0"; else the code of the failed
    // check, " - " and its message.
    QString generate(bool valid) {
        if (!valid) return this->zErrorCode + QStringLiteral(" - ") + this->zErrorMessage;
        this->zReturnSQL = insertSql(table(), R::columns(), this->slotValues());
        return this->zErrorCode;
    }
};

}  // namespace DocRecords
