/*
 * Replaces the company's StkVariant rows with head office's through CopyShapes::replace. After a
 * copy that brought rows, a branch that trades online also gets a web-shop line, built by
 * vtOnlineSvrTrig and run in batch 1 as a separate step.
 */
#include "stock/SysStkVariant.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/WorkQueries.h"
#include "data/vtOnlineSvrTrig.h"

using namespace SysVoz;

namespace SysStkVariant {

void stkvr_NotifyOnline(bool withItem, bool withDocNo) {
    const std::optional<QString> sql = vtOnlineSvrTrig::lineForTrigger(
        [withItem, withDocNo](vtOnlineSvrTrig::TOnlineSvrTrig& trig) {
            if (withItem) {
                trig.zStockCode = sTrigStockCode;
                trig.zLinkCode = sTrigLinkCode;
            }
            if (withDocNo) trig.zDocNo = sTrigDocNo;
            trig.zCreateMacID = sMacAddress;
        },
        QStringLiteral("Error - Writing to OnlineSvrTrig: "));
    // Both early returns leave batch 1 untouched; here the line could not be built at all.
    if (!sql) return;
    if (sql->trimmed().isEmpty()) return;  // no web-shop application is active
    sg_AddSQL(*sql, QStringLiteral("NEW"));
    // The outcome is not passed on, since the variants are already in place and a lost notice must
    // not turn that into a failure.
    sg_ExecSQL(1);
}

bool stkvr_Process() {
    using namespace CopyShapes;
    WorkQueries::Hold hold(QStringLiteral("stkvr_Process"), {&vData->vQuery1});
    sErrorMsg.clear();
    // The company is the only condition, so the trigger's stock and link codes do not narrow the
    // copy; they merely name the change to the web shop.
    const QString key = QStringLiteral(" WHERE [CO] = ") + SqlValues::quote(sCO);
    Copy c;
    c.deletes << QStringLiteral("DELETE FROM StkVariant") + key;
    c.sources << Source{
        &vData->rQuery1,
        {QStringLiteral("SELECT * FROM StkVariant WITH (NOLOCK)"), key},
        {.table = QStringLiteral("StkVariant"),
         .head = QStringLiteral("INSERT INTO StkVariant ( "),
         .list = {.cols = TableCopy::columns(QStringLiteral("CO VariantCode Description"))},
         .stamp = true,
         .valuesHead = QStringLiteral(" ) Values ( ")},
        false,
        [](const QString& err) {
            sErrorMsg = QStringLiteral("SQL Error - Reading OnlineTrig: ") + err;
            sg_WriteLog(sErrorMsg);
        }};
    // A large table goes in commands of 1000 statements, all in one transaction.
    c.perCommand = 1000;
    int rows = 0;
    const bool ok = replace(c, &rows);
    // The web shop hears of a change only when one was committed.
    if (ok && rows > 0 && sOnline == QLatin1String("Y")) stkvr_NotifyOnline(true, false);
    return ok;
}

}  // namespace SysStkVariant
