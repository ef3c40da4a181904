/*
 * Checks how two version texts are ordered and how version and MAC address texts are formed. The
 * ordering cases sit in one table and run through a single parameterised test, where 9 stands for
 * a text that is refused and not for an order. The formatting tests call the host functions
 * directly with fixed input.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "app/ZULK000Config.h"
#include "platform/host/Host.h"

namespace {

struct VersionCase {
    const char* program;
    const char* recorded;
    int expected;  // -1 older, 0 same, 1 newer, 9 not a version
};
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << '"' << c.program << "\" against \"" << c.recorded << '"';
}
// "P25_03_10_R25_03_9": the two versions with every other character as "_".
std::string caseName(const ::testing::TestParamInfo<VersionCase>& info) {
    // The index keeps the names unique, as gtest requires: " 25.03.10" and "-25.03.10" both become
    // P25_03_10_R_25_03_10 and differ only in the _13 and _14 at the end.
    std::string n = std::string("P") + info.param.program + "_R" + info.param.recorded + "_" +
                    std::to_string(info.index);
    // gtest takes only letters, digits and underscores in a name. The cast is needed because
    // isalnum is undefined for a negative char.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

class VersionOrder : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionOrder, ComparesPartByPartAsNumbers) {
    const VersionCase& c = GetParam();
    const auto order =
        ZULK000Config::sg_VersionOrder(QString::fromUtf8(c.program), QString::fromUtf8(c.recorded));
    if (c.expected == 9) {
        EXPECT_FALSE(order.has_value());
    } else {
        // ASSERT leaves the test here, so an empty result is not dereferenced below.
        ASSERT_TRUE(order.has_value());
        EXPECT_EQ(*order, c.expected);
    }
}

// The parts made of nines do not fit a 64-bit integer, yet ...99 must still rank above ...98.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionOrder,
    ::testing::Values(VersionCase{"25.03.10", "25.03.10", 0},
                      VersionCase{"25.03.10", "25.03.9", 1},  // joined digits would say older
                      VersionCase{"25.10.1", "25.03.10", 1},  // joined digits would say older
                      VersionCase{"25.03.10", "25.10.1", -1}, VersionCase{"26.01.0", "25.12.99", 1},
                      VersionCase{"25.3.10", "25.03.10", 0},  // leading zeros do not count
                      VersionCase{"25.03", "25.03.0", 0},     // a missing part is 0
                      VersionCase{"25.03.10", "0.0.0", 1},
                      VersionCase{"99999999999999999999.1.1", "99999999999999999998.9.9", 1},
                      VersionCase{"25.03.10", "", 9}, VersionCase{"25.03.10", "25.x.1", 9},
                      VersionCase{"25.03.10", "25..1", 9}, VersionCase{"25.03.10", "25.03.10.", 9},
                      VersionCase{"25.03.10", " 25.03.10", 9},
                      VersionCase{"25.03.10", "-25.03.10", 9}, VersionCase{"v25", "25.03.10", 9}),
    caseName);

TEST(ProgramVersion, MinorHasTwoDigits) {
    EXPECT_EQ(host::formatVersion(26, 3, 1), QStringLiteral("26.03.1"));
    EXPECT_EQ(host::formatVersion(26, 12, 10), QStringLiteral("26.12.10"));
    QString built;
    ASSERT_TRUE(host::programVersion(built));
    EXPECT_EQ(built, host::formatVersion(BRANCH_VERSION_MAJOR, BRANCH_VERSION_MINOR,
                                         BRANCH_VERSION_PATCH));
}

TEST(MacAddress, SixUpperCasePairsOrNothing) {
    EXPECT_EQ(host::formatMacAddress(QByteArray::fromHex("00a0c91e0bff")),
              QStringLiteral("00-A0-C9-1E-0B-FF"));
    // Five bytes and eight bytes both give an empty text: nothing is padded or cut to six.
    EXPECT_EQ(host::formatMacAddress(QByteArray::fromHex("00a0c91e0b")), QString());
    EXPECT_EQ(host::formatMacAddress(QByteArray::fromHex("00a0c91e0bff00ee")), QString());
}

}  // namespace
