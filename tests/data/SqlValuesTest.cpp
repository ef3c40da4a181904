/*
 * Compares the exact text that SqlValues returns for strings, numbers, dates and key conditions,
 * so one changed space, quote or bracket fails a case. No database is needed.
 */
#include <gtest/gtest.h>

#include "data/SqlValues.h"

TEST(SqlValues, QuotingCuttingAndNumbers) {
    EXPECT_EQ(SqlValues::quote("O'Neil"), "'O''Neil'");
    EXPECT_EQ(SqlValues::quote(""), "''");
    EXPECT_EQ(SqlValues::quote("abcdef", 3), "'abc'");
    EXPECT_EQ(SqlValues::quote("ab'cd", 3), "'ab'''");  // cut first, then the quote doubled
    // A semicolon and a line break stay as they are inside the literal.
    EXPECT_EQ(SqlValues::quote("a;b\r\nc"), "'a;b\r\nc'");
    EXPECT_EQ(SqlValues::integer(-42), "-42");
    EXPECT_EQ(SqlValues::real(12.5), "12.5");
    EXPECT_EQ(SqlValues::real(0), "0");
    EXPECT_EQ(SqlValues::date(QDate(2026, 1, 5)), "2026/01/05");
    EXPECT_EQ(SqlValues::time(QTime(9, 5, 7)), "09:05:07");
    EXPECT_TRUE(SqlValues::isBlank(" \t\r\n"));
    EXPECT_FALSE(SqlValues::isBlank(" x "));
}

TEST(SqlValues, ACutNeverSplitsACharacterOutsideTheBasicPlane) {
    const QString smile = QStringLiteral("\U0001F600");  // two UTF-16 units
    EXPECT_EQ(SqlValues::cut("ab" + smile, 3), "ab");
    EXPECT_EQ(SqlValues::cut("ab" + smile, 4), "ab" + smile);
    EXPECT_EQ(SqlValues::cut(smile, 1), "");
    EXPECT_EQ(SqlValues::cut("abc", 2), "ab");
    // A negative limit means no cut.
    EXPECT_EQ(SqlValues::cut("abc", -1), "abc");
    // 199 units plus a pair make 201, and a cut at 200 would fall inside the pair, so 199 remain.
    EXPECT_EQ(SqlValues::quote(QString(199, 'x') + smile, 200), "'" + QString(199, 'x') + "'");
}

TEST(SqlValues, TextHoldingNulsIsJoinedFromPieces) {
    const QChar nul(0);
    EXPECT_EQ(SqlValues::quote(QString("a'b") + nul + "c"), "CONCAT('a''b', CHAR(0), 'c')");
    EXPECT_EQ(SqlValues::quote(QString(nul) + "x" + nul), "CONCAT(CHAR(0), 'x', CHAR(0))");
    // SQL Server's CONCAT takes at least two arguments, so a lone NUL gets an empty literal beside
    // it.
    EXPECT_EQ(SqlValues::quote(QString(nul)), "CONCAT(CHAR(0), '')");
}

TEST(SqlValues, KeyConditionsQuoteTheirValues) {
    // andIs brings its own leading space, so the two conditions join without one added.
    EXPECT_EQ(SqlValues::whereIs("CO", "01") + SqlValues::andIs("Name", "O'Brien"),
              " WHERE [CO] = '01' AND [Name] = 'O''Brien'");
}
