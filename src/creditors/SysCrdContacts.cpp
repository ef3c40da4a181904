/*
 * Keeps one creditor contact in line with head office, found by company, share branch, account and
 * contact name. crdac_Process builds that lookup once and gives it to CopyShapes::keyedRecord for
 * both sides, with the pieces of the insert, update and delete.
 */
#include "creditors/SysCrdContacts.h"

#include "data/CopyShapes.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysCrdContacts {

namespace {

// The contact of the account at the creditor share branch, on either side.
QStringList contactLines() {
    // The branch in the key is sShareCRD, not the service's own branch, and the contact name
    // arrives in sTrigText1.
    return {QStringLiteral("SELECT * FROM CRDCONTACTS "),
            QStringLiteral(" WHERE CO = ") + quote(sCO),
            QStringLiteral(" AND BRANCH = ") + quote(sShareCRD),
            QStringLiteral(" AND ACCOUNT = ") + quote(sTrigAccount),
            QStringLiteral(" AND CONTACTNAME = ") + quote(sTrigText1)};
}

// Shared by both read callbacks, so sErrorMsg and the log carry the same text, with the database's
// message after a carriage return.
void readFailed(const QString& line, const QString& dbMessage) {
    sErrorMsg = line + u'\r' + dbMessage;
    sg_WriteLog(sErrorMsg);
}

}  // namespace

bool crdac_Process() {
    const QStringList lines = contactLines();
    // keyColumns names the same four columns that contactLines filters on, so a row found by the
    // lookup already holds their values. The record itself is then addressed by RECID.
    return CopyShapes::keyedRecord(
        {.removalCode = QStringLiteral("CRDACD"),
         .hqLines = lines,
         .readFailed =
             [](const QString& m) {
                 readFailed(QStringLiteral("SQL Error Reading Source Table : CRDCONTACTS : ") +
                                sTrigAccount,
                            m);
             },
         .branchLines = lines,
         .branchReadFailed =
             [](const QString& m) {
                 readFailed(QStringLiteral("SQL Error Reading : CRDCONTACTS"), m);
             },
         .recIdColumn = QStringLiteral("RECID"),
         .insert = {.table = QStringLiteral("CRDCONTACTS"),
                    .head = QStringLiteral("INSERT INTO CRDCONTACTS ( "),
                    .list = TableCopy::columnList(QStringLiteral(
                        "CO, BRANCH, ACCOUNT, CONTACTNAME, DESIGNATION, TELEPHONE, CELLPHONE, FAX, "
                        "EMAIL, DTODATE, DTOTIME, DTOUSER, DTOMACID"))},
         .updateHead = QStringLiteral("UPDATE CRDCONTACTS SET "),
         .keyColumns = {QStringLiteral("CO"), QStringLiteral("BRANCH"), QStringLiteral("ACCOUNT"),
                        QStringLiteral("CONTACTNAME")},
         .namePad = 12,
         .whereRecId = QStringLiteral(" WHERE RECID = "),
         .deleteHead = QStringLiteral("DELETE FROM CRDCONTACTS ")});
}

}  // namespace SysCrdContacts
