/*
 * Describes the GLGAccMaster table and hands it to the shared ledger copy, which replaces the
 * company's rows.
 */
#include "system/SysGLGAccMaster.h"

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;

namespace SysGLGAccMaster {

bool sgam_Process() {
    // The last argument only labels the not-found log line: stock code 10 and link code 20 give
    // "10/20". It does not narrow the read or the delete.
    return SysMasterCopy::copyLedgerTable(
        {.table = QStringLiteral("GLGAccMaster"),
         .head = QStringLiteral("INSERT INTO GLGAccMaster ( "),
         .list = TableCopy::columnList(
             QStringLiteral("CO, GLAccNo, AccType, GLCategory, Description, AllowJnls,") +
                 QStringLiteral("AllowVAT, VATCode, ControlAcc, GroupDescription"),
             {.integers = {"GLAccNo"}})},
        QStringLiteral("SELECT * FROM GLGAccMaster WITH (NOLOCK) "),
        QStringLiteral("DELETE FROM GLGAccMaster "), sTrigStockCode + u'/' + sTrigLinkCode);
}

}  // namespace SysGLGAccMaster
