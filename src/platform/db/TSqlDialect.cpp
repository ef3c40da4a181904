/*
 * Turns batches of Transact-SQL into statements that SQLite can run. BatchReader cuts a batch at
 * its semicolons with Lexer and hands the tokens of one statement to Translator, which checks the
 * parentheses first and then writes the SQLite text. A shaped reader first lets shapeTokens lift
 * the literals out as numbered parameters, and looks the remaining text up in a per-thread cache,
 * so that a repeated shape is translated once. shapedStatement serves callers that already hold a
 * shape and its values: it fills that same cache through a BatchReader and falls back to plain
 * text when the two readings differ. Tokens are offsets into the source string, which must stay
 * alive and unchanged while they are in use.
 */
#include "platform/db/TSqlDialect.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <initializer_list>

#include "platform/db/DbError.h"

namespace db::tsql {
namespace {

// The order matters: tokenize uses the number of a kind as an index into its table of public
// kinds, so a kind added here needs its entry at the same place there.
enum class Tok : quint8 { Word, String, NString, QIdent, BIdent, Number, Param, Punct };

struct Token {
    qsizetype start = 0;
    qsizetype len = 0;
    Tok kind = Tok::Punct;
    bool space = false;  // blank, line break or comment before it
};

// Thrown by Lexer alone and caught in this file: BatchReader::next turns it into an EDatabaseError
// with the statement's number, tokenize into a last token that runs to the end of the text.
struct LexError {
    const char* what;
    qsizetype at;  // where the unterminated quote or comment begins
};

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// With @ and # as word characters, @x, @@IDENTITY and #temp are one Word each. A $ may continue a
// word but not start one, so a leading $ comes out as Punct, which shapeTokens looks for.
bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c == u'@' || c == u'#'; }
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

// Cuts the batch into tokens; blanks and comments only mark the token after them.
class Lexer {
  public:
    // Keeps a pointer into s, not a copy. `pos` lets BatchReader go on behind the last semicolon
    // while token offsets still count from the start of the batch.
    Lexer(const QString& s, qsizetype pos) : m_p(s.constData()), m_n(s.size()), m_i(pos) {}
    qsizetype pos() const { return m_i; }

    // Returns false at the end of the text and leaves t as it was. The order of the tests matters:
    // N'...' must be tried before a word, or the N would become a word of its own, and .5 and
    // :name before the single punctuation character.
    bool next(Token& t) {
        bool space = false;
        while (m_i < m_n) {
            const QChar c = m_p[m_i];
            if (c.isSpace()) {
                ++m_i;
            } else if (c == u'-' && at(1) == u'-') {
                while (m_i < m_n && m_p[m_i] != u'\n') ++m_i;
            } else if (c == u'/' && at(1) == u'*') {
                blockComment();
            } else {
                break;
            }
            space = true;
        }
        if (m_i >= m_n) return false;
        t.start = m_i;
        t.space = space;
        const QChar c = m_p[m_i];
        if (c == u'\'') {
            t.kind = Tok::String;
            quoted(u'\'', "Unterminated quoted text");
        } else if ((c == u'N' || c == u'n') && at(1) == u'\'') {
            t.kind = Tok::NString;
            // Steps over the N so that quoted() begins at the quote; t.start still points at the
            // N, which is why readers of such a token cut one character off first.
            ++m_i;
            quoted(u'\'', "Unterminated quoted text");
        } else if (c == u'"') {
            t.kind = Tok::QIdent;
            quoted(u'"', "Unterminated quoted name");
        } else if (c == u'[') {
            t.kind = Tok::BIdent;
            quoted(u']', "Unterminated bracketed name");
        } else if (isDigit(c) || (c == u'.' && isDigit(at(1)))) {
            t.kind = Tok::Number;
            number();
        } else if (c == u':' && isWordStart(at(1))) {
            t.kind = Tok::Param;
            ++m_i;
            while (m_i < m_n && isWordChar(m_p[m_i])) ++m_i;
        } else if (isWordStart(c)) {
            t.kind = Tok::Word;
            while (m_i < m_n && isWordChar(m_p[m_i])) ++m_i;
        } else {
            // One character per token: "<=" gives "<" and "=" with no blank before the second, so
            // the output joins them again unchanged.
            t.kind = Tok::Punct;
            ++m_i;
        }
        t.len = m_i - t.start;
        return true;
    }

  private:
    // Past the end this gives a null character, which equals none of those it is compared with, so
    // callers can look ahead without testing the bounds.
    QChar at(qsizetype k) const { return m_i + k < m_n ? m_p[m_i + k] : QChar(); }

    // A quoted run; the closing character doubled stands for itself.
    void quoted(QChar close, const char* what) {
        // m_i stands on the opening quote. In 'it''s' the first inner quote is followed by
        // another, so both are passed over and the run ends at the last one. The start is kept
        // because an unterminated run is reported from where it opens.
        const qsizetype from = m_i;
        ++m_i;
        while (m_i < m_n) {
            if (m_p[m_i] == close) {
                if (at(1) == close) {
                    m_i += 2;
                    continue;
                }
                ++m_i;
                return;
            }
            ++m_i;
        }
        throw LexError{what, from};
    }

    // Transact-SQL block comments nest.
    void blockComment() {
        const qsizetype from = m_i;
        int depth = 0;
        while (m_i < m_n) {
            if (m_p[m_i] == u'/' && at(1) == u'*') {
                ++depth;
                m_i += 2;
            } else if (m_p[m_i] == u'*' && at(1) == u'/') {
                m_i += 2;
                if (--depth == 0) return;
            } else {
                ++m_i;
            }
        }
        throw LexError{"Unterminated comment", from};
    }

    void number() {
        while (m_i < m_n && isDigit(m_p[m_i])) ++m_i;
        if (m_i < m_n && m_p[m_i] == u'.') {
            ++m_i;
            while (m_i < m_n && isDigit(m_p[m_i])) ++m_i;
        }
        // The exponent belongs to the number only when a digit follows: 1e5 and 1e-5 are taken
        // whole, while in "1e" or "1ex" the number ends at 1 and a word follows without a blank.
        // In the same way 0x1F gives the number 0 and the word x1F, which shapeTokens recognises
        // as glued together.
        if (m_i < m_n && (m_p[m_i] == u'e' || m_p[m_i] == u'E')) {
            qsizetype k = 1;
            if (at(1) == u'+' || at(1) == u'-') k = 2;
            if (isDigit(at(k))) {
                m_i += k;
                while (m_i < m_n && isDigit(m_p[m_i])) ++m_i;
            }
        }
    }

    const QChar* m_p;
    qsizetype m_n;
    qsizetype m_i;
};

bool same(QStringView text, const char* word) {
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool oneOf(QStringView text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (same(text, w)) return true;
    return false;
}

// Table hints that only steer SQL Server's locking; SQLite locks the whole file anyway.
bool isLockHint(QStringView w) {
    return oneOf(
        w, {"NOLOCK", "READUNCOMMITTED", "UPDLOCK", "ROWLOCK", "HOLDLOCK", "PAGLOCK", "TABLOCK",
            "TABLOCKX", "XLOCK", "NOWAIT", "READPAST", "READCOMMITTED", "READCOMMITTEDLOCK",
            "REPEATABLEREAD", "SERIALIZABLE", "SNAPSHOT", "NOEXPAND", "FORCESEEK", "FORCESCAN"});
}

// Words that start a statement: where the statement after an IF condition begins.
bool startsStatement(QStringView w) {
    // The list includes words that statement() refuses, such as MERGE: the branch is then refused
    // by name rather than the IF being called incomplete.
    return oneOf(w, {"SELECT", "INSERT", "UPDATE", "DELETE",  "TRUNCATE", "IF",        "SET",
                     "BEGIN",  "MERGE",  "EXEC",   "EXECUTE", "PRINT",    "RETURN",    "DECLARE",
                     "WHILE",  "CREATE", "DROP",   "ALTER",   "WITH",     "RAISERROR", "THROW"});
}

// Words after which a parenthesis is not a table hint.
bool isClauseWord(QStringView w) {
    return oneOf(w,
                 {"FROM", "JOIN",  "IN",     "VALUES", "EXISTS", "INTO", "AND",  "OR",    "NOT",
                  "ON",   "WHERE", "SELECT", "SET",    "TABLE",  "BY",   "AS",   "WITH",  "UNION",
                  "THEN", "ELSE",  "WHEN",   "CASE",   "ALL",    "ANY",  "SOME", "USING", "OVER"});
}

// The translated text, with a blank wherever the source had blanks or comments.
struct Out {
    // A dropped token may have carried the only blank between its neighbours. In "FROM dbo.t" the
    // blank stands before dbo and none before t; skip() remembers it in `pending` and the next
    // add() writes it, giving "FROM t". Nothing puts a blank at the very start of the text.
    QString buf;
    bool pending = false;

    void add(QStringView s, bool space) {
        if ((space || pending) && !buf.isEmpty()) buf += u' ';
        pending = false;
        buf += s;
    }
    void skip(const Token& t) { pending = pending || t.space; }
};

// Works on half-open ranges [b, e) of token indexes. The constructor throws when the parentheses
// do not balance, so the methods can rely on a partner for each "(". One object serves one
// statement, the branches of an IF included.
class Translator {
  public:
    // `params`: for each token, the number of the parameter that stands in its place (0: none).
    Translator(const QString& src, std::vector<Token> toks, QString label,
               std::vector<int> params = {})
        : m_s(src),
          m_t(std::move(toks)),
          m_match(m_t.size(), -1),
          m_label(std::move(label)),
          m_params(std::move(params)) {
        // A stack of the open parentheses gives each "(" the index of its ")". For a ( b ( c ) ),
        // tokens 0 to 6, m_match[3] is 5 and m_match[1] is 6; tokens other than "(" keep -1.
        std::vector<int> open;
        for (int i = 0; i < int(m_t.size()); ++i) {
            if (isPunct(i, u'(')) {
                open.push_back(i);
            } else if (isPunct(i, u')')) {
                if (open.empty()) fail(QStringLiteral("Unbalanced parentheses"));
                m_match[open.back()] = i;
                open.pop_back();
            }
        }
        if (!open.empty()) fail(QStringLiteral("Unbalanced parentheses"));
    }

    Statement statement() { return statement(0, int(m_t.size())); }

  private:
    QStringView text(int i) const { return QStringView(m_s).mid(m_t[i].start, m_t[i].len); }
    bool is(int i, const char* w) const { return m_t[i].kind == Tok::Word && same(text(i), w); }
    bool isPunct(int i, QChar c) const {
        return m_t[i].kind == Tok::Punct && m_s.at(m_t[i].start) == c;
    }
    bool isOpen(int i) const { return isPunct(i, u'('); }
    // The next token at the same depth: from a "(" it jumps behind the matching ")". Loops that
    // step with it see only the commas, AS and ELSE of their own level and not those of a subquery
    // or a nested call.
    int after(int i) const { return isOpen(i) ? m_match[i] + 1 : i + 1; }

    [[noreturn]] void fail(const QString& what) const {
        throw EDatabaseError(QStringLiteral("%1 [%2]").arg(what, m_label));
    }

    // Translates one statement by its first word; ifStatement calls it again for each branch. An
    // empty range, as left by a missing branch, is refused, so text(b) below has a token to read.
    Statement statement(int b, int e) {
        Statement s;
        s.label = m_label;
        if (b >= e) fail(QStringLiteral("Missing statement"));
        if (isOpen(b)) {  // "(SELECT ...) UNION ..."
            s.sql = expr(b, e, false);
            return s;
        }
        if (m_t[b].kind != Tok::Word)
            fail(QStringLiteral("Statement not understood by the embedded database: %1")
                     .arg(text(b)));
        const QStringView first = text(b);
        const bool hasNext = b + 1 < e;
        if (same(first, "IF")) return ifStatement(b, e);
        if (oneOf(first, {"INSERT", "UPDATE", "DELETE"}) && hasNext && is(b + 1, "TOP"))
            fail(QStringLiteral("TOP is supported in SELECT only"));
        // SQL Server allows INSERT without INTO, SQLite does not: "INSERT t VALUES (1)" becomes
        // "INSERT INTO t VALUES (1)". INSERT OR REPLACE is SQLite's own form and goes through
        // unchanged.
        if (same(first, "INSERT") && hasNext && !is(b + 1, "INTO") && !is(b + 1, "OR")) {
            Out o;
            o.add(u"INSERT INTO", false);
            render(b + 1, e, o, false);
            s.sql = o.buf;
        } else if (same(first, "DELETE") && hasNext && !is(b + 1, "FROM")) {
            Out o;
            o.add(u"DELETE FROM", false);
            render(b + 1, e, o, false);
            s.sql = o.buf;
        } else if (oneOf(first,
                         {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES", "REPLACE"})) {
            s.sql = expr(b, e, false);
        } else if (same(first, "TRUNCATE")) {
            // SQLite has no TRUNCATE, so both words are dropped and the name follows DELETE FROM.
            // The text goes from b + 2 on, hence the test that something stands there.
            if (!hasNext || !is(b + 1, "TABLE") || b + 2 >= e)
                fail(QStringLiteral("TRUNCATE needs TABLE and a table name"));
            Out o;
            o.add(u"DELETE FROM", false);
            render(b + 2, e, o, false);
            s.sql = o.buf;
        } else if (oneOf(first, {"CREATE", "DROP", "ALTER", "PRAGMA", "REINDEX", "ANALYZE"})) {
            // The last argument marks a definition: CURRENT_TIMESTAMP then stays as written,
            // because a column default in SQLite takes that keyword bare but a function call only
            // inside parentheses.
            s.sql = expr(b, e, true);
        } else if (same(first, "SET") && hasNext && m_t[b + 1].kind == Tok::Word &&
                   !text(b + 1).startsWith(u'@')) {
            s.kind = Statement::Kind::NoOp;  // session settings such as SET NOCOUNT ON
        } else {
            // An assignment such as SET @x = 1 also ends here, since only a SET followed by a
            // plain word counts as a session setting.
            fail(
                QStringLiteral("Statement not understood by the embedded database: %1").arg(first));
        }
        return s;
    }

    // IF <condition> <statement> [ELSE <statement>]: an ELSE belongs to the nearest IF.
    Statement ifStatement(int b, int e) {
        // The condition ends at the first word that starts a statement at this depth. In "IF
        // EXISTS (SELECT 1 FROM t) DELETE t" the SELECT is inside parentheses and is jumped over,
        // so the branch begins at DELETE.
        int thenAt = -1;
        for (int i = b + 1; i < e; i = after(i)) {
            if (m_t[i].kind == Tok::Word && startsStatement(text(i))) {
                thenAt = i;
                break;
            }
        }
        if (thenAt < 0 || thenAt == b + 1)
            fail(QStringLiteral("IF needs a condition and a statement"));
        // Finds the ELSE of this IF. Each IF inside the branch claims one ELSE, and an ELSE within
        // CASE ... END is no branch at all. In "IF a IF b X ELSE Y ELSE Z" the first ELSE lowers
        // nestedIf from 1 to 0 and the second becomes elseAt.
        int elseAt = -1, nestedIf = 0, caseDepth = 0;
        for (int i = thenAt; i < e && elseAt < 0; i = after(i)) {
            if (is(i, "IF")) {
                ++nestedIf;
            } else if (is(i, "CASE")) {
                ++caseDepth;
            } else if (is(i, "END")) {
                // An END without an open CASE closes something else and must not push the depth
                // below zero, or a later CASE would be miscounted.
                if (caseDepth > 0) --caseDepth;
            } else if (is(i, "ELSE") && caseDepth == 0) {
                if (nestedIf > 0)
                    --nestedIf;
                else
                    elseAt = i;
            }
        }
        Statement s;
        s.kind = Statement::Kind::If;
        s.label = m_label;
        // The condition becomes a query giving 1 or 0. A condition that is NULL gives 0, so it
        // takes the ELSE path as a false one does. The first branch is the THEN statement; a
        // second is present only with an ELSE.
        s.sql =
            QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(expr(b + 1, thenAt, false));
        s.branches.push_back(statement(thenAt, elseAt < 0 ? e : elseAt));
        if (elseAt >= 0) {
            if (elseAt + 1 >= e) fail(QStringLiteral("ELSE needs a statement"));
            s.branches.push_back(statement(elseAt + 1, e));
        }
        return s;
    }

    // Renders into an Out of its own, so the result has no leading blank and can be placed inside
    // another text, such as a cast or a LIMIT.
    QString expr(int b, int e, bool ddl) {
        Out o;
        render(b, e, o, ddl);
        return o.buf;
    }

    // "WITH (NOLOCK, INDEX(ix))" or, without WITH, "(NOLOCK)".
    bool isHintGroup(int g, bool bare) const {
        // True only when each entry is a hint and there is at least one, so the empty parentheses
        // of getdate() are not taken for hints. `bare` means no WITH came before; INDEX is then
        // not accepted, as it is too weak a sign by itself.
        const int end = m_match[g];
        bool any = false;
        for (int i = g + 1; i < end; i = after(i)) {
            if (isPunct(i, u',')) continue;
            if (m_t[i].kind != Tok::Word) return false;
            if (isLockHint(text(i))) {
                any = true;
            } else if (!bare && is(i, "INDEX") && i + 1 < end) {
                if (isOpen(i + 1)) {
                    i = i + 1;  // after() skips the index list
                } else if (isPunct(i + 1, u'=') && i + 2 < end) {
                    // Lands on the index name in "INDEX = ix"; the loop's own step then moves past
                    // it.
                    i += 2;
                } else {
                    return false;
                }
                any = true;
            } else {
                return false;
            }
        }
        return any;
    }

    // A function's name passes this test as well; it is the content of the parentheses, judged by
    // isHintGroup, that tells a hint from a call.
    bool isNameToken(int i) const {
        const Tok k = m_t[i].kind;
        return k == Tok::BIdent || k == Tok::QIdent || (k == Tok::Word && !isClauseWord(text(i)));
    }

    bool isDbo(int i) const {
        const QStringView w = text(i);
        switch (m_t[i].kind) {
            case Tok::Word:
                return same(w, "dbo");
            case Tok::BIdent:
            case Tok::QIdent:
                return same(w.mid(1, w.size() - 2), "dbo");
            default:
                return false;
        }
    }

    // The arguments are kept as text: DECIMAL(18, 4) gives "18" and "4", VARCHAR(MAX) gives "MAX",
    // and a missing argument is empty.
    struct TypeName {
        QString name, arg1, arg2;
    };

    // The whole range must be the type: a token left over after the name and its parentheses is
    // refused rather than dropped. A name in brackets is accepted, one in double quotes is not.
    TypeName typeName(int b, int e) const {
        TypeName t;
        if (b >= e) fail(QStringLiteral("Missing type name"));
        QStringView n = text(b);
        if (m_t[b].kind == Tok::BIdent)
            n = n.mid(1, n.size() - 2);
        else if (m_t[b].kind != Tok::Word)
            fail(QStringLiteral("Missing type name"));
        t.name = n.toString().toUpper();
        int i = b + 1;
        if (i < e && isOpen(i)) {
            QStringList args;
            QString cur;
            for (int k = i + 1; k < m_match[i]; ++k) {
                if (isPunct(k, u',')) {
                    args << cur;
                    cur.clear();
                } else {
                    cur += text(k);
                }
            }
            args << cur;
            // QStringList::value gives an empty string for an index that is not there, so a type
            // with one argument needs no test.
            t.arg1 = args.value(0);
            t.arg2 = args.value(1);
            i = after(i);
        }
        if (i < e) fail(QStringLiteral("Type %1 not understood").arg(t.name));
        return t;
    }

    // x is already translated. Where two texts are put in, a single arg(x, y) call fills both
    // places at once; chained calls would search the inserted x again and replace a %2 that
    // belongs to it, such as one in a LIKE pattern.
    QString castTo(const QString& x, const TypeName& t) const {
        const QString& n = t.name;
        if (oneOf(n, {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME"})) {
            // Only a numeric width cuts: VARCHAR(10) becomes substr(CAST(x AS TEXT), 1, 10), while
            // with MAX or no width toInt fails and the text stays whole.
            bool sized = false;
            t.arg1.toInt(&sized);
            if (sized) return QStringLiteral("substr(CAST(%1 AS TEXT), 1, %2)").arg(x, t.arg1);
            return QStringLiteral("CAST(%1 AS TEXT)").arg(x);
        }
        if (oneOf(n, {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT", "BIT"}))
            return QStringLiteral("CAST(%1 AS INTEGER)").arg(x);
        if (oneOf(n, {"FLOAT", "REAL", "MONEY", "SMALLMONEY"}))
            return QStringLiteral("CAST(%1 AS REAL)").arg(x);
        if (oneOf(n, {"DECIMAL", "NUMERIC"})) {
            // A missing scale reads as 0. DECIMAL(18,2) gives round(..., 2); DECIMAL(5) rounds
            // before the integer cast, because SQLite's cast cuts the fraction off: 2.7 must give
            // 3, not 2.
            const int scale = t.arg2.trimmed().toInt();
            if (scale > 0)
                return QStringLiteral("round(CAST(%1 AS REAL), %2)").arg(x, QString::number(scale));
            return QStringLiteral("CAST(round(CAST(%1 AS REAL)) AS INTEGER)").arg(x);
        }
        // The tsql_ functions are not built into SQLite; the connection that runs the text must
        // have them registered.
        if (n == QLatin1String("DATE")) return QStringLiteral("tsql_date(%1)").arg(x);
        if (n == QLatin1String("TIME")) return QStringLiteral("tsql_time(%1)").arg(x);
        if (oneOf(n, {"DATETIME", "DATETIME2", "SMALLDATETIME"}))
            return QStringLiteral("tsql_datetime(%1)").arg(x);
        fail(QStringLiteral("Conversion to %1 is not supported by the embedded database").arg(n));
    }

    // CAST ( expr AS type )
    QString castCall(int g) {
        // g is the index of the "(". The AS of an inner cast, as in CAST(CAST(a AS INT) AS TEXT),
        // lies in a nested group and is not seen here.
        const int end = m_match[g];
        for (int i = g + 1; i < end; i = after(i)) {
            if (is(i, "AS")) return castTo(expr(g + 1, i, false), typeName(i + 1, end));
        }
        fail(QStringLiteral("CAST needs AS and a type"));
    }

    // CONVERT ( type, expr )
    QString convertCall(int g) {
        // Only commas of the call's own level count, so CONVERT(DECIMAL(18,2), x) has one comma
        // and not two.
        const int end = m_match[g];
        std::vector<int> commas;
        for (int i = g + 1; i < end; i = after(i))
            if (isPunct(i, u',')) commas.push_back(i);
        if (commas.size() == 2)
            fail(QStringLiteral("CONVERT with a style is not supported by the embedded database"));
        if (commas.size() != 1) fail(QStringLiteral("CONVERT needs a type and a value"));
        return castTo(expr(commas[0] + 1, end, false), typeName(g + 1, commas[0]));
    }

    // The engine's functions take at most 127 arguments: a CONCAT of more, which no shape took as
    // one value, becomes CONCATs of at most kMostArguments each.
    static constexpr int kMostArguments = 100;
    // Translates each argument, then groups them until one call can take the rest. 250 arguments
    // become concat() of three calls with 100, 100 and 50. Joining in groups gives the same text
    // as joining all at once.
    QString nestedConcat(int g, bool ddl) {
        QStringList args;
        int from = g + 1;
        // The loop includes the closing parenthesis itself, which ends the last argument as a
        // comma ends the others.
        for (int i = g + 1; i <= m_match[g]; i = after(i)) {
            if (i < m_match[g] && !isPunct(i, u',')) continue;
            args << expr(from, i, ddl);
            from = i + 1;
        }
        // One round is enough up to 10,000 arguments; 10,001 give 101 calls, which a second round
        // folds into two.
        while (args.size() > kMostArguments) {
            QStringList calls;
            for (qsizetype i = 0; i < args.size(); i += kMostArguments)
                calls << QStringLiteral("concat(") +
                             args.mid(i, kMostArguments).join(QStringLiteral(", ")) + u')';
            args = calls;
        }
        return QStringLiteral("concat(") + args.join(QStringLiteral(", ")) + u')';
    }

    // Writes a range of tokens to o and calls itself for each group in parentheses. The output is
    // shared, but limit, prev and prev2 belong to one level, so "(SELECT TOP 5 a FROM t)" becomes
    // "(SELECT a FROM t LIMIT 5)" with the LIMIT inside the group.
    void render(int b, int e, Out& o, bool ddl) {
        // The count of a TOP, held until the end of this level because SQLite wants LIMIT after
        // ORDER BY.
        QString limit;
        // The last two tokens written at this level. Dropped hints, TOP and the dbo prefix are not
        // recorded, so that in "INTO dbo.t (a)" the parenthesis still finds t and INTO before it.
        int prev = -1, prev2 = -1;
        auto step = [&](int i) {
            prev2 = prev;
            prev = i;
        };
        for (int i = b; i < e;) {
            const Token& k = m_t[i];
            const int nx = after(i);
            const bool call = nx < e && isOpen(nx);
            // Must come before the tests by kind: the token's own text belongs to one statement,
            // while this translation is cached for each statement of the shape.
            if (param(i) > 0) {
                o.add(QString(u'?' + QString::number(param(i))), k.space);
                step(i);
                // A text written in pieces is one value: its CONCAT's call goes with it.
                i = k.kind == Tok::Word && call ? after(nx) : nx;
                continue;
            }
            if (k.kind == Tok::Word) {
                const QStringView w = text(i);
                // A common table expression has a name after WITH, so only a parenthesis full of
                // hints is dropped here.
                if (same(w, "WITH") && call && isHintGroup(nx, false)) {
                    o.skip(k);
                    o.skip(m_t[nx]);
                    i = after(nx);
                    continue;
                }
                if (same(w, "TOP")) {
                    // Accepts SELECT TOP, SELECT DISTINCT TOP and SELECT ALL TOP; prev2 makes sure
                    // that the DISTINCT or ALL belongs to a SELECT.
                    const bool afterSelect =
                        prev >= 0 &&
                        (is(prev, "SELECT") || ((is(prev, "DISTINCT") || is(prev, "ALL")) &&
                                                prev2 >= 0 && is(prev2, "SELECT")));
                    if (!afterSelect) fail(QStringLiteral("TOP is supported in SELECT only"));
                    if (!limit.isEmpty()) fail(QStringLiteral("TOP twice in one query"));
                    if (nx >= e) fail(QStringLiteral("TOP needs a number"));
                    int j;
                    // TOP (n) may hold an expression, which is translated and loses its
                    // parentheses; a bare TOP takes one number or one named parameter, copied as
                    // it stands.
                    if (isOpen(nx)) {
                        limit = expr(nx + 1, m_match[nx], ddl);
                        j = after(nx);
                    } else if (m_t[nx].kind == Tok::Number || m_t[nx].kind == Tok::Param) {
                        limit = text(nx).toString();
                        j = nx + 1;
                    } else {
                        fail(QStringLiteral("TOP needs a number"));
                    }
                    // Neither form has a counterpart in LIMIT, which takes a fixed number of rows.
                    if (j < e &&
                        (is(j, "PERCENT") || (is(j, "WITH") && j + 1 < e && is(j + 1, "TIES"))))
                        fail(QStringLiteral("TOP with PERCENT or WITH TIES is not supported"));
                    o.skip(k);
                    o.skip(m_t[nx]);
                    i = j;
                    continue;
                }
                // The LIMIT is written at the end of the level, where it would cut the result of
                // the whole union and not the query in front of this word.
                if (!limit.isEmpty() && oneOf(w, {"UNION", "EXCEPT", "INTERSECT"}))
                    fail(
                        QStringLiteral("TOP in a UNION is not supported by the embedded database"));
                // SQLite would read "dbo." as the name of an attached database. The prefix goes
                // only when it comes first: in "other.dbo.t" a dot stands before it and the name
                // is kept whole.
                if (isDbo(i) && nx < e && isPunct(nx, u'.') && !(i > b && isPunct(i - 1, u'.'))) {
                    o.skip(k);
                    i = nx + 1;
                    continue;
                }
                // SQLite's CURRENT_TIMESTAMP is UTC, while SQL Server's is the server's local
                // time, hence the call to getdate(), a function the connection has to provide.
                if (!ddl && same(w, "CURRENT_TIMESTAMP") && !call) {
                    o.add(u"getdate()", k.space);
                } else if (same(w, "ISNULL") && call) {
                    // Only the name is exchanged; the next turn of the loop writes the parenthesis
                    // and translates the arguments.
                    o.add(u"ifnull", k.space);
                } else if (same(w, "SCOPE_IDENTITY") && call) {
                    o.add(u"last_insert_rowid", k.space);
                } else if (same(w, "@@IDENTITY")) {
                    // @@IDENTITY has no parentheses in the source, so they are added here, unlike
                    // for SCOPE_IDENTITY().
                    o.add(u"last_insert_rowid()", k.space);
                } else if (same(w, "CAST") && call) {
                    o.add(castCall(nx), k.space);
                    step(i);
                    i = after(nx);
                    continue;
                } else if (same(w, "CONVERT") && call) {
                    o.add(convertCall(nx), k.space);
                    step(i);
                    i = after(nx);
                    // The distance between the parentheses counts tokens, not arguments. It is a
                    // cheap first test: more than 100 arguments need more than 200 tokens, so no
                    // long call is missed, and a call of few but lengthy arguments comes back from
                    // nestedConcat as one plain concat().
                    continue;
                } else if (same(w, "CONCAT") && call && m_match[nx] - nx > kMostArguments) {
                    o.add(nestedConcat(nx, ddl), k.space);
                    step(i);
                    i = after(nx);
                    continue;
                } else {
                    o.add(w, k.space);
                }
            } else if (k.kind == Tok::BIdent || k.kind == Tok::QIdent) {
                if (isDbo(i) && nx < e && isPunct(nx, u'.') && !(i > b && isPunct(i - 1, u'.'))) {
                    o.skip(k);
                    i = nx + 1;
                    continue;
                }
                const QStringView w = text(i);
                // SQLite ends a bracketed name at the first "]" and knows no doubling, so such a
                // name is written in double quotes: [a]]b] becomes "a]b", and a quote inside is
                // doubled. Other bracketed names are left alone, as SQLite reads them.
                if (k.kind == Tok::BIdent && (w.contains(u"]]") || w.contains(u'"'))) {
                    QString name = w.mid(1, w.size() - 2).toString();
                    name.replace(QLatin1String("]]"), QLatin1String("]"));
                    name.replace(QLatin1String("\""), QLatin1String("\"\""));
                    o.add(QString(u'"' + name + u'"'), k.space);
                } else {
                    o.add(w, k.space);
                }
            } else if (k.kind == Tok::NString) {
                // SQLite text is Unicode already and the N prefix is not part of its grammar.
                o.add(text(i).mid(1), k.space);
            } else if (isOpen(i)) {
                // "FROM t (NOLOCK)" is a hint, but after INTO, TABLE, INSERT or INDEX and a name
                // the parenthesis lists columns, which may well bear the name of a hint.
                const bool bareHint = prev >= 0 && isNameToken(prev) && isHintGroup(i, true) &&
                                      !(prev2 >= 0 && (is(prev2, "INTO") || is(prev2, "TABLE") ||
                                                       is(prev2, "INSERT") || is(prev2, "INDEX")));
                if (bareHint) {
                    o.skip(k);
                    o.skip(m_t[m_match[i]]);
                } else {
                    o.add(u"(", k.space);
                    render(i + 1, m_match[i], o, ddl);
                    o.add(u")", m_t[m_match[i]].space);
                }
            } else {
                o.add(text(i), k.space);
            }
            step(i);
            i = nx;
        }
        if (!limit.isEmpty()) o.add(QString(QStringLiteral("LIMIT ") + limit), true);
    }

    // Without a shape the vector is empty and each token stands for itself.
    int param(int i) const { return m_params.empty() ? 0 : m_params[size_t(i)]; }

    // A reference, not a copy: the source must outlive the translator.
    const QString& m_s;
    // Must stay declared before m_match: members are initialised in this order, and m_match takes
    // its size from m_t.
    std::vector<Token> m_t;
    std::vector<int> m_match;
    QString m_label;
    std::vector<int> m_params;
};

}  // namespace

// Runs of blanks shrink to one, and the text ends at the first single quote, so that quoted values
// stay out of messages: "INSERT INTO t VALUES ('x')" gives "INSERT INTO t VALUES ( ...".
QString shortLabel(QStringView statement) {
    // 80 characters and a blank at most, then the mark of a cut.
    char16_t out[88] = {};
    qsizetype n = 0;
    bool blank = false, cut = false;
    for (const QChar c : statement) {
        if (c == u'\'') {
            cut = true;
            break;
        }
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        // Tested before a character is added: with n at 79, a blank and a character may still
        // follow and make 81, which the 88 places of the buffer hold.
        if (n >= 80) {
            cut = true;
            break;
        }
        if (blank && n > 0) out[n++] = u' ';
        blank = false;
        out[n++] = c.unicode();
    }
    QString label = QString::fromUtf16(out, n);
    if (cut) label += n == 0 ? QStringLiteral("...") : QStringLiteral(" ...");
    return label;
}

// A text without point or exponent is read as a 64-bit integer, otherwise as a double: 42 is an
// integer, 42.0 is not, and 9223372036854775808, one beyond the range, falls through to the
// double. `ok` may be null.
DbValue numberValue(QStringView text, bool* ok) {
    bool read = false;
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E')) {
        const qint64 i = text.toLongLong(&read);
        if (read) {
            if (ok) *ok = true;
            return DbValue::fromInt(i);
        }
    }
    const double d = text.toDouble(&read);
    if (ok) *ok = read;
    return DbValue::fromReal(d);
}

// Does not fail on an unterminated quote or comment: the tokens read so far are kept and the rest
// of the text follows as one String token.
std::vector<SqlToken> tokenize(const QString& text) {
    std::vector<SqlToken> out;
    Lexer lx(text, 0);
    Token t;
    try {
        while (lx.next(t)) {
            static const SqlToken::Kind kinds[] = {
                SqlToken::Kind::Word,       SqlToken::Kind::String,      SqlToken::Kind::NString,
                SqlToken::Kind::QuotedName, SqlToken::Kind::BracketName, SqlToken::Kind::Number,
                SqlToken::Kind::Param,      SqlToken::Kind::Punct};
            out.push_back({kinds[int(t.kind)], t.start, t.len});
        }
    } catch (const LexError& e) {
        out.push_back({SqlToken::Kind::String, e.at, text.size() - e.at});
    }
    return out;
}

namespace {

// Where a statement's literals may become parameters: the values of a statement of one shape
// differ, its text does not.
struct Shaping {
    // False when the statement must be translated from its text as it stands, literals included;
    // the other members then mean nothing.
    bool ok = false;
    std::vector<int> params;  // per token: parameter number, 0 for none
    // The value of parameter ?n is at index n - 1.
    std::vector<DbValue> values;
    QString key;  // the text with every parameter marked: statements of one key translate alike
};

// Expects both quotes and no N prefix: 'it''s' gives it's.
QString unquoted(QStringView quoted) {
    const QStringView inner = quoted.mid(1, quoted.size() - 2);
    if (!inner.contains(u'\'')) return inner.toString();
    QString v = inner.toString();
    v.replace(QLatin1String("''"), QLatin1String("'"));
    return v;
}

// Type names whose arguments (widths, precision) are grammar, not values.
bool isSizedType(QStringView w) {
    // CHAR and NCHAR are functions too, so the number in CHAR(10) also stays in the text, unless a
    // CONCAT around it is read as one value.
    return oneOf(w, {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "DECIMAL", "NUMERIC", "VARBINARY",
                     "BINARY", "FLOAT", "DATETIME2", "TIME", "DATETIMEOFFSET"});
}

// A text written in pieces, CONCAT('piece', CHAR(0), 'piece') and CONCATs of those (quoted
// texts, CHAR(n) of an ASCII character, NCHAR(n), a piece cast to VARCHAR(MAX) or NVARCHAR(MAX)):
// read as the one text it gives, so that the engine takes it as one value however many pieces it
// has (a function takes at most 127 arguments on the embedded engine).
class Pieces {
  public:
    Pieces(const QString& src, const std::vector<Token>& toks) : m_s(src), m_t(toks) {}

    // The CONCAT at token k, *k then after it; false when a piece is anything else.
    bool concat(size_t* k, QString* out) const {
        // May have moved *k and added to *out before it fails, so callers pass copies they can
        // throw away. CONCAT('a', CHAR(10), 'b') gives a, a line feed and b; a CONCAT without
        // arguments is not accepted.
        if (!word(*k, "CONCAT") || !punct(*k + 1, u'(')) return false;
        *k += 2;
        for (;;) {
            if (!piece(k, out)) return false;
            if (punct(*k, u')')) {
                ++*k;
                return true;
            }
            if (!punct(*k, u',')) return false;
            ++*k;
        }
    }

  private:
    QStringView text(size_t k) const { return QStringView(m_s).mid(m_t[k].start, m_t[k].len); }
    bool word(size_t k, const char* w) const {
        // The bounds test lets the code look several tokens ahead near the end of the statement.
        return k < m_t.size() && m_t[k].kind == Tok::Word && same(text(k), w);
    }
    bool punct(size_t k, QChar c) const {
        return k < m_t.size() && m_t[k].kind == Tok::Punct && m_s.at(m_t[k].start) == c;
    }
    bool piece(size_t* k, QString* out) const {
        if (*k >= m_t.size()) return false;
        const Tok kind = m_t[*k].kind;
        if (kind == Tok::String || kind == Tok::NString) {
            *out += unquoted(kind == Tok::NString ? text(*k).mid(1) : text(*k));
            ++*k;
            return true;
        }
        if (word(*k, "CONCAT")) return concat(k, out);
        const bool wide = word(*k, "NCHAR");
        if ((wide || word(*k, "CHAR")) && punct(*k + 1, u'(') && *k + 2 < m_t.size() &&
            m_t[*k + 2].kind == Tok::Number && punct(*k + 3, u')')) {
            // CHAR(n) is the database's code page, the same as Unicode for ASCII alone.
            bool ok = false;
            const uint n = text(*k + 2).toUInt(&ok);
            if (!ok || n > (wide ? 0xFFFFu : 0x7Fu)) return false;
            *out += QChar(char16_t(n));
            *k += 4;
            return true;
        }
        // Reads ahead with j and moves *k only once the whole cast fits. Only MAX is accepted: a
        // numeric width could cut the piece, and the folded text would then differ from what the
        // cast gives.
        if (word(*k, "CAST") && punct(*k + 1, u'(')) {
            size_t j = *k + 2;
            QString inner;
            if (!piece(&j, &inner) || !word(j, "AS") ||
                !(word(j + 1, "VARCHAR") || word(j + 1, "NVARCHAR")) || !punct(j + 2, u'(') ||
                !word(j + 3, "MAX") || !punct(j + 4, u')') || !punct(j + 5, u')'))
                return false;
            *out += inner;
            *k = j + 6;
            return true;
        }
        return false;
    }

    const QString& m_s;
    const std::vector<Token>& m_t;
};

// "SELECT a FROM t WHERE b = 5 AND c = 'x'" gives the values 5 and x, parameters ?1 and ?2, and a
// key with a mark in place of each. A '5' in place of the 5 gives the same key, which is sound
// because the translation holds only the number of the parameter and not its value.
Shaping shapeTokens(const QString& src, const std::vector<Token>& toks) {
    Shaping sh;
    const auto text = [&](size_t i) { return QStringView(src).mid(toks[i].start, toks[i].len); };
    const auto word = [&](size_t i, const char* w) {
        return toks[i].kind == Tok::Word && same(text(i), w);
    };
    sh.params.assign(toks.size(), 0);
    // The key: the statement's text with each parameter marked, copied between parameters.
    const qsizetype from = toks.empty() ? 0 : toks.front().start;
    // How far the source has been copied into the key; each parameter copies the stretch before it
    // and moves this behind itself.
    qsizetype copied = from;
    sh.key.reserve(toks.empty() ? 0 : toks.back().start + toks.back().len - from);
    // Grows and shrinks together with `grammar`, which has one entry more for the level outside
    // any parentheses.
    std::vector<int> open;             // token of each open parenthesis
    std::vector<bool> grammar{false};  // per depth: numbers here are grammar (type sizes, TOP)
    int positionsAt = -1;              // ORDER BY / GROUP BY at this depth: numbers are columns
    for (size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        const QStringView w = text(i);
        if (t.kind == Tok::Param) return {};  // parameters of its own
        // The length test spares most words the attempt. A CONCAT that does not fold is read on as
        // ordinary tokens, its literals becoming parameters one by one.
        if (t.kind == Tok::Word && t.len == 6 && same(w, "CONCAT")) {
            size_t end = i;
            QString folded;
            if (Pieces(src, toks).concat(&end, &folded)) {
                sh.values.push_back(DbValue::fromText(folded));
                sh.params[i] = int(sh.values.size());
                sh.key += QStringView(src).mid(copied, t.start - copied);
                sh.key += QChar(1);
                copied = toks[end - 1].start + toks[end - 1].len;
                // The loop's own increment then moves behind the closing parenthesis. Only the
                // CONCAT token has a parameter number; render drops the group after it.
                i = end - 1;
                continue;
            }
        }
        if (t.kind == Tok::Word) {
            if (w.startsWith(u'@')) return {};
            // Statements whose literals are grammar (widths, defaults) keep them all.
            if (w.size() >= 4 && w.size() <= 7 &&
                oneOf(w, {"CREATE", "DROP", "ALTER", "PRAGMA", "REINDEX", "ANALYZE", "EXEC",
                          "EXECUTE", "DECLARE"}))
                return {};
            // In ORDER BY 2 the 2 names a column, but as a bound value it would be a constant and
            // sort nothing. Numbers therefore stay in the text until a word such as LIMIT at this
            // depth, or the closing of this depth, ends the list.
            if (w.size() == 2 && same(w, "BY") && i > 0 &&
                (word(i - 1, "ORDER") || word(i - 1, "GROUP")))
                positionsAt = int(open.size());
            else if (positionsAt == int(open.size()) &&
                     oneOf(w, {"LIMIT", "UNION", "EXCEPT", "INTERSECT", "HAVING"}))
                positionsAt = -1;
        }
        bool isParam = false;
        if (t.kind == Tok::String || t.kind == Tok::NString) {
            // Not an alias, nor a literal with a prefix (X'0102').
            isParam = !(i > 0 && word(i - 1, "AS")) &&
                      !(i > 0 && !t.space && toks[i - 1].kind == Tok::Word);
        } else if (t.kind == Tok::Number) {
            const bool glued = i + 1 < toks.size() && !toks[i + 1].space &&
                               (toks[i + 1].kind == Tok::Word || toks[i + 1].kind == Tok::Number);
            // The translation writes the count of a bare TOP into its LIMIT, so the number has to
            // be part of the key; otherwise TOP 5 and TOP 10 would share one cached text.
            const bool afterTop = i > 0 && word(i - 1, "TOP");
            isParam = !glued && !afterTop && !grammar.back() && positionsAt < 0;
        } else if (t.kind == Tok::Punct) {
            const QChar c = src.at(t.start);
            // A statement with markers of its own already has a numbering, which ?1, ?2 and so on
            // would mix with.
            if (c == u'?' || c == u'$') return {};
            if (c == u'(') {
                const bool sized = i > 0 && toks[i - 1].kind == Tok::Word &&
                                   (isSizedType(text(i - 1)) || same(text(i - 1), "TOP"));
                open.push_back(int(i));
                grammar.push_back(sized);
            } else if (c == u')' && !open.empty()) {
                // Compared before the pop, while the size still counts this parenthesis: the ORDER
                // BY in OVER (ORDER BY a) ends here and numbers after it become parameters again.
                if (positionsAt == int(open.size())) positionsAt = -1;
                open.pop_back();
                grammar.pop_back();
            }
        }
        if (isParam) {
            sh.values.push_back(
                t.kind == Tok::Number
                    ? numberValue(w)
                    : DbValue::fromText(unquoted(t.kind == Tok::NString ? w.mid(1) : w)));
            sh.params[i] = int(sh.values.size());
            sh.key += QStringView(src).mid(copied, t.start - copied);
            sh.key += QChar(1);
            copied = t.start + t.len;
        }
    }
    if (!toks.empty())
        sh.key += QStringView(src).mid(copied, toks.back().start + toks.back().len - copied);
    sh.ok = true;
    return sh;
}

// A cached translation has the label of the statement that first made it, so the copy given out is
// labelled anew, branches included.
void setLabel(Statement& s, const QString& label) {
    s.label = label;
    for (auto& b : s.branches) setLabel(b, label);
}

void markShaped(Statement& s) {
    s.shaped = true;
    for (auto& b : s.branches) markShaped(b);
}

// Translations by shape, for the thread: a tick sends the same few shapes row after row.
QHash<QString, Statement>& translations() {
    // One cache per thread needs no lock; the price is that each thread translates a shape for
    // itself.
    thread_local QHash<QString, Statement> cache;
    return cache;
}
// A full set is emptied as a whole rather than entry by entry. The limit holds for the
// translations and for textOnlyShapes alike.
constexpr qsizetype kTranslationsMax = 2048;

}  // namespace

// `numbered` is how many statements came before this batch: the first one read here gets the
// number after it.
BatchReader::BatchReader(const QString& batch, bool shaped, int numbered)
    : m_batch(batch), m_number(numbered), m_shaped(shaped) {}

// Gives one statement per call and false at the end of the batch. Empty statements between
// semicolons are passed over and not counted. Throws EDatabaseError for a text that cannot be cut
// or translated.
bool BatchReader::next(Statement& out) {
    for (;;) {
        Lexer lx(m_batch, m_pos);
        std::vector<Token> toks;
        Token t;
        bool more = false, trigger = false;
        int block = 0;  // BEGIN ... END of a trigger body, whose statements end with ";" too
        try {
            while (lx.next(t)) {
                // A semicolon within quotes, brackets or a comment never arrives as Punct, so it
                // does not cut. The semicolon that does is not added to the tokens.
                if (t.kind == Tok::Punct && m_batch.at(t.start) == u';' && block == 0) {
                    more = true;
                    break;
                }
                if (t.kind == Tok::Word) {
                    const QStringView w = QStringView(m_batch).mid(t.start, t.len);
                    if (!toks.empty() && same(w, "TRIGGER") && toks[0].kind == Tok::Word &&
                        same(QStringView(m_batch).mid(toks[0].start, toks[0].len), "CREATE"))
                        trigger = true;
                    // CASE counts as well, because its END would otherwise close the trigger's
                    // body too early. With BEGIN, CASE, END, END the depth goes 1, 2, 1, 0, and
                    // only the semicolon after the last END cuts.
                    if (trigger && (same(w, "BEGIN") || same(w, "CASE")))
                        ++block;
                    else if (trigger && same(w, "END") && block > 0)
                        --block;
                }
                toks.push_back(t);
            }
        } catch (const LexError& e) {
            // Counted here as well, so that the message names the statement that failed and not
            // the one before it.
            ++m_number;
            const qsizetype from = toks.empty() ? e.at : toks.front().start;
            throw EDatabaseError(QStringLiteral("%1 [statement %2: %3]")
                                     .arg(QLatin1String(e.what))
                                     .arg(m_number)
                                     .arg(shortLabel(QStringView(m_batch).mid(from))));
        }
        // Moved on before the translation: after a refused statement, the next call begins with
        // the one behind it.
        m_pos = lx.pos();
        if (toks.empty()) {
            if (more) continue;
            return false;
        }
        ++m_number;
        const qsizetype from = toks.front().start;
        // The label is put in last, so a % in the statement's own text is not taken for a place to
        // fill.
        const QString label = QStringLiteral("statement %1: %2")
                                  .arg(m_number)
                                  .arg(shortLabel(QStringView(m_batch).mid(
                                      from, toks.back().start + toks.back().len - from)));
        if (m_shaped) {
            Shaping sh = shapeTokens(m_batch, toks);
            if (sh.ok) {
                auto& cache = translations();
                auto it = cache.constFind(sh.key);
                if (it == cache.constEnd()) {
                    Statement shape;
                    try {
                        // Takes a copy of the tokens, because a refusal below needs them a second
                        // time.
                        shape = Translator(m_batch, toks, label, sh.params).statement();
                    } catch (const EDatabaseError&) {
                        // Refused: the refusal as the statement's own text gives it.
                        out = Translator(m_batch, std::move(toks), label).statement();
                        return true;
                    }
                    markShaped(shape);
                    // Emptying the cache would invalidate `it`, which is therefore set again from
                    // the insert.
                    if (cache.size() >= kTranslationsMax) cache.clear();
                    it = cache.insert(sh.key, std::move(shape));
                }
                // A copy, so that label and values do not touch the cached entry. The values go on
                // the outermost statement alone; the parameters in the branches of an IF are
                // numbered through the whole statement and refer to the same list.
                out = *it;
                setLabel(out, label);
                out.values = std::move(sh.values);
                return true;
            }
        }
        out = Translator(m_batch, std::move(toks), label).statement();
        return true;
    }
}

namespace {

// Shapes whose text does not read back as that shape and its values: read as text each time.
QSet<QString>& textOnlyShapes() {
    thread_local QSet<QString> shapes;
    return shapes;
}

// The kind is compared first, so 5 and 5.0 differ. Two NULLs count as equal here, unlike in SQL,
// since the question is whether a value was read back unchanged.
bool sameValue(const DbValue& a, const DbValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case DbValue::Kind::Integer:
            return a.integer == b.integer;
        case DbValue::Kind::Real:
            return a.real == b.real;
        case DbValue::Kind::Text:
            return a.text == b.text;
        case DbValue::Kind::Blob:
            return a.bytes == b.bytes;
        case DbValue::Kind::Null:
            return true;
    }
    return false;
}

bool sameValues(const std::vector<DbValue>& a, const std::vector<DbValue>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i])) return false;
    return true;
}

// A shaped statement's short label, from its shape when the label ends before the first value
// (as a copy's insert does, at its column list), else from the statement's start.
QString labelOf(const Shaped& s) {
    // `kept` counts characters that are not blanks. Once it passes 80, or a quote comes,
    // shortLabel is certain to cut within this stretch, so the key up to here gives the same label
    // as the full text. If a value mark or 400 characters come first, the statement's start is
    // used.
    const QString& key = s.key();
    qsizetype kept = 0;
    // The key holds the statement's own text up to its first value, as its start does for 400
    // characters: where the label ends in that stretch, the key gives it.
    for (qsizetype i = 0; i < key.size() && i < 400; ++i) {
        const QChar c = key[i];
        if (c == kValueMark) break;
        if (c == u'\'' || (!c.isSpace() && ++kept > 80)) {
            // A batch sends one shape row after row: its label is made once.
            thread_local QString lastStart, lastLabel;
            const QStringView start = QStringView(key).left(i + 1);
            if (start != lastStart) {
                // `start` only points into the key of this call, so a copy of its text is kept for
                // the next comparison.
                lastStart = start.toString();
                lastLabel = shortLabel(start);
            }
            return lastLabel;
        }
    }
    return shortLabel(s.start());
}

}  // namespace

// Returns false, with `out` untouched, when the caller has to go by the statement's text instead.
// On success `out` has the cached translation, a label with this number and the values of s.
bool shapedStatement(const Shaped& s, int number, Statement& out) {
    auto& cache = translations();
    auto it = cache.constFind(s.key());
    if (it == cache.constEnd()) {
        if (textOnlyShapes().contains(s.key())) return false;
        // The first of its shape: its text, read as a shaped reader reads it, leaves the shape's
        // translation in the cache when the text reads as this shape with these values.
        Statement first, more;
        // The text must hold exactly one statement: a quote or semicolon that splits it
        // differently shows up as a second one.
        bool one = false, others = false;
        try {
            const QString text = s.text();
            BatchReader reader(text, true);
            one = reader.next(first);
            others = one && reader.next(more);
        } catch (const EDatabaseError&) {
            return false;  // the text's own refusal, numbered as its batch numbers it
        }
        // Searched again because the reader may have added to the cache or emptied it, which makes
        // the earlier iterator useless.
        it = cache.constFind(s.key());
        if (!one || others || !first.shaped || it == cache.constEnd() ||
            !sameValues(first.values, s.values())) {
            auto& textOnly = textOnlyShapes();
            if (textOnly.size() >= kTranslationsMax) textOnly.clear();
            // Remembered so that the next statement of this shape is turned away at once, without
            // building and reading its text again.
            textOnly.insert(s.key());
            return false;
        }
    }
    out = *it;
    setLabel(out, QStringLiteral("statement ") + QString::number(number) + QStringLiteral(": ") +
                      labelOf(s));
    out.values = s.values();
    return true;
}

// All or nothing: when one statement is refused the exception leaves here and those already
// translated are lost with the list.
std::vector<Statement> translateBatch(const QString& batch) {
    std::vector<Statement> all;
    BatchReader r(batch);
    Statement s;
    while (r.next(s)) all.push_back(std::move(s));
    return all;
}

// A readable form of a translation, nested for an IF: "IF {condition} THEN {statement} ELSE
// {statement}". The ELSE part appears only with a second branch, and a statement with nothing to
// run gives an empty text.
QString toText(const Statement& s) {
    switch (s.kind) {
        case Statement::Kind::NoOp:
            return {};
        case Statement::Kind::Sql:
            return s.sql;
        case Statement::Kind::If: {
            QString t = QStringLiteral("IF {%1} THEN {%2}").arg(s.sql, toText(s.branches.at(0)));
            if (s.branches.size() > 1) t += QStringLiteral(" ELSE {%1}").arg(toText(s.branches[1]));
            return t;
        }
    }
    return {};
}

}  // namespace db::tsql
