#include "system/SysGLGAccMaster.h"

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;
using TableCopy::Kind;

namespace SysGLGAccMaster {

bool sgam_Process() {
    SysMasterCopy::CloseOnExit closer{&vData->rQuery1};
    return SysMasterCopy::copyLedgerTable(
        {QStringLiteral("GLGAccMaster"),
         QStringLiteral("INSERT INTO GLGAccMaster ( "),
         {{"CO"},
          {"GLAccNo", Kind::Integer},
          {"AccType"},
          {"GLCategory"},
          {"Description"},
          {"AllowJnls"},
          {"AllowVAT"},
          {"VATCode"},
          {"ControlAcc"},
          {"GroupDescription"}},
         QStringLiteral("CO, GLAccNo, AccType, GLCategory, Description, AllowJnls,") +
             QStringLiteral("AllowVAT, VATCode, ControlAcc, GroupDescription")},
        QStringLiteral("SELECT * FROM GLGAccMaster WITH (NOLOCK) "),
        QStringLiteral("DELETE FROM GLGAccMaster "), sTrigStockCode + u'/' + sTrigLinkCode);
}

}  // namespace SysGLGAccMaster
