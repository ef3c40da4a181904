#include <gtest/gtest.h>

#include "platform/db/DbConnection.h"
#include "platform/db/DbValue.h"

using namespace db;

// SQL Server refuses exponent text into an exact numeric column: every number is written in
// fixed notation, with the 15 significant digits a double holds.
TEST(GeneralNumber, FormatsLikeTheSuiteWritesNumbers) {
    struct Case {
        const char* name;
        double v;
        const char* text;
    } cases[] = {
        {"Zero", 0, "0"},
        {"One", 1, "1"},
        {"NegativeHalf", -2.5, "-2.5"},
        {"Tenth", 0.1, "0.1"},
        {"TwoDecimals", 12.34, "12.34"},
        {"ThirdHasFifteenDigits", 1.0 / 3, "0.333333333333333"},
        {"OneHundredThousandth", 0.00001, "0.00001"},
        {"OneMillionth", 0.000001, "0.000001"},
        {"OneBillionth", 1e-9, "0.000000001"},
        {"NegativeTinyKeepsItsDigits", -1.25e-7, "-0.000000125"},
        {"LeftOverOfASum", 0.1 + 0.2 - 0.3, "0.0000000000000000555111512312578"},
        {"BelowThirtyEightDecimalsIsZero", 1e-40, "0"},
        {"NegativeBelowThirtyEightDecimalsIsZero", -1e-40, "0"},
        {"FifteenIntegerDigits", 123456789012345.0, "123456789012345"},
        {"SixteenIntegerDigits", 1e15, "1000000000000000"},
        {"BeyondFifteenDigitsAreZeros", 1.2345678901234567e20, "123456789012346000000"},
        {"RoundsUpToTheNextPower", 0.99999999999999999, "1"},
        {"Hundred", 100, "100"},
        {"Eighth", 0.125, "0.125"},
        {"ShortestDecimal", 2.675, "2.675"},
    };
    for (const auto& c : cases) EXPECT_EQ(generalNumber(c.v).toStdString(), c.text) << c.name;
}

// A FLOAT column's double is written with every digit it holds: the shortest text that reads
// back as the same double, at most 17 significant digits, never an exponent.
TEST(FullNumber, WritesTheDigitsThatGiveTheSameDouble) {
    struct Case {
        const char* name;
        double v;
        const char* text;
    } cases[] = {
        {"Zero", 0, "0"},
        {"Tenth", 0.1, "0.1"},
        {"NegativeHalf", -2.5, "-2.5"},
        {"SeventeenDigits", 0.12345678901234568, "0.12345678901234568"},
        {"SumOfTenths", 0.1 + 0.2, "0.30000000000000004"},
        {"ThirdHasSixteenDigits", 1.0 / 3, "0.3333333333333333"},
        {"TinyWithoutExponent", -1.25e-7, "-0.000000125"},
        {"LargeWithoutExponent", 1.2345678901234567e20, "123456789012345670000"},
        {"IntegerValue", 4096, "4096"},
        {"NegativeZero", -0.0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fullNumber(c.v).toStdString(), c.text) << c.name;
        EXPECT_EQ(fullNumber(c.v).toDouble(), c.v) << c.name;
    }
}

// A NUMERIC read as text keeps every digit, written as the system writes numbers.
TEST(DecimalText, KeepsEveryDigitInTheSystemsForm) {
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"EighteenDigits", "12345678901234.5678", "12345678901234.5678"},
        {"TrailingZerosOfTheScale", "1.5000", "1.5"},
        {"NoLeadingZero", "-.5000", "-0.5"},
        {"Sign", "+3", "3"},
        {"LeadingZeros", "0012.10", "12.1"},
        {"NegativeZero", "-0.0000", "0"},
        {"Blanks", " 42 ", "42"},
        {"Exponent", "1E5", ""},
        {"Blank", "", ""},
        {"Word", "abc", ""},
        {"PointAlone", ".", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decimalText(c.in).toStdString(), c.out) << c.name;
}

TEST(DateText, NormalizesToSlashesKeepsMillisecondsAndDropsMidnight) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"2026-12-15", "2026/12/15"},
        {"2026/12/15 00:00:00", "2026/12/15"},
        {"2026-12-15 08:05:09.123", "2026/12/15 08:05:09.123"},
        {"2026-12-15 08:05:09.5", "2026/12/15 08:05:09.500"},
        {"2026-12-15 08:05:09.1234567", "2026/12/15 08:05:09.123"},
        {"2026-12-15 08:05:09.000", "2026/12/15 08:05:09"},
        {"2026-12-15 00:00:00.003", "2026/12/15 00:00:00.003"},
        {"2026-1-5 10:00", "2026/01/05 10:00:00"},
        // SQL Server takes a T only before every element of the time: no date.
        {"2026-1-5T10:00", "2026-1-5T10:00"},
        {"not a date", "not a date"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeDateText(c.in).toStdString(), c.out) << c.in;
}

TEST(ConnectString, PasswordMayHoldSeparators) {
    auto s = DbConnection::parseConnectString(
        "Provider Name=SQL Server;Server=HQ\\SQL;Database=VOR;User ID=sa;Password=a;b%c\\,d;"
        "Login Prompt=False;");
    EXPECT_EQ(s.server, "HQ\\SQL");
    EXPECT_EQ(s.database, "VOR");
    EXPECT_EQ(s.user, "sa");
    EXPECT_EQ(s.password, "a;b%c\\,d");
    EXPECT_FALSE(s.encrypt);
}
