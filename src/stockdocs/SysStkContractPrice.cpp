#include "stockdocs/SysStkContractPrice.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysOTLTriggers.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "data/vtOnlineSvrTrig.h"
#include "platform/db/DbError.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysStkContractPrice {

namespace {

QString key() {
    return QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral(" AND [Branch] = ") +
           quote(sBranch) + QStringLiteral(" AND [CPRNo] = ") + quote(sTrigDocNo);
}

// The six tables of a contract, in the order they are deleted, read and written.
struct ContractTable {
    const char* name;
    const char* head;     // the INSERT up to its column list
    const char* columns;  // the column list as written, stamps included
    TableCopy::Kinds kinds;
    const char* readError;  // the message of a failed head-office read
    bool required;
};

const QVector<ContractTable>& contractTables() {
    static const QVector<ContractTable> tables = {
        {"STKCPRHdr",
         "INSERT INTO STKCPRHdr ( ",
         "[CO], [Branch], [CPRNo], [CPRType], [Description], [FromDate], [ToDate], "
         "[PriceRule], [Scale], [Source], [VIPProgressLevel], [Status], [PromoColour], "
         "[DTODate], [DTOTime], [DTOUser], [DTOMacID]",
         {},
         "SQL Error - Reading STKCPRHdr: ",
         true},
        {"STKCPRDet",
         "INSERT INTO STKCPRDet ( ",
         "[CO], [Branch], [CPRNo], [StockCode], [LinkCode], [Description1], [FromQty], [ToQty], "
         "[PRCode], [DiscountPerc], [PriceExcl], [PriceIncl], [MaxQty], [FreeStockCode], "
         "[FreeLinkCode], [FreeDescription1], [FreeQty], [FreePer], [LastCostExcl], "
         "[LastCostIncl], [AvgCostExcl], [AvgCostIncl], [BuyCostExcl], [BuyCostIncl], "
         "[RebAmnt], [SalesQty], [SalesExcl], [PageNo], [ScaleRange], [LoyaltyPnts], [MinBuy], "
         "[SpotNo], [Units], [VATCode], [SalesCostExcl], [SalesVAT], [SalesIncl], "
         "[SalesProfit], [SalesRebate], [PriceDiscount], [VoucherDiscount], [ProductionDate], "
         "[SellBelowCost], [DealRangeDays], [OverCostExcl], [OverCostIncl], [OnlineRange], "
         "[SpifPromo], [SpifAmount], [DTODate], [DTOTime], [DTOUser], [DTOMacID]",
         {.integers = {"PageNo", "LoyaltyPnts", "Units", "DealRangeDays"},
          .reals = {"FromQty",         "ToQty",        "DiscountPerc",  "PriceExcl",
                    "PriceIncl",       "MaxQty",       "FreeQty",       "FreePer",
                    "LastCostExcl",    "LastCostIncl", "AvgCostExcl",   "AvgCostIncl",
                    "BuyCostExcl",     "BuyCostIncl",  "RebAmnt",       "SalesQty",
                    "SalesExcl",       "MinBuy",       "SalesCostExcl", "SalesVAT",
                    "SalesIncl",       "SalesProfit",  "SalesRebate",   "PriceDiscount",
                    "VoucherDiscount", "OverCostExcl", "OverCostIncl",  "SpifAmount"}},
         "SQL Error Reading STKCPRDet: ",
         true},
        {"STKCPRDeb",
         "INSERT INTO STKCPRDeb ( ",
         "[CO], [Branch], [CPRNo], [Account], [Name], [DTODate], [DTOTime], [DTOUser], "
         "[DTOMacID]",
         {},
         "SQL Error Reading STKCPRDeb: ",
         false},
        {"STKCPRVIPCats",
         "INSERT INTO [STKCPRVIPCats] ( ",
         "[CO], [Branch], [CPRNo], [VIPCatCode], [Description], [DTODate], [DTOTime], "
         "[DTOUser], [DTOMacID]",
         {},
         "SQL Error Reading STKCPRVIPCats: ",
         false},
        {"STKCPRSupplier",
         "INSERT INTO [STKCPRSupplier] ( ",
         "[CO], [Branch], [CPRNo], [Account], [PriceCode], [CostPlus], [CostPlusF], "
         "[SellPlus], [SellMinus], [AllowPromo], [ExcludeAcc], [ExcludeTender], "
         "[SellMinusPromo], [SellPlusPromo], [Discount], [ForcePrice], [DTODate], [DTOTime], "
         "[DTOUser], [DTOMacID]",
         {.reals = {"CostPlus", "CostPlusF", "SellPlus", "SellMinus", "Discount"}},
         "SQL Error Reading STKCPRSupplier: ",
         false},
        {"STKCPRGroup",
         "INSERT INTO [STKCPRGroup] ( ",
         "[CO], [Branch], [CPRNo], [UserGroup], [GroupDesc], [DTODate], [DTOTime], [DTOUser], "
         "[DTOMacID]",
         {},
         "SQL Error Reading STKCPRGroup: ",
         false},
    };
    return tables;
}

db::DbQuery* hqQuery(int i) {
    db::DbQuery* q[] = {&vData->rQuery1, &vData->rQuery2, &vData->rQuery3,
                        &vData->rQuery4, &vData->rQuery5, &vData->rQuery6};
    return q[i];
}

QStringList deletes() {
    QStringList out;
    for (const ContractTable& t : contractTables())
        out << QStringLiteral("DELETE FROM ") + QString::fromLatin1(t.name) + u' ' + key();
    return out;
}

// The written columns without the stamp: the branch stamps its copy itself.
TableCopy::Insert insertOf(const ContractTable& t) {
    TableCopy::ColumnList list = TableCopy::columnList(QString::fromLatin1(t.columns), t.kinds);
    list.cols.resize(list.cols.size() - TableCopy::stampColumns().size());
    TableCopy::Insert ins{QString::fromLatin1(t.name), QString::fromLatin1(t.head), list, true};
    // The branch's copy always comes from head office ("G"), whatever head office holds.
    if (QLatin1String(t.name) == QLatin1String("STKCPRHdr"))
        ins.overrides = {{QStringLiteral("Source"), quote(QStringLiteral("G"))}};
    return ins;
}

// Offline tills hear of a copied contract through the share company and branch.
void writeOfflineTillTriggers() {
    using namespace SysOTLTriggers;
    if (!otltrig_TillsWanted()) return;
    otltrig_Init();
    otltrig_CO = sShareCO;
    otltrig_Branch = sShareBranch;
    otltrig_SubAccount = QStringLiteral("STKXAA");
    otltrig_DocNo = sTrigDocNo;
    otltrig_WriteTriggers();
}

}  // namespace

bool stkxa_DeleteContract() {
    const bool ok = CopyShapes::runBatch(deletes());
    if (sOnline == QLatin1String("Y")) stkxa_OnlineTrig(QStringLiteral("STKXAD"));
    return ok;
}

// Head office is read first and the branch copy replaced in one batch, so a contract lands
// whole or the branch keeps the one it had. A contract head office no longer holds (no header
// or no lines) is removed at the branch and the row fails.
bool stkxa_CreateContract() {
    CopyShapes::Copy c;
    c.holder = QStringLiteral("stkxa_Process");
    c.deletes = deletes();
    const auto& tables = contractTables();
    for (int i = 0; i < tables.size(); ++i) {
        const ContractTable& t = tables[i];
        QStringList lines{QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t.name) +
                              QStringLiteral(" WITH (NOLOCK)"),
                          QStringLiteral(" WHERE [CO] = ") + quote(sCO) +
                              QStringLiteral(" AND [Branch] = ") + quote(sBranch) +
                              QStringLiteral(" AND [CPRNo]  = ") + quote(sTrigDocNo)};
        if (i == 1) lines << QStringLiteral(" ORDER BY [StockCode], [LinkCode]");
        const QString readError = QString::fromLatin1(t.readError);
        c.sources << CopyShapes::Source{hqQuery(i), lines, insertOf(t), i == 0,
                                        [readError](const QString& dbError) {
                                            sErrorMsg = readError + dbError;
                                            sg_WriteLog(sErrorMsg);
                                        }};
    }
    bool judged = false;
    c.judge = [&judged](const QVector<int>& rows) {
        judged = true;
        if (rows[0] == 0)
            sErrorMsg = QStringLiteral("Source Contract NOT Found: ") + sTrigDocNo;
        else if (rows[1] == 0)
            sErrorMsg = QStringLiteral("Source Contract Detail Lines NOT Found : ") + sTrigDocNo;
        else
            return CopyShapes::Verdict::Copy;
        sg_WriteLog(sErrorMsg);
        return CopyShapes::Verdict::DeleteAndFail;
    };
    // The image goes by its own statement after the copy: keep it before the reads are closed.
    QByteArray image;
    bool copied = false;
    c.beforeRun = [&image, &copied] {
        copied = true;
        db::DbQuery& hdr = vData->rQuery1;
        hdr.first();
        if (hdr.hasField(QStringLiteral("PromoImage")))
            image = hdr.fieldByName(QStringLiteral("PromoImage")).asBytes();
        return true;
    };
    bool ok = false;
    try {
        ok = CopyShapes::replace(c);
    } catch (const db::EDatabaseError& e) {
        // A head-office value that will not convert: nothing was written.
        sErrorMsg = e.message();
        sg_WriteLog(sErrorMsg);
        return false;
    }
    if (!judged) return false;  // a head-office read failed: the branch copy is unchanged
    const bool online = sOnline == QLatin1String("Y");
    if (online) stkxa_OnlineTrig(QStringLiteral("STKXAD"));
    if (!copied) return false;  // head office no longer holds the contract: removed here
    const QString copyError = sErrorMsg;
    writeOfflineTillTriggers();
    if (online) stkxa_OnlineTrig(QStringLiteral("STKXAA"));
    // A refused copy left the branch's earlier contract: its image stays as it was.
    if (ok && !image.isEmpty()) stkxa_UpdateImage(image);
    if (!ok) sErrorMsg = copyError;
    return ok;
}

// Only the image is a parameter; the keys are written into the statement as literals.
bool stkxa_UpdateImage(const QByteArray& image) {
    db::DbQuery& q = vData->vQryImages;
    try {
        WorkQueries::Hold hold(QStringLiteral("stkxa_UpdateImage"), {&q});
        q.SQL = QStringList{QStringLiteral("UPDATE STKCPRHdr SET") +
                            QStringLiteral(" [PromoImage] = :imgBlob") + key()};
        q.clearParams();
        q.setParamBlob(QStringLiteral(":imgBlob"), image);
        q.execSQL();
        q.clearParams();
        return true;
    } catch (const db::EDatabaseError& e) {
        q.clearParams();
        const QString msg = QStringLiteral("SQL Error Updating Image [STKCPRHdr]: ") + e.message();
        sErrorMsg = msg;
        sg_WriteLog(msg);
        return false;
    }
}

void stkxa_OnlineTrig(const QString& txTp) {
    const std::optional<QString> line = vtOnlineSvrTrig::lineForTrigger(
        [&txTp](vtOnlineSvrTrig::TOnlineSvrTrig& t) {
            t.zTxTp = txTp;
            t.zDocNo = sTrigDocNo;
            t.zCreateMacID = sMachineName;
        },
        QStringLiteral("[stkxa_OnlineTrig] Error Writing Trigger for contract promotion: "));
    if (!line) return;
    const QString saved = sErrorMsg;
    sg_AddSQL(*line, QStringLiteral("NEW"));
    sg_ExecSQL(1);
    sErrorMsg = saved;  // the notification's batch does not change the row's outcome
}

bool stkxa_Process() {
    sErrorMsg.clear();
    if (sTrigTxTp == QLatin1String("STKXAD")) return stkxa_DeleteContract();
    return stkxa_CreateContract();
}

}  // namespace SysStkContractPrice
