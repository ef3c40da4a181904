#include "data/SqlValues.h"

#include <QStringList>
#include <algorithm>

#include "platform/db/DbValue.h"

namespace SqlValues {

QString cut(const QString& text, int width) {
    if (width < 0 || width >= text.size()) return text;
    if (width > 0 && text.at(width - 1).isHighSurrogate() && text.at(width).isLowSurrogate())
        --width;
    return text.left(width);
}

namespace {

// The text with a NUL inside: CONCAT('piece', CHAR(0), 'piece'), each piece's quotes doubled.
QString quoteWithNul(QString t, const QString& open) {
    t.replace(u'\'', QStringLiteral("''"));
    // A NUL would end the statement's text for some engines: it goes in as CHAR(0) between the
    // quoted pieces, so the value is stored as it came.
    QStringList parts;
    const QStringList pieces = t.split(QChar(0));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) parts << QStringLiteral("CHAR(0)");
        if (!pieces[i].isEmpty()) parts << open + pieces[i] + u'\'';
    }
    if (parts.size() == 1) parts << open + u'\'';  // CONCAT takes two values at least
    return QStringLiteral("CONCAT(") + parts.join(QStringLiteral(", ")) + u')';
}

// The part of `text` that cut() keeps.
QStringView cutView(const QString& text, int width) {
    if (width < 0 || width >= text.size()) return text;
    if (width > 0 && text.at(width - 1).isHighSurrogate() && text.at(width).isLowSurrogate())
        --width;
    return QStringView(text).left(width);
}

void appendQuoted(QString& out, const QString& text, int width, bool unicode) {
    const QStringView t = cutView(text, width);
    // Generated statements quote hundreds of values a row: one pass, no copies, unless a
    // quote or a NUL is there.
    qsizetype quotes = 0;
    for (const QChar c : t) {
        if (c == u'\'')
            ++quotes;
        else if (c.unicode() == 0) {
            out += quoteWithNul(t.toString(), unicode ? QStringLiteral("N'") : QStringLiteral("'"));
            return;
        }
    }
    if (out.isEmpty()) out.reserve(t.size() + quotes + 3);
    if (unicode) out += u'N';
    out += u'\'';
    if (quotes == 0) {
        out += t;
    } else {
        for (const QChar c : t) {
            out += c;
            if (c == u'\'') out += c;
        }
    }
    out += u'\'';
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
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= 32; });
}

}  // namespace SqlValues
