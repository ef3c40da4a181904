// Head office's awkward texts through every way a statement reaches the embedded engine.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/SqlValues.h"
#include "platform/HostileTexts.h"
#include "platform/db/DbBatch.h"
#include "platform/db/DbConnection.h"
#include "support/SqliteFile.h"

using db::Batch;
using db::Shaped;
using testsupport::HostileText;

namespace {

class HostileTextSqlite : public ::testing::TestWithParam<HostileText> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(testsupport::makeSqliteFile(m_dir.path(), QStringLiteral("branch")));
        m_conn = testsupport::openSqliteFile(m_dir.path(), QStringLiteral("branch"));
        m_conn->execute(QStringLiteral(
            "CREATE TABLE Hostile (RecID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "A VARCHAR(60) COLLATE SQLSERVER, B VARCHAR(60) COLLATE SQLSERVER, N INTEGER) ;\r\n"
            "CREATE TABLE Canary (N INTEGER) ;\r\n"
            "INSERT INTO Canary (N) VALUES (1) ;\r\nINSERT INTO Canary (N) VALUES (2) ;\r\n"
            "INSERT INTO Canary (N) VALUES (3)"));
    }
    // A shape of its own for each case and way, so that which runs first is the test's choice:
    // the blanks after the table's name are part of the shape.
    static QString head(int way) {
        static int made = 0;
        return QStringLiteral("INSERT INTO Hostile") + QString(1 + 5 * made++ + way, u' ') +
               QStringLiteral("( [A], [B], [N] ) VALUES ( ");
    }
    static Shaped insert(const QString& head, const QString& a, const QString& b, qint64 n) {
        Shaped s(head);
        s.text(a).sql(u", ").text(b).sql(u", ").number(n).sql(u" )");
        return s;
    }
    // The row the way wrote, its texts and number as they came back, and the canary's rows.
    void expectLanded(qint64 n) {
        const HostileText& t = GetParam();
        const auto r =
            m_conn->select(QStringLiteral("SELECT A, B, N FROM Hostile WHERE N = %1").arg(n), {});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0][0].text, t.first);
        EXPECT_EQ(r.rows[0][1].text, t.second);
        EXPECT_EQ(r.rows[0][2].integer, n);
        EXPECT_EQ(
            m_conn->select(QStringLiteral("SELECT COUNT(*) FROM Canary"), {}).rows[0][0].integer,
            3);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<db::DbConnection> m_conn;
};

TEST_P(HostileTextSqlite, TheFirstStatementOfItsShapeLandsByteForByte) {
    m_conn->execute(Batch(insert(head(0), GetParam().first, GetParam().second, 1)));
    expectLanded(1);
}

TEST_P(HostileTextSqlite, AStatementOfAKnownShapeLandsBoundByteForByte) {
    const QString h = head(1);
    m_conn->execute(Batch(insert(h, "plain", "plain", 1)));
    const qint64 before = m_conn->shapedRuns();
    m_conn->execute(Batch(insert(h, GetParam().first, GetParam().second, 2)));
    EXPECT_EQ(m_conn->shapedRuns(), before + 1);  // from the shape's prepared form
    expectLanded(2);
}

TEST_P(HostileTextSqlite, TheStatementsTextLandsByteForByte) {
    m_conn->execute(Batch(insert(head(2), GetParam().first, GetParam().second, 3)).text(), {});
    expectLanded(3);
}

// Values written as SQL first (an override, a condition built as text) stand apart as well.
TEST_P(HostileTextSqlite, ValuesWrittenAsSqlLandByteForByte) {
    Shaped s(head(3));
    s.literal(SqlValues::quote(GetParam().first)).sql(u", ");
    s.sql(SqlValues::quote(GetParam().second) + QStringLiteral(", 4 )"));
    m_conn->execute(Batch(s));
    expectLanded(4);
}

// The first statement of a shape holding a NUL (its text writes it in pieces, read back as one
// value) makes the shape's prepared form: the shape's later statements run from it.
TEST_P(HostileTextSqlite, AShapeFirstSeenWithANulStillRunsPrepared) {
    const QString h = head(4);
    m_conn->execute(Batch(insert(h, GetParam().first, GetParam().second, 5)));
    const qint64 before = m_conn->shapedRuns();
    m_conn->execute(Batch(insert(h, "plain", "plain", 6)));
    m_conn->execute(Batch(insert(h, "plain", "plain", 7)));
    EXPECT_EQ(m_conn->shapedRuns(), before + 2);
    expectLanded(5);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileTextSqlite, ::testing::ValuesIn(testsupport::hostileTexts()),
                         testsupport::hostileName);

}  // namespace
