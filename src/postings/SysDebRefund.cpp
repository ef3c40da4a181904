#include "postings/SysDebRefund.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "records/vtDebBalance.h"
#include "records/vtDebTxan.h"

using namespace SysVoz;

namespace SysDebRefund {

namespace {

const QString kTable = QStringLiteral("DEBTxan");

// Whether the branch holds the journal, and its row there; reset on every call.
bool debr_Found = false;
qint64 debr_RecID = 0;

// The journal's keys, the same in both databases.
QStringList journalRead() {
    using SqlValues::quote;
    return {QStringLiteral("SELECT * FROM DEBTxan "),
            QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral(" AND [Branch] = ") +
                quote(sShareDEB) + QStringLiteral(" AND [Account] = ") + quote(sTrigAccount) +
                QStringLiteral(" AND [TxTp] = ") + quote(sTrigTxTp) +
                QStringLiteral(" AND [DocNo] = ") + quote(sTrigDocNo)};
}

bool fail(const QString& message) {
    sErrorMsg = message;
    sg_WriteLog(message);
    return false;
}

// Head office's rows of the journal on rQuery1: Rows, None, or Failed (logged, message set).
TableCopy::Read debr_GetSourceData() {
    const TableCopy::ReadResult r = TableCopy::readRows(vData->rQuery1, journalRead());
    if (r.failed())
        fail(QStringLiteral("SQL Error Reading DEBTxan : ") + sTrigStockCode + u'\r' + r.message);
    return r.state;
}

bool debr_FindTargetData() {
    const TableCopy::ReadResult r = TableCopy::readRows(vData->vQuery1, journalRead());
    if (r.failed()) return fail(QStringLiteral("SQL Error Reading : DEBTxan") + u'\r' + r.message);
    if (r.state == TableCopy::Read::Rows) {
        debr_Found = true;
        debr_RecID = TableCopy::integer(vData->vQuery1, kTable, QStringLiteral("RecID"));
    }
    return true;
}

// The first head-office row whole, its stamps included.
QString debr_WriteDebTxan() {
    TableCopy::Insert ins{.table = kTable, .head = QStringLiteral("INSERT INTO DEBTxan ( ")};
    ins.list.cols = vtDebTxan::DEBTxanColumns();
    return TableCopy::insertOf(ins, vData->rQuery1);
}

// The journal's signed amount into the bucket of its age, in its period's balance row.
bool debr_UpdateBalance(vtDebBalance::TDebBalance& balance, QString* statement) {
    const QString result = balance.GenerateFromLedgerRow(vData->rQuery1, kTable);
    if (result != QLatin1String("0")) return fail(result);
    *statement = balance.zReturnSQL;
    return true;
}

bool refund() {
    const TableCopy::Read source = debr_GetSourceData();
    if (source == TableCopy::Read::Failed) return false;
    if (source == TableCopy::Read::None) {
        // A region or route row carries no refund: its own handler has its outcome.
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Journal not Found : ") +
                    sTrigStockCode);
        return true;
    }
    vData->rQuery1.first();  // only the first row returned is copied
    vtDebBalance::TDebBalance balance(&vData->Vorelan);
    if (!debr_FindTargetData()) return false;
    if (debr_Found) return true;  // already posted: a row sent again is not posted twice
    const QString ledger = debr_WriteDebTxan();
    QString change;
    if (!debr_UpdateBalance(balance, &change)) return false;
    return CopyShapes::runBatch({ledger, change});
}

}  // namespace

bool debr_Process() {
    debr_Found = false;
    debr_RecID = 0;
    return CopyShapes::runHeld(QStringLiteral("debr_Process"), {&vData->rQuery1, &vData->vQuery1},
                               refund);
}

}  // namespace SysDebRefund
