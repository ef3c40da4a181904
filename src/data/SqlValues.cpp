/*
 * Turns values into text for SQL statements: texts are cut to a width and then quoted, while
 * numbers, dates and times each get one fixed format. The quoting functions share one internal
 * helper and differ only in its Unicode flag, and the keyed conditions build on quote.
 */
#include "data/SqlValues.h"

#include <QStringList>
#include <algorithm>

#include "platform/db/DbBatch.h"
#include "platform/db/DbValue.h"

namespace SqlValues {

QString cut(const QString& text, int width) {
    // Besides keeping short texts whole, this guarantees that text.at(width) below exists.
    if (width < 0 || width >= text.size()) return text;
    // With width 3, "ab" and an emoji (4 units) would be split between units 2 and 3, so the width
    // drops to 2 and "ab" is left.
    if (width > 0 && text.at(width - 1).isHighSurrogate() && text.at(width).isLowSurrogate())
        --width;
    return text.left(width);
}

namespace {

// The part of `text` that cut() keeps.
QStringView cutView(const QString& text, int width) {
    if (width < 0 || width >= text.size()) return text;
    if (width > 0 && text.at(width - 1).isHighSurrogate() && text.at(width).isLowSurrogate())
        --width;
    // The view shares the storage of `text` and must not outlive it.
    return QStringView(text).left(width);
}

void appendQuoted(QString& out, const QString& text, int width, bool unicode) {
    db::appendQuoted(out, cutView(text, width), unicode);
}

}  // namespace

void appendQuoted(QString& out, const QString& text, int width) {
    appendQuoted(out, text, width, false);
}

QString quote(const QString& text, int width) {
    QString out;
    appendQuoted(out, text, width, false);
    return out;
}

QString quoteUnicode(const QString& text, int width) {
    QString out;
    appendQuoted(out, text, width, true);
    return out;
}

QString integer(qint64 v) { return QString::number(v); }

QString real(double v) { return db::generalNumber(v); }

QString date(const QDate& d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

QString time(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

QString whereIs(const QString& column, const QString& value) {
    return QStringLiteral(" WHERE [") + column + QStringLiteral("] = ") + quote(value);
}

QString andIs(const QString& column, const QString& value) {
    return QStringLiteral(" AND [") + column + QStringLiteral("] = ") + quote(value);
}

// Blanks and control characters are the characters up to the space, as sg_Trim removes them.
bool isBlank(const QString& s) {
    // An empty text counts as blank too, since all_of holds for an empty range.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= 32; });
}

}  // namespace SqlValues
