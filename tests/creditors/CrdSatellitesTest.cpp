/*
 * Checks the tables that hang off a creditor account: terms, contacts and branch purchasing data.
 * Terms and contacts are handled one row at a time, picked by the code or name in the trigger
 * row's Text1, and are inserted or updated depending on whether the branch has the row. Branch
 * data is replaced for the whole account, the delete and the inserts going out in one batch. Each
 * test seeds both sides, queues its trigger rows and runs the queue once. It then compares the
 * branch's rows, and where the way of writing matters, the batches too.
 */
#include <gtest/gtest.h>

#include "creditors/CrdAccountSite.h"

using namespace crdtest;

namespace {

// Adds nothing to the account fixture; it gives these tests a suite name of their own.
class CrdSatellites : public CrdAccountSite {};

// A full term under the branch's own number 002. Entries in more replace the defaults, so a test
// spells out just the columns it is about.
Row term(const QString& code, const Row& more = {}) {
    return with({{"CO", "01"},
                 {"BRANCH", "002"},
                 {"ACCOUNT", "SUP1"},
                 {"TERMCODE", code},
                 {"CALCSTART", "INV"},
                 {"TERMFROMVALUE", "30"},
                 {"TERMFROMTYPE", "D"},
                 {"TERMFROM", "I"},
                 {"TERMDISCOUNT", "2.5"},
                 {"DTODATE", "2026/11/02"},
                 {"DTOTIME", "08:15:00"},
                 {"DTOUSER", "HQUSER"},
                 {"DTOMACID", "HQ-PC"},
                 {"SAPCODE", "SAP1"}},
                more);
}

// Unlike a term, a contact is filed under the share branch. Its date and time differ from those of
// a term, so values taken from the wrong table would stand out.
Row contact(const QString& name, const Row& more = {}) {
    return with({{"CO", "01"},
                 {"BRANCH", TestSite::kShareCRD},
                 {"ACCOUNT", "SUP1"},
                 {"CONTACTNAME", name},
                 {"DESIGNATION", "Sales"},
                 {"TELEPHONE", "011 555"},
                 {"CELLPHONE", "082 555"},
                 {"FAX", "011 556"},
                 {"EMAIL", "rep@acme"},
                 {"DTODATE", "2026/11/03"},
                 {"DTOTIME", "09:00:00"},
                 {"DTOUSER", "HQUSER"},
                 {"DTOMACID", "HQ-PC"}},
                more);
}

// Purchasing data belongs to the branch itself, hence 002 as for terms. The tests use the buyer to
// tell rows of one account apart.
Row branchInfo(const QString& buyer, const Row& more = {}) {
    return with({{"CO", "01"},
                 {"Branch", "002"},
                 {"Account", "SUP1"},
                 {"Buyer", buyer},
                 {"AvgStkBulk", "4"},
                 {"LeadTime", "7"},
                 {"OrderCalender", "MON"},
                 {"MinimumGP", "12.5"},
                 {"CountDay", "3"},
                 {"DTODate", "2026/11/04"},
                 {"DTOTime", "10:00:00"},
                 {"DTOUser", "HQUSER"},
                 {"DTOMacID", "HQ-PC"},
                 {"PeriodOrder", "2"},
                 {"PeriodAvgCalcInd", "Y"}},
                more);
}

}  // namespace

TEST_F(CrdSatellites, ANewTermIsInsertedAsHeadOfficeHoldsIt) {
    site.insertRow(Role::HQ, "CRDTERMS", term("A"));
    // Another term of the same account, not asked for; were it copied too, the single expected row
    // would become two.
    site.insertRow(Role::HQ, "CRDTERMS", term("B", {{"SAPCODE", "OTHER"}}));
    const qint64 id = trigger("CRDAT", {{"Text1", "A"}});
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(rows("SELECT CO, BRANCH, ACCOUNT, TERMCODE, CALCSTART, TERMFROMVALUE, TERMFROMTYPE, "
                   "TERMFROM, TERMDISCOUNT, DTODATE, DTOTIME, DTOUSER, DTOMACID, SAPCODE FROM "
                   "CRDTERMS"),
              "01|002|SUP1|A|INV|30|D|I|2.5|2026/11/02|08:15:00|HQUSER|HQ-PC|SAP1");
    EXPECT_EQ(batches.size(), 1);
}

TEST_F(CrdSatellites, AnExistingTermIsUpdatedInPlaceByItsRecordNumber) {
    site.insertRow(Role::Branch, "CRDTERMS", term("A", {{"TERMDISCOUNT", "1"}, {"DTOUSER", "BR"}}));
    // Kept to prove that the row is changed in place, and that the statement addresses it by this
    // number.
    const QString recId = branch("SELECT RECID FROM CRDTERMS");
    site.insertRow(Role::HQ, "CRDTERMS", term("A", {{"TERMDISCOUNT", "3.75"}, {"SAPCODE", "NEW"}}));
    const qint64 id = trigger("CRDAT", {{"Text1", "A"}});
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(rows("SELECT RECID, TERMDISCOUNT, DTOUSER, SAPCODE FROM CRDTERMS"),
              recId + "|3.75|HQUSER|NEW");
    // Asserted rather than expected, because batches[0] is read next and would be out of range if
    // nothing had been sent.
    ASSERT_EQ(batches.size(), 1);
    // The ten columns after the key, as the branch's own statement names them.
    EXPECT_TRUE(
        batches[0].startsWith("UPDATE CRDTERMS SET CALCSTART      = 'INV',TERMFROMVALUE  = "
                              "'30',TERMFROMTYPE   = 'D',"))
        << batches[0].toStdString();
    // SAPCODE closes the column list, followed directly by the record number as the sole
    // condition, so no other term can be touched.
    EXPECT_TRUE(batches[0].contains("SAPCODE        = 'NEW' WHERE RECID = '" + recId + "'"));
}

namespace {

// One delete of a term or contact. Two flags say which side holds the row, and the last field says
// how many rows remain at the branch.
struct RemovalCase {
    const char* name;
    const char* code;
    const char* table;
    // Points to term or contact, so one test body serves both tables. Default arguments are not
    // available through a function pointer, which is why the calls pass an empty Row.
    Row (*row)(const QString&, const Row&);
    bool hqHolds;
    bool branchHolds;
    // Includes the bystander K2, so 1 means that K1 is gone and 2 that nothing was deleted.
    int left;
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class CrdSatelliteRemoval : public CrdSatellites,
                            public ::testing::WithParamInterface<RemovalCase> {};

}  // namespace

// The delete looks the row up at head office first. If head office no longer has it, the branch
// keeps its copy, the trigger row still ends with "9", and a log line is the only trace.
TEST_P(CrdSatelliteRemoval, DeletesOnlyWhatHeadOfficeStillHolds) {
    const RemovalCase& c = GetParam();
    if (c.hqHolds) site.insertRow(Role::HQ, c.table, c.row("K1", {}));
    if (c.branchHolds) site.insertRow(Role::Branch, c.table, c.row("K1", {}));
    site.insertRow(Role::Branch, c.table, c.row("K2", {}));
    // The stock code plays no part in finding the row; it is set because the log line quotes it.
    const qint64 id = trigger(c.code, {{"Text1", "K1"}, {"StockCode", "SC9"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, c.table), c.left);
    if (!c.hqHolds) {
        // The list is searched for the complete line, time stamp included, so this relies on the
        // log's clock standing still.
        EXPECT_TRUE(SysVoz::logLines().contains(QStringLiteral("[12/15-10:30:00] [") + c.code +
                                                "] - Source Data not Found : SC9"));
    }
}

// In the last case the branch never had K1: deleting nothing is no error, and K2 remains.
INSTANTIATE_TEST_SUITE_P(
    CrdSatellites, CrdSatelliteRemoval,
    ::testing::Values(
        RemovalCase{"TermHeldOnBothSides", "CRDATD", "CRDTERMS", term, true, true, 1},
        RemovalCase{"TermGoneFromHeadOffice", "CRDATD", "CRDTERMS", term, false, true, 2},
        RemovalCase{"ContactHeldOnBothSides", "CRDACD", "CRDCONTACTS", contact, true, true, 1},
        RemovalCase{"ContactTheBranchLacks", "CRDACD", "CRDCONTACTS", contact, true, false, 1}),
    [](const ::testing::TestParamInfo<RemovalCase>& i) { return std::string(i.param.name); });

// The name is the key, so a contact renamed at head office arrives as a new one and the row under
// the old name stays at the branch.
TEST_F(CrdSatellites, AContactIsInsertedOrUpdatedByItsName) {
    site.insertRow(Role::Branch, "CRDCONTACTS", contact("Jan", {{"DESIGNATION", "Old"}}));
    site.insertRow(Role::HQ, "CRDCONTACTS", contact("Jan", {{"DESIGNATION", "Buyer"}}));
    site.insertRow(Role::HQ, "CRDCONTACTS", contact("Janet"));  // Jan renamed at head office
    const qint64 updated = trigger("CRDAC", {{"Text1", "Jan"}});
    const qint64 renamed = trigger("CRDAC", {{"Text1", "Janet"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(updated), "9");
    EXPECT_EQ(site.triggerStatus(renamed), "9");
    EXPECT_EQ(rows("SELECT CONTACTNAME, DESIGNATION, EMAIL, DTODATE FROM CRDCONTACTS ORDER BY "
                   "CONTACTNAME"),
              "Jan|Buyer|rep@acme|2026/11/03\nJanet|Sales|rep@acme|2026/11/03");
    // One batch for each trigger row, in queue order, so the first is the update of Jan and the
    // second the insert of Janet.
    ASSERT_EQ(batches.size(), 2);
    EXPECT_TRUE(
        batches[0].startsWith("UPDATE CRDCONTACTS SET DESIGNATION = 'Buyer',TELEPHONE   = "))
        << batches[0].toStdString();
}

// Both tables hold a row under either branch number at head office. SAPCODE and FAX say which was
// picked: the own branch 002 for terms, the share branch 001 for contacts.
TEST_F(CrdSatellites, TermsKeepTheOwnBranchWhileContactsKeepTheShareBranch) {
    shareCreditorsWith("001");
    site.insertRow(Role::HQ, "CRDTERMS", term("A", {{"BRANCH", "001"}, {"SAPCODE", "SHARE"}}));
    site.insertRow(Role::HQ, "CRDTERMS", term("A", {{"SAPCODE", "OWN"}}));
    site.insertRow(Role::HQ, "CRDCONTACTS", contact("Jan", {{"BRANCH", "001"}, {"FAX", "SHARE"}}));
    site.insertRow(Role::HQ, "CRDCONTACTS", contact("Jan", {{"FAX", "OWN"}}));
    trigger("CRDAT", {{"Text1", "A"}});
    trigger("CRDAC", {{"Text1", "Jan"}});
    site.runQueue();
    EXPECT_EQ(rows("SELECT BRANCH, SAPCODE FROM CRDTERMS"), "002|OWN");
    EXPECT_EQ(rows("SELECT BRANCH, FAX FROM CRDCONTACTS"), "001|SHARE");
}

TEST_F(CrdSatellites, BranchDataReplacesTheAccountsRowsInOneBatch) {
    site.insertRow(Role::Branch, "CrdBranchInfo", branchInfo("OLD1"));
    site.insertRow(Role::Branch, "CrdBranchInfo", branchInfo("OLD2"));
    site.insertRow(Role::Branch, "CrdBranchInfo", branchInfo("OTHER", {{"Account", "SUP2"}}));
    // Three new rows against two old ones, so neither updating in place nor merely adding would
    // give the expected result.
    for (const char* b : {"B1", "B2", "B3"})
        site.insertRow(Role::HQ, "CrdBranchInfo", branchInfo(b));
    // The same account at another branch, which must not be copied.
    site.insertRow(Role::HQ, "CrdBranchInfo", branchInfo("ELSEWHERE", {{"Branch", "009"}}));
    // No Text1 here: the account alone selects the rows, and all of them are exchanged.
    const qint64 id = trigger("CRDBR");
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(rows("SELECT Buyer, AvgStkBulk, LeadTime, MinimumGP, CountDay, PeriodOrder, "
                   "PeriodAvgCalcInd, DTOUser FROM CrdBranchInfo WHERE Account = 'SUP1' ORDER BY "
                   "Buyer"),
              "B1|4|7|12.5|3|2|Y|HQUSER\nB2|4|7|12.5|3|2|Y|HQUSER\nB3|4|7|12.5|3|2|Y|HQUSER");
    EXPECT_EQ(site.count(Role::Branch, "CrdBranchInfo", "Account = 'SUP2'"), 1);
    EXPECT_EQ(batches.size(), 1);  // the old rows go and the new come together
}

// An empty result at head office is a valid answer, not an error: the old rows are deleted and
// none follow. A table that cannot be read is treated differently and fails the row.
TEST_F(CrdSatellites, BranchDataOfAnAccountHeadOfficeNoLongerHoldsLeavesNone) {
    site.insertRow(Role::Branch, "CrdBranchInfo", branchInfo("OLD1"));
    const qint64 id = trigger("CRDBR");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "CrdBranchInfo"), 0);
}

TEST_F(CrdSatellites, TheBranchDataDeleteCodeOnlyDeletes) {
    site.insertRow(Role::Branch, "CrdBranchInfo", branchInfo("OLD1"));
    site.insertRow(Role::Branch, "CrdBranchInfo", branchInfo("OTHER", {{"Account", "SUP2"}}));
    // Any read of this table would now fail the row, so status "9" proves that the delete works
    // from the trigger row alone.
    site.exec(Role::HQ, "DROP TABLE CrdBranchInfo");  // head office is not asked
    const qint64 id = trigger("CRDBRD");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(rows("SELECT Buyer FROM CrdBranchInfo"), "OTHER");
}

// Had the blank been trimmed, the code would have matched CRDATD and the term would be gone;
// instead it takes the copy path and OLD becomes SAP1.
TEST_F(CrdSatellites, DeleteCodesAreComparedWhole) {
    site.insertRow(Role::HQ, "CRDTERMS", term("A"));
    site.insertRow(Role::Branch, "CRDTERMS", term("A", {{"SAPCODE", "OLD"}}));
    const qint64 id = trigger("CRDATD ", {{"Text1", "A"}});  // a trailing blank: a copy
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(rows("SELECT SAPCODE FROM CRDTERMS"), "SAP1");
}

namespace {

// A table that cannot be read fails the row with the dispatcher's text; the branch keeps its rows.
struct UnreadableCase {
    const char* name;
    const char* code;
    // The side whose table is made unreadable.
    Role role;
    const char* table;
    // The message without the account; the test appends SUP1.
    const char* message;
};
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class CrdSatelliteUnreadable : public CrdSatellites,
                               public ::testing::WithParamInterface<UnreadableCase> {};

}  // namespace

// All three tables are filled on both sides with different values, so the checks also catch a code
// that writes to a table other than its own.
TEST_P(CrdSatelliteUnreadable, FailsTheRowAndChangesNothing) {
    const UnreadableCase& c = GetParam();
    site.insertRow(Role::Branch, "CRDTERMS", term("A", {{"SAPCODE", "KEEP"}}));
    site.insertRow(Role::Branch, "CRDCONTACTS", contact("A", {{"FAX", "KEEP"}}));
    site.insertRow(Role::Branch, "CrdBranchInfo", branchInfo("KEEP"));
    site.insertRow(Role::HQ, "CRDTERMS", term("A"));
    site.insertRow(Role::HQ, "CRDCONTACTS", contact("A"));
    site.insertRow(Role::HQ, "CrdBranchInfo", branchInfo("NEW"));
    // Renaming keeps the rows, which lets the branch's content still be checked after the failure.
    site.exec(c.role, QString("ALTER TABLE ") + c.table + " RENAME TO Gone");
    const qint64 id = trigger(c.code, {{"Text1", "A"}});
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), QString(c.message) + "SUP1");
    EXPECT_TRUE(batches.isEmpty());
    // Gives the name under which a branch table can be read now. A table renamed at head office
    // keeps its usual name at the branch, so both the side and the table have to match.
    const auto table = [&](const char* t) {
        return c.role == Role::Branch && QString(c.table) == t ? QString("Gone") : QString(t);
    };
    EXPECT_EQ(branch("SELECT SAPCODE FROM " + table("CRDTERMS")), "KEEP");
    EXPECT_EQ(branch("SELECT FAX FROM " + table("CRDCONTACTS")), "KEEP");
    EXPECT_EQ(branch("SELECT Buyer FROM " + table("CrdBranchInfo")), "KEEP");
}

// The delete of a term is listed as well because it reads head office before it deletes.
INSTANTIATE_TEST_SUITE_P(
    CrdSatellites, CrdSatelliteUnreadable,
    ::testing::Values(UnreadableCase{"TermsAtHeadOffice", "CRDAT", Role::HQ, "CRDTERMS",
                                     "ERROR - Creditors : Additional Terms NOT processed : "},
                      UnreadableCase{"TermDeleteAtHeadOffice", "CRDATD", Role::HQ, "CRDTERMS",
                                     "ERROR - Creditors : Additional Terms NOT processed : "},
                      UnreadableCase{"TermsAtTheBranch", "CRDAT", Role::Branch, "CRDTERMS",
                                     "ERROR - Creditors : Additional Terms NOT processed : "},
                      UnreadableCase{"ContactsAtHeadOffice", "CRDAC", Role::HQ, "CRDCONTACTS",
                                     "ERROR - Creditors : Additional Contacts NOT processed : "},
                      UnreadableCase{"ContactsAtTheBranch", "CRDAC", Role::Branch, "CRDCONTACTS",
                                     "ERROR - Creditors : Additional Contacts NOT processed : "},
                      UnreadableCase{
                          "BranchDataAtHeadOffice", "CRDBR", Role::HQ, "CrdBranchInfo",
                          "ERROR - Creditors : Branch/Purchasing Data NOT processed : "}),
    [](const ::testing::TestParamInfo<UnreadableCase>& i) { return std::string(i.param.name); });

// The failure arises while the new rows are being prepared, after both tables have been read, so
// it tests the clean-up rather than the reading.
TEST_F(CrdSatellites, BranchDataThatWillNotConvertFailsTheRowAndLeavesNothingQueued) {
    // Head office keeps the bulk average as text here, so a value that is not a number arrives.
    QString sql =
        site.scalar(Role::HQ, "SELECT sql FROM sqlite_master WHERE name = 'CrdBranchInfo'");
    // The statement that created the table is taken over with one column type changed. It has to
    // be fetched before the drop, as the definition goes with the table.
    sql.replace("AvgStkBulk INTEGER", "AvgStkBulk VARCHAR(10)");
    site.exec(Role::HQ, "DROP TABLE CrdBranchInfo");
    site.exec(Role::HQ, sql);
    // "many" cannot be turned into the whole number the branch's column needs.
    site.insertRow(Role::HQ, "CrdBranchInfo", branchInfo("NEW", {{"AvgStkBulk", "many"}}));
    site.insertRow(Role::Branch, "CrdBranchInfo", branchInfo("KEEP"));
    const qint64 id = trigger("CRDBR");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    // The message must name the column, so that the offending value can be found.
    EXPECT_TRUE(site.triggerMessage(id).contains("AvgStkBulk"))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(rows("SELECT Buyer FROM CrdBranchInfo"), "KEEP");
    // SQLMemo1 collects the statements to be sent. Were the delete of the old rows left in it, a
    // later batch could carry it along and remove the row that was just kept.
    EXPECT_TRUE(SysVoz::SQLMemo1.isEmpty())
        << SysVoz::SQLMemo1.join(QStringLiteral("\n")).toStdString();
}
