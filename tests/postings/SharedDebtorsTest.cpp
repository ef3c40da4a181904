#include <gtest/gtest.h>

#include <ostream>

#include "postings/PostingSite.h"

using testsupport::Role;
using testsupport::TestSite;
using namespace postingsite;

// A branch that shares the debtors of another branch keeps their ledger, documents and aged
// balances under that branch. Each case plants the same document under a second branch at head
// office and at the branch (the branch's own when it shares, another one when it does not),
// with other amounts: those rows stay as they were, and nothing lands under them.
namespace {

struct ShareCase {
    const char* name;
    const char* debtors;  // the branch whose debtors the branch keeps
    const char* other;    // a branch whose rows must stay untouched
};
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

const ShareCase kCases[] = {
    {"NotShared", "002", "009"},
    {"SharedWithAnotherBranch", "005", "002"},
};

class SharedDebtors : public ::testing::TestWithParam<ShareCase> {
  protected:
    void SetUp() override {
        prepare(site);  // periods 10 to 12, account ACC1 under branch 002
        site.shareAreasOf(GetParam().debtors);
        for (const QString& b : {debtors(), other()}) {
            if (b != "002")
                site.insertRow(Role::Branch, "DEBMaster",
                               {{"CO", "01"},
                                {"Branch", b},
                                {"Account", "ACC1"},
                                {"DebtorType", "D"},
                                {"AccountType", "OP"}});
        }
        // The other branch's own ledger and balances of ACC1.
        site.insertRow(Role::Branch, "DEBTxan",
                       {{"CO", "01"},
                        {"Branch", other()},
                        {"DebtorType", "D"},
                        {"Account", "ACC1"},
                        {"TranDate", "2026/11/20"},
                        {"AP", "11"},
                        {"TxTp", "POSASL"},
                        {"DocNo", "S9"},
                        {"Amount", "999"},
                        {"Balance", "999"},
                        {"DrCr", "D"}});
        for (const char* ap : {"10", "11", "12"})
            site.insertRow(Role::Branch, "DEBBalance",
                           {{"CO", "01"},
                            {"Branch", other()},
                            {"DebtorType", "D"},
                            {"Account", "ACC1"},
                            {"AP", ap},
                            {"DCurr", "999"},
                            {"D060", "50"},
                            {"BCurr", "999"}});
    }
    QString debtors() const { return QString::fromLatin1(GetParam().debtors); }
    QString other() const { return QString::fromLatin1(GetParam().other); }
    // Every branch row of the other branch, to compare before and after.
    QStringList otherRows() {
        QStringList all;
        for (const char* table : {"DEBTxan", "DEBBalance", "DOCHeader", "DOCDetails"})
            all << site.rows(Role::Branch, QStringLiteral("SELECT * FROM %1 WHERE Branch = '%2' "
                                                          "ORDER BY RecID")
                                               .arg(QLatin1String(table), other()));
        return all;
    }
    // A ledger row of ACC1 at head office under the branch; `more` replaces or adds columns.
    void hqLedgerRow(const QString& branch, const Row& more) {
        site.insertRow(Role::HQ, "DEBTxan",
                       with({{"CO", "01"},
                             {"Branch", branch},
                             {"DebtorType", "D"},
                             {"Account", "ACC1"},
                             {"DTODate", "2026/10/21"},
                             {"DTOUser", "HQUSER"}},
                            more));
    }
    // The payment or reversal of 40 at head office under the branch, with its payment line.
    void hqReceipt(const QString& branch, const QString& txTp, const QString& drCr,
                   const QString& amount) {
        site.insertRow(Role::HQ, "DocHeader",
                       header(txTp, "P1",
                              {{"Branch", branch},
                               {"DrCr", drCr},
                               {"TotalIncl", amount},
                               {"TotalVAT", "0"},
                               {"Balance", amount},
                               {"DCurr", amount},
                               {"D030", "0"}}));
        site.insertRow(Role::HQ, "DocPayments",
                       {{"CO", "01"},
                        {"Branch", branch},
                        {"Account", "ACC1"},
                        {"TxTp", txTp},
                        {"DocNo", "P1"},
                        {"TillNo", "T1"},
                        {"LineNo", "1"},
                        {"PayCode", "CASH"},
                        {"Amount", amount}});
    }
    qint64 send(const QString& txTp, const QString& docNo) {
        const qint64 id =
            site.addTrigger(txTp, {{"Account", "ACC1"}, {"DocNo", docNo}, {"StockCode", "SC1"}});
        site.runQueue();
        return id;
    }
    // The branch's ledger rows of ACC1 under the debtors' branch: "TxTp|DocNo|Amount|DrCr".
    QStringList ledgerRows() {
        return site.rows(Role::Branch,
                         "SELECT TxTp, DocNo, Amount, DrCr FROM DEBTxan WHERE "
                         "Branch = '" +
                             debtors() + "' AND Account = 'ACC1' ORDER BY RecID");
    }
    // The aged balance of ACC1 for a period under the debtors' branch, "DCurr D030 D060 | BCurr".
    QString balanceRow(int ap) {
        return site.scalar(Role::Branch,
                           QStringLiteral("SELECT DCurr || ' ' || D030 || ' ' || D060 || ' | ' || "
                                          "BCurr FROM DEBBalance WHERE Branch = '%1' AND Account "
                                          "= 'ACC1' AND AP = %2")
                               .arg(debtors())
                               .arg(ap));
    }

    Registered registered;
    TestSite site;
};

// The journal of 100 two periods back: its ledger row and the 60-day bucket of its period.
TEST_P(SharedDebtors, AJournalLandsUnderTheDebtorsBranch) {
    const QStringList before = otherRows();
    hqLedgerRow(debtors(), {{"TxTp", "DEBJ"},
                            {"DocNo", "J1"},
                            {"TranDate", "2026/10/20"},
                            {"AP", "10"},
                            {"Amount", "100"},
                            {"DrCr", "D"}});
    hqLedgerRow(other(), {{"TxTp", "DEBJ"},
                          {"DocNo", "J1"},
                          {"TranDate", "2026/10/20"},
                          {"AP", "10"},
                          {"Amount", "77"},
                          {"DrCr", "D"}});
    const qint64 id = send("DEBJ", "J1");

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(ledgerRows(), QStringList{"DEBJ|J1|100|D"});
    EXPECT_EQ(balanceRow(10), "0 0 100 | 0");
    EXPECT_EQ(otherRows(), before);
}

// The refund of 100 two periods back, a credit.
TEST_P(SharedDebtors, ARefundLandsUnderTheDebtorsBranch) {
    const QStringList before = otherRows();
    for (const QString& b : {debtors(), other()})
        hqLedgerRow(b, {{"TxTp", "DEBRF"},
                        {"DocNo", "R1"},
                        {"TranDate", "2026/10/20"},
                        {"AP", "10"},
                        {"Amount", b == debtors() ? "100" : "77"},
                        {"DrCr", "C"}});
    const qint64 id = send("DEBRF", "R1");

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(ledgerRows(), QStringList{"DEBRF|R1|100|C"});
    EXPECT_EQ(balanceRow(10), "0 0 -100 | 0");
    EXPECT_EQ(otherRows(), before);
}

// The manual credit note of last period, and the balances recalculated from its ledger rows.
TEST_P(SharedDebtors, AManualNoteAndItsRecalculatedBalancesLandUnderTheDebtorsBranch) {
    const QStringList before = otherRows();
    for (const QString& b : {debtors(), other()})
        hqLedgerRow(b, {{"TxTp", "DEBMCR"},
                        {"DocNo", "M1"},
                        {"TranDate", "2026/11/15"},
                        {"AP", "11"},
                        {"Amount", b == debtors() ? "100" : "77"},
                        {"Balance", b == debtors() ? "100" : "77"},
                        {"DrCr", "D"}});
    const qint64 id = send("DEBMCR", "M1");

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(ledgerRows(), QStringList{"DEBMCR|M1|100|D"});
    EXPECT_EQ(balanceRow(11), "100 0 0 | 100");
    EXPECT_EQ(balanceRow(12), "0 100 0 | 0");
    EXPECT_EQ(otherRows(), before);
}

// The payment of 40 this period, then its reversal: the document, the ledger rows and the aged
// balances rebuilt from the ledger all stay with the debtors' branch.
TEST_P(SharedDebtors, APaymentAndItsReversalPostUnderTheDebtorsBranch) {
    const QStringList before = otherRows();
    hqReceipt(debtors(), "DEBPMT", "C", "40");
    hqReceipt(other(), "DEBPMT", "C", "77");
    const qint64 payment = send("DEBPMT", "P1");

    EXPECT_EQ(site.triggerStatus(payment), "9") << site.triggerMessage(payment).toStdString();
    EXPECT_EQ(ledgerRows(), QStringList{"DEBPMT|P1|40|C"});
    EXPECT_EQ(site.count(Role::Branch, "DOCHeader", "Branch = '" + debtors() + "'"), 1);
    EXPECT_EQ(balanceRow(12), "-40 0 0 | -40");

    hqReceipt(debtors(), "DEBPMR", "D", "40");
    hqReceipt(other(), "DEBPMR", "D", "77");
    const qint64 reversal = send("DEBPMR", "P1");

    EXPECT_EQ(site.triggerStatus(reversal), "9") << site.triggerMessage(reversal).toStdString();
    EXPECT_EQ(ledgerRows(), (QStringList{"DEBPMT|P1|40|C", "DEBPMR|P1|40|D"}));
    EXPECT_EQ(balanceRow(12), "0 0 0 | 0");
    EXPECT_EQ(otherRows(), before);
}

INSTANTIATE_TEST_SUITE_P(Debtors, SharedDebtors, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
