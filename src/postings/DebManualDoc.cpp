#include "postings/DebManualDoc.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"
#include "postings/SysDEBBalance_ReCalc.h"
#include "records/vtDebTxan.h"

using namespace SysVoz;

namespace DebManualDoc {

namespace {

const QString kTable = QStringLiteral("DEBTxan");

// The document's keys, the same at head office and at the branch: the service's company, the
// debtor share branch and the trigger row's account, type and number.
QString documentKeys() {
    using SqlValues::quote;
    return QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral("   AND [Branch] = ") +
           quote(sShareDEB) + QStringLiteral("   AND [Account] = ") + quote(sTrigAccount) +
           QStringLiteral("   AND [TxTp] = ") + quote(sTrigTxTp) +
           QStringLiteral("   AND [DocNo] = ") + quote(sTrigDocNo);
}

// Opens head office's rows of the document on rQuery1, oldest first; false with the message set.
bool readSource(const Names& n, int* ap) {
    db::DbQuery& q = vData->rQuery1;
    const TableCopy::ReadResult r =
        TableCopy::readRows(q, {QStringLiteral("SELECT * FROM DEBTxan WITH (NOLOCK)") +
                                documentKeys() + QStringLiteral(" ORDER BY [RecID]")});
    if (r.failed()) {
        sErrorMsg =
            SqlValues::cut(QStringLiteral("SQL Error Reading DEBTxan Data : ") + r.message, 200);
        sg_WriteLog(QStringLiteral("SQL ERROR - Reading DEBTxan : ") + sTrigDocNo);
        return false;
    }
    if (r.state == TableCopy::Read::None) {
        sErrorMsg = u'[' + n.reader +
                    QStringLiteral("] - No DEBTxan Records Found in HO for document: ") +
                    sTrigDocNo;
        sg_WriteLog(sErrorMsg);
        return false;
    }
    q.first();
    *ap = int(TableCopy::integer(q, kTable, QStringLiteral("AP")));
    return true;
}

// The branch's rows of the document go, and every head-office row comes, in one transaction.
bool writeDocument() {
    TableCopy::Insert ins{.table = kTable, .head = QStringLiteral("INSERT INTO DEBTxan ( ")};
    ins.list.cols = vtDebTxan::DEBTxanColumns();
    const QStringList statements =
        QStringList{QStringLiteral("DELETE FROM DEBTxan") + documentKeys()} +
        TableCopy::insertsOf(ins, vData->rQuery1);
    if (CopyShapes::runBatch(statements)) return true;
    sErrorMsg = QStringLiteral("Failed to commit DEBTxan record!");
    return false;
}

}  // namespace

bool process(const Names& n) {
    int ap = 0;
    try {
        WorkQueries::Hold hold(n.entry, {&vData->rQuery1});
        if (!readSource(n, &ap) || !writeDocument()) return false;
    } catch (const db::EDatabaseError& e) {
        // A column head office lacks, or a value that will not convert: nothing is written.
        sg_ClearSQL(1);
        sErrorMsg = u'[' + n.entry + QStringLiteral("] ") + e.message();
        sg_WriteLog(sErrorMsg);
        return false;
    }
    // The recalculation runs batches of its own; its failures are its own to report.
    sg_ClearSQL(1);
    SysDEBBalance_ReCalc::debrecalc_ReCalc(sTrigAccount, ap);
    sTrigStatus = QStringLiteral("9");
    sErrorMsg = QStringLiteral("Successfully Processed!");
    return true;
}

}  // namespace DebManualDoc
