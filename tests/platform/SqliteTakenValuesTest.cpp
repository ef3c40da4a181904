// The embedded engine takes a value into a column, or refuses it, as SQL Server does (under SET
// DATEFORMAT ymd), whichever way the value comes: written in the statement's text, bound by
// name, shaped, or compared with the column.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "platform/db/DbBatch.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteEngine.h"
#include "support/SqliteFile.h"

using db::DbValue;

namespace {

const char* kSchema = R"(
CREATE TABLE Taken (
  RecID INTEGER PRIMARY KEY AUTOINCREMENT,
  Code VARCHAR(5) COLLATE SQLSERVER,
  Made DATETIME,
  Qty INTEGER,
  Price NUMERIC(18,4),
  Cost NUMERIC(18,2),
  Rate FLOAT
);
)";

// A text written into a column: what the column then holds (a date's text, an integer's digits,
// or the text whose nearest double it holds), or the SQLSTATE of the refusal.
struct Case {
    const char* name;
    const char* column;
    const char* text;
    const char* kept;   // null: refused
    const char* state;  // the refusal, also when compared; null when kept
    // Compared with the column, a refused text is refused alike unless this says otherwise
    // (SQL Server compares a number beyond a NUMERIC's precision without refusing it).
    bool comparedWithoutRefusal = false;
    // Written as a number, unquoted (bound as a number), not as a text.
    bool bare = false;
    // Compared with the column, the value finds the row that holds what was kept (a bare
    // decimal is compared with an integer column as the decimal it is).
    bool foundByItself = true;
};
const Case kCases[] = {
    // Dates.
    {"LastTickOfTheLastDay", "Made", "9999-12-31 23:59:59.997", "9999/12/31 23:59:59.997", nullptr},
    {"RoundedPastTheLastDay", "Made", "9999-12-31 23:59:59.999", nullptr, "22008"},
    {"FourDigitsAreAYear", "Made", "2026", "2026/01/01", nullptr},
    {"SixDigitsAreYyMmDd", "Made", "261217", "2026/12/17", nullptr},
    {"SixDigitsOfTheYear2000", "Made", "000101", "2000/01/01", nullptr},
    {"EightDigitsAreYyyyMmDd", "Made", "20261217", "2026/12/17", nullptr},
    {"OneDigitIsNoDate", "Made", "0", nullptr, "22007"},
    {"FiveDigitsAreNoDate", "Made", "46000", nullptr, "22007"},
    {"SevenDigitsAreNoDate", "Made", "2026121", nullptr, "22007"},
    {"MonthNameAsCastWritesIt", "Made", "Dec 17 2026 12:00AM", "2026/12/17", nullptr},
    {"MonthNameAtAnHourPastNoon", "Made", "Dec 17 2026  4 PM", "2026/12/17 16:00:00", nullptr},
    {"MonthNameWithMinutes", "Made", "Dec 17 2026 10:30PM", "2026/12/17 22:30:00", nullptr},
    {"DayBeforeTheMonthName", "Made", "17 December, 2026", "2026/12/17", nullptr},
    {"MonthNameAndYearOnly", "Made", "December 2026", "2026/12/01", nullptr},
    {"TwoDigitYearFirst", "Made", "26/12/17", "2026/12/17", nullptr},
    {"TwoDigitYearOfTheLastCentury", "Made", "50/12/17", "1950/12/17", nullptr},
    {"TAfterSlashes", "Made", "2026/12/17T00:00:00", nullptr, "22007"},
    {"TWithoutSeconds", "Made", "2026-12-17T00:00", nullptr, "22007"},
    {"TWithEveryElement", "Made", "2026-12-17T10:30:00", "2026/12/17 10:30:00", nullptr},
    {"FourFractionDigits", "Made", "2026-12-17 10:30:00.1234", nullptr, "22007"},
    {"AMillisecondRoundsToTheTick", "Made", "2026-12-17 10:30:00.001", "2026/12/17 10:30:00",
     nullptr},
    {"ThousandthsAfterAColon", "Made", "2026-12-17 10:30:00:997", "2026/12/17 10:30:00.997",
     nullptr},
    {"AnHourAloneIsNoTime", "Made", "2026-12-17 10", nullptr, "22007"},
    {"BlankIsTheFirstDay", "Made", "", "1900/01/01", nullptr},
    {"MidnightWithAM", "Made", "2026-12-17 00:00 AM", "2026/12/17", nullptr},
    {"AnHourPastNoonWithPM", "Made", "2026-12-17 13:00 PM", "2026/12/17 13:00:00", nullptr},
    {"AnHourPastNoonWithAM", "Made", "2026-12-17 13:00 AM", nullptr, "22007"},
    {"FirstDayOfTheRange", "Made", "1753-01-01", "1753/01/01", nullptr},
    {"DayBeforeTheRange", "Made", "1752-12-31 23:59:59.997", nullptr, "22008"},
    // Integers.
    {"WholeNumber", "Qty", "42", "42", nullptr},
    {"PointZero", "Qty", "42.0", nullptr, "22018"},
    {"TrailingPoint", "Qty", "12.", nullptr, "22018"},
    {"PointZeros", "Qty", "12.00", nullptr, "22018"},
    {"ExponentIntoAnInteger", "Qty", "1e5", nullptr, "22018"},
    {"SpacesAround", "Qty", "  12 ", "12", nullptr},
    {"TabAfter", "Qty", "12\t", nullptr, "22018"},
    {"LineBreakBefore", "Qty", "\n12", nullptr, "22018"},
    {"BlankIntoAnInteger", "Qty", "", "0", nullptr},
    {"BlanksIntoAnInteger", "Qty", "   ", "0", nullptr},
    {"BareDecimalLosesItsFraction", "Qty", "42.5", "42", nullptr, false, true, false},
    {"BareNegativeDecimalLosesItsFraction", "Qty", "-42.5", "-42", nullptr, false, true, false},
    // Numerics.
    {"LargestOfNumeric184", "Price", "99999999999999.9999", "99999999999999.9999", nullptr},
    {"LargestNegativeOfNumeric184", "Price", "-99999999999999.9999", "-99999999999999.9999",
     nullptr},
    {"LargestOfNumeric182", "Cost", "9999999999999999.99", "9999999999999999.99", nullptr},
    {"OneBeyondNumeric184", "Price", "100000000000000", nullptr, "22003", true},
    {"RoundedBeyondNumeric184", "Price", "99999999999999.99995", nullptr, "22003", true},
    {"ExponentIntoANumeric", "Price", "1e5", nullptr, "22018"},
    {"BareOneBeyondNumeric184", "Price", "100000000000000", nullptr, "22003", true, true},
    {"BareLargestOfNumeric182", "Cost", "9999999999999999", "9999999999999999", nullptr, false,
     true},
    {"TabAfterANumeric", "Price", "12.5\t", nullptr, "22018"},
    {"TabBeforeANumeric", "Price", "\t12", nullptr, "22018"},
    {"LineBreakAfterANumeric", "Price", "12\n", nullptr, "22018"},
    {"ExponentOfAWholeNumberIntoANumeric", "Price", "1e14", nullptr, "22018"},
    {"ExponentOfAWholeNumberIntoAnInteger", "Qty", "1e4", nullptr, "22018"},
    {"BlankIntoANumeric", "Price", "", nullptr, "22018"},
    // Floats.
    {"BlankIntoAFloat", "Rate", "", "0", nullptr},
    {"ExponentIntoAFloat", "Rate", "1e5", "100000", nullptr},
    {"BeyondTheLargestFloat", "Rate", "1e309", nullptr, "22003"},
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

QString quoted(const QString& v) { return u'\'' + QString(v).replace(u'\'', "''") + u'\''; }

// The case's value as the statement writes it: quoted, or as the number it is.
QString written(const Case& c) {
    const QString v = QString::fromLatin1(c.text);
    return c.bare ? v : quoted(v);
}
DbValue bound(const Case& c) {
    const QString v = QString::fromLatin1(c.text);
    if (!c.bare) return DbValue::fromText(v);
    bool whole = false;
    const qint64 i = v.toLongLong(&whole);
    return whole ? DbValue::fromInt(i) : DbValue::fromReal(v.toDouble());
}
db::Shaped& value(db::Shaped& s, const Case& c) {
    const QString v = QString::fromLatin1(c.text);
    return c.bare ? s.number(v) : s.text(v);
}

class TakenSite : public ::testing::Test {
  protected:
    void SetUp() override {
        m_syncs = db::setSqliteDiskSyncs(false);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(testsupport::makeSqliteFile(m_dir.path(), QStringLiteral("branch")));
        m_conn = testsupport::openSqliteFile(m_dir.path(), QStringLiteral("branch"));
        m_conn->execute(QString::fromUtf8(kSchema));
    }
    void TearDown() override { db::setSqliteDiskSyncs(m_syncs); }

    // The SQLSTATE of the refusal; empty when the statement ran.
    static std::string stateOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const db::EDatabaseError& e) {
            return e.sqlState().isEmpty() ? std::string("refused: ") + e.what()
                                          : e.sqlState().toStdString();
        }
        return {};
    }

    // What the row 'A' holds in the column, as its text; empty when there is no such row.
    QString held(const QString& column) {
        const db::DbResult r = m_conn->select(
            QStringLiteral("SELECT typeof(%1), %1 FROM Taken WHERE Code = 'A'").arg(column));
        if (r.rows.size() != 1) return {};
        const QString type = r.rows[0][0].text;
        const DbValue& v = r.rows[0][1];
        if (column == u"Qty") return type + u':' + QString::number(v.integer);
        // A number column holds the nearest double (an integral one as an integer).
        if (type == u"real") return QStringLiteral("number:%1").arg(v.real, 0, 'g', 17);
        if (type == u"integer")
            return QStringLiteral("number:%1").arg(double(v.integer), 0, 'g', 17);
        return type + u':' + v.text;
    }
    static QString expected(const Case& c) {
        const QString kept = QString::fromLatin1(c.kept);
        if (QLatin1String(c.column) == u"Made") return QStringLiteral("text:") + kept;
        if (QLatin1String(c.column) == u"Qty") return QStringLiteral("integer:") + kept;
        return QStringLiteral("number:%1").arg(kept.toDouble(), 0, 'g', 17);
    }

    bool m_syncs = true;
    QTemporaryDir m_dir;
    std::unique_ptr<db::DbConnection> m_conn;
};

class TakenValues : public TakenSite, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(TakenValues, AsSqlServerTakesItOnEveryPath) {
    const Case& c = GetParam();
    const QString col = QString::fromLatin1(c.column), v = QString::fromLatin1(c.text);
    struct Way {
        const char* name;
        std::function<void()> write;
    } ways[] = {
        {"Literal",
         [&] {
             m_conn->execute(QStringLiteral("INSERT INTO Taken (Code, %1) VALUES ('A', %2)")
                                 .arg(col, written(c)));
         }},
        {"Bound",
         [&] {
             m_conn->execute(
                 QStringLiteral("INSERT INTO Taken (Code, %1) VALUES (:c, :v)").arg(col),
                 {{QStringLiteral("c"), DbValue::fromText(QStringLiteral("A"))},
                  {QStringLiteral("v"), bound(c)}});
         }},
        {"BoundIntoAnUpdate",
         [&] {
             m_conn->execute(QStringLiteral("INSERT INTO Taken (Code) VALUES ('A')"));
             m_conn->execute(QStringLiteral("UPDATE Taken SET %1 = :v WHERE Code = :c").arg(col),
                             {{QStringLiteral("c"), DbValue::fromText(QStringLiteral("A"))},
                              {QStringLiteral("v"), bound(c)}});
         }},
        {"Selected",
         [&] {
             m_conn->execute(QStringLiteral("INSERT INTO Taken (Code, %1) SELECT 'A', %2")
                                 .arg(col, written(c)));
         }},
        {"BoundSelected",
         [&] {
             m_conn->execute(QStringLiteral("INSERT INTO Taken (Code, %1) SELECT :c, :v").arg(col),
                             {{QStringLiteral("c"), DbValue::fromText(QStringLiteral("A"))},
                              {QStringLiteral("v"), bound(c)}});
         }},
        {"Shaped",
         [&] {
             db::Shaped s(QStringLiteral("INSERT INTO Taken ( [Code], [%1] ) VALUES ( ").arg(col));
             value(s.text(QStringLiteral("A")).sql(u", "), c).sql(u" )");
             m_conn->execute(db::Batch(std::move(s)));
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        m_conn->execute(QStringLiteral("DELETE FROM Taken"));
        const std::string state = stateOf(w.write);
        if (c.state) {
            EXPECT_EQ(state, c.state);
        } else {
            EXPECT_EQ(state, "");
            EXPECT_EQ(held(col).toStdString(), expected(c).toStdString());
        }
    }

    // A select that gives no row writes none, whatever its values.
    m_conn->execute(QStringLiteral("DELETE FROM Taken"));
    EXPECT_EQ(stateOf([&] {
                  m_conn->execute(
                      QStringLiteral("INSERT INTO Taken (Code, %1) SELECT 'A', %2 WHERE 1 = 0")
                          .arg(col, written(c)));
              }),
              "");
    EXPECT_EQ(held(col), QString());

    // Compared with the column: the row holding the value is found, or the statement refused.
    SCOPED_TRACE("Compared");
    m_conn->execute(QStringLiteral("DELETE FROM Taken"));
    if (c.kept)
        m_conn->execute(QStringLiteral("INSERT INTO Taken (Code, %1) VALUES ('A', %2)")
                            .arg(col, quoted(QString::fromLatin1(c.kept))));
    for (const char* way : {"Text", "Shaped", "Bound"}) {
        SCOPED_TRACE(way);
        const bool shaped = QLatin1String(way) == u"Shaped";
        const std::string state = stateOf([&] {
            if (QLatin1String(way) == u"Bound") {
                m_conn->execute(
                    QStringLiteral("UPDATE Taken SET Code = 'B' WHERE Code = :c AND %1 = :v")
                        .arg(col),
                    {{QStringLiteral("c"), DbValue::fromText(QStringLiteral("A"))},
                     {QStringLiteral("v"), bound(c)}});
            } else if (shaped) {
                db::Shaped s(
                    QStringLiteral("UPDATE Taken SET Code = 'B' WHERE Code = 'A' AND [%1] = ")
                        .arg(col));
                value(s, c);
                m_conn->execute(db::Batch(std::move(s)));
            } else {
                m_conn->execute(
                    QStringLiteral("UPDATE Taken SET Code = 'B' WHERE Code = 'A' AND %1 = %2")
                        .arg(col, written(c)));
            }
        });
        if (c.state && !c.comparedWithoutRefusal) {
            EXPECT_EQ(state, c.state);
        } else {
            EXPECT_EQ(state, "");
            EXPECT_EQ(m_conn->select("SELECT Code FROM Taken WHERE Code = 'B'").rows.size(),
                      c.kept && c.foundByItself ? 1 : 0);
        }
        m_conn->execute(QStringLiteral("UPDATE Taken SET Code = 'A'"));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, TakenValues, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

class SelectedDigits : public TakenSite {};

}  // namespace

// A statement the engine checks row by row (INSERT ... SELECT) sees digits alone in a DATETIME
// only once the column's affinity made them a number: they are read by the same digit rules.
TEST_F(SelectedDigits, AreReadAsTheirTextIsIntoADate) {
    struct Digits {
        const char* text;
        const char* kept;  // null: refused
    } cases[] = {{"2026", "2026/01/01"}, {"261217", "2026/12/17"}, {"20261217", "2026/12/17"},
                 {"0", nullptr},         {"46000", nullptr},       {"2026121", nullptr}};
    for (const Digits& d : cases) {
        SCOPED_TRACE(d.text);
        m_conn->execute(QStringLiteral("DELETE FROM Taken"));
        const std::string state = stateOf([&] {
            m_conn->execute(QStringLiteral("INSERT INTO Taken (Code, Made) SELECT 'A', %1")
                                .arg(quoted(QString::fromLatin1(d.text))));
        });
        if (d.kept) {
            EXPECT_EQ(state, "");
            EXPECT_EQ(held(QStringLiteral("Made")), QStringLiteral("text:") + d.kept);
        } else {
            EXPECT_EQ(state, "22007");
        }
    }
}
