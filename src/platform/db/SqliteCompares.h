#pragma once

#include <QString>
#include <vector>

// The values a statement compares with a column, or reckons with one (SET Qty = Qty + '5'):
// SQL Server converts such a value to the column's type and fails the statement when it does
// not convert, whatever rows the statement reads or writes. The embedded engine compares the
// text as it stands, so it finds out here.
namespace db::strict {

struct Compared {
    // The value: ?N of a shaped statement, else a quoted literal or a named parameter.
    int param = 0;
    bool literal = false;
    QString text;                 // the literal's text, or the parameter's name without its colon
    qsizetype at = -1, size = 0;  // a literal: where it stands in the statement, quotes included
    QString column;
    // The tables the column may belong to, the innermost query's first; the first that has
    // the column is its table.
    std::vector<QString> tables;
};

std::vector<Compared> comparedValues(const QString& sql);

}  // namespace db::strict
