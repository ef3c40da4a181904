#pragma once

#include <QString>
#include <QStringList>

#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"
#include "records/DocRecords.h"

// One stock line of a document (DOCDetails and the tables of its layout), its texts cut to the
// widths of their columns.
namespace vtDocDetails {

// The 135 columns in statement order, with the widths texts are cut to.
const TableCopy::Columns& DocDetailsColumns();

// One object serves every line of a document: per line Prepare, set the fields, GenerateSQL.
class TDocDetails : public DocRecords::Document<TDocDetails> {
  public:
    // The fields and their columns, in statement order; the tables the codes name.
    static const QVector<Slot>& fieldSlots();
    static const DocRecords::TableCodes& tables();

    TDocDetails() = default;
    virtual ~TDocDetails() = default;

    void Prepare();
    // "0", or the code of the first failing check, " - " and its message.
    QString GenerateSQL();

    int zFoundRecID = 0;

    QString zCO, zBranch, zTxTp, zTillNo, zDocNo, zAccount, zTranDate, zStockCode, zLinkCode,
        zDescription1, zDescription2, zDiscountType, zVATCode, zVATIndicator, zWh, zSalesRep, zDept,
        zSubDept, zStockType, zText1, zText2, zPriceCode, zPromotion, zPromotionType,
        zPromotionCode, zAuthoriseCode, zPackSize, zSerialTrack, zTileSize, zTileGrade, zStatus,
        zBaseType, zBaseRef, zFreeLineInd, zCreditNoteReason, zBarCode, zEODDate, zSupervisor,
        zSapDocNo, zDrCr, zSupervisor2, zVariant, zSourceBranch, zBasePriceCode, zPriceChange,
        zSaleGroup, zDispatchBranch, zSizeItem, zSizeCode, zFabricItem, zDelMthd, zCCYCode,
        zCCYRateDate, zText3, zText4, zImportTxTp, zImportDocNo, zLineNotes, zDispatchItem,
        zPORequest;
    double zQuantity = 0, zPrice = 0, zPriceExcl = 0, zPriceIncl = 0, zDiscountValue = 0,
           zLineDiscount = 0, zLineVAT = 0, zLineTotal = 0, zLineTotalExcl = 0, zLineTotalIncl = 0,
           zLinkQty = 0, zVATRate = 0, zCostExcl = 0, zCostIncl = 0, zTotalCostExcl = 0,
           zTotalCostIncl = 0, zProfit = 0, zWeight = 0, zOldPrice = 0, zSqmBox = 0, zCases = 0,
           zPalettes = 0, zDispatchQty = 0, zDispatchReturns = 0, zDispatchBalance = 0,
           zRebAmnt = 0, zQtyInvoice = 0, zQtyReturned = 0, zQtyBalance = 0, zBaseDocAmnt = 0,
           zBaseDocBal = 0, zBasePayamnt = 0, zBasePayDisc = 0, zDimensions = 0, zTotalDiscount = 0,
           zFinalTotal = 0, zManProfit = 0, zManDiscount = 0, zManVAT = 0, zManTotal = 0,
           zOnhand = 0, zAvgWeekSale = 0, zAvgCostExcl = 0, zAvgCostIncl = 0, zRebAvgAmnt = 0,
           zBasePrice = 0, zManQty = 0, zManPrice = 0, zSplitPriceExcl = 0, zSplitPriceIncl = 0,
           zPickQty = 0, zCCYRate = 0, zCCYPriceExcl = 0, zCCYPriceIncl = 0, zCCYTotalExcl = 0,
           zCCYTotalIncl = 0, zCCYTax = 0, zQueltDiscExcl = 0, zQueltDiscIncl = 0, zPOReqQty = 0;
    int zLineNo = 0, zUnits = 0, zAP = 0, zSerialCount = 0, zNoOfBox = 0, zBaseLine = 0,
        zDispatchBox = 0, zSplitCode = 0, zSplitQty = 0, zSplitUnits = 0, zLoyaltyPnts = 0,
        zPickBox = 0, zImportRecID = 0, zDispatchID = 0, zPOReqNo = 0;

  private:
    void ClearFields();
    bool Validate();
};

// Fills the column fields from the current row of a read of the table, but the named columns,
// which keep their Prepare values. A column the row lacks, or a value that will not convert,
// throws naming the table and column.
void copyFields(TDocDetails& rec, const db::DbQuery& row, const QString& table,
                const QStringList& kept = {});

}  // namespace vtDocDetails
