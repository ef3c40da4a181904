#include "postings/PosRegisterCopy.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"

using namespace SysVoz;

namespace PosRegisterCopy {

namespace {

bool fail(const QString& message) {
    sErrorMsg = message;
    sg_WriteLog(message);
    return false;
}

// Opens head office's rows of the keys on rQuery1; false with the message set.
bool readSource(const Register& r) {
    db::DbQuery& q = vData->rQuery1;
    const TableCopy::ReadResult read =
        TableCopy::readRows(q, {QStringLiteral("SELECT * FROM ") + r.table + u' ' + r.keyClause});
    if (read.failed())
        return fail(u'[' + r.unit + QStringLiteral(" - sud_ReadSourceRec] Error Reading ") +
                    r.table + u'\r' + read.message);
    if (read.state == TableCopy::Read::None) {
        sErrorMsg = r.notFound;
        return false;
    }
    if (r.oneRowOnly && q.recordCount() > 1)
        return fail(u'[' + r.unit + QStringLiteral(" - sud_ReadSourceRec] ") +
                    QString::number(q.recordCount()) + u' ' + r.table +
                    QStringLiteral(" Records match the ") + r.document +
                    QStringLiteral(" : none is copied"));
    return true;
}

// The update of the branch's row of the keys, or else the insert of head office's row.
QString statement(const Register& r, const db::DbQuery& row) {
    TableCopy::Insert ins{.table = r.table, .head = r.insertHead};
    ins.list.cols = r.inserted;
    return CopyShapes::upsert(
        {.exists = QStringLiteral("SELECT [RecID] FROM ") + r.table,
         .where = r.keyClause,
         .update = QStringLiteral("UPDATE ") + r.table + QStringLiteral(" SET "),
         .sets = TableCopy::setsOf(r.updated, row, r.table),
         .insert = TableCopy::insertOf(ins, row)});
}

}  // namespace

bool copy(const Register& r) {
    bool ok = false;
    try {
        WorkQueries::Hold hold(r.unit, {&vData->rQuery1});
        ok = readSource(r);
        if (ok) {
            vData->rQuery1.first();  // the first row returned is the one copied
            ok = CopyShapes::runBatch({statement(r, vData->rQuery1)});
        }
    } catch (const db::EDatabaseError& e) {
        // A column head office lacks, or a value that will not convert: nothing is written.
        sg_ClearSQL(1);
        ok = fail(u'[' + r.unit + QStringLiteral(" - sud_Process] ") + e.message());
    }
    if (!ok) {
        sTrigStatus = QStringLiteral("5");
        return false;
    }
    sTrigStatus = QStringLiteral("9");
    sErrorMsg = QStringLiteral("Transaction Successfull");
    return true;
}

}  // namespace PosRegisterCopy
