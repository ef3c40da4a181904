#include "stockdocs/SysStkDealSheets.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysStkDealSheets {

namespace {

// Every column is copied as head office's text of it.
TableCopy::Insert dealInsert(const char* table, const char* columns) {
    const QString name = QString::fromLatin1(table);
    return {name, QStringLiteral("INSERT INTO ") + name + u'(',
            TableCopy::columnList(QString::fromLatin1(columns)), false,
            QStringLiteral(") values ( ")};
}

const TableCopy::Insert& headerInsert() {
    static const TableCopy::Insert ins =
        dealInsert("PURDEALHDR",
                   "CO,BRANCH,ACCOUNT,NAME,SUBACCOUNT,DEALNO,DESCRIPTION,FROMDATE,TODATE,PRCHGNO,"
                   "DTODATE,DTOTIME,DTOUSER,DTOMACID");
    return ins;
}
const TableCopy::Insert& lineInsert() {
    static const TableCopy::Insert ins = dealInsert(
        "PURDEALDET",
        "CO,BRANCH,ACCOUNT,SUBACCOUNT,DEALNO,STOCKCODE,LINKCODE,DESCRIPTION1,DESCRIPTION2,"
        "SUPPCODE,UNITS,PACKCASE,COSTEXCL,COSTINCL,FREESTOCKCODE,FREELINKCODE,FREEQUANTITY,"
        "FREEPERQTY,DTODATE,DTOTIME,DTOUSER,DTOMACID,DISCOUNT,DISCTYPE,MINBUY,FREEDESCRIPTION1,"
        "SELLEXCL,BARCODE,FREEDESCRIPTION2,SELLINCL");
    return ins;
}
const TableCopy::Insert& discountInsert() {
    static const TableCopy::Insert ins =
        dealInsert("PURDEALDIS",
                   "CO,BRANCH,ACCOUNT,SUBACCOUNT,DEALNO,STOCKCODE,LINKCODE,SEQUENCE,DESCRIPTION,"
                   "DISCMETHOD,DISCTYPE,DISCOUNT,DISCCODE,DTODATE,DTOTIME,DTOUSER,DTOMACID");
    return ins;
}

// The deal of the service's own company and branch.
QString keyCondition(const QString& dealNo) {
    return QStringLiteral(" WHERE CO = ") + quote(sCO) + QStringLiteral(" AND BRANCH = ") +
           quote(sBranch) + QStringLiteral(" AND DEALNO = ") + quote(dealNo);
}

QString tag() { return u'[' + sTrigTxTp + u']'; }

bool failed(const QString& message) {
    sErrorMsg = SqlValues::cut(message, 200);
    return false;
}

// Where a read stands: rows, none (logged, nothing to do) or failed (logged, the row fails).
enum class Source { Rows, None, Failed };

Source stkxb_GetSourceHeader(const QString& dealNo) {
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->rQuery1, {QStringLiteral("SELECT * FROM PURDEALHDR ") + keyCondition(dealNo)});
    if (r.failed())
        sg_WriteLog(QStringLiteral("SQL Error Reading Source Table : PURDEALHDR : ") + r.message);
    if (r.state == TableCopy::Read::Rows) return Source::Rows;
    sg_WriteLog(tag() + QStringLiteral(" - Source Deal Sheet Header NOT Found : ") + dealNo);
    if (r.failed()) failed(QStringLiteral("SQL Error Reading PURDEALHDR : ") + r.message);
    return r.failed() ? Source::Failed : Source::None;
}

Source stkxb_GetSourceDetails(const QString& dealNo) {
    const TableCopy::ReadResult lines = TableCopy::readRows(
        vData->rQuery2, {QStringLiteral("SELECT * FROM PURDEALDET ") + keyCondition(dealNo)});
    TableCopy::ReadResult discounts;
    if (lines.failed()) {
        sg_WriteLog(QStringLiteral("VEZO ERROR - Reading PURDEALDET : ") + dealNo);
        failed(QStringLiteral("SQL Error Reading PURDEALDET : ") + lines.message);
    } else if (lines.state == TableCopy::Read::None) {
        sg_WriteLog(tag() + QStringLiteral(" No Source Detail lines found for Deal : ") + dealNo);
    } else {
        discounts = TableCopy::readRows(
            vData->rQuery3, {QStringLiteral("SELECT * FROM PURDEALDIS ") + keyCondition(dealNo)});
        if (discounts.failed()) {
            sg_WriteLog(QStringLiteral("VEZO ERROR - Reading PURDEALDIS : ") + dealNo);
            failed(QStringLiteral("SQL Error Reading PURDEALDIS : ") + discounts.message);
        }
    }
    if (lines.state == TableCopy::Read::Rows && !discounts.failed()) return Source::Rows;
    sg_WriteLog(tag() + QStringLiteral(" - Source Deal Sheet Details NOT Found : ") + dealNo);
    return lines.failed() || discounts.failed() ? Source::Failed : Source::None;
}

// A branch header that cannot be read fails the row: it is never taken for "not there".
bool stkxb_FindTargetData(const QString& dealNo, bool* found) {
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vQuery1, {QStringLiteral("SELECT * FROM PURDEALHDR ") + keyCondition(dealNo)});
    vData->vQuery1.close();
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("SQL Error Reading Target : PURDEALHDR\r") + r.message);
        return failed(QStringLiteral("SQL Error Reading Target : PURDEALHDR : ") + r.message);
    }
    *found = r.state == TableCopy::Read::Rows;
    return true;
}

QStringList stkxb_DeleteDeal(const QString& dealNo) {
    return {QStringLiteral("DELETE FROM PURDEALHDR ") + keyCondition(dealNo),
            QStringLiteral("DELETE FROM PURDEALDET ") + keyCondition(dealNo),
            QStringLiteral("DELETE FROM PURDEALDIS ") + keyCondition(dealNo)};
}

// The branch's copy (when it has one) and head office's deal sheet in one batch.
bool stkxb_CreateDeal(const QString& dealNo, bool found) {
    QStringList batch = found ? stkxb_DeleteDeal(dealNo) : QStringList{};
    batch << TableCopy::insertOf(headerInsert(), vData->rQuery1);
    batch << TableCopy::insertsOf(lineInsert(), vData->rQuery2);
    batch << TableCopy::insertsOf(discountInsert(), vData->rQuery3);
    return CopyShapes::runBatch(batch);
}

// The header alone, in place of the branch's header of the deal (never beside it).
bool stkxb_InsertHeader(const QString& dealNo) {
    TableCopy::Insert ins = headerInsert();
    ins.overrides = {{QStringLiteral("CO"), quote(sCO)},
                     {QStringLiteral("BRANCH"), quote(sBranch)},
                     {QStringLiteral("DEALNO"), quote(dealNo)}};
    return CopyShapes::runBatch({QStringLiteral("DELETE FROM PURDEALHDR ") + keyCondition(dealNo),
                                 TableCopy::insertOf(ins, vData->rQuery1)});
}

// One item line: the trigger's stock code (head office's first line's when the trigger has
// none) and link code; the branch line is replaced in one batch.
bool stkxb_UpdateItem(const QString& dealNo) {
    db::DbQuery& q = vData->rQuery2;
    if (sg_Trim(sTrigStockCode).isEmpty()) {
        q.first();
        sTrigStockCode =
            TableCopy::text(q, QStringLiteral("PURDEALDET"), QStringLiteral("STOCKCODE"));
    }
    const QString itemCondition = keyCondition(dealNo) + QStringLiteral(" AND STOCKCODE = ") +
                                  quote(sTrigStockCode) + QStringLiteral(" AND LINKCODE = ") +
                                  quote(sTrigLinkCode);
    const TableCopy::ReadResult r =
        TableCopy::readRows(q, {QStringLiteral("SELECT * FROM PURDEALDET ") + itemCondition});
    if (r.state != TableCopy::Read::Rows) {
        sg_WriteLog(r.failed()
                        ? QStringLiteral("VEZO ERROR - Reading PURDEALDET : ") + dealNo
                        : tag() + QStringLiteral(" No Source Detail lines found for DealSheet ") +
                              dealNo);
        sg_WriteLog(tag() + QStringLiteral(" Source Item NOT Found : ") + sTrigStockCode);
        return r.failed() ? failed(QStringLiteral("SQL Error Reading PURDEALDET : ") + r.message)
                          : true;
    }
    q.first();
    return CopyShapes::runBatch({QStringLiteral("DELETE FROM PURDEALDET ") + itemCondition,
                                 TableCopy::insertOf(lineInsert(), q)});
}

bool isLineCode(const QString& code) {
    return code == QLatin1String("STKXB1") || code == QLatin1String("STKXB2") ||
           code == QLatin1String("STKXB3");
}

}  // namespace

bool stkxb_Process() {
    const QString dealNo = sTrigDocNo;
    sErrorMsg.clear();
    WorkQueries::Hold hold(QStringLiteral("stkxb_Process"),
                           {&vData->rQuery1, &vData->rQuery2, &vData->rQuery3, &vData->vQuery1});
    // Removing the branch's copy needs nothing of head office: a deal sheet removed there can
    // still be removed here.
    if (sTrigTxTp == QLatin1String("STKXBD")) return CopyShapes::runBatch(stkxb_DeleteDeal(dealNo));

    const Source header = stkxb_GetSourceHeader(dealNo);
    if (header != Source::Rows) return header == Source::None;
    const Source details = stkxb_GetSourceDetails(dealNo);
    if (details != Source::Rows) return details == Source::None;
    bool found = false;
    if (!stkxb_FindTargetData(dealNo, &found)) return false;

    if (sTrigTxTp == QLatin1String("STKXBA")) return stkxb_CreateDeal(dealNo, found);
    if (sTrigTxTp == QLatin1String("STKXBH")) return stkxb_InsertHeader(dealNo);
    if (isLineCode(sTrigTxTp)) return stkxb_UpdateItem(dealNo);
    return true;
}

}  // namespace SysStkDealSheets
