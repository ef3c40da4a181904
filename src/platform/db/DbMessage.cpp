#include "platform/db/DbMessage.h"

#include <QRegularExpression>

namespace db {

QString withoutQuotedValues(const QString& message) {
    struct Rule {
        QRegularExpression re;
        QString with;
    };
    // Where a record of a message ends: before the native code or the statement that the engines
    // append, at a line break (records are joined by one), or at the end.
    static const QString marks = QStringLiteral(R"([ \t]*\(SQLSTATE |[ \t]*\[statement )");
    static const QString recordEnd = marks + QStringLiteral(R"(|[ \t]*\r?\n|[ \t]*$)");
    // Any text up to the first `end`, never past the marks of a record's end.
    static const QString upTo = QStringLiteral("(?:(?!") + marks + QStringLiteral(").)*?");
    // A quoted value, followed by `after`. SQL Server does not double a quote inside the value
    // of its truncation message, and a driver cuts its message at a NUL in the value, which
    // leaves no closing quote: the value then runs to the end of its record.
    auto quoted = [](const QString& after) {
        return QStringLiteral("'(?:") + upTo + QStringLiteral("'(?=") + after +
               QStringLiteral(")|[^\\n]*?(?=") + recordEnd + QStringLiteral("))");
    };
    static const QString dq = QStringLiteral(R"("(?:[^"]|"")*")");
    static const QString q = QStringLiteral(R"('(?:[^']|'')*')");
    const auto dotAll = QRegularExpression::DotMatchesEverythingOption;
    static const Rule rules[] = {
        {QRegularExpression(QStringLiteral(R"(\s*Truncated value: )") +
                                quoted(QStringLiteral(R"(\.?(?:)") + recordEnd + u')') +
                                QStringLiteral(R"(\.?)"),
                            dotAll),
         {}},
        {QRegularExpression(QStringLiteral(R"(\s*The duplicate key value is \((?:)") + upTo +
                                QStringLiteral(R"(\)(?=\.(?:\s|$)|$)\.?|[^\n]*?(?=)") + recordEnd +
                                QStringLiteral("))"),
                            dotAll),
         {}},
        {QRegularExpression(
             QStringLiteral(R"(\b((?:n?varchar|n?char|nvarchar|numeric|int) value) )") +
                 quoted(QStringLiteral(" to data type | overflowed ")),
             dotAll),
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
