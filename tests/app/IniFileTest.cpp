/*
 * Checks how TIniFile turns the text of an ini file into values, and how it loads that text from
 * disk. A table of cases drives one parameterised test: each row is parsed with fromText and asked
 * for one section and key through ReadString. A separate test writes real files to a temporary
 * folder to cover what only load sees, namely the encoding of the bytes and a file that is not
 * there.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <ostream>

#include "app/IniFile.h"

namespace {

struct IniCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};
// GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name instead
// of a dump of the struct.
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class IniRead : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniRead, FindsTheValue) {
    const IniCase& c = GetParam();
    const TIniFile ini = TIniFile::fromText(QString::fromUtf8(c.text));
    EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                             QStringLiteral("<none>")),
              QString::fromUtf8(c.expected));
}

// In the first two rows the key is asked for with a leading blank, and it must match whether or
// not the file has that blank. The quote rows fix the rule that one matching outer pair goes:
// ""x"" becomes "x" with its quotes, and "x' stays whole. The names become test name suffixes, so
// they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        IniCase{"LeadingBlankKeyAsStored", "[Till]\n Branch=002\n", "Till", " Branch", "002"},
        IniCase{"LeadingBlankKeyWithoutBlank", "[Till]\nBranch=002\n", "Till", " Branch", "002"},
        IniCase{"PasswordKeptVerbatim", "[Common]\nPswd=a;b%c\\d,e=f\n", "Common", "Pswd",
                "a;b%c\\d,e=f"},
        IniCase{"BlanksAroundValueGo", "[Common]\nHost = srv \t\nUser= sa\n", "Common", "Host",
                "srv"},
        IniCase{"BlanksAroundPasswordGo", "[Common]\nPswd =  a;b%c\\d,e  \n", "Common", "Pswd",
                "a;b%c\\d,e"},
        IniCase{"OnePairOfQuotesGoes", "[Common]\nPswd= \"x y\" \n", "Common", "Pswd", "x y"},
        IniCase{"SingleQuotesGo", "[Common]\nPswd='x'\n", "Common", "Pswd", "x"},
        IniCase{"InnerQuotesStay", "[Common]\nPswd=\"\"x\"\"\n", "Common", "Pswd", "\"x\""},
        IniCase{"UnmatchedQuoteStays", "[Common]\nPswd=\"x'\n", "Common", "Pswd", "\"x'"},
        IniCase{"BlanksInsideStay", "[Common]\nUser=a  b\n", "Common", "User", "a  b"},
        IniCase{"CrLfLineEnds", "[Common]\r\nHost=srv\r\nUser=sa\r\n", "Common", "Host", "srv"},
        IniCase{"EmptyValue", "[Common]\nHost=\n", "Common", "Host", ""},
        IniCase{"SectionAndKeyAnyCase", "[COMMON]\nDBNAME=vc\n", "Common", "DBName", "vc"},
        IniCase{"BlanksAroundSectionName", "  [ Till ]  \nCompany=01\n", "Till", "Company", "01"},
        IniCase{"FirstOfTwoWins", "[Common]\nHost=a\nHost=b\n", "Common", "Host", "a"},
        IniCase{"SectionsMeetAgain", "[Common]\nHost=a\n[Till]\nHost=t\n[Common]\nUser=u\n",
                "Common", "User", "u"},
        IniCase{"KeyOfOtherSectionNotFound", "[Local]\nHost=l\n", "Common", "Host", "<none>"},
        IniCase{"KeyBeforeAnySectionIgnored", "Host=x\n[Common]\n", "Common", "Host", "<none>"},
        IniCase{"CommentLineIgnored", "[Common]\n;Host=x\n", "Common", "Host", "<none>"},
        IniCase{"LineWithoutEqualsIgnored", "[Common]\nHost\nUser=u\n", "Common", "Host", "<none>"},
        IniCase{"MissingSection", "", "Till", "Connector", "<none>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, LoadsUtf8WithByteOrderMarkAndLatin1) {
    QTemporaryDir dir;
    const QString utf8 = dir.filePath(QStringLiteral("u.cnf")),
                  latin = dir.filePath(QStringLiteral("l.cnf"));
    {
        // Both files live in this inner block because their destructors flush and close them
        // before load opens the same paths.
        QFile f(utf8);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first three bytes are the UTF-8 byte order mark, which must not become part of the
        // section line. The two bytes C3 BC are one letter, and the escape ends there because r is
        // no hex digit.
        f.write("\xEF\xBB\xBF[Common]\nUser=J\xC3\xBCrgen\n");
        QFile g(latin);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        // A lone FC byte is not valid UTF-8, so this name only comes out right if the bytes are
        // read as Latin-1.
        g.write("[Common]\nUser=J\xFCrgen\n");
    }
    EXPECT_EQ(TIniFile::load(utf8)->ReadString(QStringLiteral("Common"), QStringLiteral("User")),
              QStringLiteral("J\u00fcrgen"));
    EXPECT_EQ(TIniFile::load(latin)->ReadString(QStringLiteral("Common"), QStringLiteral("User")),
              QStringLiteral("J\u00fcrgen"));
    // A missing file gives an empty optional, not an ini without sections.
    EXPECT_FALSE(TIniFile::load(dir.filePath(QStringLiteral("missing.cnf"))).has_value());
}

}  // namespace
