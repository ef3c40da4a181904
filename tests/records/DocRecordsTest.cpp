/*
 * Checks how the document header, line and payment records and the account balance record turn
 * their fields into SQL. The column tables are compared with fixed lists of names, kinds and
 * widths. Records are then filled and GenerateSQL is called: it returns "0" and leaves a statement
 * in zReturnSQL, or it returns a numbered message. Line and payment records are built without a
 * connection, while the header and balance records get the branch connection of a TestSite.
 * Helpers call Prepare before they set fields, and the table-driven cases each build a fresh
 * record so that one case's changes cannot reach the next.
 */
#include <gtest/gtest.h>

#include "records/vtDebBalance.h"
#include "records/vtDocDetails.h"
#include "records/vtDocHeader.h"
#include "records/vtDocPayments.h"
#include "support/BesideKey.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// The kinds of a column table as runs: "22T 9R 1I" is 22 texts, 9 reals, 1 integer.
QString kindRuns(const TableCopy::Columns& cols) {
    QStringList runs;
    QChar last;
    int n = 0;
    for (const auto& c : cols) {
        const QChar k = c.kind == TableCopy::Kind::Real      ? u'R'
                        : c.kind == TableCopy::Kind::Integer ? u'I'
                                                             : u'T';
        // n is 0 only before the first column, while last is still a null QChar; without that test
        // the result would open with an empty run. For the kinds T T R, n is 2 on reaching R, so
        // "2T" is written and counting restarts.
        if (k != last && n) {
            runs << QString::number(n) + last;
            n = 0;
        }
        last = k;
        ++n;
    }
    // The loop writes a run only when the kind changes, so the last run is still pending here. An
    // empty table leaves n at 0 and gives an empty string.
    if (n) runs << QString::number(n) + last;
    return runs.join(u' ');
}

// Keeps table order, so two swapped text columns change this string even though the count and the
// kind runs still agree.
QString names(const TableCopy::Columns& cols) {
    QStringList out;
    for (const auto& c : cols) out << c.name;
    return out.join(u' ');
}

// Gives "name=width" for text columns alone; reals and integers are left out. A width of -1 means
// the text is not cut: LineNotes has it, and 300 characters reach the statement whole.
QString widths(const TableCopy::Columns& cols) {
    QStringList out;
    for (const auto& c : cols)
        if (c.kind == TableCopy::Kind::Text) out << c.name + u'=' + QString::number(c.width);
    return out.join(u' ');
}

// The table is held as a pointer to the function that returns it, so it is fetched when the test
// runs, not when the parameters are listed. The count must equal the sum of the runs in kinds: for
// Payments 6+1+10+1+2+1+10+1+11+1+12+1+1+2+3 = 63.
struct TableCase {
    const char* name;
    const TableCopy::Columns& (*columns)();
    int count;
    const char* kinds;
    const char* names;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TableCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class DocRecordColumns : public ::testing::TestWithParam<TableCase> {};

// The three expectations do not stop the test, so one run shows every way in which a table
// differs. A column added on purpose needs its count, its run and its name changed together.
TEST_P(DocRecordColumns, ListTheColumnsInStatementOrderWithTheirKinds) {
    const auto& c = GetParam();
    const auto& cols = c.columns();
    EXPECT_EQ(cols.size(), c.count);
    EXPECT_EQ(kindRuns(cols), QString::fromLatin1(c.kinds));
    EXPECT_EQ(names(cols), QString::fromLatin1(c.names));
}

// The closing lambda puts the case name into the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Records, DocRecordColumns,
    ::testing::Values(
        TableCase{
            "Header", &vtDocHeader::DocHeaderColumns, 133,
            "22T 9R 1I 7T 13R 4T 1I 8T 3R 3T 1I 1T 1I 11T 14R 1T 1I 6R 7T 2R 2T 1R 1I 4T 1R 2T 3R "
            "3T",
            "CO Branch TxTp TillNo DocNo Account TranDate TranTime Name Address1 Address2 Address3 "
            "Address4 "
            "Contact Telephone Fax VATNumber SalesRep Reference BaseType BaseRef VATIndicator "
            "DocDiscount "
            "TotalVAT TotalExcl TotalIncl TotalTaxable TotalExempt TotalCostExcl TotalCostIncl "
            "Profit AP WH "
            "PaymentDate Details Notes DeliveryMethod DeliveryDate Dispatch Cash Cheques "
            "CreditCards Vouchers "
            "Transfers TenderAmount1 TenderAmount2 TenderAmount3 TenderAmount4 Tendered "
            "TenderChange "
            "RoundingDown RoundingUp DTODate DTOTime DTOUser DTOMacID CashUpnumber CashUpdate "
            "CashUptime "
            "UField1 UField2 UField3 UField4 UnAllocated ReturnInvoice Deposit Paid Balance RefInv "
            "OrderBy "
            "PurchaseOrder TermDays Status PrintCount SBO_TimeStamp DeliveryAddress1 "
            "DeliveryAddress2 "
            "DeliveryAddress3 DeliveryAddress4 EODDate Supervisor SAPDocNo ServerStatus ServerDate "
            "ServerTime "
            "DCurr D030 D060 D090 D120 D150 D180 DOver TotalLineDisc TotalRebAmnt Weight Cases "
            "Pallets "
            "Dimensions DrCr DetailLines TotalDiscount FinalTotal ManProfit ManDiscount ManVAT "
            "ManTotal "
            "Version ScanUser ScanDate ScanTime SourceBranch InUse CellPhone DocDiscVAT DropSafe "
            "DispatchBranch OnlineAccount Wallets LoyaltyPnts LicenseNo LicenseExpDate CashierID "
            "ExportDoc "
            "Transport CCYSale RegNo QueltDiscExcl QueltDiscIncl QueltDiscVAT InUsePick DocOrigin "
            "DocOriginRef"},
        TableCase{"Lines", &vtDocDetails::DocDetailsColumns, 135,
                  "7T 1I 4T 4R 1T 7R 1T 1R 1T 5R 4T 1I 1R 1T 1I 9T 1I 2R 2T 1I 5R 3T 1I 1R 6T 8R "
                  "1T 10R 1T 1R 2T "
                  "1R 3T 2R 1T 4I 2R 1I 1R 1I 6T 6R 4T 2I 2R 3T 1I 1R",
                  "CO Branch TxTp TillNo DocNo Account TranDate LineNo StockCode LinkCode "
                  "Description1 Description2 "
                  "Quantity Price PriceExcl PriceIncl DiscountType DiscountValue LineDiscount "
                  "LineVAT LineTotal "
                  "LineTotalExcl LineTotalIncl LinkQty VATCode VATRate VATIndicator CostExcl "
                  "CostIncl TotalCostExcl "
                  "TotalCostIncl Profit Wh SalesRep Dept SubDept Units Weight StockType AP Text1 "
                  "Text2 PriceCode "
                  "Promotion PromotionType PromotionCode AuthoriseCode PackSize SerialTrack "
                  "SerialCount OldPrice "
                  "SqmBox TileSize TileGrade NoOfBox Cases Palettes DispatchQty DispatchReturns "
                  "DispatchBalance "
                  "Status BaseType BaseRef BaseLine RebAmnt FreeLineInd CreditNoteReason BarCode "
                  "EODDate Supervisor "
                  "SapDocNo QtyInvoice QtyReturned QtyBalance BaseDocAmnt BaseDocBal BasePayamnt "
                  "BasePayDisc "
                  "Dimensions DrCr TotalDiscount FinalTotal ManProfit ManDiscount ManVAT ManTotal "
                  "Onhand AvgWeekSale "
                  "AvgCostExcl AvgCostIncl Supervisor2 RebAvgAmnt Variant SourceBranch BasePrice "
                  "BasePriceCode "
                  "PriceChange SaleGroup ManQty ManPrice DispatchBranch DispatchBox SplitCode "
                  "SplitQty SplitUnits "
                  "SplitPriceExcl SplitPriceIncl LoyaltyPnts PickQty PickBox SizeItem SizeCode "
                  "FabricItem DelMthd "
                  "CCYCode CCYRateDate CCYRate CCYPriceExcl CCYPriceIncl CCYTotalExcl CCYTotalIncl "
                  "CCYTax Text3 "
                  "Text4 ImportTxTp ImportDocNo ImportRecID DispatchID QueltDiscExcl QueltDiscIncl "
                  "LineNotes "
                  "DispatchItem PORequest POReqNo POReqQty"},
        TableCase{"Payments", &vtDocPayments::DocPaymentsColumns, 63,
                  "6T 1I 10T 1I 2T 1R 10T 1R 11T 1I 12T 1R 1T 2R 3T",
                  "CO Branch TxTp TillNo DocNo PayCode LineNo CheqNo CheqDate CheqAccNo CheqName "
                  "CheqBank CardNo "
                  "CardType CardExpDate CardCVC CardName CardBudget Phone IDNo Amount AuthCode "
                  "BatchNo Supervisor "
                  "Status VoucherType VoucherNo VoucherBranch VoucherExpDate VouchDate VouchName "
                  "VouchAmount "
                  "CashUpNumber CashUpDate CashUpTime TranDate Account SourceBranch CCTerminalID "
                  "CCSessionID "
                  "CCAcceptorID CCAuthID CCRRN CCTxanID CCMerchantID CCMerchantRef CCUUID "
                  "CCPOSEntry CCPinStatement "
                  "CCEMVAppLabel CCEMVAID CCEMVTVR CCEMVTSI CCEMVTC ReconNo CCYCode CCYRate "
                  "CCYRateDate CCYAmount "
                  "CCYChange Signature Response BPNumber"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocRecordWidths, LinesCutTheirTextsToTheirColumnsAndTheHeaderOnlyItsOrigin) {
    EXPECT_EQ(
        widths(vtDocDetails::DocDetailsColumns()),
        "CO=10 Branch=10 TxTp=6 TillNo=5 DocNo=15 Account=20 TranDate=10 StockCode=25 LinkCode=25 "
        "Description1=50 Description2=50 DiscountType=1 VATCode=2 VATIndicator=1 Wh=5 SalesRep=10 "
        "Dept=10 "
        "SubDept=10 StockType=1 Text1=40 Text2=40 PriceCode=5 Promotion=1 PromotionType=1 "
        "PromotionCode=5 "
        "AuthoriseCode=10 PackSize=10 SerialTrack=1 TileSize=20 TileGrade=20 Status=1 BaseType=6 "
        "BaseRef=20 "
        "FreeLineInd=1 CreditNoteReason=50 BarCode=25 EODDate=10 Supervisor=10 SapDocNo=20 DrCr=1 "
        "Supervisor2=10 Variant=10 SourceBranch=10 BasePriceCode=5 PriceChange=1 SaleGroup=1 "
        "DispatchBranch=10 SizeItem=1 SizeCode=20 FabricItem=1 DelMthd=10 CCYCode=5 CCYRateDate=10 "
        "Text3=100 "
        "Text4=100 ImportTxTp=6 ImportDocNo=20 LineNotes=-1 DispatchItem=1 PORequest=1");
    // Unlike widths(), this loop looks at every kind of column. DocOrigin must have 10, and all
    // the others, reals and integers included, must have -1.
    for (const auto& c : vtDocHeader::DocHeaderColumns())
        EXPECT_EQ(c.width, c.name == QLatin1String("DocOrigin") ? 10 : -1) << c.name.toStdString();
    for (const auto& c : vtDocPayments::DocPaymentsColumns())
        EXPECT_EQ(c.width, -1) << c.name.toStdString();
}

// ---- Checks and statements ------------------------------------------------------------------

struct CheckCase {
    const char* name;
    std::function<QString()> result;  // the record's GenerateSQL result
    const char* expected;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// A line that passes the checks as it stands, so a case spoils only the fields it names. The till
// number is not set and the line is still accepted. zDocTable keeps what Prepare leaves in it,
// which GenerateSQL also accepts.
vtDocDetails::TDocDetails line() {
    vtDocDetails::TDocDetails d;
    d.Prepare();
    d.zCO = "01", d.zBranch = "002", d.zTxTp = "POSCSH", d.zDocNo = "D1", d.zAccount = "ACC1";
    return d;
}
// Unlike a line, a payment is refused without a till number or with an amount of zero, so both are
// filled here to give a payment that passes.
vtDocPayments::TDocPayments payment() {
    vtDocPayments::TDocPayments p;
    p.Prepare();
    p.zCO = "01", p.zBranch = "002", p.zTxTp = "POSCSH", p.zTillNo = "T1", p.zDocNo = "D1",
    p.zPayCode = "CASH";
    p.zAmount = 10;
    return p;
}
// The returned function outlives this call, so it holds its own copy of f. The record is made
// inside it, which gives each call a fresh line, and it is gone afterwards: only the result string
// can be checked this way, not zReturnSQL.
template <class F>
std::function<QString()> lineWith(F f) {
    return [f] {
        auto d = line();
        f(d);
        return d.GenerateSQL();
    };
}
template <class F>
std::function<QString()> paymentWith(F f) {
    return [f] {
        auto p = payment();
        f(p);
        return p.GenerateSQL();
    };
}

class DocRecordChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(DocRecordChecks, ReportTheFailureTheirOrderKeeps) {
    EXPECT_EQ(GetParam().result(), GetParam().expected);
}

using D = vtDocDetails::TDocDetails;
using P = vtDocPayments::TDocPayments;
// The number alone does not identify a failure: for a line, 3 covers a blank table code, an
// unknown table code and a blank type, so the whole text is compared. A payment's amount is
// refused only when it is zero; 0.001 is not rounded down to zero, and -5 passes too.
INSTANTIATE_TEST_SUITE_P(
    Records, DocRecordChecks,
    ::testing::Values(
        CheckCase{"LineBlankTableBeforeBlankCompany", lineWith([](D& d) {
                      // Two fields are blank at once to show which failure wins: for a line the
                      // table code comes ahead of the company.
                      d.zDocTable = " ";
                      d.zCO.clear();
                  }),
                  "3 - [vtDocDetails]-Document Table Code is Blank"},
        CheckCase{"LineBlankType", lineWith([](D& d) { d.zTxTp.clear(); }),
                  "3 - [vtDocDetails]-TxTp is Blank"},
        CheckCase{"LineBlankNumberBeforeAccount", lineWith([](D& d) {
                      // With the number and the account both blank, the result is 4 for the number
                      // and not 5 for the account.
                      d.zDocNo.clear();
                      d.zAccount.clear();
                  }),
                  "4 - [vtDocDetails]-Document Number is Blank"},
        CheckCase{"LineBlankAccount", lineWith([](D& d) { d.zAccount = "  "; }),
                  "5 - [vtDocDetails]-Account is Blank"},
        CheckCase{"LineUnknownTable", lineWith([](D& d) { d.zDocTable = "XYZ"; }),
                  "3 - [vtDocDetails]-Document Table Code is Invalid"},
        CheckCase{"PaymentBlankCompanyAndBranchReportsTheBranch", paymentWith([](P& p) {
                      // Here a payment differs from a header. With company and branch both blank
                      // the payment reports the branch with 2, while the header stops at the
                      // company with 1.
                      p.zCO.clear();
                      p.zBranch.clear();
                  }),
                  "2 - Branch Code is Blank"},
        CheckCase{"PaymentZeroAmountAfterBlankPayCode", paymentWith([](P& p) {
                      // The blank pay code is not what comes back: the zero amount, number 7,
                      // takes its place.
                      p.zPayCode.clear();
                      p.zAmount = 0;
                  }),
                  "7 - The Transaction Amount is Zero"},
        CheckCase{"PaymentBlankTill", paymentWith([](P& p) { p.zTillNo.clear(); }),
                  "4 - Till Number is Blank"},
        CheckCase{"PaymentTinyAmountPasses", paymentWith([](P& p) { p.zAmount = 0.001; }), "0"},
        CheckCase{"PaymentNegativeAmountPasses", paymentWith([](P& p) { p.zAmount = -5; }), "0"},
        CheckCase{"PaymentUnknownTable", paymentWith([](P& p) { p.zDocTable = "ORD"; }),
                  "8 - Document Table Code is Invalid"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocRecordStatements, TheTableCodeChoosesTheTableWhateverItsCase) {
    // The expected head runs on to the first column, so the table name is matched to its end. That
    // matters for plb, whose table is POSLBDetail, without the final "s" of the others.
    struct Case {
        const char* code;
        const char* head;
    } lines[] = {{"DOC", "INSERT INTO DOCDetails ( [CO], "},
                 {"doc", "INSERT INTO DOCDetails ( [CO], "},
                 {"ORD", "INSERT INTO ORDDetails ( [CO], "},
                 {"TMP", "INSERT INTO TempDetails ( [CO], "},
                 {"PRK", "INSERT INTO POSParkDetails ( [CO], "},
                 {"plb", "INSERT INTO POSLBDetail ( [CO], "}};
    for (const auto& c : lines) {
        auto d = line();
        d.zDocTable = c.code;
        ASSERT_EQ(d.GenerateSQL(), "0") << c.code;
        EXPECT_TRUE(d.zReturnSQL.startsWith(QLatin1String(c.head)))
            << d.zReturnSQL.left(40).toStdString();
    }
    // ORD is absent from this list because a payment refuses it: the check cases expect number 8
    // for that code, although a line accepts it.
    Case payments[] = {{"DOC", "INSERT INTO DOCPayments ( [CO], "},
                       {"Tmp", "INSERT INTO TempPayments ( [CO], "}};
    for (const auto& c : payments) {
        auto p = payment();
        p.zDocTable = c.code;
        ASSERT_EQ(p.GenerateSQL(), "0") << c.code;
        EXPECT_TRUE(p.zReturnSQL.startsWith(QLatin1String(c.head)))
            << p.zReturnSQL.left(40).toStdString();
    }
}

TEST(DocRecordStatements, ALineCutsBeforeQuotingAndWritesItsDefaults) {
    auto d = line();
    // The text has 52 characters and the column takes 50, so 49 x and the quote remain. Doubling
    // the quote and closing the literal then gives three quotes in a row. Doubling first and
    // cutting at 50 would split the pair, and the closing quote would be read as part of the text.
    d.zDescription1 = QString(49, u'x') + "'yz";  // the quote is the 50th character
    d.zText3 = QString(150, u't');
    d.zLineNotes = QString(300, u'n');
    d.zQuantity = 12.5;
    ASSERT_EQ(d.GenerateSQL(), "0");
    const QString& sql = d.zReturnSQL;
    EXPECT_TRUE(sql.contains(u'\'' + QString(49, u'x') + "'''")) << "the cut keeps the quote whole";
    EXPECT_FALSE(sql.contains("'yz"));
    // The quotes on both sides make the length exact: 150 characters must come out as 100, and 101
    // would not match.
    EXPECT_TRUE(sql.contains(u'\'' + QString(100, u't') + u'\''));
    EXPECT_TRUE(sql.contains(u'\'' + QString(300, u'n') + u'\''));
    // Reals are written between quotes, like texts, with a point as the decimal sign.
    EXPECT_TRUE(sql.contains("'12.5'"));
    EXPECT_TRUE(sql.endsWith("'N','','0','0')")) << "DispatchItem N, PORequest, POReqNo, POReqQty";
    EXPECT_TRUE(sql.contains(" ) VALUES ( '01','002','POSCSH',"));
}

TEST(DocRecordStatements, APaymentTakesTodayForABlankDateEvenWhenRefused) {
    TestSite site;
    // The clock is set before the payment is made, and payment() leaves zTranDate blank, so the
    // date expected below can only come from this clock.
    site.setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
    auto p = payment();
    p.zAmount = 0;
    EXPECT_EQ(p.GenerateSQL(), "7 - The Transaction Amount is Zero");
    EXPECT_EQ(p.zTranDate, "2026/12/16");
    // A refused payment leaves no statement behind, although its date has been filled in.
    EXPECT_TRUE(p.zReturnSQL.isEmpty());
}

// ---- The header and the branch's documents ----------------------------------------------------

class DocHeaderRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        // The held document agrees with header() in company, origin branch, type and number, but
        // lies under branch 007 and account OTHER instead of 002 and ACC1. A duplicate reported
        // against it therefore cannot rest on Branch or Account.
        site.insertRow(Role::Branch, "DOCHeader",
                       {{"CO", "01"},
                        {"Branch", "007"},
                        {"SourceBranch", "002"},
                        {"TxTp", "POSCSH"},
                        {"DocNo", "D1"},
                        {"Account", "OTHER"}});
    }
    // The record works through a pointer to the connection of site, so it must not outlive the
    // fixture. zCheckDups is left as Prepare sets it, and the duplicate check is then on.
    vtDocHeader::TDocHeader header() {
        vtDocHeader::TDocHeader h(&site.conn(Role::Branch));
        h.Prepare();
        h.zCO = "01", h.zBranch = "002", h.zSourceBranch = "002", h.zTxTp = "POSCSH",
        h.zDocNo = "D1";
        h.zAccount = "ACC1";
        return h;
    }
    TestSite site;
};

TEST_F(DocHeaderRecord, ChecksStopAtTheFirstFailure) {
    struct Case {
        const char* name;
        std::function<void(vtDocHeader::TDocHeader&)> set;
        const char* expected;
    } cases[] = {
        {"blank company and branch",
         [](auto& h) {
             h.zCO.clear();
             h.zBranch = " ";
         },
         "1 - Company Code is Blank"},
        {"blank branch", [](auto& h) { h.zBranch.clear(); }, "2 - Branch Code is Blank"},
        {"blank table", [](auto& h) { h.zDocTable = " "; }, "3 - Document Table Code is Blank"},
        {"unknown table", [](auto& h) { h.zDocTable = "PRK"; },
         "4 - Document Table Code is Invalid"},
    };
    // The document from SetUp is still held. With only the branch blank the key still matches it,
    // yet the answer is 2 and not 98, so the field checks come ahead of the duplicate. PRK, which
    // a line accepts, is no table for a header.
    for (const auto& c : cases) {
        auto h = header();
        c.set(h);
        EXPECT_EQ(h.GenerateSQL(), c.expected) << c.name;
        EXPECT_TRUE(h.zReturnSQL.isEmpty()) << c.name;
    }
}

TEST_F(DocHeaderRecord, ADocumentTheBranchHoldsUnderAnotherBranchAndAccountIsADuplicate) {
    auto h = header();
    EXPECT_EQ(h.GenerateSQL(), "98 - Duplicate Document Found. Doc.No : D1  [POSCSH]");
    // The lower-case code must lead to the same duplicate check, not only to the same table name.
    h.zDocTable = "doc";
    EXPECT_EQ(h.GenerateSQL(), "98 - Duplicate Document Found. Doc.No : D1  [POSCSH]");
}

TEST_F(DocHeaderRecord, WritesWithoutTheCheckOrForAnotherTable) {
    struct Case {
        const char* name;
        const char* checkDups;
        const char* table;
        const char* head;
    } cases[] = {
        {"check off", "N", "DOC", "INSERT INTO DOCHeader ( [CO], [Branch], "},
        {"order", "Y", "ORD", "INSERT INTO ORDHeader ( [CO], [Branch], "},
        {"temporary", "Y", "tmp", "INSERT INTO TempHeader ( [CO], [Branch], "},
    };
    // D1 stays in DOCHeader throughout, so "0" means that the check was passed over, either
    // through "N" or because the table is not DOCHeader, and not that there was nothing to find.
    for (const auto& c : cases) {
        auto h = header();
        h.zCheckDups = c.checkDups;
        h.zDocTable = c.table;
        EXPECT_EQ(h.GenerateSQL(), "0") << c.name;
        EXPECT_TRUE(h.zReturnSQL.startsWith(QLatin1String(c.head))) << c.name;
    }
}

TEST_F(DocHeaderRecord, TheCopyItsBatchReplacesIsNoDuplicate) {
    // The held row moves to the branch and account of header(), so that the two replaced fields
    // below can name it exactly.
    site.exec(Role::Branch, "UPDATE DOCHeader SET Branch = '002', Account = 'ACC1'");
    auto h = header();
    h.zReplacedBranch = "002";
    h.zReplacedAccount = "ACC1";
    EXPECT_EQ(h.GenerateSQL(), "0");
    // The branch still agrees and only the account differs, which is enough to make the held row a
    // duplicate again.
    h.zReplacedAccount = "ACC2";
    EXPECT_EQ(h.GenerateSQL(), "98 - Duplicate Document Found. Doc.No : D1  [POSCSH]");
}

TEST_F(DocHeaderRecord, WritesItsDefaultsQuotesAndCutsOnlyTheOrigin) {
    // The check is on, so the row from SetUp would otherwise give 98 and no statement to look at.
    site.exec(Role::Branch, "DELETE FROM DOCHeader");
    auto h = header();
    h.zName = "it's";
    // Twelve characters go into a width of 10, which leaves ABCDEFGHIJ. The 40 characters of the
    // reference have no width and stay whole.
    h.zDocOrigin = "ABCDEFGHIJKL";
    h.zDocOriginRef = QString(40, u'r');
    ASSERT_EQ(h.GenerateSQL(), "0");
    const QString& sql = h.zReturnSQL;
    EXPECT_TRUE(sql.contains("'it''s'"));
    EXPECT_TRUE(sql.endsWith("'','ABCDEFGHIJ','" + QString(40, u'r') + "')"));
    EXPECT_TRUE(sql.contains("'POSCSH','','D1','ACC1',")) << "TillNo left empty";
    // Status "0", InUse "N", Version "0.0.0.0"; reals and integers left at 0 are '0'.
    site.exec(Role::Branch, sql);
    // Reading the row back shows that the table accepts the statement. A NULL in one of these
    // columns would make the whole joined string NULL, so the comparison also proves that each of
    // them was given a value.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT Status || '|' || InUse || '|' || Version || '|' || AP || '|' || "
                          "TotalIncl || '|' || "
                          "DocOrigin FROM DOCHeader"),
              "0|N|0.0.0.0|0|0|ABCDEFGHIJ");
}

// The duplicate check names the document by company, origin branch, type and number: a document
// the branch holds that differs in one of them alone is none.
TEST_F(DocHeaderRecord, ADocumentBesideTheKeyIsNoDuplicate) {
    site.exec(Role::Branch, "DELETE FROM DOCHeader");
    const testsupport::Values held = {
        {"CO", "01"},       {"Branch", "007"}, {"SourceBranch", "002"},
        {"TxTp", "POSCSH"}, {"DocNo", "D1"},   {"Account", "OTHER"}};
    testsupport::Twins twins;
    twins.add(site, Role::Branch, "DOCHeader", {held},
              {{"CO", ""}, {"SourceBranch", "001"}, {"TxTp", ""}, {"DocNo", ""}});
    auto h = header();
    EXPECT_EQ(h.GenerateSQL(), "0");
    // The same record is asked again once the matching document is in place. The 98 shows that the
    // "0" before it came from the key and not from a check that was switched off.
    site.insertRow(Role::Branch, "DOCHeader", held);
    EXPECT_EQ(h.GenerateSQL(), "98 - Duplicate Document Found. Doc.No : D1  [POSCSH]");
}

// An account's balance row is the one of its company, branch, account and period: beside it
// rows differing in one of them alone stand before it, and the amount goes to the right one.
TEST(DebBalanceRecord, AddsToTheBalanceOfItsKeyAlone) {
    TestSite site;
    const testsupport::Values balance = {
        {"CO", "01"}, {"Branch", "002"}, {"Account", "ACC1"}, {"AP", "11"}, {"D060", "10"}};
    testsupport::Twins twins;
    twins.add(site, Role::Branch, "DEBBalance", {balance},
              {{"CO", ""}, {"Branch", "001"}, {"Account", ""}, {"AP", "10"}});
    // The row itself goes in after its neighbours, so code that took the first row matching only
    // part of the key would reach a neighbour first.
    site.insertRow(Role::Branch, "DEBBalance", balance);
    vtDebBalance::TDebBalance b(&site.conn(Role::Branch));
    b.Prepare();
    b.zCO = "01";
    b.zBranch = "002";
    b.zAccount = "ACC1";
    b.zAP = 11;
    b.zD060 = 5;
    // GenerateSQL only builds the statement; the balance changes when it is run below. The row
    // starts with 10 in D060 and the record brings 5, hence 15.
    ASSERT_EQ(b.GenerateSQL(), "0");
    site.exec(Role::Branch, b.zReturnSQL);
    // The list must hold exactly one entry, so a second row added for the same key would fail here
    // just as a wrong sum would.
    EXPECT_EQ(site.rows(Role::Branch,
                        "SELECT D060 FROM DEBBalance WHERE CO = '01' AND Branch = "
                        "'002' AND Account = 'ACC1' AND AP = 11"),
              QStringList{"15"});
    twins.expectKept(site);
}

}  // namespace
