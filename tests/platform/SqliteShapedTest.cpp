/*
 * Runs one batch down two routes, as shaped statements on one SQLite file and as its plain text on
 * a twin, and holds both to the same error message and the same rows. SetUp gives both files one
 * schema, runBoth feeds them in step, and rows turns each table into text that can be compared.
 * Since equal results alone would not show which route ran, shapedRuns tells whether the shape was
 * used. A test that writes to one file must write the same to the other, or the comparison means
 * nothing.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/StockSchema.h"
#include "platform/db/DbBatch.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "support/SqliteFile.h"

using db::Batch;
using db::Shaped;

namespace {

const char* kSchema = testsupport::kStockSchema;

// A branch file and a twin: a batch runs shaped on one and as its text on the other.
class ShapedBatch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The order matters: index 0 becomes shaped() and index 1 text().
        for (const char* name : {"shaped", "text"}) {
            ASSERT_TRUE(testsupport::makeSqliteFile(m_dir.path(), QString::fromLatin1(name)));
            auto c = testsupport::openSqliteFile(m_dir.path(), QString::fromLatin1(name));
            c->execute(QString::fromUtf8(kSchema));
            m_conns.push_back(std::move(c));
        }
    }
    db::DbConnection& shaped() { return *m_conns[0]; }
    db::DbConnection& text() { return *m_conns[1]; }
    // Runs the batch on both; the error each gave ("" for none).
    std::pair<QString, QString> runBoth(const Batch& b) {
        // Each run has its own try, so a failure on the first file still lets the second run and
        // the two stay in step.
        QString a, t;
        try {
            shaped().execute(b);
        } catch (const db::EDatabaseError& e) {
            a = e.message();
        }
        try {
            text().execute(b.text());
        } catch (const db::EDatabaseError& e) {
            t = e.message();
        }
        return {a, t};
    }
    static QStringList rows(db::DbConnection& c) {
        QStringList out;
        // typeof(Qty) is selected too, so a quantity kept as text on one file and as a number on
        // the other shows as a difference.
        for (const auto& r : c.select(QStringLiteral("SELECT RecID, CO, Code, Descr, Qty, "
                                                     "typeof(Qty) FROM Stock ORDER BY RecID"))
                                 .rows) {
            QStringList cells;
            // Seventeen digits tell any two doubles apart. Other cells join the text and the
            // integer, so the text 01 reads "010" and the integer 1 reads "1".
            for (const auto& v : r)
                cells << (v.kind == db::DbValue::Kind::Real ? QString::number(v.real, 'g', 17)
                                                            : v.text + QString::number(v.integer));
            out << cells.join(u'|');
        }
        return out;
    }
    static Shaped insert(const QString& co, const QString& code, const QString& descr,
                         const QString& qty) {
        Shaped s(u"INSERT INTO Stock ( [CO], [Code], [Descr], [Qty] ) VALUES ( ");
        s.text(co).sql(u", ").text(code).sql(u", ").text(descr, true).sql(u", ").number(qty);
        s.sql(u" )");
        return s;
    }

    // Declared before the connections and so destroyed after them: the directory is removed once
    // they are gone.
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<db::DbConnection>> m_conns;
};

TEST_F(ShapedBatch, RowsOfOneShapeRunFromItAndLandAsTheirText) {
    Batch b;
    b.add(QStringLiteral("DELETE FROM Stock WHERE [CO] = '99' ;"));
    b.add(insert("01", "A'1", QString::fromUtf8("caf\u00e9"), "2.5"));
    b.add(insert("01", "B", "", "-3"));
    b.add(insert("02", "A'1", "x", "12345678901234"));
    const auto [a, t] = runBoth(b);
    EXPECT_EQ(a, QString());
    EXPECT_EQ(t, QString());
    // Four statements ran, but the DELETE was added as plain text and does not count.
    EXPECT_EQ(shaped().shapedRuns(), 3);
    EXPECT_EQ(rows(shaped()), rows(text()));
    EXPECT_EQ(rows(shaped()).size(), 3);
}

struct TextOnly {
    const char* name;
    Shaped statement;
};

class ShapedAsText : public ShapedBatch, public ::testing::WithParamInterface<TextOnly> {};

// A shape whose text reads otherwise runs as its text, with the same effect.
TEST_P(ShapedAsText, RunsAsItsText) {
    Batch b;
    // Added twice, so a shape seen before must not be run from either. In the first two cases the
    // second insert repeats the first one's CO and Code, so the equal messages compared below can
    // be those of a failure.
    b.add(GetParam().statement);
    b.add(GetParam().statement);
    const auto [a, t] = runBoth(b);
    EXPECT_EQ(a, t);
    EXPECT_EQ(shaped().shapedRuns(), 0);
    EXPECT_EQ(rows(shaped()), rows(text()));
}

// The first case keeps '01' in its fixed text. In the second, '0' and '1' written side by side
// read as '0''1', one literal holding 0'1. The third holds two statements in a single Shaped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapedAsText,
    ::testing::Values(
        TextOnly{
            "ALiteralInItsFixedText",
            Shaped(u"INSERT INTO Stock ( [CO], [Code] ) VALUES ( '01', ").text("x").sql(u" )")},
        TextOnly{"TwoValuesReadAsOne", Shaped(u"INSERT INTO Stock ( [CO], [Code] ) VALUES ( ")
                                           .text("0")
                                           .text("1")
                                           .sql(u", 'y' )")},
        TextOnly{"TwoStatements", Shaped(u"DELETE FROM Stock WHERE [CO] = ")
                                      .text("01")
                                      .sql(u" ; DELETE FROM Stock WHERE [CO] = ")
                                      .text("02")}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed statement is named, and its number counted, as in the batch's text.
TEST_F(ShapedBatch, AFailureReadsAsTheTextsFailure) {
    Batch first;
    first.add(insert("01", "A", "", "1"));
    runBoth(first);
    for (int seen = 0; seen < 2; ++seen) {  // the shape's first statement, then a known shape
        Batch b;
        // One add carries two statements, so the failing insert is the third by the text's count
        // although it is the second add.
        b.add(QStringLiteral("UPDATE Stock SET [Qty] = 2 ;\r\nUPDATE Stock SET [Qty] = 3 ;"));
        b.add(insert("01", "A", "", "1"));
        const auto [a, t] = runBoth(b);
        EXPECT_FALSE(a.isEmpty());
        EXPECT_EQ(a, t);
        EXPECT_TRUE(a.contains(QStringLiteral("statement 3: INSERT INTO Stock")))
            << a.toStdString();
        EXPECT_EQ(rows(shaped()), rows(text()));
    }
}

// One shaped statement inside the caller's transaction, failing on its second row, leaves
// nothing of itself, as the statement text does; the transaction goes on and keeps the rest.
TEST_F(ShapedBatch, AStatementAloneThatFailsHalfWayLeavesNothingAndTheTransactionGoesOn) {
    // Executed directly and not through runBoth, which would swallow an error: a failed setup ends
    // the test here.
    for (db::DbConnection* c : {&shaped(), &text()}) {
        Batch b;
        b.add(insert("01", "A", "", "1"));
        b.add(insert("01", "B", "", "2"));
        b.add(insert("02", "A", "", "3"));
        c->execute(b);
    }
    shaped().startTransaction();
    text().startTransaction();
    // The first prepares the shape; the second renames both of 01's items to one code.
    const struct {
        const char* to;
        const char* co;
        bool fails;
    } runs[] = {{"C", "02", false}, {"X", "01", true}};
    // The first run changes one row, 02's A, to C with quantity 4. In the second, whichever of
    // 01's items is renamed first takes X and the other collides with it, so the first rename and
    // its added 1 must be undone as well.
    for (const auto& r : runs) {
        Batch b;
        Shaped s(u"UPDATE Stock SET [Qty] = [Qty] + 1, [Code] = ");
        s.text(QString::fromLatin1(r.to)).sql(u" WHERE [CO] = ").text(QString::fromLatin1(r.co));
        b.add(std::move(s));
        const auto [a, t] = runBoth(b);
        EXPECT_EQ(!a.isEmpty(), r.fails) << a.toStdString();
        EXPECT_EQ(!t.isEmpty(), r.fails) << t.toStdString();
    }
    // A further insert shows that the transaction still accepts work; its row is the fourth one
    // expected below.
    Batch more;
    more.add(insert("03", "Z", "", "9"));
    runBoth(more);
    shaped().commit();
    text().commit();
    EXPECT_EQ(rows(shaped()), rows(text()));
    // Comparing the twins would miss a fault they share, so the rows are also spelled out: 01's
    // items keep A and B with quantities 1 and 2.
    EXPECT_EQ(rows(shaped()), QStringList({"1|010|A0|0|1|integer0", "2|010|B0|0|2|integer0",
                                           "3|020|C0|0|4|integer0", "4|030|Z0|0|9|integer0"}));
}

}  // namespace
