#include <gtest/gtest.h>

#include <QFile>

#include "data/SysVoz.h"
#include "records/vtDocDetails.h"
#include "records/vtDocHeader.h"
#include "records/vtDocPayments.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

using Row = QMap<QString, QString>;

using testsupport::with;
const Row kKeys = {
    {"CO", "01"}, {"Branch", "002"}, {"Account", "ACC1"}, {"TxTp", "POSCSH"}, {"DocNo", "D1"}};

Row header(const Row& more = {}) {
    return with(with(kKeys, {{"SourceBranch", "002"},
                             {"TillNo", "T1"},
                             {"TranDate", "2026/12/10"},
                             {"TranTime", "10:15:00"},
                             {"Name", "O'Hara Stores"},
                             {"TotalIncl", "115.5"},
                             {"TotalVAT", "15.07"},
                             {"AP", "12"},
                             {"CashUpnumber", "7"},
                             {"Status", "1"},
                             {"InUse", "Y"},
                             {"Version", "1.2.3.4"},
                             {"DetailLines", "2"},
                             {"RegNo", "REG1"},
                             {"QueltDiscVAT", "3.5"},
                             {"InUsePick", "Y"},
                             {"DocOrigin", "WEBSHOP"},
                             {"DocOriginRef", "W-77"},
                             {"DTODate", "2026/12/10"},
                             {"DTOUser", "TILL1"}}),
                more);
}
Row line(const QString& no, const QString& stock, const Row& more = {}) {
    return with(with(kKeys, {{"LineNo", no},
                             {"StockCode", stock},
                             {"Description1", "Item " + stock},
                             {"Quantity", "2"},
                             {"PriceIncl", "25.25"},
                             {"TranDate", "2026/12/10"},
                             {"LineNotes", "gift wrap"},
                             {"PORequest", "Y"},
                             {"POReqNo", "5"},
                             {"POReqQty", "2"}}),
                more);
}
Row payment(const QString& no, const QString& code, const QString& amount, const Row& more = {}) {
    return with(with(kKeys, {{"TillNo", "T1"},
                             {"LineNo", no},
                             {"PayCode", code},
                             {"Amount", amount},
                             {"TranDate", "2026/12/10"},
                             {"CashUpNumber", "C7"}}),
                more);
}
const Row kCard = {{"CardNo", "4111111111111111"},
                   {"CardExpDate", "12/29"},
                   {"CardCVC", "737"},
                   {"CardName", "J SMITHERS"}};

using testsupport::logged;

// The dispatcher with every handler of this build, for the time of a test; the postings that
// follow the upload are left out (they have tests of their own), so a copied document ends "9".
struct Registered {
    Registered() {
        reset();
        for (const char* posting : {"SysPOSCSH.sud_Process", "spm_Process", "spr_Process"})
            SysControl::sc_SetHandler(QString::fromLatin1(posting), [] { return true; });
    }
    ~Registered() { reset(); }
    static void reset() {
        SysControl::sc_ClearHandlers();
        SysControl::sc_RegisterHandlers();
    }
};

class DocumentUpload : public ::testing::Test {
  protected:
    void SetUp() override {
        // The upload's tests keep the debtors under the branch's own; SharedDebtors moves them.
        site.shareAreasOf(QString::fromLatin1(TestSite::kBranch));
        SysVoz::sCurAP = 12;
    }
    Registered registered;

    // A sale of two lines paid in cash and by card, with the account's balance row.
    void saleAtHeadOffice() {
        site.insertRow(Role::HQ, "DocHeader", header());
        site.insertRow(Role::HQ, "DocDetails", line("1", "S1"));
        site.insertRow(Role::HQ, "DocDetails", line("2", "S2", {{"Description1", "Second's"}}));
        site.insertRow(Role::HQ, "DocPayments", payment("1", "CASH", "50"));
        site.insertRow(Role::HQ, "DocPayments", payment("2", "CARD", "65.5", kCard));
        hqBalance();
    }
    void hqBalance(const QString& ap = "12") {
        site.insertRow(Role::HQ, "DEBBalance",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"Account", "ACC1"},
                        {"AP", ap},
                        {"DCurr", "115.5"},
                        {"D030", "20"},
                        {"PDC", "1.25"},
                        {"BCurr", "115.5"},
                        {"BOver", "3"},
                        {"DTODate", "2026/12/10"},
                        {"DTOTime", "10:16:00"},
                        {"DTOUser", "HQUSER"},
                        {"DTOMacID", "HQ-PC"}});
    }
    qint64 upload(const QString& txTp = "POSCSH", const QString& docNo = "D1") {
        const qint64 id = site.addTrigger(txTp, {{"Account", "ACC1"}, {"DocNo", docNo}});
        site.runQueue();
        return id;
    }
    QString branch(const QString& sql) { return site.scalar(Role::Branch, sql); }
    // Every value of a column over the table's rows, in record order.
    QString column(Role r, const QString& table, const QString& col) {
        return site.scalar(r, "SELECT group_concat(v, '|') FROM (SELECT ifnull([" + col +
                                  "], '') AS v FROM " + table + " ORDER BY RecID)");
    }
    // The branch holds head office's rows of the table column by column, but the kept columns,
    // which hold their empty values.
    void expectCopied(const QString& table, const TableCopy::Columns& cols,
                      const QStringList& kept) {
        for (const auto& c : cols) {
            const QString b = column(Role::Branch, table, c.name);
            if (kept.contains(c.name)) {
                const QString blank =
                    c.kind == TableCopy::Kind::Text ? QString() : QStringLiteral("0");
                QStringList each(site.count(Role::Branch, table), blank);
                EXPECT_EQ(b, each.join(u'|')) << table.toStdString() << "." << c.name.toStdString();
            } else {
                EXPECT_EQ(b, column(Role::HQ, table, c.name))
                    << table.toStdString() << "." << c.name.toStdString();
            }
        }
    }
    TestSite site;
};

const QStringList kHeaderKept = {"RegNo",     "QueltDiscExcl", "QueltDiscIncl", "QueltDiscVAT",
                                 "InUsePick", "DocOrigin",     "DocOriginRef"};

TEST_F(DocumentUpload, ASaleIsCopiedWholeWithItsLinesPaymentsAndBalanceRow) {
    saleAtHeadOffice();
    const qint64 id = upload();

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "Transaction Successful");
    ASSERT_EQ(site.count(Role::Branch, "DOCHeader"), 1);
    ASSERT_EQ(site.count(Role::Branch, "DOCDetails"), 2);
    ASSERT_EQ(site.count(Role::Branch, "DOCPayments"), 2);
    expectCopied("DOCHeader", vtDocHeader::DocHeaderColumns(), kHeaderKept);
    expectCopied("DOCDetails", vtDocDetails::DocDetailsColumns(),
                 {"PORequest", "POReqNo", "POReqQty"});
    expectCopied("DOCPayments", vtDocPayments::DocPaymentsColumns(), {});
    EXPECT_EQ(branch("SELECT Status || '|' || InUse || '|' || Version FROM DOCHeader"),
              "1|Y|1.2.3.4");
    EXPECT_EQ(column(Role::Branch, "DOCPayments", "CardNo"), "|4111111111111111")
        << "copied as head office holds it";
    EXPECT_EQ(branch("SELECT DCurr || '|' || D030 || '|' || PDC || '|' || BCurr || '|' || BOver || "
                     "'|' || DTOUser || "
                     "'|' || DTOMacID FROM DEBBalance WHERE CO = '01' AND Branch = '002' AND "
                     "Account = 'ACC1' AND AP = 12"),
              "115.5|20|1.25|115.5|3|HQUSER|HQ-PC");
    EXPECT_FALSE(logged("4111111111111111"));
}

TEST_F(DocumentUpload, AReUploadReplacesTheEarlierCopy) {
    saleAtHeadOffice();
    upload();
    site.exec(Role::HQ, "UPDATE DocHeader SET TotalIncl = 99");
    site.exec(Role::HQ, "DELETE FROM DocDetails WHERE LineNo = 2");
    const qint64 id = upload();

    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(column(Role::Branch, "DOCHeader", "TotalIncl"), "99");
    EXPECT_EQ(column(Role::Branch, "DOCDetails", "StockCode"), "S1");
    EXPECT_EQ(site.count(Role::Branch, "DOCPayments"), 2);
}

// The deletion of the earlier copy commits with the new one, so a refused copy leaves it.
TEST_F(DocumentUpload, ARefusedPaymentLineKeepsTheEarlierCopy) {
    saleAtHeadOffice();
    upload();
    site.exec(Role::HQ, "UPDATE DocPayments SET Amount = 0 WHERE LineNo = 2");
    site.exec(Role::HQ, "UPDATE DocHeader SET TotalIncl = 99");
    const qint64 id = upload();

    EXPECT_EQ(site.triggerStatus(id), "5");
    EXPECT_EQ(
        site.triggerMessage(id),
        "[SysUploadDoc] Error Generating SQL DocPayments : 7 - The Transaction Amount is Zero");
    EXPECT_EQ(column(Role::Branch, "DOCHeader", "TotalIncl"), "115.5");
    EXPECT_EQ(site.count(Role::Branch, "DOCDetails"), 2);
    EXPECT_EQ(column(Role::Branch, "DOCPayments", "Amount"), "50|65.5");
}

TEST_F(DocumentUpload, ARefusedBatchKeepsTheEarlierCopyAndNoCardDataInItsFile) {
    saleAtHeadOffice();
    upload();
    site.exec(Role::Branch,
              "CREATE TRIGGER RefuseLines BEFORE INSERT ON DOCDetails BEGIN SELECT RAISE(ABORT, "
              "'line refused'); END");
    QFile::remove("SQLError.TXT");
    const qint64 id = upload();

    EXPECT_EQ(site.triggerStatus(id), "5");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(
        "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "DOCHeader"), 1);
    EXPECT_EQ(site.count(Role::Branch, "DOCDetails"), 2);
    EXPECT_EQ(site.count(Role::Branch, "DOCPayments"), 2);

    QFile f("SQLError.TXT");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(saved.contains("INSERT INTO DOCPayments")) << "the batch is saved";
    for (const auto& secret : kCard) {
        EXPECT_FALSE(saved.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(logged(secret)) << secret.toStdString();
    }
}

TEST(DocumentUploadCases, FailuresEndWithStatus5AndTheirMessage) {
    Registered registered;
    struct Case {
        const char* name;
        std::function<void(TestSite&)> setUp;
        const char* docNo;
        const char* message;
    } cases[] = {
        {"header missing at head office", [](TestSite&) {}, "D9",
         "[SysUploadDoc-sud_ReadSourceDoc]: Source DocHeader NOT FOUND : [01/002] [ACC1] [POSCSH] "
         "[D9]"},
        {"the branch holds it under another account",
         [](TestSite& s) {
             s.insertRow(Role::Branch, "DOCHeader",
                         {{"CO", "01"},
                          {"Branch", "002"},
                          {"SourceBranch", "002"},
                          {"TxTp", "POSCSH"},
                          {"DocNo", "D1"},
                          {"Account", "OTHER"},
                          {"TotalIncl", "1"}});
         },
         "D1",
         "[SysUploadDoc] Error Generating SQL DocHeader: 98 - Duplicate Document Found. Doc.No : "
         "D1  [POSCSH]"},
    };
    for (const auto& c : cases) {
        TestSite s;
        s.shareAreasOf(QString::fromLatin1(TestSite::kBranch));  // the debtors' own branch
        SysVoz::sCurAP = 12;
        s.insertRow(Role::HQ, "DocHeader", header());
        s.insertRow(Role::HQ, "DocPayments", payment("1", "CASH", "50"));
        s.insertRow(Role::Branch, "DOCPayments",
                    payment("1", "CASH", "10", {{"Account", "OTHER"}}));
        c.setUp(s);
        const qint64 id = s.addTrigger("POSCSH", {{"Account", "ACC1"}, {"DocNo", c.docNo}});
        s.runQueue();
        EXPECT_EQ(s.triggerStatus(id), "5") << c.name;
        EXPECT_EQ(s.triggerMessage(id), c.message) << c.name;
        EXPECT_EQ(s.count(Role::Branch, "DOCHeader", "Account = 'ACC1'"), 0) << c.name;
        EXPECT_EQ(s.count(Role::Branch, "DOCPayments"), 1) << c.name;
    }
}

TEST(DocumentUploadCases, TheCurrentPeriodsBalanceRowTakesHeadOfficesValuesOrIsLeftAlone) {
    Registered registered;
    struct Case {
        const char* name;
        bool atHeadOffice;
        bool atBranch;
        const char* expected;  // the branch row, "" for none
    } cases[] = {
        {"updated", true, true, "115.5|20|1.25|115.5|3|HQUSER|D"},
        {"inserted", true, false, "115.5|20|1.25|115.5|3|HQUSER|D"},
        {"left as it is", false, true, "7|0|0|7|0|BRUSER|D"},
        {"not made", false, false, ""},
    };
    for (const auto& c : cases) {
        TestSite s;
        s.shareAreasOf(QString::fromLatin1(TestSite::kBranch));  // the debtors' own branch
        SysVoz::sCurAP = 12;
        s.insertRow(Role::HQ, "DocHeader", header());
        if (c.atHeadOffice) {
            s.insertRow(Role::HQ, "DEBBalance",
                        {{"CO", "01"},
                         {"Branch", "002"},
                         {"Account", "ACC1"},
                         {"AP", "12"},
                         {"DCurr", "115.5"},
                         {"D030", "20"},
                         {"PDC", "1.25"},
                         {"BCurr", "115.5"},
                         {"BOver", "3"},
                         {"DTOUser", "HQUSER"}});
            // another period's row at head office is not the one copied
            s.insertRow(Role::HQ, "DEBBalance",
                        {{"CO", "01"},
                         {"Branch", "002"},
                         {"Account", "ACC1"},
                         {"AP", "11"},
                         {"DCurr", "1"}});
        }
        if (c.atBranch)
            s.insertRow(Role::Branch, "DEBBalance",
                        {{"CO", "01"},
                         {"Branch", "002"},
                         {"Account", "ACC1"},
                         {"AP", "12"},
                         {"DCurr", "7"},
                         {"BCurr", "7"},
                         {"DTOUser", "BRUSER"}});
        const qint64 id = s.addTrigger("POSCSH", {{"Account", "ACC1"}, {"DocNo", "D1"}});
        s.runQueue();
        EXPECT_EQ(s.triggerStatus(id), "9") << c.name;
        EXPECT_EQ(
            s.scalar(Role::Branch,
                     "SELECT DCurr || '|' || D030 || '|' || PDC || '|' || BCurr || '|' || BOver || "
                     "'|' || DTOUser || '|' || DebtorType FROM DEBBalance"),
            c.expected)
            << c.name;
        EXPECT_EQ(s.count(Role::Branch, "DEBBalance"), c.atHeadOffice || c.atBranch ? 1 : 0)
            << c.name;
        EXPECT_EQ(s.count(Role::Branch, "DEBBalance", "Account = '' OR CO = ''"), 0) << c.name;
        EXPECT_EQ(logged("[SysUploadDoc] No DEBBalance row at head office for [ACC1] period 12"),
                  !c.atHeadOffice)
            << c.name;
    }
}

TEST(DocumentUploadCases, ADocumentWithoutLinesIsCopiedAndWarnedOfUnlessAPayment) {
    Registered registered;
    struct Case {
        const char* txTp;
        bool warned;
    } cases[] = {
        {"POSCSH", true}, {"POSART", true}, {"DEBPXR", true}, {"DEBPMT", false}, {"DEBPMR", false}};
    for (const auto& c : cases) {
        TestSite s;
        s.shareAreasOf(QString::fromLatin1(TestSite::kBranch));  // the debtors' own branch
        SysVoz::sCurAP = 12;
        s.insertRow(Role::HQ, "DocHeader", header({{"TxTp", c.txTp}}));
        s.insertRow(Role::HQ, "DocPayments", payment("1", "CASH", "50", {{"TxTp", c.txTp}}));
        const qint64 id = s.addTrigger(c.txTp, {{"Account", "ACC1"}, {"DocNo", "D1"}});
        s.runQueue();
        EXPECT_EQ(s.triggerStatus(id), "9") << c.txTp;
        EXPECT_EQ(s.count(Role::Branch, "DOCHeader"), 1) << c.txTp;
        EXPECT_EQ(s.count(Role::Branch, "DOCPayments"), 1) << c.txTp;
        const QString warning =
            QString(
                "[SysUploadDoc-sud_ReadSourceDoc]: Source DocDetails NO Recs : [01/002] [ACC1] [") +
            c.txTp + "] [D1]";
        EXPECT_EQ(logged(warning), c.warned) << c.txTp;
    }
}

}  // namespace

namespace {

// The dispatcher runs the upload for the point-of-sale codes by their first six characters and
// for the payment codes by the whole code.
TEST(DocumentUploadCases, TheDispatcherRunsTheUploadForItsCodes) {
    Registered registered;
    struct Case {
        const char* txTp;
        bool copied;
    } cases[] = {{"POSCSH", true},   {"POSCSR", true}, {"POSASL", true}, {"POSART9", true},
                 {"DEBPMT", true},   {"DEBPMX", true}, {"DEBPMR", true}, {"DEBPXR", true},
                 {"DEBPMTX", false}, {"POSCS", false}};
    for (const auto& c : cases) {
        TestSite s;
        s.shareAreasOf(QString::fromLatin1(TestSite::kBranch));  // the debtors' own branch
        SysVoz::sCurAP = 12;
        s.insertRow(Role::HQ, "DocHeader", header({{"TxTp", c.txTp}}));
        const qint64 id = s.addTrigger(c.txTp, {{"Account", "ACC1"}, {"DocNo", "D1"}});
        s.runQueue();
        EXPECT_EQ(s.triggerStatus(id), "9") << c.txTp;
        EXPECT_EQ(s.count(Role::Branch, "DOCHeader"), c.copied ? 1 : 0) << c.txTp;
    }
}

}  // namespace

namespace {

// A read that fails is a failure with its own message, never "not found", and changes nothing.
TEST(DocumentUploadCases, AFailedReadEndsWithStatus5AndChangesNothing) {
    Registered registered;
    struct Case {
        const char* name;
        Role role;
        const char* sql;
        const char* message;
    } cases[] = {
        {"head-office payment lines", Role::HQ, "ALTER TABLE DocPayments RENAME TO DocPaymentsGone",
         "[SysUploadDoc-sud_ReadSourceDoc] Error Reading DocPayments\r"},
        {"head-office balance", Role::HQ, "ALTER TABLE DEBBalance RENAME TO DEBBalanceGone",
         "[SysUploadDoc-sud_ReadSourceDoc] Error Reading DEBBalance\r"},
        {"branch copy", Role::Branch, "ALTER TABLE DOCHeader RENAME TO DOCHeaderGone",
         "[SysUploadDoc - sud_Validation] SQL Error reading DocHeader"},
    };
    for (const auto& c : cases) {
        TestSite s;
        s.shareAreasOf(QString::fromLatin1(TestSite::kBranch));  // the debtors' own branch
        SysVoz::sCurAP = 12;
        s.insertRow(Role::HQ, "DocHeader", header());
        s.insertRow(Role::Branch, "DOCDetails", line("1", "OLD"));
        s.exec(c.role, c.sql);
        const qint64 id = s.addTrigger("POSCSH", {{"Account", "ACC1"}, {"DocNo", "D1"}});
        s.runQueue();
        EXPECT_EQ(s.triggerStatus(id), "5") << c.name;
        EXPECT_TRUE(s.triggerMessage(id).startsWith(QLatin1String(c.message)))
            << s.triggerMessage(id).toStdString();
        EXPECT_EQ(s.scalar(Role::Branch, "SELECT group_concat(StockCode) FROM DOCDetails"), "OLD")
            << c.name;
    }
}

}  // namespace
