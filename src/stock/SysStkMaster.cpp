#include "stock/SysStkMaster.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysOTLTriggers.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozParams.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "data/vtSysAudit.h"
#include "platform/db/DbError.h"
#include "stock/StkFollowUps.h"
#include "stock/SysStkMasterWoo.h"
#include "stock/SysStkSizes.h"
#include "stock/vtSTKMaster.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysStkMaster {

namespace {

// Working values of the trigger row in hand, passed down the handler's steps.
struct Item {
    bool found = false;        // the branch has the item
    qint64 localRecID = 0;     // RecID of the branch row (key of the update)
    double localAvgExcl = 0;   // the branch row's AvgCostExcl
    double localLastExcl = 0;  // the branch row's LastCostExcl
    QString defaultWH;         // warehouse of the item's balance row (parameter "1")
    QString avgChanged;        // "Y": the update copied a changed average cost
    QString lastChanged;       // "Y": the update copied a changed last cost
    double newAvgExcl = 0;     // head office's AvgCostExcl (set by the update)
    double newLastExcl = 0;    // head office's LastCostExcl (set by the update)
    double onhand = 0;         // removal: stock on hand over the item's balance rows
    bool hasTxans = false;     // removal: the item has stock transactions
};

CopiedCosts costsCopied(const Item& item) {
    return {.average = item.avgChanged == QLatin1String("Y"),
            .last = item.lastChanged == QLatin1String("Y"),
            .averageExcl = item.newAvgExcl,
            .lastExcl = item.newLastExcl};
}
CopiedCosts g_lastCopied;  // what the last item copied, for stkms_CostsCopied

// The item's branch row, left open in vQuery1; sets whether it was found and the branch's costs.
bool stkms_FindTargetData(Item& item);
// The item's head-office row, left open in rQuery1; its stamps become the audit stamps.
bool stkms_GetSourceData();
// A new item: its INSERT, companions, audit row, web-shop rows and balance row in one batch.
bool stkms_InsertItem(const Item& item);
// An existing item: its UPDATE (costs under company parameter "27"), companions, one audit row
// per watched field that changed, web-shop rows and the balance row, in one batch.
bool stkms_UpdateItem(Item& item);
bool stkms_AuditChanges();
// A removal: delete the item and its rows when it has no stock and no transactions, else mark
// it "D"; one batch with its audit row and notifications.
bool stkms_DeleteItem(Item& item);
bool stkms_FindTxans(Item& item);
bool stkms_GetOnhand(Item& item);

const QString kSTKMaster = QStringLiteral("STKMaster");

// The four key lines of the item, as both databases are read.
QStringList itemKeyLines(bool withLinkCode) {
    QStringList l{QStringLiteral(" WHERE [CO] = ") + quote(sCO),
                  QStringLiteral("   AND [Branch] = ") + quote(sBranch),
                  QStringLiteral("   AND [StockCode] = ") + quote(sTrigStockCode)};
    if (withLinkCode) l << QStringLiteral("   AND [LinkCode] = ") + quote(sTrigLinkCode);
    return l;
}

// A field of the head-office row; a column it lacks is an error naming table and column.
db::DbField sourceField(const QString& name) {
    return TableCopy::field(vData->rQuery1, kSTKMaster, name);
}

// The SET list of an item's update, resolved once: every item writes the same columns.
enum class Cost { None, Last, Average };
struct UpdateColumn {
    QString setHead;  // "[Name] = "
    const vtSTKMaster::StkMasterColumn* column;
    Cost cost;  // the last and average costs go only when the cost rule copies them
};
const QVector<UpdateColumn>& updateColumns() {
    static const QVector<UpdateColumn> cols = [] {
        QVector<UpdateColumn> out;
        for (const QString& name : vtSTKMaster::stkMasterUpdateColumns()) {
            Cost cost = Cost::None;
            if (name == QLatin1String("LastCostExcl") || name == QLatin1String("LastCostIncl"))
                cost = Cost::Last;
            if (name == QLatin1String("AvgCostExcl") || name == QLatin1String("AvgCostIncl"))
                cost = Cost::Average;
            out.append(
                {u'[' + name + QStringLiteral("] = "), vtSTKMaster::stkMasterColumn(name), cost});
        }
        return out;
    }();
    return cols;
}

bool webShopCopies() {
    // Trimmed and exactly "Y", where the removal's test takes "y" too but no blanks.
    return sAppType.compare(QLatin1String("WC"), Qt::CaseInsensitive) == 0 &&
           sg_Trim(sAppActive) == QLatin1String("Y");
}

// Steps after the batch whose result the row does not depend on: a failure, or an error
// escaping them, is logged and the row stays done.
bool afterBatch(const std::function<bool()>& step) {
    try {
        return step();
    } catch (const std::exception& e) {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - ") + db::messageOf(e));
        return false;
    }
}

// The companions that join the item's batch, the audit row(s), the web-shop rows, the balance
// row, then the batch itself and the kit cost. Shared by the insert and the update.
bool queueCompanionsAndRun(const QString& stockType, const QString& sizeItem,
                           const QString& defaultWH, const std::function<bool()>& audit) {
    const bool kit = stockType == QLatin1String("K");
    if (kit && !stkms_RangeKitItems()) return false;
    if (sizeItem == QLatin1String("Y") && !stkms_RangeSizeItems()) return false;
    if (!audit()) return false;
    if (webShopCopies() && !stkms_WooProductTables()) return false;
    if (!stkms_EnsureBalance(defaultWH) || !sg_ExecSQL(1)) return false;
    if (kit) afterBatch([] { return kitc_CalcKitCost(sTrigStockCode, QStringLiteral("Y")); });
    return true;
}

// The follow-ups of a copy, each only after the one before succeeded.
void copyFollowUps() {
    afterBatch([] {
        if (!stkms_UploadImage()) return false;
        if (GetModuleParameter(sCO, sBranch, QString(), QStringLiteral("134")) !=
            QLatin1String("Y"))
            return true;
        using namespace SysOTLTriggers;
        otltrig_Init();
        otltrig_CO = sCO;
        otltrig_Branch = sBranch;
        otltrig_SubAccount = QStringLiteral("STKMST");
        otltrig_StockCode = sTrigStockCode;
        otltrig_Description1 = sTrigDescription1;
        return otltrig_WriteTriggers();
    });
}

bool copyItem(Item& item) {
    if (!stkms_GetSourceData()) return false;
    if (!(item.found ? stkms_UpdateItem(item) : stkms_InsertItem(item))) return false;
    copyFollowUps();
    return true;
}

}  // namespace

bool stkms_SameCost(double a, double b) {
    return std::fabs(a - b) <= std::max(std::min(std::fabs(a), std::fabs(b)) * 1E-12, 1E-12);
}

CopiedCosts stkms_CostsCopied() { return g_lastCopied; }

bool stkms_Process() {
    bool result = true;
    Item item;
    sErrorMsg.clear();
    sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - ") + sTrigStockCode);
    try {
        // The item's two rows and the companions' reads, closed and given back however the
        // handler ends.
        const WorkQueries::Hold hold(QStringLiteral("stkms_Process"),
                                     {&vData->rQuery1, &vData->rQuery2, &vData->rQryImages,
                                      &vData->vQuery1, &vData->vQuery2, &vData->vQryImages});
        item.defaultWH = GetModuleParameter(sCO, sBranch, QString(), QStringLiteral("1"));
        sg_ClearAudit();
        sAudModCode = QStringLiteral("STK");
        sAudFormCode = QStringLiteral("STKMST");
        sAudStockCode = sTrigStockCode;
        sAudLinkCode = sTrigLinkCode;
        if (!stkms_FindTargetData(item)) {
            result = false;
        } else if (sTrigTxTp.compare(QLatin1String("STKMSD"), Qt::CaseInsensitive) == 0) {
            if (item.found) result = stkms_DeleteItem(item);
        } else {
            result = copyItem(item);
        }
    } catch (const db::EDatabaseError& e) {
        // Nothing of the item has run yet: its statements are dropped with the row's failure.
        sErrorMsg = QStringLiteral("[stkms_Process] ") + e.message();
        sg_WriteLog(sErrorMsg);
        sg_ClearSQL(1);
        result = false;
    }
    g_lastCopied = costsCopied(item);
    return result;
}

namespace {

bool stkms_FindTargetData(Item& item) {
    item.localRecID = 0;
    item.found = false;
    db::DbQuery& q = vData->vQuery1;
    return stkms_ReadRows(
        q,
        QStringList{QStringLiteral("SELECT * FROM STKMaster WITH (NOLOCK)")} + itemKeyLines(true),
        QStringLiteral(
            "[stkms_FindTargetData] SQL Error Reading local object \"STKMaster\". Details: "),
        [&item](db::DbQuery& row) {
            if (row.eof()) return;
            item.found = true;
            item.localRecID = row.fieldByName(QStringLiteral("RecID")).asInteger();
            item.localAvgExcl = row.fieldByName(QStringLiteral("AvgCostExcl")).asFloat();
            item.localLastExcl = row.fieldByName(QStringLiteral("LastCostExcl")).asFloat();
        });
}

bool stkms_GetSourceData() {
    db::DbQuery& q = vData->rQuery1;
    if (!stkms_ReadRows(
            q,
            QStringList{QStringLiteral("SELECT * FROM STKMaster WITH (NOLOCK)")} +
                itemKeyLines(true),
            QStringLiteral("[stkms_GetSourceData] SQL Error Reading remote database object "
                           "\"STKMaster\". Details: ")))
        return false;
    if (q.eof()) {
        sErrorMsg = QStringLiteral("[stkms_GetSourceData] \"") + sTrigTxTp +
                    QStringLiteral("\" - Stock item data not found for code \"") + sTrigStockCode +
                    u'"';
        sg_WriteLog(sErrorMsg);
        return false;
    }
    sAudDTODate = sourceField(QStringLiteral("DTODate")).asString();
    sAudDTOTime = sourceField(QStringLiteral("DTOTime")).asString();
    sAudDTOUser = sourceField(QStringLiteral("DTOUser")).asString();
    sAudDTOMacID = sourceField(QStringLiteral("DTOMacID")).asString();
    return true;
}

bool stkms_InsertItem(const Item& item) {
    sg_ClearSQL(1);
    const QString stockType = sourceField(QStringLiteral("StockType")).asString();
    const QString sizeItem = sourceField(QStringLiteral("SizeItem")).asString();
    {
        vtSTKMaster::TSTKMaster rec;
        rec.Prepare();
        // These four stay at the record's defaults: they belong to the branch.
        rec.AssignFromRow(vData->rQuery1,
                          {QStringLiteral("GRVBinLocation"), QStringLiteral("BinlocMin"),
                           QStringLiteral("MiscBuyoutItem"), QStringLiteral("DeliveryItem")});
        db::Shaped insert;
        const QString result = rec.GenerateSQL(insert);
        if (result != QLatin1String("0")) {
            sErrorMsg = result;
            return false;
        }
        sg_AddSQL(std::move(insert));
    }
    const bool ok = queueCompanionsAndRun(stockType, sizeItem, item.defaultWH, [] {
        sAudFieldName = QStringLiteral("INSERT");
        sAudFieldDesc = QStringLiteral("INSERT NEW STOCK ITEM");
        return vtSysAudit::WriteSysAudit();
    });
    if (!ok) return false;
    sAudFieldName.clear();
    sAudFieldDesc.clear();
    return true;
}

bool stkms_UpdateItem(Item& item) {
    const bool copyCosts = sg_Trim(GetModuleParameter(sCO, QString(), QString(),
                                                      QStringLiteral("27"))) == QLatin1String("Y");
    sg_ClearSQL(1);
    const QString stockType = sourceField(QStringLiteral("StockType")).asString();
    const QString sizeItem = sourceField(QStringLiteral("SizeItem")).asString();
    item.newAvgExcl = sourceField(QStringLiteral("AvgCostExcl")).asFloat();
    item.newLastExcl = sourceField(QStringLiteral("LastCostExcl")).asFloat();

    bool withLast = false, withAvg = false;
    if (copyCosts) {
        withLast = !stkms_SameCost(item.newLastExcl, item.localLastExcl);
        withAvg = !stkms_SameCost(item.newAvgExcl, item.localAvgExcl);
        if (withLast) item.lastChanged = QStringLiteral("Y");
        if (withAvg) item.avgChanged = QStringLiteral("Y");
    }
    db::Shaped sql;
    sql.reserve(6 * 1024, size_t(updateColumns().size()) + 1);
    sql.sql(u"UPDATE STKMaster SET ");
    bool first = true;
    for (const UpdateColumn& u : updateColumns()) {
        if (!withLast && u.cost == Cost::Last) continue;
        if (!withAvg && u.cost == Cost::Average) continue;
        if (!first) sql.sql(u",");
        first = false;
        sql.sql(u.setHead);
        TableCopy::writeRowValue(sql, vData->rQuery1, u.column->column, kSTKMaster);
    }
    sql.sql(u" WHERE [RecID] = ").text(SqlValues::integer(item.localRecID));
    sg_AddSQL(std::move(sql));

    if (!queueCompanionsAndRun(stockType, sizeItem, item.defaultWH, &stkms_AuditChanges))
        return false;
    if (sg_Trim(item.avgChanged) == QLatin1String("Y") ||
        sg_Trim(item.lastChanged) == QLatin1String("Y"))
        afterBatch([&item] { return stkms_RecalcMargins(costsCopied(item)); });
    return true;
}

bool stkms_AuditChanges() {
    const db::DbQuery& branch = vData->vQuery1;
    struct Watched {
        const char *column, *fieldName, *fieldDesc;
        bool text;
    };
    static const Watched watched[] = {
        {.column = "Description1",
         .fieldName = "Description1",
         .fieldDesc = "Description LINE 1",
         .text = true},
        {.column = "Description2",
         .fieldName = "Description2",
         .fieldDesc = "Description LINE 2",
         .text = true},
        {.column = "BuyCostExcl",
         .fieldName = "BUYCOSTEXCL",
         .fieldDesc = "BUYING COST EXCLUSIVE",
         .text = false},
        {.column = "AvgCostExcl",
         .fieldName = "AVGCOSTEXCL",
         .fieldDesc = "AVERAGE COST EXCLUSIVE",
         .text = false},
        {.column = "LastCostExcl",
         .fieldName = "LASTCOSTEXCL",
         .fieldDesc = "LAST COST EXCLUSIVE",
         .text = false},
        {.column = "Units", .fieldName = "UNITS", .fieldDesc = "UNITS PER PACK", .text = false},
    };
    for (const Watched& w : watched) {
        const QString column = QString::fromLatin1(w.column);
        const db::DbField here = branch.fieldByName(column);
        const db::DbField there = sourceField(column);
        if (w.text) {
            if (here.asString().compare(there.asString(), Qt::CaseInsensitive) == 0) continue;
            sAudOldText = here.asString();
            sAudNewText = there.asString();
        } else {
            // Units compare as whole numbers, the costs exactly.
            const bool units = column == QLatin1String("Units");
            const double oldValue = units ? double(here.asInteger()) : here.asFloat();
            const double newValue = units ? double(there.asInteger()) : there.asFloat();
            if (oldValue == newValue) continue;
            sAudOldValue = oldValue;
            sAudNewValue = newValue;
        }
        sAudFieldName = QString::fromLatin1(w.fieldName);
        sAudFieldDesc = QString::fromLatin1(w.fieldDesc);
        if (!vtSysAudit::WriteSysAudit()) return false;
        sAudOldText.clear();
        sAudNewText.clear();
        sAudOldValue = 0;
        sAudNewValue = 0;
    }
    return true;
}

// One figure of the item's branch rows (a count or a sum) on vLoadQuery1.
bool readItemFigure(const QString& select, const char* routine, const char* table, double* out) {
    db::DbQuery& q = vData->vLoadQuery1;
    const WorkQueries::Hold hold(QString::fromLatin1(routine), {&q});
    return stkms_ReadRows(
        q, QStringList{select} + itemKeyLines(false),
        QStringLiteral("[%1] SQL Error Reading object \"%2\". Details: ")
            .arg(QString::fromLatin1(routine), QString::fromLatin1(table)),
        [out](db::DbQuery& rows) { *out = rows.eof() ? 0 : rows.field(0).asFloat(); });
}

bool stkms_FindTxans(Item& item) {
    item.hasTxans = false;
    double count = 0;
    const bool ok =
        readItemFigure(QStringLiteral("SELECT COUNT(*) AS TxanCnt FROM STKTxan WITH (NOLOCK)"),
                       "stkms_FindTxans", "STKTxan", &count);
    if (ok && count > 0) item.hasTxans = true;
    return ok;
}

bool stkms_GetOnhand(Item& item) {
    item.onhand = 0;
    return readItemFigure(
        QStringLiteral("SELECT SUM(Onhand) AS Onhand FROM STKBalance WITH (NOLOCK)"),
        "stkms_GetOnhand", "STKBalance", &item.onhand);
}

bool stkms_DeleteItem(Item& item) {
    if (!stkms_FindTxans(item) || !stkms_GetOnhand(item)) return false;
    sg_ClearSQL(1);
    const QString keys = QStringLiteral(" WHERE [CO] = ") + quote(sCO) +
                         QStringLiteral("   AND [Branch] = ") + quote(sBranch);
    const QString code = quote(sTrigStockCode);
    if (item.onhand == 0 && !item.hasTxans) {
        // The item and every row that hangs on it, for all its link codes.
        static const char* const tables[][2] = {
            {"STKMaster", "StockCode"},           {"STKPrice", "StockCode"},
            {"STKBalance", "StockCode"},          {"STKBalHist", "StockCode"},
            {"STKBalBins", "StockCode"},          {"STKBalHistBins", "StockCode"},
            {"STKKitMaster", "KitStockCode"},     {"STKMstSizes", "StockCode"},
            {"STKAltBarcodes", "StockCode"},      {"STKAltStockCodes", "StockCode"},
            {"STKAltStockCodes", "AltStockCode"}, {"STKAltSuppliers", "StockCode"},
        };
        for (const auto& t : tables)
            sg_AddSQL(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t[0]) + u' ' + keys +
                      QStringLiteral("   AND [") + QString::fromLatin1(t[1]) +
                      QStringLiteral("] = ") + code);
        sAudFieldDesc = QStringLiteral("ITEM DELETED FROM STOCK FILE");
    } else if (item.localRecID > 0) {
        sg_AddSQL(QStringLiteral("UPDATE STKMaster SET [Status] = ") + quote(QStringLiteral("D")) +
                  keys + QStringLiteral("   AND [StockCode] = ") + code);
        sAudFieldDesc = QStringLiteral("ITEM MARKED AS PENDING DELETE");
    }
    sAudFieldName = QStringLiteral("DELETE");
    if (!vtSysAudit::WriteSysAudit()) return false;
    // Any case of "Y" but untrimmed, where a copy's test trims and takes only "Y".
    if (sAppType.compare(QLatin1String("WC"), Qt::CaseInsensitive) == 0 &&
        sAppActive.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 &&
        !stkms_WriteOnlineSvrTrig())
        return false;
    return sg_ExecSQL(1);
}

}  // namespace

}  // namespace SysStkMaster
