#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include "platform/db/DbBatch.h"

// Values written into generated SQL. Every statement the server builds takes its values from
// these helpers, so quoting and number formats are the same everywhere.
namespace SqlValues {

// 'text' with every single quote inside doubled; cut to `width` characters first when
// width >= 0 (the cut happens before quoting, so a doubled quote is never split). A text that one
// literal would not carry (a NUL, a backslash before a line break, a lone surrogate) is written
// in pieces, as db::appendQuoted says.
QString quote(const QString& text, int width = -1);
// The same, written at the end of `out`.
void appendQuoted(QString& out, const QString& text, int width = -1);
// N'text': text into an NVARCHAR, NCHAR or NTEXT column, which SQL Server would otherwise
// convert to the database's code page first (losing what it lacks). VARCHAR columns keep
// '...', so that their index seeks stay.
QString quoteUnicode(const QString& text, int width = -1);

// The first `width` characters; a character outside the Basic Multilingual Plane (two UTF-16
// units) that the width would split is left out whole.
QString cut(const QString& text, int width);

// Decimal digits, no separators.
QString integer(qint64 v);

// The general number format: "." as separator, at most 15 significant digits, no trailing
// zeros, locale-free, never an exponent.
QString real(double v);

// "yyyy/mm/dd" and "hh:mm:ss" (24-hour clock).
QString date(const QDate& d);
QString time(const QTime& t);

// " WHERE [column] = 'value'" and " AND [column] = 'value'": the conditions of a keyed statement.
QString whereIs(const QString& column, const QString& value);
QString andIs(const QString& column, const QString& value);

// True when nothing is left after removing blanks and control characters at both ends.
bool isBlank(const QString& s);

// Writes a statement as text from the pieces a db::Shaped takes, so that one writer of a
// statement gives both its text and its shaped form and the two never drift apart.
class TextOut {
  public:
    explicit TextOut(QString& out) : m_out(out) {}
    TextOut& sql(QStringView fixed) {
        m_out += fixed;
        return *this;
    }
    TextOut& sql(QLatin1String fixed) {
        m_out += fixed;
        return *this;
    }
    TextOut& text(const QString& v, bool unicode = false) {
        db::appendQuoted(m_out, v, unicode);
        return *this;
    }
    TextOut& number(qint64 v) {
        m_out += QString::number(v);
        return *this;
    }
    TextOut& number(QStringView written) {
        m_out += written;
        return *this;
    }
    TextOut& literal(QStringView written) {
        m_out += written;
        return *this;
    }

  private:
    QString& m_out;
};

}  // namespace SqlValues
