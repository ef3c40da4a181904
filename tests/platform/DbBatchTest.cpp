#include <gtest/gtest.h>

#include "data/SqlValues.h"
#include "platform/db/DbBatch.h"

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
        TextCase{"NotANumber", Shaped(u"SET A = ").number(u"1e5"), "SET A = 1e5", 0},
        TextCase{"Nul", Shaped(u"SET A = ").text(nul()), "SET A = " + SqlValues::quote(nul()), 0},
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
