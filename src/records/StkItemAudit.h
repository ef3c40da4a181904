#pragma once

#include <QString>

#include "data/SysVoz.h"
#include "data/vtSysAudit.h"

// The audit row of a change to the trigger row's stock item, as the branch's stock form records
// it: module STK, form vsBranchIn, the item's codes and description, and the field changed.
namespace StkItemAudit {

inline vtSysAudit::TSysAudit prepared(const QString& fieldName, const QString& fieldDesc) {
    using namespace SysVoz;
    vtSysAudit::TSysAudit audit;
    audit.Prepare();
    audit.zCO = sCO;
    audit.zBranch = sBranch;
    audit.zMODCode = QStringLiteral("STK");
    audit.zFormCode = QStringLiteral("vsBranchIn");
    audit.zStockCode = sTrigStockCode;
    audit.zLinkCode = sTrigLinkCode;
    audit.zDescription1 = sTrigDescription1;
    audit.zFieldName = fieldName;
    audit.zFieldDesc = fieldDesc;
    return audit;
}

}  // namespace StkItemAudit
