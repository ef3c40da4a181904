/*
 * Checks how shapeOf splits a statement into SQL with numbered parameters and the list of values
 * taken out of it, so that statements differing in those literals can share one text. A single
 * parameterized test walks the table of cases; describe flattens the values into a string that the
 * table can spell out. A case without a shape must come back unshared and unchanged.
 */
#include <gtest/gtest.h>

#include "platform/db/SqliteShapes.h"

using db::DbValue;
using db::sqlite::shapeOf;

namespace {

struct ShapeCase {
    const char* name;
    const char* statement;
    const char* shape;   // nullptr: run as it stands
    const char* values;  // each value as kind:text, "|" between
};

// Makes a failure report show the case's name instead of the struct's raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// The letter before each value keeps the kinds apart: the integer 2 gives "i:2" and the text 2
// gives "t:2".
std::string describe(const std::vector<DbValue>& values) {
    QStringList out;
    for (const DbValue& v : values) {
        switch (v.kind) {
            case DbValue::Kind::Integer:
                out << "i:" + QString::number(v.integer);
                break;
            case DbValue::Kind::Real:
                // Reals are compared in this printed form, which rounds: 123456789012345678901
                // comes out as 123456789012346000000.
                out << "r:" + db::generalNumber(v.real);
                break;
            case DbValue::Kind::Text:
                out << "t:" + v.text;
                break;
            default:
                // No expected string holds a bare "?", so a value of another kind fails its case.
                out << "?";
                break;
        }
    }
    return out.join(u'|').toStdString();
}

class SqliteShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SqliteShapes, LiteralsBecomeNumberedValues) {
    const ShapeCase& c = GetParam();
    const auto s = shapeOf(QString::fromUtf8(c.statement));
    // Returns before the values are looked at, so the empty values string of such a case is not
    // checked.
    if (!c.shape) {
        EXPECT_FALSE(s.shared);
        EXPECT_EQ(s.sql, QString::fromUtf8(c.statement));
        return;
    }
    // Shared does not mean that something was replaced: HexStays keeps its whole text, has no
    // values and is still shared.
    EXPECT_TRUE(s.shared);
    EXPECT_EQ(s.sql.toStdString(), c.shape);
    EXPECT_EQ(describe(s.values), c.values);
}

// A literal stays where a parameter would change the meaning or not parse: ORDER BY 2 names a
// column position, while a bound 2 would be a constant, and an alias cannot be a parameter. Such a
// position list ends at LIMIT, HAVING or the closing bracket, so in "ORDER BY 2, 1 LIMIT 200" just
// the 200 is taken, as ?2 after the 3 in WHERE.
const ShapeCase kCases[] = {
    {"InsertValues", "INSERT INTO T (A, B, C) VALUES ('x', 12, 10.5)",
     "INSERT INTO T (A, B, C) VALUES (?1, ?2, ?3)", "t:x|i:12|r:10.5"},
    {"QuotesSemicolonsAndLineBreaksInText", "UPDATE T SET A = 'it''s ; \r\nhere' WHERE K = 'k'",
     "UPDATE T SET A = ?1 WHERE K = ?2", "t:it's ; \r\nhere|t:k"},
    {"EmptyText", "SELECT * FROM T WHERE A = ''", "SELECT * FROM T WHERE A = ?1", "t:"},
    {"NamesStayNames", "SELECT \"a'b\", [c 1] FROM T WHERE x1 = 2",
     "SELECT \"a'b\", [c 1] FROM T WHERE x1 = ?1", "i:2"},
    {"ColumnPositionsInOrderBy", "SELECT A, B FROM T WHERE C = 3 ORDER BY 2, 1 LIMIT 200",
     "SELECT A, B FROM T WHERE C = ?1 ORDER BY 2, 1 LIMIT ?2", "i:3|i:200"},
    {"GroupByThenHaving", "SELECT A FROM T GROUP BY 1 HAVING COUNT(*) > 5",
     "SELECT A FROM T GROUP BY 1 HAVING COUNT(*) > ?1", "i:5"},
    {"OrderByInsideASubqueryEnds", "SELECT * FROM (SELECT A FROM T ORDER BY 1) WHERE A > 4",
     "SELECT * FROM (SELECT A FROM T ORDER BY 1) WHERE A > ?1", "i:4"},
    {"AliasTextStays", "SELECT A AS 'x' FROM T WHERE B = 'y'",
     "SELECT A AS 'x' FROM T WHERE B = ?1", "t:y"},
    {"LargeIntegerIsReal", "SELECT 123456789012345678901", "SELECT ?1", "r:123456789012346000000"},
    {"Exponent", "SELECT 1.5e-6, .5", "SELECT ?1, ?2", "r:0.0000015|r:0.5"},
    {"HexStays", "SELECT 0x1F", "SELECT 0x1F", ""},
    {"CreateKeepsDefaults", "CREATE TABLE T (A VARCHAR(3) DEFAULT 'x')", nullptr, ""},
    {"PragmaKeepsItsValue", "PRAGMA busy_timeout = 100", nullptr, ""},
    {"NamedParametersOfItsOwn", "SELECT * FROM T WHERE A = :code AND B = 'x'", nullptr, ""},
    {"UnterminatedTextRunsAsItStands", "SELECT 'abc", nullptr, ""},
    {"Comments", "SELECT 1 -- one", nullptr, ""},
};

// GoogleTest builds test names from these, so each case needs a unique name of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Statements, SqliteShapes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShapeCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
