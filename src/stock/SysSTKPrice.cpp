/*
 * Copies one selling price from head office to the branch, or removes it there. stksp_Process
 * resets the shared prices and message, and copyPrice then drives the steps: read the branch's old
 * price, read head office's row, queue the delete and insert, add the audit and, for a published
 * web-shop item, a notification, and run buffer 1. The old price must be read before the batch
 * replaces it, as the audit reports both values.
 */
#include "stock/SysSTKPrice.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "data/vtOnlineSvrTrig.h"
#include "data/vtSysAudit.h"
#include "platform/db/DbError.h"

using namespace SysVoz;

namespace SysSTKPrice {

namespace {

double stksp_OldPrice = 0;  // the branch's Excl before the change (0 when it had none)
double stksp_NewPrice = 0;  // head office's Excl

bool stksp_Get_Old_Price();
bool stksp_GetSourceData(bool* found);
// True when the look-up could be read; *found says whether the item is published in the web shop.
bool stksp_IsWooCoomerceItem(bool* found);
bool stksp_WriteOnlineSvrTrig();
// STKPrice as the branch receives it: head office's values, the branch's own stamp.
const TableCopy::Columns& priceColumns() {
    // The order must match the column names in insertSQL, because values are joined by position.
    // Names not under reals are written as text, and the stamp columns are left out as they come
    // from sg_DTOValues.
    static const TableCopy::Columns cols = TableCopy::columns(
        QStringLiteral("CO Branch StockCode LinkCode PriceCode Description FromDate ToDate "
                       "Excl Incl MUP GP DiscP DiscV MaxDiscP MaxDiscV MinGP PriceRule Rounding "
                       "DefaultMUP DefaultGP CCYExcl CCYIncl CCYCode CCYRateDate CCYRate Version"),
        {.reals = {"Excl", "Incl", "MUP", "GP", "DiscP", "DiscV", "MaxDiscP", "MaxDiscV", "MinGP",
                   "DefaultMUP", "DefaultGP", "CCYExcl", "CCYIncl", "CCYRate"}});
    return cols;
}

// Shared by both reads and the delete, so the price compared, copied and removed is always the one
// with the trigger's five key values.
QStringList keyLines() {
    return {QStringLiteral(" WHERE [CO] = ") + SqlValues::quote(sCO),
            QStringLiteral("   AND [Branch] = ") + SqlValues::quote(sBranch),
            QStringLiteral("   AND [StockCode] = ") + SqlValues::quote(sTrigStockCode),
            QStringLiteral("   AND [LinkCode] = ") + SqlValues::quote(sTrigLinkCode),
            QStringLiteral("   AND [PriceCode] = ") + SqlValues::quote(sTrigPriceCode)};
}

QString deleteSQL() { return QStringLiteral("DELETE FROM STKPrice ") + keyLines().join(QString()); }

// Leaves the message in sErrorMsg for the caller as well as in the log.
void fail(const QString& step, const QString& table, const QString& detail) {
    sErrorMsg = QStringLiteral("[") + step +
                QStringLiteral("] SQL Error Reading remote database object \"") + table +
                QStringLiteral("\". Details: ") + detail;
    sg_WriteLog(sErrorMsg);
}

// Every value ends with a comma, so sg_DTOValues must supply the last four values and the closing
// bracket.
QString insertSQL(const db::DbQuery& row) {
    QString sql = QStringLiteral(
        "INSERT INTO [STKPrice] ( "
        "[CO], [Branch], [StockCode], [LinkCode], [PriceCode], [Description], [FromDate], "
        "[ToDate], [Excl], [Incl], [MUP], [GP], [DiscP], [DiscV], [MaxDiscP], [MaxDiscV], "
        "[MinGP], [PriceRule], [Rounding], [DefaultMUP], [DefaultGP], "
        "[CCYExcl], [CCYIncl], [CCYCode], [CCYRateDate], [CCYRate], "
        "[Version], [DTODate], [DTOTime], [DTOUser], [DTOMacID] ) VALUES ( ");
    for (const auto& c : priceColumns())
        sql += TableCopy::rowValue(row, c, QStringLiteral("STKPrice")) + u',';
    return sql + sg_DTOValues();
}

// Uses the two stored prices, so both reads must have run; a price new to the branch is audited
// with an old value of 0.
bool writeAudit() {
    sg_ClearAudit();
    sAudModCode = QStringLiteral("STK");
    sAudFormCode = QStringLiteral("STKPRC");
    sAudAccount = sTrigPriceCode;
    sAudStockCode = sTrigStockCode;
    sAudLinkCode = sTrigLinkCode;
    sAudDescription1 = QStringLiteral("Selling Price : ") + sTrigPriceCode;
    sAudFieldName = QStringLiteral("Price");
    sAudFieldDesc = QStringLiteral("Add/Update Selling Price : ") + sTrigPriceCode;
    sAudOldValue = stksp_OldPrice;
    sAudNewValue = stksp_NewPrice;
    return vtSysAudit::WriteSysAudit();
}

// False when the web-shop look-up cannot be read: that fails the row, it is not "not published".
bool notificationWanted(bool* wanted) {
    *wanted = false;
    if (sAppType.compare(QLatin1String("WC"), Qt::CaseInsensitive) != 0 ||
        sAppActive.compare(QLatin1String("Y"), Qt::CaseInsensitive) != 0)
        return true;
    // Just one price code, named by this parameter, is of interest to the web shop; a change to
    // any other code sends no notification even if the item is published.
    const QString webPriceCode =
        GetModuleParameter(sCO, QString(), QString(), QStringLiteral("62"));
    bool published = false;
    if (!stksp_IsWooCoomerceItem(&published)) return false;
    *wanted = published && webPriceCode.compare(sTrigPriceCode, Qt::CaseInsensitive) == 0;
    return true;
}

bool copyPrice() {
    if (!stksp_Get_Old_Price()) return false;
    // A removal needs nothing from head office: the branch's row is deleted without an audit or a
    // notification.
    if (sTrigTxTp.compare(QLatin1String("STKSPD"), Qt::CaseInsensitive) == 0) {
        sg_AddSQL(deleteSQL(), QStringLiteral("NEW"));
        return sg_ExecSQL(1);
    }
    bool found = false;
    if (!stksp_GetSourceData(&found)) return false;
    if (!found) {
        // Head office dropped the price: the branch drops it too, and the row still fails.
        sg_AddSQL(deleteSQL(), QStringLiteral("NEW"));
        if (!sg_ExecSQL(1)) return false;
        sErrorMsg =
            QStringLiteral("[stksp_GetSourceData] Stock price not found for price code \"") +
            sTrigPriceCode + u'"';
        sg_WriteLog(sErrorMsg);
        return false;
    }
    // Starts from an empty buffer, then queues the delete ahead of the insert; both have the same
    // key, so the other order would remove the new row.
    sg_ClearSQL(1);
    sg_AddSQL(deleteSQL());
    sg_AddSQL(insertSQL(vData->rQuery1));
    if (!writeAudit()) return false;
    bool notify = false;
    if (!notificationWanted(&notify)) {
        // Drops the queued delete, insert and audit, so they cannot run with a later batch.
        sg_ClearSQL(1);
        return false;
    }
    // Queued before the batch runs, so the notification goes out with the price change and not
    // ahead of it.
    if (notify && !stksp_WriteOnlineSvrTrig()) return false;
    return sg_ExecSQL(1);
}

// With no branch row the old price stays at the 0 set by stksp_Process; that is not a failure.
bool stksp_Get_Old_Price() {
    db::DbQuery& q = vData->vQuery1;
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, QStringList{QStringLiteral("SELECT [Excl] FROM STKPrice WITH (NOLOCK)")} + keyLines());
    if (r.state == TableCopy::Read::Rows)
        stksp_OldPrice = q.fieldByName(QStringLiteral("Excl")).asFloat();
    q.close();
    if (r.failed())
        fail(QStringLiteral("stksp_Get_Old_Price"), QStringLiteral("STKPrice"), r.message);
    return !r.failed();
}

// Leaves rQuery1 open on the row, because insertSQL still has to read its columns. A missing row
// returns true with *found false, which copyPrice treats differently from a failed read.
bool stksp_GetSourceData(bool* found) {
    db::DbQuery& q = vData->rQuery1;
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, QStringList{QStringLiteral("SELECT * FROM STKPrice WITH (NOLOCK)")} + keyLines());
    if (r.failed()) {
        fail(QStringLiteral("stksp_GetSourceData"), QStringLiteral("STKPrice"), r.message);
        return false;
    }
    *found = r.state == TableCopy::Read::Rows;
    if (*found) stksp_NewPrice = q.fieldByName(QStringLiteral("Excl")).asFloat();
    return true;
}

// Uses a query of its own, so the two held by stksp_Process are not disturbed. On a failed read
// *found is false as well, so the return value must be checked first.
bool stksp_IsWooCoomerceItem(bool* found) {
    db::DbQuery& q = vData->vLoadQuery1;
    const WorkQueries::Hold hold(QStringLiteral("stksp_IsWooCoomerceItem"), {&q});
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, {QStringLiteral("SELECT * FROM WooProducts"),
            QStringLiteral(" WHERE [AppID] = ") + SqlValues::quote(QString::number(sAppID)),
            QStringLiteral("   AND [StockCode] = ") + SqlValues::quote(sTrigStockCode),
            QStringLiteral("   AND [LinkCode] = ") + SqlValues::quote(sTrigLinkCode)});
    *found = r.state == TableCopy::Read::Rows;
    q.close();
    if (r.failed())
        fail(QStringLiteral("stksp_IsWooCoomerceItem"), QStringLiteral("WooProducts"), r.message);
    return !r.failed();
}

bool stksp_WriteOnlineSvrTrig() {
    const std::optional<QString> line = vtOnlineSvrTrig::lineForItem(
        sTrigPriceCode, QStringLiteral("[stksp_WriteOnlineSvrTrig] Error generating insert SQL for "
                                       "\"OnlineSvrTrig\" object. Details: "));
    // No line means it could not be generated, and the price change is then not run either.
    if (!line) return false;
    sg_AddSQL(*line);
    return true;
}

}  // namespace

bool stksp_Process() {
    // Cleared for each trigger row, so a price or message from the previous one cannot appear in
    // this one's audit or error.
    sErrorMsg.clear();
    stksp_OldPrice = 0;
    stksp_NewPrice = 0;
    // The branch's old price and head office's row, closed and given back however it returns.
    const WorkQueries::Hold hold(QStringLiteral("stksp_Process"),
                                 {&vData->rQuery1, &vData->vQuery1});
    return copyPrice();
}

}  // namespace SysSTKPrice
