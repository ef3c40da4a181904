/*
 * Runs head-office debtor changes through the trigger queue of a test site with a head-office and
 * a branch database, then checks what the branch holds. A test seeds rows, queues a trigger whose
 * code picks the work (DEBMS copies an account, DEBMSD archives or deletes it, DEBACT replaces its
 * contacts) and calls runQueue. It then reads the trigger's status, the branch tables and
 * SYSAUDIT. Status 9 marks a trigger that went through, 2 one that failed with a message. Rows
 * must be in place before runQueue, because that is when they are read. Tests that loop over
 * broken setups build a new TestSite per case, so one case's damage can't reach the next.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "debtors/DebtorSite.h"
#include "debtors/SysDebMaster.h"
#include "debtors/vtDebMaster.h"
#include "platform/db/DbQuery.h"
#include "support/SentCommands.h"
#include "support/SqlServerText.h"

using namespace debtortest;

namespace {
// gtest takes the suite name from the fixture class and refuses to mix TEST and TEST_F in one
// suite. That is why the tests that build their own site sit under another name,
// DebtorMasterFailures.
class DebtorMaster : public DebtorSite {};

// Gives the branch's audit rows as text, one line per row and 13 columns split by bars, so a blank
// column still shows as two bars side by side. Ordering by RecID makes the order in which the rows
// were written part of each comparison.
QString audits(TestSite& site) {
    QStringList out;
    const db::DbResult r = site.query(Role::Branch,
                                      "SELECT CO, Branch, ModCode, FormCode, Account, "
                                      "Description1, FieldName, Fielddesc, Oldtext, Newtext, "
                                      "OldValue, NewValue, DTOUser FROM SYSAUDIT ORDER BY RecID");
    for (const auto& row : r.rows) {
        QStringList f;
        for (int i = 0; i < row.size(); ++i)
            f << db::DbField(r.columns[i].name, row[i], false).asString();
        out << f.join('|');
    }
    return out.join('\n');
}
}  // namespace

// The branch has no such account, so the copy takes its insert path and writes a single INSERT
// audit row with both values at 0. The quote in O'Brien has to survive the account, contact and
// audit inserts alike. The row for branch 009 is a decoy: a source read that ignored the branch
// could bring in its name or a second account.
TEST_F(DebtorMaster, ANewAccountArrivesWithItsContactsAddressAndAuditRow) {
    insertRow(site, Role::HQ, "DEBMaster",
              account({{"CreditLimit", "2500"}, {"Name", "O'Brien & Sons"}}));
    insertRow(site, Role::HQ, "DEBContacts",
              contact("Mr", {{"Name", "Pat O'Brien"}, {"PrtySeq", "2"}}));
    insertRow(site, Role::HQ, "DEBContacts", contact("Mrs"));
    insertRow(site, Role::HQ, "DEBMstAddresses",
              address({{"TravelDistance", "12.5"}, {"DTOUser", "HQUSER"}}));
    insertRow(site, Role::HQ, "DEBMaster", account({{"Branch", "009"}, {"Name", "Other branch"}}));
    const qint64 id = trigger("DEBMS");
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "DEBMaster"), 1);
    EXPECT_EQ(branch("SELECT Name FROM DEBMaster"), "O'Brien & Sons");
    EXPECT_EQ(branch("SELECT CreditLimit FROM DEBMaster"), "2500");
    // The account keeps head office's date, time, user and machine. The branch's own clock,
    // 2026/12/15 in these tests, must not replace them.
    EXPECT_EQ(
        branch(
            "SELECT DTODate || ' ' || DTOTime || ' ' || DTOUser || ' ' || DTOMacID FROM DEBMaster"),
        "2026/11/02 08:15:00 HQUSER HQ-PC");
    EXPECT_EQ(audits(site),
              "01|002|DEB|DEBMST|ACC1|O'Brien & Sons|INSERT|INSERT NEW DEBTOR|||0|0|HQUSER");
    // The refresh that follows leaves exactly head office's contacts, with head office's stamps.
    EXPECT_EQ(site.count(Role::Branch, "DEBContacts", "Account = 'ACC1'"), 2);
    EXPECT_EQ(
        branch(
            "SELECT Name || ' ' || PrtySeq || ' ' || DTOUser FROM DEBContacts WHERE Title = 'Mr'"),
        "Pat O'Brien 2 HQUSER");
    // An address that is new to the branch gets the branch's stamps, even though head office's row
    // says HQUSER. Updating an existing address behaves differently, as the upsert test below
    // shows.
    EXPECT_EQ(branch("SELECT TravelDistance || ' ' || DTODate || ' ' || DTOUser || ' ' || DTOMacID "
                     "FROM DEBMstAddresses"),
              "12.5 2026/12/15 ZUZUZ BRANCHPC");
}

// The branch already has the account, so the copy updates it and compares old with new. Name,
// TradeName and CreditLimit change, LimitChk and CostPlus do not. TradeName is copied without an
// audit row, so a changed column is not audited just because it changed.
TEST_F(DebtorMaster, AnUpdateAuditsTheWatchedFieldsAndLeavesTheBranchOwnColumns) {
    const QMap<QString, QString> kept = {{"ICCrdAccount", "IC1"},
                                         {"ContraCRDAccount", "CC1"},
                                         {"CustOrderNo", "Y"},
                                         {"BeesAccountID", "B1"},
                                         {"Channel", "CH1"},
                                         {"HasEmptiesLoan", "Y"},
                                         {"PickupAllowed", "Y"},
                                         {"LicenseType", "LT"},
                                         {"LicenseDescription", "LD"},
                                         {"BEESInd", "Y"},
                                         {"DeliveryScheduleId", "DS1"},
                                         {"ReasonCode", "RC1"}};
    insertRow(site, Role::Branch, "DEBMaster",
              with(account({{"Name", "Old Name"},
                            {"CreditLimit", "1000"},
                            {"TradeName", "Old Trade"},
                            {"LimitChk", "Y"},
                            {"CostPlus", "5"},
                            {"DTOUser", "BRUSER"}}),
                   kept));
    // Head office holds N in each of these columns, and no branch value above is N. A column
    // copied by mistake therefore shows up in the loop below under its own name.
    QMap<QString, QString> hqKept;
    for (auto it = kept.begin(); it != kept.end(); ++it) hqKept.insert(it.key(), "N");
    insertRow(site, Role::HQ, "DEBMaster",
              with(account({{"Name", "New Name"},
                            {"CreditLimit", "1500.75"},
                            {"TradeName", "New Trade"},
                            {"LimitChk", "Y"},
                            {"CostPlus", "5"}}),
                   hqKept));
    const qint64 id = trigger("DEBMS");
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "DEBMaster"), 1);
    EXPECT_EQ(branch("SELECT Name || '|' || TradeName || '|' || CreditLimit || '|' || DTOUser FROM "
                     "DEBMaster"),
              "New Name|New Trade|1500.75|HQUSER");
    for (auto it = kept.begin(); it != kept.end(); ++it)
        EXPECT_EQ(branch("SELECT " + it.key() + " FROM DEBMaster"), it.value())
            << it.key().toStdString();
    // A text change fills Oldtext and Newtext and leaves the two values at 0. A number change
    // leaves the texts blank and fills OldValue and NewValue, here 1000 and 1500.75. Both rows
    // already carry the account's new name as their description.
    EXPECT_EQ(audits(site),
              "01|002|DEB|DEBMST|ACC1|New Name|NAME|DEBTORS NAME|Old Name|New Name|0|0|HQUSER\n"
              "01|002|DEB|DEBMST|ACC1|New Name|CRLIMIT|CREDIT LIMIT|||1000|1500.75|HQUSER");
}

// A comparison left to SQL Server under a case-insensitive collation would call all three pairs
// equal, since its = also ignores trailing blanks. The audit needs an exact comparison. The name
// itself must match head office's afterwards in each case, whether or not an audit row was
// written.
TEST_F(DebtorMaster, OnlyARealChangeOfAWatchedFieldIsAudited) {
    struct Case {
        const char* branchName;
        const char* hqName;
        const char* field;
        int audits;
    } cases[] = {
        {"Acme", "Acme", nullptr, 0},
        {"Acme", "ACME", "NAME", 1},   // letter case counts
        {"Acme", "Acme ", "NAME", 1},  // so do blanks
    };
    for (const auto& c : cases) {
        // The cases share the fixture's site, so accounts and audit rows of the case before have
        // to go first. Otherwise the SYSAUDIT count would add up over the cases.
        site.exec(Role::Branch, "DELETE FROM DEBMaster");
        site.exec(Role::Branch, "DELETE FROM SYSAUDIT");
        site.exec(Role::HQ, "DELETE FROM DEBMaster");
        insertRow(site, Role::Branch, "DEBMaster", account({{"Name", c.branchName}}));
        insertRow(site, Role::HQ, "DEBMaster", account({{"Name", c.hqName}}));
        const qint64 id = trigger("DEBMS");
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9") << c.hqName;
        EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), c.audits) << c.hqName;
        if (c.field) {
            EXPECT_EQ(branch("SELECT FieldName FROM SYSAUDIT"), c.field);
        }
        EXPECT_EQ(branch("SELECT Name FROM DEBMaster"), c.hqName);
    }
}

// Shows the merge that the account copy does by itself. Mr exists on both sides and is updated, Ms
// is new and inserted, and Dr is known to the branch alone and stays, which makes three contacts.
// With the refresh registered as well, Dr would be deleted and the rows would carry head office's
// stamps, hiding what the copy did.
TEST_F(DebtorMaster, TheCopyUpsertsContactsByTitleAndAddressesByDescription) {
    SysControl::sc_ClearHandlers();  // the account copy alone, without the contacts refresh
    SysControl::sc_SetHandler("debms_Process", &SysDebMaster::debms_Process);
    insertRow(site, Role::Branch, "DEBMaster", account());
    insertRow(site, Role::Branch, "DEBContacts",
              contact("Mr", {{"Name", "Old"}, {"DTOUser", "BRUSER"}}));
    insertRow(site, Role::Branch, "DEBContacts", contact("Dr", {{"DTOUser", "BRUSER"}}));
    insertRow(site, Role::Branch, "DEBMstAddresses", address({{"Address1", "Old street"}}));
    insertRow(site, Role::HQ, "DEBMaster", account());
    insertRow(site, Role::HQ, "DEBContacts", contact("Mr", {{"Name", "New"}}));
    insertRow(site, Role::HQ, "DEBContacts", contact("Ms"));
    insertRow(
        site, Role::HQ, "DEBMstAddresses",
        address({{"Address1", "New street"}, {"DTODate", "2026/10/10"}, {"DTOUser", "HQUSER"}}));
    const qint64 id = trigger("DEBMS");
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "DEBContacts"), 3);
    // Contacts written by the copy carry the branch's clock, user and machine, for an update as
    // for an insert. The HQUSER stamps seen in the first test come from the refresh that runs
    // after it.
    EXPECT_EQ(branch("SELECT Name || ' ' || DTODate || ' ' || DTOUser || ' ' || DTOMacID FROM "
                     "DEBContacts WHERE Title = 'Mr'"),
              "New 2026/12/15 ZUZUZ BRANCHPC");
    EXPECT_EQ(branch("SELECT DTOUser FROM DEBContacts WHERE Title = 'Ms'"), "ZUZUZ");
    EXPECT_EQ(branch("SELECT DTOUser FROM DEBContacts WHERE Title = 'Dr'"), "BRUSER");
    EXPECT_EQ(site.count(Role::Branch, "DEBMstAddresses"), 1);
    // The existing address is updated in place and takes head office's date and user, unlike a
    // newly inserted one, which gets the branch's.
    EXPECT_EQ(branch("SELECT Address1 || ' ' || DTODate || ' ' || DTOUser FROM DEBMstAddresses"),
              "New street 2026/10/10 HQUSER");
}

// The refresh after a copy treats an empty contact list at head office as nothing to do: the
// branch's contact stays and a log line says so. The same empty list fails a trigger that asks for
// the contacts alone, as the DEBACT cases further down show. Head office has no address row here
// either, and that does not fail the copy.
TEST_F(DebtorMaster, AfterTheCopyHeadOfficeWithoutContactsIsNoFailure) {
    insertRow(site, Role::Branch, "DEBContacts", contact("Mr", {{"DTOUser", "BRUSER"}}));
    insertRow(site, Role::HQ, "DEBMaster", account());
    const qint64 id = trigger("DEBMS");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branch("SELECT DTOUser FROM DEBContacts"), "BRUSER");
    const QString log = SysVoz::logLines().join('\n');
    EXPECT_FALSE(log.contains("Source Data not Found")) << log.toStdString();
    EXPECT_TRUE(
        log.contains("[DEBMS] - No Contacts at Head Office for : ACC1 - Branch Contacts kept"))
        << log.toStdString();
}

// A head office whose account table holds integers past 32 bits and a web-shop password wider
// than the branch's column: the insert and the update both keep the integer whole and cut the
// password to the branch's width (the branch refuses an over-wide text).
TEST_F(DebtorMaster, TheInsertAndTheUpdateTreatIntegersAndThePasswordAlike) {
    // SQLite can't change a column's type in place, so the column is dropped and added again. ADD
    // COLUMN puts it at the end of the table, so its value has to be matched by name and not by
    // position.
    for (Role r : {Role::HQ, Role::Branch})
        site.exec(r,
                  "ALTER TABLE DEBMaster DROP COLUMN TermFromValue ; "
                  "ALTER TABLE DEBMaster ADD COLUMN TermFromValue BIGINT DEFAULT 0");
    site.exec(Role::HQ,
              "ALTER TABLE DEBMaster DROP COLUMN ECommPswd ; "
              "ALTER TABLE DEBMaster ADD COLUMN ECommPswd VARCHAR(20) DEFAULT ''");
    // 5000000001 is above 2^32 = 4294967296, so a pass through a 32-bit integer would change it.
    // The password has 13 characters, which fits head office's 20, and the branch keeps the first
    // 10: pw34567890.
    insertRow(site, Role::HQ, "DEBMaster",
              account({{"TermFromValue", "5000000001"}, {"ECommPswd", "pw34567890XYZ"}}));
    qint64 id = trigger("DEBMS");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branch("SELECT TermFromValue || '|' || ECommPswd FROM DEBMaster"),
              "5000000001|pw34567890");
    // The account now exists at the branch, so the second trigger takes the update path. Both
    // values differ from the first round, so a skipped update can't pass for a good one.
    site.exec(Role::HQ,
              "UPDATE DEBMaster SET TermFromValue = 5000000002, ECommPswd = 'up34567890XYZ'");
    id = trigger("DEBMS");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branch("SELECT TermFromValue || '|' || ECommPswd FROM DEBMaster"),
              "5000000002|up34567890");
}

// Record numbers past 32 bits: ACC1's branch row is 2^32 + 1, another account's row is 1.
TEST_F(DebtorMaster, AnAccountWithALargeRecordNumberIsTheOneUpdated) {
    insertRow(site, Role::Branch, "DEBMaster",
              account({{"RecID", "1"}, {"Account", "OTHER"}, {"Name", "Other"}}));
    // Cut to 32 bits, 4294967297 becomes 1, which is the RecID of the account OTHER. An update
    // that narrowed the number would rename OTHER and leave ACC1 as it was, so both names are
    // checked below.
    insertRow(site, Role::Branch, "DEBMaster",
              account({{"RecID", "4294967297"}, {"Name", "Old Name"}}));
    insertRow(site, Role::HQ, "DEBMaster", account({{"Name", "New Name"}}));
    const qint64 id = trigger("DEBMS");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branch("SELECT Name FROM DEBMaster WHERE Account = 'ACC1'"), "New Name");
    EXPECT_EQ(branch("SELECT Name FROM DEBMaster WHERE Account = 'OTHER'"), "Other");
}

// A ledger row in DEBTxan decides the outcome. With one, the account stays with Status X and its
// balance and address remain; without one, account, contacts, balance and address all go. The code
// matches with a small d too. Head office gets no DEBMaster row here, so the delete must not
// depend on finding one, unlike the copy.
TEST_F(DebtorMaster, AnAccountWithTransactionsIsArchivedAndOneWithoutIsDeleted) {
    struct Case {
        bool transactions;
        const char* code;
    } cases[] = {{true, "DEBMSD"}, {false, "DEBMSD"}, {false, "DEBMSd"}};
    for (const auto& c : cases) {
        // All cases use the same site. A DEBTxan row left over from the first case would turn the
        // following deletes into archives.
        for (const char* t :
             {"DEBMaster", "DEBContacts", "DEBBalance", "DEBMstAddresses", "DEBTxan", "SYSAUDIT"})
            site.exec(Role::Branch, QString("DELETE FROM %1").arg(t));
        insertRow(site, Role::Branch, "DEBMaster", account());
        insertRow(site, Role::Branch, "DEBContacts", contact("Mr", {{"DTOUser", "BRUSER"}}));
        insertRow(
            site, Role::Branch, "DEBBalance",
            {{"CO", "01"}, {"Branch", TestSite::kShareDEB}, {"Account", "ACC1"}, {"AP", "12"}});
        insertRow(site, Role::Branch, "DEBMstAddresses", address());
        // A second account of the same branch has to survive, which shows that the delete is
        // limited to the one account.
        insertRow(site, Role::Branch, "DEBMaster", account({{"Account", "ACC2"}}));
        if (c.transactions)
            insertRow(site, Role::Branch, "DEBTxan",
                      {{"CO", "01"},
                       {"Branch", TestSite::kShareDEB},
                       {"Account", "ACC1"},
                       {"TxTp", "DEBJ"}});
        site.exec(Role::HQ, "DELETE FROM DEBContacts");
        insertRow(site, Role::HQ, "DEBContacts",
                  contact("Mrs"));  // head office still lists a contact
        const qint64 id = trigger(c.code);
        site.runQueue();

        EXPECT_EQ(site.triggerStatus(id), "9") << c.code << site.triggerMessage(id).toStdString();
        // One number serves the three checks below, because account, balance and address share one
        // fate: kept when archived, gone when deleted.
        const int stays = c.transactions ? 1 : 0;
        EXPECT_EQ(site.count(Role::Branch, "DEBMaster", "Account = 'ACC1'"), stays);
        EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), stays);
        EXPECT_EQ(site.count(Role::Branch, "DEBMstAddresses"), stays);
        EXPECT_EQ(site.count(Role::Branch, "DEBMaster", "Account = 'ACC2'"), 1);
        if (c.transactions) {
            EXPECT_EQ(branch("SELECT Status FROM DEBMaster WHERE Account = 'ACC1'"), "X");
            EXPECT_EQ(branch("SELECT Title FROM DEBContacts"),
                      "Mrs");  // an archived account's contacts are refreshed
            EXPECT_EQ(audits(site),
                      "01|002|DEB|DEBMST|ACC1||DELETE|MARK ACCOUNT AS ARCHIVE|||0|0|ruZARiZid");
        } else {
            // The deleted account gets no contacts back.
            EXPECT_EQ(site.count(Role::Branch, "DEBContacts"), 0);
            EXPECT_EQ(audits(site),
                      "01|002|DEB|DEBMST|ACC1||DELETE|ACCOUNT DELETED|||0|0|ruZARiZid");
        }
    }
}

// The trailing blank makes this a different code from DEBMSD. Codes are compared without regard to
// case but not trimmed, so this one falls through to the copy and the account arrives at the
// branch.
TEST_F(DebtorMaster, ACodeOtherThanTheDeleteCopies) {
    insertRow(site, Role::HQ, "DEBMaster", account());
    const qint64 id = trigger("DEBMSD ");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "DEBMaster"), 1);
}

// The account exists at head office under branch 009 alone, so the lookup by branch finds nothing.
// The copy has to stop there, before it writes an account or an audit row. The blank at the end of
// the message is part of the comparison.
TEST_F(DebtorMaster, AnAccountHeadOfficeDoesNotHaveFailsAndWritesNothing) {
    insertRow(site, Role::HQ, "DEBMaster", account({{"Branch", "009"}}));
    const qint64 id = trigger("DEBMS");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id),
              "[SysDEBMaster - debms_GetSourceData] Source Data NOT FOUND ");
    EXPECT_EQ(site.count(Role::Branch, "DEBMaster"), 0);
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
}

// A head office whose column lacks, or whose column is text where the branch reads a number (a
// numeric column itself refuses such a value).
TEST(DebtorMasterFailures, RowsThatLackAColumnOrDoNotConvertFailTheRowNamingTheColumn) {
    // The setup runs on the database named by role. branchHasAccount chooses between the insert
    // path and the update path, and hidden is a value that must not turn up in the message or the
    // log.
    struct Case {
        const char* setup;
        Role role;
        bool branchHasAccount;
        const char* expected;
        const char* hidden;
    } cases[] = {
        {"ALTER TABLE DEBMaster DROP COLUMN Channel", Role::HQ, false,
         "DEBMaster has no column Channel", nullptr},
        {"ALTER TABLE DEBMaster DROP COLUMN CreditLimit ; ALTER TABLE DEBMaster ADD COLUMN "
         "CreditLimit VARCHAR(10) ; "
         "UPDATE DEBMaster SET CreditLimit = 'lots'",
         Role::HQ, false, "column CreditLimit", nullptr},
        {"ALTER TABLE DEBMaster DROP COLUMN StokvelPswd ; ALTER TABLE DEBMaster ADD COLUMN "
         "StokvelPswd VARCHAR(10) ; "
         "UPDATE DEBMaster SET StokvelPswd = 'pw4242'",
         Role::HQ, true, "column StokvelPswd", "pw4242"},
        {"ALTER TABLE DEBMaster DROP COLUMN LimitChk", Role::Branch, true,
         "DEBMaster has no column LimitChk", nullptr},
        {"ALTER TABLE DEBMstAddresses DROP COLUMN BillingAddr", Role::HQ, false,
         "DEBMstAddresses has no column BillingAddr", nullptr},
    };
    for (const auto& c : cases) {
        TestSite fresh;
        registerHandlers();
        if (c.branchHasAccount)
            insertRow(fresh, Role::Branch, "DEBMaster", account({{"Name", "Old"}}));
        insertRow(fresh, Role::HQ, "DEBMaster", account());
        insertRow(fresh, Role::HQ, "DEBMstAddresses", address());
        // The setup runs after the rows are in, because some of its statements set a value in the
        // row that is already there.
        fresh.exec(c.role, c.setup);
        const qint64 id = fresh.addTrigger("DEBMS", {{"Account", "ACC1"}});
        fresh.runQueue();
        const QString msg = fresh.triggerMessage(id);
        EXPECT_EQ(fresh.triggerStatus(id), "2") << c.setup;
        EXPECT_TRUE(msg.contains(c.expected)) << msg.toStdString();
        EXPECT_EQ(fresh.count(Role::Branch, "SYSAUDIT"), 0) << c.setup;
        // Acme Traders is the name head office sends. Counting by that name works for both paths:
        // without a branch account there must be no row, and with one the row must still be called
        // Old.
        EXPECT_EQ(fresh.count(Role::Branch, "DEBMaster", "Name = 'Acme Traders'"), 0) << c.setup;
        if (c.hidden) {
            EXPECT_FALSE(msg.contains(c.hidden));
            EXPECT_FALSE(SysVoz::logLines().join('\n').contains(c.hidden));
        }
    }
}

// Covers both passwords, one a text column and the other a number, in the insert batch and in the
// update batch. The batch is written to SQLError.TXT when it fails, so the passwords must be
// blanked there, while the rest, such as the account's name, stays readable.
TEST(DebtorMasterFailures, PasswordsOfAFailedBatchAreBlankedAndNeverLogged) {
    for (bool existing : {false, true}) {
        TestSite fresh;
        registerHandlers();
        if (existing) insertRow(fresh, Role::Branch, "DEBMaster", account({{"Name", "Old"}}));
        insertRow(fresh, Role::HQ, "DEBMaster",
                  account({{"ECommPswd", "Secret77"}, {"StokvelPswd", "4242"}}));
        insertRow(fresh, Role::HQ, "DEBMstAddresses", address());
        // The account itself is in order and only the address statement has no table to go to. The
        // account's statement in the same batch must then be undone as well.
        fresh.exec(Role::Branch,
                   "DROP TABLE DEBMstAddresses");  // the address upsert fails the batch
        const qint64 id = fresh.addTrigger("DEBMS", {{"Account", "ACC1"}});
        fresh.runQueue();

        EXPECT_EQ(fresh.triggerStatus(id), "2");
        EXPECT_EQ(fresh.count(Role::Branch, "DEBMaster", "Name = 'Acme Traders'"),
                  0);  // rolled back
        QFile f(fresh.folder() + "/SQLError.TXT");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << existing;
        const QString batch = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(batch.contains(existing ? "UPDATE DEBMaster SET" : "INSERT INTO DEBMaster"))
            << existing;
        EXPECT_TRUE(batch.contains("Acme Traders"));
        EXPECT_FALSE(batch.contains("Secret77")) << existing;
        EXPECT_FALSE(batch.contains("4242")) << existing;
        // The text of a failure can surface in three places, the log, the error list and the
        // trigger's message, so all three are searched together.
        const QString log =
            SysVoz::logLines().join('\n') + SysVoz::ErrorList.join('\n') + fresh.triggerMessage(id);
        EXPECT_FALSE(log.contains("Secret77"));
        EXPECT_FALSE(log.contains("4242"));
    }
}

// ---- Contacts alone --------------------------------------------------------------------------

TEST_F(DebtorMaster, ContactsReplaceTheBranchContactsOfTheAccountOnly) {
    insertRow(site, Role::Branch, "DEBMaster", account());
    for (const char* t : {"Mr", "Mrs", "Dr", "Prof", "Ms"})
        insertRow(site, Role::Branch, "DEBContacts", contact(t, {{"DTOUser", "BRUSER"}}));
    insertRow(site, Role::Branch, "DEBContacts", contact("Mr", {{"Branch", "009"}}));
    insertRow(site, Role::Branch, "DEBContacts", contact("Mr", {{"CO", "02"}}));
    insertRow(site, Role::HQ, "DEBContacts", contact("Sir", {{"Name", "D'Arcy"}}));
    insertRow(site, Role::HQ, "DEBContacts", contact("Mr"));
    insertRow(site, Role::HQ, "DEBContacts", contact("Lady"));
    // This contact belongs to another branch at head office. If the source read ignored the
    // branch, a fourth row would appear in the list below.
    insertRow(site, Role::HQ, "DEBContacts",
              contact("Mr", {{"Branch", "009"}, {"Name", "elsewhere"}}));
    const qint64 id = trigger("DEBACT");
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    const db::DbResult r = site.query(
        Role::Branch,
        "SELECT Title || ' ' || DTOUser FROM DEBContacts WHERE CO = '01' AND Branch = '012'");
    QStringList rows;
    for (const auto& row : r.rows) rows << row[0].text;
    // The query has no ORDER BY, so the rows are sorted here before they are compared.
    rows.sort();
    EXPECT_EQ(rows, QStringList({"Lady HQUSER", "Mr HQUSER", "Sir HQUSER"}));
    EXPECT_EQ(branch("SELECT Name FROM DEBContacts WHERE Title = 'Sir'"), "D'Arcy");
    EXPECT_EQ(site.count(Role::Branch, "DEBContacts", "Branch = '009' OR CO = '02'"), 2);
}

// Each failure must leave the one branch contact untouched, whether it comes while head office is
// read or later while the branch is written. The branch's rows may therefore be deleted only in
// the same transaction that inserts the new ones.
TEST(DebtorMasterFailures, ContactsFailuresLeaveTheBranchContactsAsTheyWere) {
    struct Case {
        const char* setup;
        Role role;
        const char* message;
    } cases[] = {
        {"", Role::HQ, "Source Data NOT FOUND"},
        {"ALTER TABLE DEBContacts DROP COLUMN SMSOTP", Role::HQ,
         "DEBContacts has no column SMSOTP"},
        {"DROP TABLE DEBContacts", Role::HQ, "SQL Error Reading DEBCONTACTS : "},
        // Two head-office contacts under one title break the branch's unique key: the inserts
        // fail, and the delete that went in the same batch is undone.
        {"CREATE UNIQUE INDEX DEBContacts_Title ON DEBContacts (CO, Branch, Account, Title)",
         Role::Branch, "[SysVoz.sg_ExecSQL] Error Executing SQL"},
    };
    for (const auto& c : cases) {
        TestSite fresh;
        registerHandlers();
        insertRow(fresh, Role::Branch, "DEBContacts", contact("Mr", {{"DTOUser", "BRUSER"}}));
        // Head office gets contacts just when a case has a setup statement; otherwise it has none
        // to send. The two share a title because the unique index case needs a duplicate, and the
        // other cases are not affected by it.
        if (*c.setup) {
            insertRow(fresh, Role::HQ, "DEBContacts", contact("Mrs"));
            insertRow(fresh, Role::HQ, "DEBContacts", contact("Mrs"));
            fresh.exec(c.role, c.setup);
        }
        const qint64 id = fresh.addTrigger("DEBACT", {{"Account", "ACC1"}});
        fresh.runQueue();
        EXPECT_EQ(fresh.triggerStatus(id), "2") << c.message;
        EXPECT_TRUE(fresh.triggerMessage(id).contains(c.message))
            << fresh.triggerMessage(id).toStdString();
        // The whole table is folded into one string, so an extra, missing or restamped contact
        // would each change it.
        EXPECT_EQ(fresh.scalar(Role::Branch,
                               "SELECT group_concat(Title || ' ' || DTOUser) FROM DEBContacts"),
                  "Mr BRUSER")
            << c.message;
    }
}

// A value is taken or refused by its column alone: head office's travel distance, too wide for
// the branch's NUMERIC(18,4), fails the row whatever the account's notes hold (a backslash before
// a line break writes them in pieces).
struct WideNumberCase {
    const char* name;
    const char* notepad;
};
// gtest finds PrintTo through the type's namespace. Without it, a failure would print the struct
// as raw bytes, pointers included.
void PrintTo(const WideNumberCase& c, std::ostream* os) { *os << c.name; }

class DebtorMasterWideNumber : public ::testing::TestWithParam<WideNumberCase> {};

// NUMERIC(18,4) leaves 14 digits before the point, and 100000000000000 has 15. Head office's
// column is widened to NUMERIC(20,4), which leaves 16, so the value can be stored there and is
// refused only on its way to the branch. The message has to name the column, and no account may be
// written.
TEST_P(DebtorMasterWideNumber, IsRefusedWhateverTheNotesHold) {
    TestSite fresh;
    registerHandlers();
    fresh.exec(Role::HQ,
               "ALTER TABLE DEBMaster DROP COLUMN TravelDistance ; ALTER TABLE DEBMaster ADD "
               "COLUMN TravelDistance NUMERIC(20,4) DEFAULT 0");
    insertRow(fresh, Role::HQ, "DEBMaster",
              account({{"Notepad", GetParam().notepad}, {"TravelDistance", "100000000000000"}}));
    insertRow(fresh, Role::HQ, "DEBMstAddresses", address());
    const qint64 id = fresh.addTrigger("DEBMS", {{"Account", "ACC1"}});
    fresh.runQueue();

    EXPECT_EQ(fresh.triggerStatus(id), "2");
    EXPECT_TRUE(fresh.triggerMessage(id).contains("TravelDistance"))
        << fresh.triggerMessage(id).toStdString();
    EXPECT_EQ(fresh.count(Role::Branch, "DEBMaster"), 0);
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. SQL Server drops a backslash and the line break right after it inside a string
// literal, which is why such notes can't go into one plain literal.
INSTANTIATE_TEST_SUITE_P(Notes, DebtorMasterWideNumber,
                         ::testing::Values(WideNumberCase{"PlainNotes", "a b"},
                                           WideNumberCase{"BackslashBeforeCrLf", "a\\\r\nb"}),
                         [](const auto& i) { return std::string(i.param.name); });

// Notes of any length and any number of pieces (a folder list of lines ending in a backslash,
// NULs, a lone surrogate) arrive whole at the branch, and every statement's text that carries
// them gives them whole as SQL Server reads it.
struct NotesCase {
    const char* name;
    QString notepad;
};
void PrintTo(const NotesCase& c, std::ostream* os) { *os << c.name; }

class DebtorMasterNotes : public ::testing::TestWithParam<NotesCase> {};

// Checks two things separately: the notes as the branch stored them, and the text of the
// statements as SQL Server would read them. The test database isn't SQL Server, so a stored value
// that is right would not prove that the text is right too.
TEST_P(DebtorMasterNotes, ArriveWholeAndTheStatementsTextGivesThemWhole) {
    const QString& note = GetParam().notepad;
    TestSite fresh;
    registerHandlers();
    insertRow(fresh, Role::HQ, "DEBMaster", account());
    insertRow(fresh, Role::HQ, "DEBMstAddresses", address());
    // The notes go in as a parameter, apart from the statement written here, so the test has no
    // quoting or splitting of its own to get wrong.
    db::DbQuery q(&fresh.conn(Role::HQ));
    q.SQL = QStringList{QStringLiteral("UPDATE DEBMaster SET Notepad = :n")};
    q.setParam(QStringLiteral(":n"), note);
    q.execSQL();
    const qint64 id = fresh.addTrigger("DEBMS", {{"Account", "ACC1"}});
    QStringList sent;
    {
        // Keeps the statements that join their text with CONCAT. The watch lives inside these
        // braces, so it sees the queue's work and not the checks that follow, while the list it
        // fills is declared outside and outlives it.
        testsupport::SentCommands watch([&](const db::DbConnection&, auto, const QString& sql) {
            if (sql.contains(QStringLiteral("CONCAT("))) sent << sql;
        });
        fresh.runQueue();
    }

    EXPECT_EQ(fresh.triggerStatus(id), "9") << fresh.triggerMessage(id).toStdString();
    const db::DbResult r = fresh.query(Role::Branch, "SELECT Notepad FROM DEBMaster");
    ASSERT_EQ(r.rows.size(), 1);
    // Compares inside EXPECT_TRUE and prints the length alone, so a failure doesn't write
    // thousands of characters, NULs among them, to the output.
    EXPECT_TRUE(r.rows[0][0].text == note) << r.rows[0][0].text.size();
    // Starts as false, so the test also fails when no statement with a CONCAT was sent. Other
    // values may be written with CONCAT too, so one reading that equals the notes is enough, but
    // each must be readable.
    bool whole = false;
    for (const QString& sql : sent) {
        // The search goes on one character after each hit, so a CONCAT nested inside another is
        // read as well.
        for (qsizetype at = sql.indexOf(QStringLiteral("CONCAT(")); at >= 0;
             at = sql.indexOf(QStringLiteral("CONCAT("), at + 1)) {
            QString why;
            const auto read = testsupport::SqlServerReader(sql).read(at, false, &why);
            ASSERT_TRUE(read) << why.toStdString();
            whole = whole || read->value == note;
        }
    }
    EXPECT_TRUE(whole);
}

// SQL Server's CONCAT takes at most 254 arguments, so 300 line breaks or 300 NULs can't each have
// their own in a single flat call. The last three notes, with 12102, 8501 and 4501 characters, are
// longer than the 4000 that an nvarchar without max holds.
INSTANTIATE_TEST_SUITE_P(
    Notes, DebtorMasterNotes,
    ::testing::Values(
        NotesCase{"FolderListOf300Lines", QStringLiteral("C:\\d\\\r\n").repeated(300)},
        NotesCase{"ThreeHundredNuls", QString(300, QChar(0))},
        NotesCase{"LongWithABackslashBeforeCrLf",
                  QString(7999, u'a') + QStringLiteral("\\\r\n") + QString(4100, u'b')},
        NotesCase{"LongWithANul", QString(5000, u'a') + QChar(0) + QString(3500, u'b')},
        NotesCase{"LongWithALoneSurrogate",
                  QString(2000, u'a') + QChar(0xD800) + QString(2500, u'b')}),
    [](const auto& i) { return std::string(i.param.name); });
