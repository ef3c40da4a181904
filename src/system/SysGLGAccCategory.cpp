/*
 * Describes the GLGAccCategory table and hands it to the shared ledger copy, which replaces the
 * company's rows.
 */
#include "system/SysGLGAccCategory.h"

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;

namespace SysGLGAccCategory {

bool sgac_Process() {
    // Must stay a named local: it lasts until the copy has returned, whereas an unnamed temporary
    // would end on this line.
    WorkQueries::Hold hold(QStringLiteral("sgac_Process"), {&vData->vQuery1});
    // The trigger's stock code serves only as the key named in the not-found log line.
    return SysMasterCopy::copyLedgerTable(
        {.table = QStringLiteral("GLGAccCategory"),
         .head = QStringLiteral("INSERT INTO GLGAccCategory ( "),
         .list = TableCopy::columnList(QStringLiteral("CO, AccType, GLCategory, Description, ") +
                                           QStringLiteral("DisplaySeq, FromAccount, ToAccount "),
                                       {.integers = {"DisplaySeq", "FromAccount", "ToAccount"}})},
        QStringLiteral("SELECT * FROM GLGAccCategory  WITH (NOLOCK)"),
        QStringLiteral("DELETE FROM GLGAccCategory "), sTrigStockCode);
}

}  // namespace SysGLGAccCategory
