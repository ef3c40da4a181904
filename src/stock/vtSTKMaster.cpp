/*
 * Ties the columns of STKMaster to the fields of TSTKMaster through one table that pairs each
 * column's name and kind with a pointer to its member. Clearing, loading from a row and writing
 * the insert all loop over that table, so a column added there takes part in all three. A record
 * is normally cleared to its defaults, filled by AssignFromRow or by hand, and then turned into an
 * insert by GenerateSQL, which validates it first. The columns for an update are a separate list
 * that has to be kept by hand. The tables are built on first use and not changed afterwards.
 */
#include "stock/vtSTKMaster.h"

#include <QHash>

#include "data/RecordKit.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "platform/host/Clock.h"

namespace vtSTKMaster {

using TableCopy::Kind;

namespace {

const QString kTable = QStringLiteral("STKMaster");

// Each of these three makers sets exactly one member pointer and leaves the other two null. The
// loops below go by which pointer is set, so an entry with two would write two values for one
// column.
StkMasterColumn txt(const char* name, QString TSTKMaster::*f) {
    return {{QString::fromLatin1(name), Kind::Text}, f, nullptr, nullptr};
}
StkMasterColumn dbl(const char* name, double TSTKMaster::*f) {
    return {{QString::fromLatin1(name), Kind::Real}, nullptr, f, nullptr};
}
StkMasterColumn num(const char* name, qint64 TSTKMaster::*f) {
    return {{QString::fromLatin1(name), Kind::Integer}, nullptr, nullptr, f};
}

// The name is used twice: TXT(CO) becomes txt("CO", &TSTKMaster::zCO). The column name and the
// field thus come from one word, and a misspelt one does not compile.
#define TXT(n) txt(#n, &TSTKMaster::z##n)
#define DBL(n) dbl(#n, &TSTKMaster::z##n)
#define INT(n) num(#n, &TSTKMaster::z##n)
// For a column whose spelling differs from its field's, such as BinlocMin beside zBinLocMin, where
// one word cannot serve both.
#define DBL2(n, f) dbl(n, &TSTKMaster::f)

// The order here is the order of the insert's names and values, and a position in this list is
// also the index used by the name lookup and by RowPlan. Each column listed must be present in a
// row given to AssignFromRow unless the skip list names it, so add one here only when the tables
// read have it.
QVector<StkMasterColumn> buildColumns() {
    return {
        TXT(CO),
        TXT(Branch),
        TXT(StockType),
        TXT(StockCode),
        TXT(LinkCode),
        TXT(Description1),
        TXT(Description2),
        TXT(VATCode),
        TXT(DeptCode),
        TXT(SubDept),
        TXT(Category1),
        TXT(Category2),
        TXT(Category3),
        TXT(Category4),
        TXT(Supplier),
        TXT(SuppCode),
        TXT(BarCode),
        TXT(Variant),
        INT(Units),
        INT(Singles),
        INT(PackCase),
        INT(CasePall),
        DBL(Weight),
        TXT(Binlocation),
        TXT(GRVBinLocation),
        DBL(ItemLength),
        DBL(ItemBreadth),
        DBL(ItemHeight),
        TXT(SerialTrack),
        TXT(LinkedSerial),
        TXT(KitFunction),
        TXT(NegativeQty),
        TXT(PurchaseItem),
        TXT(SaleItem),
        TXT(InventoryItem),
        TXT(PrintLabel),
        DBL(MiscGP),
        INT(QtyDecimal),
        INT(CostDecimal),
        INT(SellDecimal),
        DBL(SqmBox),
        TXT(TileSize),
        TXT(TileGrade),
        TXT(SCTemplate),
        INT(LengthColor),
        INT(LengthSize),
        TXT(Descriptions),
        TXT(Food),
        TXT(KVI),
        TXT(DivertCode),
        TXT(ScaleType),
        TXT(Status),
        INT(WTCaseStart),
        INT(WTCaseLength),
        INT(WTCaseFactor),
        DBL(LastCostExcl),
        DBL(LastCostIncl),
        DBL(AvgCostExcl),
        DBL(AvgCostIncl),
        DBL(BuyCostExcl),
        DBL(BuyCostIncl),
        DBL(RebateAvgExcl),
        DBL(RebateLastExcl),
        TXT(CostCode),
        TXT(Property01),
        TXT(Property02),
        TXT(Property03),
        TXT(Property04),
        TXT(Property05),
        TXT(Property06),
        TXT(Property07),
        TXT(Property08),
        TXT(Property09),
        TXT(Property10),
        TXT(PromFDate),
        TXT(PromTDate),
        TXT(PromFTime),
        TXT(PromTTime),
        DBL(PromMaxQty),
        DBL(PromQtySold),
        DBL(PromMCust),
        TXT(PromPerm),
        DBL(SugSell),
        DBL(MinQty),
        DBL(MaxQty),
        TXT(ReOrderType),
        TXT(DTODate),
        TXT(DTOTime),
        TXT(DTOUser),
        TXT(DTOMacID),
        TXT(CreateDate),
        TXT(CreateTime),
        TXT(CreateUser),
        TXT(CreateMacID),
        TXT(CustomsGroup),
        DBL(CustomsRate),
        TXT(DefaultWH),
        DBL(ForeignBuyCost),
        TXT(ForeignCCY),
        TXT(Manufacturer),
        TXT(LastCountedDate),
        TXT(LastSaleDate),
        INT(LeadTimeDays),
        TXT(GLSalesAcc),
        TXT(GLExpenseAcc),
        TXT(PackSize),
        INT(PurCardPrty),
        INT(AverageSTK),
        DBL(CostPlusExcl),
        DBL(CostPlusIncl),
        TXT(DCItem),
        TXT(TDSS),
        TXT(SeasonCode),
        TXT(ChangeSelling),
        TXT(PurCardRule),
        TXT(KitPrint),
        INT(KitBuildPer),
        INT(ItemID),
        TXT(Frequency),
        TXT(StockTakeDate),
        TXT(OrdCase),
        TXT(Express),
        TXT(IgnorePallet),
        TXT(Template),
        TXT(SellBelowCost),
        TXT(ExclGRVDisc),
        TXT(Version),
        TXT(ExpressItem),
        TXT(ScaleItem),
        DBL(BCAdjFactor),
        TXT(BCAdjFrom),
        TXT(BCAdjTo),
        TXT(BCPriceIncr),
        DBL(BaseCostExcl),
        DBL(BaseCostIncl),
        DBL(BCAdjFactorPerc),
        DBL(BCAdjFactorVal),
        TXT(Description3),
        TXT(OutSesnOrd),
        DBL(DefaultGP),
        TXT(AllowReturns),
        TXT(VirtualCard),
        TXT(KitCostDesc1),
        TXT(KitCostDesc2),
        TXT(KitCostDesc3),
        DBL(KitCost1),
        DBL(KitCost2),
        DBL(KitCost3),
        DBL(KitWastePerc),
        DBL2("BinlocMin", zBinLocMin),
        DBL2("BinLocMax", zBinlocMax),
        DBL(BinlocRate),
        TXT(ReportingItem),
        TXT(SaleGroup),
        TXT(LastRecvSupp),
        DBL(AvgSalesQty),
        TXT(ScalePrice),
        DBL(KitWeightTol),
        TXT(GLPostGroup),
        TXT(OnlineRange),
        TXT(FabricItem),
        TXT(TileItem),
        TXT(WeightedItem),
        TXT(BestBeforeCode),
        TXT(PalletItem),
        TXT(SplitCodeItem),
        DBL(TareWeight),
        INT(LoyaltyPnts),
        DBL(KitCostFactor),
        INT(SellByDays),
        TXT(UNIPin),
        TXT(DispatchItem),
        TXT(DispatchWH),
        INT(ShelfLifeDays),
        DBL(ListCostExcl),
        DBL(ListCostIncl),
        DBL(CustomVATRate),
        TXT(Notes),
        TXT(TileBatchTrack),
        TXT(SizeItem),
        TXT(BOMItem),
        TXT(OEMNumber),
        INT(WooID),
        TXT(OnlineURL),
        TXT(AutoPurOrder),
        TXT(BeverageItem),
        DBL(AlcoholVolume),
        TXT(BrandID),
        TXT(CasingTemplate),
        TXT(ContainerID),
        TXT(CountryOfOrigin),
        TXT(DefaultLanguage),
        TXT(BriefDescription),
        TXT(IsEnabled),
        TXT(IsHidden),
        TXT(IsAlcoholic),
        TXT(IsNarcotic),
        TXT(FriendlyName),
        TXT(PackageID),
        INT(PalletQuantity),
        TXT(SubBrandID),
        TXT(VariableWeight),
        TXT(IsVariant),
        TXT(IntegrationFlags),
        TXT(MiscBuyoutItem),
        TXT(MiscReserved),
        TXT(MiscCostInput),
        TXT(DeliveryItem),
        DBL(FabricGramsSQM),
        DBL(FabricWidth),
        DBL(FabricGramsMeter),
        DBL(FabricCoreWeight),
        TXT(BalerItem),
        INT(PackBale),
        INT(TilePieces),
        TXT(ScaleVerify),
        DBL(ScaleTolerance),
    };
}

#undef TXT
#undef DBL
#undef INT
#undef DBL2

}  // namespace

// Built once and then constant, which is what allows stkMasterColumn to hand out pointers into it
// and RowPlan to keep positions that match it.
const QVector<StkMasterColumn>& stkMasterColumns() {
    static const QVector<StkMasterColumn> cols = buildColumns();
    return cols;
}

// Finds a column whatever the case of the name, by lowering both sides: BINLOCMIN and BinlocMin
// give the same entry. An unknown name gives null, so the result must be tested. The pointer stays
// valid for the life of the program and is not the caller's to delete.
const StkMasterColumn* stkMasterColumn(const QString& name) {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto& cols = stkMasterColumns();
        // Two names differing only in case would share one key and the later would win, so the
        // names must be distinct without regard to case.
        for (int i = 0; i < cols.size(); ++i) h.insert(cols[i].column.name.toLower(), i);
        return h;
    }();
    const auto it = index.constFind(name.toLower());
    return it == index.constEnd() ? nullptr : &stkMasterColumns()[*it];
}

// Leaves out the keys CO, Branch, StockCode and LinkCode, and also other columns of the main
// table, among them StockType, MinQty, MaxQty and LastSaleDate. Being in buildColumns does not put
// a column here. BinlocMax is spelt BinLocMax in the main table, so names from this list should be
// matched without regard to case, as stkMasterColumn does.
const QStringList& stkMasterUpdateColumns() {
    // The pieces are joined into one string before the split, so each must end with a space or its
    // last name would run into the next. The space after the final name would give an empty entry,
    // which SkipEmptyParts drops.
    static const QStringList cols =
        QStringLiteral(
            "Description1 Description2 VATCode DeptCode SubDept Category1 Category2 Category3 "
            "Category4 Supplier SuppCode BarCode Variant "
            "Units Singles PackCase CasePall "
            "Weight ItemLength ItemBreadth ItemHeight "
            "SerialTrack LinkedSerial KitFunction NegativeQty PurchaseItem SaleItem InventoryItem "
            "PrintLabel "
            "MiscGP "
            "QtyDecimal CostDecimal SellDecimal "
            "SqmBox "
            "TileItem TileSize TileBatchTrack TileGrade "
            "TilePieces "
            "SCTemplate "
            "LengthColor LengthSize "
            "Descriptions Food KVI DivertCode Status "
            "WTCaseStart WTCaseLength WTCaseFactor "
            "LastCostExcl LastCostIncl "
            "AvgCostExcl AvgCostIncl "
            "BuyCostExcl BuyCostIncl ListCostExcl ListCostIncl "
            "Property01 Property02 Property03 Property04 Property05 Property06 Property07 "
            "Property08 Property09 Property10 PromFDate PromTDate PromFTime PromTTime "
            "PromMaxQty PromQtySold PromMCust "
            "PromPerm "
            "SugSell "
            "ReOrderType DTODate DTOTime DTOUser DTOMacID CreateDate CreateTime CreateUser "
            "CreateMacID CustomsGroup "
            "CustomsRate ForeignBuyCost "
            "ForeignCCY Manufacturer "
            "LeadTimeDays "
            "GLSalesAcc GLExpenseAcc PackSize "
            "PurCardPrty "
            "CostPlusExcl CostPlusIncl "
            "DCItem TDSS SeasonCode ChangeSelling PurCardRule KitPrint "
            "KitBuildPer "
            "Frequency StockTakeDate OrdCase Express IgnorePallet Template SellBelowCost "
            "ExclGRVDisc Version ExpressItem ScaleItem ScaleType ScalePrice ScaleVerify "
            "ScaleTolerance BCAdjFactor "
            "BCAdjFrom BCAdjTo BCPriceIncr "
            "BaseCostExcl BaseCostIncl BCAdjFactorPerc BCAdjFactorVal "
            "Description3 OutSesnOrd "
            "DefaultGP "
            "AllowReturns VirtualCard KitCostDesc1 KitCostDesc2 KitCostDesc3 "
            "KitCost1 KitCost2 KitCost3 KitWastePerc BinlocMax "
            "ReportingItem SaleGroup LastRecvSupp "
            "KitWeightTol "
            "GLPostGroup OnlineRange FabricItem WeightedItem BestBeforeCode PalletItem "
            "SplitCodeItem "
            "TareWeight "
            "LoyaltyPnts "
            "KitCostFactor "
            "SellByDays "
            "UNIPin DefaultWH DispatchItem DispatchWH "
            "ShelfLifeDays "
            "CustomVATRate "
            "Notes SizeItem OEMNumber OnlineURL AutoPurOrder BOMItem BeverageItem "
            "AlcoholVolume "
            "BrandID CasingTemplate ContainerID CountryOfOrigin DefaultLanguage BriefDescription "
            "IsEnabled IsHidden IsAlcoholic IsNarcotic FriendlyName PackageID "
            "PalletQuantity "
            "SubBrandID VariableWeight IsVariant IntegrationFlags MiscCostInput MiscReserved "
            "FabricGramsSQM FabricWidth FabricGramsMeter FabricCoreWeight "
            "BalerItem "
            "PackBale ")
            .split(u' ', Qt::SkipEmptyParts);
    return cols;
}

void TSTKMaster::Prepare() { ClearFields(); }

// Works in two passes: first each field becomes empty or 0, then the fields with a starting value
// get it. The order matters, as the loop would wipe the defaults. The error code and message are
// not reset here; GenerateSQL does that.
void TSTKMaster::ClearFields() {
    zReturnSQL.clear();
    for (const auto& c : stkMasterColumns()) {
        if (c.text) (this->*c.text).clear();
        if (c.real) this->*c.real = 0;
        if (c.integer) this->*c.integer = 0;
    }
    zStatus = QStringLiteral("A");
    // Fifteen flags, one character each, all starting as N.
    zIntegrationFlags = QString(15, u'N');
    // These replace the zeros left by the loop: costs start with 3 decimals, selling prices with 2
    // and quantities with none.
    zCostDecimal = 3;
    zSellDecimal = 2;
    zQtyDecimal = 0;
    // AssignFromRow overwrites each column that is not skipped, so after a load these defaults
    // survive only in skipped columns. They count most for a record filled by hand.
    for (QString* s : {&zPurchaseItem, &zSaleItem, &zInventoryItem, &zChangeSelling,
                       &zSellBelowCost, &zAllowReturns, &zReportingItem})
        *s = QStringLiteral("Y");
    for (QString* s :
         {&zSerialTrack,    &zLinkedSerial, &zPrintLabel,     &zKVI,          &zTileItem,
          &zTileBatchTrack, &zDCItem,       &zTDSS,           &zScaleItem,    &zExpress,
          &zExpressItem,    &zOnlineRange,  &zMiscBuyoutItem, &zMiscReserved, &zMiscCostInput,
          &zDeliveryItem,   &zBalerItem,    &zScaleVerify,    &zFabricItem,   &zWeightedItem,
          &zPalletItem,     &zDispatchItem, &zBOMItem})
        *s = QStringLiteral("N");
}

namespace {

// Where each column sits in a read of STKMaster (-1: the read lacks it) and whether the skip
// list names it. The items of a tick come one after another from reads of one shape with the
// same skip list, so both are worked out again only when the shape or the list changes.
struct RowPlan {
    QVector<db::DbColumn> shape;  // held, so a list the engine hands out again is known by address
    QStringList skip;
    QVector<int> positions;
    // Parallel to positions: both have one entry per column, in the order of stkMasterColumns().
    QVector<bool> skipped;
};

// Two lists with one address are the same list, which settles the usual case without comparing
// names. Otherwise the names must agree in number, order and case; types are not looked at, since
// positions depend on names alone.
bool sameNames(const QVector<db::DbColumn>& a, const QVector<db::DbColumn>& b) {
    if (a.constData() == b.constData()) return true;
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name) return false;
    return true;
}

// One plan is kept for the whole program and returned by reference, so it describes this row only
// until the next call. The positions and the skip marks are renewed separately: a new skip list
// does not cause the columns to be searched again.
const RowPlan& planFor(const db::DbQuery& row, const QStringList& skip) {
    static RowPlan plan;
    const auto& cols = stkMasterColumns();
    const QVector<db::DbColumn>& shape = row.result().columns;
    // The size test covers the first call, when the plan is still empty, as well as a change of
    // shape.
    if (plan.positions.size() != cols.size() || !sameNames(shape, plan.shape)) {
        plan.positions.clear();
        for (const auto& c : cols) plan.positions.append(row.indexOf(c.column.name));
    }
    // Taken over even when the names matched, so that the next row of the same read passes on the
    // address alone. Holding the list also keeps its memory from being given to a different one,
    // which would make equal addresses misleading.
    plan.shape = shape;
    // The lists are compared exactly, so another order or case of the same names works the marks
    // out again, with the same result. The match against column names ignores case.
    if (plan.skipped.size() != cols.size() || skip != plan.skip) {
        plan.skipped.clear();
        for (const auto& c : cols)
            plan.skipped.append(skip.contains(c.column.name, Qt::CaseInsensitive));
        plan.skip = skip;
    }
    return plan;
}

}  // namespace

// Loads the current row into the fields, going by the plan's positions. A missing column or a
// value that does not convert throws, and the fields before it in the table have by then been
// overwritten, so a record that threw should be cleared before it is used again.
void TSTKMaster::AssignFromRow(const db::DbQuery& row, const QStringList& skip) {
    const RowPlan& plan = planFor(row, skip);
    const auto& cols = stkMasterColumns();
    for (qsizetype i = 0; i < cols.size(); ++i) {
        const StkMasterColumn& c = cols[i];
        const QString& name = c.column.name;
        // Tested before the position, so a column named in the skip list may be absent from the
        // read. Its field keeps what it held.
        if (plan.skipped[i]) continue;
        if (plan.positions[i] < 0)
            throw db::EDatabaseError(QStringLiteral("Table %1 has no column %2").arg(kTable, name));
        // Going by position saves a search by name for each column of each item.
        const db::DbField f = row.field(plan.positions[i]);
        try {
            if (c.text) this->*c.text = f.asString();
            if (c.real) this->*c.real = f.asFloat();
            if (c.integer) this->*c.integer = f.asInteger();
        } catch (const db::EConvertError& e) {
            // A conversion error does not say where it arose, so it is thrown again with the table
            // and column, and as the same type as a missing column, which lets a caller handle
            // both in one place.
            throw db::EDatabaseError(
                QStringLiteral("Table %1, column %2: %3").arg(kTable, name, e.message()));
        }
    }
}

// Checks the three fields an insert cannot do without and fills in blank stamps. It stops at the
// first failure, so a blank stock code together with zero units is reported as code 1 alone.
// ClearFields leaves zUnits at 0, so a record filled by hand fails with code 5 until the units are
// set.
bool TSTKMaster::Validate() {
    using SysVoz::sg_Trim;
    RecordKit::Checks checks(zErrorCode, zErrorMessage, RecordKit::Order::StopAtFirst);
    checks.fail(sg_Trim(zStockCode).isEmpty(), "1", "Stock Code is Blank");
    checks.fail(sg_Trim(zDescription1).isEmpty(), "2", "Description is Blank");
    checks.fail(zUnits == 0, "5", "Units/Pack is Blank");
    if (!checks.ok()) return false;
    // Read once so that date and time belong to the same moment; two readings around midnight
    // could pair the old date with the new time.
    const QDateTime now = host::now();
    // Only blank stamps are filled, so those loaded from a row are kept. The two are tested apart:
    // a record with a date but no time gets just the time.
    if (sg_Trim(zDTODate).isEmpty()) zDTODate = SqlValues::date(now.date());
    if (sg_Trim(zDTOTime).isEmpty()) zDTOTime = SqlValues::time(now.time());
    return true;
}

// Writes one value per column, in the order of the names in head; both come from
// stkMasterColumns(), which keeps them aligned. It does not validate, so it is to be reached
// through GenerateSQL.
void TSTKMaster::BuildInsertSQL(db::Shaped& out) const {
    // The column list is the same for every item: made once.
    static const QString head = [] {
        QStringList names;
        for (const auto& c : stkMasterColumns()) names << u'[' + c.column.name + u']';
        return QStringLiteral("INSERT INTO STKMaster ( ") + names.join(QStringLiteral(", ")) +
               QStringLiteral(" ) VALUES ( ");
    }();
    out.sql(head);
    bool first = true;
    for (const auto& c : stkMasterColumns()) {
        if (!first) out.sql(u",");
        first = false;
        // Exactly one of the three tests holds for a column, since the makers set a single
        // pointer; with none set, a value would be missing between two commas. Numbers are turned
        // into strings first and go through text() like the rest.
        if (c.text) out.text(this->*c.text);
        if (c.real) out.text(SqlValues::real(this->*c.real));
        if (c.integer) out.text(SqlValues::integer(this->*c.integer));
    }
    out.sql(u" )");
}

// The plain-string form of the call below. zReturnSQL is set only on success, so after a failure
// it still holds what it held before; the returned text has to be tested before the statement is
// used.
QString TSTKMaster::GenerateSQL() {
    db::Shaped shaped;
    const QString result = GenerateSQL(shaped);
    if (result == QLatin1String("0")) zReturnSQL = shaped.text();
    return result;
}

// Gives "0" on success, or the code and message in one string, such as "1 - Stock Code is Blank".
// The error fields are reset first, so a record that failed can be corrected and tried again.
QString TSTKMaster::GenerateSQL(db::Shaped& shaped) {
    zErrorCode = QStringLiteral("0");
    zErrorMessage.clear();
    // Validation comes before `shaped` is touched, so a record that fails leaves the caller's
    // object as it was. It must also precede the build because it may fill the stamps that the
    // insert writes.
    if (!Validate()) return zErrorCode + QStringLiteral(" - ") + zErrorMessage;
    shaped = db::Shaped();
    // The second figure follows the column table, as the insert writes one value for each entry.
    shaped.reserve(4096, size_t(stkMasterColumns().size()));
    BuildInsertSQL(shaped);
    return zErrorCode;
}

}  // namespace vtSTKMaster
