#include "data/vtSysAudit.h"

#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "platform/host/Clock.h"

namespace vtSysAudit {

using SqlValues::quote;
using SysVoz::sg_Trim;

void TSysAudit::Prepare() {
    for (QString* s : {&zCO, &zBranch, &zMODCode, &zFormCode, &zAccount, &zStockCode, &zLinkCode,
                       &zDescription1, &zFieldName, &zFieldDesc, &zOldText, &zNewText, &zDTODate,
                       &zDTOTime, &zDTOUser, &zDTOMACID, &zReturnSQL})
        s->clear();
    zOldValue = 0;
    zNewValue = 0;
    zFoundRecID = 0;
}

QString TSysAudit::GenerateSQL() {
    zErrorCode = QStringLiteral("0");
    zErrorMessage.clear();
    // Every check runs; the last failure is the one reported.
    if (sg_Trim(zCO).isEmpty()) {
        zErrorCode = QStringLiteral("1");
        zErrorMessage = QStringLiteral("Company Code is Blank");
    }
    if (sg_Trim(zBranch).isEmpty()) {
        zErrorCode = QStringLiteral("2");
        zErrorMessage = QStringLiteral("Branch Code is Blank");
    }
    if (sg_Trim(zMODCode).isEmpty()) {
        zErrorCode = QStringLiteral("3");
        zErrorMessage = QStringLiteral("Module Code is Blank");
    }

    const QDateTime now = host::now();
    if (sg_Trim(zDTODate).isEmpty()) zDTODate = SqlValues::date(now.date());
    if (sg_Trim(zDTOTime).isEmpty()) zDTOTime = SqlValues::time(now.time());
    if (sg_Trim(zDTOUser).isEmpty()) zDTOUser = QStringLiteral("ruZARiZid");
    if (sg_Trim(zDTOMACID).isEmpty()) zDTOMACID = QStringLiteral("00-00-00-00");

    if (zErrorCode != QLatin1String("0")) return zErrorCode + QStringLiteral(" - ") + zErrorMessage;

    const QStringList values = {
        quote(zCO),
        quote(zBranch),
        quote(zMODCode),
        quote(zFormCode, 10),
        quote(zAccount, 10),
        quote(zStockCode, 25),
        quote(zLinkCode, 25),
        quote(zDescription1, 50),
        quote(zFieldName, 50),
        quote(zFieldDesc, 50),
        quote(zOldText, 50),
        quote(zNewText, 50),
        quote(SqlValues::real(zOldValue)),
        quote(SqlValues::real(zNewValue)),
        quote(zDTODate, 10),
        quote(zDTOTime, 8),
        quote(zDTOUser, 10),
        quote(zDTOMACID, 20),
    };
    zReturnSQL = QStringLiteral("INSERT INTO SYSAUDIT ( ") +
                 QStringLiteral(
                     "[CO], [Branch], [ModCode], [FormCode], [Account], [StockCode], [LinkCode], "
                     "[Description1],  ") +
                 QStringLiteral(
                     "[FieldName], [Fielddesc], [Oldtext], [Newtext], [OldValue], [NewValue], "
                     "[DTODate],  ") +
                 QStringLiteral("[DTOTime], [DTOUser], [DTOMacID]   ") +
                 QStringLiteral(" ) VALUES ( ") + values.join(u',') + u')';
    return zErrorCode;
}

bool WriteSysAudit() {
    using namespace SysVoz;
    TSysAudit audit;
    audit.Prepare();
    audit.zCO = sCO;
    audit.zBranch = sBranch;
    audit.zMODCode = sAudModCode;
    audit.zFormCode = sAudFormCode;
    audit.zAccount = sAudAccount;
    audit.zStockCode = sAudStockCode;
    audit.zLinkCode = sAudLinkCode;
    audit.zDescription1 = sAudDescription1;
    audit.zFieldName = sAudFieldName;
    audit.zFieldDesc = sAudFieldDesc;
    audit.zOldText = sAudOldText;
    audit.zNewText = sAudNewText;
    audit.zOldValue = sAudOldValue;
    audit.zNewValue = sAudNewValue;
    audit.zDTODate = sAudDTODate;
    audit.zDTOTime = sAudDTOTime;
    audit.zDTOUser = sAudDTOUser;
    audit.zDTOMACID = sAudDTOMacID;
    const QString result = audit.GenerateSQL();
    if (result != QLatin1String("0")) {
        sg_WriteLog(QStringLiteral("Error Writing SysAudit \r") + result);
        sErrorMsg = (QStringLiteral("Error Writing SysAudit ") + result).left(200);
        return false;
    }
    sg_AddSQL(audit.zReturnSQL);
    return true;
}

}  // namespace vtSysAudit

namespace SysVoz {

void sg_ClearAudit() {
    for (QString* s : {&sAudModCode, &sAudFormCode, &sAudAccount, &sAudStockCode, &sAudLinkCode,
                       &sAudDescription1, &sAudFieldName, &sAudFieldDesc, &sAudOldText,
                       &sAudNewText, &sAudDTODate, &sAudDTOTime, &sAudDTOUser, &sAudDTOMacID})
        s->clear();
    sAudOldValue = 0;
    sAudNewValue = 0;
}

}  // namespace SysVoz
