/*
 * Pins down the stock item record: its column table, the checks it makes before building SQL, and
 * the INSERT it produces. A hand-written list of columns and kinds is the yardstick, parsed once
 * per test that needs it and held against both the record's column table and the branch's
 * STKMaster schema. The remaining tests fill a TSTKMaster, call Prepare() first and GenerateSQL()
 * last, and read the outcome from the return text and from zReturnSQL. A column added to the
 * record has to be added to the list at the same position, and the expected counts with it.
 */
#include <gtest/gtest.h>

#include "platform/db/DbField.h"
#include "stock/vtSTKMaster.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using vtSTKMaster::TSTKMaster;

namespace {

// STKMaster's columns in the order of the insert, one run of one kind per line
// (T text, I integer, R real).
const char* const kExpectedColumns =
    "T CO Branch StockType StockCode LinkCode Description1 Description2 VATCode DeptCode SubDept "
    "Category1 Category2 Category3 Category4 Supplier SuppCode BarCode Variant\n"
    "I Units Singles PackCase CasePall\n"
    "R Weight\n"
    "T Binlocation GRVBinLocation\n"
    "R ItemLength ItemBreadth ItemHeight\n"
    "T SerialTrack LinkedSerial KitFunction NegativeQty PurchaseItem SaleItem InventoryItem "
    "PrintLabel\n"
    "R MiscGP\n"
    "I QtyDecimal CostDecimal SellDecimal\n"
    "R SqmBox\n"
    "T TileSize TileGrade SCTemplate\n"
    "I LengthColor LengthSize\n"
    "T Descriptions Food KVI DivertCode ScaleType Status\n"
    "I WTCaseStart WTCaseLength WTCaseFactor\n"
    "R LastCostExcl LastCostIncl AvgCostExcl AvgCostIncl BuyCostExcl BuyCostIncl RebateAvgExcl "
    "RebateLastExcl\n"
    "T CostCode Property01 Property02 Property03 Property04 Property05 Property06 Property07 "
    "Property08 Property09 Property10 PromFDate PromTDate PromFTime PromTTime\n"
    "R PromMaxQty PromQtySold PromMCust\n"
    "T PromPerm\n"
    "R SugSell MinQty MaxQty\n"
    "T ReOrderType DTODate DTOTime DTOUser DTOMacID CreateDate CreateTime CreateUser CreateMacID "
    "CustomsGroup\n"
    "R CustomsRate\n"
    "T DefaultWH\n"
    "R ForeignBuyCost\n"
    "T ForeignCCY Manufacturer LastCountedDate LastSaleDate\n"
    "I LeadTimeDays\n"
    "T GLSalesAcc GLExpenseAcc PackSize\n"
    "I PurCardPrty AverageSTK\n"
    "R CostPlusExcl CostPlusIncl\n"
    "T DCItem TDSS SeasonCode ChangeSelling PurCardRule KitPrint\n"
    "I KitBuildPer ItemID\n"
    "T Frequency StockTakeDate OrdCase Express IgnorePallet Template SellBelowCost ExclGRVDisc "
    "Version ExpressItem ScaleItem\n"
    "R BCAdjFactor\n"
    "T BCAdjFrom BCAdjTo BCPriceIncr\n"
    "R BaseCostExcl BaseCostIncl BCAdjFactorPerc BCAdjFactorVal\n"
    "T Description3 OutSesnOrd\n"
    "R DefaultGP\n"
    "T AllowReturns VirtualCard KitCostDesc1 KitCostDesc2 KitCostDesc3\n"
    "R KitCost1 KitCost2 KitCost3 KitWastePerc BinlocMin BinLocMax BinlocRate\n"
    "T ReportingItem SaleGroup LastRecvSupp\n"
    "R AvgSalesQty\n"
    "T ScalePrice\n"
    "R KitWeightTol\n"
    "T GLPostGroup OnlineRange FabricItem TileItem WeightedItem BestBeforeCode PalletItem "
    "SplitCodeItem\n"
    "R TareWeight\n"
    "I LoyaltyPnts\n"
    "R KitCostFactor\n"
    "I SellByDays\n"
    "T UNIPin DispatchItem DispatchWH\n"
    "I ShelfLifeDays\n"
    "R ListCostExcl ListCostIncl CustomVATRate\n"
    "T Notes TileBatchTrack SizeItem BOMItem OEMNumber\n"
    "I WooID\n"
    "T OnlineURL AutoPurOrder BeverageItem\n"
    "R AlcoholVolume\n"
    "T BrandID CasingTemplate ContainerID CountryOfOrigin DefaultLanguage BriefDescription "
    "IsEnabled IsHidden IsAlcoholic IsNarcotic FriendlyName PackageID\n"
    "I PalletQuantity\n"
    "T SubBrandID VariableWeight IsVariant IntegrationFlags MiscBuyoutItem MiscReserved "
    "MiscCostInput DeliveryItem\n"
    "R FabricGramsSQM FabricWidth FabricGramsMeter FabricCoreWeight\n"
    "T BalerItem\n"
    "I PackBale TilePieces\n"
    "T ScaleVerify\n"
    "R ScaleTolerance\n";

// A column as the list states it; name and kind are compared separately, so a failure tells a
// misplaced column from a mistyped one.
struct ExpectedColumn {
    QString name;
    TableCopy::Kind kind;
};

// Flattens the list into one entry per column and keeps its order, since position is part of what
// the tests compare. The line "I Units Singles PackCase CasePall" gives four Integer entries.
QVector<ExpectedColumn> expectedColumns() {
    QVector<ExpectedColumn> out;
    for (const QString& line :
         QString::fromLatin1(kExpectedColumns).split(u'\n', Qt::SkipEmptyParts)) {
        // Empty parts are skipped, so the blank that ends a wrapped literal and joins it to the
        // next one makes no nameless column.
        QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        // Taking the kind off the front leaves column names alone in the list; left in place, "T"
        // would be counted as a column.
        const QString k = words.takeFirst();
        const auto kind = k == "T"   ? TableCopy::Kind::Text
                          : k == "I" ? TableCopy::Kind::Integer
                                     : TableCopy::Kind::Real;
        for (const QString& w : words) out.append({w, kind});
    }
    return out;
}

// Both sizes are asserted before the loop, because it indexes the two lists together. The first
// assertion guards the written list itself, so a name dropped from it is reported as such.
TEST(StkMasterRecord, ColumnTableHasThe217ColumnsInInsertOrder) {
    const auto expected = expectedColumns();
    const auto& cols = vtSTKMaster::stkMasterColumns();
    ASSERT_EQ(expected.size(), 217);
    ASSERT_EQ(cols.size(), expected.size());
    for (int i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(cols[i].column.name, expected[i].name) << "column " << i + 1;
        EXPECT_EQ(int(cols[i].column.kind), int(expected[i].kind))
            << expected[i].name.toStdString();
        // A column is bound to one member of the record, through the pointer that fits its type.
        // The comparisons add up as 0 or 1, so a sum of 0 means an unbound column and 2 one bound
        // twice.
        const int pointers =
            (cols[i].text != nullptr) + (cols[i].real != nullptr) + (cols[i].integer != nullptr);
        EXPECT_EQ(pointers, 1) << expected[i].name.toStdString();
    }
    // The update writes a subset, every one a column of the table.
    EXPECT_EQ(vtSTKMaster::stkMasterUpdateColumns().size(), 195);
    for (const QString& name : vtSTKMaster::stkMasterUpdateColumns())
        EXPECT_NE(vtSTKMaster::stkMasterColumn(name), nullptr) << name.toStdString();
}

// The schema is read from the database itself, so a column that is added to the table but not to
// the record, or stands elsewhere, makes the lists differ.
TEST(StkMasterRecord, SchemaHoldsTheSameColumnsInTheSameOrder) {
    TestSite site;
    const auto info = site.query(Role::Branch, "PRAGMA table_info(STKMaster)");
    QStringList names;
    // Element 1 of a table_info row is the column's name; element 0 is its position.
    for (const auto& row : info.rows) names << db::DbField({}, row[1], false).asString();
    // RecID leads the table but is not part of the insert, so it is put before the listed columns.
    QStringList expected{"RecID"};
    for (const auto& c : expectedColumns()) expected << c.name;
    EXPECT_EQ(names, expected);
}

// The cases are ordered so that an earlier fault hides the later ones: the first has a blank code,
// a blank description and zero units, and reports the code. Blanks alone count as blank. Units of
// -1 pass, so the check refuses zero and not negative numbers.
TEST(StkMasterRecord, FirstFailingCheckWins) {
    struct Case {
        const char *stockCode, *description;
        int units;
        const char* result;
    } cases[] = {
        {"   ", "", 0, "1 - Stock Code is Blank"},
        {"A1", " ", 0, "2 - Description is Blank"},
        {"A1", "Tea", 0, "5 - Units/Pack is Blank"},
        {"A1", "Tea", -1, "0"},
    };
    for (const auto& c : cases) {
        TSTKMaster rec;
        rec.Prepare();
        // A marker that shows whether a refused record leaves the earlier SQL text in place; the
        // check below expects it to survive a refusal.
        rec.zReturnSQL = "kept";
        rec.zStockCode = c.stockCode;
        rec.zDescription1 = c.description;
        rec.zUnits = c.units;
        EXPECT_EQ(rec.GenerateSQL(), c.result) << c.result;
        if (QString(c.result) != "0") {
            EXPECT_EQ(rec.zReturnSQL, "kept");
        }
    }
}

// Sets a handful of members after Prepare() and checks the ends and a middle stretch of the
// statement, so the untouched columns show their prepared defaults.
TEST(StkMasterRecord, PreparedRecordWritesItsDefaultsAndQuotesEveryValue) {
    TestSite site;  // fixed clock
    TSTKMaster rec;
    rec.Prepare();
    rec.zStockCode = "A1";
    rec.zDescription1 = "Kid's shoe";
    rec.zUnits = 1;
    rec.zDTOTime = "08:00:00";
    ASSERT_EQ(rec.GenerateSQL(), "0");
    const QString sql = rec.zReturnSQL;
    EXPECT_TRUE(
        sql.startsWith("INSERT INTO STKMaster ( [CO], [Branch], [StockType], [StockCode], "));
    EXPECT_TRUE(sql.contains("[BinlocMin], [BinLocMax], [BinlocRate]"));
    // The apostrophe in the description is doubled; written singly it would end the SQL string
    // early.
    EXPECT_TRUE(sql.contains(" ) VALUES ( '','','','A1','','Kid''s shoe',''"));
    // ... FabricCoreWeight, BalerItem, PackBale, TilePieces, ScaleVerify, ScaleTolerance
    EXPECT_TRUE(sql.endsWith(",'0','N','0','0','N','0' )"));
    EXPECT_EQ(rec.zDTODate, "2026/12/15");  // blank date takes today; the set time stays
    EXPECT_EQ(rec.zDTOTime, "08:00:00");
    EXPECT_EQ(rec.zStatus, "A");
    EXPECT_EQ(rec.zIntegrationFlags, "NNNNNNNNNNNNNNN");
    // A second call must give the same text: the statement is replaced and not appended to, and
    // the date filled in by the first call does not change it.
    EXPECT_EQ(rec.GenerateSQL(), "0");
    EXPECT_EQ(rec.zReturnSQL, sql);
}

}  // namespace
