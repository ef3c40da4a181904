/*
 * Turns one record into INSERT text for SvrTrig, either for the branch in zBranch or for each
 * branch that ReadBranches finds. GenerateSQL empties the old text, validates and picks the path,
 * and both paths end in BuildInsertSQL. The branch is passed to that method as an argument, so a
 * run over many branches leaves zBranch as the caller set it. Failures come back as a code and
 * message, not as statements.
 */
#include "data/vtSvrTrig.h"

#include "data/ReadRows.h"
#include "data/RecordKit.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

namespace vtSvrTrig {

using SqlValues::quote;
using SysVoz::sg_Trim;

TSvrTrig::TSvrTrig(db::DbConnection* xDatabase)
    : zDatabase(xDatabase), zQryBranch(xDatabase, QStringLiteral("zQryBranch")) {
    zQryBranch.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
    zQryBranch.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
    // A new record starts in the state that Prepare gives, so the first use does not depend on a
    // call to Prepare.
    ClearFields();
}

TSvrTrig::~TSvrTrig() = default;

void TSvrTrig::Prepare() { ClearFields(); }

void TSvrTrig::ClearFields() {
    for (QString* s : {&zStockCode,     &zCO,           &zBranch,      &zTxTp,        &zLinkCode,
                       &zDescription1,  &zPriceCode,    &zAccount,     &zSubAccount,  &zTillNo,
                       &zDocNo,         &zText1,        &zText2,       &zText3,       &zCreateDate,
                       &zCreateTime,    &zCreateUser,   &zCreateMacID, &zProcessDate, &zProcessTime,
                       &zProcessUser,   &zProcessMacID, &zReturnMsg,   &zAPIRequest,  &zAPIResponse,
                       &zExcludeBranch, &zReturnSQL})
        s->clear();
    zStatus = QStringLiteral("0");
    zAllBranches = QStringLiteral("N");
    zPriority = 9;
    zRetryCnt = 0;
    zFoundRecID = 0;
}

bool TSvrTrig::Validate() {
    // The last failing check is the one reported: with company and branch both blank the code is
    // "2".
    RecordKit::Checks checks(zErrorCode, zErrorMessage, RecordKit::Order::LastWins);
    checks.fail(sg_Trim(zCO).isEmpty(), "1", "[vtSvrTrig]-Company Code is Blank");
    // The branch is required in all-branches mode too, although the statements then take their
    // branches from SYSBranch.
    checks.fail(sg_Trim(zBranch).isEmpty(), "2", "[vtSvrTrig]-Branch Code is Blank");
    checks.fail(sg_Trim(zTxTp).isEmpty(), "3", "[vtSvrTrig]-Transaction Type is Blank");
    // An exclusion has no meaning for a single branch, so it is dropped from the record here and
    // will not be there if the mode is switched later without setting it again.
    if (zAllBranches == QLatin1String("N")) zExcludeBranch.clear();
    RecordKit::fillBlankStamps(
        zCreateDate, zCreateTime, zCreateUser, zCreateMacID,
        {.user = QStringLiteral("ruZARiZid"), .macId = QStringLiteral("00-00-00-00")});
    return checks.ok();
}

QString TSvrTrig::GenerateSQL() {
    zReturnSQL.clear();
    if (!Validate()) return zErrorCode + QStringLiteral(" - ") + zErrorMessage;
    // Only the exact text "N" selects the single branch; a blank or a lower-case "n" goes to all
    // branches.
    if (zAllBranches == QLatin1String("N")) {
        zReturnSQL = BuildInsertSQL(zBranch);
        return QStringLiteral("0");
    }
    return GenerateAllBranchesSQL();
}

// For branches 01, 02 and 03 with 02 excluded, zReturnSQL gets the INSERTs for 01 and 03, each
// ended by " ;". When no branch qualifies, the result is still "0" and zReturnSQL is empty.
QString TSvrTrig::GenerateAllBranchesSQL() {
    QStringList branches;
    if (!ReadBranches(&branches)) return QStringLiteral("9 - ") + zErrorMessage;
    const bool exclude = !sg_Trim(zExcludeBranch).isEmpty();
    for (const QString& b : branches) {
        // Trimming serves only the blank test above; the comparison itself is exact, spaces and
        // case included.
        if (exclude && b == zExcludeBranch) continue;
        zReturnSQL += BuildInsertSQL(b) + QStringLiteral(" ;");
    }
    return QStringLiteral("0");
}

bool TSvrTrig::ReadBranches(QStringList* branches) {
    const TableCopy::ReadResult r = TableCopy::readRows(
        zQryBranch,
        {QStringLiteral("SELECT [Branch] FROM SYSBranch WITH (NOLOCK) "),
         QStringLiteral(" WHERE [CO] = ") + quote(zCO),
         QStringLiteral("   AND [TradingBranch] = ") + quote(QStringLiteral("Y")),
         QStringLiteral("   AND [BranchCategory] <> ") + quote(QStringLiteral("H")),
         QStringLiteral(" ORDER BY [Branch]")},
        [branches](db::DbQuery& rows) {
            // Copies the branch codes out while the rows are open, which lets the query be closed
            // below on success and failure alike before the result is judged.
            for (; !rows.eof(); rows.next())
                branches->append(rows.fieldByName(QStringLiteral("Branch")).asString());
        });
    zQryBranch.close();
    if (!r.failed()) return true;
    zErrorCode = QStringLiteral("9");
    zErrorMessage = QStringLiteral("SQL Error on Table: SYSBranch:-\r") + r.message;
    return false;
}

QString TSvrTrig::BuildInsertSQL(const QString& Branch) const {
    // The columns pair with the values below by position, 27 of each, so an entry added to one
    // list needs its partner at the same place in the other. The names never change and are built
    // once; the values are collected anew on each call.
    static const QStringList columns = {
        "Status",       "CO",          "Branch",      "TxTp",        "StockCode",    "LinkCode",
        "Description1", "PriceCode",   "Account",     "SubAccount",  "DocNo",        "TillNo",
        "Text1",        "Text2",       "Text3",       "CreateDate",  "CreateTime",   "CreateUser",
        "CreateMacID",  "ProcessDate", "ProcessTime", "ProcessUser", "ProcessMacID", "ReturnMSG",
        "RetryCnt",     "APIRequest",  "APIResponse"};
    const QStringList values = {
        zStatus,      zCO,           Branch,        zTxTp,        zStockCode,
        zLinkCode,    zDescription1, zPriceCode,    zAccount,     zSubAccount,
        zDocNo,       zTillNo,       zText1,        zText2,       zText3,
        zCreateDate,  zCreateTime,   zCreateUser,   zCreateMacID, zProcessDate,
        zProcessTime, zProcessUser,  zProcessMacID, zReturnMsg,   QString::number(zRetryCnt),
        zAPIRequest,  zAPIResponse};
    QStringList bracketed, quoted;
    for (const QString& c : columns) bracketed << u'[' + c + u']';
    // Every value is quoted, the retry count included: 0 is first turned into digits and then
    // written as quoted text.
    for (const QString& v : values) quoted << quote(v);
    return QStringLiteral("INSERT INTO SvrTrig ( ") + bracketed.join(QStringLiteral(", ")) +
           QStringLiteral(" ) VALUES ( ") + quoted.join(u',') + QStringLiteral(")");
}

}  // namespace vtSvrTrig
