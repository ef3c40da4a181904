#include "stockdocs/SysStkDealSheets.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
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

// A deal sheet and a supplier deal of one account and number are one deal in the same header
// and line tables: the copy carries the supplier deal's columns too, so it blanks none of them.
const TableCopy::Insert& headerInsert() {
    static const TableCopy::Insert ins =
        dealInsert("PURDEALHDR",
                   "CO,BRANCH,ACCOUNT,NAME,SUBACCOUNT,DEALNO,DESCRIPTION,FROMDATE,TODATE,PRCHGNO,"
                   "DTODATE,DTOTIME,DTOUSER,DTOMACID,STATUS,NOTES,DEALTYPE");
    return ins;
}
const TableCopy::Insert& lineInsert() {
    static const TableCopy::Insert ins = dealInsert(
        "PURDEALDET",
        "CO,BRANCH,ACCOUNT,SUBACCOUNT,DEALNO,STOCKCODE,LINKCODE,DESCRIPTION1,DESCRIPTION2,"
        "SUPPCODE,UNITS,PACKCASE,COSTEXCL,COSTINCL,FREESTOCKCODE,FREELINKCODE,FREEQUANTITY,"
        "FREEPERQTY,DTODATE,DTOTIME,DTOUSER,DTOMACID,DISCOUNT,DISCTYPE,MINBUY,FREEDESCRIPTION1,"
        "SELLEXCL,BARCODE,FREEDESCRIPTION2,SELLINCL,SEQNO,FROMDATE,TODATE,REBATECODE,DESCRIPTION,"
        "REBATEPERC,REBATEVALUE,APPLYTOCOST,FACTORTOSELL,PRODUCT,DEPARTMENT,VARIANT,CATEGORY0,"
        "CATEGORY1,CATEGORY2,CATEGORY3,CATEGORY4,NOTES,REBATETYPE");
    return ins;
}
const TableCopy::Insert& discountInsert() {
    static const TableCopy::Insert ins =
        dealInsert("PURDEALDIS",
                   "CO,BRANCH,ACCOUNT,SUBACCOUNT,DEALNO,STOCKCODE,LINKCODE,SEQUENCE,DESCRIPTION,"
                   "DISCMETHOD,DISCTYPE,DISCOUNT,DISCCODE,DTODATE,DTOTIME,DTOUSER,DTOMACID");
    return ins;
}

// The deal sheet of the service's own company and branch: its supplier account and number.
struct Deal {
    QString account, number;
};

QString keyCondition(const Deal& d) {
    return QStringLiteral(" WHERE CO = ") + quote(sCO) + QStringLiteral(" AND BRANCH = ") +
           quote(sBranch) + QStringLiteral(" AND ACCOUNT = ") + quote(d.account) +
           QStringLiteral(" AND DEALNO = ") + quote(d.number);
}

QString tag() { return u'[' + sTrigTxTp + u']'; }

bool failed(const QString& message) {
    sErrorMsg = SqlValues::cut(message, 200);
    return false;
}

// Where a read stands: rows, none (logged, nothing to do) or failed (logged, the row fails).
enum class Source { Rows, None, Failed };

// The deal sheet's account: the trigger row's, or else that of head office's header of the
// number. Another account's deal of the same number (a supplier deal) is never touched.
Source stkxb_GetSourceHeader(Deal& d) {
    QString condition = QStringLiteral(" WHERE CO = ") + quote(sCO) +
                        QStringLiteral(" AND BRANCH = ") + quote(sBranch) +
                        QStringLiteral(" AND DEALNO = ") + quote(d.number);
    if (!d.account.isEmpty()) condition += QStringLiteral(" AND ACCOUNT = ") + quote(d.account);
    db::DbQuery& q = vData->rQuery1;
    const TableCopy::ReadResult r =
        TableCopy::readRows(q, {QStringLiteral("SELECT * FROM PURDEALHDR ") + condition});
    if (r.failed())
        sg_WriteLog(QStringLiteral("SQL Error Reading Source Table : PURDEALHDR : ") + r.message);
    if (r.state == TableCopy::Read::Rows) {
        if (!d.account.isEmpty()) return Source::Rows;
        QStringList accounts;
        for (q.first(); !q.eof(); q.next()) {
            const QString a =
                TableCopy::text(q, QStringLiteral("PURDEALHDR"), QStringLiteral("ACCOUNT"));
            if (!accounts.contains(a)) accounts << a;
        }
        q.first();
        if (accounts.size() == 1) {
            d.account = accounts.first();
            return Source::Rows;
        }
        sg_WriteLog(tag() + QStringLiteral(" - Deal Sheet ") + d.number +
                    QStringLiteral(" is held for more than one account (") +
                    accounts.join(QStringLiteral(", ")) +
                    QStringLiteral(") and the trigger row names none: nothing changed"));
        failed(QStringLiteral("Deal Sheet account not known : ") + d.number);
        return Source::Failed;
    }
    sg_WriteLog(tag() + QStringLiteral(" - Source Deal Sheet Header NOT Found : ") + d.number);
    if (r.failed()) failed(QStringLiteral("SQL Error Reading PURDEALHDR : ") + r.message);
    return r.failed() ? Source::Failed : Source::None;
}

Source stkxb_GetSourceDetails(const Deal& d) {
    const TableCopy::ReadResult lines = TableCopy::readRows(
        vData->rQuery2, {QStringLiteral("SELECT * FROM PURDEALDET ") + keyCondition(d)});
    TableCopy::ReadResult discounts;
    if (lines.failed()) {
        sg_WriteLog(QStringLiteral("VEZO ERROR - Reading PURDEALDET : ") + d.number);
        failed(QStringLiteral("SQL Error Reading PURDEALDET : ") + lines.message);
    } else if (lines.state == TableCopy::Read::None) {
        sg_WriteLog(tag() + QStringLiteral(" No Source Detail lines found for Deal : ") + d.number);
    } else {
        discounts = TableCopy::readRows(
            vData->rQuery3, {QStringLiteral("SELECT * FROM PURDEALDIS ") + keyCondition(d)});
        if (discounts.failed()) {
            sg_WriteLog(QStringLiteral("VEZO ERROR - Reading PURDEALDIS : ") + d.number);
            failed(QStringLiteral("SQL Error Reading PURDEALDIS : ") + discounts.message);
        }
    }
    if (lines.state == TableCopy::Read::Rows && !discounts.failed()) return Source::Rows;
    sg_WriteLog(tag() + QStringLiteral(" - Source Deal Sheet Details NOT Found : ") + d.number);
    return lines.failed() || discounts.failed() ? Source::Failed : Source::None;
}

// A branch header that cannot be read fails the row: it is never taken for "not there".
bool stkxb_FindTargetData(const Deal& d) {
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vQuery1, {QStringLiteral("SELECT * FROM PURDEALHDR ") + keyCondition(d)});
    vData->vQuery1.close();
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("SQL Error Reading Target : PURDEALHDR\r") + r.message);
        return failed(QStringLiteral("SQL Error Reading Target : PURDEALHDR : ") + r.message);
    }
    return true;
}

QStringList stkxb_DeleteDeal(const Deal& d) {
    return {QStringLiteral("DELETE FROM PURDEALHDR ") + keyCondition(d),
            QStringLiteral("DELETE FROM PURDEALDET ") + keyCondition(d),
            QStringLiteral("DELETE FROM PURDEALDIS ") + keyCondition(d)};
}

// Whatever the branch holds of the deal sheet (a header, or lines left without one) goes in the
// batch that brings head office's, so nothing is left behind or doubled.
bool stkxb_CreateDeal(const Deal& d) {
    QStringList batch = stkxb_DeleteDeal(d);
    batch << TableCopy::insertOf(headerInsert(), vData->rQuery1);
    batch << TableCopy::insertsOf(lineInsert(), vData->rQuery2);
    batch << TableCopy::insertsOf(discountInsert(), vData->rQuery3);
    return CopyShapes::runBatch(batch);
}

// The header alone, in place of the branch's header of the deal (never beside it).
bool stkxb_InsertHeader(const Deal& d) {
    TableCopy::Insert ins = headerInsert();
    ins.overrides = {{QStringLiteral("CO"), quote(sCO)},
                     {QStringLiteral("BRANCH"), quote(sBranch)},
                     {QStringLiteral("DEALNO"), quote(d.number)}};
    return CopyShapes::runBatch({QStringLiteral("DELETE FROM PURDEALHDR ") + keyCondition(d),
                                 TableCopy::insertOf(ins, vData->rQuery1)});
}

// One item's lines: the trigger's stock code (head office's first line's when the trigger has
// none) and link code. An item may have several lines in one deal (periods, quantity breaks):
// every head-office line of it replaces the branch's, in one batch.
bool stkxb_UpdateItem(const Deal& d) {
    db::DbQuery& q = vData->rQuery2;
    if (sg_Trim(sTrigStockCode).isEmpty()) {
        q.first();
        sTrigStockCode =
            TableCopy::text(q, QStringLiteral("PURDEALDET"), QStringLiteral("STOCKCODE"));
    }
    const QString itemCondition = keyCondition(d) + QStringLiteral(" AND STOCKCODE = ") +
                                  quote(sTrigStockCode) + QStringLiteral(" AND LINKCODE = ") +
                                  quote(sTrigLinkCode);
    const TableCopy::ReadResult r =
        TableCopy::readRows(q, {QStringLiteral("SELECT * FROM PURDEALDET ") + itemCondition});
    if (r.state != TableCopy::Read::Rows) {
        sg_WriteLog(r.failed()
                        ? QStringLiteral("VEZO ERROR - Reading PURDEALDET : ") + d.number
                        : tag() + QStringLiteral(" No Source Detail lines found for DealSheet ") +
                              d.number);
        sg_WriteLog(tag() + QStringLiteral(" Source Item NOT Found : ") + sTrigStockCode);
        return r.failed() ? failed(QStringLiteral("SQL Error Reading PURDEALDET : ") + r.message)
                          : true;
    }
    return CopyShapes::runBatch(
        QStringList{QStringLiteral("DELETE FROM PURDEALDET ") + itemCondition}
        << TableCopy::insertsOf(lineInsert(), q));
}

// "STKXBD": the deal sheet of the trigger row's account, whether or not head office still has
// it. Head office's header cannot name the account here: the deal sheet is usually gone there,
// and a header of that number may be another account's deal. Without an account nothing is
// removed and the row fails.
bool stkxb_Remove(const Deal& d) {
    if (d.account.isEmpty()) {
        sg_WriteLog(tag() + QStringLiteral(" - Deal Sheet account not known, nothing removed : ") +
                    d.number);
        return failed(QStringLiteral("Deal Sheet account not known : ") + d.number);
    }
    return CopyShapes::runBatch(stkxb_DeleteDeal(d));
}

bool isLineCode(const QString& code) {
    return code == QLatin1String("STKXB1") || code == QLatin1String("STKXB2") ||
           code == QLatin1String("STKXB3");
}

}  // namespace

bool stkxb_Process() {
    Deal d{sg_Trim(sTrigAccount).isEmpty() ? QString() : sTrigAccount, sTrigDocNo};
    sErrorMsg.clear();
    WorkQueries::Hold hold(QStringLiteral("stkxb_Process"),
                           {&vData->rQuery1, &vData->rQuery2, &vData->rQuery3, &vData->vQuery1});
    if (sTrigTxTp == QLatin1String("STKXBD")) return stkxb_Remove(d);

    const Source header = stkxb_GetSourceHeader(d);
    if (header != Source::Rows) return header == Source::None;
    const Source details = stkxb_GetSourceDetails(d);
    if (details != Source::Rows) return details == Source::None;
    if (!stkxb_FindTargetData(d)) return false;

    if (sTrigTxTp == QLatin1String("STKXBA")) return stkxb_CreateDeal(d);
    if (sTrigTxTp == QLatin1String("STKXBH")) return stkxb_InsertHeader(d);
    if (isLineCode(sTrigTxTp)) return stkxb_UpdateItem(d);
    return true;
}

}  // namespace SysStkDealSheets
