#include "system/SysGLGAccCategory.h"

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;
using TableCopy::Kind;

namespace SysGLGAccCategory {

bool sgac_Process() {
    SysMasterCopy::CloseOnExit closer{&vData->vQuery1, &vData->rQuery1};
    return SysMasterCopy::copyLedgerTable(
        {QStringLiteral("GLGAccCategory"),
         QStringLiteral("INSERT INTO GLGAccCategory ( "),
         {{"CO"},
          {"AccType"},
          {"GLCategory"},
          {"Description"},
          {"DisplaySeq", Kind::Integer},
          {"FromAccount", Kind::Integer},
          {"ToAccount", Kind::Integer}},
         QStringLiteral("CO, AccType, GLCategory, Description, ") +
             QStringLiteral("DisplaySeq, FromAccount, ToAccount ")},
        QStringLiteral("SELECT * FROM GLGAccCategory  WITH (NOLOCK)"),
        QStringLiteral("DELETE FROM GLGAccCategory "), sTrigStockCode);
}

}  // namespace SysGLGAccCategory
