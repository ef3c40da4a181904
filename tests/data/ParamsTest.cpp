/*
 * Pins down the exact results of sg_RoundTo and sg_RoundPrice, then reads module parameters and
 * tax rates from a seeded branch database. Rounding to places is checked twice: against a table of
 * expected values, and against roundedByItsDigits, a slow second implementation working on printed
 * digits. The database tests separate two outcomes a caller must not confuse: a missing row gives
 * an empty text or 0, while an unreadable table throws db::EDatabaseError and is logged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <stdexcept>
#include <string>

#include "data/SysVoz.h"
#include "data/SysVozParams.h"
#include "platform/db/DbError.h"
#include "support/TestSite.h"

using namespace SysVoz;
using testsupport::Role;

// ---- Rounding of amounts ---------------------------------------------------------------------

TEST(RoundTo, HalvesGoToEvenOnTheStoredValue) {
    struct Case {
        int decimals;
        // The stored binary value decides, not the decimal written here: 2.675 is held as
        // 2.67499999999999982..., so it goes down to 2.67, whereas 0.125 and 0.375 are exact ties
        // and go to the even digits 2 and 8.
        double value;
        double expected;
        const char* edge;
    } cases[] = {
        {2, 0.125, 0.12, "exact half, even digit below"},
        {2, 0.375, 0.38, "exact half, odd digit below"},
        {2, 0.625, 0.62, "exact half"},
        {2, 2.675, 2.67, "stored just below the half"},
        {2, 1.005, 1.0, "stored just below the half"},
        {2, 1.235, 1.24, "stored just above the half"},
        {2, 99.995, 100.0, "stored just above the half, carry"},
        {2, 1.015, 1.01, "stored just below the half"},
        {2, 9.999, 10.0, "carry into the units"},
        {2, 999.995000001, 1000.0, "carry through every digit"},
        {2, 0.1 + 0.2, 0.3, "binary noise"},
        {2, -0.125, -0.12, "negative half"},
        {2, -2.675, -2.67, "negative below the half"},
        {2, -0.001, 0.0, "rounds to zero"},
        {-2, 2.675, 2.67, "negative decimals mean the same places"},
        {-2, 0.375, 0.38, "negative decimals mean the same places"},
        {0, 0.5, 0.0, "whole units, half to even"},
        {0, 1.5, 2.0, "whole units, half to even"},
        {0, 2.5, 2.0, "whole units, half to even"},
        {0, -2.5, -2.0, "whole units, negative half"},
        {0, 2.4999999, 2.0, "whole units, below the half"},
        {3, 1.0005, 1.0, "stored just below the half"},
        {2, 12.34, 12.34, "already at the places"},
        {4, 1e20, 1e20, "large value"},
        {20, 0.1, 0.1, "twenty places"},
        {2, 0.0, 0.0, "zero"},
    };
    // Exact comparison is intended: the result has to be the same double as the literal, not
    // merely close. It does not tell -0.0 from 0.0, so the sign of a zero is left open.
    for (const auto& c : cases)
        EXPECT_EQ(sg_RoundTo(c.decimals, c.value), c.expected)
            << c.edge << ": sg_RoundTo(" << c.decimals << ", " << c.value << ")";
}

namespace {

// The rounding a reader of the stored value's every digit would do: the value's exact decimal
// expansion, cut at the places, an exact half to the even digit.
double roundedByItsDigits(int places, double value) {
    // Room for the largest double: 309 digits, the point, 1080 decimals and the terminator make
    // 1391. No double needs more than 1074 decimals, so a printf that prints exactly gives the
    // whole value.
    char buf[1500];
    std::snprintf(buf, sizeof buf, "%.1080f", std::fabs(value));
    std::string s(buf);
    const size_t dot = s.find('.');
    std::string kept = s.substr(0, dot) + s.substr(dot + 1, size_t(places));
    const std::string tail = s.substr(dot + 1 + size_t(places));
    const bool half = tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;
    // Above a half goes up, and an exact half only when the last kept digit is odd. For 0.375 at
    // two places, kept is 037 and the tail 5000..., so the odd 7 becomes 8 and the result 0.38.
    if (tail[0] > '5' || (tail[0] == '5' && (!half || (kept.back() - '0') % 2 == 1))) {
        // Trailing nines turn to zeros and the digit before them rises. When all are nines a 1 is
        // put in front: 99.995 at two places keeps 9999, which becomes 0000 and then 10000, read
        // as 100.00.
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    // Counting from the right keeps the point in place even when the carry has added a digit in
    // front.
    if (places > 0) kept.insert(kept.size() - size_t(places), ".");
    const double r = std::strtod(kept.c_str(), nullptr);
    return r == 0 ? 0.0 : (value < 0 ? -r : r);
}

}  // namespace

TEST(RoundTo, AtAndBesideEveryTie) {
    // Exact halves and the doubles just either side of them, for several places and sizes: the
    // quick path must never decide a case that only the exact digits can.
    struct Case {
        int places;
        // Some of these only look like ties in decimal, such as 2.675. The value
        // 4503599627370495.5 is 2^52 - 0.5, and from 2^52 upwards doubles hold no fractions.
        double tie;
        const char* edge;
    } cases[] = {
        {2, 0.125, "half, even below"},
        {2, 0.375, "half, odd below"},
        {0, 0.5, "half of a unit"},
        {0, 2.5, "half, even below"},
        {0, 3.5, "half, odd below"},
        {1, 0.25, "half at one place"},
        {3, 1.0625, "half at three places"},
        {2, 1024.125, "larger half"},
        {2, 1e12 + 0.125, "near the end of the quick path"},
        {0, 4503599627370495.5, "the last half a double holds"},
        {2, 2.675, "decimal half stored below"},
        {2, 1.235, "decimal half stored above"},
        {2, 99.995, "decimal half with carry"},
        {4, 1.00005, "decimal half at four places"},
        {20, 0.1, "twenty places"},
        {2, 5e-324, "smallest double"},
    };
    for (const auto& c : cases) {
        // The value, its neighbour on either side, and the negatives of the value and of the
        // neighbour nearer zero: one step in the last bit must be enough to settle the direction.
        for (double v : {c.tie, std::nextafter(c.tie, 0.0), std::nextafter(c.tie, 1e300), -c.tie,
                         -std::nextafter(c.tie, 0.0)})
            EXPECT_EQ(sg_RoundTo(c.places, v), roundedByItsDigits(c.places, v))
                << c.edge << ": sg_RoundTo(" << c.places << ", " << std::setprecision(17) << v
                << ")";
    }
}

TEST(RoundTo, AmountsOfEveryCentAndMill) {
    // Every amount of three decimals up to 5 (a tenth of them ties at two places) and its
    // neighbours, as a price change computes them.
    int wrong = 0;
    // 5001 amounts, five values from each and three place counts make 75,015 comparisons. The
    // counter limits the printed failures to the first four, while the total is still checked
    // below.
    for (int mills = 0; mills <= 5000; ++mills) {
        const double a = mills / 1000.0;
        for (double v : {a, std::nextafter(a, 0.0), std::nextafter(a, 1e9), a * 1.15, a / 12})
            for (int places : {0, 2, 3})
                if (sg_RoundTo(places, v) != roundedByItsDigits(places, v) && ++wrong < 5)
                    ADD_FAILURE() << "sg_RoundTo(" << places << ", " << std::setprecision(17) << v
                                  << ")";
    }
    EXPECT_EQ(wrong, 0);
}

TEST(RoundTo, MoreThanTwentyDecimalsIsAnError) {
    // The limit is on the size of the number, whatever its sign: -20 is accepted and -21 refused.
    EXPECT_THROW(sg_RoundTo(21, 1.0), std::out_of_range);
    EXPECT_THROW(sg_RoundTo(-21, 1.0), std::out_of_range);
    EXPECT_NO_THROW(sg_RoundTo(-20, 1.0));
}

// ---- Price endings ---------------------------------------------------------------------------

TEST(RoundPrice, EveryRuleOfThePriceEndings) {
    struct Case {
        // The rule must match as written: ' 1', '10' or 'A' leave the price alone, and so do the
        // zero and negative prices under valid rules.
        const char* rule;
        // Cents are those of the amount as written: 0.29 times 100 is 28.999999999999996 in
        // doubles, and truncating that would read 28. A fraction of a cent is carried along:
        // 12.345 gains 0.995 under rule 1 and gives 13.34, and gains 0.05 under rule 4, as 12.35
        // does.
        double price;
        // The result can be lower than the price: rule 3 turns 12.30 into 12.29, and rules 8 and 9
        // bring a price above .90 back down to it.
        double expected;
        const char* edge;
    } cases[] = {
        {"1", 12.00, 12.00, "whole unit stays"},
        {"1", 12.01, 13.00, "up to the next unit"},
        {"1", 12.99, 13.00, "up to the next unit"},
        {"2", 12.35, 12.35, "five cents stay"},
        {"2", 12.30, 12.30, "ten cents stay"},
        {"2", 12.31, 12.40, "up to the next ten"},
        {"3", 12.30, 12.29, "whole ten goes one cent down"},
        {"3", 12.00, 11.99, "whole unit goes one cent down"},
        {"3", 12.34, 12.39, "up to the next 9"},
        {"3", 12.39, 12.39, "ending in 9 stays"},
        {"4", 12.35, 12.40, "five cents go up"},
        {"4", 12.30, 12.30, "ten cents stay"},
        {"4", 12.31, 12.40, "up to the next ten"},
        {"5", 12.10, 12.49, "below fifty to .49"},
        {"5", 12.49, 12.49, ".49 stays"},
        {"5", 12.50, 12.99, "fifty and above to .99"},
        {"6", 12.00, 12.50, "whole unit to .50"},
        {"6", 12.49, 12.50, "below fifty to .50"},
        {"6", 12.50, 13.00, "fifty up to the next unit"},
        {"6", 12.60, 13.00, "above fifty up to the next unit"},
        {"7", 12.00, 12.99, "to .99"},
        {"7", 12.99, 12.99, ".99 stays"},
        {"8", 12.20, 12.40, "below forty to .40"},
        {"8", 12.40, 12.90, "forty to .90"},
        {"8", 12.95, 12.90, "above ninety down to .90"},
        {"9", 12.10, 12.90, "to .90"},
        {"9", 12.99, 12.90, "above ninety down to .90"},
        {"1", 0.05, 1.00, "below ten cents: c and d are both 5"},
        {"2", 0.05, 0.05, "below ten cents: d is 5"},
        {"1", 12.345, 13.34, "fraction of a cent: c is one half"},
        {"2", 12.345, 12.345, "fraction of a cent: d is 5"},
        {"4", 12.345, 12.395, "fraction of a cent: d is 5"},
        {"1", 1.15, 2.00, "cents read as written, not as binary noise"},
        {"7", 0.29, 0.99, "cents read as written, not as binary noise"},
        {" 1", 12.01, 12.01, "rule is not trimmed"},
        {"", 12.01, 12.01, "no rule"},
        {"0", 12.01, 12.01, "rule 0"},
        {"10", 12.01, 12.01, "two characters"},
        {"A", 12.01, 12.01, "not a digit"},
        {"1", 0.0, 0.0, "price of 0"},
        {"7", -5.10, -5.10, "negative price"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sg_RoundPrice(QString::fromLatin1(c.rule), c.price), c.expected)
            << c.edge << ": rule '" << c.rule << "' on " << c.price;
}

// ---- Module parameters and tax rates on the branch database ----------------------------------

class ParamsOnBranch : public ::testing::Test {
  protected:
    void SetUp() override {
        site.data.Connect_Branch_Vorelan();
        // ParamNo 1 exists for branch 002 and for the empty branch, and SVR 100 for the empty
        // branch and 003, so a lookup that fell back from branch to company would return a value
        // where none is expected.
        site.exec(Role::Branch,
                  "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) VALUES "
                  "('01', '002', '', '1', 'WH01'),"
                  "('01', '', '', '1', '15'),"
                  "('01', '', '', '27', ' Y '),"
                  "('01', '002', '', '62', ''),"
                  "('01', '', 'SVR', '100', '30'),"
                  "('01', '003', 'SVR', '100', '45'),"
                  "('02', '002', 'SYS', '222', 'Y');"
                  "INSERT INTO SYSTAX (TAXCODE, TAXRATE) VALUES ('VAT', 15), ('ZERO', 0), "
                  "('HALF', 7.5);");
    }
    testsupport::TestSite site;
};

TEST_F(ParamsOnBranch, ParameterOfExactlyThatCompanyBranchAndModule) {
    struct Case {
        const char* co;
        const char* br;
        const char* mod;
        const char* no;
        const char* v;
    } cases[] = {
        {"01", "002", "", "1", "WH01"},   // the branch's own row
        {"01", "", "", "1", "15"},        // the company row, read with an empty branch
        {"01", "", "", "27", " Y "},      // returned as stored; trimming is the caller's
        {"01", "002", "", "62", ""},      // row with an empty value
        {"01", "002", "", "99", ""},      // no row
        {"01", "002", "SVR", "100", ""},  // only the company's empty-branch row exists
        {"01", "003", "SVR", "100", "45"},
        {"02", "002", "SYS", "222", "Y"},
        {"02", "002", "", "222", ""},           // an empty module code is a key of its own
        {"01", "002", "", "1' OR '1'='1", ""},  // quotes stay inside the value
    };
    // An empty result means either no row or a row with an empty value; the return value does not
    // tell them apart.
    for (const auto& c : cases)
        EXPECT_EQ(GetModuleParameter(c.co, c.br, c.mod, c.no).toStdString(), c.v)
            << c.co << "/" << c.br << "/" << c.mod << "/" << c.no;
}

TEST_F(ParamsOnBranch, ATickReadsEachParameterOnceAndTheNextTickAfresh) {
    {
        // While this object lives, a parameter read once keeps its value, whatever happens to the
        // table. The inner block ends it, so the last read sees the update.
        const ParameterTickScope tick;
        EXPECT_EQ(GetModuleParameter("01", "002", "", "1"), "WH01");
        site.exec(
            Role::Branch,
            "UPDATE SYSParameter SET ParamValue = 'WH02' WHERE ParamNo = '1' AND Branch = '002'");
        EXPECT_EQ(GetModuleParameter("01", "002", "", "1"), "WH01");
        EXPECT_EQ(GetModuleParameter("01", "", "", "1"), "15");  // another key is read
    }
    EXPECT_EQ(GetModuleParameter("01", "002", "", "1"), "WH02");
}

TEST_F(ParamsOnBranch, UnreadableParameterTableIsAFailureNotAnEmptyValue) {
    site.exec(Role::Branch, "DROP TABLE SYSParameter");
    try {
        GetModuleParameter("01", "002", "", "134");
        FAIL() << "a read error must not look like a missing parameter";
    } catch (const db::EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith("SQL Error on Table: SYSParameter\r"))
            << e.message().toStdString();
    }
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_TRUE(logLines().last().contains("] [SysVoz] Error reading GetModuleParameter\r\r"));
    // The failure travels by exception and log; the global message stays empty.
    EXPECT_TRUE(sErrorMsg.isEmpty());
}

TEST_F(ParamsOnBranch, TaxRateByCode) {
    EXPECT_EQ(sg_GetTaxRate("VAT"), 15.0);
    EXPECT_EQ(sg_GetTaxRate("HALF"), 7.5);
    EXPECT_EQ(sg_GetTaxRate("ZERO"), 0.0);
    // An unknown code gives the same 0 as a zero-rated one. The quote in the next code must stay
    // inside the value, since a broken statement would throw instead.
    EXPECT_EQ(sg_GetTaxRate("NONE"), 0.0);
    EXPECT_EQ(sg_GetTaxRate("V'AT"), 0.0);
}

TEST_F(ParamsOnBranch, UnreadableTaxTableIsAFailureNotARateOfZero) {
    site.exec(Role::Branch, "DROP TABLE SYSTAX");
    EXPECT_THROW(sg_GetTaxRate("VAT"), db::EDatabaseError);
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_TRUE(logLines().last().contains("] [SysVoz] Error Reading SysTax \r\r"));
}
