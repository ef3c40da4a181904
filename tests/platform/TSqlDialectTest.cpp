/*
 * Feeds T-SQL batches to the translator and compares what comes back, as text, with tables of
 * expected results. Two small helpers turn a batch into one string, either the rendered statement
 * or the error message, so that a table row needs only input and expected text. The tests cover
 * single-statement rewriting, splitting into statements, error wording, and the reader that lifts
 * literal values out of a statement. The first three go through translateBatch, which gives the
 * whole batch at once, while the last pulls a statement from a BatchReader and checks its values
 * beside its text.
 */
#include <gtest/gtest.h>

#include "platform/db/DbError.h"
#include "platform/db/TSqlDialect.h"

using namespace db;

namespace {

// Gives the text of a batch that must hold exactly one statement. Any other count comes back as a
// marker such as "<2 statements>", which matches no expected text, so the row fails showing the
// count and all[0] is never read from an empty list. A session setting such as SET NOCOUNT ON
// therefore still has to yield one statement, whose text is empty.
std::string translated(const char* tsql) {
    const auto all = tsql::translateBatch(QString::fromUtf8(tsql));
    if (all.size() != 1) return "<" + std::to_string(all.size()) + " statements>";
    return tsql::toText(all[0]).toStdString();
}

// Gives the message of the refusal, or "<no error>" when the batch is accepted; no expected
// fragment occurs in that marker, so an accepted batch fails its row. Only EDatabaseError is
// caught: another exception type leaves the helper and fails the whole test.
std::string errorOf(const char* batch) {
    try {
        tsql::translateBatch(QString::fromUtf8(batch));
    } catch (const EDatabaseError& e) {
        return e.message().toStdString();
    }
    return "<no error>";
}

}  // namespace

// The shapes the server generates, as SQLite receives them.
TEST(TSqlDialect, TranslatesTheGeneratedShapes) {
    // The comparison is exact, blanks included: line breaks and runs of blanks outside quotes come
    // out as one blank, and a removed hint can leave its blank behind, as in "FROM U )". The
    // braces in the IF rows are how toText shows a conditional, not SQLite syntax: the condition
    // becomes a SELECT giving 1 or 0, followed by the branches.
    struct Case {
        const char* name;
        const char* tsql;
        // TOP turns into a LIMIT at the end of its own SELECT, after ORDER BY. In the delete row,
        // LIMIT 3 thus stands inside the parenthesis and bounds the subquery.
        const char* sqlite;
    } cases[] = {
        {"queue read: TOP(n), hint, trailing blank",
         "SELECT TOP(200) * FROM SVRTrig WITH (NOLOCK)\r\n WHERE [CO] = '01'\r\n ORDER BY [RecID] ",
         "SELECT * FROM SVRTrig WHERE [CO] = '01' ORDER BY [RecID] LIMIT 200"},
        {"TOP before a column list, descending order",
         "SELECT TOP(15) [AP], [FromDate], [ToDate] \r\n FROM [SysAP] WITH (NOLOCK) \r\n"
         " WHERE [CO] = '01'\r\n ORDER BY [AP] DESC ",
         "SELECT [AP], [FromDate], [ToDate] FROM [SysAP] WHERE [CO] = '01' ORDER BY [AP] DESC "
         "LIMIT 15"},
        {"TOP n after DISTINCT", "SELECT DISTINCT TOP 5 a FROM t",
         "SELECT DISTINCT a FROM t LIMIT 5"},
        {"TOP in a subquery of a delete",
         "DELETE FROM t WHERE RecID IN (SELECT TOP 3 RecID FROM t ORDER BY RecID)",
         "DELETE FROM t WHERE RecID IN (SELECT RecID FROM t ORDER BY RecID LIMIT 3)"},
        {"hints in any letter case after aliases",
         "SELECT T0.[Price] FROM DocDetails T0 WiTH (NOLOCK) LEFT JOIN STKMaster T1 with(nolock) "
         "ON T0.[CO] = T1.[CO]",
         "SELECT T0.[Price] FROM DocDetails T0 LEFT JOIN STKMaster T1 ON T0.[CO] = T1.[CO]"},
        {"several hints, and a hint without WITH",
         "UPDATE T WITH (ROWLOCK, UPDLOCK) SET a = 1 WHERE b IN (SELECT b FROM U (NOLOCK))",
         "UPDATE T SET a = 1 WHERE b IN (SELECT b FROM U )"},
        {"a column named like a hint stays", "INSERT INTO T (Serializable) VALUES (1)",
         "INSERT INTO T (Serializable) VALUES (1)"},
        {"upsert",
         "IF EXISTS ( SELECT [RecID] FROM STKBalance WITH (NOLOCK) WHERE [CO] = '01'   AND [WH] = "
         "'W1' ) "
         "UPDATE STKBalance SET [DTODate] = '2026/01/31' WHERE [CO] = '01'   AND [WH] = 'W1' ELSE "
         "INSERT INTO STKBalance ( [CO], [WH] ) VALUES ( '01','W1')",
         "IF {SELECT CASE WHEN EXISTS ( SELECT [RecID] FROM STKBalance WHERE [CO] = '01' AND [WH] "
         "= 'W1' ) "
         "THEN 1 ELSE 0 END} THEN {UPDATE STKBalance SET [DTODate] = '2026/01/31' WHERE [CO] = "
         "'01' AND "
         "[WH] = 'W1'} ELSE {INSERT INTO STKBalance ( [CO], [WH] ) VALUES ( '01','W1')}"},
        {"IF NOT EXISTS without ELSE; CASE keeps its ELSE",
         "IF NOT EXISTS (SELECT 1 FROM T) INSERT INTO T (a) VALUES (CASE WHEN 1=1 THEN 1 ELSE 2 "
         "END)",
         "IF {SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM T) THEN 1 ELSE 0 END} THEN {INSERT INTO T "
         "(a) "
         "VALUES (CASE WHEN 1=1 THEN 1 ELSE 2 END)}"},
        {"ELSE belongs to the nearest IF",
         "IF EXISTS (SELECT 1 FROM a) IF EXISTS (SELECT 1 FROM b) DELETE FROM a ELSE DELETE FROM b",
         "IF {SELECT CASE WHEN EXISTS (SELECT 1 FROM a) THEN 1 ELSE 0 END} THEN {IF {SELECT CASE "
         "WHEN "
         "EXISTS (SELECT 1 FROM b) THEN 1 ELSE 0 END} THEN {DELETE FROM a} ELSE {DELETE FROM b}}"},
        {"CASE in the updating branch keeps its ELSE",
         "IF EXISTS (SELECT 1 FROM T) UPDATE T SET a = CASE WHEN b = 1 THEN 2 ELSE 3 END ELSE "
         "DELETE FROM T",
         "IF {SELECT CASE WHEN EXISTS (SELECT 1 FROM T) THEN 1 ELSE 0 END} THEN {UPDATE T SET a = "
         "CASE WHEN b = 1 THEN 2 ELSE 3 END} ELSE {DELETE FROM T}"},
        {"TRUNCATE with dbo prefix", "TRUNCATE TABLE [dbo].[POSVIPProgress]",
         "DELETE FROM [POSVIPProgress]"},
        {"dbo prefix without brackets", "SELECT * FROM dbo.SysAP", "SELECT * FROM SysAP"},
        {"server date", "select current_timestamp as SDate", "select getdate() as SDate"},
        {"server time", "SELECT CAST(CONVERT (time, SYSDATETIME()) as VARCHAR(8)) as STime",
         "SELECT substr(CAST(tsql_time(SYSDATETIME()) AS TEXT), 1, 8) as STime"},
        {"ISNULL, LEN, aggregates",
         "SELECT ISNULL(SUM(Onhand), 0) AS Onhand FROM STKBalance WHERE LEN(Code) > 0",
         "SELECT ifnull(SUM(Onhand), 0) AS Onhand FROM STKBalance WHERE LEN(Code) > 0"},
        {"CONVERT and CAST to numbers and text",
         "SELECT CONVERT(varchar, Qty), CAST(Qty AS INT), CAST(x AS DECIMAL(18,2)) FROM T",
         "SELECT CAST(Qty AS TEXT), CAST(Qty AS INTEGER), round(CAST(x AS REAL), 2) FROM T"},
        {"Unicode literal", "INSERT INTO T (a) VALUES (N'Zoë')",
         "INSERT INTO T (a) VALUES ('Zoë')"},
        {"INSERT without INTO", "INSERT T (a) VALUES (1)", "INSERT INTO T (a) VALUES (1)"},
        {"identity read", "SELECT @@IDENTITY AS ID", "SELECT last_insert_rowid() AS ID"},
        {"scope identity", "SELECT SCOPE_IDENTITY()", "SELECT last_insert_rowid()"},
        {"escaped bracket", "SELECT [a]]b] FROM t", "SELECT \"a]b\" FROM t"},
        {"session setting", "SET NOCOUNT ON", ""},
        {"comments", "SELECT a -- the code ; not the end\r\n FROM t /* all */", "SELECT a FROM t"},
        {"parameters", "UPDATE STKMstImages SET [Src] = :Src WHERE [CO] = :CO",
         "UPDATE STKMstImages SET [Src] = :Src WHERE [CO] = :CO"},
        {"signed amount as text",
         "UPDATE DEBBalance SET DCURR = DCURR + '-150.5' WHERE [RecID] = '7'",
         "UPDATE DEBBalance SET DCURR = DCURR + '-150.5' WHERE [RecID] = '7'"},
        {"schema DDL passes", "CREATE TABLE t (a TEXT DEFAULT CURRENT_TIMESTAMP)",
         "CREATE TABLE t (a TEXT DEFAULT CURRENT_TIMESTAMP)"},
    };
    for (const auto& c : cases) EXPECT_EQ(translated(c.tsql), c.sqlite) << c.name;
}

// Statements end at " ;" outside quotes, brackets and comments only.
TEST(TSqlDialect, SplitsBatchesWithATokenizer) {
    // The expected statements are in batch order, without their closing semicolon. The rows also
    // show that no blank is needed before the semicolon, that empty statements vanish, and that
    // the semicolons inside a trigger's BEGIN ... END stay part of the one CREATE TRIGGER.
    struct Case {
        const char* name;
        const char* batch;
        std::vector<const char*> statements;
    } cases[] = {
        {"semicolon and doubled quote in values",
         "INSERT INTO T VALUES ('a;b') ;\r\nINSERT INTO T VALUES ('it''s ; ok') ;",
         {"INSERT INTO T VALUES ('a;b')", "INSERT INTO T VALUES ('it''s ; ok')"}},
        {"line break in a value, comment after the end",
         "INSERT INTO T VALUES ('line\r\nbreak ; still') ; -- note ; here\r\nDELETE FROM T WHERE a "
         "= '--x' ;",
         {"INSERT INTO T VALUES ('line\r\nbreak ; still')", "DELETE FROM T WHERE a = '--x'"}},
        {"empty statements", ";; ;\r\n  ", {}},
        {"semicolon in names",
         "SELECT [a;b] FROM t; SELECT \"c;d\" FROM t",
         {"SELECT [a;b] FROM t", "SELECT \"c;d\" FROM t"}},
        {"nested block comment", "/* a ; /* nested ; */ b ; */ SELECT 1", {"SELECT 1"}},
        {"trigger body",
         "CREATE TRIGGER tr AFTER INSERT ON T BEGIN UPDATE T SET a = 1; END; SELECT 1",
         {"CREATE TRIGGER tr AFTER INSERT ON T BEGIN UPDATE T SET a = 1; END", "SELECT 1"}},
    };
    for (const auto& c : cases) {
        const auto all = tsql::translateBatch(QString::fromUtf8(c.batch));
        // The sizes must agree before the loop, which indexes both lists by the same i; a mismatch
        // ends the test here, leaving the later rows unchecked.
        ASSERT_EQ(all.size(), c.statements.size()) << c.name;
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(tsql::toText(all[i]).toStdString(), c.statements[i]) << c.name;
    }
}

// Errors name the statement, and never show its values.
TEST(TSqlDialect, ErrorsNameTheStatement) {
    // The expected error is a fragment of the message. Statements are numbered from 1, and the
    // quoted excerpt stops before the first quoted text: the Pins row shows "VALUES ( ..." and
    // nothing of '1234'. Bare numbers, such as the style 111, do appear.
    struct Case {
        const char* batch;
        const char* error;
    } cases[] = {
        {"INSERT INTO T VALUES ('abc) ;",
         "Unterminated quoted text [statement 1: INSERT INTO T VALUES ( ...]"},
        {"SELECT 1 ; SELECT [abc", "Unterminated bracketed name [statement 2: SELECT [abc]"},
        {"SELECT 1 /* open", "Unterminated comment [statement 1: SELECT 1 /* open]"},
        {"MERGE INTO T USING U ON 1=1",
         "Statement not understood by the embedded database: MERGE [statement 1: MERGE INTO T "
         "USING U ON 1=1]"},
        {"SELECT 1 ;\r\nBEGIN TRAN",
         "Statement not understood by the embedded database: BEGIN [statement 2: BEGIN TRAN]"},
        {"DELETE TOP(5) FROM T",
         "TOP is supported in SELECT only [statement 1: DELETE TOP(5) FROM T]"},
        {"SELECT CONVERT(varchar, d, 111) FROM T",
         "CONVERT with a style is not supported by the embedded database [statement 1: SELECT "
         "CONVERT(varchar, d, 111) FROM T]"},
        {"INSERT INTO Pins (Pin) VALUES ('1234', (2)",
         "Unbalanced parentheses [statement 1: INSERT INTO Pins (Pin) VALUES ( ...]"},
        {"IF EXISTS (SELECT 1 FROM T) UPDATE T SET a = 1 ELSE", "ELSE needs a statement"},
    };
    // A search rather than an equality, so a row may leave out the bracketed excerpt, as the ELSE
    // row does. The batch is translated a second time only on failure, to print the full message.
    for (const auto& c : cases)
        EXPECT_NE(errorOf(c.batch).find(c.error), std::string::npos) << errorOf(c.batch);
}

// A text written in pieces is one value of its statement's shape, however many pieces it has;
// a CONCAT of anything but pieces stays the engine's call.
TEST(TSqlDialect, ATextInPiecesIsOneValueOfTheShape) {
    // A one-character string holding U+0000. It is joined in as a QString because a plain C
    // literal would end at the NUL.
    const QString nul(QChar(0));
    struct Case {
        const char* name;
        QString tsql;
        const char* sqlite;
        // Entry 0 belongs to ?1, entry 1 to ?2, and so on. Nested CONCATs collapse into one entry:
        // 'C:\', CHAR(13), a line feed and 'x' give a single text. When one piece cannot be
        // folded, the call stays and only its literals become values.
        std::vector<QString> values;
    } cases[] = {
        {"NUL",
         "UPDATE T SET A = CONCAT('a', CHAR(0), 'b')",
         "UPDATE T SET A = ?1",
         {"a" + nul + "b"}},
        {"unicode, a lone surrogate, cast to a max type",
         "UPDATE T SET A = CONCAT(CAST(N'a' AS NVARCHAR(MAX)), NCHAR(55357), N'b') WHERE K = 1",
         "UPDATE T SET A = ?1 WHERE K = ?2",
         {"a" + QString(QChar(0xD83D)) + "b", "1"}},
        {"CONCATs of CONCATs",
         "INSERT INTO T (A, B) VALUES (CONCAT(CONCAT('C:\\', CHAR(13), '\n'), 'x'), 'y')",
         "INSERT INTO T (A, B) VALUES (?1, ?2)",
         {"C:\\\r\nx", "y"}},
        {"a column among the pieces",
         "UPDATE T SET A = CONCAT(A, 'x')",
         "UPDATE T SET A = CONCAT(A, ?1)",
         {"x"}},
        {"CHAR beyond ASCII is the code page's",
         "UPDATE T SET A = CONCAT('a', CHAR(200))",
         "UPDATE T SET A = CONCAT(?1, CHAR(200))",
         {"a"}},
    };
    for (const Case& c : cases) {
        // Read this way, literals leave the text as numbered parameters: "WHERE K = 1" becomes
        // "WHERE K = ?2" with 1 among the values, whereas translateBatch keeps them in place.
        tsql::BatchReader reader(c.tsql, true);
        tsql::Statement st;
        ASSERT_TRUE(reader.next(st)) << c.name;
        EXPECT_EQ(tsql::toText(st).toStdString(), c.sqlite) << c.name;
        ASSERT_EQ(st.values.size(), c.values.size()) << c.name;
        for (size_t i = 0; i < c.values.size(); ++i) {
            const DbValue& v = st.values[i];
            // A value that is not text is compared by its integer's digits, so the 1 of "K = 1"
            // matches the expected "1".
            const QString got = v.kind == DbValue::Kind::Text ? v.text : QString::number(v.integer);
            // Compared as QString, code unit by code unit, since the lone surrogate 0xD83D (55357)
            // has no valid UTF-8 form to compare in.
            EXPECT_TRUE(got == c.values[i]) << c.name << " value " << i;
        }
    }
}
