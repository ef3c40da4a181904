#include "stockdocs/SysStkPriceChanges.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <functional>

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/WorkQueries.h"
#include "data/vtSysAudit.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysStkPriceChanges {

int stkxc_PieceSize = 500;

namespace {

const QString kHdr = QStringLiteral("STKPrChgHdr");
const QString kDet = QStringLiteral("STKPrChgDet");

// The working values of one trigger row.
struct Call {
    QString number;  // the price change: the trigger row's DocNo
    QString today, now;
    QString costDate, sellDate;
    qint64 key = 0;  // RecID of the branch header; 0 when the branch has none
};

// The values of a head-office line that the cost and sell steps use.
struct Line {
    qint64 recId = 0;  // head office's
    QString stockCode, linkCode, description1, purchaseItem, dtoUser;
    QString prCode, dealPrCode, expPrCode;
    double oldCostExcl = 0, newCostExcl = 0, newCostIncl = 0;
    double oldSellExcl = 0, newSellExcl = 0, newSellIncl = 0;
    double oldDealExcl = 0, newDealExcl = 0, newDealIncl = 0;
    double oldExpExcl = 0, newExpExcl = 0, newExpIncl = 0;
    qint64 units = 0;
};

// One of the three selling prices of a line.
struct PriceKind {
    QString Line::*priceCode;
    double Line::*newExcl;
    double Line::*newIncl;
    double Line::*oldExcl;
    const char* description;
};
const PriceKind kPriceKinds[] = {
    {&Line::prCode, &Line::newSellExcl, &Line::newSellIncl, &Line::oldSellExcl,
     "Default SellExcl : PrChg : "},
    {&Line::dealPrCode, &Line::newDealExcl, &Line::newDealIncl, &Line::oldDealExcl,
     "Deal SellExcl : PrChg : "},
    {&Line::expPrCode, &Line::newExpExcl, &Line::newExpIncl, &Line::oldExpExcl,
     "Express Sell.Excl : PrChg : "},
};

QString num(double v) { return quote(SqlValues::real(v)); }
QString whole(qint64 v) { return quote(SqlValues::integer(v)); }

// Every read and write is the service's own company and branch, whatever the trigger row's.
QString docCondition(const char* branchWord, const char* numberWord, const Call& c) {
    return QStringLiteral(" WHERE CO = ") + quote(sCO) + QStringLiteral(" AND ") +
           QString::fromLatin1(branchWord) + QStringLiteral(" = ") + quote(sBranch) +
           QStringLiteral(" AND ") + QString::fromLatin1(numberWord) + QStringLiteral(" = ") +
           quote(c.number);
}

// A stock code and link code, as the change and the branch's items name them.
QString packKey(const QString& stockCode, const QString& linkCode) {
    return sg_Trim(stockCode) + QChar(0) + sg_Trim(linkCode);
}

bool fail(const QString& log, const QString& message) {
    sg_WriteLog(log);
    sErrorMsg = SqlValues::cut(message, 200);
    return false;
}

bool stkxc_GetSourceHeader(Call& c) {
    db::DbQuery& q = vData->rQuery1;
    const TableCopy::ReadResult r =
        TableCopy::readRows(q, QStringList(QStringLiteral("SELECT * FROM STKPrChgHdr ") +
                                           docCondition("BRANCH", "PRCHGNO", c)));
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("Error Reading STKPRCHGHDR : CO/Branch : ") + sCO + u'/' +
                    sBranch);
        return fail(QStringLiteral("                      Price Change No : ") + c.number,
                    QStringLiteral("SQL Error Reading STKPrChgHdr : ") + r.message);
    }
    if (r.state == TableCopy::Read::None)
        return fail(u'[' + sTrigTxTp +
                        QStringLiteral("] - Source Price Change Header NOT Found : ") + c.number,
                    QStringLiteral("Source Price Change Header NOT Found : ") + c.number);
    q.first();
    c.costDate = TableCopy::text(q, kHdr, QStringLiteral("DATECOSTUPD"));
    c.sellDate = TableCopy::text(q, kHdr, QStringLiteral("DATESELLUPD"));
    return true;
}

// The lines as numbers and texts, read once; a value that will not convert throws naming the
// column before anything at the branch changes.
QVector<Line> linesOf(db::DbQuery& q) {
    auto t = [&q](const char* col) { return TableCopy::text(q, kDet, QString::fromLatin1(col)); };
    auto r = [&q](const char* col) { return TableCopy::real(q, kDet, QString::fromLatin1(col)); };
    QVector<Line> out;
    out.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        Line l;
        l.recId = TableCopy::integer(q, kDet, QStringLiteral("RecID"));
        l.stockCode = t("StockCode");
        l.linkCode = t("LinkCode");
        l.description1 = t("DESCRIPTION1");
        l.purchaseItem = t("PurchaseItem");
        l.dtoUser = t("DTOUser");
        l.prCode = t("PRCode");
        l.dealPrCode = t("DealPRCode");
        l.expPrCode = t("ExpPRCode");
        l.oldCostExcl = r("OldCostExcl");
        l.newCostExcl = r("NewCostExcl");
        l.newCostIncl = r("NewCostIncl");
        l.oldSellExcl = r("OldSellExcl");
        l.newSellExcl = r("NewSellExcl");
        l.newSellIncl = r("NewSellIncl");
        l.oldDealExcl = r("OldDealExcl");
        l.newDealExcl = r("NewDealExcl");
        l.newDealIncl = r("NewDealIncl");
        l.oldExpExcl = r("OldExpExcl");
        l.newExpExcl = r("NewExpExcl");
        l.newExpIncl = r("NewExpIncl");
        l.units = TableCopy::integer(q, kDet, QStringLiteral("Units"));
        out << l;
    }
    q.first();
    return out;
}

// Hands the head-office lines of the change to `use` a piece at a time, in RecID order, with
// rQuery2 holding the piece's rows, so that a change of any length is held a piece at a time.
// False: a read failed, the change has no lines, or `use` failed (each reported).
bool forEachPiece(const Call& c, const std::function<bool(const QVector<Line>&)>& use) {
    const int size = qMax(1, stkxc_PieceSize);
    QString after;
    for (;;) {
        const TableCopy::ReadResult r = TableCopy::readRows(
            vData->rQuery2,
            QStringList(QStringLiteral("SELECT TOP(%1) * FROM STKPrChgDet ").arg(size) +
                        docCondition("Branch", "PRChgNo", c) + after +
                        QStringLiteral(" ORDER BY RecID")));
        if (r.failed())
            return fail(QStringLiteral("SQL Error Reading STKPRCHGDET : ") + c.number +
                            QStringLiteral(" - ") + r.message,
                        QStringLiteral("SQL Error Reading STKPrChgDet : ") + r.message);
        if (r.state == TableCopy::Read::None) {
            if (!after.isEmpty()) return true;
            return fail(u'[' + sTrigTxTp +
                            QStringLiteral("] No Source Detail lines found for Price Change : ") +
                            c.number,
                        QStringLiteral("No Detail Lines found for Price Change : ") + c.number);
        }
        const QVector<Line> lines = linesOf(vData->rQuery2);
        if (!use(lines)) return false;
        if (lines.size() < size) return true;
        after = QStringLiteral(" AND RecID > ") + QString::number(lines.back().recId);
    }
}

// What the cost step needs of all the lines before it applies the first: the pack sizes the
// change lists, and for each item the line its other pack sizes are re-costed from (the line
// of the fewest units above 0, the first of them on a tie, whatever the order of the lines).
struct Plan {
    QSet<QString> listed;
    struct Choice {
        qint64 recId = 0, units = 0;
    };
    QHash<QString, Choice> recosting;  // by trimmed stock code
};

// Every line read and converted once before anything at the branch changes: a value that
// will not convert throws naming the column.
bool stkxc_GetSourceDetails(const Call& c, Plan& plan) {
    return forEachPiece(c, [&plan](const QVector<Line>& lines) {
        for (const Line& l : lines) {
            plan.listed.insert(packKey(l.stockCode, l.linkCode));
            if (l.purchaseItem != QLatin1String("Y") || sg_Trim(l.linkCode).isEmpty()) continue;
            const QString item = sg_Trim(l.stockCode);
            const auto it = plan.recosting.constFind(item);
            const qint64 best = it == plan.recosting.constEnd() ? 0 : it->units;
            if (it == plan.recosting.constEnd() || (l.units > 0 && (best <= 0 || l.units < best)))
                plan.recosting.insert(item, {l.recId, l.units});
        }
        return true;
    });
}

// Finds the branch header; a read error fails the row (it is never "no header").
bool stkxc_FindTargetData(Call& c) {
    db::DbQuery& q = vData->vQuery1;
    c.key = 0;
    const TableCopy::ReadResult r =
        TableCopy::readRows(q, QStringList(QStringLiteral("SELECT * FROM STKPrChgHdr ") +
                                           docCondition("BRANCH", "PRCHGNO", c)));
    if (r.failed())
        return fail(QStringLiteral("SQL Error Reading : STKPRCHGHDR\r") + r.message,
                    QStringLiteral("SQL Error Reading : STKPrChgHdr : ") + r.message);
    if (r.state == TableCopy::Read::Rows) {
        q.first();
        c.key = TableCopy::integer(q, kHdr, QStringLiteral("RECID"));
    }
    return true;
}

QStringList deletesOf(const Call& c) {
    return {QStringLiteral("DELETE FROM STKPRCHGHDR ") + docCondition("BRANCH", "PRCHGNO", c),
            QStringLiteral("DELETE FROM STKPRCHGDET ") + docCondition("BRANCH", "PRCHGNO", c)};
}

// The deletes and the copy are one batch: a refused insert keeps the branch's earlier copy.
bool stkxc_CreatePriceChange(const Call& c, bool found) {
    BranchBatch batch(stkxc_PieceSize);
    if (found)
        for (const QString& d : deletesOf(c))
            if (!batch.add(d)) return false;
    if (!batch.add(TableCopy::insertOf(headerInsert(), vData->rQuery1))) return false;
    const bool copied = forEachPiece(c, [&batch](const QVector<Line>&) {
        for (const QString& s : TableCopy::insertsOf(lineInsert(), vData->rQuery2))
            if (!batch.add(s)) return false;
        return true;
    });
    return copied && batch.finish();
}

bool stkxc_UpdateHeader(const Call& c) {
    const QString o = quote(QStringLiteral("O"));
    return CopyShapes::runBatch({TableCopy::updateFromRow(
        QStringLiteral("STKPRCHGHDR"), headerInsert().list.cols, vData->rQuery1,
        QStringLiteral("RecID = ") + whole(c.key),
        {QStringLiteral("CO"), QStringLiteral("BRANCH"), QStringLiteral("PRCHGNO"),
         QStringLiteral("ACCOUNT"), QStringLiteral("NAME")},
        {{QStringLiteral("COSTSTATUS"), o}, {QStringLiteral("SELLSTATUS"), o}})});
}

// Is the line's stock code on the branch (any link code)? A read error fails the step.
bool stkxc_FindItem(const Call& c, const Line& l, bool* present) {
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vLoadQuery1,
        {QStringLiteral("SELECT RecID FROM STKMaster "),
         QStringLiteral(" WHERE CO = ") + quote(sCO) + QStringLiteral(" AND Branch = ") +
             quote(sBranch) + QStringLiteral(" AND StockCode = ") + quote(l.stockCode)});
    vData->vLoadQuery1.close();
    if (r.failed())
        return fail(QStringLiteral("SQL Error Reading STKMASTER [Find-Item] : ") + c.number +
                        QStringLiteral(" - ") + r.message,
                    QStringLiteral("SQL Error Reading STKMASTER : ") + r.message);
    *present = r.state == TableCopy::Read::Rows;
    return true;
}

// Hands `use` each line of the change whose item the branch has, a piece at a time; false: a
// read, a look-up or `use` failed.
bool forEachBranchItem(const Call& c, const std::function<bool(const Line&)>& use) {
    return forEachPiece(c, [&](const QVector<Line>& lines) {
        for (const Line& l : lines) {
            bool present = false;
            if (!stkxc_FindItem(c, l, &present)) return false;
            if (present && !use(l)) return false;
        }
        return true;
    });
}

// One audit row of an applied cost or price, cut to the audit row's widths.
bool stkxc_WriteAudit(const Call& c, BranchBatch& batch, const Line& l, const QString& formCode,
                      const QString& account, const QString& fieldName, const QString& fieldDesc,
                      double oldValue, double newValue) {
    vtSysAudit::TSysAudit audit;
    audit.Prepare();
    audit.zCO = sCO;
    audit.zBranch = sBranch;
    audit.zMODCode = QStringLiteral("STK");
    audit.zFormCode = formCode;
    audit.zAccount = account;
    audit.zStockCode = l.stockCode;
    audit.zLinkCode = l.linkCode;
    audit.zDescription1 = l.description1;
    audit.zFieldName = fieldName;
    audit.zFieldDesc = fieldDesc;
    audit.zOldValue = oldValue;
    audit.zNewValue = newValue;
    audit.zDTODate = c.today;
    audit.zDTOTime = c.now;
    audit.zDTOUser = QStringLiteral("VORBRSVR");
    audit.zDTOMACID = QStringLiteral("SYSTEM");
    const QString result = audit.GenerateSQL();
    if (result != QLatin1String("0"))
        return fail(u'[' + sTrigTxTp + QStringLiteral("] - Error Writing SysAudit\r") + result,
                    QStringLiteral("Error Writing SysAudit ") + result);
    return batch.add(audit.zReturnSQL);
}

// Every debtor deal of the stock code for the company, whatever its branch; sent once in a
// step however many of its lines name the stock code.
bool stkxc_DeleteDebtorDeals(BranchBatch& batch, QSet<QString>& deleted, const QString& stockCode) {
    if (deleted.contains(stockCode)) return true;
    deleted.insert(stockCode);
    return batch.add(QStringLiteral("DELETE FROM DEBDeals ") + QStringLiteral(" WHERE CO = ") +
                     quote(sCO) + QStringLiteral(" AND StockCode = ") + quote(stockCode));
}

// The item's other pack sizes take the new cost per unit times their own units. The per-unit
// cost is rounded first, so the rounding compounds (6 units at 10: 1.667 a unit, 12 units
// 20.004), as head office's own re-costing does. A pack size the change lists itself keeps the
// cost of its own line.
bool stkxc_UpdatePackCosts(const Call& c, BranchBatch& batch, const Line& l,
                           const QSet<QString>& listed) {
    if (l.units == 0) {
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] Units is 0, pack sizes not re-costed : ") +
                    c.number + QStringLiteral(" - ") + l.stockCode + u'/' + l.linkCode);
        return true;
    }
    db::DbQuery& q = vData->vQuery3;
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, {QStringLiteral("SELECT RecID, StockCode, LinkCode, Units "),
            QStringLiteral(" FROM STKMaster "),
            QStringLiteral(" WHERE CO = ") + quote(sCO) + QStringLiteral(" AND Branch = ") +
                quote(sBranch) + QStringLiteral(" AND StockCode = ") + quote(l.stockCode) +
                QStringLiteral(" ORDER BY Units ")});
    if (r.failed())
        return fail(QStringLiteral("SQL Error Reading STKMaster : ") + c.number +
                        QStringLiteral(" - ") + r.message,
                    QStringLiteral("SQL Error Reading STKMaster : ") + r.message);
    const double unitExcl = sg_RoundTo(3, l.newCostExcl / double(l.units));
    const double unitIncl = sg_RoundTo(3, l.newCostIncl / double(l.units));
    const QString table = QStringLiteral("STKMaster");
    for (q.first(); !q.eof(); q.next()) {
        if (listed.contains(packKey(TableCopy::text(q, table, QStringLiteral("StockCode")),
                                    TableCopy::text(q, table, QStringLiteral("LinkCode")))))
            continue;  // the item itself, or a pack size with a line of its own
        const double units = double(TableCopy::integer(q, table, QStringLiteral("Units")));
        if (!batch.add(QStringLiteral("UPDATE STKMaster SET ") + QStringLiteral(" BuyCostExcl = ") +
                       num(sg_RoundTo(3, units * unitExcl)) + u',' +
                       QStringLiteral(" BuyCostIncl = ") + num(sg_RoundTo(3, units * unitIncl)) +
                       QStringLiteral(" WHERE RecID = ") +
                       whole(TableCopy::integer(q, table, QStringLiteral("RecID"))))) {
            q.close();
            return false;
        }
    }
    q.close();
    return true;
}

QString statusUpdate(const Call& c, const QString& statusSet) {
    return QStringLiteral("UPDATE STKPrChgHdr SET ") + statusSet + quote(QStringLiteral("C")) +
           u',' + QStringLiteral("[DTODate] = ") + quote(c.today) + u',' +
           QStringLiteral("[DTOTime] = ") + quote(c.now) + u',' + QStringLiteral("[DTOUser] = ") +
           quote(QStringLiteral("VORBRSVR")) + u',' + QStringLiteral("[DTOMacID] = ") +
           quote(QStringLiteral("SYSTEM")) + QStringLiteral(" WHERE RecID = ") + whole(c.key);
}

// The cost step: the items' buying costs, their audit rows, the pack sizes, the debtor deals of
// the stock codes and the header's cost status, in one batch sent a piece at a time.
bool stkxc_UpdateCosts(const Call& c, const Plan& plan) {
    BranchBatch batch(stkxc_PieceSize);
    QSet<QString> deals;
    const bool applied = forEachBranchItem(c, [&](const Line& l) {
        if (l.purchaseItem != QLatin1String("Y")) return true;
        if (!batch.add(QStringLiteral("UPDATE STKMaster SET ") + QStringLiteral("BuyCostExcl = ") +
                       num(l.newCostExcl) + u',' + QStringLiteral("BuyCostIncl = ") +
                       num(l.newCostIncl) + QStringLiteral(" WHERE CO = ") + quote(sCO) +
                       QStringLiteral(" AND Branch = ") + quote(sBranch) +
                       QStringLiteral(" AND StockCode = ") + quote(l.stockCode) +
                       QStringLiteral(" AND LinkCode = ") + quote(l.linkCode)))
            return false;
        if (!stkxc_WriteAudit(c, batch, l, QStringLiteral("STKMSU"), l.prCode,
                              QStringLiteral("BUYCOSTEXCL"),
                              QStringLiteral("Buying Cost Excl : PrChg : ") + c.number,
                              l.oldCostExcl, l.newCostExcl))
            return false;
        const auto choice = plan.recosting.constFind(sg_Trim(l.stockCode));
        if (choice != plan.recosting.constEnd() && choice->recId == l.recId &&
            !stkxc_UpdatePackCosts(c, batch, l, plan.listed))
            return false;
        if (!stkxc_DeleteDebtorDeals(batch, deals, l.stockCode)) return false;
        return true;
    });
    return applied && batch.add(statusUpdate(c, QStringLiteral("[CostStatus] = "))) &&
           batch.finish();
}

// Markup on cost and gross profit on the selling price, in percent to 2 decimals.
double markup(double diff, double cost) {
    return diff == 0 || cost == 0 ? 0 : sg_RoundTo(2, diff / cost * 100);
}
double grossProfit(double diff, double sell) {
    return diff == 0 || sell == 0 ? 0 : sg_RoundTo(2, diff / sell * 100);
}

bool stkxc_WritePrice(const Call& c, BranchBatch& batch, QSet<QString>& deals, const Line& l,
                      const PriceKind& k) {
    const QString code = l.*k.priceCode;
    const double excl = l.*k.newExcl, incl = l.*k.newIncl;
    const QString description = QString::fromLatin1(k.description) + c.number + u'[' + code + u']';
    const double diff = excl - l.newCostExcl;
    const QString mup = num(markup(diff, l.newCostExcl)), gp = num(grossProfit(diff, excl));
    const QString where = QStringLiteral(" WHERE CO = ") + quote(sCO) +
                          QStringLiteral(" AND Branch = ") + quote(sBranch) +
                          QStringLiteral(" AND StockCode = ") + quote(l.stockCode) +
                          QStringLiteral(" AND LinkCode = ") + quote(l.linkCode) +
                          QStringLiteral(" AND PriceCode = ") + quote(code);
    const QString zero = quote(QStringLiteral("0"));
    const QStringList values = {quote(sCO),
                                quote(sBranch),
                                quote(l.stockCode),
                                quote(l.linkCode),
                                quote(code),
                                quote(description),
                                quote(c.today),
                                quote(QString()),
                                num(excl),
                                num(incl),
                                mup,
                                gp,
                                zero,
                                zero,
                                zero,
                                zero,
                                zero,
                                quote(QStringLiteral(" ")),
                                zero,
                                zero,
                                zero,
                                quote(c.today),
                                quote(c.now),
                                quote(l.dtoUser),
                                quote(QStringLiteral("SYSTEM")),
                                quote(sProgramVersion)};
    if (!batch.add(CopyShapes::upsert(
            {.exists = QStringLiteral("SELECT RECID FROM STKPrice"),
             .where = where,
             .update = QStringLiteral("UPDATE STKPRICE SET "),
             .sets = QStringLiteral("[Excl] = ") + num(excl) + QStringLiteral(",[Incl] = ") +
                     num(incl) + QStringLiteral(",[Mup] = ") + mup + QStringLiteral(",[Gp] = ") +
                     gp + QStringLiteral(",[DTODate] = ") + quote(c.today) +
                     QStringLiteral(",[DTOTime] = ") + quote(c.now) +
                     QStringLiteral(",[DTOUser] = ") + quote(l.dtoUser) +
                     QStringLiteral(",[DTOMacID] = ") + quote(QStringLiteral("SYSTEM")) +
                     QStringLiteral(",[Version] = ") + quote(sProgramVersion),
             .insert = QStringLiteral("INSERT INTO STKPRICE ( "
                                      "[CO], [Branch], [StockCode], [LinkCode], [PriceCode], "
                                      "[Description], [FromDate], [ToDate], [Excl], [Incl], [MUP], "
                                      "[GP], [DiscP], [DiscV], [MaxDiscP], [MaxDiscV], [MinGP], "
                                      "[PriceRule], [Rounding], [DefaultMUP], [DefaultGP], "
                                      "[DTODate], [DTOTime], [DTOUser], [DTOMacID], [Version]") +
                       QStringLiteral(" ) VALUES ( ") + values.join(u',') + u')'})) ||
        !stkxc_DeleteDebtorDeals(batch, deals, l.stockCode))
        return false;
    return stkxc_WriteAudit(c, batch, l, QStringLiteral("."), code, QStringLiteral("SELLEXCL"),
                            description, l.*k.oldExcl, excl);
}

// The sell step: the three selling prices of every line whose item the branch has, their
// audit rows, the debtor deals of the stock codes and the header's sell status, in one batch
// sent a piece at a time.
bool stkxc_UpdateSellPrices(const Call& c) {
    BranchBatch batch(stkxc_PieceSize);
    QSet<QString> deals;
    const bool applied = forEachBranchItem(c, [&](const Line& l) {
        for (const PriceKind& k : kPriceKinds)
            if (!stkxc_WritePrice(c, batch, deals, l, k)) return false;
        return true;
    });
    return applied && batch.add(statusUpdate(c, QStringLiteral(" SellStatus = "))) &&
           batch.finish();
}

// A step is due when its date is not after today; a blank date is due.
bool due(const QString& date, const QString& today) { return date.compare(today) <= 0; }

}  // namespace

const TableCopy::Insert& headerInsert() {
    static const TableCopy::Insert ins{
        kHdr,
        QStringLiteral("INSERT INTO STKPRCHGHDR("),
        TableCopy::columnList(QStringLiteral(
            "CO, BRANCH, PRCHGNO, DESCRIPTION, ACCOUNT, NAME, DATECOSTUPD, DATESELLUPD, "
            "COSTSTATUS, SELLSTATUS, DTODATE, DTOTIME, DTOUSER, DTOMACID, DEBCOMPANY, DEBBRANCH ")),
        false,
        QStringLiteral(") VALUES ( "),
        // A new copy is open until its steps are applied.
        {{QStringLiteral("COSTSTATUS"), quote(QStringLiteral("O"))},
         {QStringLiteral("SELLSTATUS"), quote(QStringLiteral("O"))}}};
    return ins;
}

const TableCopy::Insert& lineInsert() {
    static const TableCopy::Insert ins{
        kDet, QStringLiteral("INSERT INTO STKPRChgDet ( "),
        TableCopy::columnList(
            QStringLiteral(
                "[CO], [Branch], [PRChgNo], [Account], [StockCode], [LinkCode], [Description1], "
                "[OldCostExcl], [NewCostExcl], [OldSellExcl], [NewSellExcl], [PRCode], "
                "[DTODate], [DTOTime], [DTOUser], [DTOMacID], [OlddealExcl], [NewdealExcl], "
                "[DealprCode], [Variant], [OldRebate], [NewRebate], [OldCostIncl], "
                "[NewCostIncl], [OldsellIncl], [NewsellIncl], [OlddealIncl], [NewdealIncl], "
                "[VATCode], [VATRate], [Units], [Purchaseitem], [ExpprCode], [OldexpExcl], "
                "[OldexpIncl], [NewexpExcl], [NewexpIncl]"),
            {.integers = {"Units"},
             .reals = {"OldCostExcl", "NewCostExcl", "OldSellExcl", "NewSellExcl", "OlddealExcl",
                       "NewdealExcl", "OldRebate", "NewRebate", "OldCostIncl", "NewCostIncl",
                       "OldsellIncl", "NewsellIncl", "OlddealIncl", "NewdealIncl", "VATRate",
                       "OldexpExcl", "OldexpIncl", "NewexpExcl", "NewexpIncl"}}),
        false};
    return ins;
}

bool stkxc_Process() {
    Call c;
    c.number = sTrigDocNo;
    c.today = sg_GetDate(0);
    c.now = sg_GetTime();
    sErrorMsg.clear();
    WorkQueries::Hold hold(
        QStringLiteral("stkxc_Process"),
        {&vData->rQuery1, &vData->rQuery2, &vData->vQuery1, &vData->vQuery3, &vData->vLoadQuery1});

    // Removing the branch copy needs nothing of head office: a price change removed there can
    // still be removed here.
    if (sTrigTxTp == QLatin1String("STKXCD")) return CopyShapes::runBatch(deletesOf(c));

    Plan plan;
    if (!stkxc_GetSourceHeader(c) || !stkxc_GetSourceDetails(c, plan)) return false;
    if (!stkxc_FindTargetData(c)) return false;

    if (sTrigTxTp == QLatin1String("STKXCA")) {
        if (!stkxc_CreatePriceChange(c, c.key != 0)) return false;
        // The status updates name the header just copied.
        if (!stkxc_FindTargetData(c)) return false;
    } else if (sTrigTxTp == QLatin1String("STKXCH")) {
        if (!stkxc_UpdateHeader(c)) return false;
    }
    // Costs before selling prices; a failed cost batch applies no prices.
    if (due(c.costDate, c.today) && !stkxc_UpdateCosts(c, plan)) return false;
    if (due(c.sellDate, c.today) && !stkxc_UpdateSellPrices(c)) return false;
    return true;
}

}  // namespace SysStkPriceChanges
