/*
 * Checks how sg_HeadlessLines turns a prefix and a message into printable lines, with one table
 * row per kind of break, blank or control character. Each row supplies the text and the exact
 * output, and its name becomes part of the test's name.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"

namespace {

struct Lines {
    const char* name;
    const char* text;
    const char* printed;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of Lines; failures then
// show the case name.
void PrintTo(const Lines& c, std::ostream* os) { *os << c.name; }

class HeadlessLines : public ::testing::TestWithParam<Lines> {};

TEST_P(HeadlessLines, EachPartOnItsOwnLineIndentedUnderTheFirst) {
    const Lines& c = GetParam();
    // The prefix is seven characters long, hence the seven blanks before further parts in the
    // expected texts.
    EXPECT_EQ(SysVoz::sg_HeadlessLines(QStringLiteral("Error: "), QString::fromUtf8(c.text))
                  .toStdString(),
              c.printed);
}

// Empty parts vanish, yet an empty message still prints its prefix. Literals are split after
// escapes such as \x01 because a following b would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Messages, HeadlessLines,
    ::testing::Values(Lines{"OnePart", "Connected", "Error: Connected\n"},
                      Lines{"Blank", " ", "Error:  \n"}, Lines{"Empty", "", "Error: \n"},
                      Lines{"CarriageReturn", "SQL Error on Table: SysBranch\rno such table",
                            "Error: SQL Error on Table: SysBranch\n       no such table\n"},
                      Lines{"CarriageReturnLineFeed", "on [db] VORHQ\r\nlocked",
                            "Error: on [db] VORHQ\n       locked\n"},
                      Lines{"LineFeed", "a\nb", "Error: a\n       b\n"},
                      Lines{"EmptyPartsDropped", "Mismatch\r\rProgram : 1\r\r",
                            "Error: Mismatch\n       Program : 1\n"},
                      Lines{"LeadingBreak", "\rcause", "Error: cause\n"},
                      Lines{"PartsKeepTheirBlanks", "a \r  b", "Error: a \n         b\n"},
                      // A journal keeps a line holding a control character as binary data.
                      Lines{"ControlCharactersVisible",
                            "a\x01"
                            "b\x1b\x7f\tc",
                            "Error: a\\x01b\\x1B\\x7F\\x09c\n"},
                      Lines{"C1ControlVisible",
                            "a\xc2\x85"
                            "b",
                            "Error: a\\x85b\n"},
                      Lines{"ControlsOnEveryLine", "a\x02\nb\x03",
                            "Error: a\\x02\n       b\\x03\n"}),
    [](const ::testing::TestParamInfo<Lines>& i) { return std::string(i.param.name); });

}  // namespace
