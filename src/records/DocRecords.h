#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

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

}  // namespace DocRecords
