#include "postings/LedgerSite.h"
#include "support/RawSqlite.h"

using namespace ledgertest;

namespace {

const char* kRefundFailed = "ERROR - Debtors : Debtors Refund NOT processed : ACC1 - SC1";

// A credit refund of 100 to ACC1, two periods before the current one, as head office posted it.
Row refund(const Row& more = {}) {
    return with({{"CO", "01"},
                 {"Branch", "002"},
                 {"DebtorType", "D"},
                 {"Account", "ACC1"},
                 {"TxTp", "DEBRF"},
                 {"DocNo", "R1"},
                 {"TxNo", "7"},
                 {"TranDate", "2026/10/20"},
                 {"AP", "10"},
                 {"Amount", "100"},
                 {"DrCr", "C"},
                 {"Details", "Refund to O'Hara"},
                 {"VATRate", "15"},
                 {"Notepad", "paid by EFT"},
                 {"DTODate", "2026/10/21"},
                 {"DTOTime", "11:00:00"},
                 {"DTOUser", "HQUSER"},
                 {"DTOMacID", "HQ-PC"}},
                more);
}

class RefundJournal : public LedgerSite {
  protected:
    qint64 refundTrigger(const QString& txTp = "DEBRF", const QString& account = "ACC1") {
        return site.addTrigger(txTp, {{"Account", account}, {"DocNo", "R1"}, {"StockCode", "SC1"}});
    }
    QString balance(const QString& account = "ACC1") {
        return branch(
            "SELECT AP || ':' || DCurr || ' ' || D030 || ' ' || D060 || ' ' || D090 || "
            "' ' || D120 || ' ' || D150 || ' ' || D180 || ' ' || Dover FROM DEBBalance "
            "WHERE CO = '01' AND Branch = '002' AND Account = '" +
            account + "'");
    }
};

}  // namespace

// Head office holds the journal twice (a corrected copy): the first row returned is the one
// copied, and the journal sent again changes neither the ledger nor the balance.
TEST_F(RefundJournal, ARefundReachesTheLedgerAndTheAgedBalanceOnce) {
    site.insertRow(Role::HQ, "DEBTxan", refund());
    site.insertRow(Role::HQ, "DEBTxan", refund({{"Amount", "40"}}));
    const qint64 first = refundTrigger();
    site.runQueue();
    const qint64 again = refundTrigger();
    site.runQueue();

    for (qint64 id : {first, again}) {
        EXPECT_EQ(site.triggerStatus(id), "9");
        EXPECT_EQ(site.triggerMessage(id), "Transaction Successful");
    }
    ASSERT_EQ(site.count(Role::Branch, "DEBTxan"), 1);
    site.exec(Role::HQ, "DELETE FROM DEBTxan WHERE Amount = 40");
    expectSameRows("DEBTxan", {"CO", "Branch", "DebtorType", "Account", "TxTp", "DocNo", "TxNo",
                               "TranDate", "AP", "Amount", "DrCr", "Details", "VATRate", "Notepad",
                               "DTODate", "DTOTime", "DTOUser", "DTOMacID"});
    EXPECT_EQ(balance(), "10:0 0 -100 0 0 0 0 0");
}

TEST_F(RefundJournal, TheSignedAmountGoesIntoTheBucketOfTheJournalsAge) {
    struct Case {
        const char* account;
        const char* date;
        const char* drCr;
        const char* balance;
    } cases[] = {
        {"CURRENT", "2026/12/03", "D", "12:100 0 0 0 0 0 0 0"},
        {"TWOBACK", "2026/10/31", "C", "10:0 0 -100 0 0 0 0 0"},
        {"SEVENBACK", "2026/05/10", "C", "5:0 0 0 0 0 0 0 -100"},
        {"EIGHTBACK", "2026/04/10", "D", "4:0 0 0 0 0 0 0 100"},
    };
    for (const auto& c : cases) {
        site.insertRow(Role::HQ, "DEBTxan",
                       refund({{"Account", c.account}, {"TranDate", c.date}, {"DrCr", c.drCr}}));
        const qint64 id = refundTrigger("DEBRF", c.account);
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9") << c.account;
        EXPECT_EQ(balance(c.account), c.balance) << c.account;
    }
}

// A region or route row runs the refund copy too; it finds no journal and leaves the outcome to
// the region or route handler.
TEST_F(RefundJournal, ARegionOrRouteRowFindsNoJournalAndKeepsItsOwnOutcome) {
    for (const char* code : {"DEBRGN", "DEBROT"}) {
        const qint64 id = refundTrigger(code);
        site.runQueue();
        EXPECT_TRUE(logged(QString("[%1] - Source Journal not Found : SC1").arg(code))) << code;
        EXPECT_NE(site.triggerMessage(id), kRefundFailed) << code;
    }
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 0);
}

// A read that fails is not "no journal": the row fails, so the refund is not lost unposted.
TEST_F(RefundJournal, AFailedReadFailsTheRow) {
    struct Case {
        const char* name;
        Role role;
        const char* logLine;
    } cases[] = {
        {"head office", Role::HQ, "SQL Error Reading DEBTxan : SC1\r"},
        {"branch", Role::Branch, "SQL Error Reading : DEBTxan\r"},
    };
    site.insertRow(Role::HQ, "DEBTxan", refund());
    for (const auto& c : cases) {
        site.exec(c.role, "ALTER TABLE DEBTxan RENAME TO DEBTxanGone");
        const qint64 id = refundTrigger();
        site.runQueue();
        site.exec(c.role, "ALTER TABLE DEBTxanGone RENAME TO DEBTxan");
        EXPECT_EQ(site.triggerStatus(id), "2") << c.name;
        EXPECT_EQ(site.triggerMessage(id), kRefundFailed) << c.name;
        EXPECT_TRUE(logged(c.logLine)) << c.name;
        EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), 0) << c.name;
    }
}

TEST_F(RefundJournal, AJournalDatedInNoPeriodIsRefusedAndWritesNothing) {
    site.insertRow(Role::HQ, "DEBTxan", refund({{"TranDate", "2025/01/01"}}));
    const qint64 id = refundTrigger();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), kRefundFailed);
    EXPECT_TRUE(logged("4 - [vtDebBalance]-Accounting Period is Blank"));
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 0);
    EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), 0);
}

// The journal's period as another program wrote it, its dates as digits, quoted or not: the
// refund finds the period by its dates, as on SQL Server, and ages the balance in it.
TEST_F(RefundJournal, APeriodWhoseDatesAnotherProgramWroteAsDigitsIsFound) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
    } cases[] = {{"Quoted", "'20261001'", "'20261031'"}, {"Bare", "20261001", "20261031"}};
    site.insertRow(Role::HQ, "DEBTxan", refund());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        site.exec(Role::Branch, "DELETE FROM SysAP WHERE AP = 10");
        site.exec(Role::Branch, "DELETE FROM DEBTxan");
        site.exec(Role::Branch, "DELETE FROM DEBBalance");
        testsupport::RawSqlite(site.databasePath(Role::Branch))
            .exec(QStringLiteral(
                      "INSERT INTO SysAP (CO, AP, FromDate, ToDate) VALUES ('01', 10, %1, %2)")
                      .arg(QLatin1String(c.from), QLatin1String(c.to)));
        const qint64 id = refundTrigger();
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
        EXPECT_EQ(balance(), "10:0 0 -100 0 0 0 0 0");
    }
}

TEST_F(RefundJournal, AFailedBatchWritesNeitherTheLedgerRowNorTheBalance) {
    site.insertRow(Role::HQ, "DEBTxan", refund());
    refuseInserts("DEBBalance");
    const qint64 id = refundTrigger();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), kRefundFailed);
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 0);
}
