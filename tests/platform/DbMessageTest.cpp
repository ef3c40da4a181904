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
        // SQL Server's truncation message (2628) quotes the value without doubling its quotes.
        MessageCase{"TruncationWithABareQuote",
                    "String or binary data would be truncated in table 'VOR.dbo.CRDMaster', "
                    "column 'Name'. Truncated value: 'O'Brien Coffee Roasters XXXX'. (SQLSTATE "
                    "22001, native error 2628)",
                    "String or binary data would be truncated in table 'VOR.dbo.CRDMaster', "
                    "column 'Name'. (SQLSTATE 22001, native error 2628)"},
        MessageCase{"TruncationWithABareQuoteThenAnotherRecord",
                    "String or binary data would be truncated in table 'T', column 'C'. "
                    "Truncated value: 'it'. s'. (SQLSTATE 22001, native error 2628)\nThe "
                    "statement has been terminated. (SQLSTATE 01000, native error 3621)",
                    "String or binary data would be truncated in table 'T', column 'C'. "
                    "(SQLSTATE 22001, native error 2628)\nThe statement has been terminated. "
                    "(SQLSTATE 01000, native error 3621)"},
        MessageCase{"TruncationWithALineBreakInTheValue",
                    "String or binary data would be truncated in table 'T', column 'C'. "
                    "Truncated value: 'line one\nPIN 4242'. [statement 1: INSERT INTO T]",
                    "String or binary data would be truncated in table 'T', column 'C'. "
                    "[statement 1: INSERT INTO T]"},
        // A driver ends the message at a NUL inside the value: no closing quote.
        MessageCase{"TruncationCutAtANul",
                    "String or binary data would be truncated in table 'T', column 'C'. "
                    "Truncated value: 'AB (SQLSTATE 22001, native error 2628)",
                    "String or binary data would be truncated in table 'T', column 'C'. "
                    "(SQLSTATE 22001, native error 2628)"},
        MessageCase{"TruncationCutAtANulAtTheEnd",
                    "String or binary data would be truncated in table 'T', column 'C'. "
                    "Truncated value: 'AB",
                    "String or binary data would be truncated in table 'T', column 'C'."},
        MessageCase{"ConversionWithABareQuote",
                    "Conversion failed when converting the varchar value 'O'Brien' to data type "
                    "int.",
                    "Conversion failed when converting the varchar value to data type int."},
        MessageCase{"ConversionCutAtANul",
                    "Conversion failed when converting the varchar value 'pw42 (SQLSTATE 22018, "
                    "native error 245)",
                    "Conversion failed when converting the varchar value (SQLSTATE 22018, native "
                    "error 245)"},
        MessageCase{"DuplicateKeyCutAtANul",
                    "Cannot insert duplicate key row in object 'dbo.PinMaster' with unique index "
                    "'IX_Pin'. The duplicate key value is (01, 4111 (SQLSTATE 23000, native "
                    "error 2601)",
                    "Cannot insert duplicate key row in object 'dbo.PinMaster' with unique index "
                    "'IX_Pin'. (SQLSTATE 23000, native error 2601)"},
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
