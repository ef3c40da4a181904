#include "stockdocs/SysStkLastCostUpd.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/RecordKit.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "data/vtSysAudit.h"
#include "records/StkItemAudit.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysStkLastCostUpd {

namespace {

// What tells the last-cost update from the average-cost update.
struct CostKind {
    const char* holder;      // names the routine when a work query is held elsewhere
    const char* sourceHead;  // first line of the head-office read
    const char* targetHead;  // first line of the branch read
    const char* exclColumn;
    const char* inclColumn;
    const char* fieldName;
    const char* fieldDesc;
};

const CostKind kLastCost{"stklcu_Process",
                         "SELECT LastCostExcl, LastCostIncl FROM STKMaster ",
                         "SELECT RecID, LastCostExcl, LastCostIncl FROM STKMaster ",
                         "LastCostExcl",
                         "LastCostIncl",
                         "LastCost Update",
                         "Updating last cost"};
const CostKind kAvgCost{"stkacu_Process",
                        "SELECT AvgCostExcl, AvgCostIncl FROM STKMaster WITH (NOLOCK)  ",
                        "SELECT RecID, AvgCostExcl, AvgCostIncl FROM STKMaster WITH (NOLOCK)  ",
                        "AvgCostExcl",
                        "AvgCostIncl",
                        "AvgCost Update",
                        "Updating average cost"};

QString s(const char* text) { return QString::fromLatin1(text); }

QString itemName() { return sTrigStockCode + u'/' + sTrigLinkCode; }

// The item of the service's own company and branch, whatever the trigger row's CO and Branch.
QStringList itemLines(const char* head, const char* branchWord) {
    return {s(head), QStringLiteral(" WHERE CO = ") + quote(sCO),
            QStringLiteral(" AND ") + s(branchWord) + QStringLiteral(" = ") + quote(sBranch),
            QStringLiteral(" AND STOCKCODE = ") + quote(sTrigStockCode),
            QStringLiteral(" AND LINKCODE = ") + quote(sTrigLinkCode)};
}

bool getSourceData(const CostKind& k) {
    const TableCopy::ReadResult r =
        TableCopy::readRows(vData->rQuery1, itemLines(k.sourceHead, "BRANCH"));
    if (r.failed())
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] VEZO ERROR - Reading STKMaster : ") +
                    itemName() + u'\r' + r.message);
    return r.state == TableCopy::Read::Rows;
}

// The branch row's RecID and its exclusive cost before the update; false when it is not there.
bool findTargetData(const CostKind& k, qint64* recId, double* oldExcl) {
    db::DbQuery& q = vData->vQuery1;
    const TableCopy::ReadResult r = TableCopy::readRows(q, itemLines(k.targetHead, "Branch"));
    if (r.failed()) {
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] SQL Error Reading : STKMaster\r") +
                    r.message);
        return false;
    }
    if (r.state != TableCopy::Read::Rows) return false;
    q.first();
    *recId = TableCopy::integer(q, QStringLiteral("STKMaster"), QStringLiteral("RECID"));
    *oldExcl = TableCopy::real(q, QStringLiteral("STKMaster"), s(k.exclColumn));
    return true;
}

bool writeAudit(const CostKind& k, double oldExcl, double newExcl) {
    vtSysAudit::TSysAudit audit = StkItemAudit::prepared(s(k.fieldName), s(k.fieldDesc));
    audit.zOldValue = oldExcl;
    audit.zNewValue = newExcl;
    return RecordKit::append(audit.GenerateSQL(), audit.zReturnSQL, [](const QString& result) {
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Error Writing SysAudit\r") + result);
    });
}

// Queues the update of the cost pair and its audit row in SQL buffer 1.
bool updateCost(const CostKind& k, qint64 recId, double oldExcl) {
    sg_ClearSQL(1);
    db::DbQuery& src = vData->rQuery1;
    src.first();
    const double excl = TableCopy::real(src, QStringLiteral("STKMaster"), s(k.exclColumn));
    const double incl = TableCopy::real(src, QStringLiteral("STKMaster"), s(k.inclColumn));
    sg_AddSQL(QStringLiteral("UPDATE STKMaster SET [") + s(k.exclColumn) + QStringLiteral("] = ") +
              quote(SqlValues::real(excl)) + QStringLiteral(",[") + s(k.inclColumn) +
              QStringLiteral("] = ") + quote(SqlValues::real(incl)) +
              QStringLiteral(" WHERE [RecID] = ") + quote(SqlValues::integer(recId)));
    return writeAudit(k, oldExcl, excl);
}

bool costUpdate(const CostKind& k) {
    WorkQueries::Hold hold(s(k.holder), {&vData->rQuery1, &vData->vQuery1});
    if (!getSourceData(k)) {
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") + itemName());
        return false;
    }
    qint64 recId = 0;
    double oldExcl = 0;
    if (!findTargetData(k, &recId, &oldExcl)) return false;
    if (!updateCost(k, recId, oldExcl)) {
        sg_ClearSQL(1);
        return false;
    }
    // The new cost and its audit row commit together or not at all.
    return sg_ExecSQL(1);
}

}  // namespace

bool stklcu_Process() { return costUpdate(kLastCost); }
bool stkacu_Process() { return costUpdate(kAvgCost); }

}  // namespace SysStkLastCostUpd
