/*
 * Copies one creditor term between head office and the branch by filling in a single keyed-record
 * description and handing it to CopyShapes. The same SELECT serves both sides, so the two reads
 * look for the same key, built from the service's company and branch and the trigger's account and
 * term code. Read failures on either side end up in the shared sErrorMsg and in the log.
 */
#include "creditors/SysCrdTerms.h"

#include "data/CopyShapes.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysCrdTerms {

namespace {

// The term of the account at the service's own branch, on either side.
QStringList termLines() {
    // The branch is the service's own sBranch, while account and term code come from the trigger.
    // These four columns must stay in step with keyColumns in crdat_Process.
    return {QStringLiteral("SELECT * FROM CRDTERMS "), QStringLiteral(" WHERE CO = ") + quote(sCO),
            QStringLiteral(" AND BRANCH = ") + quote(sBranch),
            QStringLiteral(" AND ACCOUNT = ") + quote(sTrigAccount),
            QStringLiteral(" AND TERMCODE = ") + quote(sTrigText1)};
}

void readFailed(const QString& line, const QString& dbMessage) {
    sErrorMsg = line + u'\r' + dbMessage;
    sg_WriteLog(sErrorMsg);
}

}  // namespace

bool crdat_Process() {
    const QStringList lines = termLines();
    return CopyShapes::keyedRecord(
        {.removalCode = QStringLiteral("CRDATD"),
         .hqLines = lines,
         .readFailed =
             [](const QString& m) {
                 // Only the head-office message names the account, which tells the two read
                 // failures apart in the log.
                 readFailed(QStringLiteral("SQL ERROR - Reading CRDTERMS : ") + sTrigAccount, m);
             },
         .branchLines = lines,
         .branchReadFailed =
             [](const QString& m) {
                 readFailed(QStringLiteral("SQL Error Reading : CRDTERMS"), m);
             },
         .recIdColumn = QStringLiteral("RECID"),
         .insert = {.table = QStringLiteral("CRDTERMS"),
                    .head = QStringLiteral("INSERT INTO CRDTERMS ( "),
                    .list = TableCopy::columnList(
                        QStringLiteral("CO, BRANCH, ACCOUNT, TERMCODE, CALCSTART, TERMFROMVALUE, "
                                       "TERMFROMTYPE, TERMFROM, TERMDISCOUNT, DTODATE, DTOTIME, "
                                       "DTOUSER, DTOMACID, SAPCODE"),
                        {.reals = {QStringLiteral("TERMFROMVALUE"),
                                   QStringLiteral("TERMDISCOUNT")}})},
         .updateHead = QStringLiteral("UPDATE CRDTERMS SET "),
         .keyColumns = {QStringLiteral("CO"), QStringLiteral("BRANCH"), QStringLiteral("ACCOUNT"),
                        QStringLiteral("TERMCODE")},
         .namePad = 15,
         .whereRecId = QStringLiteral(" WHERE RECID = "),
         .deleteHead = QStringLiteral("DELETE FROM CRDTERMS ")});
}

}  // namespace SysCrdTerms
