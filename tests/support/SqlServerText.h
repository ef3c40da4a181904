#pragma once

// SQL Server's reading of a quoted value as a statement's text writes it, by its documentation.
#include <QString>
#include <optional>
#include <vector>

#include "platform/db/TSqlDialect.h"

namespace testsupport {

using db::tsql::SqlToken;

// A literal is varchar, or nvarchar with N, of its own length, a max type beyond 8,000 bytes
// (4,000 characters for nvarchar). CHAR(n) is varchar(1), NCHAR(n) nchar(1). CONCAT takes 2 to
// 254 arguments; its result is nvarchar(max) when an argument is nvarchar(max), or varchar(max)
// and an argument is nvarchar; varchar(max) when one is varchar(max); else nvarchar cut to 4,000
// characters when an argument is nvarchar, else varchar cut to 8,000 bytes. A cast to VARCHAR
// keeps what the code page has (here ASCII, every other character '?').
struct Read {
    QString value;
    bool wide = false;
    bool max = false;
};

class SqlServerReader {
  public:
    explicit SqlServerReader(const QString& sql) : m_s(sql), m_t(db::tsql::tokenize(sql)) {}
    // The value of the whole text, or why SQL Server refuses it.
    std::optional<Read> read(QString* why) { return read(0, true, why); }
    // The value that starts at character `from` of the text and runs to its end or not.
    std::optional<Read> read(qsizetype from, bool whole, QString* why) {
        while (m_i < m_t.size() && m_t[m_i].start < from) ++m_i;
        std::optional<Read> r = expr();
        if (r && whole && m_i != m_t.size()) fail(QStringLiteral("text after the value"));
        if (!m_why.isEmpty()) {
            *why = m_why;
            return std::nullopt;
        }
        return r;
    }

  private:
    QStringView text(size_t k) const { return QStringView(m_s).mid(m_t[k].start, m_t[k].len); }
    bool word(const char* w) const {
        return m_i < m_t.size() && m_t[m_i].kind == SqlToken::Kind::Word &&
               text(m_i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool punct(QChar c) const {
        return m_i < m_t.size() && m_t[m_i].kind == SqlToken::Kind::Punct && text(m_i)[0] == c;
    }
    void expect(QChar c) {
        if (!punct(c)) fail(QStringLiteral("expected ") + c);
        ++m_i;
    }
    void fail(const QString& why) {
        if (m_why.isEmpty()) m_why = why;
        m_i = m_t.size();
    }
    std::optional<Read> expr() {
        if (m_i >= m_t.size()) return fail(QStringLiteral("no value")), std::nullopt;
        const SqlToken& t = m_t[m_i];
        if (t.kind == SqlToken::Kind::String || t.kind == SqlToken::Kind::NString) {
            const bool wide = t.kind == SqlToken::Kind::NString;
            QString v = text(m_i).mid(wide ? 2 : 1).chopped(1).toString();
            v.replace(QStringLiteral("''"), QStringLiteral("'"));
            ++m_i;
            return Read{v, wide, v.size() > (wide ? 4000 : 8000)};
        }
        if (word("CHAR") || word("NCHAR")) {
            const bool wide = word("NCHAR");
            ++m_i;
            expect(u'(');
            const uint n = m_i < m_t.size() ? text(m_i).toUInt() : 0;
            ++m_i;
            expect(u')');
            return Read{QString(QChar(char16_t(n))), wide, false};
        }
        if (word("CAST")) {
            ++m_i;
            expect(u'(');
            std::optional<Read> x = expr();
            if (!word("AS")) return fail(QStringLiteral("CAST without AS")), std::nullopt;
            ++m_i;
            const bool wide = word("NVARCHAR");
            ++m_i;
            expect(u'(');
            if (!word("MAX")) return fail(QStringLiteral("a cast kept to a width")), std::nullopt;
            ++m_i;
            expect(u')');
            expect(u')');
            if (!x) return std::nullopt;
            if (!wide)
                for (QChar& c : x->value)
                    if (c.unicode() > 0x7F) c = u'?';
            return Read{x->value, wide, true};
        }
        if (word("CONCAT")) {
            ++m_i;
            expect(u'(');
            std::vector<Read> args;
            for (;;) {
                std::optional<Read> a = expr();
                if (!a) return std::nullopt;
                args.push_back(*a);
                if (punct(u')')) break;
                expect(u',');
            }
            ++m_i;
            if (args.size() < 2 || args.size() > 254)
                return fail(QStringLiteral("CONCAT of %1 arguments").arg(args.size())),
                       std::nullopt;
            Read r;
            for (const Read& a : args) {
                r.value += a.value;
                r.wide = r.wide || a.wide;
                r.max = r.max || a.max;
            }
            if (!r.max) r.value.truncate(r.wide ? 4000 : 8000);
            return r;
        }
        fail(QStringLiteral("not a value: ") + text(m_i).toString());
        return std::nullopt;
    }

    const QString& m_s;
    std::vector<SqlToken> m_t;
    size_t m_i = 0;
    QString m_why;
};

}  // namespace testsupport
