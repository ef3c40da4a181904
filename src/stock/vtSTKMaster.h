#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "data/TableCopy.h"
#include "platform/db/DbBatch.h"
#include "platform/db/DbQuery.h"

// The stock item record: one row of STKMaster per company, branch, stock code and link code.
// The column table below is the single list of STKMaster's columns; the insert of a new item,
// the copy of a head-office row into the record and the update of an existing item all use it.
namespace vtSTKMaster {

class TSTKMaster;

// One column of STKMaster with the record field that holds it (exactly one pointer is set,
// matching the kind).
struct StkMasterColumn {
    TableCopy::Column column;  // name as the insert writes it, kind
    QString TSTKMaster::*text = nullptr;
    double TSTKMaster::*real = nullptr;
    qint64 TSTKMaster::*integer = nullptr;
};

// The 217 columns in the order of the insert.
const QVector<StkMasterColumn>& stkMasterColumns();
// The column of that name, letter case ignored; nullptr when STKMaster has none.
const StkMasterColumn* stkMasterColumn(const QString& name);
// The 195 columns an update of an existing item may write, in the order of its SET list (the
// four last and average costs among them, which the cost rule may leave out).
const QStringList& stkMasterUpdateColumns();

// Create, Prepare, set the fields, GenerateSQL; on "0" the INSERT is in zReturnSQL (without
// " ;", which sg_AddSQL adds). The record never runs its statement.
class TSTKMaster {
  public:
    TSTKMaster() = default;
    virtual ~TSTKMaster() = default;

    // Every field to its default (status "A", the usual yes/no flags, 3 cost and 2 selling
    // decimals); the error code and message are left to GenerateSQL.
    void Prepare();
    // "0" with the INSERT in zReturnSQL, or the code of the first failing check, " - " and its
    // message (zReturnSQL then keeps its value).
    QString GenerateSQL();
    // The same, the INSERT going into `shaped` (zReturnSQL is left as it is).
    QString GenerateSQL(db::Shaped& shaped);
    // Sets the field of every column but those in `skip` from the current row of a read of
    // STKMaster. A column the row lacks, or a value that will not convert, throws
    // db::EDatabaseError naming the table and the column.
    void AssignFromRow(const db::DbQuery& row, const QStringList& skip = {});

    // text
    QString zErrorCode, zErrorMessage, zReturnSQL, zCO, zBranch, zStockType, zStockCode, zLinkCode,
        zDescription1, zDescription2, zVATCode, zDeptCode, zSubDept, zCategory1, zCategory2,
        zCategory3, zCategory4, zSupplier, zSuppCode, zBarCode, zVariant, zBinlocation,
        zGRVBinLocation, zSerialTrack, zLinkedSerial, zKitFunction, zNegativeQty, zPurchaseItem,
        zSaleItem, zInventoryItem, zPrintLabel, zSCTemplate, zDescriptions, zFood, zKVI,
        zDivertCode, zScaleType, zStatus, zCostCode, zTileItem, zTileBatchTrack, zTileSize,
        zTileGrade, zProperty01, zProperty02, zProperty03, zProperty04, zProperty05, zProperty06,
        zProperty07, zProperty08, zProperty09, zProperty10, zPromFDate, zPromTDate, zPromFTime,
        zPromTTime, zPromPerm, zReOrderType, zDTODate, zDTOTime, zDTOUser, zDTOMacID, zCreateDate,
        zCreateTime, zCreateUser, zCreateMacID, zCustomsGroup, zDefaultWH, zForeignCCY,
        zManufacturer, zLastCountedDate, zLastSaleDate, zGLSalesAcc, zGLExpenseAcc, zPackSize,
        zDCItem, zTDSS, zSeasonCode, zChangeSelling, zPurCardRule, zKitPrint, zFrequency,
        zStockTakeDate, zOrdCase, zScaleItem, zExpress, zExpressItem, zIgnorePallet, zSellBelowCost,
        zOnlineRange, zExclGRVDisc, zTemplate, zVersion, zBCAdjFrom, zBCAdjTo, zBCPriceIncr,
        zDescription3, zOutSesnOrd, zAllowReturns, zVirtualCard, zKitCostDesc1, zKitCostDesc2,
        zKitCostDesc3, zReportingItem, zSaleGroup, zLastRecvSupp, zScalePrice, zGLPostGroup,
        zMiscBuyoutItem, zMiscReserved, zMiscCostInput, zDeliveryItem, zBalerItem, zScaleVerify,
        zFabricItem, zWeightedItem, zBestBeforeCode, zPalletItem, zSplitCodeItem, zUNIPin,
        zDispatchItem, zDispatchWH, zNotes, zSizeItem, zBOMItem, zOEMNumber, zOnlineURL,
        zAutoPurOrder, zBeverageItem, zBrandID, zCasingTemplate, zContainerID, zCountryOfOrigin,
        zDefaultLanguage, zBriefDescription, zIsEnabled, zIsHidden, zIsAlcoholic, zIsNarcotic,
        zFriendlyName, zPackageID, zSubBrandID, zVariableWeight, zIsVariant, zIntegrationFlags;
    // real
    double zWeight{}, zItemLength{}, zItemBreadth{}, zItemHeight{}, zMiscGP{}, zLastCostExcl{},
        zLastCostIncl{}, zAvgCostExcl{}, zAvgCostIncl{}, zBuyCostExcl{}, zBuyCostIncl{},
        zRebateAvgExcl{}, zRebateLastExcl{}, zSqmBox{}, zPromMaxQty{}, zPromQtySold{}, zPromMCust{},
        zSugSell{}, zMinQty{}, zMaxQty{}, zCustomsRate{}, zForeignBuyCost{}, zCostPlusExcl{},
        zCostPlusIncl{}, zBCAdjFactor{}, zBaseCostExcl{}, zBaseCostIncl{}, zBCAdjFactorPerc{},
        zBCAdjFactorVal{}, zDefaultGP{}, zKitCost1{}, zKitCost2{}, zKitCost3{}, zKitWastePerc{},
        zBinLocMin{}, zBinlocMax{}, zBinlocRate{}, zAvgSalesQty{}, zKitWeightTol{}, zTareWeight{},
        zKitCostFactor{}, zListCostExcl{}, zListCostIncl{}, zCustomVATRate{}, zAlcoholVolume{},
        zFabricGramsSQM{}, zFabricWidth{}, zFabricGramsMeter{}, zFabricCoreWeight{},
        zScaleTolerance{};
    // integer
    qint64 zUnits{}, zSingles{}, zPackCase{}, zCasePall{}, zQtyDecimal{}, zCostDecimal{},
        zSellDecimal{}, zLengthColor{}, zLengthSize{}, zWTCaseStart{}, zWTCaseLength{},
        zWTCaseFactor{}, zLeadTimeDays{}, zPurCardPrty{}, zAverageSTK{}, zKitBuildPer{}, zItemID{},
        zLoyaltyPnts{}, zSellByDays{}, zShelfLifeDays{}, zWooID{}, zPalletQuantity{}, zPackBale{},
        zTilePieces{};

  private:
    void ClearFields();
    bool Validate();
    void BuildInsertSQL(db::Shaped& out) const;
};

}  // namespace vtSTKMaster
