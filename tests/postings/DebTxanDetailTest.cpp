/*
 * Fills a TDebTxanDetail with one allocation, calls GenerateSQL and checks the pair of inserts it
 * builds, either by running them on a test branch database or by looking at their text. The first
 * insert is the allocation as given; the second is its mirror, with the paying and settled
 * documents changed over and the debit or credit mark set anew. Prepare has to come before the
 * fields are set, because it clears them. A result of "0" means the statements were built, and
 * other results start with the number of a failed check.
 */
#include <gtest/gtest.h>

#include "postings/vtDebTxanDetail.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using vtDebTxanDetail::TDebTxanDetail;

namespace {

// A complete allocation that passes the checks, which the tests then alter. Most values differ
// from each other so that two columns changed over would show, and the apostrophe in O'Hara tests
// the quoting. The DTO stamps are left as Prepare sets them.
void allocation(TDebTxanDetail& d) {
    d.Prepare();
    d.zCO = "01";
    d.zBranch = "002";
    d.zAccount = "ACC1";
    d.zSourceBranch = "003";
    d.zTranDate = "2026/12/10";
    d.zSourceTxTp = "DEBPMT";
    d.zSourceDocNo = "P1";
    d.zTxTp = "POSASL";
    d.zDocNo = "D1";
    d.zReference = "O'Hara";
    d.zDetails = "Part payment";
    d.zDrCr = "C";
    d.zStatus = "A";
    d.zDocDate = "2026/11/20";
    d.zAmount = 40.5;
    d.zVATAmount = 4.97;
    d.zDiscount = 1.25;
    d.zDiscVATAmount = 0.16;
    d.zGLTrace = 77;
}

// The inner query orders by RecID, so the allocation comes before its mirror. A NULL in one column
// would make that whole row NULL, and group_concat would skip it.
QString rows(TestSite& site) {
    return site.scalar(
        Role::Branch,
        "SELECT group_concat(r, '/') FROM (SELECT CO || '|' || Branch || '|' || Account || '|' || "
        "SourceBranch || '|' || TranDate || '|' || SourceTxTp || '|' || SourceDocNo || '|' || "
        "TxTp || '|' || DocNo || '|' || Reference || '|' || Details || '|' || Amount || '|' || "
        "VATAmount || '|' || Discount || '|' || DiscVATAmount || '|' || DrCr || '|' || Status "
        "|| '|' || GLTrace || '|' || DocDate AS r FROM DebTxanDetail ORDER BY RecID)");
}

TEST(DebTxanDetail, AnAllocationIsWrittenAsItsRowAndTheMirrorFromTheSettledDocument) {
    TestSite site;
    TDebTxanDetail d;
    allocation(d);
    ASSERT_EQ(d.GenerateSQL(), "0");
    ASSERT_EQ(d.zBulkSQL.size(), 2);
    EXPECT_EQ(d.zReturnSQL, d.zBulkSQL.join("\r\n") + "\r\n");
    EXPECT_TRUE(d.zBulkSQL[0].startsWith(
        "INSERT INTO DebTxanDetail ( [CO], [Branch], [Account], [SourceBranch], [TranDate], "
        "[SourceTxTp], [SourceDocNo], [TxTp], [DocNo], [Reference], [Details], [Amount], "
        "[VATAmount], [Discount], [DiscVATAmount], [DrCr], [Status], [GLTrace], [DocDate], "
        "[DTODate], [DTOTime], [DTOUser], [DTOMacID] ) VALUES ( '01','002','ACC1'"));
    // The order of the run sets the RecIDs, and so the order in which rows() lists the pair.
    for (const QString& statement : d.zBulkSQL) site.exec(Role::Branch, statement);

    // In the mirror DEBPMT P1 and POSASL D1 trade places and C becomes D. The source branch, both
    // dates and the amounts stay the same, with no change of sign.
    EXPECT_EQ(rows(site),
              "01|002|ACC1|003|2026/12/10|DEBPMT|P1|POSASL|D1|O'Hara|Part "
              "payment|40.5|4.97|1.25|0.16|C|A|77|2026/11/20/"
              "01|002|ACC1|003|2026/12/10|POSASL|D1|DEBPMT|P1|O'Hara|Part "
              "payment|40.5|4.97|1.25|0.16|D|A|77|2026/11/20");
}

TEST(DebTxanDetail, TheMirrorIsADebitOnlyForACredit) {
    const struct {
        const char* drCr;
        const char* mirror;
    } cases[] = {{"C", "'D'"}, {"D", "'C'"}, {"", "'C'"}, {"X", "'C'"}};
    for (const auto& c : cases) {
        TDebTxanDetail d;
        allocation(d);
        d.zDrCr = c.drCr;
        ASSERT_EQ(d.GenerateSQL(), "0") << c.drCr;
        // DrCr comes just before Status in the column list, so the mark is looked for together
        // with the 'A' after it. A mark alone could match some other value.
        const QString drCrThenStatus = QString("'%1','A'").arg(c.drCr);
        EXPECT_TRUE(d.zBulkSQL[0].contains(drCrThenStatus)) << c.drCr;
        EXPECT_TRUE(d.zBulkSQL[1].contains(QString(c.mirror) + ",'A'")) << c.drCr;
    }
}

// The checks do not stop at the first failure, and a later one replaces the result of an earlier
// one. A blank company together with a blank type therefore reports 7.
TEST(DebTxanDetail, TheLastFailingCheckIsReportedAndNothingIsBuilt) {
    const struct {
        const char* name;
        void (*spoil)(TDebTxanDetail&);
        const char* result;
    } cases[] = {
        {"amount 0 and no document",
         [](TDebTxanDetail& d) {
             d.zAmount = 0;
             d.zDocNo = " ";
         },
         "8 - Allocation Amount is Zero"},
        {"no company and no type",
         [](TDebTxanDetail& d) {
             d.zCO = "";
             d.zTxTp = "";
         },
         "7 - Transaction Type is Blank"},
        {"no branch", [](TDebTxanDetail& d) { d.zBranch = ""; }, "2 - Branch Code is Blank"},
        {"no account", [](TDebTxanDetail& d) { d.zAccount = ""; },
         "3 - Debtor Account Code is Blank"},
        {"no paying document", [](TDebTxanDetail& d) { d.zSourceDocNo = ""; },
         "4 - Source Document Number is Blank"},
        {"no paying type", [](TDebTxanDetail& d) { d.zSourceTxTp = ""; },
         "5 - Source Txan Type is Blank"},
        {"no settled document", [](TDebTxanDetail& d) { d.zDocNo = ""; },
         "6 - Document Number is Blank"},
    };
    for (const auto& c : cases) {
        TDebTxanDetail d;
        allocation(d);
        // Spoiled after the allocation is complete, so the fields named in the case are the only
        // bad ones.
        c.spoil(d);
        EXPECT_EQ(d.GenerateSQL(), c.result) << c.name;
        EXPECT_TRUE(d.zReturnSQL.isEmpty()) << c.name;
        EXPECT_TRUE(d.zBulkSQL.isEmpty()) << c.name;
    }
}

TEST(DebTxanDetail, BlankStampsTakeTheDefaultsOnBothRows) {
    TestSite site;
    // The clock is fixed before the statements are built, which makes the default date and time
    // exact. The hour 9 must come out as 09.
    site.setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)));
    TDebTxanDetail d;
    allocation(d);
    ASSERT_EQ(d.GenerateSQL(), "0");
    for (const QString& statement : d.zBulkSQL) site.exec(Role::Branch, statement);
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT group_concat(DTODate || '|' || DTOTime || '|' || DTOUser || '|' "
                          "|| DTOMacID, '/') FROM DebTxanDetail"),
              "2026/12/16|09:05:07|SYSTEM|00000000/2026/12/16|09:05:07|SYSTEM|00000000");
}

TEST(DebTxanDetail, ASecondAllocationHoldsOnlyItsOwnPair) {
    TDebTxanDetail d;
    allocation(d);
    ASSERT_EQ(d.GenerateSQL(), "0");
    // Uses the same object again: the Prepare inside allocation() must drop the first pair, or D1
    // would turn up in the second result.
    allocation(d);
    d.zDocNo = "D2";
    ASSERT_EQ(d.GenerateSQL(), "0");
    EXPECT_EQ(d.zBulkSQL.size(), 2);
    EXPECT_FALSE(d.zReturnSQL.contains("'D1'"));
    // Once as DocNo in the allocation and once as SourceDocNo in the mirror.
    EXPECT_EQ(d.zReturnSQL.count("'D2'"), 2);
    // Prepare clears the data but keeps the last outcome.
    d.zAmount = 0;
    EXPECT_EQ(d.GenerateSQL(), "8 - Allocation Amount is Zero");
    d.Prepare();
    // zErrorCode holds just the number that the returned message starts with.
    EXPECT_EQ(d.zErrorCode, "8");
    EXPECT_TRUE(d.zCO.isEmpty() && d.zReturnSQL.isEmpty() && d.zAmount == 0 && d.zGLTrace == 0);
}

}  // namespace
