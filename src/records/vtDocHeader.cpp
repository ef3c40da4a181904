/*
 * Builds the INSERT for one document header and, for the live DOC table, first asks the database
 * whether the document is already there. Prepare sets the defaults, the caller or copyFields fills
 * the fields, and GenerateSQL runs the field checks, then the duplicate check, then the base's
 * statement builder. Both checks report through the shared zErrorCode and zErrorMessage. Unlike
 * the line and payment records, this one needs a connection, because the duplicate check reads
 * through its own query.
 */
#include "records/vtDocHeader.h"

#include "data/ReadRows.h"
#include "data/RecordKit.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "records/DocRecords.h"

namespace vtDocHeader {

using T = TDocHeader;

// The order here is the column order of the statement. Texts have -1 and are written whole, apart
// from DocOrigin, which is cut to 10: a value of 14 characters loses 4. Column names are spelled
// as given here even where the member differs in case, as with CashUpnumber and zCashUpNumber, so
// the two should not be aligned by search and replace.
const QVector<T::Slot>& T::fieldSlots() {
    static const QVector<Slot> s = {
        {"CO", -1, &T::zCO},
        {"Branch", -1, &T::zBranch},
        {"TxTp", -1, &T::zTxTp},
        {"TillNo", -1, &T::zTillNo},
        {"DocNo", -1, &T::zDocNo},
        {"Account", -1, &T::zAccount},
        {"TranDate", -1, &T::zTranDate},
        {"TranTime", -1, &T::zTranTime},
        {"Name", -1, &T::zName},
        {"Address1", -1, &T::zAddress1},
        {"Address2", -1, &T::zAddress2},
        {"Address3", -1, &T::zAddress3},
        {"Address4", -1, &T::zAddress4},
        {"Contact", -1, &T::zContact},
        {"Telephone", -1, &T::zTelephone},
        {"Fax", -1, &T::zFax},
        {"VATNumber", -1, &T::zVATNumber},
        {"SalesRep", -1, &T::zSalesRep},
        {"Reference", -1, &T::zReference},
        {"BaseType", -1, &T::zBaseType},
        {"BaseRef", -1, &T::zBaseRef},
        {"VATIndicator", -1, &T::zVATIndicator},
        {"DocDiscount", &T::zDocDiscount},
        {"TotalVAT", &T::zTotalVAT},
        {"TotalExcl", &T::zTotalExcl},
        {"TotalIncl", &T::zTotalIncl},
        {"TotalTaxable", &T::zTotalTaxable},
        {"TotalExempt", &T::zTotalExempt},
        {"TotalCostExcl", &T::zTotalCostExcl},
        {"TotalCostIncl", &T::zTotalCostIncl},
        {"Profit", &T::zProfit},
        {"AP", &T::zAP},
        {"WH", -1, &T::zWH},
        {"PaymentDate", -1, &T::zPaymentDate},
        {"Details", -1, &T::zDetails},
        {"Notes", -1, &T::zNotes},
        {"DeliveryMethod", -1, &T::zDeliveryMethod},
        {"DeliveryDate", -1, &T::zDeliveryDate},
        {"Dispatch", -1, &T::zDispatch},
        {"Cash", &T::zCash},
        {"Cheques", &T::zCheques},
        {"CreditCards", &T::zCreditCards},
        {"Vouchers", &T::zVouchers},
        {"Transfers", &T::zTransfers},
        {"TenderAmount1", &T::zTenderAmount1},
        {"TenderAmount2", &T::zTenderAmount2},
        {"TenderAmount3", &T::zTenderAmount3},
        {"TenderAmount4", &T::zTenderAmount4},
        {"Tendered", &T::zTendered},
        {"TenderChange", &T::zTenderChange},
        {"RoundingDown", &T::zRoundingDown},
        {"RoundingUp", &T::zRoundingUp},
        {"DTODate", -1, &T::zDTODate},
        {"DTOTime", -1, &T::zDTOTime},
        {"DTOUser", -1, &T::zDTOUser},
        {"DTOMacID", -1, &T::zDTOMacID},
        {"CashUpnumber", &T::zCashUpNumber},
        {"CashUpdate", -1, &T::zCashUpDate},
        {"CashUptime", -1, &T::zCashUpTime},
        {"UField1", -1, &T::zUField1},
        {"UField2", -1, &T::zUField2},
        {"UField3", -1, &T::zUField3},
        {"UField4", -1, &T::zUField4},
        {"UnAllocated", -1, &T::zUnAllocated},
        {"ReturnInvoice", -1, &T::zReturnInvoice},
        {"Deposit", &T::zDeposit},
        {"Paid", &T::zPaid},
        {"Balance", &T::zBalance},
        {"RefInv", -1, &T::zRefInv},
        {"OrderBy", -1, &T::zOrderBy},
        {"PurchaseOrder", -1, &T::zPurchaseOrder},
        {"TermDays", &T::zTermDays},
        {"Status", -1, &T::zStatus},
        {"PrintCount", &T::zPrintCount},
        {"SBO_TimeStamp", -1, &T::zSBO_TimeStamp},
        {"DeliveryAddress1", -1, &T::zDeliveryAddress1},
        {"DeliveryAddress2", -1, &T::zDeliveryAddress2},
        {"DeliveryAddress3", -1, &T::zDeliveryAddress3},
        {"DeliveryAddress4", -1, &T::zDeliveryAddress4},
        {"EODDate", -1, &T::zEODDate},
        {"Supervisor", -1, &T::zSupervisor},
        {"SAPDocNo", -1, &T::zSAPDocNo},
        {"ServerStatus", -1, &T::zServerStatus},
        {"ServerDate", -1, &T::zServerDate},
        {"ServerTime", -1, &T::zServerTime},
        {"DCurr", &T::zDCurr},
        {"D030", &T::zD030},
        {"D060", &T::zD060},
        {"D090", &T::zD090},
        {"D120", &T::zD120},
        {"D150", &T::zD150},
        {"D180", &T::zD180},
        {"DOver", &T::zDOver},
        {"TotalLineDisc", &T::zTotalLineDisc},
        {"TotalRebAmnt", &T::zTotalRebAmnt},
        {"Weight", &T::zWeight},
        {"Cases", &T::zCases},
        {"Pallets", &T::zPallets},
        {"Dimensions", &T::zDimensions},
        {"DrCr", -1, &T::zDrCr},
        {"DetailLines", &T::zDetailLines},
        {"TotalDiscount", &T::zTotalDiscount},
        {"FinalTotal", &T::zFinalTotal},
        {"ManProfit", &T::zManProfit},
        {"ManDiscount", &T::zManDiscount},
        {"ManVAT", &T::zManVAT},
        {"ManTotal", &T::zManTotal},
        {"Version", -1, &T::zVersion},
        {"ScanUser", -1, &T::zScanUser},
        {"ScanDate", -1, &T::zScanDate},
        {"ScanTime", -1, &T::zScanTime},
        {"SourceBranch", -1, &T::zSourceBranch},
        {"InUse", -1, &T::zInUse},
        {"CellPhone", -1, &T::zCellPhone},
        {"DocDiscVAT", &T::zDocDiscVAT},
        {"DropSafe", &T::zDropSafe},
        {"DispatchBranch", -1, &T::zDispatchBranch},
        {"OnlineAccount", -1, &T::zOnlineAccount},
        {"Wallets", &T::zWallets},
        {"LoyaltyPnts", &T::zLoyaltyPnts},
        {"LicenseNo", -1, &T::zLicenseNo},
        {"LicenseExpDate", -1, &T::zLicenseExpDate},
        {"CashierID", -1, &T::zCashierID},
        {"ExportDoc", -1, &T::zExportDoc},
        {"Transport", &T::zTransport},
        {"CCYSale", -1, &T::zCCYSale},
        {"RegNo", -1, &T::zRegNo},
        {"QueltDiscExcl", &T::zQueltDiscExcl},
        {"QueltDiscIncl", &T::zQueltDiscIncl},
        {"QueltDiscVAT", &T::zQueltDiscVAT},
        {"InUsePick", -1, &T::zInUsePick},
        {"DocOrigin", 10, &T::zDocOrigin},
        {"DocOriginRef", -1, &T::zDocOriginRef},
    };
    return s;
}

// Three codes only: a zDocTable of PRK, which the line record accepts, finds no table here and is
// refused by Validate with code 4.
const DocRecords::TableCodes& T::tables() {
    static const DocRecords::TableCodes t = {{QStringLiteral("DOC"), QStringLiteral("DOCHeader")},
                                             {QStringLiteral("ORD"), QStringLiteral("ORDHeader")},
                                             {QStringLiteral("TMP"), QStringLiteral("TempHeader")}};
    return t;
}

using SqlValues::quote;

const TableCopy::Columns& DocHeaderColumns() { return T::columns(); }

// The connection is borrowed: the class keeps the raw pointer and does not delete it, so it must
// outlive the record and its query.
TDocHeader::TDocHeader(db::DbConnection* xDatabase)
    : zDatabase(xDatabase), zQuery(xDatabase, QStringLiteral("zQuery")) {
    // A default result set on SQL Server can hold the connection until its rows are read, so
    // FetchAll asks for them all at once.
    zQuery.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
    zQuery.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
}

// Defaults are set after clearSlots because Status, InUse and Version are slots and would be wiped
// by it. The table code, the duplicate switch and the replaced branch and account are not columns,
// so they are reset by name.
void TDocHeader::ClearFields() {
    clearSlots();
    zDocTable = QStringLiteral("DOC");
    zCheckDups = QStringLiteral("Y");
    zStatus = QStringLiteral("0");
    zInUse = QStringLiteral("N");
    zVersion = QStringLiteral("0.0.0.0");
    // Left over from an earlier row, these two would exclude a stored document from the duplicate
    // check of the next one.
    zReplacedBranch.clear();
    zReplacedAccount.clear();
}

void TDocHeader::Prepare() { ClearFields(); }

// The order of the conditions matters: the database is asked only after the field checks pass, and
// only if zCheckDups is exactly Y, in upper case. With any other value the row goes straight to
// generate.
QString TDocHeader::GenerateSQL() {
    // CheckDuplicate writes a code only when it refuses, so the record starts from 0 and an empty
    // message; a 98 from an earlier call cannot linger.
    zErrorCode = QStringLiteral("0");
    zErrorMessage.clear();
    return generate(Validate() && (zCheckDups != QLatin1String("Y") || CheckDuplicate()));
}

// Stops at the first failure, so a blank company and a blank branch together give code 1. The
// codes belong to this class: 4 means an unknown table here but a blank document number in the
// line record.
bool TDocHeader::Validate() {
    using SysVoz::sg_Trim;
    RecordKit::Checks checks(zErrorCode, zErrorMessage, RecordKit::Order::StopAtFirst);
    checks.fail(sg_Trim(zCO).isEmpty(), "1", "Company Code is Blank") &&
        checks.fail(sg_Trim(zBranch).isEmpty(), "2", "Branch Code is Blank") &&
        checks.fail(sg_Trim(zDocTable).isEmpty(), "3", "Document Table Code is Blank") &&
        checks.fail(table().isEmpty(), "4", "Document Table Code is Invalid");
    return checks.ok();
}

// Returns true when the insert may go ahead. On false the reason is already in zErrorCode: 98 for
// a document found, 99 for a read that failed.
bool TDocHeader::CheckDuplicate() {
    // Orders and temporary headers are not tested. Case is ignored here, so a code of doc is
    // checked as well.
    if (zDocTable.compare(QLatin1String("DOC"), Qt::CaseInsensitive) != 0) return true;
    // The key uses SourceBranch, not Branch, so the same type and number from another source
    // branch is no duplicate. NOLOCK reads without waiting for other writers, so rows not yet
    // committed can count too.
    QStringList lines = {QStringLiteral("SELECT [RecID] FROM DOCHeader WITH (NOLOCK)"),
                         QStringLiteral(" WHERE [CO] = ") + quote(zCO),
                         QStringLiteral("   AND [SourceBranch] = ") + quote(zSourceBranch),
                         QStringLiteral("   AND [TxTp] = ") + quote(zTxTp),
                         QStringLiteral("   AND [DocNo] = ") + quote(zDocNo)};
    // One of the two being set is enough to add the exclusion. With branch B1 and account A1, a
    // stored row under both is passed over, while a row under B1 and account A2 still counts as a
    // duplicate.
    if (!zReplacedBranch.isEmpty() || !zReplacedAccount.isEmpty())
        lines << QStringLiteral("   AND NOT ([Branch] = ") + quote(zReplacedBranch) +
                     QStringLiteral(" AND [Account] = ") + quote(zReplacedAccount) + u')';
    // The outcome is held in r, so the query can be closed at once and every return below leaves
    // it closed.
    const TableCopy::ReadResult r = TableCopy::readRows(zQuery, lines);
    zQuery.close();
    // Tested before the row state, so a failed read blocks the insert instead of passing for an
    // empty result.
    if (r.failed()) {
        zErrorCode = QStringLiteral("99");
        zErrorMessage = QStringLiteral("SQL Error Reading [DOCHeader]. - ") + r.message;
        return false;
    }
    // One matching row is enough. For number 1001 of type INV the message ends in 1001, two spaces
    // and [INV].
    if (r.state == TableCopy::Read::Rows) {
        zErrorCode = QStringLiteral("98");
        zErrorMessage = QStringLiteral("Duplicate Document Found. Doc.No : ") + zDocNo +
                        QStringLiteral("  [") + zTxTp + u']';
        return false;
    }
    return true;
}

// The row's Status, InUse and Version replace the defaults from Prepare unless they are named in
// kept.
void copyFields(TDocHeader& rec, const db::DbQuery& row, const QString& table,
                const QStringList& kept) {
    rec.copyFrom(row, table, kept);
}

}  // namespace vtDocHeader
