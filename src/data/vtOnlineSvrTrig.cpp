/*
 * Builds INSERT statements for OnlineSvrTrig, one per active application found in SysAppSettings,
 * and leaves running them to others. lineForItem hands a fill callback to lineForTrigger, which
 * prepares a record from the SysVoz globals, lets the callback set its own fields and calls
 * GenerateSQL. That validates the record, reads the applications into zQuery1 and walks them. Its
 * result code decides between a buffer line and a logged error.
 */
#include "data/vtOnlineSvrTrig.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/RecordKit.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"

namespace vtOnlineSvrTrig {

using SqlValues::quote;
using SysVoz::sg_Trim;

TOnlineSvrTrig::TOnlineSvrTrig(db::DbConnection* xDatabase)
    : zDatabase(xDatabase), zQuery1(xDatabase, QStringLiteral("zQuery1")) {
    zQuery1.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
    zQuery1.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
}

void TOnlineSvrTrig::Prepare() { ClearFields(); }

// The error code and message are not reset here; Validate hands both to its Checks object at the
// start of each GenerateSQL.
void TOnlineSvrTrig::ClearFields() {
    zStatus = QStringLiteral("0");
    zPlatform = QStringLiteral("WC");
    for (QString* s : {&zCO,           &zBranch,      &zTxTp,        &zStockCode,   &zLinkCode,
                       &zDescription1, &zPriceCode,   &zAccount,     &zSubAccount,  &zDocNo,
                       &zText1,        &zText2,       &zText3,       &zCreateDate,  &zCreateTime,
                       &zCreateUser,   &zCreateMacID, &zProcessDate, &zProcessTime, &zProcessUser,
                       &zProcessMacID, &zReturnMsg,   &zAPIRequest,  &zAPIResponse, &zReturnSQL})
        s->clear();
    zAppID = 0;
    zFoundRecID = 0;
}

bool TOnlineSvrTrig::Validate() {
    // Every check runs and the last failure wins: a blank company together with a blank
    // transaction type reports "3", not "1".
    RecordKit::Checks checks(zErrorCode, zErrorMessage, RecordKit::Order::LastWins);
    checks.fail(sg_Trim(zCO).isEmpty(), "1", "[vTOnlineSvrTrig]-Company Code is Blank");
    checks.fail(sg_Trim(zBranch).isEmpty(), "2", "[vTOnlineSvrTrig]-Branch Code is Blank");
    checks.fail(sg_Trim(zTxTp).isEmpty(), "3", "[vTOnlineSvrTrig]-Transaction Type is Blank");
    // Only blank stamps are filled, and this happens whether or not a check failed. Values set by
    // prepareForTrigger or a fill callback are kept.
    RecordKit::fillBlankStamps(
        zCreateDate, zCreateTime, zCreateUser, zCreateMacID,
        {.user = QStringLiteral("ruZARiZid"), .macId = QStringLiteral("00-00-00-00")});
    return checks.ok();
}

bool TOnlineSvrTrig::ReadSysAppSettings() {
    const TableCopy::ReadResult r = TableCopy::readRows(
        zQuery1, {QStringLiteral("SELECT * FROM SysAppSettings WITH (NOLOCK) "),
                  QStringLiteral(" WHERE [Platform] = ") + quote(zPlatform),
                  QStringLiteral("   AND [AppActive] = ") + quote(QStringLiteral("Y"))});
    // On success zQuery1 stays open on the rows that were read, because GenerateSQL walks them
    // next and closes the query itself.
    if (!r.failed()) return true;
    zErrorCode = QStringLiteral("9");
    zErrorMessage =
        QStringLiteral("[ReadSysAppSettings]-SQL Error on Table: SysAppSettings:-\r") + r.message;
    return false;
}

// Values are matched to columns by position alone: the fixed "0" for Status, 24 text fields, then
// AppID, 26 in all. A field added or moved in the loop needs the same change in the column list
// below.
QString TOnlineSvrTrig::BuildInsertSQL() const {
    QStringList values{quote(QStringLiteral("0"))};
    for (const QString* s :
         {&zCO,          &zBranch,      &zTxTp,         &zStockCode,  &zLinkCode,    &zDescription1,
          &zPriceCode,   &zAccount,     &zSubAccount,   &zDocNo,      &zText1,       &zText2,
          &zText3,       &zCreateDate,  &zCreateTime,   &zCreateUser, &zCreateMacID, &zProcessDate,
          &zProcessTime, &zProcessUser, &zProcessMacID, &zReturnMsg,  &zAPIRequest,  &zAPIResponse})
        values << quote(*s);
    values << quote(SqlValues::integer(zAppID));
    return QStringLiteral(
               "INSERT INTO OnlineSvrTrig ( [Status], [CO], [Branch], [TxTp], [StockCode], "
               "[LinkCode], "
               "[Description1], [PriceCode], [Account], [SubAccount], [DocNo], [Text1], [Text2], "
               "[Text3], "
               "[CreateDate], [CreateTime], [CreateUser], [CreateMacID], [ProcessDate], "
               "[ProcessTime], "
               "[ProcessUser], [ProcessMacID], [ReturnMsg], [APIRequest], [APIResponse], [AppID] ) "
               "VALUES ( ") +
           values.join(u',') + u')';
}

QString TOnlineSvrTrig::GenerateSQL() {
    zReturnSQL.clear();
    // Validation comes first, so an invalid record is reported without reading the database.
    if (!Validate() || !ReadSysAppSettings())
        return zErrorCode + QStringLiteral(" - ") + zErrorMessage;
    for (zQuery1.first(); !zQuery1.eof(); zQuery1.next()) {
        // Replaces whatever zAppID held, so each statement carries its own application. Active
        // applications 3 and 7 give two INSERTs that differ only in the last value, each ended by
        // " ;".
        zAppID = int(zQuery1.fieldByName(QStringLiteral("AppID")).asInteger());
        zReturnSQL += BuildInsertSQL() + QStringLiteral(" ;");
    }
    zQuery1.close();
    return zErrorCode;
}

void prepareForTrigger(TOnlineSvrTrig& t) {
    // Prepare blanks the record, so it has to come before the assignments.
    t.Prepare();
    t.zCO = SysVoz::sCO;
    t.zBranch = SysVoz::sBranch;
    t.zTxTp = SysVoz::sTrigTxTp;
    t.zCreateDate = SysVoz::sg_GetDate(0);
    t.zCreateTime = SysVoz::sg_GetTime();
    t.zCreateUser = SysVoz::sSvrName;
}

QString bufferLine(const TOnlineSvrTrig& t) {
    QString sql = t.zReturnSQL;
    // Only the final terminator goes: "A ; B ;" becomes "A ; B", keeping the separator between
    // statements. Empty text passes through unchanged.
    if (sql.endsWith(QLatin1String(" ;"))) sql.chop(2);
    return sql;
}

std::optional<QString> lineForTrigger(const std::function<void(TOnlineSvrTrig&)>& fill,
                                      const QString& errorHead) {
    TOnlineSvrTrig trig(&vData->Vorelan);
    prepareForTrigger(trig);
    fill(trig);
    const QString result = trig.GenerateSQL();
    if (result != QLatin1String("0")) {
        SysVoz::sErrorMsg = errorHead + result;
        SysVoz::sg_WriteLog(SysVoz::sErrorMsg);
        return std::nullopt;
    }
    // With no active application this is an empty string inside the optional, which callers must
    // tell apart from the nullopt of a failure.
    return bufferLine(trig);
}

std::optional<QString> lineForItem(const QString& priceCode, const QString& errorHead) {
    return lineForTrigger(
        [&priceCode](TOnlineSvrTrig& trig) {
            trig.zAppID = SysVoz::sAppID;
            trig.zStockCode = SysVoz::sTrigStockCode;
            trig.zLinkCode = SysVoz::sTrigLinkCode;
            trig.zPriceCode = priceCode;
            trig.zCreateMacID = SysVoz::sMachineName;
        },
        errorHead);
}

}  // namespace vtOnlineSvrTrig
