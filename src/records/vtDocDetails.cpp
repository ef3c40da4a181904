/*
 * Turns one document line held as plain fields into a statement for one of five detail tables. A
 * single slot list ties each column name to its member and cut width, and the Document base works
 * from that list. Control runs from Prepare, which sets the defaults, through fields set by hand
 * or by copyFields, to GenerateSQL, which checks the record and hands the verdict to the base.
 * Prepare has to come first for each line, since the object is reused and values of the line
 * before would otherwise stay.
 */
#include "records/vtDocDetails.h"

#include "data/RecordKit.h"
#include "data/SysVoz.h"
#include "records/DocRecords.h"

namespace vtDocDetails {

using T = TDocDetails;

// Entries stand in the column order of the statement, so a new column needs both a member and an
// entry at the right place. A text entry carries its width and is cut to it: a Description1 of 60
// characters goes out with 50. LineNotes has -1 and is written whole. Number entries carry no
// width; the type of the member pointer, double or int, tells the slot what it holds.
const QVector<T::Slot>& T::fieldSlots() {
    // Built once, on the first call, and shared by all records. The entries point to members of
    // the class, not into one object, so the list holds no line values.
    static const QVector<Slot> s = {
        {"CO", 10, &T::zCO},
        {"Branch", 10, &T::zBranch},
        {"TxTp", 6, &T::zTxTp},
        {"TillNo", 5, &T::zTillNo},
        {"DocNo", 15, &T::zDocNo},
        {"Account", 20, &T::zAccount},
        {"TranDate", 10, &T::zTranDate},
        {"LineNo", &T::zLineNo},
        {"StockCode", 25, &T::zStockCode},
        {"LinkCode", 25, &T::zLinkCode},
        {"Description1", 50, &T::zDescription1},
        {"Description2", 50, &T::zDescription2},
        {"Quantity", &T::zQuantity},
        {"Price", &T::zPrice},
        {"PriceExcl", &T::zPriceExcl},
        {"PriceIncl", &T::zPriceIncl},
        {"DiscountType", 1, &T::zDiscountType},
        {"DiscountValue", &T::zDiscountValue},
        {"LineDiscount", &T::zLineDiscount},
        {"LineVAT", &T::zLineVAT},
        {"LineTotal", &T::zLineTotal},
        {"LineTotalExcl", &T::zLineTotalExcl},
        {"LineTotalIncl", &T::zLineTotalIncl},
        {"LinkQty", &T::zLinkQty},
        {"VATCode", 2, &T::zVATCode},
        {"VATRate", &T::zVATRate},
        {"VATIndicator", 1, &T::zVATIndicator},
        {"CostExcl", &T::zCostExcl},
        {"CostIncl", &T::zCostIncl},
        {"TotalCostExcl", &T::zTotalCostExcl},
        {"TotalCostIncl", &T::zTotalCostIncl},
        {"Profit", &T::zProfit},
        {"Wh", 5, &T::zWh},
        {"SalesRep", 10, &T::zSalesRep},
        {"Dept", 10, &T::zDept},
        {"SubDept", 10, &T::zSubDept},
        {"Units", &T::zUnits},
        {"Weight", &T::zWeight},
        {"StockType", 1, &T::zStockType},
        {"AP", &T::zAP},
        {"Text1", 40, &T::zText1},
        {"Text2", 40, &T::zText2},
        {"PriceCode", 5, &T::zPriceCode},
        {"Promotion", 1, &T::zPromotion},
        {"PromotionType", 1, &T::zPromotionType},
        {"PromotionCode", 5, &T::zPromotionCode},
        {"AuthoriseCode", 10, &T::zAuthoriseCode},
        {"PackSize", 10, &T::zPackSize},
        {"SerialTrack", 1, &T::zSerialTrack},
        {"SerialCount", &T::zSerialCount},
        {"OldPrice", &T::zOldPrice},
        {"SqmBox", &T::zSqmBox},
        {"TileSize", 20, &T::zTileSize},
        {"TileGrade", 20, &T::zTileGrade},
        {"NoOfBox", &T::zNoOfBox},
        {"Cases", &T::zCases},
        {"Palettes", &T::zPalettes},
        {"DispatchQty", &T::zDispatchQty},
        {"DispatchReturns", &T::zDispatchReturns},
        {"DispatchBalance", &T::zDispatchBalance},
        {"Status", 1, &T::zStatus},
        {"BaseType", 6, &T::zBaseType},
        {"BaseRef", 20, &T::zBaseRef},
        {"BaseLine", &T::zBaseLine},
        {"RebAmnt", &T::zRebAmnt},
        {"FreeLineInd", 1, &T::zFreeLineInd},
        {"CreditNoteReason", 50, &T::zCreditNoteReason},
        {"BarCode", 25, &T::zBarCode},
        {"EODDate", 10, &T::zEODDate},
        {"Supervisor", 10, &T::zSupervisor},
        {"SapDocNo", 20, &T::zSapDocNo},
        {"QtyInvoice", &T::zQtyInvoice},
        {"QtyReturned", &T::zQtyReturned},
        {"QtyBalance", &T::zQtyBalance},
        {"BaseDocAmnt", &T::zBaseDocAmnt},
        {"BaseDocBal", &T::zBaseDocBal},
        {"BasePayamnt", &T::zBasePayamnt},
        {"BasePayDisc", &T::zBasePayDisc},
        {"Dimensions", &T::zDimensions},
        {"DrCr", 1, &T::zDrCr},
        {"TotalDiscount", &T::zTotalDiscount},
        {"FinalTotal", &T::zFinalTotal},
        {"ManProfit", &T::zManProfit},
        {"ManDiscount", &T::zManDiscount},
        {"ManVAT", &T::zManVAT},
        {"ManTotal", &T::zManTotal},
        {"Onhand", &T::zOnhand},
        {"AvgWeekSale", &T::zAvgWeekSale},
        {"AvgCostExcl", &T::zAvgCostExcl},
        {"AvgCostIncl", &T::zAvgCostIncl},
        {"Supervisor2", 10, &T::zSupervisor2},
        {"RebAvgAmnt", &T::zRebAvgAmnt},
        {"Variant", 10, &T::zVariant},
        {"SourceBranch", 10, &T::zSourceBranch},
        {"BasePrice", &T::zBasePrice},
        {"BasePriceCode", 5, &T::zBasePriceCode},
        {"PriceChange", 1, &T::zPriceChange},
        {"SaleGroup", 1, &T::zSaleGroup},
        {"ManQty", &T::zManQty},
        {"ManPrice", &T::zManPrice},
        {"DispatchBranch", 10, &T::zDispatchBranch},
        {"DispatchBox", &T::zDispatchBox},
        {"SplitCode", &T::zSplitCode},
        {"SplitQty", &T::zSplitQty},
        {"SplitUnits", &T::zSplitUnits},
        {"SplitPriceExcl", &T::zSplitPriceExcl},
        {"SplitPriceIncl", &T::zSplitPriceIncl},
        {"LoyaltyPnts", &T::zLoyaltyPnts},
        {"PickQty", &T::zPickQty},
        {"PickBox", &T::zPickBox},
        {"SizeItem", 1, &T::zSizeItem},
        {"SizeCode", 20, &T::zSizeCode},
        {"FabricItem", 1, &T::zFabricItem},
        {"DelMthd", 10, &T::zDelMthd},
        {"CCYCode", 5, &T::zCCYCode},
        {"CCYRateDate", 10, &T::zCCYRateDate},
        {"CCYRate", &T::zCCYRate},
        {"CCYPriceExcl", &T::zCCYPriceExcl},
        {"CCYPriceIncl", &T::zCCYPriceIncl},
        {"CCYTotalExcl", &T::zCCYTotalExcl},
        {"CCYTotalIncl", &T::zCCYTotalIncl},
        {"CCYTax", &T::zCCYTax},
        {"Text3", 100, &T::zText3},
        {"Text4", 100, &T::zText4},
        {"ImportTxTp", 6, &T::zImportTxTp},
        {"ImportDocNo", 20, &T::zImportDocNo},
        {"ImportRecID", &T::zImportRecID},
        {"DispatchID", &T::zDispatchID},
        {"QueltDiscExcl", &T::zQueltDiscExcl},
        {"QueltDiscIncl", &T::zQueltDiscIncl},
        {"LineNotes", -1, &T::zLineNotes},
        {"DispatchItem", 1, &T::zDispatchItem},
        {"PORequest", 1, &T::zPORequest},
        {"POReqNo", &T::zPOReqNo},
        {"POReqQty", &T::zPOReqQty},
    };
    return s;
}

// Maps the short code in zDocTable to the table written to: with TMP the same line goes to
// TempDetails instead of DOCDetails. A code that is not listed leaves table() empty, which
// Validate refuses. PRK and PLB are listed for lines only; the header and payment records have no
// table under them.
const DocRecords::TableCodes& T::tables() {
    static const DocRecords::TableCodes t = {
        {QStringLiteral("DOC"), QStringLiteral("DOCDetails")},
        {QStringLiteral("ORD"), QStringLiteral("ORDDetails")},
        {QStringLiteral("TMP"), QStringLiteral("TempDetails")},
        {QStringLiteral("PRK"), QStringLiteral("POSParkDetails")},
        {QStringLiteral("PLB"), QStringLiteral("POSLBDetail")}};
    return t;
}

// columns() comes from the Document base and is static, so callers get the list without making a
// record.
const TableCopy::Columns& DocDetailsColumns() { return T::columns(); }

// clearSlots runs first because DispatchItem is itself a slot, and an N set earlier would be
// wiped. zFoundRecID and zDocTable have no slot, so they are reset by name. A line whose caller
// leaves zDocTable alone goes to DOCDetails.
void TDocDetails::ClearFields() {
    clearSlots();
    zFoundRecID = 0;
    zDocTable = QStringLiteral("DOC");
    zDispatchItem = QStringLiteral("N");
}

void TDocDetails::Prepare() { ClearFields(); }

// Validate is the argument, so it has finished, and the error code and message are settled, before
// generate starts.
QString TDocDetails::GenerateSQL() { return generate(Validate()); }

// The first failure decides the reply: with zBranch and zAccount both blank the answer is code 2,
// and the account is not looked at. Text of spaces alone counts as blank. Only the keys and the
// table code are tested, so a line with zero quantity or no stock code passes.
bool TDocDetails::Validate() {
    using SysVoz::sg_Trim;
    RecordKit::Checks checks(zErrorCode, zErrorMessage, RecordKit::Order::StopAtFirst);
    // Each check runs only if the one before it passed, so table() is asked last. Code 3 is shared
    // by both table checks and the TxTp check; the message tells them apart.
    checks.fail(sg_Trim(zDocTable).isEmpty(), "3", "[vtDocDetails]-Document Table Code is Blank") &&
        checks.fail(sg_Trim(zCO).isEmpty(), "1", "[vtDocDetails]-Company Code is Blank") &&
        checks.fail(sg_Trim(zBranch).isEmpty(), "2", "[vtDocDetails]-Branch Code is Blank") &&
        checks.fail(sg_Trim(zTxTp).isEmpty(), "3", "[vtDocDetails]-TxTp is Blank") &&
        checks.fail(sg_Trim(zDocNo).isEmpty(), "4", "[vtDocDetails]-Document Number is Blank") &&
        checks.fail(sg_Trim(zAccount).isEmpty(), "5", "[vtDocDetails]-Account is Blank") &&
        // A code that names no table would give a statement without one.
        checks.fail(table().isEmpty(), "3", "[vtDocDetails]-Document Table Code is Invalid");
    return checks.ok();
}

// Row values replace the defaults, so DispatchItem must be named in kept if its N is to stay
// whatever the row holds.
void copyFields(TDocDetails& rec, const db::DbQuery& row, const QString& table,
                const QStringList& kept) {
    rec.copyFrom(row, table, kept);
}

}  // namespace vtDocDetails
