/*
 * Checks how a creditor account travels from head office to a branch: inserted, updated, deleted
 * or refused. A test seeds both databases, queues a trigger row with trigger(), lets
 * site.runQueue() process it, then reads the outcome from the row's status, the branch tables and
 * the recorded batches. Status "9" stands for a row that was processed and "2" for one that
 * failed. Seeding has to come before runQueue(), since the run compares the two sides as they
 * stand at that moment. Successful changes are checked together with their SYSAUDIT rows, failures
 * by the branch being left as it was.
 */
#include <gtest/gtest.h>

#include "creditors/CrdAccountSite.h"
#include "creditors/SysCRDMaster.h"
#include "creditors/vtCrdMaster.h"

using namespace crdtest;

namespace {

// Adds the audit trail to the shared account fixture, so a test can compare all the audit rows of
// a run with one string.
class CrdMaster : public CrdAccountSite {
  protected:
    // Columns come back joined by '|' and rows by a line break. Ordering by RecID keeps the order
    // of writing, so a test that expects two audit rows also fixes which comes first.
    QString audits() {
        return rows(
            "SELECT CO, Branch, ModCode, FormCode, Account, Description1, FieldName, "
            "Fielddesc, Oldtext, Newtext, DTODate, DTOTime, DTOUser, DTOMacID FROM "
            "SYSAUDIT ORDER BY RecID");
    }
};

// A value for every column of a new account, each text as long as head office allows here.
Row everyColumn() {
    // The running number n makes values differ from column to column, so a value that lands in the
    // wrong column shows up. A Real column in third place gets "3.25", an Integer there gets "3".
    // A text repeats its name and number twelve times: "Name" with even a one-digit number gives
    // 60 characters, enough to pass the 50 kept by an insert.
    Row r;
    int n = 0;
    for (const auto& c : vtCrdMaster::CRDMasterColumns()) {
        ++n;
        if (c.kind == TableCopy::Kind::Real)
            r.insert(c.name, QString::number(n) + ".25");
        else if (c.kind == TableCopy::Kind::Integer)
            r.insert(c.name, QString::number(n));
        else
            r.insert(c.name, (c.name + QString::number(n)).repeated(12).left(120));
    }
    // The key has to match what the trigger row asks for, and the date and time have to be plain
    // values that the audit row can be compared with, so these replace the generated ones.
    return with(r, {{"CO", "01"},
                    {"Branch", TestSite::kShareCRD},
                    {"Account", "SUP1"},
                    {"DTODate", "2026/11/02"},
                    {"DTOTime", "08:15:00"}});
}

}  // namespace

// Covers the insert path: the branch has no such account, so the whole row is built from head
// office's values.
TEST_F(CrdMaster, ANewCreditorArrivesWithEveryColumnCutToItsWidthAndAnAuditRow) {
    // Must come before the insert, because the generated texts are longer than the columns' usual
    // widths.
    widenTexts(site, Role::HQ, "CRDMaster");
    const Row hq = everyColumn();
    site.insertRow(Role::HQ, "CRDMaster", hq);
    // An account the trigger row does not name. It has to stay behind, which the count of 1 below
    // proves; that count also lets the later selects do without a WHERE.
    site.insertRow(Role::HQ, "CRDMaster", creditor({{"Account", "SUP2"}, {"Name", "Other"}}));
    const qint64 id = trigger("CRDMS");
    site.runQueue();

    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "CRDMaster"), 1);
    // The expected value is worked out from the column list itself: a text with a positive width
    // is cut to it, while numbers and texts without one must arrive unchanged.
    for (const auto& c : vtCrdMaster::CRDMasterColumns()) {
        const QString want = c.kind == TableCopy::Kind::Text && c.width > 0
                                 ? hq.value(c.name).left(c.width)
                                 : hq.value(c.name);
        EXPECT_EQ(branch("SELECT " + c.name + " FROM CRDMaster"), want) << c.name.toStdString();
    }
    const QString name = hq.value("Name").left(50);
    // The old and new texts are both empty for an insert, hence the run of bars after the
    // description. User and machine are cut to the audit table's own lengths, 10 and 20.
    EXPECT_EQ(audits(), "01|002|CRD|CRDMST|SUP1|" + name.left(50) +
                            "|INSERT|INSERT NEW CREDITOR||" + "|2026/11/02|08:15:00|" +
                            hq.value("DTOUser").left(10) + "|" + hq.value("DTOMacID").left(20));
    EXPECT_EQ(batches.size(), 1);  // the account and its audit row commit together
}

TEST_F(CrdMaster, AnUpdateAuditsNameAndBankAccountAndLeavesTheBranchOwnColumns) {
    // These three columns belong to the branch. Head office holds a different value for each
    // below, so an update that copied them would be noticed.
    const Row kept = {
        {"BankAccType", "S"}, {"OrdersEMail", "orders@branch"}, {"ContraDEBAccount", "DEB9"}};
    site.insertRow(Role::Branch, "CRDMaster",
                   with(creditor({{"Name", "Old Name"},
                                  {"BankAccNo", "111"},
                                  {"CRLimit", "10"},
                                  {"Exterm03", "1"},
                                  {"Transporter", "N"},
                                  {"DTOUser", "BRUSER"}}),
                        kept));
    site.insertRow(Role::HQ, "CRDMaster",
                   creditor({{"Name", "New Name"},
                             {"BankAccNo", "222"},
                             {"CRLimit", "1500.75"},
                             {"Exterm03", "30"},
                             {"Transporter", "Y"},
                             {"BankAccType", "C"},
                             {"OrdersEMail", "orders@hq"},
                             {"ContraDEBAccount", "DEB1"}}));
    // Read before the run, so the check below can tell an update in place from a delete followed
    // by an insert, which would give the row a new record number.
    const QString recId = branch("SELECT RecID FROM CRDMaster");
    const qint64 id = trigger("CRDMS");
    site.runQueue();

    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // The credit limit, terms and transporter change here as well, yet the audit check further
    // down expects no rows for them.
    EXPECT_EQ(rows("SELECT RecID, Name, BankAccNo, CRLimit, Exterm03, Transporter, DTOUser FROM "
                   "CRDMaster"),
              recId + "|New Name|222|1500.75|30|Y|HQUSER");
    for (auto it = kept.begin(); it != kept.end(); ++it)
        EXPECT_EQ(branch("SELECT " + it.key() + " FROM CRDMaster"), it.value())
            << it.key().toStdString();
    // One row for each watched field that changed, the name first. Both carry the new name as
    // description, and the date, time, user and machine of head office's row rather than those of
    // the branch.
    EXPECT_EQ(audits(),
              "01|002|CRD|CRDMST|SUP1|New Name|NAME|CREDITORS NAME|Old Name|New Name|2026/11/02|"
              "08:15:00|HQUSER|HQ-PC\n"
              "01|002|CRD|CRDMST|SUP1|New Name|BANKACCNO|BANK ACCOUNT NO.|111|222|2026/11/02|"
              "08:15:00|HQUSER|HQ-PC");
    EXPECT_EQ(batches.size(), 1);
}

// The comparison is exact: a difference in case or in trailing blanks counts as a change and is
// written as well as audited.
TEST_F(CrdMaster, OnlyARealChangeOfAWatchedFieldIsAudited) {
    struct Case {
        const char* branchName;
        const char* hqName;
        // Expected number of audit rows.
        int audits;
    } cases[] = {
        {"Acme", "Acme", 0},
        {"Acme", "ACME", 1},   // letter case counts
        {"Acme", "Acme ", 1},  // so do blanks
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so rows left by the case before would spoil the counts.
        // Older trigger rows may stay, as the status is read by id.
        site.exec(Role::Branch, "DELETE FROM CRDMaster");
        site.exec(Role::Branch, "DELETE FROM SYSAUDIT");
        site.exec(Role::HQ, "DELETE FROM CRDMaster");
        site.insertRow(Role::Branch, "CRDMaster", creditor({{"Name", c.branchName}}));
        site.insertRow(Role::HQ, "CRDMaster", creditor({{"Name", c.hqName}}));
        const qint64 id = trigger("CRDMS");
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9") << c.hqName;
        EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), c.audits) << c.hqName;
        // Checked in each case, so "Acme " has to reach the branch with its trailing blank intact.
        EXPECT_EQ(branch("SELECT Name FROM CRDMaster"), c.hqName);
    }
}

// Ties the two column lists together: a column added to the insert list but not to the update
// list, or the other way round, fails here unless it is one of the six exceptions.
TEST_F(CrdMaster, AnUpdateWritesTheColumnsListedLeavingKeyAndThreeBranchColumns) {
    QStringList inserted, updated;
    for (const auto& c : vtCrdMaster::CRDMasterColumns()) inserted << c.name;
    for (const auto& c : SysCRDMaster::CRDMasterUpdateColumns()) {
        updated << c.name;
        EXPECT_EQ(c.width, -1) << c.name.toStdString();  // texts whole
    }
    EXPECT_EQ(updated.size(), 126);
    // The first three are the key and the last three belong to the branch. With each listed once,
    // an insert list of 132 names leaves the 126 of an update.
    for (const char* left :
         {"CO", "Branch", "Account", "BankAccType", "OrdersEMail", "ContraDEBAccount"})
        inserted.removeAll(left);
    // A copy is sorted because the order of the original is still needed for the position check at
    // the end.
    QStringList sortedUpdate = updated;
    sortedUpdate.sort();
    inserted.sort();
    EXPECT_EQ(sortedUpdate, inserted);
    // Transporter moves before the order calendar in an update.
    EXPECT_EQ(updated.indexOf("Transporter") + 1, updated.indexOf("OrderCalender"));
}

namespace {

// One outcome of a delete: the account is either gone (accounts 0) or kept and marked (accounts
// 1). The status is compared only when the account is kept, so it may be empty otherwise.
struct DeleteCase {
    const char* name;
    bool transactions;
    const char* status;
    int accounts;
    const char* auditDesc;
};
// GoogleTest finds this by argument type and prints the case's name on a failure instead of the
// raw bytes of the struct.
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class CrdMasterDelete : public CrdMaster, public ::testing::WithParamInterface<DeleteCase> {};

}  // namespace

// An account with transactions cannot be removed without orphaning them, so it stays with Status
// "D". Either way one audit row is written, and its description tells the two outcomes apart.
TEST_P(CrdMasterDelete, RemovesTheAccountOrMarksItWhileItHasTransactions) {
    const DeleteCase& c = GetParam();
    // Starts as "A" so that the change to "D" is visible.
    site.insertRow(Role::Branch, "CRDMaster", creditor({{"Status", "A"}}));
    site.insertRow(Role::Branch, "CRDMaster", creditor({{"Account", "SUP2"}}));
    // Head office still holds the account when the delete arrives; without this row the delete
    // fails, as a case of CrdMasterFails shows.
    site.insertRow(Role::HQ, "CRDMaster", creditor());
    if (c.transactions)
        site.insertRow(
            Role::Branch, "CRDTxan",
            {{"CO", "01"}, {"Branch", TestSite::kShareCRD}, {"Account", "SUP1"}, {"Amount", "10"}});
    const qint64 id = trigger("CRDMSD");
    site.runQueue();

    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "CRDMaster", "Account = 'SUP1'"), c.accounts);
    if (c.accounts) {
        EXPECT_EQ(branch("SELECT Status FROM CRDMaster WHERE Account = 'SUP1'"), c.status);
    }
    EXPECT_EQ(site.count(Role::Branch, "CRDMaster", "Account = 'SUP2'"), 1);
    EXPECT_EQ(rows("SELECT FieldName, Fielddesc, Account FROM SYSAUDIT"),
              QString("DELETE|") + c.auditDesc + "|SUP1");
}

// The generator turns the case name into the last part of the test name, so the names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    CrdMaster, CrdMasterDelete,
    ::testing::Values(DeleteCase{"WithoutTransactions", false, "", 0, "DELETE CREDITOR ACCOUNT"},
                      DeleteCase{"WithTransactions", true, "D", 1, "MARK ACCOUNT AS DELETED"}),
    [](const ::testing::TestParamInfo<DeleteCase>& i) { return std::string(i.param.name); });

// Nothing to delete counts as success: the row ends with "9", but no batch is sent and no audit
// row is written.
TEST_F(CrdMaster, ADeleteOfAnAccountTheBranchLacksChangesNothing) {
    site.insertRow(Role::HQ, "CRDMaster", creditor());
    const qint64 id = trigger("CRDMSD");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
    EXPECT_TRUE(batches.isEmpty());
}

// A second delete of an account kept for its transactions finds it marked already.
TEST_F(CrdMaster, ADeleteOfAnAccountMarkedDeletedAlreadyWritesNoSecondAuditRow) {
    site.insertRow(Role::HQ, "CRDMaster", creditor());
    site.insertRow(Role::Branch, "CRDMaster", creditor({{"Status", "D"}}));
    site.insertRow(
        Role::Branch, "CRDTxan",
        {{"CO", "01"}, {"Branch", TestSite::kShareCRD}, {"Account", "SUP1"}, {"Amount", "10"}});
    const qint64 id = trigger("CRDMSD");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(branch("SELECT Status FROM CRDMaster WHERE Account = 'SUP1'"), "D");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
}

// The suffix X is not the delete code, so the row is handled like a plain CRDMS and the account is
// inserted.
TEST_F(CrdMaster, AnyOtherCodeOfTheFamilyCopies) {
    site.insertRow(Role::HQ, "CRDMaster", creditor());
    const qint64 id = trigger("CRDMSX");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "CRDMaster"), 1);
}

// Two branch numbers are in play: the account is looked up and stored under the share branch 001,
// while the audit row names 002, where the change was made.
TEST_F(CrdMaster, TheShareBranchKeysTheAccountWhileAuditRowsCarryTheOwnBranch) {
    shareCreditorsWith("001");
    site.insertRow(Role::HQ, "CRDMaster", creditor({{"Branch", "001"}, {"Name", "Shared"}}));
    // A decoy under the branch's own number; picking it would store "Own branch row" instead of
    // "Shared".
    site.insertRow(Role::HQ, "CRDMaster", creditor({{"Name", "Own branch row"}}));
    const qint64 id = trigger("CRDMS");
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(rows("SELECT Branch, Name FROM CRDMaster"), "001|Shared");
    EXPECT_EQ(rows("SELECT Branch, FieldName FROM SYSAUDIT"), "002|INSERT");
}

namespace {

// Head office or the branch unreadable, or the account gone from head office: the row fails with
// the dispatcher's text and the branch stays as it was.
struct FailCase {
    const char* name;
    const char* code;
    const char* dropHq;      // a head-office table made unreadable
    const char* dropBranch;  // a branch table made unreadable
    // False for the case where the account is gone from head office; the branch holds it in each
    // case.
    bool hqHasAccount;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class CrdMasterFails : public CrdMaster, public ::testing::WithParamInterface<FailCase> {};

}  // namespace

// Head office is seeded before its table is dropped, and the names differ on the two sides, so
// even a partial copy would change what the last checks read.
TEST_P(CrdMasterFails, FailTheRowAndChangeNothing) {
    const FailCase& c = GetParam();
    site.insertRow(Role::Branch, "CRDMaster", creditor({{"Name", "Branch Name"}}));
    if (c.hqHasAccount) site.insertRow(Role::HQ, "CRDMaster", creditor({{"Name", "HQ Name"}}));
    // The first character is tested, so an empty name means that no table is made unreadable.
    if (*c.dropHq) site.exec(Role::HQ, QString("DROP TABLE ") + c.dropHq);
    if (*c.dropBranch) {
        // Renamed rather than dropped: reads under the old name fail, but the rows can still be
        // inspected under "Gone" afterwards.
        site.exec(Role::Branch, QString("ALTER TABLE ") + c.dropBranch + " RENAME TO Gone");
    }
    const qint64 id = trigger(c.code);
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "ERROR - Creditors : Master File NOT processed : SUP1");
    EXPECT_TRUE(batches.isEmpty());
    const QString table = QString(c.dropBranch) == "CRDMaster" ? "Gone" : "CRDMaster";
    EXPECT_EQ(branch("SELECT Name FROM " + table), "Branch Name");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
}

// The unreadable transactions matter for a delete alone: without knowing whether any exist it can
// neither remove nor mark the account, so it has to fail.
INSTANTIATE_TEST_SUITE_P(
    CrdMaster, CrdMasterFails,
    ::testing::Values(FailCase{"HeadOfficeUnreadable", "CRDMS", "CRDMaster", "", true},
                      FailCase{"BranchUnreadable", "CRDMS", "", "CRDMaster", true},
                      FailCase{"BranchUnreadableOnDelete", "CRDMSD", "", "CRDMaster", true},
                      FailCase{"TransactionsUnreadable", "CRDMSD", "", "CRDTxan", true},
                      FailCase{"DeleteOfAnAccountHeadOfficeLacks", "CRDMSD", "", "", false}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

TEST_F(CrdMaster, ALongNameIsCutByAnInsertAndWrittenWholeByAnUpdate) {
    // Both sides hold longer texts than the record's widths here.
    widenTexts(site, Role::HQ, "CRDMaster");
    widenTexts(site, Role::Branch, "CRDMaster");
    // 60 characters: 55 times L and five digits. An insert keeps the first 50, all L, while an
    // update keeps the digits too.
    const QString longName = QString(55, 'L') + "12345";
    site.insertRow(Role::HQ, "CRDMaster", creditor({{"Name", longName}}));
    site.insertRow(Role::HQ, "CRDMaster", creditor({{"Account", "SUP2"}, {"Name", longName}}));
    site.insertRow(Role::Branch, "CRDMaster", creditor({{"Account", "SUP2"}, {"Name", "Short"}}));
    // Both rows go through one run. SUP1 is missing at the branch and takes the insert path; SUP2
    // is there and takes the update path.
    const qint64 inserted = trigger("CRDMS");
    const qint64 updated = trigger("CRDMS", {{"Account", "SUP2"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(inserted), "9");
    EXPECT_EQ(site.triggerStatus(updated), "9");
    EXPECT_EQ(branch("SELECT Name FROM CRDMaster WHERE Account = 'SUP1'"), longName.left(50));
    EXPECT_EQ(branch("SELECT Name FROM CRDMaster WHERE Account = 'SUP2'"), longName);
}

TEST_F(CrdMaster, ANewAccountWithoutANameIsRefusedWhole) {
    // Two blanks rather than an empty text: a name made of blanks counts as missing.
    site.insertRow(Role::HQ, "CRDMaster", creditor({{"Name", "  "}}));
    const qint64 id = trigger("CRDMS");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "ERROR - Creditors : Master File NOT processed : SUP1");
    // The trigger row carries just the general message; the actual reason is found in the log.
    EXPECT_TRUE(SysVoz::logLines().join('\n').contains(
        "Error writing to CRDMaster - 4 - Creditor Name is Blank"));
    EXPECT_EQ(site.count(Role::Branch, "CRDMaster"), 0);
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
}
