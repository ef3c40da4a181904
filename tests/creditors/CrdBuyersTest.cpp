/*
 * Checks the copies of head buyers and buyers from head office to the branch. CRDHBY replaces both
 * tables and CRDBUY the buyers alone, in either case for company 01 only. The fixture fills both
 * databases with rows whose values derive from their codes, and branchBuyers flattens the result
 * to one text for comparison. The failure table then runs both triggers against missing source
 * tables and refused inserts, and expects the old rows back.
 */
#include "creditors/CrdSite.h"

using namespace crdtest;

namespace {

class CrdBuyers : public CrdSite {
  protected:
    void headBuyer(Role r, const QString& co, const QString& code) {
        site.insertRow(r, "CRDBuyerHdr",
                       {{"CO", co}, {"HeadBuyerCode", code}, {"HeadBuyerName", "Head " + code}});
    }
    void buyer(Role r, const QString& co, const QString& code, const QString& head) {
        site.insertRow(r, "CrdBuyers",
                       {{"CO", co},
                        {"BuyerCode", code},
                        {"BuyerName", "O'Hara " + code},
                        {"BuyerType", "B"},
                        {"HeadBuyerCode", head},
                        {"EMail", code.toLower() + "@example.com"},
                        {"UserCode", "U" + code}});
    }
    // "code|head|e-mail|user" of the company's branch buyers, in record order.
    QString branchBuyers(const QString& co = "01") {
        // The inner query sorts by RecID before the values are joined. With no rows group_concat
        // gives NULL, which the tests read as an empty text.
        return site.scalar(Role::Branch,
                           "SELECT group_concat(x, ',') FROM (SELECT BuyerCode || '|' || "
                           "HeadBuyerCode || '|' || EMail || '|' || UserCode AS x FROM CrdBuyers "
                           "WHERE CO = '" +
                               co + "' ORDER BY RecID)");
    }
    // The branch's old head buyer and buyer, and a buyer of another company.
    void branchRows() {
        headBuyer(Role::Branch, "01", "OLDH");
        buyer(Role::Branch, "01", "OLD", "OLDH");
        // Company 02 acts as the control: a delete that forgot the company would remove this row.
        buyer(Role::Branch, "02", "OTHER", "X");
    }
};

}  // namespace

TEST_F(CrdBuyers, HeadBuyersReplaceHeadBuyersAndBuyersKeepingTheirEMail) {
    branchRows();
    headBuyer(Role::HQ, "01", "H1");
    headBuyer(Role::HQ, "01", "H2");
    buyer(Role::HQ, "01", "B1", "H1");
    buyer(Role::HQ, "01", "B2", "H2");
    // HQ2 belongs to another company and must not reach the branch; the last check of this test
    // would show it beside OTHER.
    buyer(Role::HQ, "02", "HQ2", "H9");
    const qint64 id = run("CRDHBY");
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT group_concat(HeadBuyerCode || '|' || "
                          "HeadBuyerName, ',') FROM CRDBuyerHdr"),
              "H1|Head H1,H2|Head H2");
    EXPECT_EQ(branchBuyers(), "B1|H1|b1@example.com|UB1,B2|H2|b2@example.com|UB2");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT BuyerName FROM CrdBuyers WHERE BuyerCode = 'B1'"),
              "O'Hara B1");
    EXPECT_EQ(branchBuyers("02"), "OTHER|X|other@example.com|UOTHER");
}

TEST_F(CrdBuyers, BuyersAreReplacedAndHeadOfficeWithoutBuyersLeavesNone) {
    branchRows();
    buyer(Role::HQ, "01", "B1", "H1");
    EXPECT_EQ(site.triggerStatus(run("CRDBUY")), "9");
    EXPECT_EQ(branchBuyers(), "B1|H1|b1@example.com|UB1");
    EXPECT_EQ(site.count(Role::Branch, "CRDBuyerHdr"), 1);  // the head buyers are not touched

    // The second run meets an empty source and still ends with 9: here no buyers at head office
    // means no buyers at the branch, so the B1 of the first run goes.
    site.exec(Role::HQ, "DELETE FROM CrdBuyers");
    EXPECT_EQ(site.triggerStatus(run("CRDBUY")), "9");
    EXPECT_EQ(branchBuyers(), "");
    EXPECT_EQ(branchBuyers("02"), "OTHER|X|other@example.com|UOTHER");
}

namespace {

struct FailureCase {
    const char* name;
    const char* txTp;
    const char* dropAtHeadOffice;  // "" : none
    bool refuseBuyers;
    const char* message;  // the start of the row's message
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring a second Test base.
class CrdBuyerFailures : public CrdBuyers, public ::testing::WithParamInterface<FailureCase> {};

}  // namespace

// The old rows must survive whether the failure comes while reading or while writing. In
// HeadBuyersRefusedBuyer the refusal hits CrdBuyers, yet OLDH must still be in CRDBuyerHdr, so
// both replacements have to be undone together.
TEST_P(CrdBuyerFailures, FailTheRowAndKeepTheBranchRows) {
    const FailureCase& c = GetParam();
    branchRows();
    headBuyer(Role::HQ, "01", "H1");
    buyer(Role::HQ, "01", "B1", "H1");
    // The table is dropped only after the rows are in, since the inserts above need it.
    if (*c.dropAtHeadOffice) site.exec(Role::HQ, QString("DROP TABLE ") + c.dropAtHeadOffice);
    if (c.refuseBuyers) refuseWhen("CrdBuyers", "NEW.BuyerCode = 'B1'");
    const qint64 id = run(c.txTp);
    EXPECT_EQ(site.triggerStatus(id), "2");
    // Only the start is compared, because database error text may follow it; the full message is
    // printed when the check fails.
    EXPECT_TRUE(site.triggerMessage(id).startsWith(c.message))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branchBuyers(), "OLD|OLDH|old@example.com|UOLD");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT HeadBuyerCode FROM CRDBuyerHdr"), "OLDH");
}

// A missing CrdBuyers is worded differently by the two triggers, so each has a case of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrdBuyerFailures,
    ::testing::Values(FailureCase{"HeadBuyerReadError", "CRDHBY", "CRDBuyerHdr", false,
                                  "SQL Error Reading Source CRDBuyerHdr : "},
                      FailureCase{"HeadBuyersBuyerReadError", "CRDHBY", "CrdBuyers", false,
                                  "SQL Error Reading Source : CrdBuyers : "},
                      FailureCase{"HeadBuyersRefusedBuyer", "CRDHBY", "", true,
                                  "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "},
                      FailureCase{"BuyerReadError", "CRDBUY", "CrdBuyers", false,
                                  "SQL Error Reading Source Table : CrdBuyers : "},
                      FailureCase{
                          "RefusedBuyer", "CRDBUY", "", true,
                          "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "}),
    [](const auto& info) { return std::string(info.param.name); });
