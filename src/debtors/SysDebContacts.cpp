#include "debtors/SysDebContacts.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "debtors/SysDebMaster.h"
#include "platform/db/DbError.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysDebContacts {

namespace {

const QString kContacts = QStringLiteral("DEBContacts");

QString accountCondition() {
    return QStringLiteral(" WHERE CO = ") + quote(sCO) + QStringLiteral(" AND Branch = ") +
           quote(sShareDEB) + QStringLiteral(" AND Account = ") + quote(sTrigAccount);
}

// True when head office has contacts of the account; `failed` tells a read error from none.
bool debcontacts_GetSourceData(bool& failed) {
    failed = false;
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->rQuery1,
        {QStringLiteral("SELECT * FROM DEBCOntacts "), QStringLiteral(" WHERE CO = ") + quote(sCO),
         QStringLiteral(" AND Branch = ") + quote(sShareDEB),
         QStringLiteral(" AND Account = ") + quote(sTrigAccount)});
    if (r.failed()) {
        failed = true;
        sg_WriteLog(
            QStringLiteral("[debcontacts_GetSourceData]: SQL Error Reading DEBCONTACTS : \r") +
            r.message);
        sErrorMsg = QStringLiteral("SQL Error Reading DEBCONTACTS : ") + r.message;
        return false;
    }
    return r.state == TableCopy::Read::Rows;
}

// Whether the branch still holds the account; false with a message when the read fails.
bool branchHoldsAccount(bool& held) {
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vQuery1, {QStringLiteral("SELECT [RecID] FROM [DEBMaster] WITH (NOLOCK)"),
                         QStringLiteral(" WHERE [CO] = ") + quote(sCO),
                         QStringLiteral("   AND [Branch] = ") + quote(sShareDEB),
                         QStringLiteral("   AND [Account] = ") + quote(sTrigAccount)});
    if (r.failed()) {
        sErrorMsg = QStringLiteral("SQL Error Reading \"DEBMaster\" - ") + r.message;
        sg_WriteLog(sErrorMsg);
        return false;
    }
    held = r.state == TableCopy::Read::Rows;
    return true;
}

void debcontacts_Delete() {
    sg_AddSQL(QStringLiteral("DELETE FROM DEBContacts ") + accountCondition(),
              QStringLiteral("NEW"));
}

bool debcontacts_Insert() {
    db::DbQuery& rows = vData->rQuery1;
    const TableCopy::Columns& cols = SysDebMaster::DEBContactsColumns();
    const QString head = QStringLiteral("INSERT INTO DEBContacts ( ") + TableCopy::bracketed(cols) +
                         QStringLiteral(" ) VALUES ( ");
    for (rows.first(); !rows.eof(); rows.next())
        sg_AddSQL(head + TableCopy::rowValues(rows, cols, kContacts).join(u',') + u')');
    return sg_ExecSQL(1);  // the delete and the inserts: one transaction
}

bool refresh() {
    // After the account copy ("DEBMS..."), head office having no contacts is no failure, and an
    // account the branch no longer holds (deleted by "DEBMSD") gets no contacts back.
    const bool afterAccountCopy = sTrigTxTp.left(5) == QLatin1String("DEBMS");
    bool failed = false;
    if (!debcontacts_GetSourceData(failed)) {
        if (failed) return false;
        if (afterAccountCopy) {
            // The account itself was copied; only its contacts stay as the branch has them.
            sg_WriteLog(QStringLiteral("[") + sTrigTxTp +
                        QStringLiteral("] - No Contacts at Head Office for : ") + sTrigAccount +
                        QStringLiteral(" - Branch Contacts kept"));
            return true;
        }
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - Source Data not Found"));
        sErrorMsg = QStringLiteral("Source Data NOT FOUND");
        return false;
    }
    if (afterAccountCopy) {
        bool held = false;
        if (!branchHoldsAccount(held)) return false;
        if (!held) return true;
    }
    debcontacts_Delete();
    return debcontacts_Insert();
}

}  // namespace

bool debcontacts_Process() {
    WorkQueries::Hold hold(QStringLiteral("debcontacts_Process"),
                           {&vData->rQuery1, &vData->vQuery1});
    bool result = false;
    try {
        result = refresh();
    } catch (const db::EDatabaseError& e) {
        // A head-office row without a listed column or with a value that does not convert.
        sErrorMsg = QStringLiteral("[debcontacts_Process] ") + e.message();
        sg_WriteLog(sErrorMsg);
        result = false;
    }
    if (!result) sg_ClearSQL(1);
    return result;
}

}  // namespace SysDebContacts
