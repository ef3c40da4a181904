/*
 * Posts one head-office journal at the branch: its DEBTxan row and the balance change that goes
 * with it. journal() reads the row into rQuery1, looks for the same keys at the branch through
 * vQuery1, and queues both statements only when the branch has none. rQuery1 must stay on the
 * head-office row until both are built, since each takes its values from there.
 */
#include "debtors/SysDebJournals.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/TableCopy.h"
#include "records/vtDebBalance.h"
#include "records/vtDebTxan.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysDebJournals {

namespace {

const QString kTable = QStringLiteral("DEBTxan");

// Kept between calls and only ever set to true by the branch read, so debj_Process must reset it;
// a leftover true would make the next journal look already posted.
bool debj_Found = false;
qint64 debj_RecID = 0;

// The journal's keys, the same at head office and at the branch.
QStringList journalRead(const QString& select) {
    // Both reads use these lines, so "already posted" means a branch row with the same company,
    // branch, account, TxTp and DocNo.
    return {select,
            QStringLiteral(" WHERE [CO] = ") + quote(sCO),
            QStringLiteral(" AND [Branch] = ") + quote(sShareDEB),
            QStringLiteral(" AND [Account] = ") + quote(sTrigAccount),
            QStringLiteral(" AND [TxTp] = ") + quote(sTrigTxTp),
            QStringLiteral(" AND [DocNo] = ") + quote(sTrigDocNo)};
}

bool fail(const QString& message) {
    sErrorMsg = message;
    sg_WriteLog(message);
    return false;
}

// True when head office has the journal; `failed` tells a read error from no row.
bool debj_GetSourceData(bool& failed) {
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->rQuery1, journalRead(QStringLiteral("SELECT * FROM [DEBTxan] WITH (NOLOCK)")));
    failed = r.failed();
    if (failed)
        return fail(QStringLiteral("SQL Error Reading DEBTxan (debj_GetSourceData) : ") +
                    sTrigStockCode + u'\r' + r.message);
    return r.state == TableCopy::Read::Rows;
}

// The result tells whether the read worked, not whether a row was found; that is left in
// debj_Found.
bool debj_FindTargetData() {
    db::DbQuery& q = vData->vQuery1;
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, journalRead(QStringLiteral("SELECT * FROM [DEBTxan] WITH (NOLOCK) ")),
        [](db::DbQuery& row) {
            // An empty result leaves debj_Found false, which lets the journal be posted.
            if (row.eof()) return;
            debj_Found = true;
            debj_RecID = TableCopy::integer(row, kTable, QStringLiteral("RecID"));
        });
    return !r.failed() ||
           fail(QStringLiteral("SQL Error Reading : DEBTxan (debj_FindTargetData) \r") + r.message);
}

// The head-office row whole and unchanged: its stamps, no defaults, no cutting.
void debj_WriteDebTxan() {
    sg_AddSQL(vtDebTxan::DEBTxanInsert(
        TableCopy::rowValues(vData->rQuery1, vtDebTxan::DEBTxanColumns(), kTable)));
}

bool debj_UpdateBalance(vtDebBalance::TDebBalance& balance) {
    const QString result = balance.GenerateFromLedgerRow(vData->rQuery1, kTable);
    // "0" means success; any other text is the error message itself and is passed on as such.
    if (result != QLatin1String("0")) return fail(result);
    sg_AddSQL(balance.zReturnSQL);
    return true;
}

bool journal() {
    bool failed = false;
    if (!debj_GetSourceData(failed)) {
        if (failed) return false;
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - Source Journal not Found : ") + sTrigStockCode);
        // A journal missing at head office is logged but does not fail the trigger row.
        return true;
    }
    vtDebBalance::TDebBalance balance(&vData->Vorelan);
    sg_ClearSQL(1);
    if (!debj_FindTargetData()) return false;
    if (debj_Found) return true;  // already posted: a row sent again is not posted twice
    debj_WriteDebTxan();
    // The ledger insert is queued but not yet run, so returning here posts neither half.
    if (!debj_UpdateBalance(balance)) return false;
    return sg_ExecSQL(1);  // the ledger row and the balance change: one transaction
}

}  // namespace

bool debj_Process() {
    debj_Found = false;
    debj_RecID = 0;
    return CopyShapes::runHeld(QStringLiteral("debj_Process"), {&vData->vQuery1, &vData->rQuery1},
                               journal);
}

}  // namespace SysDebJournals
