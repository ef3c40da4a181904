#include "platform/db/DbValue.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>

namespace db {

QString generalNumber(double v) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0) return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    QString s = QString::fromLatin1(buf);
    const double a = std::fabs(v);
    const bool fixedRange = a >= 0.00001 && a < 1e15;
    if (s.contains(u'e')) {
        if (fixedRange) {
            // Re-render in fixed notation with 15 significant digits.
            const int exp10 = int(std::floor(std::log10(a)));
            const int decimals = std::max(0, 14 - exp10);
            std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
            s = QString::fromLatin1(buf);
            if (s.contains(u'.')) {
                while (s.endsWith(u'0')) s.chop(1);
                if (s.endsWith(u'.')) s.chop(1);
            }
            return s;
        }
        // Exponent form: mantissa without trailing zeros, "E", sign only when negative.
        const qsizetype e = s.indexOf(u'e');
        QString mant = s.left(e);
        int exponent = s.mid(e + 1).toInt();
        if (mant.contains(u'.')) {
            while (mant.endsWith(u'0')) mant.chop(1);
            if (mant.endsWith(u'.')) mant.chop(1);
        }
        return mant + QStringLiteral("E") + QString::number(exponent);
    }
    return s;
}

QString normalizeDateText(const QString& v) {
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?\s*$)"));
    const auto m = re.match(v);
    if (!m.hasMatch()) return v;
    auto two = [](const QString& s) { return s.rightJustified(2, u'0'); };
    QString out = m.captured(1) + u'/' + two(m.captured(2)) + u'/' + two(m.captured(3));
    if (m.capturedLength(4) > 0) {
        const QString h = two(m.captured(4));
        const QString mi = m.captured(5);
        const QString se = m.capturedLength(6) > 0 ? m.captured(6) : QStringLiteral("00");
        if (!(h == QLatin1String("00") && mi == QLatin1String("00") && se == QLatin1String("00")))
            out += u' ' + h + u':' + mi + u':' + se;
    }
    return out;
}

QString textFromUtf8(const char* p, qsizetype bytes) {
    QString marks;
    while (bytes >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF') {
        marks += QChar(0xFEFF);
        p += 3;
        bytes -= 3;
    }
    return marks + QString::fromUtf8(p, bytes);
}

}  // namespace db
