/*
 * Checks the copying of creditor rebates from head office to the branch: whole agreements spread
 * over six tables, and scale rows on their own. An agreement (CRDXA) replaces what the branch
 * holds under the rebate number, and a failure must leave the old agreement complete. Scale rows
 * (CRDRS) are instead matched one by one by sequence number, and CRDRSD removes those that head
 * office has dropped. The helpers seed either side with the same shape of data, and the branch is
 * then summed up in one string, so a missing or surplus row shows in a single comparison.
 */
#include "creditors/CrdSite.h"

using namespace crdtest;

namespace {

// Builds rebate agreements on either side and condenses the branch's tables into strings that a
// test can compare whole.
class CrdRebates : public CrdSite {
  protected:
    // Agreement 7 of account SUP1, sub-account S1, with `scales` scale rows.
    void agreement(Role r, const QString& sub, const QString& desc, int scales) {
        site.insertRow(r, "CRDRebateMst",
                       {{"CO", "01"},
                        {"Account", "SUP1"},
                        {"SubAccount", sub},
                        {"RebateNo", "7"},
                        {"Description", desc},
                        {"FromDate", "2027/01/01"},
                        {"ToDate", "2027/12/31"},
                        {"STATUS", "A"}});
        // Two detail lines whatever the number of scales, so the expected CRDRebateDet count is 2
        // throughout.
        for (const char* seq : {"1", "2"})
            site.insertRow(r, "CRDRebateDet",
                           {{"CO", "01"},
                            {"Account", "SUP1"},
                            {"SubAccount", sub},
                            {"RebateNo", "7"},
                            {"SeqNo", seq},
                            {"RebatePerc", "2.5"},
                            {"Description", desc}});
        // The branch, product and department rows, like the scales, carry no account or
        // sub-account: the rebate number alone ties them to the agreement.
        site.insertRow(r, "CRDRebateBrch",
                       {{"CO", "01"}, {"RebateNo", "7"}, {"SeqNo", "1"}, {"Branch", "002"}});
        site.insertRow(r, "CRDRebateProd",
                       {{"CO", "01"},
                        {"RebateNo", "7"},
                        {"SeqNo", "1"},
                        {"StockCode", "ST1"},
                        {"Units", "6"}});
        site.insertRow(r, "CRDRebateDept",
                       {{"CO", "01"}, {"RebateNo", "7"}, {"SeqNo", "1"}, {"DeptCode", "D1"}});
        // Row i starts at i * 1000 with i * 0.5 percent, so two scales give 1000 at 0.5 and 2000
        // at 1. With scales 0 none are written.
        for (int i = 1; i <= scales; ++i) scale(r, "7", i, i * 1000.0, i * 0.5);
    }
    // No record number is given, so the order of the calls decides it; the tests that compare
    // RecID rely on that.
    void scale(Role r, const QString& number, int seq, double from, double perc) {
        site.insertRow(r, "CRDRebateScale",
                       {{"CO", "01"},
                        {"RebateNo", number},
                        {"SeqNo", QString::number(seq)},
                        {"FromAmount", QString::number(from)},
                        {"RebatePerc", QString::number(perc)},
                        {"DTOUser", "HQUSER"}});
    }
    // "table:rows" of the agreement's six tables at the branch.
    QString branchAgreement() {
        // Counts by rebate number without looking at the sub-account, so rows left over from
        // another sub-account are counted too.
        QStringList out;
        for (const char* t : {"CRDRebateMst", "CRDRebateDet", "CRDRebateBrch", "CRDRebateProd",
                              "CRDRebateDept", "CRDRebateScale"})
            out << QString("%1:%2").arg(t).arg(site.count(Role::Branch, t, "RebateNo = 7"));
        return out.join(' ');
    }
    // "RecID|SeqNo|FromAmount|RebatePerc" of the branch scale of rebate 7, by record number.
    QString branchScale() {
        // The inner select fixes the order before the rows are joined. Without rows group_concat
        // yields null, which the tests expect to read back as an empty string.
        return site.scalar(Role::Branch,
                           "SELECT group_concat(x, ',') FROM (SELECT RecID || '|' || SeqNo || "
                           "'|' || FromAmount || '|' || RebatePerc AS x FROM CRDRebateScale "
                           "WHERE RebateNo = 7 ORDER BY RecID)");
    }
    // DocNo carries the rebate number here, whereas the scale codes take it from Text1.
    qint64 runAgreement() {
        return run("CRDXA", {{"Account", "SUP1"}, {"SubAccount", "S1"}, {"DocNo", "7"}});
    }
};

}  // namespace

// The branch starts with three scales and head office has two, so a copy that merely updated or
// added rows would leave the third behind and the count would be wrong.
TEST_F(CrdRebates, AgreementIsReplacedWholeOverItsSixTables) {
    agreement(Role::Branch, "S0", "Old terms", 3);  // another sub-account: replaced too
    scale(Role::Branch, "8", 1, 5, 1);              // another rebate number stays
    agreement(Role::HQ, "S1", "New terms", 2);
    const qint64 id = runAgreement();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(branchAgreement(),
              "CRDRebateMst:1 CRDRebateDet:2 CRDRebateBrch:1 CRDRebateProd:1 CRDRebateDept:1 "
              "CRDRebateScale:2");
    // The header has moved from S0 to S1: the old one is found by its number and replaced, not
    // kept beside the new one.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT SubAccount || '|' || Description || '|' || "
                          "FromDate FROM CRDRebateMst"),
              "S1|New terms|2027/01/01");
    EXPECT_EQ(site.count(Role::Branch, "CRDRebateDet",
                         "Description = 'New terms' AND "
                         "RebatePerc = 2.5"),
              2);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT Units FROM CRDRebateProd"), "6");
    EXPECT_EQ(site.count(Role::Branch, "CRDRebateScale", "RebateNo = 8"), 1);
}

// Head office holding the agreement's header twice: the branch gets the first, once, and every
// detail line.
TEST_F(CrdRebates, OfAHeaderHeadOfficeHoldsTwiceTheFirstIsCopied) {
    agreement(Role::HQ, "S1", "New terms", 1);
    site.insertRow(Role::HQ, "CRDRebateMst",
                   {{"CO", "01"},
                    {"Account", "SUP1"},
                    {"SubAccount", "S1"},
                    {"RebateNo", "7"},
                    {"Description", "Second header"}});
    const qint64 id = runAgreement();
    EXPECT_EQ(site.triggerStatus(id), "9");
    // The whole list is compared, so a second header at the branch would fail the test just as the
    // wrong one would.
    EXPECT_EQ(site.rows(Role::Branch, "SELECT Description FROM CRDRebateMst"),
              QStringList{"New terms"});
    EXPECT_EQ(site.rows(Role::Branch, "SELECT SeqNo FROM CRDRebateDet ORDER BY SeqNo"),
              (QStringList{"1", "2"}));
}

namespace {

// One way for an agreement to fail: its header is missing, a head-office table cannot be read, or
// the branch refuses a row while writing.
struct AgreementFailure {
    const char* name;
    const char* dropAtHeadOffice;  // "" : none
    bool refuseScale;
    bool headerAtHeadOffice;
    const char* message;  // the start of the row's message
};

void PrintTo(const AgreementFailure& c, std::ostream* os) { *os << c.name; }

class CrdAgreementFailures : public CrdRebates,
                             public ::testing::WithParamInterface<AgreementFailure> {};

}  // namespace

// Replacing means deleting first, so a failure at any of these points must not leave the branch
// with the old agreement gone or half of the new one in place.
TEST_P(CrdAgreementFailures, FailTheRowAndKeepTheBranchsAgreement) {
    const AgreementFailure& c = GetParam();
    // Three old scales against two new ones, so the count of 3 below can come only from the old
    // agreement.
    agreement(Role::Branch, "S1", "Old terms", 3);
    if (c.headerAtHeadOffice) agreement(Role::HQ, "S1", "New terms", 2);
    if (*c.dropAtHeadOffice) site.exec(Role::HQ, QString("DROP TABLE ") + c.dropAtHeadOffice);
    // Set up after the branch has been seeded, as the old agreement has a row with sequence 2
    // itself and would be refused too.
    if (c.refuseScale) refuseWhen("CRDRebateScale", "NEW.SeqNo = 2");
    const qint64 id = runAgreement();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(c.message))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branchAgreement(),
              "CRDRebateMst:1 CRDRebateDet:2 CRDRebateBrch:1 CRDRebateProd:1 CRDRebateDept:1 "
              "CRDRebateScale:3");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT Description FROM CRDRebateMst"), "Old terms");
}

// The header cases keep two things apart: a table that can be read but lacks the agreement, and
// one that cannot be read at all. The department case fails on a later table, after the header has
// been found.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrdAgreementFailures,
    ::testing::Values(
        AgreementFailure{"HeaderMissing", "", false, false,
                         "SysCrdRebates(SysCrdRebates): Source Rebate Header NOT FOUND : [01] - "
                         "SUP1-S1-7"},
        AgreementFailure{"HeaderReadError", "CRDRebateMst", false, true,
                         "SQL Error Source Reading CRDRebateMst : \r"},
        AgreementFailure{"DepartmentReadError", "CRDRebateDept", false, true,
                         "VEZO ERROR - Reading CRDRebateDept : \rAccount : SUP1 - Rebate No.: 7"},
        AgreementFailure{"RefusedScaleRow", "", true, true,
                         "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrdRebates, ScaleRowsAreMatchedBySequenceNumber) {
    scale(Role::Branch, "7", 3, 1, 1);  // the lowest record number holds sequence 3
    scale(Role::Branch, "7", 1, 1, 1);
    scale(Role::HQ, "7", 1, 100, 1.5);
    scale(Role::HQ, "7", 2, 200, 2.5);
    scale(Role::HQ, "7", 3, 300, 3.5);
    const qint64 id = run("CRDRS", {{"Text1", "7"}});
    EXPECT_EQ(site.triggerStatus(id), "9");
    // Traced by record: record 1 keeps sequence 3 and takes 300 at 3.5, record 2 keeps sequence 1
    // and takes 100 at 1.5, and sequence 2, which the branch lacked, is added as record 3.
    // Matching by position would have put sequence 1 into record 1.
    EXPECT_EQ(branchScale(), "1|3|300|3.5,2|1|100|1.5,3|2|200|2.5");
    EXPECT_EQ(site.count(Role::Branch, "CRDRebateScale", "DTOUser = 'HQUSER'"), 3);
}

TEST_F(CrdRebates, ScaleRemovalDeletesTheSequencesHeadOfficeNoLongerHolds) {
    // Inserted in order, so record numbers and sequences are the same here: 1, 2 and 3.
    for (int seq : {1, 2, 3}) scale(Role::Branch, "7", seq, seq, 1);
    scale(Role::HQ, "7", 1, 1, 1);
    scale(Role::HQ, "7", 3, 3, 1);
    EXPECT_EQ(site.triggerStatus(run("CRDRSD", {{"Text1", "7"}})), "9");
    // Sequence 2 alone is gone; the others keep their record numbers, so they were not deleted and
    // written again.
    EXPECT_EQ(branchScale(), "1|1|1|1,3|3|3|1");

    // Head office without the number holds none of its sequences: the branch's rows go too,
    // those of other numbers stay.
    site.exec(Role::HQ, "DELETE FROM CRDRebateScale");
    scale(Role::Branch, "8", 1, 1, 1);
    EXPECT_EQ(site.triggerStatus(run("CRDRSD", {{"Text1", "7"}})), "9");
    EXPECT_EQ(branchScale(), "");
    EXPECT_EQ(site.count(Role::Branch, "CRDRebateScale", "RebateNo = 8"), 1);
}

// A failed read must not be taken for an empty scale. The trigger row names the rebate, and the
// log names the table.
TEST_F(CrdRebates, ScaleReadErrorFailsTheRowAndKeepsTheScale) {
    scale(Role::Branch, "7", 1, 1, 1);
    site.exec(Role::HQ, "DROP TABLE CRDRebateScale");
    const qint64 id = run("CRDRS", {{"Text1", "7"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "ERROR - For Scale Rebates : 7");
    EXPECT_EQ(branchScale(), "1|1|1|1");
    EXPECT_TRUE(logged("SQL Error Reading Source Table : CRDRebateScale : "));
}

// A rebate number that is no number: SQL Server fails the read of the number column, so the
// row fails, and never reads as a number head office lacks.
TEST_F(CrdRebates, ARebateNumberThatIsNoNumberFailsTheRow) {
    // A row that must survive: were "A" read as a number without scales, the trigger row would end
    // with "9" instead of failing.
    scale(Role::Branch, "7", 1, 1, 1);
    const qint64 id = run("CRDRS", {{"Text1", "A"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "ERROR - For Scale Rebates : A");
    EXPECT_TRUE(
        logged("SQL Error Reading Source Table : CRDRebateScale : Conversion failed when "
               "converting the varchar value to data type int."));
    EXPECT_EQ(branchScale(), "1|1|1|1");
}
