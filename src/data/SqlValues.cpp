#include "data/SqlValues.h"

#include "data/SysVoz.h"
#include "platform/db/DbValue.h"

namespace SqlValues {

QString cut(const QString& text, int width) {
    if (width < 0 || width >= text.size()) return text;
    if (width > 0 && text.at(width - 1).isHighSurrogate() && text.at(width).isLowSurrogate()) --width;
    return text.left(width);
}

QString quote(const QString& text, int width) {
    QString t = cut(text, width);
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

QString integer(qint64 v) { return QString::number(v); }

QString real(double v) { return db::generalNumber(v); }

QString date(const QDate& d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

QString time(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

bool isBlank(const QString& s) { return SysVoz::sg_Trim(s).isEmpty(); }

}  // namespace SqlValues
