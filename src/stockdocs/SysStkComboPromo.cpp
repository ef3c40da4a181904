/*
 * Carries out one combo trigger row, with its input taken from the shared globals sCO, sBranch,
 * sTrigDocNo and sTrigTxTp and the reason for a failure left in sErrorMsg. A removal runs just the
 * two branch deletes. Any other code reads head office's header and lines through rQuery1 and
 * rQuery2, judges the row counts, and swaps the branch rows in one batch. The recalculation and
 * the offline-till triggers follow only a successful copy, and neither changes the result.
 */
#include "stockdocs/SysStkComboPromo.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysOTLTriggers.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "platform/db/DbError.h"
#include "stockdocs/SysSTKCalcComboPerc.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysStkComboPromo {

namespace {

// The deletes and the head-office reads share this filter, so the rows removed and the rows
// fetched belong to the same combo. It reads the globals at each call and starts with a space, so
// it can follow a table name directly.
QString key() {
    return QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral(" AND [Branch] = ") +
           quote(sBranch) + QStringLiteral(" AND [ComboNo] = ") + quote(sTrigDocNo);
}

QStringList deletes() {
    return {QStringLiteral("DELETE FROM STKComboHdr ") + key(),
            QStringLiteral("DELETE FROM STKComboDet ") + key()};
}

// The branch copy first takes every head-office value, stamps included; the recalculation then
// overwrites the derived columns.
const TableCopy::Insert& headerInsert() {
    // Built on the first call and reused for later rows, so it must hold nothing that belongs to
    // one trigger row.
    static const TableCopy::Insert ins{
        QStringLiteral("STKComboHdr"), QStringLiteral("INSERT INTO STKComboHdr ( "),
        TableCopy::columnList(
            QStringLiteral("[CO], [Branch], [ComboNo], [Description], [FromDate], [ToDate], "
                           "[SellExcl], [SellIncl], [CostExcl], [CostIncl], [DefSellExcl], "
                           "[DefSellIncl], [MaxCust], [Status], [CostOverride], [DTODate], "
                           "[DTOTime], [DTOUser], [DTOMacID], [PromoColour]"),
            {.integers = {"ComboNo", "MaxCust"},
             .reals = {"SellExcl", "SellIncl", "CostExcl", "CostIncl", "DefSellExcl",
                       "DefSellIncl"}})};
    return ins;
}

const TableCopy::Insert& lineInsert() {
    static const TableCopy::Insert ins{
        QStringLiteral("STKComboDet"), QStringLiteral("INSERT INTO STKComboDet ( "),
        TableCopy::columnList(
            QStringLiteral("[CO], [Branch], [ComboNo], [StockCode], [LinkCode], [VariantCode], "
                           "[Description], [Quantity], [CostExcl], [CostIncl], [TotCostExcl], "
                           "[TotCostIncl], [PercOfTotal], [SellExcl], [SellIncl], [TotalExcl], "
                           "[TotalIncl], [DefSellExcl], [DefSellIncl], [CostOverride], "
                           "[OverCostExcl], [OverCostIncl], [DTODate], [DTOTime], [DTOUser], "
                           "[DTOMacID]"),
            {.integers = {"ComboNo"},
             .reals = {"Quantity", "CostExcl", "CostIncl", "TotCostExcl", "TotCostIncl",
                       "PercOfTotal", "SellExcl", "SellIncl", "TotalExcl", "TotalIncl",
                       "DefSellExcl", "DefSellIncl", "OverCostExcl", "OverCostIncl"}})};
    return ins;
}

// The table name also picks the column list: any name but STKComboHdr is treated as the lines. The
// error handler captures the name by value because it is called after this function has returned.
CopyShapes::Source source(db::DbQuery* q, const char* table, const QString& order) {
    const QString name = QString::fromLatin1(table);
    return {q,
            {QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" WITH (NOLOCK)") + key() +
             order},
            name == QLatin1String("STKComboHdr") ? headerInsert() : lineInsert(),
            name == QLatin1String("STKComboHdr"),
            [name](const QString&) {
                sg_WriteLog(QStringLiteral("SQL ERROR - Reading remote ") + name +
                            QStringLiteral(" : ") + sTrigDocNo);
                sErrorMsg = QStringLiteral("SQL Error Reading Remote : ") + name;
            }};
}

void writeOfflineTillTriggers() {
    using namespace SysOTLTriggers;
    if (!otltrig_TillsWanted()) return;
    otltrig_Init();
    otltrig_CO = sCO;
    otltrig_Branch = sBranch;
    // The same code is written whichever one brought the copy here; a removal (STKCXD) never
    // reaches this function.
    otltrig_SubAccount = QStringLiteral("STKCXA");
    otltrig_DocNo = sTrigDocNo;
    otltrig_Description1 = QStringLiteral("Range Combo Promotion");
    otltrig_WriteTriggers();
}

}  // namespace

bool stkcx_DeleteCombo() { return CopyShapes::runBatch(deletes()); }

// Head office is read first and the branch copy replaced in one batch; a combo head office no
// longer holds whole is removed at the branch and the row fails.
bool stkcx_CreateCombo() {
    CopyShapes::Copy c;
    c.holder = QStringLiteral("stkcx_Process");
    c.deletes = deletes();
    // The order matters: the judge below finds the header count in rows[0] and the line count in
    // rows[1].
    c.sources << source(&vData->rQuery1, "STKComboHdr", QString())
              << source(&vData->rQuery2, "STKComboDet",
                        QStringLiteral(" ORDER BY [StockCode], [LinkCode]"));
    // Runs only once both reads have succeeded, so a failed read is not mistaken for a missing
    // combo. Counts of 1 and 5 copy; 0 and 5 report "Header", 1 and 0 report "Details", and both
    // of these delete the branch copy.
    c.judge = [](const QVector<int>& rows) {
        const char* what = rows[0] == 0 ? "Header" : rows[1] == 0 ? "Details" : nullptr;
        if (!what) return CopyShapes::Verdict::Copy;
        const QString text = QStringLiteral("Source Combo ") + QString::fromLatin1(what) +
                             QStringLiteral(" NOT Found : ") + sTrigDocNo;
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - ") + text);
        sErrorMsg = text;
        return CopyShapes::Verdict::DeleteAndFail;
    };
    try {
        return CopyShapes::replace(c);
    } catch (const db::EDatabaseError& e) {
        // A head-office value that will not convert: nothing was written.
        sErrorMsg = e.message();
        sg_WriteLog(sErrorMsg);
        return false;
    }
}

bool stkcx_Process() {
    sErrorMsg.clear();
    // The combo number keys the recalculation: a number that is not whole is refused before
    // anything is changed.
    bool whole = false;
    // " 12 " gives 12, while "", "12A" and "3000000000" (beyond int) are refused, for removals
    // too. Only this number is trimmed; the SQL keys use sTrigDocNo as it came.
    const int comboNo = sTrigDocNo.trimmed().toInt(&whole);
    if (!whole) {
        sErrorMsg = QStringLiteral("Combo Number is not a whole number : ") + sTrigDocNo;
        sg_WriteLog(sErrorMsg);
        return false;
    }
    if (sTrigTxTp == QLatin1String("STKCXD")) return stkcx_DeleteCombo();
    if (!stkcx_CreateCombo()) return false;
    // Needs the copied rows in place first. The result is dropped on purpose: the copy stands and
    // the tills are still told if the recalculation fails.
    SysSTKCalcComboPerc::scmb_CalcCombo(comboNo);
    writeOfflineTillTriggers();
    return true;
}

}  // namespace SysStkComboPromo
