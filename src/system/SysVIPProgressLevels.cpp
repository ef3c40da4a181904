#include "system/SysVIPProgressLevels.h"

#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;
using SysMasterCopy::Read;
using TableCopy::Kind;

namespace SysVIPProgressLevels {
namespace {

const QString kStampColumns = QStringLiteral("[DTODate], [DTOTime], [DTOUser], [DTOMacID]");

const SysMasterCopy::CopyTable& levelTable() {
    static const SysMasterCopy::CopyTable t{
        QStringLiteral("KVLVIPProgress"),
        QStringLiteral("INSERT INTO POSVIPProgress ("),
        {{"CO", Kind::Text, 10},
         {"SeqNo", Kind::Integer},
         {"Code", Kind::Text, 10},
         {"Description", Kind::Text, 50},
         {"Level", Kind::Integer},
         {"MaxLevel", Kind::Integer},
         {"DTODate", Kind::Text, 10},
         {"DTOTime", Kind::Text, 8},
         {"DTOUser", Kind::Text, 10},
         {"DTOMacID", Kind::Text, 20}},
        QStringLiteral("[CO], [SeqNo], [Code], [Description], [Level], [MaxLevel], ") +
            kStampColumns};
    return t;
}

const SysMasterCopy::CopyTable& subLevelTable() {
    static const SysMasterCopy::CopyTable t{
        QStringLiteral("KVLVIPProgressSub"),
        QStringLiteral("INSERT INTO POSVIPProgressSub ("),
        {{"CO", Kind::Text, 10},
         {"Code", Kind::Text, 10},
         {"SubCode", Kind::Text, 10},
         {"Description", Kind::Text, 50},
         {"Level", Kind::Integer},
         {"DTODate", Kind::Text, 10},
         {"DTOTime", Kind::Text, 8},
         {"DTOUser", Kind::Text, 10},
         {"DTOMacID", Kind::Text, 20}},
        QStringLiteral("[CO], [Code], [SubCode], [Description], [Level], ") + kStampColumns};
    return t;
}

// Reads one head-office table whole; a read error is logged and left in sErrorMsg.
bool readLevels(db::DbQuery& q, const QString& table) {
    QString dbMessage;
    const QStringList sql{
        QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WITH (NOLOCK)"),
        QStringLiteral(" ORDER BY Code")};
    if (SysMasterCopy::readSource(q, sql, &dbMessage) != Read::Failed) return true;
    sErrorMsg = QStringLiteral("SQL Error Reading ") + table + QStringLiteral(" : ") + dbMessage;
    sg_WriteLog(sErrorMsg);
    return false;
}

}  // namespace

bool vip_Process() {
    SysMasterCopy::CloseOnExit closer{&vData->rQuery1, &vData->rQuery2};
    if (!readLevels(vData->rQuery1, QStringLiteral("KVLVIPProgress"))) return false;
    if (!readLevels(vData->rQuery2, QStringLiteral("KVLVIPProgressSub"))) return false;

    // Every row carries the trigger's company and this server's user and machine; the date and
    // time of the change stay head office's.
    const TableCopy::Overrides stamps{
        {QStringLiteral("CO"), SqlValues::quote(sTrigCO, 10)},
        {QStringLiteral("DTOUser"), SqlValues::quote(sSvrName, 10)},
        {QStringLiteral("DTOMacID"), SqlValues::quote(sMachineName, 20)}};
    // Emptied and refilled in one batch: the tills never see the tables half refreshed.
    QStringList statements{QStringLiteral("TRUNCATE TABLE [dbo].[POSVIPProgress]"),
                           QStringLiteral("TRUNCATE TABLE [dbo].[POSVIPProgressSub]")};
    statements += SysMasterCopy::insertStatements(levelTable(), vData->rQuery1, stamps);
    statements += SysMasterCopy::insertStatements(subLevelTable(), vData->rQuery2, stamps);
    return SysMasterCopy::runBatch(statements);
}

}  // namespace SysVIPProgressLevels
