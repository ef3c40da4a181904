#include "platform/db/DbBatch.h"

#include <QStringList>
#include <limits>

#include "platform/db/DbError.h"
#include "platform/db/TSqlDialect.h"

namespace db {

namespace {

// Whether SQL Server may cut the text written in pieces: a CONCAT of no max-type argument keeps
// 8,000 bytes, or 4,000 characters once a piece is nvarchar (an NCHAR(n), an N'' literal). The
// byte count is the text's UTF-8 length, the most any code page of a plain text takes.
bool mayPassNonMaxLength(QStringView t) {
    if (t.size() > 4000) return true;
    if (t.size() * 3 <= 8000) return false;
    qsizetype bytes = 0;
    for (const QChar c : t) bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
    return bytes > 8000;
}

// The pieces as nested CONCATs, no call given more than SQL Server takes.
QString joinedPieces(QStringList parts, bool maxType, bool unicode) {
    // SQL Server's CONCAT takes 2 to 254 arguments; its result is a max type, kept whole, once
    // one argument is one (CAST(... AS VARCHAR(MAX)), or NVARCHAR(MAX)), and is cut to 8,000
    // bytes or 4,000 characters otherwise, whatever the pieces' own lengths. A literal is typed
    // by its own length, so one piece over 4,000 characters stays whole by itself. So every
    // CONCAT that takes pieces opens with a max-type piece when the whole may pass that length,
    // and a CONCAT of CONCATs, themselves max types then, keeps their results whole.
    constexpr qsizetype kMostArguments = 254;
    const auto call = [&](QStringList args, bool leaf) {
        // A lone surrogate cast to VARCHAR would become the code page's '?'.
        const bool wide = unicode || args.first().startsWith(u'N');
        if (leaf && maxType)
            args.first() = QStringLiteral("CAST(%1 AS %2)")
                               .arg(args.first(), wide ? QStringLiteral("NVARCHAR(MAX)")
                                                       : QStringLiteral("VARCHAR(MAX)"));
        return QStringLiteral("CONCAT(") + args.join(QStringLiteral(", ")) + u')';
    };
    bool leaf = true;
    while (parts.size() > kMostArguments) {
        QStringList calls;
        for (qsizetype i = 0; i < parts.size(); i += kMostArguments) {
            const QStringList group = parts.mid(i, kMostArguments);
            calls << (group.size() == 1 ? group.first() : call(group, leaf));
        }
        parts = calls;
        leaf = false;
    }
    return call(parts, leaf);
}

// The text as CONCAT('piece', CHAR(0), 'piece'), each piece's quotes doubled: a NUL as CHAR(0),
// the line break after a backslash as CHAR(13) or CHAR(10) with the backslash closing its piece,
// a lone surrogate as NCHAR(n), which gives the unit itself.
QString quoteInPieces(QStringView t, bool unicode) {
    const QString open = unicode ? QStringLiteral("N'") : QStringLiteral("'");
    QStringList parts;
    QString piece;
    const auto close = [&] {
        if (piece.isEmpty()) return;
        parts << open + piece + u'\'';
        piece.clear();
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!tsql::mayStandApart(c.unicode()) || !tsql::standsApart(t, i)) {
            piece += c;
            if (c == u'\'') piece += c;
        } else if (c.unicode() == 0) {
            close();
            parts << QStringLiteral("CHAR(0)");
        } else if (c == u'\\') {
            piece += c;
            close();
            parts << (t[++i] == u'\n' ? QStringLiteral("CHAR(10)") : QStringLiteral("CHAR(13)"));
        } else {
            close();
            parts << QStringLiteral("NCHAR(%1)").arg(c.unicode());
        }
    }
    close();
    if (parts.size() == 1) parts << open + u'\'';  // CONCAT takes two values at least
    return joinedPieces(std::move(parts), mayPassNonMaxLength(t), unicode);
}

// As the SQL buffers trim a statement: blanks and control characters.
bool isBlankChar(QChar c) { return c.unicode() <= 32; }

// Digits with at most one point, as a reader of the text takes a number.
bool isPlainNumber(QStringView w) {
    if (w.isEmpty()) return false;
    bool digit = false, point = false;
    for (const QChar c : w) {
        if (c.isDigit() && c.unicode() < 128)
            digit = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

}  // namespace

void appendQuoted(QString& out, QStringView t, bool unicode) {
    // Generated statements quote hundreds of values a row: one pass, no copies, unless a quote
    // or a character that stands apart is there.
    qsizetype quotes = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c == u'\'')
            ++quotes;
        else if (tsql::mayStandApart(c) && tsql::standsApart(t, i)) {
            out += quoteInPieces(t, unicode);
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

// A text holding NUL stands as a value too: bound on the embedded engine, CONCAT(...) in the
// text. Written into the shape, a marker inside it would take the next value's place.
Shaped& Shaped::text(const QString& v, bool unicode) {
    m_key += kValueMark;
    m_values.push_back(DbValue::fromText(v));
    m_written.push_back(unicode ? QStringLiteral("N") : QString());
    return *this;
}

Shaped& Shaped::number(qint64 v) {
    if (v < 0 && v != std::numeric_limits<qint64>::min()) {
        m_key += u'-';
        v = -v;
    }
    return number(QString::number(v));
}

Shaped& Shaped::number(QStringView written) {
    QStringView w = written;
    if (w.startsWith(u'-')) w = w.mid(1);
    // Anything else is a text: copied into the shape it would be SQL.
    if (!isPlainNumber(w)) return text(written.toString());
    if (w.size() < written.size()) m_key += u'-';
    m_key += kValueMark;
    m_values.push_back(tsql::numberValue(w));  // as the reader of its text takes it
    m_written.push_back(w.toString());
    return *this;
}

Shaped& Shaped::literal(QStringView written) {
    const bool unicode = written.startsWith(u'N') && written.size() >= 3 && written[1] == u'\'';
    const QStringView q = unicode ? written.mid(1) : written;
    if (q.size() >= 2 && q.front() == u'\'' && q.back() == u'\'') {
        const QStringView inner = q.mid(1, q.size() - 2);
        QString v;
        v.reserve(inner.size());
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == u'\'') {
                // A lone quote inside: not one value, written as it stands.
                if (i + 1 >= inner.size() || inner[i + 1] != u'\'') return sql(written);
                ++i;
            }
            v += inner[i];
        }
        return text(v, unicode);
    }
    const QStringView n = written.startsWith(u'-') ? written.mid(1) : written;
    if (isPlainNumber(n)) return number(written);
    return sql(written);
}

Shaped& Shaped::fixedWithMark(QStringView fixed) {
    qsizetype copied = 0;
    for (qsizetype i = 0; i < fixed.size(); ++i) {
        if (fixed[i] == kValueMark)
            throw EDatabaseError(
                QStringLiteral("A statement's text holds a control character outside its values"));
        if (fixed[i] == u'[') {  // a name: a quote inside it opens no value
            while (i + 1 < fixed.size() && fixed[i + 1] != u']' && fixed[i + 1] != kValueMark) ++i;
            continue;
        }
        if (fixed[i] != u'\'') continue;
        // A quoted value: to its closing quote, a doubled quote standing for itself.
        qsizetype end = i + 1;
        while (end < fixed.size() &&
               (fixed[end] != u'\'' || (end + 1 < fixed.size() && fixed[end + 1] == u'\'')))
            end += fixed[end] == u'\'' ? 2 : 1;
        if (end >= fixed.size())
            throw EDatabaseError(QStringLiteral("A statement's text holds an unterminated quote"));
        const QStringView quoted = fixed.mid(i, end + 1 - i);
        if (quoted.contains(kValueMark)) {
            const bool unicode = i > 0 && (fixed[i - 1] == u'N' || fixed[i - 1] == u'n') &&
                                 (i == 1 || !fixed[i - 2].isLetterOrNumber());
            m_key += fixed.mid(copied, i - copied - (unicode ? 1 : 0));
            QString v = quoted.mid(1, quoted.size() - 2).toString();
            v.replace(QStringLiteral("''"), QStringLiteral("'"));
            text(v, unicode);
            copied = end + 1;
        }
        i = end;
    }
    m_key += fixed.mid(copied);
    return *this;
}

void Shaped::trim() {
    const auto blank = [](QChar c) { return isBlankChar(c) && c != kValueMark; };
    qsizetype b = 0, e = m_key.size();
    while (b < e && blank(m_key[b])) ++b;
    while (e > b && blank(m_key[e - 1])) --e;
    if (b > 0 || e < m_key.size()) m_key = m_key.mid(b, e - b);
}

QString Shaped::text() const {
    QString out;
    qsizetype size = m_key.size();
    for (const DbValue& v : m_values)
        size += v.kind == DbValue::Kind::Text ? v.text.size() + 3 : 20;
    out.reserve(size);
    size_t k = 0;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < m_key.size(); ++i) {
        if (m_key[i] != kValueMark) continue;
        out += QStringView(m_key).mid(copied, i - copied);
        copied = i + 1;
        if (k >= m_values.size()) continue;
        const DbValue& v = m_values[k];
        const QString& w = m_written[k];
        ++k;
        if (v.kind == DbValue::Kind::Text)
            appendQuoted(out, v.text, w == u"N");
        else
            out += w;
    }
    out += QStringView(m_key).mid(copied);
    return out;
}

QString Shaped::start(qsizetype chars) const {
    QString out;
    size_t k = 0;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < m_key.size() && out.size() + (i - copied) < chars; ++i) {
        if (m_key[i] != kValueMark) continue;
        out += QStringView(m_key).mid(copied, i - copied);
        copied = i + 1;
        if (k >= m_values.size()) continue;
        if (m_values[k].kind == DbValue::Kind::Text) {
            if (m_written[k] == u"N") out += u'N';
            out += u'\'';
            return out;
        }
        out += m_written[k++];
    }
    out += QStringView(m_key).mid(copied, qMax<qsizetype>(0, chars - out.size()));
    return out;
}

bool Batch::isBlank() const {
    for (const Part& p : m_parts) {
        if (p.isShaped) {
            if (!p.shaped.isEmpty()) return false;
            continue;
        }
        for (const QChar c : p.text)
            if (!isBlankChar(c)) return false;
    }
    return true;
}

QString Batch::text() const {
    QString out;
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (i > 0) out += QStringLiteral("\r\n");
        out += m_parts[i].toText();
    }
    return out;
}

}  // namespace db
