#include <gtest/gtest.h>

#include <ostream>

#include "data/SysVoz.h"
#include "postings/PostingSite.h"

using testsupport::Role;
using testsupport::TestSite;
using namespace postingsite;

namespace {

// A payment is a credit, a reversal a debit.
QString drCrOf(const QString& txTp) {
    return txTp == "DEBPMT" || txTp == "DEBPMX" ? QStringLiteral("C") : QStringLiteral("D");
}

void headOfficeDocument(TestSite& site, const QString& txTp, const Row& more = {}) {
    if (txTp.startsWith("POS"))
        document(site, txTp, "D1", more);
    else
        receipt(site, txTp, "D1", drCrOf(txTp), more);
}

const char* const kPosted = "DEBTxan Already Exists - Document Already Processed Successfully";

struct Requeue {
    const char* name;
    const char* txTp;
    int rows;  // ledger rows of one posting
};
void PrintTo(const Requeue& c, std::ostream* os) { *os << c.name; }

class PostedByItsKeys : public ::testing::TestWithParam<Requeue> {
  protected:
    Registered registered;
};

// Head office corrects the document's date and queues it again under a new trigger row: the
// document is the one already posted, and it is posted once.
TEST_P(PostedByItsKeys, ADocumentQueuedAgainWithACorrectedDateIsPostedOnce) {
    const Requeue& c = GetParam();
    TestSite site;
    prepare(site);
    headOfficeDocument(site, c.txTp);
    const qint64 first = dispatch(site, c.txTp, "D1");
    ASSERT_EQ(site.triggerStatus(first), "9") << site.triggerMessage(first).toStdString();
    ASSERT_EQ(site.count(Role::Branch, "DEBTxan"), c.rows);

    site.exec(Role::HQ, "UPDATE DocHeader SET TranDate = '2026/12/09'");
    site.exec(Role::HQ, "UPDATE DocDetails SET TranDate = '2026/12/09'");
    const qint64 again = dispatch(site, c.txTp, "D1", "2026/12/11");
    EXPECT_EQ(site.triggerStatus(again), "9");
    EXPECT_EQ(site.triggerMessage(again).section('\r', 0, 0).toUpper(), QString(kPosted).toUpper());
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), c.rows);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT TranDate FROM DocHeader"), "2026/12/09")
        << "the branch copy is head office's corrected one";
}

INSTANTIATE_TEST_SUITE_P(Postings, PostedByItsKeys,
                         ::testing::Values(Requeue{"Sale", "POSCSH", 2},
                                           Requeue{"AccountSale", "POSASL", 1},
                                           Requeue{"Payment", "DEBPMT", 1},
                                           Requeue{"Reversal", "DEBPMR", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class RecalculatedAgain : public ::testing::TestWithParam<Requeue> {
  protected:
    Registered registered;
};

// Every upload brings head office's balance row of the period; a document queued again and found
// posted has its account recalculated again, as its posting did, so the branch keeps its own
// figures.
TEST_P(RecalculatedAgain, TheBalanceRowAfterARepeatIsTheRecalculatedOne) {
    const Requeue& c = GetParam();
    TestSite site;
    prepare(site);
    headOfficeDocument(site, c.txTp);
    Row hqBalance{
        {"CO", "01"}, {"Branch", "002"}, {"DebtorType", "D"}, {"Account", "ACC1"}, {"AP", "12"}};
    for (const char* col : {"DCurr", "D030", "D060", "D090", "D120", "D150", "D180", "Dover",
                            "BCurr", "B030", "B060", "B090", "B120", "B150", "B180", "BOver"})
        hqBalance.insert(col, "999");
    site.insertRow(Role::HQ, "DEBBalance", hqBalance);
    const qint64 id = dispatch(site, c.txTp, "D1");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    const QString recalculated = balance(site, 12);
    ASSERT_FALSE(recalculated.startsWith("999|")) << recalculated.toStdString();

    // Head office queues the document again: the upload brings its balance row once more.
    const qint64 again = dispatch(site, c.txTp, "D1");
    EXPECT_EQ(site.triggerStatus(again), "9");
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), c.rows);
    EXPECT_EQ(balance(site, 12), recalculated);
}

INSTANTIATE_TEST_SUITE_P(Postings, RecalculatedAgain,
                         ::testing::Values(Requeue{"AccountSale", "POSASL", 1},
                                           Requeue{"AccountReturn", "POSART", 1},
                                           Requeue{"Payment", "DEBPMT", 1},
                                           Requeue{"Reversal", "DEBPMR", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts a header may legally hold but the ledger's columns cannot: the ledger row takes what
// fits, whole characters, and the document is posted.
struct TextCase {
    const char* name;
    const char* txTp;
    QString reference, details;
    QString ledgerTexts;  // Reference|Details of each ledger row, "/" between rows
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class LedgerTexts : public ::testing::TestWithParam<TextCase> {
  protected:
    Registered registered;
};

TEST_P(LedgerTexts, AreCutToTheLedgersWidths) {
    const TextCase& c = GetParam();
    TestSite site;
    prepare(site);
    headOfficeDocument(site, c.txTp, {{"Reference", c.reference}, {"Details", c.details}});
    const qint64 id = dispatch(site, c.txTp, "D1");
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(ledger(site, "Reference,Details"), c.ledgerTexts);
}

const QString k60 = QString(60, 'R');
const QString k50 = QString(50, 'R');
const QString k95 = QString(95, 'd');
// 87 characters and one outside the Basic Multilingual Plane: "PAYMENT FOR " and these are 101
// UTF-16 units, and the cut at 100 would split the last character.
const QString k87Wide = QString(87, 'd') + QString::fromUtf8("\xF0\x9F\x98\x80");

INSTANTIATE_TEST_SUITE_P(
    Postings, LedgerTexts,
    ::testing::Values(TextCase{"SaleDetailsAndReference", "POSCSH", k60, k95,
                               k50 + "|" + k95 + "/" + k50 + "|PAYMENT FOR " + QString(88, 'd')},
                      TextCase{"SaleDetailsEndingInAWideCharacter", "POSCSH", "R1", k87Wide,
                               "R1|" + k87Wide + "/R1|PAYMENT FOR " + QString(87, 'd')},
                      TextCase{"AccountSaleReference", "POSASL", k60, "Sale", k50 + "|Sale"},
                      TextCase{"PaymentReference", "DEBPMT", k60, "Paid", k50 + "|Paid"},
                      TextCase{"ReversalReference", "DEBPMR", k60, "Back", k50 + "|Back"}),
    [](const auto& info) { return std::string(info.param.name); });

bool logHas(const QString& text) { return SysVoz::logLines().join(u'\n').contains(text); }

// A reversal of a payment the branch never posted is posted as head office has it, and logged.
TEST(ReversalWithoutPayment, IsPostedAndLogged) {
    Registered registered;
    TestSite site;
    prepare(site);
    receipt(site, "DEBPXR", "P7", "D");
    const qint64 id = dispatch(site, "DEBPXR", "P7");
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan", "TxTp = 'DEBPXR'"), 1);
    EXPECT_TRUE(logHas("[DEBPXR] Reversal of a payment the branch never posted : ACC1 - P7"));
}

TEST(ReversalWithoutPayment, AReversalOfAPostedPaymentIsNotLogged) {
    Registered registered;
    TestSite site;
    prepare(site);
    receipt(site, "DEBPMX", "P7", "C");
    ASSERT_EQ(site.triggerStatus(dispatch(site, "DEBPMX", "P7")), "9");
    receipt(site, "DEBPXR", "P7", "D");
    const qint64 id = dispatch(site, "DEBPXR", "P7");
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_FALSE(logHas("Reversal of a payment the branch never posted"));
}

}  // namespace
