#include <gtest/gtest.h>

#include "platform/db/DbConnection.h"
#include "platform/db/DbValue.h"

using namespace db;

TEST(GeneralNumber, FormatsLikeTheSuiteWritesNumbers) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {12.34, "12.34"},
        {1.0 / 3, "0.333333333333333"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {100, "100"},
        {0.125, "0.125"},
        {2.675, "2.675"},
    };
    for (const auto& c : cases) EXPECT_EQ(generalNumber(c.v).toStdString(), c.text) << c.v;
}

TEST(DateText, NormalizesToSlashesAndDropsMidnight) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"2026-12-15", "2026/12/15"},
        {"2026/12/15 00:00:00", "2026/12/15"},
        {"2026-12-15 08:05:09.123", "2026/12/15 08:05:09"},
        {"2026-1-5T10:00", "2026/01/05 10:00:00"},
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
