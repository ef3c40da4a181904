/*
 * Rolls a kit's costs up from its components and, on request, writes them with the VAT class and
 * re-derived prices. kitc_CalcKitCost resets the shared kitc_Work, then reads the kit, its
 * component list and the standard VAT rate; the extras are worked out before the components are
 * summed, because the sum adds them in. Component costs pass through the sWork globals, one
 * component at a time. Separately, stkms_RangeKitItems queues head office's component rows for the
 * branch and leaves running the batch to its caller.
 */
#include "stock/SysKitCost.h"

#include <cmath>

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "data/vtSysAudit.h"
#include "stock/SysStkSizes.h"

using namespace SysVoz;

namespace SysKitCost {

namespace {

// Working values of the last calculation.
struct TKitCostWork {
    QString StockCode;
    qint64 RecID = 0;
    // The kit's LastCostExcl as read, kept because the audit row needs it after the new costs are
    // worked out.
    double OldLastExcl = 0;
    QString KitFunction;
    // A percentage: 50 halves the running sums at a production row, and 0 means no factor is
    // applied.
    double KitCostFactor = 0;
    double StdVATRate = 0;
    double ExtrasExcl = 0, ExtrasIncl = 0;
    // Total KitQty of the rows marked KitProdItem "Y"; the divisor for KitFunction "3".
    double ProdQty = 0;
    double LastExcl = 0, LastIncl = 0, AvgExcl = 0, AvgIncl = 0, BuyExcl = 0, BuyIncl = 0;
    // Starts as the standard rate and is replaced only when the components' VAT codes are mixed
    // and both average costs are non-zero.
    double CustomVATRate = 0;
    QString VATCode;
    QString ErrorCode = QStringLiteral("0");
    QString ErrorMessage;
};
// Shared by all the steps below and overwritten by the next calculation, so two calculations must
// not overlap.
TKitCostWork kitc_Work;

bool kitc_ReadKitItem();
bool kitc_ReadKitComponents();
void kitc_CalcKitExtras();
bool kitc_SumComponents();
bool kitc_ReadComponentCost(const QString& StockCode, const QString& LinkCode);
bool kitc_WriteKitCost();
bool kitc_UpdateKitPrices(double VATRate);

using SqlValues::quote;
QString num(double v) { return SqlValues::quote(SqlValues::real(v)); }

// Four separate queries, because the kit row and the component list must stay open while each
// component is read, and the kit row is still needed for the extras.
db::DbQuery& kitQuery() { return vData->vQuery8; }
db::DbQuery& componentList() { return vData->vQuery9; }
db::DbQuery& componentQuery() { return vData->vQuery10; }
db::DbQuery& priceQuery() { return vData->vQuery11; }

// False with "SQL Error on Table: <table> :-", a carriage return and the database's text.
bool open(db::DbQuery& qry, const QStringList& lines, const QString& table) {
    const TableCopy::ReadResult r = TableCopy::readRows(qry, lines);
    if (r.failed())
        kitc_Work.ErrorMessage =
            QStringLiteral("SQL Error on Table: ") + table + QStringLiteral(" :-\r") + r.message;
    return !r.failed();
}

// Always returns false, so a caller can record the reason and leave in one statement.
bool failWith(const QString& message) {
    kitc_Work.ErrorCode = QStringLiteral("1");
    kitc_Work.ErrorMessage = message;
    return false;
}

double kitField(const char* name) {
    return kitQuery().fieldByName(QString::fromLatin1(name)).asFloat();
}

// The StockType condition makes a plain stock item come back as no row, which is reported as not
// being a kit. The query stays open, because kitc_CalcKitExtras takes the extra costs and the
// waste percentage from the same row.
bool kitc_ReadKitItem() {
    db::DbQuery& k = kitQuery();
    if (!open(k,
              {QStringLiteral("SELECT RecID, Description1, LastCostExcl, VATCode, KitCostDesc1, "
                              "KitCostDesc2, KitCostDesc3, "),
               QStringLiteral(
                   " KitCost1, KitCost2, KitCost3, KitCostFactor, KitWastePerc, KitFunction "),
               QStringLiteral(" FROM STKMaster WITH (NOLOCK) "),
               QStringLiteral(" WHERE CO = ") + quote(sShareCO),
               QStringLiteral(" AND Branch = ") + quote(sShareSTK),
               QStringLiteral(" AND StockCode = ") + quote(kitc_Work.StockCode),
               QStringLiteral(" AND StockType = ") + quote(QStringLiteral("K"))},
              QStringLiteral("STKMaster"))) {
        kitc_Work.ErrorCode = QStringLiteral("1");
        return false;
    }
    if (k.recordCount() == 0) return failWith(QStringLiteral("Stock Code is NOT A Kit Item"));
    // kitc_WriteKitCost updates by this RecID alone, so the costs go to exactly the row read here.
    kitc_Work.RecID = k.fieldByName(QStringLiteral("RecID")).asInteger();
    kitc_Work.OldLastExcl = kitField("LastCostExcl");
    kitc_Work.KitFunction = k.fieldByName(QStringLiteral("KitFunction")).asString();
    kitc_Work.KitCostFactor = kitField("KitCostFactor");
    return true;
}

// An empty list is a failure: without it a kit with no components would be costed from its extras
// alone.
bool kitc_ReadKitComponents() {
    db::DbQuery& c = componentList();
    if (!open(c,
              {QStringLiteral("SELECT * FROM STKKitMaster WITH (NOLOCK)"),
               QStringLiteral(" WHERE CO = ") + quote(sShareCO),
               QStringLiteral(" AND Branch = ") + quote(sShareSTK),
               QStringLiteral(" AND StockCode = ") + quote(kitc_Work.StockCode)},
              QStringLiteral("STKKitMaster"))) {
        kitc_Work.ErrorCode = QStringLiteral("1");
        return false;
    }
    if (c.recordCount() == 0)
        return failWith(QStringLiteral("NO KIT Details Found for : ") + kitc_Work.StockCode);
    return true;
}

// Adds the three fixed costs and the waste on them. With costs of 10, 5 and 5 and 10 percent
// waste, s is 20, waste is 2 and ExtrasExcl is 22. No VAT is added: ExtrasIncl is the same amount,
// rounded. A zero or negative percentage gives no waste.
void kitc_CalcKitExtras() {
    const double s = kitField("KitCost1") + kitField("KitCost2") + kitField("KitCost3");
    const double wastePerc = kitField("KitWastePerc");
    const double waste = wastePerc > 0 ? sg_RoundTo(2, wastePerc / 100 * s) : 0;
    kitc_Work.ExtrasExcl = s + waste;
    kitc_Work.ExtrasIncl = sg_RoundTo(2, kitc_Work.ExtrasExcl);
}

// Leaves the component's costs and VAT code in the sWork globals, which the caller must use before
// the next component is read. They are cleared first, so that a component with no row cannot
// inherit the costs of the one before it.
bool kitc_ReadComponentCost(const QString& StockCode, const QString& LinkCode) {
    sg_ClearWorkArea(QString());
    db::DbQuery& c = componentQuery();
    // A component the branch lacks counts with no costs; one that cannot be read fails the kit.
    if (!open(
            c,
            {QStringLiteral("SELECT Units, LastCostExcl, LastCostIncl, AvgCostExcl, AvgCostIncl, "),
             QStringLiteral(" BuyCostExcl, BuyCostIncl, RebateLastExcl, RebateAvgExcl, VATCode "),
             QStringLiteral(" FROM STKMaster WITH (NOLOCK) "),
             QStringLiteral(" WHERE CO = ") + quote(sShareCO),
             QStringLiteral(" AND Branch = ") + quote(sShareSTK),
             QStringLiteral(" AND StockCode = ") + quote(StockCode),
             QStringLiteral(" AND LinkCode = ") + quote(LinkCode)},
            QStringLiteral("STKMaster"))) {
        c.close();
        return false;
    }
    if (c.recordCount() == 0) {
        c.close();
        return true;
    }
    auto f = [&c](const char* n) { return c.fieldByName(QString::fromLatin1(n)).asFloat(); };
    sWorkDbl1 = f("LastCostExcl");
    sWorkDbl2 = f("LastCostIncl");
    sWorkDbl3 = f("AvgCostExcl");
    sWorkDbl4 = f("AvgCostIncl");
    sWorkDbl5 = f("BuyCostExcl");
    sWorkDbl6 = f("BuyCostIncl");
    sWorkDbl7 = f("RebateLastExcl");
    sWorkDbl8 = f("RebateAvgExcl");
    sWorkStr1 = c.fieldByName(QStringLiteral("VATCode")).asString();
    sWorkInt1 = int(c.fieldByName(QStringLiteral("Units")).asInteger());
    c.close();
    return true;
}

// Sums quantity times cost for the six cost kinds at once. With a factor of 50, a plain row of 2
// at 10 gives 20; a production row of 1 at 10 makes 30, halved to 15; a second such row makes 25,
// halved to 12.5. The order of the rows therefore changes the result. Any unreadable component
// ends the sum before results are stored.
bool kitc_SumComponents() {
    TKitCostWork& w = kitc_Work;
    double sums[6] = {0, 0, 0, 0, 0, 0};  // last, average, buying cost; each exclusive, inclusive
    w.ProdQty = 0;
    bool mixed = false;
    db::DbQuery& list = componentList();
    for (list.first(); !list.eof(); list.next()) {
        if (!kitc_ReadComponentCost(list.fieldByName(QStringLiteral("KitStockCode")).asString(),
                                    list.fieldByName(QStringLiteral("KitLinkCode")).asString()))
            return false;
        // One component with another code than "S" is enough to have the kit's rate derived from
        // its own sums.
        if (sg_Trim(sWorkStr1) != QLatin1String("S")) mixed = true;
        const double qty = list.fieldByName(QStringLiteral("KitQty")).asFloat();
        const double costs[6] = {sWorkDbl1, sWorkDbl2, sWorkDbl3, sWorkDbl4, sWorkDbl5, sWorkDbl6};
        for (int i = 0; i < 6; ++i) sums[i] += qty * costs[i];
        if (list.fieldByName(QStringLiteral("KitProdItem")).asString() == QLatin1String("Y")) {
            w.ProdQty += qty;
            // The factor covers the rows before the production row too, and applies again at
            // every further production row.
            if (w.KitCostFactor != 0)
                for (double& s : sums) s = sg_RoundTo(5, w.KitCostFactor / 100 * s);
        }
    }
    // Even positions are the exclusive sums and odd ones the inclusive. The extras join after the
    // loop, so the cost factor never reduces them.
    for (int i = 0; i < 6; ++i)
        sums[i] = sg_RoundTo(5, sums[i] + (i % 2 == 0 ? w.ExtrasExcl : w.ExtrasIncl));
    // Turns the total into a cost per produced unit, extras included: 12.5 plus extras of 4 is
    // 16.5, and over a production quantity of 2 that is 8.25. Without a positive production
    // quantity the total stands, which also avoids dividing by zero.
    if (w.KitFunction == QLatin1String("3") && w.ProdQty > 0)
        for (double& s : sums) s = sg_RoundTo(5, s / w.ProdQty);
    w.LastExcl = sums[0];
    w.LastIncl = sums[1];
    w.AvgExcl = sums[2];
    w.AvgIncl = sums[3];
    w.BuyExcl = sums[4];
    w.BuyIncl = sums[5];
    // The effective rate comes from the average costs: 100 exclusive and 107.5 inclusive give 7.5.
    // If either average is zero the standard rate stays, as there is nothing to divide.
    w.CustomVATRate = w.StdVATRate;
    if (mixed && w.AvgIncl != 0 && w.AvgExcl != 0)
        w.CustomVATRate = sg_RoundTo(4, (w.AvgIncl - w.AvgExcl) / w.AvgExcl * 100);
    return true;
}

// Queues the cost update, the audit and any price updates before running buffer 1 once. A failure
// before that point clears the buffer, so a half-built batch cannot be run later.
bool kitc_WriteKitCost() {
    TKitCostWork& w = kitc_Work;
    // The rates are compared by their whole part and the last match wins. With a standard rate of
    // 15, a rate of 15.2 is "S", 0.4 is "Z" and 7.5 stays "C". If the standard rate itself is
    // below 1, a matching kit becomes "S", not "Z".
    w.VATCode = QStringLiteral("C");
    if (std::trunc(w.CustomVATRate) == 0) w.VATCode = QStringLiteral("Z");
    if (std::trunc(w.CustomVATRate) == std::trunc(w.StdVATRate)) w.VATCode = QStringLiteral("S");
    sg_AddSQL(QStringLiteral("UPDATE STKMaster SET ") + QStringLiteral("[VATCode] = ") +
                  quote(w.VATCode) + u',' + QStringLiteral("[CustomVATRate] = ") +
                  num(w.CustomVATRate) + u',' + QStringLiteral(" LastCostExcl = ") +
                  num(w.LastExcl) + u',' + QStringLiteral(" LastCostIncl = ") + num(w.LastIncl) +
                  u',' + QStringLiteral(" AvgCostExcl = ") + num(w.AvgExcl) + u',' +
                  QStringLiteral(" AvgCostIncl = ") + num(w.AvgIncl) + u',' +
                  QStringLiteral(" BuyCostExcl = ") + num(w.BuyExcl) + u',' +
                  QStringLiteral(" BuyCostIncl = ") + num(w.BuyIncl) + u',' +
                  QStringLiteral(" RebateLastExcl = ") + quote(QStringLiteral("0")) + u',' +
                  QStringLiteral(" RebateAvgExcl = ") + quote(QStringLiteral("0")) +
                  QStringLiteral(" WHERE RecID = ") + quote(QString::number(w.RecID)),
              QStringLiteral("NEW"));
    // The audit fields are globals, so they are cleared before being filled. The item named is the
    // trigger's; the kit's own code appears only in the description.
    sg_ClearAudit();
    sAudModCode = QStringLiteral("STK");
    sAudFormCode = QStringLiteral("STKMST");
    sAudStockCode = sTrigStockCode;
    sAudLinkCode = sTrigLinkCode;
    sAudFieldName = QStringLiteral("AvgCostExcl");
    sAudFieldDesc = QStringLiteral("Costs Update from KITS Revaluation (") + w.StockCode + u')';
    sAudOldValue = w.OldLastExcl;
    sAudNewValue = w.LastExcl;
    if (!vtSysAudit::WriteSysAudit()) {
        sg_ClearSQL(1);
        return false;
    }
    // Prices that cannot be read cannot be re-derived: the kit's class and costs wait with them.
    if (w.VATCode == QLatin1String("C") && !kitc_UpdateKitPrices(w.CustomVATRate)) {
        sg_ClearSQL(1);
        return false;
    }
    if (sg_ExecSQL(1)) return true;
    // The database's reason is carried over because kitc_CalcKitCost logs only
    // kitc_Work.ErrorMessage.
    w.ErrorMessage = sErrorMsg;
    return false;
}

// Keeps every inclusive price and works back to the exclusive one, queueing one update per price
// row without running it. At 7.5 percent, an inclusive price of 107.5 gives 100; against an
// average cost of 80 the difference is 20, so the markup is 25 percent of cost and the gross
// profit 20 percent of price. No price rows is a success.
bool kitc_UpdateKitPrices(double VATRate) {
    db::DbQuery& p = priceQuery();
    if (!open(p,
              {QStringLiteral("SELECT * FROM STKPrice WITH (NOLOCK)"),
               QStringLiteral(" WHERE CO = ") + quote(sShareCO),
               QStringLiteral(" AND Branch = ") + quote(sShareSTK),
               QStringLiteral(" AND StockCode = ") + quote(kitc_Work.StockCode)},
              QStringLiteral("STKPrice")))
        return false;
    const double avg = kitc_Work.AvgExcl;
    for (p.first(); !p.eof(); p.next()) {
        const double incl = p.fieldByName(QStringLiteral("Incl")).asFloat();
        const double excl = sg_RoundTo(2, incl / (VATRate / 100 + 1));
        const double d = excl - avg;
        // A zero cost or price leaves its percentage at 0 instead of dividing by it; a price below
        // cost gives negative percentages.
        const double mup = (avg != 0 && d != 0) ? sg_RoundTo(2, d / avg * 100) : 0;
        const double gp = (d != 0 && excl != 0) ? sg_RoundTo(2, d / excl * 100) : 0;
        sg_AddSQL(QStringLiteral("UPDATE STKPRICE SET ") + QStringLiteral("[Excl] = ") + num(excl) +
                  u',' + QStringLiteral("[Incl] = ") + num(incl) + u',' +
                  QStringLiteral("[Mup] = ") + num(mup) + u',' + QStringLiteral("[Gp] = ") +
                  num(gp) + u',' + QStringLiteral("[Version] = ") + quote(sProgramVersion) + u',' +
                  QStringLiteral("[DTODate] = ") + quote(sg_GetDate(0)) + u',' +
                  QStringLiteral("[DTOTime] = ") + quote(sg_GetTime()) + u',' +
                  QStringLiteral("[DTOUser] = ") + quote(sSvrName) + u',' +
                  QStringLiteral("[DTOMacID] = ") + quote(sMachineName) +
                  QStringLiteral(" WHERE [RecID] = ") +
                  quote(p.fieldByName(QStringLiteral("RecID")).asString()));
    }
    p.close();
    return true;
}

}  // namespace

bool kitc_CalcKitCost(const QString& StockCode, const QString& Write) {
    // Starts from a fresh record, so no sum, rate or message of an earlier kit survives into this
    // one.
    kitc_Work = TKitCostWork{};
    kitc_Work.StockCode = StockCode;
    // The kit, its component list, a component and the kit's prices, closed however it returns.
    const WorkQueries::Hold hold(QStringLiteral("kitc_CalcKitCost"),
                                 {&kitQuery(), &componentList(), &componentQuery(), &priceQuery()});
    bool ok = false;
    if (sg_Trim(StockCode).isEmpty())
        ok = failWith(QStringLiteral("Stock Code is Blank"));
    else if (kitc_ReadKitItem() && kitc_ReadKitComponents()) {
        bool isNumber = false;
        // An empty parameter does not convert either, so a missing rate fails the kit rather than
        // counting as 0 percent.
        kitc_Work.StdVATRate = GetModuleParameter(sCO, QString(), QString(), QStringLiteral("1"))
                                   .trimmed()
                                   .toDouble(&isNumber);
        if (!isNumber) {
            ok = failWith(QStringLiteral("Standard VAT rate (parameter 1) is not a number"));
        } else {
            kitc_CalcKitExtras();
            // Only an exact "Y" writes; with any other value the calculation still runs, but the
            // costs stay in kitc_Work.
            ok = kitc_SumComponents() && (Write != QLatin1String("Y") || kitc_WriteKitCost());
            if (!ok) kitc_Work.ErrorCode = QStringLiteral("1");
        }
    }
    if (!ok)
        sg_WriteLog(QStringLiteral("[kitc_CalcKitCost] ") + StockCode + QStringLiteral(" - ") +
                    kitc_Work.ErrorMessage);
    return ok;
}

}  // namespace SysKitCost

namespace SysStkMaster {

// The kit's components as head office lists them: read first, then the delete of the branch's
// rows and the new rows join the item's batch.
bool stkms_RangeKitItems() {
    // The order must follow the INSERT head below after its three key columns, since values are
    // matched to names by position. Columns without a listed kind are written as text.
    static const TableCopy::Columns cols = TableCopy::columns(
        QStringLiteral("KitStockCode KitLinkCode KitQty KitLinkQty KitUnits KitFixedCost KitWaste "
                       "KitProdItem KitPrintPrice KitPriceExcl KitPriceIncl DTODate DTOTime "
                       "DTOUser DTOMacID"),
        {.integers = {"KitUnits"},
         .reals = {"KitQty", "KitLinkQty", "KitPriceExcl", "KitPriceIncl"}});
    db::DbQuery& hq = vData->rQuery2;
    if (!stkms_ReadRows(
            hq,
            {QStringLiteral("SELECT * FROM STKKitMaster WITH (NOLOCK)"),
             QStringLiteral(" WHERE [CO] = ") + SqlValues::quote(sCO),
             QStringLiteral("   AND [Branch] = ") + SqlValues::quote(sBranch),
             QStringLiteral("   AND [StockCode] = ") + SqlValues::quote(sTrigStockCode)},
            QStringLiteral(
                "[stkms_RangeKitItems] SQL Error Reading object \"STKKitMaster\". Details: ")))
        return false;
    // Queued only after the head-office read succeeded, so a failed read leaves the branch's
    // components alone. When head office lists none, this delete is all that is queued and the
    // kit's rows go. It must stand before the inserts, or it would remove them again.
    db::Shaped removal(u"DELETE FROM STKKitMaster ");
    removal.sql(u" WHERE [CO] = ").text(sCO).sql(u"   AND [Branch] = ").text(sBranch);
    removal.sql(u"   AND [StockCode] = ").text(sTrigStockCode);
    sg_AddSQL(std::move(removal));
    static const QString head = QStringLiteral(
        "INSERT INTO STKKitMaster ( [CO], [Branch], [StockCode], [KitStockCode], "
        "[KitLinkCode], [KitQty], "
        "[KitLinkQty], [KitUnits], [KitFixedCost], [KitWaste], [KitProdItem], [KitPrintPrice], "
        "[KitPriceExcl], "
        "[KitPriceIncl], [DTODate], [DTOTime], [DTOUser], [DTOMacID] ) VALUES ( ");
    const QString table = QStringLiteral("STKKitMaster");
    for (hq.first(); !hq.eof(); hq.next()) {
        db::Shaped sql(head);
        // The key values come from the trigger, not from the row read, and are the same ones the
        // delete uses.
        sql.text(sCO).sql(u",").text(sBranch).sql(u",").text(sTrigStockCode);
        for (const auto& c : cols) {
            sql.sql(u",");
            TableCopy::writeRowValue(sql, hq, c, table);
        }
        sql.sql(u")");
        sg_AddSQL(std::move(sql));
    }
    hq.close();
    return true;
}

bool kitc_CalcKitCost(const QString& StockCode, const QString& Write) {
    return SysKitCost::kitc_CalcKitCost(StockCode, Write);
}

}  // namespace SysStkMaster
