#pragma once

#include <QString>
#include <vector>

#include "platform/db/DbBatch.h"
#include "platform/db/DbValue.h"

// The part of Transact-SQL that the server generates, turned into SQLite statements: the batch
// is cut into statements by a tokenizer (quotes, brackets and comments respected), and each
// statement is translated (table hints, TOP, IF EXISTS, TRUNCATE, dbo prefixes, the server
// clock, ISNULL, CAST/CONVERT, N'' literals, identity reads).

namespace db::tsql {

// What of a text cannot stand inside one literal that SQL Server reads as head office holds
// it, at unit i: a NUL (it would end the statement's text for some engines), a backslash before
// a line break (SQL Server's line continuation takes both out of a literal), a lone surrogate
// (a driver carrying the statement as UTF-8 cannot carry it). The literal is then written in
// pieces: CONCAT('piece', CHAR(0), 'piece'), which a shaped reader takes as the one value it gives.
inline bool mayStandApart(char16_t c) {
    return c == 0 || c == u'\\' || (c >= 0xD800 && c < 0xE000);
}
inline bool standsApart(QStringView t, qsizetype i) {
    const char16_t c = t[i].unicode();
    if (c == 0) return true;
    if (c == u'\\') return i + 1 < t.size() && (t[i + 1] == u'\n' || t[i + 1] == u'\r');
    if (c >= 0xD800 && c < 0xDC00) return !(i + 1 < t.size() && t[i + 1].isLowSurrogate());
    if (c >= 0xDC00 && c < 0xE000) return !(i > 0 && t[i - 1].isHighSurrogate());
    return false;
}

// One statement of a batch, ready for SQLite.
struct Statement {
    enum class Kind {
        Sql,   // run `sql`
        NoOp,  // a session setting such as SET NOCOUNT ON: nothing to do
        If,    // run `sql` (one row, 1 when the condition holds), then branches[0] or branches[1]
    };
    Kind kind = Kind::Sql;
    QString sql;
    std::vector<Statement> branches;  // If: the statement when it holds, then the ELSE statement
    QString label;                    // "statement 2: INSERT INTO [T] ( [A] ) VALUES ( ..."
    // Shaped: the literals of the statement (and of its branches) are parameters ?1, ?2, ... of
    // `sql`, their values in `values` of the statement the reader gave out.
    bool shaped = false;
    std::vector<DbValue> values;
};

// Reads a batch one statement at a time, so a long batch is never held twice in memory.
class BatchReader {
  public:
    // Shaped: statements come out with their literals as parameters (see Statement), and the
    // statements of one shape are translated once for the thread. Statements whose literals are
    // part of their grammar, or that have parameters of their own, come out as text.
    // Statements are numbered for messages from `numbered` + 1: a part of a longer batch counts on
    // from the parts before it.
    explicit BatchReader(const QString& batch, bool shaped = false, int numbered = 0);
    // Translates the next statement into `out`; false at the end of the batch. Throws
    // EDatabaseError, naming the statement, for an unterminated quote, bracket or comment,
    // unbalanced parentheses, or a statement or construct the embedded engine does not speak.
    bool next(Statement& out);
    // Statements given out so far, counted on from `numbered`.
    int numbered() const { return m_number; }

  private:
    QString m_batch;
    qsizetype m_pos = 0;
    int m_number = 0;
    bool m_shaped = false;
};

// Every statement of a batch.
std::vector<Statement> translateBatch(const QString& batch);

// A shaped statement as a shaped reader gives it out from its text (numbered `number` in its
// batch), without reading the text: from the translation of its shape, which the statement's
// text makes the first time. False when its text does not read as one statement of this shape
// and these values: the caller reads the text.
bool shapedStatement(const Shaped& s, int number, Statement& out);

// Functions the translation calls that the engine registers: tsql_date(x), tsql_time(x) and
// tsql_datetime(x) (CAST/CONVERT to date, time, datetime), getdate() and sysdatetime() (the
// server clock, local time), len(x) (characters without trailing blanks).

// One token of a text as the engine's tokenizer cuts it; blanks and comments lie between tokens.
struct SqlToken {
    enum class Kind { Word, String, NString, QuotedName, BracketName, Number, Param, Punct };
    Kind kind = Kind::Punct;
    qsizetype start = 0;
    qsizetype len = 0;
};

// Every token of the text. An unterminated quote, name or comment ends the list with the rest
// of the text as one String token.
std::vector<SqlToken> tokenize(const QString& text);

// A number literal's value as the reader takes it (and SQLite reads it): an integer while it
// fits, else a real. *ok, when given, says whether the text read as a number at all.
DbValue numberValue(QStringView text, bool* ok = nullptr);

// A statement as text: its SQLite form, "" for a no-op, or "IF {cond} THEN {a} ELSE {b}".
QString toText(const Statement& s);

// The statement for messages: its start, cut before the first quoted value (values may be
// secrets), blanks collapsed, at most 80 characters.
QString shortLabel(QStringView statement);

}  // namespace db::tsql
