#include "stockdocs/SysStkPriceChanges.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <functional>
#include <iterator>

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
using db::Shaped;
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

QString whole(qint64 v) { return quote(SqlValues::integer(v)); }

// The statements of the lines go to the branch as shapes with their values; their text is the
// same as the values written into it.
Shaped& num(Shaped& s, double v) { return s.text(SqlValues::real(v)); }
Shaped& whole(Shaped& s, qint64 v) { return s.text(SqlValues::integer(v)); }

// " WHERE CO = '..' AND Branch = '..' AND StockCode = '..' AND LinkCode = '..'" of a line's item.
Shaped& itemWhere(Shaped& s, const Line& l) {
    return s.sql(u" WHERE CO = ")
        .text(sCO)
        .sql(u" AND Branch = ")
        .text(sBranch)
        .sql(u" AND StockCode = ")
        .text(l.stockCode)
        .sql(u" AND LinkCode = ")
        .text(l.linkCode);
}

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

// A line as the steps weigh it against the others of its stock code.
struct Mark {
    qint64 recId = 0, units = 0;
    QString stockCode, linkCode, purchaseItem;
};

// Does head office's comparison of texts (letter case and blanks after it ignored) find the
// stock code by its trimmed text? Not when blanks or control characters lead, or control
// characters end it.
bool foundTrimmed(const QString& code) {
    qsizetype e = code.size();
    while (e > 0 && code[e - 1] == u' ') --e;
    return e == 0 || (code[0].unicode() > 32 && code[e - 1].unicode() > 32);
}

size_t codeHash(const QString& stockCode) { return qHash(sg_Trim(stockCode), size_t(0)); }

// What the steps keep of the whole change: the hashes of the trimmed stock codes that more than
// one line has, and the lines whose stock codes a look-up by the trimmed code would miss (none,
// as head office writes its codes). What a step needs of the other lines of a code it reads
// beside each piece, so a change of any length is held a piece at a time.
struct Plan {
    std::vector<size_t> shared;  // sorted
    QVector<Mark> odd;
    bool isShared(const QString& stockCode) const {
        return std::binary_search(shared.begin(), shared.end(), codeHash(stockCode));
    }
};

// Every line read and converted once before anything at the branch changes: a value that
// will not convert throws naming the column.
bool stkxc_GetSourceDetails(const Call& c, Plan& plan) {
    std::vector<size_t> codes;
    const bool read = forEachPiece(c, [&](const QVector<Line>& lines) {
        for (const Line& l : lines) {
            codes.push_back(codeHash(l.stockCode));
            if (!foundTrimmed(l.stockCode))
                plan.odd << Mark{l.recId, l.units, l.stockCode, l.linkCode, l.purchaseItem};
        }
        return true;
    });
    std::sort(codes.begin(), codes.end());
    for (size_t i = 1; i < codes.size(); ++i)
        if (codes[i] == codes[i - 1] && (plan.shared.empty() || plan.shared.back() != codes[i]))
            plan.shared.push_back(codes[i]);
    return read;
}

// What a step needs of the lines, anywhere in the change, that share a stock code with the lines
// of one piece.
struct Beside {
    // The pack sizes the change lists, by pack key.
    QSet<QString> listed;
    // For each item (by trimmed stock code) the line its other pack sizes are re-costed from: the
    // line of the fewest units above 0, the first of them on a tie, whatever the order of the
    // lines.
    struct Choice {
        qint64 recId = 0, units = 0;
    };
    QHash<QString, Choice> recosting;
    // The first line of each stock code (as written) that sends the code's debtor deals; the
    // cost step counts purchase items only.
    QHash<QString, qint64> firstOfCode;
};

// The lines of the change whose trimmed stock codes are `codes`, read at head office in one
// look-up; head office's comparison also finds the codes' other letter cases.
bool stkxc_ReadCodes(const Call& c, const QStringList& codes, QVector<Mark>& out) {
    QString in;
    for (const QString& code : codes) {
        if (!in.isEmpty()) in += u',';
        SqlValues::appendQuoted(in, code);
    }
    db::DbQuery q(&vData->RemoteDB, QStringLiteral("stkxc_ReadCodes"));
    const TableCopy::ReadResult r = TableCopy::readRows(
        q,
        QStringList(QStringLiteral("SELECT RecID, StockCode, LinkCode, Units, PurchaseItem FROM "
                                   "STKPrChgDet ") +
                    docCondition("Branch", "PRChgNo", c) + QStringLiteral(" AND StockCode IN (") +
                    in + QStringLiteral(") ORDER BY RecID")));
    if (r.failed())
        return fail(QStringLiteral("SQL Error Reading STKPRCHGDET : ") + c.number +
                        QStringLiteral(" - ") + r.message,
                    QStringLiteral("SQL Error Reading STKPrChgDet : ") + r.message);
    for (q.first(); !q.eof(); q.next())
        out << Mark{TableCopy::integer(q, kDet, QStringLiteral("RecID")),
                    TableCopy::integer(q, kDet, QStringLiteral("Units")),
                    TableCopy::text(q, kDet, QStringLiteral("StockCode")),
                    TableCopy::text(q, kDet, QStringLiteral("LinkCode")),
                    TableCopy::text(q, kDet, QStringLiteral("PurchaseItem"))};
    return true;
}

// What the step needs of the lines beside the piece's: a line whose trimmed code no other line
// has is weighed alone; the lines of the codes that more than one has are read at head office.
bool stkxc_ReadBeside(const Call& c, const Plan& plan, const QVector<Line>& lines, bool costs,
                      Beside& out) {
    QVector<Mark> marks = plan.odd;
    QStringList shared;
    for (const Line& l : lines) {
        marks << Mark{l.recId, l.units, l.stockCode, l.linkCode, l.purchaseItem};
        if (!plan.isShared(l.stockCode)) continue;
        const QString code = sg_Trim(l.stockCode);
        if (!shared.contains(code)) shared << code;
    }
    if (!shared.isEmpty() && !stkxc_ReadCodes(c, shared, marks)) return false;
    std::sort(marks.begin(), marks.end(),
              [](const Mark& a, const Mark& b) { return a.recId < b.recId; });
    qint64 last = 0;
    bool any = false;
    for (const Mark& m : marks) {
        if (any && m.recId == last) continue;  // a line met twice (the piece's, odd or read)
        any = true;
        last = m.recId;
        const bool purchase = m.purchaseItem == QLatin1String("Y");
        if ((purchase || !costs) && !out.firstOfCode.contains(m.stockCode))
            out.firstOfCode.insert(m.stockCode, m.recId);
        if (!costs) continue;  // the sell step needs the deals alone
        out.listed.insert(packKey(m.stockCode, m.linkCode));
        if (!purchase || sg_Trim(m.linkCode).isEmpty()) continue;
        const QString item = sg_Trim(m.stockCode);
        const auto it = out.recosting.constFind(item);
        const qint64 best = it == out.recosting.constEnd() ? 0 : it->units;
        if (it == out.recosting.constEnd() || (m.units > 0 && (best <= 0 || m.units < best)))
            out.recosting.insert(item, {m.recId, m.units});
    }
    return true;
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
    const bool copied = forEachPiece(c, [&](const QVector<Line>&) {
        db::DbQuery& rows = vData->rQuery2;
        for (rows.first(); !rows.eof(); rows.next())
            if (!batch.add(TableCopy::shapedInsertOf(lineInsert(), rows))) return false;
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

// Hands `use` each line of the change whose item the branch has, a piece at a time, with what
// the step needs of the lines beside it; false: a read, a look-up or `use` failed.
bool forEachBranchItem(const Call& c, const Plan& plan, bool costs,
                       const std::function<bool(const Line&, const Beside&)>& use) {
    return forEachPiece(c, [&](const QVector<Line>& lines) {
        Beside beside;
        if (!stkxc_ReadBeside(c, plan, lines, costs, beside)) return false;
        for (const Line& l : lines) {
            bool present = false;
            if (!stkxc_FindItem(c, l, &present)) return false;
            if (present && !use(l, beside)) return false;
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
    Shaped sql;
    const QString result = audit.GenerateSQL(sql);
    if (result != QLatin1String("0"))
        return fail(u'[' + sTrigTxTp + QStringLiteral("] - Error Writing SysAudit\r") + result,
                    QStringLiteral("Error Writing SysAudit ") + result);
    return batch.add(std::move(sql));
}

// Every debtor deal of the stock code for the company, whatever its branch; sent once in a
// step however many of its lines name the stock code: by the first of them.
bool stkxc_DeleteDebtorDeals(BranchBatch& batch, const Beside& beside, const Line& l) {
    if (beside.firstOfCode.value(l.stockCode, -1) != l.recId) return true;
    Shaped sql(u"DELETE FROM DEBDeals  WHERE CO = ");
    sql.text(sCO).sql(u" AND StockCode = ").text(l.stockCode);
    return batch.add(std::move(sql));
}

// The item's other pack sizes take the new cost per unit times their own units. The per-unit
// cost is rounded first, so the rounding compounds (6 units at 10: 1.667 a unit, 12 units
// 20.004), as head office's own re-costing does. A pack size the change lists itself keeps the
// cost of its own line.
bool stkxc_UpdatePackCosts(const Call& c, const Plan& plan, BranchBatch& batch, const Line& l,
                           const Beside& beside) {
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
        const QString stock = TableCopy::text(q, table, QStringLiteral("StockCode"));
        const QString key = packKey(stock, TableCopy::text(q, table, QStringLiteral("LinkCode")));
        bool listed = beside.listed.contains(key);
        if (!listed && sg_Trim(stock) != sg_Trim(l.stockCode)) {
            // The branch spells the code otherwise: its lines may stand anywhere in the change.
            QVector<Mark> marks = plan.odd;
            if (!stkxc_ReadCodes(c, {sg_Trim(stock)}, marks)) {
                q.close();
                return false;
            }
            listed = std::any_of(marks.cbegin(), marks.cend(), [&](const Mark& m) {
                return packKey(m.stockCode, m.linkCode) == key;
            });
        }
        if (listed) continue;  // the item itself, or a pack size with a line of its own
        const double units = double(TableCopy::integer(q, table, QStringLiteral("Units")));
        Shaped sql(u"UPDATE STKMaster SET  BuyCostExcl = ");
        num(sql, sg_RoundTo(3, units * unitExcl)).sql(u", BuyCostIncl = ");
        num(sql, sg_RoundTo(3, units * unitIncl)).sql(u" WHERE RecID = ");
        whole(sql, TableCopy::integer(q, table, QStringLiteral("RecID")));
        if (!batch.add(std::move(sql))) {
            q.close();
            return false;
        }
    }
    q.close();
    return true;
}

Shaped statusUpdate(const Call& c, QStringView statusSet) {
    Shaped s(u"UPDATE STKPrChgHdr SET ");
    s.sql(statusSet)
        .text(QStringLiteral("C"))
        .sql(u",[DTODate] = ")
        .text(c.today)
        .sql(u",[DTOTime] = ")
        .text(c.now)
        .sql(u",[DTOUser] = ")
        .text(QStringLiteral("VORBRSVR"))
        .sql(u",[DTOMacID] = ")
        .text(QStringLiteral("SYSTEM"))
        .sql(u" WHERE RecID = ");
    whole(s, c.key);
    return s;
}

// The cost step: the items' buying costs, their audit rows, the pack sizes, the debtor deals of
// the stock codes and the header's cost status, in one batch sent a piece at a time.
bool stkxc_UpdateCosts(const Call& c, const Plan& plan) {
    BranchBatch batch(stkxc_PieceSize);
    const bool applied = forEachBranchItem(c, plan, true, [&](const Line& l, const Beside& beside) {
        if (l.purchaseItem != QLatin1String("Y")) return true;
        Shaped cost(u"UPDATE STKMaster SET BuyCostExcl = ");
        num(cost, l.newCostExcl).sql(u",BuyCostIncl = ");
        num(cost, l.newCostIncl);
        if (!batch.add(std::move(itemWhere(cost, l)))) return false;
        if (!stkxc_WriteAudit(c, batch, l, QStringLiteral("STKMSU"), l.prCode,
                              QStringLiteral("BUYCOSTEXCL"),
                              QStringLiteral("Buying Cost Excl : PrChg : ") + c.number,
                              l.oldCostExcl, l.newCostExcl))
            return false;
        const auto choice = beside.recosting.constFind(sg_Trim(l.stockCode));
        if (choice != beside.recosting.constEnd() && choice->recId == l.recId &&
            !stkxc_UpdatePackCosts(c, plan, batch, l, beside))
            return false;
        return stkxc_DeleteDebtorDeals(batch, beside, l);
    });
    return applied && batch.add(statusUpdate(c, u"[CostStatus] = ")) && batch.finish();
}

// Markup on cost and gross profit on the selling price, in percent to 2 decimals.
double markup(double diff, double cost) {
    return diff == 0 || cost == 0 ? 0 : sg_RoundTo(2, diff / cost * 100);
}
double grossProfit(double diff, double sell) {
    return diff == 0 || sell == 0 ? 0 : sg_RoundTo(2, diff / sell * 100);
}

// `deals`: the line's debtor deals follow this price, when the line is the first of its code.
bool stkxc_WritePrice(const Call& c, BranchBatch& batch, const Beside* deals, const Line& l,
                      const PriceKind& k) {
    const QString code = l.*k.priceCode;
    const double excl = l.*k.newExcl, incl = l.*k.newIncl;
    const QString description = QString::fromLatin1(k.description) + c.number + u'[' + code + u']';
    const double diff = excl - l.newCostExcl;
    const QString mup = SqlValues::real(markup(diff, l.newCostExcl));
    const QString gp = SqlValues::real(grossProfit(diff, excl));
    const QString exclText = SqlValues::real(excl), inclText = SqlValues::real(incl);
    const QString system = QStringLiteral("SYSTEM"), zero = QStringLiteral("0");
    // One statement that updates the branch's price, or else inserts it.
    const auto where = [&](Shaped& s) { itemWhere(s, l).sql(u" AND PriceCode = ").text(code); };
    // The price has no end date and its rule is blank.
    const QString none, blank = QStringLiteral(" ");
    const QString* values[] = {
        &sCO,     &sBranch,        &l.stockCode, &l.linkCode, &code,  &description,
        &c.today, &none,           &exclText,    &inclText,   &mup,   &gp,
        &zero,    &zero,           &zero,        &zero,       &zero,  &blank,
        &zero,    &zero,           &zero,        &c.today,    &c.now, &l.dtoUser,
        &system,  &sProgramVersion};
    Shaped sql;
    sql.reserve(900, 48);
    CopyShapes::writeUpsert(
        sql, u"SELECT RECID FROM STKPrice", where, u"UPDATE STKPRICE SET ",
        [&](Shaped& s) {
            s.sql(u"[Excl] = ")
                .text(exclText)
                .sql(u",[Incl] = ")
                .text(inclText)
                .sql(u",[Mup] = ")
                .text(mup)
                .sql(u",[Gp] = ")
                .text(gp)
                .sql(u",[DTODate] = ")
                .text(c.today)
                .sql(u",[DTOTime] = ")
                .text(c.now)
                .sql(u",[DTOUser] = ")
                .text(l.dtoUser)
                .sql(u",[DTOMacID] = ")
                .text(system)
                .sql(u",[Version] = ")
                .text(sProgramVersion);
        },
        [&](Shaped& s) {
            s.sql(
                u"INSERT INTO STKPRICE ( "
                u"[CO], [Branch], [StockCode], [LinkCode], [PriceCode], "
                u"[Description], [FromDate], [ToDate], [Excl], [Incl], [MUP], "
                u"[GP], [DiscP], [DiscV], [MaxDiscP], [MaxDiscV], [MinGP], "
                u"[PriceRule], [Rounding], [DefaultMUP], [DefaultGP], "
                u"[DTODate], [DTOTime], [DTOUser], [DTOMacID], [Version] ) VALUES ( ");
            for (size_t i = 0; i < std::size(values); ++i) {
                if (i > 0) s.sql(u",");
                s.text(*values[i]);
            }
            s.sql(u")");
        });
    if (!batch.add(std::move(sql)) || (deals && !stkxc_DeleteDebtorDeals(batch, *deals, l)))
        return false;
    return stkxc_WriteAudit(c, batch, l, QStringLiteral("."), code, QStringLiteral("SELLEXCL"),
                            description, l.*k.oldExcl, excl);
}

// The sell step: the three selling prices of every line whose item the branch has, their
// audit rows, the debtor deals of the stock codes and the header's sell status, in one batch
// sent a piece at a time.
bool stkxc_UpdateSellPrices(const Call& c, const Plan& plan) {
    BranchBatch batch(stkxc_PieceSize);
    const bool applied =
        forEachBranchItem(c, plan, false, [&](const Line& l, const Beside& beside) {
            for (const PriceKind& k : kPriceKinds)
                if (!stkxc_WritePrice(c, batch, &k == kPriceKinds ? &beside : nullptr, l, k))
                    return false;
            return true;
        });
    return applied && batch.add(statusUpdate(c, u" SellStatus = ")) && batch.finish();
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
    if (due(c.sellDate, c.today) && !stkxc_UpdateSellPrices(c, plan)) return false;
    return true;
}

}  // namespace SysStkPriceChanges
