/*
 * Follows a debtor journal, code DEBJ, from head office's DEBTxan into the branch's, and its
 * amount into one bucket of the branch's DEBBalance. The journal's date picks the accounting
 * period, and the age of that period picks the bucket, so the periods must be in place before the
 * queue runs. Tests seed head office, queue trigger rows, run the queue and read the branch. The
 * read error cases do this on a new site each, because their setup damages tables.
 */
#include <gtest/gtest.h>

#include "debtors/DebtorSite.h"

using namespace debtortest;

namespace {

// Values in more replace the defaults. The apostrophe tests quoting, and the DTO values are head
// office's, which the journal keeps at the branch.
QMap<QString, QString> journal(const QMap<QString, QString>& more = {}) {
    return with(journalRow({{"Details", "Write-off for O'Hara"},
                            {"DTODate", "2026/10/21"},
                            {"DTOUser", "HQUSER"}}),
                more);
}

class DebtorJournal : public DebtorSite {
  protected:
    // The periods are written into the site the base class has set up. Without a period for its
    // date a journal fails, as AJournalDatedInNoPeriodWritesNothing shows.
    void SetUp() override {
        DebtorSite::SetUp();
        testsupport::monthlyPeriods(site);
    }
    // Only queues the row; the caller runs the queue, so a test can line up two rows before either
    // is worked off. The document number selects the journal, while SC1 turns up in messages and
    // log lines.
    qint64 journalTrigger(const QString& docNo = "J1", const QString& account = "ACC1") {
        return site.addTrigger("DEBJ",
                               {{"Account", account}, {"DocNo", docNo}, {"StockCode", "SC1"}});
    }
};

}  // namespace

TEST_F(DebtorJournal, AJournalTwoPeriodsBackAddsToD060OfItsPeriodsBalance) {
    insertRow(site, Role::HQ, "DEBTxan", journal());
    insertRow(site, Role::Branch, "DEBBalance",
              {{"CO", "01"},
               {"Branch", TestSite::kShareDEB},
               {"Account", "ACC1"},
               {"AP", "10"},
               {"D060", "50"}});
    // A second balance of the same account, in a later period, shows that the update goes by
    // period and not by account alone.
    insertRow(site, Role::Branch, "DEBBalance",
              {{"CO", "01"},
               {"Branch", TestSite::kShareDEB},
               {"Account", "ACC1"},
               {"AP", "12"},
               {"D060", "7"}});
    const qint64 id = journalTrigger();
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branch("SELECT Details || '|' || Amount || '|' || DTODate || '|' || DTOUser || '|' "
                     "|| AP FROM DEBTxan"),
              "Write-off for O'Hara|100|2026/10/21|HQUSER|10");
    // The seeded 50 plus the journal's 100.
    EXPECT_EQ(branch("SELECT D060 FROM DEBBalance WHERE AP = 10"), "150");
    EXPECT_EQ(branch("SELECT D060 FROM DEBBalance WHERE AP = 12"), "7");
}

// Head office holds the journal twice (a corrected copy): the first row is posted, once, and
// its amount alone reaches the balance.
TEST_F(DebtorJournal, OfAJournalHeadOfficeHoldsTwiceTheFirstRowIsPosted) {
    insertRow(site, Role::HQ, "DEBTxan", journal());
    insertRow(site, Role::HQ, "DEBTxan", journal({{"Amount", "40"}, {"Details", "Corrected"}}));
    const qint64 id = journalTrigger();
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.rows(Role::Branch, "SELECT Details, Amount FROM DEBTxan"),
              QStringList{"Write-off for O'Hara|100"});
    // No balance was seeded, so the run created this row. Posting both journals would give 140,
    // and the corrected one alone 40.
    EXPECT_EQ(branch("SELECT D060 FROM DEBBalance WHERE AP = 10"), "100");
}

// Record numbers past 32 bits: ACC1's balance row is 2^32 + 1, another account's row is 1.
TEST_F(DebtorJournal, ABalanceRowWithALargeRecordNumberIsTheOneUpdated) {
    insertRow(site, Role::HQ, "DEBTxan", journal({{"Amount", "55.50"}}));
    insertRow(site, Role::Branch, "DEBBalance",
              {{"RecID", "1"},
               {"CO", "01"},
               {"Branch", TestSite::kShareDEB},
               {"Account", "OTHER"},
               {"AP", "10"},
               {"D060", "5"}});
    // 4294967297 cut to 32 bits is 1, the number of OTHER's row, so a shortened number would add
    // the amount to the wrong account. Done rightly, 50 + 55.50 gives 105.5 here and OTHER keeps
    // its 5.
    insertRow(site, Role::Branch, "DEBBalance",
              {{"RecID", "4294967297"},
               {"CO", "01"},
               {"Branch", TestSite::kShareDEB},
               {"Account", "ACC1"},
               {"AP", "10"},
               {"D060", "50"}});
    const qint64 id = journalTrigger();
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branch("SELECT D060 FROM DEBBalance WHERE Account = 'ACC1'"), "105.5");
    EXPECT_EQ(branch("SELECT D060 FROM DEBBalance WHERE Account = 'OTHER'"), "5");
}

// Age is counted in periods, not days: 2026/12/03 and 2026/11/30 lie three days apart, yet one
// goes to DCurr and the other to D030. June is six periods before December and still has D180;
// March is nine before and falls into Dover.
TEST_F(DebtorJournal, TheAmountGoesSignedIntoTheBucketOfItsAge) {
    struct Case {
        const char* account;
        const char* date;
        const char* drCr;
        const char* bucket;
        const char* value;
    } cases[] = {
        {"A1", "2026/12/03", "C", "DCurr", "-100"},
        {"A2", "2026/11/30", "X", "D030", "100"},  // only "C" turns the sign
        {"A3", "2026/06/01", "D", "D180", "100"},
        {"A4", "2026/03/10", "C", "Dover", "-100"},  // older than six periods
    };
    // Each case has its own account, so the balances stay apart although all cases share one site
    // and one document number.
    for (const auto& c : cases) {
        insertRow(site, Role::HQ, "DEBTxan",
                  journal({{"Account", c.account}, {"TranDate", c.date}, {"DrCr", c.drCr}}));
        const qint64 id = journalTrigger("J1", c.account);
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9") << c.account;
        const QString where = QString("Account = '%1'").arg(c.account);
        EXPECT_EQ(site.count(Role::Branch, "DEBBalance", where), 1) << c.account;
        EXPECT_EQ(branch(QString("SELECT %1 FROM DEBBalance WHERE %2").arg(c.bucket, where)),
                  c.value)
            << c.account;
        // The sum over all eight buckets equals the single amount, so it was not posted to a
        // second bucket as well. It also needs the unused buckets to be 0, since one NULL would
        // make the sum NULL.
        EXPECT_EQ(branch(QString("SELECT DCurr + D030 + D060 + D090 + D120 + D150 + D180 + Dover "
                                 "FROM DEBBalance WHERE %1")
                             .arg(where)),
                  c.value)
            << c.account;
    }
}

TEST_F(DebtorJournal, AJournalDatedInNoPeriodWritesNothing) {
    // Lies outside the periods that monthlyPeriods sets up.
    insertRow(site, Role::HQ, "DEBTxan", journal({{"TranDate", "2025/01/01"}}));
    const qint64 id = journalTrigger();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id),
              "ERROR - Debtors : Debtors JOURNAL NOT processed : ACC1 - SC1");
    // Neither half may remain: a journal without its balance would leave the two tables in
    // disagreement.
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 0);
    EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), 0);
    EXPECT_TRUE(
        SysVoz::logLines().join('\n').contains("4 - [vtDebBalance]-Accounting Period is Blank"));
}

TEST_F(DebtorJournal, TheSameJournalTwiceIsWrittenOnce) {
    insertRow(site, Role::HQ, "DEBTxan", journal());
    // Both rows are queued before the run, so the second one meets the journal that the first has
    // just written.
    const qint64 first = journalTrigger();
    const qint64 second = journalTrigger();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(first), "9");
    EXPECT_EQ(site.triggerStatus(second), "9");
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 1);
    // Adding the amount again would give 200. The second row is done all the same, so a repeat is
    // no failure.
    EXPECT_EQ(branch("SELECT D060 FROM DEBBalance"), "100");
}

// Unlike a deal missing at head office, a missing journal does not fail its row; only the log
// tells of it, by stock code and not by document number.
TEST_F(DebtorJournal, AJournalHeadOfficeDoesNotHaveIsDone) {
    const qint64 id = journalTrigger("J9");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_TRUE(SysVoz::logLines().join('\n').contains("[DEBJ] - Source Journal not Found : SC1"));
}

// Uses no fixture, because every case needs an undamaged site; handlers and periods are therefore
// set up by hand in the loop.
TEST(DebtorJournalFailures, AReadErrorFailsTheRowAndWritesNothing) {
    struct Case {
        Role role;
        const char* setup;
        const char* logged;
    } cases[] = {
        {Role::HQ, "DROP TABLE DEBTxan", "SQL Error Reading DEBTxan (debj_GetSourceData) : SC1\r"},
        {Role::Branch, "ALTER TABLE DEBTxan RENAME TO DEBTxanOld",
         "SQL Error Reading : DEBTxan (debj_FindTargetData) \r"},
        {Role::Branch,
         "ALTER TABLE DEBTxan RENAME COLUMN RecID TO JournalID ; INSERT INTO DEBTxan (CO, Branch, "
         "Account, TxTp, DocNo) VALUES ('01', '012', 'ACC1', 'DEBJ', 'J1')",
         "SQL Error Reading : DEBTxan (debj_FindTargetData) \rTable DEBTxan has no column RecID"},
        {Role::Branch, "DROP TABLE SysAP", "SQL Error on Table: SYSAP"},
        {Role::HQ, "ALTER TABLE DEBTxan DROP COLUMN GLSubAccNo",
         "DEBTxan has no column GLSubAccNo"},
    };
    for (const auto& c : cases) {
        TestSite site;
        registerHandlers();
        testsupport::monthlyPeriods(site);
        insertRow(site, Role::HQ, "DEBTxan", journal());
        // Runs after the seeding, which needs the tables whole. The third case also puts the same
        // journal at the branch, so that the search for it finds a row and then misses its RecID.
        site.exec(c.role, c.setup);
        const qint64 id =
            site.addTrigger("DEBJ", {{"Account", "ACC1"}, {"DocNo", "J1"}, {"StockCode", "SC1"}});
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "2") << c.setup;
        EXPECT_TRUE(SysVoz::logLines().join('\n').contains(c.logged)) << c.setup;
        // Holds in every case: whichever read fails, no amount may reach a balance.
        EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), 0) << c.setup;
        // Limited to head office cases, since the second case leaves no table of that name at the
        // branch and the third starts with a row in it.
        if (c.role == Role::HQ) {
            EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 0) << c.setup;
        }
    }
}
