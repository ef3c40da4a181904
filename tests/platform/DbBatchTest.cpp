#include <gtest/gtest.h>

#include "data/SqlValues.h"
#include "platform/db/DbBatch.h"
#include "platform/db/DbError.h"

using db::Shaped;

namespace {

struct TextCase {
    const char* name;
    Shaped statement;
    QString text;  // as the statement written as text reads
    int values;
};

class ShapedText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ShapedText, ReadsAsTheStatementWrittenAsText) {
    const TextCase& c = GetParam();
    EXPECT_EQ(c.statement.text(), c.text);
    EXPECT_EQ(int(c.statement.values().size()), c.values);
    EXPECT_EQ(c.statement.key().count(db::kValueMark), c.values);
}

QString nul() { return QStringLiteral("a") + QChar(0) + QStringLiteral("b"); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapedText,
    ::testing::Values(
        TextCase{"Quotes",
                 Shaped(u"UPDATE T SET [A] = ").text("it's").sql(u" WHERE [K] = ").text("k"),
                 "UPDATE T SET [A] = 'it''s' WHERE [K] = 'k'", 2},
        TextCase{"Unicode", Shaped(u"SELECT ").text("x", true), "SELECT N'x'", 1},
        TextCase{"Numbers", Shaped(u"VALUES (").number(-1).sql(u",").number(u"2.50").sql(u")"),
                 "VALUES (-1,2.50)", 2},
        TextCase{"NotANumber", Shaped(u"SET A = ").number(u"1e5"), "SET A = '1e5'", 1},
        TextCase{"NumberWithSql", Shaped(u"SET A = ").number(u"1 ; DELETE FROM Canary"),
                 "SET A = '1 ; DELETE FROM Canary'", 1},
        TextCase{"Nul", Shaped(u"SET A = ").text(nul()), "SET A = " + SqlValues::quote(nul()), 1},
        // SQL Server's line continuation would take a backslash and the line break after it
        // out of a literal: the break goes apart. A backslash elsewhere stays in the literal.
        TextCase{"BackslashBeforeLf", Shaped(u"SET A = ").text("C:\\\nx"),
                 "SET A = CONCAT('C:\\', CHAR(10), 'x')", 1},
        TextCase{"BackslashBeforeCrLf", Shaped(u"SET A = ").text("a\\\r\nb", true),
                 "SET A = CONCAT(N'a\\', CHAR(13), N'\nb')", 1},
        TextCase{"BackslashAtTheEnd", Shaped(u"SET A = ").text("C:\\data\\"),
                 "SET A = 'C:\\data\\'", 1},
        TextCase{"BreakAfterABreak", Shaped(u"SET A = ").text("\\\n\\\n"),
                 "SET A = CONCAT('\\', CHAR(10), '\\', CHAR(10))", 1},
        // A lone surrogate as its unit, NCHAR(n); a pair stays in the literal.
        TextCase{"LoneSurrogate",
                 Shaped(u"SET A = ").text(QStringLiteral("a") + QChar(0xD83D) + u'b', true),
                 "SET A = CONCAT(N'a', NCHAR(55357), N'b')", 1},
        TextCase{"LoneSurrogateAlone", Shaped(u"SET A = ").text(QString(QChar(0xDE00))),
                 "SET A = CONCAT(NCHAR(56832), '')", 1},
        TextCase{"SurrogatePair", Shaped(u"SET A = ").text(QStringLiteral("a\U0001F600b"), true),
                 "SET A = N'a\U0001F600b'", 1},
        TextCase{"NulAndMarkThenSql",
                 Shaped(u"VALUES (")
                     .text(QString(QChar(0)) + db::kValueMark)
                     .sql(u", ")
                     .text(") ; DELETE FROM Canary ; --")
                     .sql(u")"),
                 "VALUES (CONCAT(CHAR(0), '" + QString(db::kValueMark) +
                     "'), ') ; DELETE FROM Canary ; --')",
                 2},
        // Head office's text already quoted into the statement's own text: its quoted value
        // holding the marker stands apart, the text unchanged.
        TextCase{"QuotedMarkInFixedText",
                 Shaped(QStringLiteral("UPDATE T SET A = 1 WHERE [K''] = 'x") + db::kValueMark +
                        QStringLiteral("''y' AND B = N'") + db::kValueMark + u'\''),
                 "UPDATE T SET A = 1 WHERE [K''] = 'x" + QString(db::kValueMark) +
                     "''y' AND B = N'" + QString(db::kValueMark) + "'",
                 2},
        TextCase{"LiteralWithNulAndMark",
                 Shaped(u"SET A = ")
                     .literal(SqlValues::quote(nul() + db::kValueMark))
                     .sql(u", B = ")
                     .text("b"),
                 "SET A = " + SqlValues::quote(nul() + db::kValueMark) + ", B = 'b'", 2},
        TextCase{"Literals",
                 Shaped(u"VALUES (")
                     .literal(u"'a''b'")
                     .sql(u",")
                     .literal(u"N'c'")
                     .sql(u",")
                     .literal(u"-0")
                     .sql(u",")
                     .literal(u"NULL")
                     .sql(u")"),
                 "VALUES ('a''b',N'c',-0,NULL)", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The marker can only reach a statement's own text outside a quote as a value written unquoted.
TEST(ShapedText, RefusesTheMarkerOutsideAQuotedValue) {
    Shaped s(u"UPDATE T SET A = ");
    EXPECT_THROW(s.sql(QStringLiteral("1") + db::kValueMark + QStringLiteral("0")),
                 db::EDatabaseError);
    EXPECT_THROW(Shaped(QStringLiteral("SELECT [A") + db::kValueMark + QStringLiteral("]")),
                 db::EDatabaseError);
    EXPECT_THROW(Shaped(QStringLiteral("SELECT 'open ") + db::kValueMark), db::EDatabaseError);
}

TEST(ShapedValues, AreTheValuesAReaderOfTheTextTakes) {
    const Shaped s = Shaped(u"X ").number(12).sql(u" ").number(u"2.5").sql(u" ").text("t");
    ASSERT_EQ(s.values().size(), 3u);
    EXPECT_EQ(s.values()[0].kind, db::DbValue::Kind::Integer);
    EXPECT_EQ(s.values()[0].integer, 12);
    EXPECT_EQ(s.values()[1].kind, db::DbValue::Kind::Real);
    EXPECT_EQ(s.values()[1].real, 2.5);
    EXPECT_EQ(s.values()[2].text, QStringLiteral("t"));
}

TEST(BatchText, JoinsItsPartsAsTheBuffersJoinTheirLines) {
    db::Batch b;
    b.add(QStringLiteral("DELETE FROM A ;"));
    Shaped s(u"  INSERT INTO A VALUES (");
    s.text("x").sql(u")\r\n");
    s.trim();
    b.add(s);
    EXPECT_EQ(b.text(), QStringLiteral("DELETE FROM A ;\r\nINSERT INTO A VALUES ('x') ;"));
    EXPECT_FALSE(b.isBlank());
    EXPECT_TRUE(db::Batch(QStringLiteral(" \r\n")).isBlank());
}

}  // namespace
