#include "system/SysVIPProgressLevels.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"

using namespace SysVoz;

namespace SysVIPProgressLevels {
namespace {

// The widths of the branch columns the texts are cut to, in either table.
const QVector<QPair<QString, int>>& branchWidths() {
    static const QVector<QPair<QString, int>> w{
        {"CO", 10},      {"Code", 10},   {"SubCode", 10}, {"Description", 50},
        {"DTODate", 10}, {"DTOTime", 8}, {"DTOUser", 10}, {"DTOMacID", 20}};
    return w;
}

// Head office's tables (named in errors) written into the branch's.
const TableCopy::Insert& levelTable() {
    static const TableCopy::Insert t{
        .table = QStringLiteral("KVLVIPProgress"),
        .head = QStringLiteral("INSERT INTO POSVIPProgress ("),
        .list = TableCopy::columnList(
            QStringLiteral("[CO], [SeqNo], [Code], [Description], [Level], [MaxLevel], [DTODate], "
                           "[DTOTime], [DTOUser], [DTOMacID]"),
            {.integers = {"SeqNo", "Level", "MaxLevel"}, .widths = branchWidths()})};
    return t;
}

const TableCopy::Insert& subLevelTable() {
    static const TableCopy::Insert t{
        .table = QStringLiteral("KVLVIPProgressSub"),
        .head = QStringLiteral("INSERT INTO POSVIPProgressSub ("),
        .list = TableCopy::columnList(
            QStringLiteral("[CO], [Code], [SubCode], [Description], [Level], [DTODate], "
                           "[DTOTime], [DTOUser], [DTOMacID]"),
            {.integers = {"Level"}, .widths = branchWidths()})};
    return t;
}

// Reads one head-office table whole; a read error is logged and left in sErrorMsg.
bool readLevels(db::DbQuery& q, const QString& table) {
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, {QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WITH (NOLOCK)"),
            QStringLiteral(" ORDER BY Code")});
    if (!r.failed()) return true;
    sErrorMsg = QStringLiteral("SQL Error Reading ") + table + QStringLiteral(" : ") + r.message;
    sg_WriteLog(sErrorMsg);
    return false;
}

}  // namespace

bool vip_Process() {
    WorkQueries::Hold hold(QStringLiteral("vip_Process"), {&vData->rQuery1, &vData->rQuery2});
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
    for (auto [table, rows] :
         {std::pair{levelTable(), &vData->rQuery1}, std::pair{subLevelTable(), &vData->rQuery2}}) {
        table.overrides = stamps;
        statements += TableCopy::insertsOf(table, *rows);
    }
    return CopyShapes::runBatch(statements);
}

}  // namespace SysVIPProgressLevels
