/*
 * Splits an SQL statement into text with numbered parameters and the literal values taken out of
 * it, so statements that differ only in those literals come to the same text. One pass from left
 * to right copies the text between literals and appends each value as its parameter is written, so
 * ?1 stands for the first value. A statement the scan can't treat this way comes back unchanged,
 * with no values and not marked as shared.
 */
#include "platform/db/SqliteShapes.h"

#include "platform/db/TSqlDialect.h"

namespace db::sqlite {
namespace {

// A leading @ or $ never gets this far in shapeOf, which takes it for a parameter first; inside a
// word both are accepted.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'@' || c == u'#';
}

bool same(QStringView w, const char* word) {
    return w.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Statements whose literals are part of their grammar (defaults, pragmas) keep them.
bool keepsLiterals(QStringView firstWord) {
    for (const char* w :
         {"CREATE", "DROP", "ALTER", "PRAGMA", "REINDEX", "ANALYZE", "VACUUM", "ATTACH", "DETACH",
          "BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        if (same(firstWord, w)) return true;
    return false;
}

}  // namespace

Shape shapeOf(const QString& statement) {
    Shape out;
    const QChar* p = statement.constData();
    const qsizetype n = statement.size();
    out.sql.reserve(n);
    qsizetype i = 0, copied = 0;
    QStringView prevWord;  // the last token when it was a word, for "AS" and "ORDER BY"
    // A number bound as a parameter would be a constant there, no longer a column's position, so
    // ORDER BY 2 LIMIT 10 becomes ORDER BY 2 LIMIT ?1.
    int depth = 0,
        positionsAt = -1;  // inside ORDER BY / GROUP BY at this depth: numbers are columns
    bool first = true;
    // Text not yet copied goes out first, then the parameter: a = 5 AND b = 'x' gives a = ?1 AND b
    // = ?2. A literal that is left alone needs no step, since the next copy starts at `copied` and
    // takes it along.
    auto literal = [&](qsizetype from, qsizetype to, const DbValue& v) {
        out.sql.append(QStringView(p + copied, from - copied));
        out.values.push_back(v);
        out.sql += u'?';
        out.sql += QString::number(out.values.size());
        copied = to;
    };
    while (i < n) {
        const QChar c = p[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if ((c == u'-' && i + 1 < n && p[i + 1] == u'-') ||
            (c == u'/' && i + 1 < n && p[i + 1] == u'*'))
            return Shape{statement, {}, false};  // comments: run as it stands
        // Its own parameters could share numbers with the ones written here.
        if (c == u':' || c == u'?' || c == u'@' || c == u'$')
            return Shape{statement, {}, false};  // parameters of its own
        if (c == u'\'') {
            const qsizetype from = i++;
            QString text;
            for (;;) {
                if (i >= n) return Shape{statement, {}, false};
                if (p[i] == u'\'') {
                    // A doubled quote is one quote of the value: 'it''s' is bound as it's.
                    if (i + 1 < n && p[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += p[i++];
            }
            // After AS the string is a column's alias, where SQL takes no parameter.
            if (!same(prevWord, "AS")) literal(from, i, DbValue::fromText(text));
            prevWord = {};
            first = false;
            continue;
        }
        // A doubled closing quote reads as two names side by side, which does no harm as names are
        // copied unchanged.
        if (c == u'"' || c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? u']' : c;
            ++i;
            while (i < n && p[i] != close) ++i;
            if (i >= n) return Shape{statement, {}, false};
            ++i;
            prevWord = {};
            first = false;
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && p[i + 1].isDigit())) {
            const qsizetype from = i;
            while (i < n && (p[i].isDigit() || p[i] == u'.')) ++i;
            // The exponent belongs to the number only when a digit follows; 1e falls to the glued
            // case and stays in the text.
            if (i < n && (p[i] == u'e' || p[i] == u'E')) {
                qsizetype k = i + 1;
                if (k < n && (p[k] == u'+' || p[k] == u'-')) ++k;
                if (k < n && p[k].isDigit()) {
                    i = k;
                    while (i < n && p[i].isDigit()) ++i;
                }
            }
            const bool glued = i < n && isWordChar(p[i]);  // 0x1F, 1abc: not a plain number
            if (glued) {
                while (i < n && isWordChar(p[i])) ++i;
            } else if (positionsAt < 0) {
                bool number = false;
                // A sign is not part of the literal: -5 becomes -?1 with the value 5.
                const DbValue v = tsql::numberValue(QStringView(p + from, i - from), &number);
                if (number) literal(from, i, v);
            }
            prevWord = {};
            first = false;
            continue;
        }
        if (isWordChar(c)) {
            const qsizetype from = i;
            while (i < n && isWordChar(p[i])) ++i;
            const QStringView w(p + from, i - from);
            if (first && keepsLiterals(w)) return Shape{statement, {}, false};
            first = false;
            if (same(w, "BY") && (same(prevWord, "ORDER") || same(prevWord, "GROUP")))
                positionsAt = depth;
            else if (positionsAt == depth &&
                     (same(w, "LIMIT") || same(w, "UNION") || same(w, "EXCEPT") ||
                      same(w, "INTERSECT") || same(w, "HAVING")))
                positionsAt = -1;
            prevWord = w;
            continue;
        }
        if (c == u'(') ++depth;
        if (c == u')') {
            // Compared before depth drops, so the parenthesis that encloses the ORDER BY ends it,
            // as in OVER (ORDER BY a).
            if (positionsAt == depth) positionsAt = -1;
            --depth;
        }
        prevWord = {};
        first = false;
        ++i;
    }
    out.sql.append(QStringView(p + copied, n - copied));
    out.shared = true;
    return out;
}

}  // namespace db::sqlite
