#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "data/SqlValues.h"
#include "platform/StockSchema.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/SqliteCollation.h"
#include "platform/host/Clock.h"
#include "support/SqliteFile.h"

using namespace db;

namespace {

const char* kSchema = testsupport::kStockSchema;

class SqliteEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(testsupport::makeSqliteFile(m_dir.path(), QStringLiteral("branch")));
        m_conn = open(QStringLiteral("branch"));
        m_conn->execute(QString::fromUtf8(kSchema));
    }
    void TearDown() override { host::clearFixedNow(); }

    std::unique_ptr<DbConnection> open(const QString& database, int busyMs = 10000) {
        return testsupport::openSqliteFile(m_dir.path(), database, busyMs);
    }

    // Every row of the read, each value as text ("<null>" for NULL), "|" between columns.
    std::vector<std::string> rows(const QString& sql, const DbParams& params = {}) {
        std::vector<std::string> out;
        for (const auto& r : m_conn->select(sql, params).rows) {
            QStringList cells;
            for (const auto& v : r) {
                switch (v.kind) {
                    case DbValue::Kind::Null:
                        cells << QStringLiteral("<null>");
                        break;
                    case DbValue::Kind::Integer:
                        cells << QString::number(v.integer);
                        break;
                    case DbValue::Kind::Real:
                        cells << DbField(QString(), v, false).asString();
                        break;
                    case DbValue::Kind::Text:
                        cells << v.text;
                        break;
                    case DbValue::Kind::Blob:
                        cells << QStringLiteral("<blob>");
                        break;
                }
            }
            out.push_back(cells.join(u'|').toStdString());
        }
        return out;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DbConnection> m_conn;
};

using Rows = std::vector<std::string>;

TEST_F(SqliteEngineTest, BatchValuesKeepSemicolonsQuotesLineBreaksAndComments) {
    m_conn->execute(QStringLiteral(
        "INSERT INTO [Stock] ( [CO], [Code], [Descr] ) VALUES ( '01','A1','semi; colon') ;\r\n"
        "INSERT INTO [Stock] ( [CO], [Code], [Descr] ) VALUES ( '01','A2','O''Brien -- not a "
        "comment') ; -- why\r\n"
        "INSERT INTO [Stock] ( [CO], [Code], [Descr] ) VALUES ( '01','A3','two\r\nlines /* kept "
        "*/') ;\r\n"));
    EXPECT_EQ(
        rows(QStringLiteral("SELECT Code, Descr FROM Stock WITH (NOLOCK) ORDER BY Code")),
        (Rows{"A1|semi; colon", "A2|O'Brien -- not a comment", "A3|two\r\nlines /* kept */"}));
}

TEST_F(SqliteEngineTest, FailingStatementLeavesNothingOfTheBatch) {
    const QString batch = QStringLiteral(
        "INSERT INTO Stock (CO, Code) VALUES ('01','B1') ;\r\n"
        "INSERT INTO Stock (CO, Code) VALUES ('01','b1 ') ;\r\n"  // same key to the collation
        "INSERT INTO Stock (CO, Code) VALUES ('01','B3') ;");
    try {
        m_conn->execute(batch);
        FAIL() << "duplicate key accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("UNIQUE constraint failed"))) << e.what();
        EXPECT_TRUE(e.message().contains(
            QStringLiteral("[statement 2: INSERT INTO Stock (CO, Code) VALUES ( ...]")))
            << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("b1"))) << "values stay out of messages";
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Stock")), Rows{});

    // Inside the caller's transaction the failed batch is undone, the earlier batch kept until
    // the caller decides.
    m_conn->startTransaction();
    m_conn->execute(QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','C1') ;"));
    EXPECT_THROW(m_conn->execute(batch), EDatabaseError);
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Stock")), Rows{"C1"});
    m_conn->rollback();
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Stock")), Rows{});
}

TEST_F(SqliteEngineTest, UnterminatedQuoteAndUnknownStatementFailTheWholeBatch) {
    EXPECT_THROW(
        m_conn->execute(QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','D1') ;\r\n"
                                       "INSERT INTO Stock (CO, Code) VALUES ('01','D2) ;")),
        EDatabaseError);
    try {
        m_conn->execute(
            QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','D1') ;\r\n"
                           "EXEC sp_refresh 'x' ;"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(
            e.message().contains(QStringLiteral("not understood by the embedded database: EXEC")))
            << e.what();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Stock")), Rows{});
}

TEST_F(SqliteEngineTest, MissingDatabaseFileIsAnErrorAndNotCreated) {
    try {
        open(QStringLiteral("nothere"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nothere.db"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("data/nothere.db"))));
}

TEST_F(SqliteEngineTest, LockedDatabaseWaitsThenFailsWithTheEngineMessage) {
    auto other = open(QStringLiteral("branch"), 300);
    m_conn->startTransaction();
    m_conn->execute(QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','L1') ;"));
    QElapsedTimer t;
    t.start();
    try {
        other->execute(QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','L2') ;"));
        FAIL() << "write went through a locked database";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("database is locked"));
    }
    EXPECT_GE(t.elapsed(), 250);
    m_conn->commit();
    other->execute(QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','L2') ;"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Stock ORDER BY Code")), (Rows{"L1", "L2"}));
}

TEST_F(SqliteEngineTest, TextComparesIgnoreCaseAndTrailingBlanks) {
    m_conn->execute(
        QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','abc ') ;"
                       "INSERT INTO Plain (Code) VALUES ('abc') ;"));
    EXPECT_EQ(rows(QStringLiteral("SELECT RecID FROM Stock WHERE Code = 'ABC' AND CO = '01   '")),
              Rows{"1"});
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Plain WHERE Code = 'ABC'")), Rows{"abc"});

    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc ", "ABC", 0}, {"", "   ", 0},    {"Zoë", "ZOË", 0}, {"ÉCOLE", "école", 0},
        {"Ŋa", "ŋA", 0},    {"ΑΒΓ", "αβγ", 0}, {"ЖУК", "жук", 0}, {"a b", "ab", -1},
        {"abc", "abd", -1}, {"B", "a", 1},     {"ab", "a", 1},    {"a\t", "a", 1},
    };
    for (const auto& c : cases) {
        const int r = sqlServerCompare(c.a, int(strlen(c.a)), c.b, int(strlen(c.b)));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(SqliteEngineTest, ValuesComeBackByKind) {
    DbParams p = {{QStringLiteral("Code"), DbValue::fromText(QStringLiteral("P1"))},
                  {QStringLiteral("qty"), DbValue::fromReal(2.5)},
                  {QStringLiteral("Made"), DbValue::null()}};
    m_conn->execute(
        QStringLiteral(
            "INSERT INTO Stock (CO, Code, Qty, Made) VALUES ('01', :Code, :Qty, :Made) ;"),
        p);
    m_conn->execute(
        QStringLiteral("INSERT INTO Stock (CO, Code, Qty) VALUES ('01', 'P2', '12.50') ;"
                       "UPDATE Stock SET Qty = Qty + '-0.5' WHERE Code = 'p2' ;"));
    const DbResult r = m_conn->select(
        QStringLiteral("SELECT RecID, Code, Descr, Qty, Made FROM Stock ORDER BY RecID"));
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.columns[1].name, QStringLiteral("Code"));
    EXPECT_TRUE(r.columns[1].plainText);
    EXPECT_FALSE(r.columns[2].plainText);
    EXPECT_EQ(r.rows[0][0].kind, DbValue::Kind::Integer);
    EXPECT_EQ(r.rows[0][1].text, QStringLiteral("P1"));
    EXPECT_EQ(r.rows[0][3].kind, DbValue::Kind::Real);
    EXPECT_EQ(r.rows[0][3].real, 2.5);
    EXPECT_TRUE(r.rows[0][4].isNull());
    EXPECT_EQ(r.rows[1][3].kind, DbValue::Kind::Integer);
    EXPECT_EQ(r.rows[1][3].integer, 12);

    EXPECT_THROW(m_conn->select(QStringLiteral("SELECT * FROM Stock WHERE Code = :Missing")),
                 EDatabaseError);
}

TEST_F(SqliteEngineTest, BlobRoundTripKeepsEveryByte) {
    const QByteArray pic("\x89PNG\0\0\r\n\x1a\0\xff", 11);
    m_conn->execute(QStringLiteral("INSERT INTO Stock (CO, Code, Pic) VALUES ('01', 'I1', :Pic) ;"),
                    {{QStringLiteral("Pic"), DbValue::fromBlob(pic)}});
    m_conn->execute(QStringLiteral("INSERT INTO Stock (CO, Code, Pic) VALUES ('01', 'I2', :Pic) ;"),
                    {{QStringLiteral("Pic"), DbValue::fromBlob(QByteArray())}});
    const DbResult r = m_conn->select(QStringLiteral("SELECT Pic FROM Stock ORDER BY Code"));
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0][0].kind, DbValue::Kind::Blob);
    EXPECT_EQ(r.rows[0][0].bytes, pic);
    EXPECT_EQ(r.rows[1][0].kind, DbValue::Kind::Blob);
    EXPECT_TRUE(r.rows[1][0].bytes.isEmpty());
}

TEST_F(SqliteEngineTest, ServerClockReadsAnswerTheLocalClock) {
    host::setFixedNow(QDateTime(QDate(2026, 1, 31), QTime(14, 5, 9)));
    EXPECT_EQ(rows(QStringLiteral("select current_timestamp as SDate")),
              Rows{"2026/01/31 14:05:09"});
    EXPECT_EQ(
        rows(QStringLiteral("SELECT CAST(CONVERT (time, SYSDATETIME()) as VARCHAR(8)) as STime")),
        Rows{"14:05:09"});
    m_conn->execute(
        QStringLiteral("INSERT INTO Stock (CO, Code, Made) VALUES ('01', 'T1', getdate()) ;"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Made, CONVERT(date, Made) FROM Stock")),
              Rows{"2026/01/31 14:05:09|2026/01/31"});
}

TEST_F(SqliteEngineTest, DateColumnsReadInTheSystemFormat) {
    m_conn->execute(QStringLiteral(
        "INSERT INTO Stock (CO, Code, Made) VALUES ('01', 'D1', '2026-12-15 00:00:00') ;"
        "INSERT INTO Stock (CO, Code, Made) VALUES ('01', 'D2', '2026-12-15T08:05:09.123') ;"
        "INSERT INTO Stock (CO, Code, Made) VALUES ('01', 'D3', '2026/12/15') ;"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Made FROM Stock ORDER BY Code")),
              (Rows{"2026/12/15", "2026/12/15 08:05:09.123", "2026/12/15"}));
}

TEST_F(SqliteEngineTest, IfExistsUpsertUpdatesOrInserts) {
    const QString upsert = QStringLiteral(
        "IF EXISTS ( SELECT [RecID] FROM [Stock] WITH (NOLOCK)  WHERE [CO] = '01'   AND [Code] = "
        "'U1' )  "
        "UPDATE Stock SET [Descr] = '%1' WHERE [CO] = '01'   AND [Code] = 'U1' ELSE "
        "INSERT INTO Stock ( [CO], [Code], [Descr] ) VALUES ( '01','U1','%1') ;");
    m_conn->execute(upsert.arg(QStringLiteral("first")));
    m_conn->execute(upsert.arg(QStringLiteral("second; ELSE")));
    EXPECT_EQ(rows(QStringLiteral("SELECT Code, Descr FROM Stock")), Rows{"U1|second; ELSE"});
}

TEST_F(SqliteEngineTest, GeneratedReadShapesRunOnARealDatabase) {
    for (int i = 1; i <= 5; ++i)
        m_conn->execute(
            QStringLiteral(
                "INSERT INTO Stock (CO, Code, Descr, Qty) VALUES ('01', 'S%1', 'x ', '%1') ;")
                .arg(i));
    EXPECT_EQ(rows(QStringLiteral("SELECT TOP(2) * FROM Stock WITH (NOLOCK)\r\n WHERE [CO] = "
                                  "'01'\r\n ORDER BY [RecID] DESC "))
                  .size(),
              2u);
    EXPECT_EQ(rows(QStringLiteral("SELECT ISNULL(SUM(Qty), 0) AS Qty, COUNT(*) AS Cnt, "
                                  "MAX(LEN(Descr)) FROM [dbo].[Stock] T0 (NOLOCK)")),
              Rows{"15|5|1"});
    EXPECT_EQ(rows(QStringLiteral("SELECT ISNULL(SUM(Qty), 0) FROM Stock WHERE CO = '02'")),
              Rows{"0"});
    // The last statement that returns rows is the result.
    EXPECT_EQ(rows(QStringLiteral("SELECT 1 ; SELECT @@IDENTITY AS ID")), Rows{"5"});
    m_conn->execute(QStringLiteral("TRUNCATE TABLE [dbo].[Stock] ;"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Stock")), Rows{"0"});
}

}  // namespace

// One sync a commit, and none skipped: a branch change that head office may already see as
// done survives a power cut.
TEST_F(SqliteEngineTest, DatabasesRunInWriteAheadModeWithFullSyncs) {
    EXPECT_EQ(rows(QStringLiteral("PRAGMA journal_mode")), (Rows{"wal"}));
    EXPECT_EQ(rows(QStringLiteral("PRAGMA synchronous")), (Rows{"2"}));
    // A reader sees the last commit while a writer holds its transaction open.
    auto reader = open(QStringLiteral("branch"));
    m_conn->execute(QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','W1') ;"));
    m_conn->startTransaction();
    m_conn->execute(QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','W2') ;"));
    EXPECT_EQ(reader->select(QStringLiteral("SELECT COUNT(*) FROM Stock")).rows.at(0).at(0).integer,
              1);
    m_conn->commit();
}

// Fields by name in any letter case; of two columns whose names differ only in case the first
// wins; a query read again with another shape finds the new shape's columns.
TEST_F(SqliteEngineTest, FieldsByNameFollowEachReadsShape) {
    m_conn->execute(
        QStringLiteral("INSERT INTO Stock (CO, Code, Descr) VALUES ('01','F1','Tea') ;"));
    DbQuery q(m_conn.get(), QStringLiteral("q"));
    struct Read {
        const char* sql;
        const char* name;
        const char* expect;
    };
    const Read reads[] = {
        {"SELECT Code, Descr FROM Stock", "Code", "F1"},
        {"SELECT Code, Descr FROM Stock", "dEsCr", "Tea"},
        {"SELECT Descr AS Code, Code AS CODE FROM Stock", "CODE", "Tea"},
        {"SELECT Descr AS Code, Code AS CODE FROM Stock", "code", "Tea"},
        {"SELECT Code AS Descr, Descr AS Code FROM Stock", "Code", "Tea"},
        {"SELECT Code AS Descr, Descr AS Code FROM Stock", "DESCR", "F1"},
    };
    for (const Read& r : reads) {
        q.SQL = QStringList{QString::fromUtf8(r.sql)};
        q.open();
        EXPECT_EQ(q.fieldByName(QString::fromUtf8(r.name)).asString(), QString::fromUtf8(r.expect))
            << r.sql << " / " << r.name;
    }
    // Asked column after column, a name spelt as the second of two finds the first still.
    q.SQL = QStringList{QStringLiteral("SELECT Descr AS Code, Code AS CODE FROM Stock")};
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("Tea"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("CODE")).asString(), QStringLiteral("Tea"));
    EXPECT_FALSE(q.hasField(QStringLiteral("Qty")));
    EXPECT_THROW(q.fieldByName(QStringLiteral("Qty")), EFieldNotFound);
    q.close();
    EXPECT_FALSE(q.hasField(QStringLiteral("Code")));
}

// ---- widths and kinds, refused or converted as SQL Server does ---------------------------------

namespace {

const char* kStrictSchema = R"(
CREATE TABLE Strict (
  RecID INTEGER PRIMARY KEY AUTOINCREMENT,
  Code VARCHAR(5) COLLATE SQLSERVER,
  Name NVARCHAR(5) COLLATE SQLSERVER,
  Notes TEXT COLLATE SQLSERVER,
  Qty INTEGER,
  Small SMALLINT,
  Big BIGINT,
  Rate FLOAT,
  Price NUMERIC(5,2),
  Amount NUMERIC,
  Total NUMERIC(18,4),
  Made DATETIME
);
)";

struct StrictCase {
    const char* name;
    const char* column;
    const char* value;    // as the statement writes it
    const char* stored;   // what the column holds afterwards, or nullptr when refused
    const char* state;    // SQLSTATE of the refusal
    const char* message;  // part of the refusal's text
};

void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }

class StrictColumns : public SqliteEngineTest, public ::testing::WithParamInterface<StrictCase> {};

}  // namespace

TEST_P(StrictColumns, RefuseOrConvertAsSqlServer) {
    const StrictCase& c = GetParam();
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    const QString insert = QStringLiteral("INSERT INTO Strict ( [%1] ) VALUES ( %2 ) ;")
                               .arg(c.column, QString::fromUtf8(c.value));
    if (c.stored) {
        ASSERT_NO_THROW(m_conn->execute(insert));
        EXPECT_EQ(rows(QStringLiteral("SELECT [%1] FROM Strict").arg(c.column)), Rows{c.stored});
        return;
    }
    try {
        m_conn->execute(insert);
        FAIL() << "accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState().toStdString(), c.state);
        // A refused text may be a secret: the message names the column, not the value.
        const QString quoted = QString::fromUtf8(c.value);
        if (quoted.startsWith(u'\'') && quoted.size() > 2) {
            EXPECT_FALSE(e.message().contains(quoted.mid(1, quoted.size() - 2).trimmed()))
                << e.message().toStdString();
        }
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("column '%1'").arg(c.column)))
            << e.message().toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Strict")), Rows{"0"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrictColumns,
    ::testing::Values(
        StrictCase{"TextThatFits", "Code", "'abcde'", "abcde", "", ""},
        StrictCase{"TextTooLong", "Code", "'abcdefghijk'", nullptr, "22001",
                   "String or binary data would be truncated in table 'Strict', column 'Code'"},
        StrictCase{"NumberTooLongForText", "Code", "123456", nullptr, "22001", "truncated"},
        StrictCase{"BlanksBeyondTheWidthAreCut", "Code", "'abc      '", "abc  ", "", ""},
        StrictCase{"CharacterOutsideTheBasicPlaneCountsTwo", "Name", "N'abc\U0001F600'",
                   "abc\U0001F600", "", ""},
        StrictCase{"CharacterOutsideTheBasicPlaneBeyondTheWidth", "Name", "N'abcd\U0001F600'",
                   nullptr, "22001", "truncated"},
        StrictCase{"TextWithoutWidth", "Notes", "'a very long note that no width limits'",
                   "a very long note that no width limits", "", ""},
        StrictCase{"IntegerFromDigits", "Qty", "' 42 '", "42", "", ""},
        StrictCase{"IntegerFromEmptyTextIsZero", "Qty", "''", "0", "", ""},
        StrictCase{"IntegerFromBlanksIsZero", "Qty", "'   '", "0", "", ""},
        StrictCase{"IntegerFromWord", "Qty", "'abc'", nullptr, "22018",
                   "Conversion failed when converting the varchar value to data type int"},
        StrictCase{"IntegerFromFraction", "Qty", "'1.5'", nullptr, "22018", "to data type int"},
        StrictCase{"IntegerLowestOf32Bits", "Qty", "-2147483648", "-2147483648", "", ""},
        StrictCase{"IntegerBeyond32Bits", "Qty", "2147483648", nullptr, "22003",
                   "Arithmetic overflow error converting expression to data type int"},
        StrictCase{"SmallIntegerBeyond16Bits", "Small", "'40000'", nullptr, "22003",
                   "data type smallint"},
        StrictCase{"BigIntegerBeyond32Bits", "Big", "3000000000", "3000000000", "", ""},
        StrictCase{"FloatFromText", "Rate", "'1.25'", "1.25", "", ""},
        StrictCase{"FloatFromEmptyTextIsZero", "Rate", "''", "0", "", ""},
        StrictCase{"FloatFromWord", "Rate", "'x1'", nullptr, "22018",
                   "Error converting data type varchar to float"},
        StrictCase{"DecimalFromText", "Price", "'999.99'", "999.99", "", ""},
        StrictCase{"DecimalFromEmptyText", "Price", "''", nullptr, "22018",
                   "Error converting data type varchar to numeric"},
        StrictCase{"DecimalFromWord", "Price", "'abc'", nullptr, "22018", "to numeric"},
        StrictCase{"DecimalBeyondItsPrecision", "Price", "'1000'", nullptr, "22003",
                   "Arithmetic overflow error converting numeric to data type numeric"},
        StrictCase{"DecimalRoundsToItsScale", "Price", "12.344", "12.34", "", ""},
        StrictCase{"DecimalHalfRoundsAwayFromZero", "Price", "2.675", "2.68", "", ""},
        StrictCase{"NegativeDecimalHalfRoundsAwayFromZero", "Price", "-2.675", "-2.68", "", ""},
        StrictCase{"DecimalFromTextRounds", "Price", "'0.125'", "0.13", "", ""},
        StrictCase{"DecimalRoundsIntoTheNextDigit", "Price", "9.995", "10", "", ""},
        StrictCase{"DecimalRoundedBeyondItsPrecision", "Price", "999.995", nullptr, "22003",
                   "Arithmetic overflow error converting numeric to data type numeric"},
        StrictCase{"DecimalFromExponentText", "Price", "'5.55E-17'", nullptr, "22018",
                   "Error converting data type varchar to numeric"},
        StrictCase{"DecimalWithoutPrecisionFromExponentText", "Amount", "'1E3'", nullptr, "22018",
                   "to numeric"},
        StrictCase{"DecimalFromFixedText", "Price", "'0.000000001'", "0", "", ""},
        StrictCase{"IntegerFromExponentText", "Qty", "'1E3'", nullptr, "22018", "to data type int"},
        StrictCase{"FloatFromExponentText", "Rate", "'1.5E-6'", "0.0000015", "", ""},
        StrictCase{"DecimalWithoutPrecision", "Amount", "'123456789012'", "123456789012", "", ""},
        StrictCase{"DecimalWithoutPrecisionFromWord", "Amount", "'many'", nullptr, "22018",
                   "to numeric"},
        StrictCase{"DateFromEmptyTextIs1900", "Made", "''", "1900/01/01", "", ""},
        StrictCase{"DateWithTime", "Made", "'2026-12-16 10:20:30'", "2026/12/16 10:20:30", "", ""},
        StrictCase{"DateInTheSystemFormat", "Made", "'2026/12/16'", "2026/12/16", "", ""},
        StrictCase{"DateInTheSystemFormatIsYearMonthDay", "Made", "'2026/12/05 13:45:00'",
                   "2026/12/05 13:45:00", "", ""},
        StrictCase{"DateFromWord", "Made", "'soon'", nullptr, "22007",
                   "Conversion failed when converting date and/or time from character string"},
        StrictCase{"DateThatDoesNotExist", "Made", "'2026/02/30'", nullptr, "22007",
                   "date and/or time"},
        StrictCase{"DateBeforeTheColumnsRange", "Made", "'1700/01/01'", nullptr, "22008",
                   "out-of-range"},
        StrictCase{"FloatKeepsSeventeenDigits", "Rate", "'0.12345678901234568'",
                   "0.12345678901234568", "", ""},
        // A number column holds a double: digits beyond a double's are its nearest double.
        StrictCase{"DecimalOfEighteenDigitsIsItsNearestDouble", "Total", "'12345678901234.5678'",
                   "12345678901234.568", "", ""},
        StrictCase{"NegativeDecimalOfEighteenDigits", "Total", "'-12345678901234.5678'",
                   "-12345678901234.568", "", ""},
        StrictCase{"LongDecimalIsItsNearestDouble", "Total", "'12345678901234.56789'",
                   "12345678901234.568", "", ""},
        StrictCase{"DecimalOfManyDigitsRoundsToItsScale", "Total", "'123456789.123456789'",
                   "123456789.1235", "", ""},
        StrictCase{"LongDecimalBeyondItsPrecision", "Total", "'123456789012345.1234'", nullptr,
                   "22003", "Arithmetic overflow error converting numeric to data type numeric"},
        StrictCase{"DateKeepsItsMilliseconds", "Made", "'2026-12-16 10:20:30.347'",
                   "2026/12/16 10:20:30.347", "", ""},
        StrictCase{"MillisecondsOneRoundDownToZero", "Made", "'2026-12-16 23:59:59.991'",
                   "2026/12/16 23:59:59.990", "", ""},
        StrictCase{"MillisecondsTwoRoundUpToThree", "Made", "'2026-12-16 23:59:59.992'",
                   "2026/12/16 23:59:59.993", "", ""},
        StrictCase{"MillisecondsFourRoundDownToThree", "Made", "'2026-12-16 23:59:59.994'",
                   "2026/12/16 23:59:59.993", "", ""},
        StrictCase{"MillisecondsFiveRoundUpToSeven", "Made", "'2026-12-16 23:59:59.995'",
                   "2026/12/16 23:59:59.997", "", ""},
        StrictCase{"MillisecondsEightRoundDownToSeven", "Made", "'2026-12-16 23:59:59.998'",
                   "2026/12/16 23:59:59.997", "", ""},
        StrictCase{"MillisecondsNineAreTheNextSecondAndDay", "Made", "'2026-12-16 23:59:59.999'",
                   "2026/12/17", "", ""},
        StrictCase{"TenthOfASecond", "Made", "'2026-12-16 10:20:30.5'", "2026/12/16 10:20:30.500",
                   "", ""},
        StrictCase{"ThousandthsAfterAColon", "Made", "'2026-12-16 10:20:30:5'",
                   "2026/12/16 10:20:30.007", "", ""},
        StrictCase{"DecimalAtItsScaleStaysAsGiven", "Price", "'-0.05'", "-0.05", "", ""},
        StrictCase{"DecimalOneStepAboveAWholeNumberRounds", "Total", "'1.0000000000000002'", "1",
                   "", ""},
        StrictCase{"DecimalOneStepBelowAWholeNumberRounds", "Total", "0.9999999999999999", "1", "",
                   ""},
        StrictCase{"IntegerWithSignAndLeadingZeros", "Qty", "'+007'", "7", "", ""},
        StrictCase{"IntegerOfNineteenDigits", "Big", "'-9223372036854775808'",
                   "-9223372036854775808", "", ""},
        StrictCase{"IntegerBeyond64Bits", "Big", "'9223372036854775808'", nullptr, "22003",
                   "data type bigint"},
        StrictCase{"DateWithDashes", "Made", "'2026-12-05'", "2026/12/05", "", ""},
        StrictCase{"DateWithTwoSeparators", "Made", "'2026/12-05'", nullptr, "22007",
                   "date and/or time"},
        StrictCase{"DateOfALeapDay", "Made", "'2028/02/29'", "2028/02/29", "", ""},
        StrictCase{"DateOfNoLeapDay", "Made", "'2027/02/29'", nullptr, "22007",
                   "date and/or time"}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused value may be a secret: its message names the table and the column, and no part of
// the value, whatever quotes or NULs the value holds and whether it came as a literal or bound.
TEST_F(SqliteEngineTest, ARefusedValueIsNeverInItsMessage) {
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    struct Case {
        const char* name;
        QString statement;
        DbParams params;
        const char* column;
    } cases[] = {
        {"text with a quote",
         QStringLiteral("INSERT INTO Strict (Code) VALUES ('ZQ''Brien XXX')"),
         {},
         "Code"},
        {"text with a NUL",
         QStringLiteral("INSERT INTO Strict (Code) VALUES ('ZQ") + QChar(0) +
             QStringLiteral("Brien XXX')"),
         {},
         "Code"},
        {"bound text with a quote and a NUL",
         QStringLiteral("INSERT INTO Strict (Code) VALUES (:v)"),
         {{QStringLiteral("v"),
           DbValue::fromText(QStringLiteral("ZQ'") + QChar(0) + QStringLiteral("Brien XXX"))}},
         "Code"},
        {"integer from a word with a quote",
         QStringLiteral("INSERT INTO Strict (Qty) VALUES ('ZQ''Brien')"),
         {},
         "Qty"},
        {"integer from a text with a fraction",
         QStringLiteral("INSERT INTO Strict (Qty) VALUES ('4242.5')"),
         {},
         "Qty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            m_conn->execute(c.statement, c.params);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            for (const char* part : {"ZQ", "Brien", "XXX", "value '"})
                EXPECT_FALSE(e.message().contains(QLatin1String(part)))
                    << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(
                QStringLiteral("table 'Strict', column '%1'").arg(QLatin1String(c.column)),
                Qt::CaseInsensitive))
                << e.message().toStdString();
        }
    }
}

// SQL Server checks what a statement writes: an update is checked on the columns it assigns, so
// a row already holding a text wider than its column (from before the width was checked) still
// takes a change of another column, by a value or by an expression; the wide column itself,
// assigned, is refused.
TEST_F(SqliteEngineTest, AnUpdateIsCheckedOnlyOnTheColumnsItAssigns) {
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    m_conn->disconnect();
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(m_dir.filePath("data/branch.db")).constData(), &h),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, "INSERT INTO Strict (Code, Qty) VALUES ('TOO WIDE', 1)", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    m_conn->connect();
    EXPECT_NO_THROW(m_conn->execute(QStringLiteral("UPDATE Strict SET Qty = 2 WHERE Qty = 1 ;")));
    EXPECT_NO_THROW(m_conn->execute(QStringLiteral("UPDATE Strict SET Qty = Qty + 1 ;")));
    EXPECT_NO_THROW(m_conn->execute(QStringLiteral("UPDATE Strict SET Qty = :q ;"),
                                    {{QStringLiteral("q"), DbValue::fromInt(7)}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT Code, Qty FROM Strict")), Rows{"TOO WIDE|7"});
    for (const char* assigns :
         {"UPDATE Strict SET Code = 'STILL WIDE' ;", "UPDATE Strict SET Code = Code || 'x' ;"}) {
        SCOPED_TRACE(assigns);
        try {
            m_conn->execute(QString::fromLatin1(assigns));
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.sqlState().toStdString(), "22001");
        }
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT Code, Qty FROM Strict")), Rows{"TOO WIDE|7"});
}

namespace {

struct ComparedCase {
    const char* name;
    const char* statement;  // run on two rows of Strict
    const char* result;     // the rows read ("|" between them) or the count after a write; or
    const char* state;      // nullptr: the SQLSTATE of the refusal
    const char* message;    // part of the refusal's text
};

void PrintTo(const ComparedCase& c, std::ostream* os) { *os << c.name; }

class StrictComparisons : public SqliteEngineTest,
                          public ::testing::WithParamInterface<ComparedCase> {};

}  // namespace

// SQL Server converts a text compared with a number or date column (or reckoned with one) to
// the column's type, and fails the statement when it does not convert, whatever rows it reads
// or writes: a key that is no number never reads as "not found".
TEST_P(StrictComparisons, ConvertTheTextToTheColumnsTypeOrRefuseAsSqlServer) {
    const ComparedCase& c = GetParam();
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    m_conn->execute(QStringLiteral(
        "INSERT INTO Strict (Code, Qty, Price, Rate, Made) VALUES ('K42', 42, 1.5, 0.25, "
        "'2026/12/17') ; INSERT INTO Strict (Code, Qty, Price, Rate, Made) VALUES ('K0', 0, 0, "
        "0, '1900/01/01') ;"));
    const QString sql = QString::fromUtf8(c.statement);
    const bool read = sql.startsWith(QLatin1String("SELECT"));
    try {
        std::vector<std::string> got;
        if (read) {
            got = rows(sql);
        } else {
            m_conn->execute(sql);
            got = rows(QStringLiteral("SELECT Code || ':' || Qty FROM Strict ORDER BY RecID"));
        }
        QStringList joined;
        for (const auto& r : got) joined << QString::fromStdString(r);
        EXPECT_FALSE(c.state) << "accepted";
        EXPECT_EQ(joined.join(u'|').toStdString(), c.result ? c.result : "");
    } catch (const EDatabaseError& e) {
        ASSERT_TRUE(c.state) << e.message().toStdString();
        EXPECT_EQ(e.sqlState().toStdString(), c.state);
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message)))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1String("ZQ"))) << e.message().toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT Code || ':' || Qty FROM Strict ORDER BY RecID")),
                  (std::vector<std::string>{"K42:42", "K0:0"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrictComparisons,
    ::testing::Values(
        ComparedCase{"IntegerKeyOfDigits", "SELECT Code FROM Strict WHERE Qty = '42'", "K42",
                     nullptr, nullptr},
        ComparedCase{"IntegerKeyWithBlanksAround", "SELECT Code FROM Strict WHERE Qty = ' 42 '",
                     "K42", nullptr, nullptr},
        ComparedCase{"IntegerKeyBlankIsZero", "SELECT Code FROM Strict WHERE Qty = ''", "K0",
                     nullptr, nullptr},
        ComparedCase{"IntegerKeyOfAWord", "SELECT Code FROM Strict WHERE Qty = 'ZQA'", nullptr,
                     "22018",
                     "Conversion failed when converting the varchar value to data type "
                     "int. Table 'Strict', column 'Qty'."},
        ComparedCase{"IntegerKeyMatchingNoRow",
                     "SELECT Code FROM Strict WHERE Code = 'none' AND Qty = 'ZQA'", nullptr,
                     "22018", "to data type int"},
        ComparedCase{"IntegerKeyWithAFraction", "SELECT Code FROM Strict WHERE Qty = '42.0'",
                     nullptr, "22018", "to data type int"},
        ComparedCase{"IntegerKeyBeyond32Bits", "SELECT Code FROM Strict WHERE Qty = '4294967296'",
                     nullptr, "22003",
                     "The conversion of the varchar value overflowed an int "
                     "column."},
        ComparedCase{"IdentityKeyOfAWord", "SELECT Code FROM Strict WHERE [RecID] = 'ZQA'", nullptr,
                     "22018", "to data type bigint"},
        ComparedCase{"IdentityKeyBeyond32Bits",
                     "SELECT Code FROM Strict WHERE [RecID] = '4294967296'", "", nullptr, nullptr},
        ComparedCase{"IdentityKeyOfDigits", "SELECT Code FROM Strict WHERE [RecID] = '2'", "K0",
                     nullptr, nullptr},
        ComparedCase{"ValueBeforeTheColumn", "SELECT Code FROM Strict WHERE 'ZQA' < Qty", nullptr,
                     "22018", "to data type int"},
        ComparedCase{"InAList", "SELECT Code FROM Strict WHERE Qty IN ('0', 'ZQA')", nullptr,
                     "22018", "to data type int"},
        ComparedCase{"InAListThatConverts",
                     "SELECT Code FROM Strict WHERE Qty IN ('0', ' 42') ORDER BY RecID", "K42|K0",
                     nullptr, nullptr},
        ComparedCase{"JoinedByAnAlias",
                     "SELECT a.Code FROM Strict a JOIN Strict b ON b.Code = a.Code AND b.Qty = "
                     "'ZQA'",
                     nullptr, "22018", "to data type int"},
        ComparedCase{"InASubquery",
                     "SELECT Code FROM Strict WHERE Code IN (SELECT Code FROM Strict WHERE Qty "
                     ">= 'ZQA')",
                     nullptr, "22018", "to data type int"},
        ComparedCase{"NumericKeyOfDigits", "SELECT Code FROM Strict WHERE Price = '1.50'", "K42",
                     nullptr, nullptr},
        ComparedCase{"NumericKeyOfAWord", "SELECT Code FROM Strict WHERE Price = 'ZQA'", nullptr,
                     "22018", "Error converting data type varchar to numeric."},
        ComparedCase{"NumericKeyBlank", "SELECT Code FROM Strict WHERE Price = ''", nullptr,
                     "22018", "to numeric"},
        ComparedCase{"NumericKeyWithAnExponent", "SELECT Code FROM Strict WHERE Price = '1E0'",
                     nullptr, "22018", "to numeric"},
        ComparedCase{"FloatKeyWithAnExponent", "SELECT Code FROM Strict WHERE Rate = '25E-2'",
                     "K42", nullptr, nullptr},
        ComparedCase{"FloatKeyOfAWord", "SELECT Code FROM Strict WHERE Rate = 'ZQA'", nullptr,
                     "22018", "Error converting data type varchar to float."},
        ComparedCase{"DateKeyInTheSystemFormat",
                     "SELECT Code FROM Strict WHERE Made = '2026/12/17'", "K42", nullptr, nullptr},
        ComparedCase{"DateKeyBlankIsTheFirstDay", "SELECT Code FROM Strict WHERE Made = ''", "K0",
                     nullptr, nullptr},
        ComparedCase{"DateKeyOfAWord", "SELECT Code FROM Strict WHERE Made = 'ZQA'", nullptr,
                     "22007",
                     "Conversion failed when converting date and/or time from character string."},
        ComparedCase{"DateKeyThatDoesNotExist", "SELECT Code FROM Strict WHERE Made > '2026/02/30'",
                     nullptr, "22007", "date and/or time"},
        ComparedCase{"DateRangeOfAWord",
                     "SELECT Code FROM Strict WHERE Made BETWEEN '2026/01/01' AND 'ZQA'", nullptr,
                     "22007", "date and/or time"},
        ComparedCase{"TextKeyTakesAnyText", "SELECT Code FROM Strict WHERE Code = 'ZQA'", "",
                     nullptr, nullptr},
        ComparedCase{"LikeComparesText", "SELECT Code FROM Strict WHERE Qty LIKE '4%'", "K42",
                     nullptr, nullptr},
        ComparedCase{"DeleteByAWord", "DELETE FROM Strict WHERE Qty = 'ZQA'", nullptr, "22018",
                     "to data type int"},
        ComparedCase{"UpdateByAWord", "UPDATE Strict SET Code = 'X' WHERE Qty = 'ZQA'", nullptr,
                     "22018", "to data type int"},
        ComparedCase{"SetReckonsWithDigits", "UPDATE Strict SET Qty = Qty + '-2' WHERE Qty > 0",
                     "K42:40|K0:0", nullptr, nullptr},
        ComparedCase{"SetReckonsWithAWord", "UPDATE Strict SET Qty = Qty + 'ZQA' WHERE Qty > 0",
                     nullptr, "22018", "to data type int"},
        ComparedCase{"SetAssignsAWord", "UPDATE Strict SET Qty = 'ZQA' WHERE Code = 'K0'", nullptr,
                     "22018", "to data type int"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bound text compared with a number column is converted and judged as a literal is.
TEST_F(SqliteEngineTest, ABoundTextComparedWithANumberColumnConvertsOrIsRefused) {
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    m_conn->execute(QStringLiteral("INSERT INTO Strict (Code, Qty) VALUES ('K42', 42)"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Strict WHERE Qty = :q"),
                   {{QStringLiteral("q"), DbValue::fromText(QStringLiteral("42"))}}),
              std::vector<std::string>{"K42"});
    try {
        rows(QStringLiteral("SELECT Code FROM Strict WHERE Qty = :q"),
             {{QStringLiteral("q"), DbValue::fromText(QStringLiteral("ZQA"))}});
        ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState().toStdString(), "22018");
    }
}

// Statements of one shape share a translation and a prepared form; each runs with its own
// values, wherever in the statement they stand (branches of an IF, Unicode texts, a function's
// arguments), while numbers that are grammar (a width, TOP, ORDER BY a position) stay grammar.
TEST_F(SqliteEngineTest, StatementsOfOneShapeEachKeepTheirValues) {
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    for (int i = 1; i <= 3; ++i) {
        m_conn->execute(
            QStringLiteral("IF EXISTS (SELECT 1 FROM Strict WHERE Code = '%1') UPDATE Strict SET "
                           "Qty = Qty + %2 WHERE Code = '%1' ELSE INSERT INTO Strict (Code, Name, "
                           "Qty, Price) VALUES ('%1', N'n%2', %2, -%2.5) ;")
                .arg(i % 2 ? QStringLiteral("ODD") : QStringLiteral("EVEN"))
                .arg(i));
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT Code, Name, Qty, Price FROM Strict ORDER BY RecID")),
              (Rows{"ODD|n1|4|-1.5", "EVEN|n2|2|-2.5"}));
    for (const auto& [c, width] : {std::pair{"ODD", 2}, {"EVEN", 3}})
        EXPECT_EQ(
            rows(QStringLiteral("SELECT TOP 1 CAST(Code AS VARCHAR(%2)) AS 'x', "
                                "substr(Code, 2, 2) FROM Strict WHERE Code = '%1' ORDER BY 1")
                     .arg(QLatin1String(c))
                     .arg(width)),
            Rows{std::string(c).substr(0, size_t(width)) + "|" + std::string(c).substr(1, 2)});
    EXPECT_EQ(rows(QStringLiteral("SELECT TOP 2 Code FROM Strict ORDER BY 1")),
              (Rows{"EVEN", "ODD"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT TOP 1 Code FROM Strict ORDER BY 1")), (Rows{"EVEN"}));
}

// The checks know a table by its columns as the file holds them now, also when another
// connection changed them.
TEST_F(SqliteEngineTest, ChecksFollowAColumnChangedByAnotherConnection) {
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    m_conn->execute(QStringLiteral("INSERT INTO Strict (Code) VALUES ('ABCDE') ;"));
    auto other = open(QStringLiteral("branch"));
    other->execute(QStringLiteral(
        "ALTER TABLE Strict DROP COLUMN Code ; ALTER TABLE Strict ADD COLUMN Code VARCHAR(2) ;"));
    EXPECT_THROW(m_conn->execute(QStringLiteral("INSERT INTO Strict (Code) VALUES ('ABC') ;")),
                 EDatabaseError);
    m_conn->execute(QStringLiteral("INSERT INTO Strict (Code) VALUES ('AB') ;"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Strict WHERE Code IS NOT NULL")), Rows{"AB"});
}

// Inside a transaction the checks read the file's schema version once; they still follow a
// column changed by the connection itself in its transaction, or by another connection between
// two transactions.
TEST_F(SqliteEngineTest, ChecksFollowAColumnChangedInOrBetweenTransactions) {
    const QString alter = QStringLiteral(
        "ALTER TABLE Strict DROP COLUMN Code ; ALTER TABLE Strict ADD COLUMN Code VARCHAR(2) ;");
    for (const bool between : {false, true}) {
        SCOPED_TRACE(between ? "another connection between transactions"
                             : "this connection in its transaction");
        m_conn->execute(QStringLiteral("DROP TABLE IF EXISTS Strict ;"));
        m_conn->execute(QString::fromUtf8(kStrictSchema));
        m_conn->startTransaction();
        m_conn->execute(QStringLiteral("INSERT INTO Strict (Code) VALUES ('ABCDE') ;"));
        if (between) {
            m_conn->commit();
            open(QStringLiteral("branch"))->execute(alter);
            m_conn->startTransaction();
            m_conn->execute(QStringLiteral("INSERT INTO Strict (Qty) VALUES (1) ;"));
        } else {
            m_conn->execute(alter);
        }
        EXPECT_THROW(m_conn->execute(QStringLiteral("INSERT INTO Strict (Code) VALUES ('ABC') ;")),
                     EDatabaseError);
        m_conn->execute(QStringLiteral("INSERT INTO Strict (Code) VALUES ('AB') ;"));
        m_conn->commit();
        EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Strict WHERE Code IS NOT NULL")),
                  Rows{"AB"});
    }
}

// An update is checked as an insert is; a refused statement fails its batch, and a table that
// changes its columns is checked by its new columns.
TEST_F(SqliteEngineTest, UpdatesAndAlteredTablesAreCheckedToo) {
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    m_conn->execute(QStringLiteral("INSERT INTO Strict (Code, Qty) VALUES ('A', 1) ;"));
    EXPECT_THROW(m_conn->execute(QStringLiteral(
                     "UPDATE Strict SET Qty = 2 ;\r\nUPDATE Strict SET Code = 'ABCDEF' ;")),
                 EDatabaseError);
    EXPECT_EQ(rows(QStringLiteral("SELECT Code, Qty FROM Strict")), Rows{"A|1"});
    m_conn->execute(QStringLiteral("UPDATE Strict SET Qty = '' ;"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Qty FROM Strict")), Rows{"0"});

    m_conn->execute(QStringLiteral(
        "ALTER TABLE Strict DROP COLUMN Code ; ALTER TABLE Strict ADD COLUMN Code VARCHAR(2) ;"));
    EXPECT_THROW(m_conn->execute(QStringLiteral("UPDATE Strict SET Code = 'ABC' ;")),
                 EDatabaseError);
    m_conn->execute(QStringLiteral("UPDATE Strict SET Code = 'AB' ;"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Strict")), Rows{"AB"});
}

// A read kept prepared on the connection follows its table when the table changes shape: the
// new columns, and each column read by its new kind.
TEST_F(SqliteEngineTest, AKeptReadFollowsItsAlteredTable) {
    m_conn->execute(
        QStringLiteral("CREATE TABLE Shaped (Code VARCHAR(5), Made VARCHAR(20)) ;\r\n"
                       "INSERT INTO Shaped (Code, Made) VALUES ('A', '2026-12-15 00:00:00') ;"));
    const QString read = QStringLiteral("SELECT * FROM Shaped WHERE Code = 'A'");
    EXPECT_EQ(rows(read), Rows{"A|2026-12-15 00:00:00"});
    struct Change {
        const char* name;
        const char* alter;
        Rows expect;
        QStringList columns;
    } changes[] = {
        {"a column more",
         "ALTER TABLE Shaped ADD COLUMN Qty INTEGER ;",
         {"A|2026-12-15 00:00:00|<null>"},
         {"Code", "Made", "Qty"}},
        {"as many columns, one of another kind",
         "ALTER TABLE Shaped DROP COLUMN Made ; ALTER TABLE Shaped ADD COLUMN Made DATETIME ; "
         "UPDATE Shaped SET Made = '2026-12-15 00:00:00' ;",
         {"A|<null>|2026/12/15"},
         {"Code", "Qty", "Made"}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        m_conn->execute(QString::fromUtf8(c.alter));
        EXPECT_EQ(rows(read), c.expect);
        QStringList names;
        for (const DbColumn& col : m_conn->select(read).columns) names << col.name;
        EXPECT_EQ(names, c.columns);
    }
}

// Fields by name of a kept read follow its table's new shape, read after read on one query,
// also when the new shape has as many columns as the old one; a second query reading another
// shape in between changes nothing.
TEST_F(SqliteEngineTest, FieldsByNameFollowAKeptReadsAlteredTable) {
    m_conn->execute(
        QStringLiteral("CREATE TABLE Moved (Code VARCHAR(5), Made VARCHAR(20), Qty INTEGER) ;\r\n"
                       "INSERT INTO Moved (Code, Made, Qty) VALUES ('A', 'first', 3) ;"));
    DbQuery q(m_conn.get(), QStringLiteral("q"));
    DbQuery other(m_conn.get(), QStringLiteral("other"));
    q.SQL = QStringList{QStringLiteral("SELECT * FROM Moved WHERE Code = 'A'")};
    other.SQL = QStringList{QStringLiteral("SELECT Qty, Code FROM Moved")};
    struct Step {
        const char* name;
        const char* alter;  // nullptr: the table as it stands
        const char* made;
        const char* qty;
    } steps[] = {
        {"as made", nullptr, "first", "3"},
        {"read again", nullptr, "first", "3"},
        {"a column moved to the end",
         "ALTER TABLE Moved DROP COLUMN Made ; ALTER TABLE Moved ADD COLUMN Made VARCHAR(20) ; "
         "UPDATE Moved SET Made = 'second' ;",
         "second", "3"},
        {"another moved to the end",
         "ALTER TABLE Moved DROP COLUMN Qty ; ALTER TABLE Moved ADD COLUMN Qty INTEGER ; "
         "UPDATE Moved SET Qty = 7 ;",
         "second", "7"},
        {"a column more", "ALTER TABLE Moved ADD COLUMN Extra INTEGER ;", "second", "7"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.alter) m_conn->execute(QString::fromUtf8(s.alter));
        for (int round = 0; round < 2; ++round) {
            q.open();
            other.open();
            EXPECT_EQ(q.fieldByName(QStringLiteral("Made")).asString(), QString::fromUtf8(s.made));
            EXPECT_EQ(q.fieldByName(QStringLiteral("qty")).asString(), QString::fromUtf8(s.qty));
            EXPECT_EQ(q.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("A"));
            EXPECT_EQ(other.fieldByName(QStringLiteral("Qty")).asString(),
                      QString::fromUtf8(s.qty));
        }
    }
}

// ---- text passes unchanged ----------------------------------------------------------------------

namespace {

struct AwkwardText {
    const char* name;
    QString value;
};

void PrintTo(const AwkwardText& c, std::ostream* os) { *os << c.name; }

class TextIntact : public SqliteEngineTest, public ::testing::WithParamInterface<AwkwardText> {};

}  // namespace

// Written as a quoted literal and as a parameter, read back as it went in.
TEST_P(TextIntact, ThroughLiteralAndParameter) {
    const QString v = GetParam().value;
    m_conn->execute(
        QStringLiteral("INSERT INTO Plain (Code) VALUES (%1) ;").arg(SqlValues::quote(v)));
    m_conn->execute(QStringLiteral("INSERT INTO Plain (Code) VALUES (:v) ;"),
                    {{QStringLiteral("v"), DbValue::fromText(v)}});
    const DbResult r = m_conn->select(QStringLiteral("SELECT Code FROM Plain"));
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0][0].text, v);
    EXPECT_EQ(r.rows[1][0].text, v);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextIntact,
    ::testing::Values(AwkwardText{"ByteOrderMarkFirst", QStringLiteral("\uFEFFabc")},
                      AwkwardText{"TwoByteOrderMarks", QStringLiteral("\uFEFF\uFEFF")},
                      AwkwardText{"OutsideTheBasicPlane", QStringLiteral("a\U0001F600b\U00010348")},
                      AwkwardText{"CombiningMarks", QStringLiteral("e\u0301a\u0308\u20DD")},
                      AwkwardText{"ControlCharacters", QStringLiteral("a\x01\tb\x1f\r\nc")},
                      AwkwardText{"QuotesCommentsAndSeparators",
                                  QStringLiteral("it's \"x\" -- not; /* a */ [b]")},
                      AwkwardText{"NulInside", QStringLiteral("se") + QChar(0) +
                                                   QStringLiteral("cr'et") + QChar(0)},
                      AwkwardText{"NulAlone", QString(QChar(0))},
                      AwkwardText{"FourThousandCharacters", QString(3999, u'\u00e9') + u'!'}),
    [](const auto& info) { return std::string(info.param.name); });

// Digits beyond a NUMERIC's scale are gone even where the number they make differs from the
// rounded one by its last bit alone (1.7000000000000002 times 10,000 reads as 17,000).
TEST_F(SqliteEngineTest, ADecimalKeepsNoDigitBeyondItsScale) {
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    m_conn->execute(QStringLiteral("INSERT INTO Strict (Total) VALUES ('1.7000000000000002') ;"));
    m_conn->execute(QStringLiteral("INSERT INTO Strict (Total) VALUES (-1.7000000000000002) ;"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Strict WHERE abs(Total) = 1.7")),
              Rows{"2"});
}

// Plain, non-ASCII and NUL-holding texts bound side by side in one statement each land whole.
TEST_F(SqliteEngineTest, TextsOfEveryKindBoundInOneStatementLandWhole) {
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QString accented = QStringLiteral("Caf\u00e9 \U0001F600");
    for (int row = 0; row < 3; ++row) {
        const QString code = QStringLiteral("T%1").arg(row);
        m_conn->execute(QStringLiteral("INSERT INTO Stock (CO, Code, Descr) VALUES (:co, :code, "
                                       ":descr) ;"),
                        {{QStringLiteral("co"), DbValue::fromText(row == 1 ? nul : "01")},
                         {QStringLiteral("code"), DbValue::fromText(code)},
                         {QStringLiteral("descr"), DbValue::fromText(accented + code)}});
    }
    const DbResult r =
        m_conn->select(QStringLiteral("SELECT CO, Code, Descr FROM Stock ORDER BY Code"));
    ASSERT_EQ(r.rows.size(), 3);
    for (int row = 0; row < 3; ++row) {
        const QString code = QStringLiteral("T%1").arg(row);
        EXPECT_EQ(r.rows[row][0].text, row == 1 ? nul : QStringLiteral("01"));
        EXPECT_EQ(r.rows[row][1].text, code);
        EXPECT_EQ(r.rows[row][2].text, accented + code);
    }
}

// A statement of a shape prepared before a rollback is checked as strictly afterwards.
TEST_F(SqliteEngineTest, ChecksHoldForAShapeRunAgainAfterARollback) {
    m_conn->startTransaction();
    m_conn->execute(QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','R1') ;"));
    m_conn->rollback();
    EXPECT_THROW(m_conn->execute(QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01','%1') ;")
                                     .arg(QString(30, u'X'))),
                 EDatabaseError);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Stock")), Rows{"0"});
}

// Each caller's transaction in a group is a savepoint of its own. Where SQLite ends the whole
// transaction by itself (after a full disk or an I/O error), the caller's rollback finds no
// savepoint: the group is lost, nothing more runs in it (outside a transaction it would commit
// on its own), and nothing of it is committed.
TEST_F(SqliteEngineTest, GroupWhoseTransactionSqliteEndedIsLostWhole) {
    struct Case {
        const char* name;
        std::function<void(DbConnection&)> second;  // the second caller's work after its insert
        bool lost;
        Rows kept;
    } cases[] = {
        {"RefusedStatement",
         [](DbConnection& c) { c.execute(QStringLiteral("INSERT INTO NoSuchTable VALUES (1) ;")); },
         false,
         {"G1", "G3"}},
        // A file that may not grow: the disk is full under a one-row insert, which SQLite
        // cannot undo alone.
        {"DiskFull",
         [](DbConnection& c) {
             c.select(QStringLiteral("PRAGMA max_page_count = 8"));
             for (int k = 0; k < 2000; ++k)
                 c.execute(QStringLiteral("INSERT INTO Stock (CO, Code, Descr) VALUES ('02', "
                                          "'F%1', 'filler') ;")
                               .arg(k));
         },
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_conn->execute(QStringLiteral("DELETE FROM Stock ;"));
        m_conn->beginGroup();
        for (int i = 1; i <= 3; ++i) {
            try {
                DbTransaction t(*m_conn);
                m_conn->execute(
                    QStringLiteral("INSERT INTO Stock (CO, Code) VALUES ('01', 'G%1') ;").arg(i));
                if (i == 2) c.second(*m_conn);
                t.commit();
            } catch (const EDatabaseError&) {
                // refused, or nothing more runs in the lost group
            }
        }
        EXPECT_EQ(m_conn->groupLost(), c.lost);
        if (c.lost)
            EXPECT_THROW(m_conn->commitGroup(), EDatabaseError);
        else
            EXPECT_NO_THROW(m_conn->commitGroup());
        EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM Stock ORDER BY Code")), c.kept);
    }
}

// SQL Server judges the values of the rows a statement writes: an update that matches no row
// passes whatever its values, one that matches a row is refused.
TEST_F(SqliteEngineTest, AnUpdateIsJudgedOnlyOnTheRowsItWrites) {
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    m_conn->execute(QStringLiteral("INSERT INTO Strict (Code, Qty) VALUES ('A', 1) ;"));
    struct Case {
        const char* name;
        const char* statement;
        const char* state;  // nullptr: it passes
    } cases[] = {
        {"TextTooWideNoRowMatched", "UPDATE Strict SET Code = 'TOO WIDE' WHERE Qty = 99 ;",
         nullptr},
        {"TextTooWideOneRowMatched", "UPDATE Strict SET Code = 'TOO WIDE' WHERE Qty = 1 ;",
         "22001"},
        {"DayThatDoesNotExistNoRowMatched",
         "UPDATE Strict SET Made = '2027/02/29' WHERE Code = 'Z' AND Qty = 1 ;", nullptr},
        {"DayThatDoesNotExistOneRowMatched",
         "UPDATE Strict SET Made = '2027/02/29' WHERE Code = 'a' AND Qty = 1 ;", "22007"},
        {"DeleteMatchingNoRow", "DELETE FROM Strict WHERE Code = 'Z' ;", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.state) {
            EXPECT_NO_THROW(m_conn->execute(QString::fromLatin1(c.statement)));
        } else {
            try {
                m_conn->execute(QString::fromLatin1(c.statement));
                ADD_FAILURE() << "accepted";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.sqlState().toStdString(), c.state) << e.message().toStdString();
            }
        }
        EXPECT_EQ(rows(QStringLiteral("SELECT Code, Qty, Made FROM Strict")), Rows{"A|1|<null>"});
    }
}

// A refusal names the table and the column as the schema declares them, however the statement
// (or the first statement that wrote the table) spells them.
TEST_F(SqliteEngineTest, RefusalsNameTableAndColumnAsDeclared) {
    m_conn->execute(QString::fromUtf8(kStrictSchema));
    // The first statement that writes the table spells it otherwise.
    m_conn->execute(QStringLiteral("INSERT INTO strict (code, qty) VALUES ('A', 1) ;"));
    struct Case {
        const char* name;
        const char* statement;
    } cases[] = {
        {"LowerCaseFirst", "INSERT INTO strict (code) VALUES ('TOO WIDE') ;"},
        {"UpperCase", "INSERT INTO STRICT (CODE) VALUES ('TOO WIDE') ;"},
        {"AsDeclared", "INSERT INTO Strict (Code) VALUES ('TOO WIDE') ;"},
        {"UpdateInOtherLetters", "UPDATE sTRICT SET cODE = 'TOO WIDE' ;"},
        {"InsertFromARead", "INSERT INTO STRICT (CODE) SELECT 'TOO' || ' WIDE' ;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            m_conn->execute(QString::fromLatin1(c.statement));
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("table 'Strict', column 'Code'")))
                << e.message().toStdString();
        }
    }
}
