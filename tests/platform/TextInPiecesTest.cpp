// Texts that a statement's text writes in pieces (NULs, lone surrogates, backslashes before line
// breaks), many of them and long: whole on the embedded engine by every way a statement reaches
// it, and whole as SQL Server reads the statement's text by its documented rules.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>

#include "data/SqlValues.h"
#include "platform/db/DbBatch.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/TSqlDialect.h"
#include "support/SqlServerText.h"
#include "support/SqliteFile.h"

using db::Batch;
using db::Shaped;
using testsupport::Read;
using testsupport::SqlServerReader;

namespace {

// ---- the texts ------------------------------------------------------------------------------

struct PiecesCase {
    std::string name;
    QString text;
};
void PrintTo(const PiecesCase& c, std::ostream* os) { *os << c.name; }

// `count` times a short line ending in what goes apart; notes of a length with one such piece
// in their middle.
std::vector<PiecesCase> piecesCases() {
    const struct {
        const char* name;
        QString piece;
    } kinds[] = {
        {"Nul", QStringLiteral("x") + QChar(0)},
        {"LoneSurrogate", QStringLiteral("x") + QChar(0xD83D)},
        {"BackslashBeforeCrLf", QStringLiteral("C:\\d\\\r\n")},
        {"BackslashBeforeLf", QStringLiteral("C:\\d\\\n")},
    };
    std::vector<PiecesCase> v;
    for (const auto& k : kinds)
        for (int count : {64, 127, 300})
            v.push_back({std::string(k.name) + "Times" + std::to_string(count),
                         k.piece.repeated(count) + u'y'});
    const auto note = [](int length, const QString& middle) {
        const int before = (length - int(middle.size())) / 2;
        return QString(before, u'a') + middle + QString(length - before - middle.size(), u'b');
    };
    for (int length : {8002, 8501, 12102}) {
        v.push_back({"NoteOf" + std::to_string(length) + "WithANul", note(length, QChar(0))});
        v.push_back({"NoteOf" + std::to_string(length) + "WithABackslashBeforeCrLf",
                     note(length, QStringLiteral("\\\r\n"))});
    }
    v.push_back({"NoteOf4001WithALoneSurrogate", note(4001, QChar(0xD800))});
    v.push_back({"NoteOf4001StartingWithALoneSurrogate", QChar(0xDC00) + QString(4000, u'a')});
    return v;
}

std::string caseName(const ::testing::TestParamInfo<PiecesCase>& i) { return i.param.name; }

// ---- as SQL Server reads the statement's text --------------------------------------------------

class PiecesAsSqlServerReadsThem : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(PiecesAsSqlServerReadsThem, GiveTheTextWholeIntoAPlainAndAUnicodeColumn) {
    const QString& t = GetParam().text;
    for (bool unicode : {false, true}) {
        const QString quoted = unicode ? SqlValues::quoteUnicode(t) : SqlValues::quote(t);
        QString why;
        const std::optional<Read> r = SqlServerReader(quoted).read(&why);
        ASSERT_TRUE(r) << why.toStdString() << (unicode ? " (Unicode)" : " (plain)");
        EXPECT_EQ(r->value.size(), t.size()) << (unicode ? "Unicode" : "plain");
        EXPECT_TRUE(r->value == t) << (unicode ? "Unicode" : "plain");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, PiecesAsSqlServerReadsThem, ::testing::ValuesIn(piecesCases()),
                         caseName);

// A short text keeps the short form: no cast where nothing may be cut.
TEST(PiecesAsSqlServerReadsThem, AShortTextKeepsItsShortForm) {
    EXPECT_EQ(SqlValues::quote(QStringLiteral("a") + QChar(0) + u'b'),
              QStringLiteral("CONCAT('a', CHAR(0), 'b')"));
}

// ---- on the embedded engine --------------------------------------------------------------------

class PiecesOnTheEmbeddedEngine : public ::testing::TestWithParam<PiecesCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(testsupport::makeSqliteFile(m_dir.path(), QStringLiteral("branch")));
        m_conn = testsupport::openSqliteFile(m_dir.path(), QStringLiteral("branch"));
        m_conn->execute(QStringLiteral(
            "CREATE TABLE Notes (RecID INTEGER PRIMARY KEY AUTOINCREMENT, K INTEGER, "
            "Plain TEXT COLLATE SQLSERVER, Wide TEXT COLLATE SQLSERVER)"));
    }
    // A shape of its own for each way, so that the first statement of a shape is the test's.
    static Shaped insert(int way, const QString& text, qint64 k) {
        static int made = 0;
        Shaped s(QStringLiteral("INSERT INTO Notes") + QString(1 + 4 * made++ + way, u' ') +
                 QStringLiteral("( [K], [Plain], [Wide] ) VALUES ( "));
        s.number(k).sql(u", ").text(text).sql(u", ").text(text, true).sql(u" )");
        return s;
    }
    void expectWhole(qint64 k) {
        const auto r =
            m_conn->select(QStringLiteral("SELECT Plain, Wide FROM Notes WHERE K = %1").arg(k), {});
        ASSERT_EQ(r.rows.size(), 1);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(r.rows[0][c].text.size(), GetParam().text.size()) << c;
            EXPECT_TRUE(r.rows[0][c].text == GetParam().text) << c;
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<db::DbConnection> m_conn;
};

TEST_P(PiecesOnTheEmbeddedEngine, ArriveWholeByEveryWay) {
    const QString& t = GetParam().text;
    // The first statement of its shape, then one of a shape already seen.
    m_conn->execute(Batch(insert(0, t, 1)));
    expectWhole(1);
    const Shaped seen = insert(1, QStringLiteral("plain"), 2);
    m_conn->execute(Batch(seen));
    Shaped again(seen.key().left(seen.key().indexOf(db::kValueMark)));
    again.number(3).sql(u", ").text(t).sql(u", ").text(t, true).sql(u" )");
    m_conn->execute(Batch(again));
    expectWhole(3);
    // The statement's text, as the SQL buffers send it; and with parameters of its own, which
    // the engine reads without shapes.
    m_conn->execute(Batch(insert(2, t, 4)).text(), {});
    expectWhole(4);
    const QString withParam =
        Batch(insert(3, t, 5))
            .text()
            .replace(QStringLiteral("VALUES ( 5,"), QStringLiteral("VALUES ( :k,"));
    m_conn->execute(withParam, {{QStringLiteral("k"), db::DbValue::fromInt(5)}});
    expectWhole(5);
}

// A branch without a column or table that head office writes: the row's message names what is
// missing, whatever the text holds.
TEST_P(PiecesOnTheEmbeddedEngine, AMissingColumnOrTableIsNamed) {
    const QString& t = GetParam().text;
    const auto message = [&](Shaped s) {
        try {
            m_conn->execute(Batch(std::move(s)));
        } catch (const db::EDatabaseError& e) {
            return db::messageOf(e);
        }
        return QString();
    };
    Shaped insert(QStringLiteral("INSERT INTO Notes ( [K], [Gone] ) VALUES ( "));
    insert.number(1).sql(u", ").text(t).sql(u" )");
    EXPECT_TRUE(message(std::move(insert)).contains(QStringLiteral("no column named Gone")));
    Shaped update(QStringLiteral("UPDATE NotesGone SET [Plain] = "));
    update.text(t).sql(u" WHERE [K] = ").number(1);
    EXPECT_TRUE(message(std::move(update)).contains(QStringLiteral("no such table: NotesGone")));
}

INSTANTIATE_TEST_SUITE_P(Texts, PiecesOnTheEmbeddedEngine, ::testing::ValuesIn(piecesCases()),
                         caseName);

}  // namespace
