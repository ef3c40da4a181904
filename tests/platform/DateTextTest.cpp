// One reader of a date's text: every place that reads a date (the engines' reads of a date
// column, the embedded engine's CAST, its checks of a value written into or compared with a
// DATETIME, the server date the handlers ask for) reads each spelling as the same date, or
// refuses it alike.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/db/DateText.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteEngine.h"
#include "platform/db/SqliteStrict.h"
#include "support/SqliteFile.h"

using db::DbValue;

namespace {

struct Spelling {
    const char* name;
    const char* text;
    const char* date;  // as a DATETIME keeps it; null: SQL Server reads no date
    // A database's own text of a finer fraction (a DATETIME2 the driver writes) is read to the
    // millisecond, where a text written into a DATETIME is refused.
    const char* held = nullptr;
    // CAST(... AS DATE) keeps the day given, where a DATETIME's ticks may pass it.
    const char* day = nullptr;
};
const Spelling kSpellings[] = {
    {"Slashes", "2026/12/17", "2026/12/17"},
    {"Dashes", "2026-12-17", "2026/12/17"},
    {"Dots", "2026.12.17", "2026/12/17"},
    {"OneDigitMonthAndDay", "2026/1/5", "2026/01/05"},
    {"BlanksAround", "  2026/12/17 ", "2026/12/17"},
    {"MidnightWrittenOut", "2026/12/17 00:00:00", "2026/12/17"},
    {"MidnightWithMilliseconds", "2026-12-17 00:00:00.000", "2026/12/17"},
    {"AMillisecondIsNoTick", "2026-12-17 00:00:00.001", "2026/12/17"},
    {"TwoMillisecondsRoundToTheTick", "2026-12-17 00:00:00.002", "2026/12/17 00:00:00.003"},
    {"NineNinetyNineIsTheNextSecond", "2026-12-17 10:30:59.999", "2026/12/17 10:31:00"},
    {"NineNinetyNineAtMidnightIsTheNextDay", "2026/12/31 23:59:59.999", "2027/01/01", nullptr,
     "2026/12/31"},
    {"TenthOfASecond", "2026-12-17 10:30:00.5", "2026/12/17 10:30:00.500"},
    {"MinutesWithoutSeconds", "2026/12/17 10:30", "2026/12/17 10:30:00"},
    {"IsoWithEveryElement", "2026-12-17T10:30:00.123", "2026/12/17 10:30:00.123"},
    {"IsoWithoutSeconds", "2026-12-17T10:30", nullptr},
    {"TAfterSlashes", "2026/12/17T10:30:00", nullptr},
    {"FourFractionDigits", "2026-12-17 10:30:00.1234", nullptr, "2026/12/17 10:30:00.123"},
    {"SevenFractionDigits", "2026-12-17 10:30:00.1234567", nullptr, "2026/12/17 10:30:00.123"},
    {"EightDigits", "20261217", "2026/12/17"},
    {"EightDigitsWithATime", "20261217 10:30", "2026/12/17 10:30:00"},
    {"SixDigits", "261217", "2026/12/17"},
    {"FourDigits", "2026", "2026/01/01"},
    {"FiveDigits", "46000", nullptr},
    {"OneDigit", "0", nullptr},
    {"TwoDigitYear", "26/12/17", "2026/12/17"},
    {"TwoDigitYearWithDashes", "99-12-17", "1999/12/17"},
    {"MonthDayYear", "12/17/2026", "2026/12/17"},
    {"MonthName", "Dec 17 2026", "2026/12/17"},
    {"MonthNameAsCastWritesIt", "Dec 17 2026 10:30AM", "2026/12/17 10:30:00"},
    {"MonthNameAtMidnight", "Dec 17 2026 12:00AM", "2026/12/17"},
    {"MonthNameAtAnHour", "dec 17 2026 4 pm", "2026/12/17 16:00:00"},
    {"MonthNameWithThousandths", "Dec 17 2026 4:30:15:997PM", "2026/12/17 16:30:15.997"},
    {"FullMonthNameAfterTheDay", "17 December, 2026", "2026/12/17"},
    {"YearBeforeTheMonthName", "2026 Dec 17", "2026/12/17"},
    {"TimeAlone", "10:30", "1900/01/01 10:30:00"},
    {"NoMonthOfThatName", "Dez 17 2026", nullptr},
    {"NoSuchDay", "2026/02/30", nullptr},
    {"NoSuchHour", "2026/12/17 24:00:00", nullptr},
    {"AHourAlone", "2026/12/17 10", nullptr},
    {"AWord", "soon", nullptr},
    {"Blank", "", "1900/01/01"},
    {"BlanksAlone", "   ", "1900/01/01"},
    {"MidnightWithAM", "2026/12/17 00:00 AM", "2026/12/17"},
    {"AnHourPastNoonWithPM", "2026/12/17 13:00 PM", "2026/12/17 13:00:00"},
    {"MidnightWithPM", "2026/12/17 0:30 PM", nullptr},
    {"AnHourPastNoonWithAM", "2026/12/17 13:00 AM", nullptr},
    {"FirstDayOfTheRange", "1753-01-01", "1753/01/01"},
};
void PrintTo(const Spelling& s, std::ostream* os) { *os << s.name; }

class DateReaders : public ::testing::TestWithParam<Spelling> {
  protected:
    static void SetUpTestSuite() {
        s_syncs = db::setSqliteDiskSyncs(false);
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(testsupport::makeSqliteFile(s_dir->path(), QStringLiteral("branch")));
        s_conn = testsupport::openSqliteFile(s_dir->path(), QStringLiteral("branch")).release();
        s_conn->execute(QStringLiteral("CREATE TABLE Dated (Code VARCHAR(5), Made DATETIME)"));
    }
    static void TearDownTestSuite() {
        delete s_conn;
        delete s_dir;
        db::setSqliteDiskSyncs(s_syncs);
    }
    static QString quoted(const char* v) {
        return u'\'' + QString::fromLatin1(v).replace(u'\'', "''") + u'\'';
    }
    static QString scalar(const QString& sql) {
        const db::DbResult r = s_conn->select(sql);
        return r.rows.isEmpty() ? QStringLiteral("<none>") : r.rows[0][0].text;
    }
    static std::string stateOf(const QString& sql) {
        try {
            s_conn->execute(sql);
        } catch (const db::EDatabaseError& e) {
            return e.sqlState().toStdString();
        }
        return {};
    }

    static inline bool s_syncs = true;
    static inline QTemporaryDir* s_dir = nullptr;
    static inline db::DbConnection* s_conn = nullptr;
};

}  // namespace

TEST_P(DateReaders, EveryReaderReadsTheSameDate) {
    const Spelling& s = GetParam();
    const QString text = QString::fromLatin1(s.text);
    const QString date = s.date ? QString::fromLatin1(s.date) : QString();
    const QString held = s.held ? QString::fromLatin1(s.held) : s.date ? date : text;

    // A date column's value as an engine reads it (the ODBC driver's text, the embedded file's).
    EXPECT_EQ(db::normalizeDateText(text), held);

    // CAST(... AS DATETIME) and CAST(... AS DATE) of the embedded engine.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CAST(%1 AS DATETIME)").arg(quoted(s.text))),
              s.date ? date : text);
    if (s.date || s.held) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT CAST(%1 AS DATE)").arg(quoted(s.text))),
                  s.day ? QString::fromLatin1(s.day) : held.left(10));
    }

    // A value compared with a DATETIME, as the strict engine converts it.
    const db::strict::ColumnRule rule =
        db::strict::ruleFor(QStringLiteral("Made"), QStringLiteral("DATETIME"));
    DbValue taken;
    const db::strict::Failure f =
        db::strict::converted(QStringLiteral("Dated"), rule, text, &taken);
    if (s.date) {
        EXPECT_EQ(f.state, nullptr);
        EXPECT_EQ(taken.text, date);
    } else {
        EXPECT_STREQ(f.state, "22007");
    }

    // Written into a DATETIME and found by the same text.
    s_conn->execute(QStringLiteral("DELETE FROM Dated"));
    const std::string state = stateOf(
        QStringLiteral("INSERT INTO Dated (Code, Made) VALUES ('A', %1)").arg(quoted(s.text)));
    if (s.date) {
        EXPECT_EQ(state, "");
        EXPECT_EQ(scalar(QStringLiteral("SELECT Made FROM Dated")), date);
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT Code FROM Dated WHERE Made = %1").arg(quoted(s.text))),
            "A");
    } else {
        EXPECT_EQ(state, "22007");
    }

    // The date part the handlers reckon with.
    const db::DateParts parts = db::readDateParts(text, db::DateSource::Held);
    EXPECT_EQ(parts.read, s.date || s.held);
}

INSTANTIATE_TEST_SUITE_P(Spellings, DateReaders, ::testing::ValuesIn(kSpellings),
                         [](const auto& info) { return std::string(info.param.name); });

// The handlers' server date: the date of whatever spelling the server's clock comes back in.
TEST(DateReaders, TheServerDateOfEverySpellingIsItsDay) {
    for (const char* text : {"2026-12-17 10:30:59.997", "2026/12/17", "Dec 17 2026 10:30AM"}) {
        const db::DateParts d = db::readDateParts(QString::fromLatin1(text), db::DateSource::Held);
        EXPECT_TRUE(d.read) << text;
        EXPECT_EQ(QDate(d.year, d.month, d.day), QDate(2026, 12, 17)) << text;
    }
}
