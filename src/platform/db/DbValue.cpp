#include "platform/db/DbValue.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace db {

namespace {

void chopZeros(QString& s) {
    if (!s.contains(u'.')) return;
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
}

}  // namespace

QString generalNumber(double v) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0) return QStringLiteral("0");
    // The 15 significant digits and the power of ten, as rounded.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const QString e = QString::fromLatin1(buf);
    const qsizetype at = e.indexOf(u'e');
    const int exp10 = e.mid(at + 1).toInt();
    QString s;
    if (exp10 < 15) {
        // SQL Server's numbers keep at most 38 decimals; the rest would not convert.
        std::snprintf(buf, sizeof buf, "%.*f", std::min(38, 14 - exp10), v);
        s = QString::fromLatin1(buf);
        chopZeros(s);
    } else {
        // Beyond 15 significant digits a double holds no more: zeros, not its binary noise.
        QString digits = e.left(at).remove(u'.');
        const bool negative = digits.startsWith(u'-');
        if (negative) digits.remove(0, 1);
        s = (negative ? QStringLiteral("-") : QString()) + digits +
            QString(exp10 + 1 - digits.size(), u'0');
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString fullNumber(double v) {
    if (!std::isfinite(v)) return generalNumber(v);
    if (v == 0) return QStringLiteral("0");
    // The shortest digits that read back as v, written out without an exponent.
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

QString decimalText(const QString& v) {
    const QString t = v.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
    const auto digit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
    const qsizetype intFrom = i;
    while (digit(i)) ++i;
    QString whole = t.mid(intFrom, i - intFrom);
    QString fraction;
    if (i < n && t[i] == u'.') {
        const qsizetype from = ++i;
        while (digit(i)) ++i;
        fraction = t.mid(from, i - from);
    }
    if (i != n || (whole.isEmpty() && fraction.isEmpty())) return {};
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    while (fraction.endsWith(u'0')) fraction.chop(1);
    QString out = fraction.isEmpty() ? whole : whole + u'.' + fraction;
    if (negative && out != QLatin1String("0")) out.prepend(u'-');
    return out;
}

QString exactDigits(const DbValue& v) {
    switch (v.kind) {
        case DbValue::Kind::Integer: {
            // A copied row is mostly zeros and small counts: their digits are made once.
            static const std::array<QString, 100> small = [] {
                std::array<QString, 100> out;
                for (int i = 0; i < 100; ++i) out[size_t(i)] = QString::number(i);
                return out;
            }();
            if (v.integer >= 0 && v.integer < 100) return small[size_t(v.integer)];
            return QString::number(v.integer);
        }
        case DbValue::Kind::Real:
            if (!v.text.isEmpty()) return v.text;
            return v.stored ? fullNumber(v.real) : QString();
        case DbValue::Kind::Text:
            return decimalText(v.text);
        default:
            return {};
    }
}

namespace {

QString fromUtf8KeepingMarks(const char* p, qsizetype bytes) {
    QString marks;
    while (bytes >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF') {
        marks += QChar(0xFEFF);
        p += 3;
        bytes -= 3;
    }
    return marks + QString::fromUtf8(p, bytes);
}

// ED A0..BF 80..BF: a lone UTF-16 surrogate as SQLite's UTF-16 interface keeps it in UTF-8.
bool surrogateAt(const char* p, qsizetype i, qsizetype bytes) {
    return i + 2 < bytes && uchar(p[i]) == 0xED && (uchar(p[i + 1]) & 0xE0) == 0xA0 &&
           (uchar(p[i + 2]) & 0xC0) == 0x80;
}

}  // namespace

// A lone surrogate (head office's LEFT() through a character outside the Basic Multilingual
// Plane leaves one) is read unit for unit from the three bytes the embedded engine keeps.
QString textFromUtf8(const char* p, qsizetype bytes) {
    QString s = fromUtf8KeepingMarks(p, bytes);
    // Qt's decoding replaces a lone surrogate's three bytes: only a text holding their first
    // byte that came out with a replacement character is read again, unit for unit.
    if (bytes < 3 || !std::memchr(p, 0xED, size_t(bytes)) || !s.contains(QChar(0xFFFD))) return s;
    QString out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < bytes; ++i) {
        if (!surrogateAt(p, i, bytes)) continue;
        out += fromUtf8KeepingMarks(p + from, i - from);
        out += QChar(char16_t(((uchar(p[i]) & 0x0F) << 12) | ((uchar(p[i + 1]) & 0x3F) << 6) |
                              (uchar(p[i + 2]) & 0x3F)));
        i += 2;
        from = i + 1;
    }
    if (from == 0) return s;
    out += fromUtf8KeepingMarks(p + from, bytes - from);
    return out;
}

}  // namespace db
