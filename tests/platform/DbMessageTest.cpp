#include <gtest/gtest.h>

#include "platform/db/DbMessage.h"

using namespace db;

namespace {

struct MessageCase {
    const char* name;
    const char* message;
    const char* expected;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class QuotedValues : public ::testing::TestWithParam<MessageCase> {};

TEST_P(QuotedValues, AreTakenOutNamesStay) {
    EXPECT_EQ(withoutQuotedValues(QString::fromUtf8(GetParam().message)).toStdString(),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedValues,
    ::testing::Values(
        MessageCase{"Truncation",
                    "String or binary data would be truncated in table 'VOR.dbo.SysUser', column "
                    "'UserPswd'. "
                    "Truncated value: 'se''cret'. (SQLSTATE 22001, native error 2628)",
                    "String or binary data would be truncated in table 'VOR.dbo.SysUser', column "
                    "'UserPswd'. "
                    "(SQLSTATE 22001, native error 2628)"},
        MessageCase{
            "DuplicateKey",
            "Cannot insert duplicate key row in object 'dbo.PinMaster' with unique index 'IX_Pin'. "
            "The duplicate key value is (01, 4111 1111 1111 1111). The statement has been "
            "terminated.",
            "Cannot insert duplicate key row in object 'dbo.PinMaster' with unique index 'IX_Pin'. "
            "The statement has been terminated."},
        MessageCase{
            "Conversion",
            "Conversion failed when converting the varchar value 'pw4242' to data type int.",
            "Conversion failed when converting the varchar value to data type int."},
        MessageCase{"ConversionOfUnicodeText",
                    "Conversion failed when converting the nvarchar value 'x' to data type int.",
                    "Conversion failed when converting the nvarchar value to data type int."},
        MessageCase{"Overflow",
                    "The conversion of the varchar value '99999999999' overflowed an int column.",
                    "The conversion of the varchar value overflowed an int column."},
        MessageCase{"EmbeddedSyntaxError",
                    "near \"secret\": syntax error [statement 1: INSERT INTO T ...]",
                    "syntax error [statement 1: INSERT INTO T ...]"},
        MessageCase{"EmbeddedUnrecognizedToken",
                    "unrecognized token: \"'PIN123\" [statement 2: UPDATE ...]",
                    "unrecognized token [statement 2: UPDATE ...]"},
        MessageCase{"LoginName",
                    "Login failed for user 'branchuser'. (SQLSTATE 28000, native error 18456)",
                    "Login failed for user. (SQLSTATE 28000, native error 18456)"},
        MessageCase{"LoginNameInDoubleQuotes",
                    "FATAL:  password authentication failed for user \"branchuser\"",
                    "FATAL:  password authentication failed for user"},
        MessageCase{
            "NamesOnly",
            "UNIQUE constraint failed: SysUser.UserCode [statement 1: INSERT INTO SysUser ...]",
            "UNIQUE constraint failed: SysUser.UserCode [statement 1: INSERT INTO SysUser ...]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
