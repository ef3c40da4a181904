#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

namespace db {

// One value of a result row or a statement parameter.
struct DbValue {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    // Text (dates arrive as text "yyyy/mm/dd[ hh:mm:ss[.mmm]]"). Real: the digits of a NUMERIC
    // as its column holds them, where the engine reads them as digits (a double keeps at most
    // 15 of them); empty otherwise.
    QString text;
    QByteArray bytes;  // Blob
    // A NULL parameter: the kind of the column it goes into (a server converts no text NULL
    // into a binary column); Null when the caller does not know it.
    Kind nullOf = Kind::Null;
    // A text parameter: the text its column holds, VARCHAR/CHAR (plain) or NVARCHAR/NCHAR/NTEXT
    // (Unicode). SQL Server compares a VARCHAR key column with a Unicode value by converting
    // the column, so its index is scanned, not sought. Unknown: the engine asks the server.
    enum class TextOf { Unknown, Plain, Unicode };
    TextOf textOf = TextOf::Unknown;

    static DbValue null(Kind of = Kind::Null) {
        DbValue d;
        d.nullOf = of;
        return d;
    }
    static DbValue fromInt(qint64 v) {
        DbValue d;
        d.kind = Kind::Integer;
        d.integer = v;
        return d;
    }
    static DbValue fromReal(double v) {
        DbValue d;
        d.kind = Kind::Real;
        d.real = v;
        return d;
    }
    static DbValue fromText(const QString& v, TextOf of = TextOf::Unknown) {
        DbValue d;
        d.kind = Kind::Text;
        d.text = v;
        d.textOf = of;
        return d;
    }
    static DbValue fromBlob(const QByteArray& v) {
        DbValue d;
        d.kind = Kind::Blob;
        d.bytes = v;
        return d;
    }
    // Real: the double as its FLOAT or NUMERIC column holds it (read from a database), written
    // with every digit it holds; false for a number the program reckoned.
    bool stored = false;

    bool isNull() const { return kind == Kind::Null; }
};

// Column of a result: its name and whether it is plain (non-Unicode) text.
struct DbColumn {
    QString name;
    bool plainText = false;
};

// Every row of a read, held in memory.
struct DbResult {
    QVector<DbColumn> columns;
    QVector<QVector<DbValue>> rows;
};

// Named statement parameters (":name" in the SQL text), in the order they were set.
using DbParams = QList<QPair<QString, DbValue>>;

// The general number format: "." as separator, at most 15 significant digits, no trailing
// zeros, always fixed notation (SQL Server takes no exponent into an exact numeric column):
// "0.0000015", "100000000000000000000"; at most 38 decimals.
QString generalNumber(double v);

// Every digit a double holds (at most 17 significant: the shortest text that reads back as the
// same double), in fixed notation: what a FLOAT column holds, written whole.
QString fullNumber(double v);

// A number read from a column as text ("12345678901234.5678", "-.5000", "+3"), as the system
// writes numbers: fixed notation, no trailing zeros ("-0.5", "3"); empty when the text is no
// plain decimal number (an exponent, a blank, a word).
QString decimalText(const QString& v);

// The number of a value as exactly as it holds it: a number read from a column with every
// digit its column keeps, a text that is a plain decimal number as it stands (decimalText);
// empty for a number the program reckoned, and for anything else.
QString exactDigits(const DbValue& v);

// Date text as the system reads it: "yyyy/mm/dd", with " hh:mm:ss" when not midnight and
// ".mmm" when the milliseconds are not 0, on a DATETIME's tick of 1/300 s; every spelling SQL
// Server reads into a DATETIME is read (readDate, DateText.h: the one reader), a finer fraction
// a database holds to the millisecond. Anything else is returned unchanged.
QString normalizeDateText(const QString& v);

// UTF-8 text from a database as it is: a leading byte-order mark is a character of the value
// (Qt's own decoding would drop it).
QString textFromUtf8(const char* p, qsizetype bytes);

}  // namespace db
