#include "platform/db/SqliteCompares.h"

#include "platform/db/SqliteStrict.h"
#include "platform/db/TSqlDialect.h"

namespace db::strict {
namespace {

using K = tsql::SqlToken::Kind;

// Words that are never a table's alias or a column of a comparison.
bool reserved(QStringView w) {
    static const char* const words[] = {
        "ALL",     "AND",    "AS",      "ASC",       "BETWEEN",  "BY",     "CASE",   "CAST",
        "COLLATE", "CROSS",  "DELETE",  "DESC",      "DISTINCT", "ELSE",   "END",    "ESCAPE",
        "EXCEPT",  "EXISTS", "FROM",    "FULL",      "GLOB",     "GROUP",  "HAVING", "IN",
        "INDEXED", "INNER",  "INSERT",  "INTERSECT", "INTO",     "IS",     "JOIN",   "LEFT",
        "LIKE",    "LIMIT",  "NATURAL", "NOT",       "NULL",     "OFFSET", "ON",     "OR",
        "ORDER",   "OUTER",  "OVER",    "RETURNING", "RIGHT",    "SELECT", "SET",    "THEN",
        "UNION",   "UPDATE", "USING",   "VALUES",    "WHEN",     "WHERE",  "WINDOW", "WITH"};
    for (const char* r : words)
        if (w.compare(QLatin1String(r), Qt::CaseInsensitive) == 0) return true;
    return false;
}

struct TableRef {
    QString name;  // empty: a derived table
    QString alias;
};

class Reader {
  public:
    explicit Reader(const QString& sql) : m_sql(sql), m_t(tsql::tokenize(sql)) {}

    std::vector<Compared> read() {
        frames();
        tables();
        std::vector<Compared> out;
        const size_t n = m_t.size();
        for (size_t i = 0; i < n; ++i) {
            if (m_t[i].kind == K::Punct) {
                operatorAt(i, &out);
            } else if (word(i, "IN")) {
                inList(i, &out);
            } else if (word(i, "BETWEEN")) {
                between(i, &out);
            }
        }
        return out;
    }

  private:
    QStringView text(size_t i) const { return QStringView(m_sql).mid(m_t[i].start, m_t[i].len); }
    bool word(size_t i, const char* w) const {
        return i < m_t.size() && m_t[i].kind == K::Word &&
               text(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    QChar punct(size_t i) const {
        return i < m_t.size() && m_t[i].kind == K::Punct ? m_sql.at(m_t[i].start) : QChar();
    }
    bool adjacent(size_t i) const {  // token i + 1 starts where token i ends
        return i + 1 < m_t.size() && m_t[i + 1].start == m_t[i].start + m_t[i].len;
    }
    bool isName(size_t i) const {
        if (i >= m_t.size()) return false;
        const K k = m_t[i].kind;
        return k == K::BracketName || k == K::QuotedName || (k == K::Word && !reserved(text(i)));
    }
    static bool arithmetic(QChar c) {
        return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'%';
    }
    // A token that binds what stands beside it into a larger expression.
    bool binds(size_t i) const {
        const QChar c = punct(i);
        return arithmetic(c) || c == u'|' || c == u'.' || c == u'~' || c == u'&' || c == u'^' ||
               c == u'(' || word(i, "COLLATE");
    }

    // Each token's query (its innermost parenthesis) and each parenthesis's partner.
    void frames() {
        const size_t n = m_t.size();
        m_frame.assign(n, 0);
        m_match.assign(n, n);
        m_parent.assign(1, -1);
        m_tables.assign(1, {});
        std::vector<size_t> open;
        std::vector<int> stack{0};
        for (size_t i = 0; i < n; ++i) {
            const QChar c = punct(i);
            m_frame[i] = stack.back();
            if (c == u'(') {
                m_parent.push_back(stack.back());
                m_tables.emplace_back();
                stack.push_back(int(m_parent.size()) - 1);
                open.push_back(i);
            } else if (c == u')' && !open.empty()) {
                m_match[open.back()] = i;
                open.pop_back();
                stack.pop_back();
                m_frame[i] = stack.back();
            }
        }
    }

    // The tables each query reads or writes: FROM's list, each JOIN, UPDATE's table.
    void tables() {
        const size_t n = m_t.size();
        for (size_t i = 0; i < n; ++i) {
            const bool from = word(i, "FROM");
            if (!from && !word(i, "JOIN") && !word(i, "UPDATE")) continue;
            size_t j = i + 1;
            for (;;) {
                QString name;
                if (punct(j) == u'(') {
                    if (m_match[j] >= n) return;
                    j = m_match[j] + 1;  // a derived table: its own query
                } else if (isName(j)) {
                    name = nameOf(text(j++));
                    while (punct(j) == u'.' && isName(j + 1)) {
                        name = nameOf(text(j + 1));
                        j += 2;
                    }
                } else {
                    break;
                }
                QString alias;
                if (word(j, "AS")) ++j;
                if (isName(j)) alias = nameOf(text(j++));
                m_tables[size_t(m_frame[i])].push_back({name, alias});
                if (from && punct(j) == u',') {
                    ++j;
                    continue;
                }
                break;
            }
        }
    }

    // A column named just before token `end` (exclusive), standing alone: its first token in
    // *start.
    bool columnBefore(size_t end, size_t* start, QString* qualifier, QString* column) const {
        if (end == 0 || !isName(end - 1)) return false;
        size_t s = end - 1;
        *column = nameOf(text(s));
        qualifier->clear();
        if (s >= 2 && punct(s - 1) == u'.' && isName(s - 2)) {
            *qualifier = nameOf(text(s - 2));
            s -= 2;
        }
        if (s > 0 && binds(s - 1) && punct(s - 1) != u'(') return false;
        *start = s;
        return true;
    }

    // A column named from token `from`, standing alone; the token after it in *next.
    bool columnAt(size_t from, size_t* next, QString* qualifier, QString* column) const {
        if (!isName(from)) return false;
        size_t j = from;
        qualifier->clear();
        *column = nameOf(text(j));
        if (punct(j + 1) == u'.' && isName(j + 2)) {
            *qualifier = *column;
            *column = nameOf(text(j + 2));
            j += 2;
        }
        ++j;
        if (binds(j)) return false;
        *next = j;
        return true;
    }

    // One value from token `from`: ?N, a quoted text, a named parameter; the token after it in
    // *next.
    bool valueAt(size_t from, Compared* v, size_t* next) const {
        if (from >= m_t.size()) return false;
        const K k = m_t[from].kind;
        if (punct(from) == u'?' && adjacent(from) && m_t[from + 1].kind == K::Number) {
            bool ok = false;
            v->param = text(from + 1).toInt(&ok);
            *next = from + 2;
            return ok && v->param > 0;
        }
        if (k == K::String || k == K::NString) {
            QStringView q = text(from);
            if (k == K::NString) q = q.mid(1);
            v->literal = true;
            v->at = m_t[from].start;
            v->size = m_t[from].len;
            v->text =
                q.mid(1, q.size() - 2).toString().replace(QLatin1String("''"), QLatin1String("'"));
            *next = from + 1;
            return true;
        }
        if (k == K::Param) {
            v->text = text(from).mid(1).toString();
            *next = from + 1;
            return true;
        }
        return false;
    }

    // One value that ends just before token `end`; its first token in *start.
    bool valueBefore(size_t end, Compared* v, size_t* start) const {
        if (end == 0) return false;
        size_t s = end - 1;
        if (m_t[s].kind == K::Number && s > 0 && punct(s - 1) == u'?' && adjacent(s - 1)) --s;
        size_t next = 0;
        if (!valueAt(s, v, &next) || next != end) return false;
        *start = s;
        return true;
    }

    // The tables a column named at token `at` may belong to.
    bool resolve(size_t at, const QString& qualifier, Compared* v) const {
        for (int f = m_frame[at]; f >= 0; f = m_parent[size_t(f)]) {
            for (const TableRef& t : m_tables[size_t(f)]) {
                if (qualifier.isEmpty()) {
                    if (!t.name.isEmpty()) v->tables.push_back(t.name);
                } else if (t.alias.compare(qualifier, Qt::CaseInsensitive) == 0 ||
                           (t.alias.isEmpty() &&
                            t.name.compare(qualifier, Qt::CaseInsensitive) == 0)) {
                    if (t.name.isEmpty()) return false;
                    v->tables.push_back(t.name);
                    return true;
                }
            }
        }
        return !v->tables.empty();
    }

    void add(size_t at, const QString& qualifier, Compared v, std::vector<Compared>* out) const {
        if (resolve(at, qualifier, &v)) out->push_back(std::move(v));
    }

    // Whether the comparison or arithmetic operator at `i` is the assignment of an UPDATE's
    // SET: those values are judged on the rows the statement writes.
    bool assignment(size_t columnStart) const {
        if (columnStart == 0) return false;
        const size_t before = columnStart - 1;
        if (word(before, "SET")) return true;
        if (punct(before) != u',') return false;
        // A comma of the SET list: SET is the last clause word at this depth before it.
        for (size_t k = before; k-- > 0;) {
            if (m_frame[k] != m_frame[before]) continue;
            if (word(k, "SET")) return true;
            if (word(k, "SELECT") || word(k, "WHERE") || word(k, "FROM") || word(k, "VALUES") ||
                word(k, "BY") || word(k, "IN"))
                return false;
        }
        return false;
    }

    void operatorAt(size_t i, std::vector<Compared>* out) {
        const QChar c = punct(i);
        size_t end = i + 1;  // the token after the operator
        const bool compare = c == u'=' || c == u'<' || c == u'>' || c == u'!';
        if (!compare && !arithmetic(c)) return;
        if (compare) {
            // The first character of a two-character operator stands here; the second is
            // read with it.
            if (i > 0 && adjacent(i - 1)) {
                const QChar b = punct(i - 1);
                if (b == u'<' || b == u'>' || b == u'!' || b == u'=') return;
            }
            const QChar d = adjacent(i) ? punct(i + 1) : QChar();
            if (d == u'=' || (c == u'<' && d == u'>')) ++end;
            if (c == u'!' && end == i + 1) return;
        }
        QString qualifier, column;
        size_t start = 0, next = 0;
        Compared v;
        // column op value
        if (columnBefore(i, &start, &qualifier, &column) && valueAt(end, &v, &next)) {
            if (c == u'=' && assignment(start)) return;
            const QChar after = punct(next);
            if (compare ? binds(next) : (after == u'*' || after == u'/' || after == u'%')) return;
            v.column = column;
            add(i, qualifier, std::move(v), out);
            return;
        }
        // value op column
        v = {};
        if (valueBefore(i, &v, &start) && columnAt(end, &next, &qualifier, &column)) {
            if (start > 0 && binds(start - 1) && punct(start - 1) != u'(') return;
            v.column = column;
            add(i, qualifier, std::move(v), out);
        }
    }

    // column [NOT] IN (value, value, ...)
    void inList(size_t i, std::vector<Compared>* out) {
        size_t end = i;
        if (end > 0 && word(end - 1, "NOT")) --end;
        QString qualifier, column;
        size_t start = 0;
        if (!columnBefore(end, &start, &qualifier, &column) || punct(i + 1) != u'(') return;
        const size_t close = m_match[i + 1];
        if (close >= m_t.size()) return;
        for (size_t j = i + 2; j < close;) {
            Compared v;
            size_t next = 0;
            if (!valueAt(j, &v, &next)) return;  // a subquery or an expression
            if (next != close && punct(next) != u',') return;
            v.column = column;
            add(i, qualifier, std::move(v), out);
            j = next + 1;
        }
    }

    // column [NOT] BETWEEN value AND value
    void between(size_t i, std::vector<Compared>* out) {
        size_t end = i;
        if (end > 0 && word(end - 1, "NOT")) --end;
        QString qualifier, column;
        size_t start = 0, next = 0;
        if (!columnBefore(end, &start, &qualifier, &column)) return;
        Compared low, high;
        if (!valueAt(i + 1, &low, &next) || !word(next, "AND") ||
            !valueAt(next + 1, &high, &next) || binds(next))
            return;
        low.column = high.column = column;
        add(i, qualifier, std::move(low), out);
        add(i, qualifier, std::move(high), out);
    }

    const QString& m_sql;
    std::vector<tsql::SqlToken> m_t;
    std::vector<int> m_frame;     // per token: its query
    std::vector<size_t> m_match;  // per "(": its ")"
    std::vector<int> m_parent;    // per query: the query around it
    std::vector<std::vector<TableRef>> m_tables;
};

}  // namespace

std::vector<Compared> comparedValues(const QString& sql) { return Reader(sql).read(); }

}  // namespace db::strict
