/*
 * Checks how a row read at head office becomes a statement for the branch, from single values and
 * column lists to the shaped statements that CopyShapes::replace queues and runs. The first
 * fixture leaves rQuery1 open on one row of a Src table, and its tests take their values from that
 * query. The parameterised test goes the whole way, from a Kinds table at head office through the
 * queue in SysVoz::SQLMemo1 to the branch's own Kinds table.
 */
#include <gtest/gtest.h>

#include "data/CopyShapes.h"
#include "data/ReadRows.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "platform/db/DbError.h"
#include "support/TestSite.h"

using namespace TableCopy;
using testsupport::Role;
using testsupport::TestSite;

class TableCopySite : public ::testing::Test {
  protected:
    void SetUp() override {
        site.exec(
            Role::HQ,
            "CREATE TABLE Src (Code VARCHAR(10), Qty INTEGER, Price NUMERIC, Active VARCHAR(1), "
            "UserPswd VARCHAR(10), Note VARCHAR(20))");
        // The row has a difficulty for each conversion: a quote in Code, a NULL in Qty, a fraction
        // in Price, a letter for the flag and a Note longer than the five characters the tests
        // keep.
        site.exec(Role::HQ,
                  "INSERT INTO Src VALUES ('it''s', NULL, 12.5, 'Y', 'abc', 'longer than five')");
        site.data.Connect_HQ_Vorelan();
        // A fatal failure in SetUp keeps the test body from running, so no test reads from a query
        // without a row.
        ASSERT_EQ(readRows(site.data.rQuery1, {"SELECT * FROM Src"}).state, Read::Rows);
    }
    TestSite site;
};

TEST_F(TableCopySite, InsertAndUpdateFromTheHeadOfficeRow) {
    const Columns cols = {{"Code"},
                          {"Qty", Kind::Integer},
                          {"Price", Kind::Real},
                          {"Active", Kind::Flag},
                          {"Note", Kind::Text, 5}};
    // The fixed value replaces the row's own: it finds Active although written "active", and goes
    // in as the bare 0, not as a quoted text. The NULL in Qty becomes '0', and the width of 5
    // turns "longer than five" into 'longe'.
    EXPECT_EQ(insertFromRow("Dst", cols, site.data.rQuery1, {{"active", "0"}}),
              "INSERT INTO Dst (Code, Qty, Price, Active, Note) VALUES ('it''s', '0', '12.5', 0, "
              "'longe')");
    // Code is named in the last argument and so stays out of the SET list. Without a fixed value
    // the flag is taken from the row, where 'Y' gives -1. The condition is used as it was passed.
    EXPECT_EQ(
        updateFromRow("Dst", cols, site.data.rQuery1, "Code = 'x'", {"Code"}),
        "UPDATE Dst SET Qty = '0', Price = '12.5', Active = -1, Note = 'longe' WHERE Code = 'x'");
}

TEST_F(TableCopySite, TheSetListOfAnUpdateBracketsEachColumn) {
    const Columns cols = {{"Code"}, {"Qty", Kind::Integer}, {"Price", Kind::Real}};
    // Unlike updateFromRow, this form brackets the names and puts no space after the comma.
    EXPECT_EQ(setsOf(cols, site.data.rQuery1, "Src"),
              "[Code] = 'it''s',[Qty] = '0',[Price] = '12.5'");
}

TEST_F(TableCopySite, MissingColumnsAndBadValuesNameTableAndColumnButNoSecret) {
    try {
        rowValue(site.data.rQuery1, {"Missing"}, "Src");
        // Reached only when nothing was thrown; without it a missing exception would let the test
        // pass.
        FAIL();
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Table Src has no column Missing");
    }
    try {
        // Note holds words, which cannot be read as an integer, so the conversion has to throw.
        rowValue(site.data.rQuery1, {"Note", Kind::Integer}, "Src");
        FAIL();
    } catch (const db::EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith("Table Src, column Note: "))
            << e.message().toStdString();
    }
    try {
        // The same failing conversion on a column that holds a password: 'abc' must not turn up in
        // the message, while other columns may show their value.
        rowValue(site.data.rQuery1, {"UserPswd", Kind::Integer}, "Src");
        FAIL();
    } catch (const db::EDatabaseError& e) {
        EXPECT_FALSE(e.message().contains("abc")) << e.message().toStdString();
    }
}

TEST_F(TableCopySite, AFailedReadIsReportedNotTakenForNoRows) {
    const ReadResult r = readRows(site.data.rQuery2, {"SELECT * FROM NoSuchTable"});
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.message.contains("NoSuchTable")) << r.message.toStdString();
    // The failed read leaves the query closed, so no caller can step through old rows.
    EXPECT_FALSE(site.data.rQuery2.active());
}

// Text into an NVARCHAR, NCHAR or NTEXT column goes as N'...', so SQL Server keeps every
// character; a VARCHAR column's text stays '...', so its index seeks stay.
TEST(TableCopyValues, TextIsWrittenByItsColumnsKind) {
    const QChar nul(0);
    const QString smile = QStringLiteral("\U0001F600");
    struct Case {
        const char* name;
        Kind kind;
        // The width counts UTF-16 units, and -1 means no limit. With 3, "ab" and a pair make four
        // units; the cut would split the pair, so only "ab" is sent.
        int width;
        QString text;
        QString sent;
    } cases[] = {
        {"PlainText", Kind::Text, -1, "Tin o' beans", "'Tin o'' beans'"},
        {"UnicodeText", Kind::Unicode, -1, QStringLiteral("Crème brûlée ") + smile,
         QStringLiteral("N'Crème brûlée ") + smile + "'"},
        {"UnicodeCutNeverSplitsACharacter", Kind::Unicode, 3, "ab" + smile, "N'ab'"},
        {"UnicodeEmpty", Kind::Unicode, -1, "", "N''"},
        {"UnicodeWithANul", Kind::Unicode, -1, "a'b" + QString(nul) + "c",
         "CONCAT(N'a''b', CHAR(0), N'c')"},
        {"UnicodeOnlyANul", Kind::Unicode, -1, QString(nul), "CONCAT(CHAR(0), N'')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value({"C", c.kind, c.width}, c.text).toStdString(), c.sent.toStdString())
            << c.name;
    // The names in the kind lists match without regard to brackets or case: "NAME" finds [Name]. A
    // column in neither list, such as Code, is plain text.
    const Columns cols = columns("Code, [Name], Qty", {.integers = {"Qty"}, .unicode = {"NAME"}});
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(cols.size(), 3);
    EXPECT_EQ(cols[0].kind, Kind::Text);
    EXPECT_EQ(cols[1].kind, Kind::Unicode);
    EXPECT_EQ(cols[2].kind, Kind::Integer);
}

// A copied row goes to the branch as a shaped statement: its text is the text form's, byte for
// byte, and each value of the row stands apart from the statement's own text, so the engine
// can run every row of one shape from one prepared form. A text holding a NUL stands apart as
// well: its CONCAT(...) is only its text form.
struct ShapedKind {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* sqlType;  // the column at head office and at the branch
    Kind kind;
    // Goes into the insert as raw SQL, so texts bring their own quotes and NULL stays a real NULL.
    const char* stored;  // the value as head office's insert writes it
    const char* sent;    // the value as the copy writes it
};

class ShapedCopy : public ::testing::TestWithParam<ShapedKind> {};

TEST_P(ShapedCopy, QueuesEachRowShapedWithTheTextOfItsTextForm) {
    const ShapedKind& k = GetParam();
    TestSite site;
    // Both sides get the same table, so what differs between stored and sent comes from the copy
    // alone.
    for (Role r : {Role::HQ, Role::Branch})
        site.exec(r, QStringLiteral("CREATE TABLE Kinds (Code VARCHAR(10), V %1)").arg(k.sqlType));
    site.exec(Role::HQ, QStringLiteral("INSERT INTO Kinds (Code, V) VALUES ('A', %1)")
                            .arg(QString::fromUtf8(k.stored)));
    site.data.Connect_Branch_Vorelan();
    site.data.Connect_HQ_Vorelan();
    Column v{QStringLiteral("V"), k.kind};
    // The head ends after the opening bracket; the column text, the closing bracket and the values
    // are added to it when a row is written.
    const Insert ins{.table = QStringLiteral("Kinds"),
                     .head = QStringLiteral("INSERT INTO Kinds ( "),
                     .list = {QStringLiteral("[Code], [V]"), {{QStringLiteral("Code")}, v}}};
    // There is no space between the comma and the second value. The comparison is exact, so this
    // spacing is part of what is checked.
    const QString expected = QStringLiteral("INSERT INTO Kinds ( [Code], [V] ) VALUES ( 'A',") +
                             QString::fromUtf8(k.sent) + u')';

    QString textForm;
    QVector<db::Batch::Part> queued;
    CopyShapes::Copy c;
    c.deletes = {QStringLiteral("DELETE FROM Kinds")};
    c.sources = {{.query = &site.data.rQuery1,
                  .lines = {QStringLiteral("SELECT * FROM Kinds")},
                  .insert = ins}};
    // This hook sees the queue once it is filled but before it is run, which is the one moment to
    // compare it with the source row. Returning true lets the run go on.
    c.beforeRun = [&] {
        // Puts the query back on its row, because insertOf reads the current one.
        site.data.rQuery1.first();
        textForm = insertOf(ins, site.data.rQuery1);
        for (qsizetype i = 0; i < SysVoz::SQLMemo1.size(); ++i) {
            const db::Batch line = SysVoz::SQLMemo1.batch(i, 1);
            // The parts are copied into queued, since line is gone at the end of each round and
            // the checks come after the run.
            for (const db::Batch::Part& p : line.parts()) queued << p;
        }
        return true;
    };
    ASSERT_TRUE(CopyShapes::replace(c));

    EXPECT_EQ(textForm.toStdString(), expected.toStdString());
    ASSERT_EQ(queued.size(), 2);
    EXPECT_FALSE(queued[0].isShaped);  // the handler's delete, as it wrote it
    ASSERT_TRUE(queued[1].isShaped);
    const db::Shaped& row = queued[1].shaped;
    EXPECT_EQ(row.text().toStdString(), expected.toStdString());
    // Every value stands apart, a text holding a NUL too: the shape keeps no quoted literal.
    EXPECT_FALSE(row.key().contains(u'\'')) << row.key().toStdString();
    // The two values are Code and V.
    EXPECT_EQ(row.values().size(), 2u);
    // Shows that the shaped statement was also run, not just queued.
    EXPECT_EQ(site.rows(Role::Branch, "SELECT Code FROM Kinds"), QStringList{"A"});
}

// NULL is sent as '' for text and as '0' for an integer, and a real number is sent in quotes.
// Flags go without quotes, so -1 and 0 read the same on both sides.
INSTANTIATE_TEST_SUITE_P(
    ColumnKinds, ShapedCopy,
    ::testing::Values(ShapedKind{"TextWithAQuote", "VARCHAR(10)", Kind::Text, "'it''s'", "'it''s'"},
                      ShapedKind{"UnicodeText", "NVARCHAR(10)", Kind::Unicode, "N'Crème'",
                                 "N'Crème'"},
                      ShapedKind{"NullText", "VARCHAR(10)", Kind::Text, "NULL", "''"},
                      ShapedKind{"NullInteger", "INTEGER", Kind::Integer, "NULL", "'0'"},
                      ShapedKind{"Real", "NUMERIC", Kind::Real, "12.5", "'12.5'"},
                      ShapedKind{"TextWithANul", "VARCHAR(10)", Kind::Text,
                                 "CONCAT('a', CHAR(0), 'b')", "CONCAT('a', CHAR(0), 'b')"},
                      ShapedKind{"NegativeFlag", "INTEGER", Kind::Flag, "-1", "-1"},
                      ShapedKind{"FlagOff", "INTEGER", Kind::Flag, "0", "0"}),
    [](const ::testing::TestParamInfo<ShapedKind>& i) { return std::string(i.param.name); });
