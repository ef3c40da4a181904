#include <gtest/gtest.h>

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"
#include "postings/PostingSite.h"
#include "postings/SysPayments.h"

using testsupport::Role;
using testsupport::TestSite;
using namespace postingsite;

namespace {

struct Twice {
    const char* name;
    const char* txTp;
    const char* drCr;
    bool lines;
    const char* createDate;  // when head office queued the row; the document is of 2026/12/10
    int rows;
    const char* message;
};
void PrintTo(const Twice& c, std::ostream* os) { *os << c.name; }

class PostedOnce : public ::testing::TestWithParam<Twice> {
  protected:
    Registered registered;
};

// A row dispatched again (its outcome was lost, or head office queued it again) posts nothing a
// second time, whatever day it was queued on.
TEST_P(PostedOnce, ARowDispatchedAgainIsNotPostedTwice) {
    const Twice& c = GetParam();
    TestSite site;
    prepare(site);
    if (c.lines) {
        document(site, c.txTp, "D1", {{"DrCr", c.drCr}});
    } else {
        site.insertRow(Role::HQ, "DocHeader",
                       header(c.txTp, "D1", {{"DrCr", c.drCr}, {"TotalVAT", "0"}}));
    }
    const qint64 id = dispatch(site, c.txTp, "D1", c.createDate);
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    ASSERT_EQ(site.count(Role::Branch, "DEBTxan"), c.rows);
    const QString balanceAfterFirst = balance(site, 12);

    dispatchAgain(site, id);
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), c.message);
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), c.rows);
    EXPECT_EQ(balance(site, 12), balanceAfterFirst);
    EXPECT_EQ(site.count(Role::Branch, "DOCHeader"), 1) << "the copy is replaced, not doubled";
}

const char* const kPosted = "DEBTxan Already Exists - Document Already Processed Successfully";
const char* const kPaymentPosted =
    "DEBTXan Already Exists - Document Already Processed Successfully";

INSTANTIATE_TEST_SUITE_P(
    Postings, PostedOnce,
    ::testing::Values(
        Twice{"SaleQueuedOnItsDay", "POSCSH", "D", true, "2026/12/10", 2, kPosted},
        Twice{"SaleQueuedTheDayAfter", "POSCSH", "D", true, "2026/12/11", 2, kPosted},
        Twice{"AccountSaleQueuedTheDayAfter", "POSASL", "D", true, "2026/12/11", 1, kPosted},
        Twice{"PaymentQueuedOnItsDay", "DEBPMT", "C", false, "2026/12/10", 1, kPaymentPosted},
        Twice{"PaymentQueuedTheDayAfter", "DEBPMX", "C", false, "2026/12/11", 1, kPaymentPosted},
        Twice{"ReversalQueuedOnItsDay", "DEBPMR", "D", false, "2026/12/10", 1, kPosted},
        Twice{"ReversalQueuedTheDayAfter", "DEBPXR", "D", false, "2026/12/11", 1, kPosted}),
    [](const ::testing::TestParamInfo<Twice>& info) { return std::string(info.param.name); });

// A look for an earlier posting that cannot be read is a failure, never "not posted yet".
TEST(PostedOnceCheck, AnUnreadableLedgerFailsThePostingWithItsOwnText) {
    Registered registered;
    struct Case {
        const char* txTp;
        const char* drCr;
        const char* message;
    } cases[] = {
        {"POSCSH", "D", "[SysUploadDoc - sud_isProcessed] Error Reading DEBTxan\r"},
        {"DEBPMT", "C", "[SysPayments - spm_isProcessed] Error Reading DEBTXAN\r"},
        {"DEBPMR", "D", "Error Reading DEBTXAN\r"},
    };
    for (const auto& c : cases) {
        TestSite s;
        prepare(s);
        if (QString(c.txTp).startsWith("POS"))
            document(s, c.txTp, "D1");
        else
            s.insertRow(Role::HQ, "DocHeader",
                        header(c.txTp, "D1", {{"DrCr", c.drCr}, {"TotalVAT", "0"}}));
        s.exec(Role::Branch, "ALTER TABLE DEBTxan RENAME TO DEBTxanElsewhere");
        const qint64 id = dispatch(s, c.txTp, "D1");
        EXPECT_EQ(s.triggerStatus(id), "5") << c.txTp;
        EXPECT_TRUE(s.triggerMessage(id).startsWith(c.message))
            << c.txTp << ": " << s.triggerMessage(id).toStdString();
        EXPECT_EQ(s.count(Role::Branch, "DEBTxanElsewhere"), 0) << c.txTp;
    }
}

// The payment's rows are written under the share company; the look for an earlier posting is
// made under the same company, whatever company the trigger row names.
// The branch copy of payment P1 and the trigger row's globals, for the posting called alone.
void paymentInHand(TestSite& site, const QString& trigCO) {
    prepare(site);
    site.insertRow(Role::Branch, "DOCHeader",
                   header("DEBPMT", "P1", {{"DrCr", "C"}, {"TotalVAT", "0"}}));
    ASSERT_TRUE(site.data.Connect_Branch_Vorelan());
    using namespace SysVoz;
    sShareCO = "01";
    sShareDEB = "002";
    sTrigCO = trigCO;
    sTrigBranch = "002";
    sTrigAccount = "ACC1";
    sTrigTxTp = "DEBPMT";
    sTrigDocNo = "P1";
    sTrigStatus.clear();
    sErrorMsg.clear();
}

TEST(PostedOnceUnderTheShareCompany, APaymentIsFoundUnderTheCompanyItWasPostedWith) {
    TestSite site;
    paymentInHand(site, "1");
    using namespace SysVoz;

    EXPECT_TRUE(SysPayments::spm_Process()) << sErrorMsg.toStdString();
    sTrigStatus.clear();
    sErrorMsg.clear();
    EXPECT_FALSE(SysPayments::spm_Process());
    EXPECT_EQ(sTrigStatus, "9");
    EXPECT_EQ(sErrorMsg, kPaymentPosted);
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 1);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT CO FROM DEBTxan"), "01");
    site.data.CloseALLDatabases("N");
}

// The balances are rebuilt in batches of their own after the posting has committed: one that
// fails leaves the posting in place and its outcome standing, and says so in the row's message.
TEST(PostedOnceRecalculation, AFailedRecalculationKeepsThePostingAndAddsItsMessage) {
    Registered registered;
    struct Case {
        const char* txTp;
        const char* success;
    } cases[] = {{"POSASL", "Transactions Successfull"}, {"DEBPMT", "Transaction Successful"}};
    for (const auto& c : cases) {
        TestSite s;
        prepare(s);
        if (QString(c.txTp).startsWith("POS"))
            document(s, c.txTp, "D1");
        else
            s.insertRow(Role::HQ, "DocHeader",
                        header(c.txTp, "D1", {{"DrCr", "C"}, {"TotalVAT", "0"}}));
        s.exec(Role::Branch,
               "CREATE TRIGGER RefuseBalance BEFORE INSERT ON DEBBalance BEGIN SELECT "
               "RAISE(ABORT, 'balance refused'); END");
        const qint64 id = dispatch(s, c.txTp, "D1");
        EXPECT_EQ(s.triggerStatus(id), "9") << c.txTp;
        EXPECT_TRUE(s.triggerMessage(id).startsWith(
            QString(c.success) +
            "\r[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "))
            << c.txTp << ": " << s.triggerMessage(id).toStdString();
        EXPECT_EQ(s.count(Role::Branch, "DEBTxan"), 1) << c.txTp;
        EXPECT_EQ(s.count(Role::Branch, "DEBBalance"), 0) << c.txTp;
    }
}

// An error that escapes the recalculation (here a query it needs is in use) comes after the
// posting has committed: the posting's outcome stands and the error is added to its message.
TEST(PostedOnceRecalculation, AnErrorOfTheRecalculationDoesNotReportTheCommittedPostingFailed) {
    TestSite site;
    paymentInHand(site, "01");
    using namespace SysVoz;
    bool ok = false;
    {
        WorkQueries::Hold busy(QStringLiteral("a test"), {&vData->vQuery9});
        EXPECT_NO_THROW(ok = SysPayments::spm_Process());
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(sTrigStatus, "9");
    EXPECT_TRUE(sErrorMsg.startsWith("Transaction Successful\r")) << sErrorMsg.toStdString();
    EXPECT_TRUE(sErrorMsg.contains("a test")) << sErrorMsg.toStdString();
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 1);
    site.data.CloseALLDatabases("N");
}

}  // namespace
