#include "creditors/SysPurDeals.h"

#include <optional>

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"

using namespace SysVoz;

namespace SysPurDeals {

using SqlValues::quote;

namespace {

// The deal key, in the order every read and delete names it; the company is the service's.
QString dealKey() {
    return QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral("   AND [Branch] = ") +
           quote(sTrigBranch) + QStringLiteral("   AND [Account] = ") + quote(sTrigAccount) +
           QStringLiteral("   AND [DealNo] = ") + quote(sTrigDocNo);
}

// One of the handler's own failures: the log line and the row's message differ in their middle.
bool failed(const char* logged, const char* message) {
    const QString deal = sTrigAccount + QStringLiteral(" - ") + sTrigDocNo;
    sg_WriteLog(u'[' + sTrigTxTp + QLatin1String(logged) + deal);
    sErrorMsg = u'[' + sTrigTxTp + QLatin1String(message) + deal;
    return false;
}

// A deal the branch holds is closed ("PURDLC"); otherwise the copy goes ahead, and every table
// it writes loses the deal's rows first, whether or not the branch still has the header, so no
// rows are left behind or doubled.
std::optional<bool> atBranch(QStringList* deletes) {
    qint64 recId = 0;
    {
        WorkQueries::Hold hold(QStringLiteral("purdls_FindTargetData"), {&vData->vQuery1});
        const TableCopy::ReadResult r = TableCopy::readRows(
            vData->vQuery1,
            {QStringLiteral("SELECT [RecID] FROM PURDealHdr WITH (NOLOCK)"), dealKey()});
        if (r.failed()) {
            sg_WriteLog(QStringLiteral("SQL Error Reading PURDealHdr : ") + r.message);
            sErrorMsg = QStringLiteral(
                            "[SysPurDeals-purdls_FindTargetData] SQL Error Reading PURDealHdr : ") +
                        r.message;
            return false;
        }
        if (r.state == TableCopy::Read::Rows) {
            vData->vQuery1.first();
            recId = TableCopy::integer(vData->vQuery1, QStringLiteral("PURDealHdr"),
                                       QStringLiteral("RecID"));
        }
    }
    if (recId > 0 && sg_Trim(sTrigTxTp) == u"PURDLC") {
        if (CopyShapes::runBatch({QStringLiteral("UPDATE PURDealHdr SET [Status] = ") +
                                  quote(QStringLiteral("C")) + QStringLiteral(" WHERE [RecId] = ") +
                                  quote(QString::number(recId))}))
            return true;
        return failed("] - Failed To Update Header Record Status : ",
                      "] - Failed To Update Header Record Status ");
    }
    for (const DealTable& t : dealTables())
        *deletes << QStringLiteral("DELETE FROM ") + t.name + dealKey();
    return std::nullopt;
}

}  // namespace

// Head office's values go over as read: texts (dates among them) as text, the listed whole
// numbers and decimals as numbers. A deal sheet of the same account and number is the same deal
// in the header and line tables: their columns go over too, so the copy blanks none of them.
const QVector<DealTable>& dealTables() {
    static const QVector<DealTable> tables = [] {
        const struct {
            const char* name;
            const char* columns;
            TableCopy::Kinds kinds;
        } decl[] = {
            {"PURDealHdr",
             "[CO], [Branch], [Account], [Dealno], [Description], [FromDate], [ToDate], [Status], "
             "[Notes], [DTODate], [DTOTime], [DTOUser], [DTOMacID], [DealType], [Name], "
             "[SubAccount], [PrChgNo]",
             {.integers = {"Dealno"}, .reals = {}}},
            {"PURDealDet",
             "[CO], [Branch], [Account], [Dealno], [SeqNo], [FromDate], [ToDate], [RebateCode], "
             "[Description], [Rebateperc], [RebateValue], [ApplytoCost], [Factortosell], "
             "[Product], [Department], [Variant], [Category0], [Category1], [Category2], "
             "[Category3], [Category4], [Notes], [DTODate], [DTOTime], [DTOUser], [DTOMacID], "
             "[RebateType], [SubAccount], [StockCode], [LinkCode], [Description1], "
             "[Description2], [SuppCode], [Units], [PackCase], [CostExcl], [CostIncl], "
             "[FreeStockCode], [FreeLinkCode], [FreeQuantity], [FreePerQty], [Discount], "
             "[DiscType], [MinBuy], [FreeDescription1], [FreeDescription2], [SellExcl], "
             "[SellIncl], [Barcode]",
             {.integers = {"Dealno", "SeqNo", "Units", "PackCase"},
              .reals = {"Rebateperc", "RebateValue", "CostExcl", "CostIncl", "FreeQuantity",
                        "FreePerQty", "Discount", "MinBuy", "SellExcl", "SellIncl"}}},
            {"PURDealProd",
             "[CO], [Branch], [Account], [Dealno], [SeqNo], [StockCode], [LinkCode], "
             "[Description1], [Description2], [VATCode], [Units], [CostExcl], [CostIncl], "
             "[Discountperc], [DiscountValue], [FreeStockCode], [FreeLinkCode], "
             "[FreeDescription1], [FreeDescription2], [FreeQuantity], [FreeperQty], [Minbuy], "
             "[Notes], [DTODate], [DTOTime], [DTOUser], [DTOMacID]",
             {.integers = {"Dealno", "SeqNo", "Units"},
              .reals = {"CostExcl", "CostIncl", "Discountperc", "DiscountValue", "FreeQuantity",
                        "FreeperQty", "Minbuy"}}},
            {"PURDealDept",
             "[CO], [Branch], [Account], [Dealno], [SeqNo], [DeptCode], [Description], "
             "[Discountperc], [DiscountValue], [ValueType], [Notes], [DTODate], [DTOTime], "
             "[DTOUser], [DTOMacID], [CostExcl], [CostIncl]",
             {.integers = {"Dealno", "SeqNo"},
              .reals = {"Discountperc", "DiscountValue", "CostExcl", "CostIncl"}}},
            {"PURDealVariant",
             "[CO], [Branch], [Account], [Dealno], [SeqNo], [VariantCode], [Description], "
             "[Discountperc], [DiscountValue], [ValueType], [Notes], [DTODate], [DTOTime], "
             "[DTOUser], [DTOMacID], [CostExcl], [CostIncl]",
             {.integers = {"Dealno", "SeqNo"},
              .reals = {"Discountperc", "DiscountValue", "CostExcl", "CostIncl"}}},
            {"PURDealCategory",
             "[CO], [Branch], [Account], [Dealno], [SeqNo], [Catno], [CatCode], [Description], "
             "[Discountperc], [DiscountValue], [ValueType], [Notes], [DTODate], [DTOTime], "
             "[DTOUser], [DTOMacID], [CostExcl], [CostIncl]",
             {.integers = {"Dealno", "SeqNo", "Catno"},
              .reals = {"Discountperc", "DiscountValue", "CostExcl", "CostIncl"}}},
        };
        QVector<DealTable> out;
        for (const auto& d : decl)
            out << DealTable{QString::fromLatin1(d.name),
                             TableCopy::columnList(QString::fromLatin1(d.columns), d.kinds)};
        return out;
    }();
    return tables;
}

bool purdls_Process() {
    sErrorMsg.clear();
    TvData& d = *vData;
    db::DbQuery* queries[] = {&d.rQuery1, &d.rQuery2, &d.rQuery3,
                              &d.rQuery4, &d.rQuery5, &d.rQuery6};
    CopyShapes::Document doc;
    doc.holder = QStringLiteral("purdls_Process");
    for (qsizetype i = 0; i < dealTables().size(); ++i) {
        const DealTable& t = dealTables()[i];
        CopyShapes::DocumentPart p;
        p.source.query = queries[i];
        p.source.lines = {
            QStringLiteral("SELECT * FROM ") + t.name + QStringLiteral(" WITH (NOLOCK)"),
            dealKey()};
        if (i > 0) p.source.lines << QStringLiteral(" ORDER BY [RecID]");
        p.source.insert = {t.name, QStringLiteral("INSERT INTO ") + t.name + QStringLiteral(" ( "),
                           t.list};
        p.source.firstRowOnly = i == 0;
        const QString name = t.name;
        p.source.readFailed = [name](const QString& err) {
            sg_WriteLog(QStringLiteral("SQL Error Reading ") + name + QStringLiteral(" : ") + err);
        };
        if (i == 0)
            p.missing = QStringLiteral(
                "[SysPurDeals-purdls_GetSourceData] : NO Source Deal Header Record Found");
        if (i == 1)
            p.missing =
                QStringLiteral("[SysPurDeals-purdls_GetSourceData] : NO Source Detail Lines Found");
        doc.parts << p;
    }
    // A deal head office lacks (or cannot give) changes nothing at the branch.
    doc.notCopied = [] { failed("] - Source Data not Found : ", "] - Source Data Not Found: "); };
    doc.atBranch = &atBranch;
    // The old rows go in the same batch, so a failure leaves the branch's deal as it was.
    doc.batchFailed = [] {
        failed("] - Failed To Write Local Records : ", "] - Failed To Write Local Records: ");
    };
    return CopyShapes::copyDocument(doc);
}

}  // namespace SysPurDeals
