#include "platform/db/DbMessage.h"

#include <QRegularExpression>

namespace db {

QString withoutQuotedValues(const QString& message) {
    struct Rule {
        QRegularExpression re;
        QString with;
    };
    // A quoted value runs to its closing quote; a doubled quote inside it stands for itself.
    static const QString q = QStringLiteral(R"('(?:[^']|'')*')");
    static const QString dq = QStringLiteral(R"("(?:[^"]|"")*")");
    static const Rule rules[] = {
        {QRegularExpression(QStringLiteral(R"(\s*Truncated value: )") + q +
                            QStringLiteral(R"(\.?)")),
         {}},
        {QRegularExpression(
             QStringLiteral(R"(\s*The duplicate key value is \(.*?\)(?=\.(?:\s|$)|$)\.?)"),
             QRegularExpression::DotMatchesEverythingOption),
         {}},
        {QRegularExpression(
             QStringLiteral(R"(\b((?:n?varchar|n?char|nvarchar|numeric|int) value) )") + q),
         QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral(R"(\bnear )") + dq + QStringLiteral(": ")), {}},
        {QRegularExpression(QStringLiteral(R"(\bunrecognized token: )") + dq),
         QStringLiteral("unrecognized token")},
        {QRegularExpression(QStringLiteral(R"(\b(for user) (?:)") + q + u'|' + dq + u')',
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1")},
    };
    QString out = message;
    for (const Rule& r : rules) out.replace(r.re, r.with);
    return out;
}

}  // namespace db
