/*
 * Sums up today's till documents of the branch into one row of PosDailyStats. posds_Extract resets
 * the shared day and figures, adds up the DOCHEADER rows, derives averages and margins and calls
 * posds_WriteStats. That builds an insert or an update, lets posds_WriteTrigger add a trigger row,
 * and has posds_ExecSQL send both in one transaction. The steps share g_Date, g_Stats and
 * posds_SQL, so they depend on this order and must not run side by side.
 */
#include "system/SysPosDailyStats.h"

#include <QFile>
#include <QTextStream>
#include <functional>

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/vtSvrTrig.h"
#include "platform/db/DbError.h"
#include "platform/host/Clock.h"
#include "platform/host/OwnerFile.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysPosDailyStats {

// The statements waiting to be sent. posds_WriteStats empties the list before filling it, so
// statements of an earlier run are not sent again.
QStringList posds_SQL;

namespace {

// The figures of one day, in the order of the PosDailyStats columns after CO, Branch,
// TranDate and TranTime.
struct Figures {
    // Counts are doubles too, so that one pointer-to-member type can reach every figure from the
    // tables below.
    double SalesExcl = 0, SalesIncl = 0, TotalVAT = 0, ExemptSales = 0, TaxableSales = 0,
           Discount = 0;
    double SlipCnt = 0, SlipLines = 0, AvgSlip = 0, AvgSlipPrft = 0, TotalCostExcl = 0, Profit = 0;
    double Rebates = 0, GP = 0, NettCostExcl = 0, NettProfit = 0, NettGP = 0, RoundingUp = 0;
    double RoundingDown = 0, Charity = 0, RetnExcl = 0, RetnIncl = 0, RetnVAT = 0, RetnPrft = 0;
};

// The day being summed, fixed by posds_Reset; the reads, the stats row and the trigger all use it.
QString g_Date;
Figures g_Stats;

struct FigureColumn {
    const char* name;
    double Figures::*value;
};
// Insert order; the update writes the same figures in the order of kUpdateOrder.
const FigureColumn kFigures[] = {
    {"SalesExcl", &Figures::SalesExcl},
    {"SalesIncl", &Figures::SalesIncl},
    {"TotalVAT", &Figures::TotalVAT},
    {"ExemptSales", &Figures::ExemptSales},
    {"TaxableSales", &Figures::TaxableSales},
    {"Discount", &Figures::Discount},
    {"SlipCnt", &Figures::SlipCnt},
    {"SlipLines", &Figures::SlipLines},
    {"AvgSlip", &Figures::AvgSlip},
    {"AvgSlipPrft", &Figures::AvgSlipPrft},
    {"TotalCostExcl", &Figures::TotalCostExcl},
    {"Profit", &Figures::Profit},
    {"Rebates", &Figures::Rebates},
    {"GP", &Figures::GP},
    {"NettCostExcl", &Figures::NettCostExcl},
    {"NettProfit", &Figures::NettProfit},
    {"NettGP", &Figures::NettGP},
    {"RoundingUp", &Figures::RoundingUp},
    {"RoundingDown", &Figures::RoundingDown},
    {"Charity", &Figures::Charity},
    {"RetnExcl", &Figures::RetnExcl},
    {"RetnIncl", &Figures::RetnIncl},
    {"RetnVAT", &Figures::RetnVAT},
    {"RetnPrft", &Figures::RetnPrft},
};
// Each name must match one in kFigures exactly, case included, or figure() writes '0' for it. Only
// GP and Rebates stand in a different order here.
const char* const kUpdateOrder[] = {
    "SalesExcl",    "SalesIncl", "TotalVAT",     "ExemptSales", "TaxableSales",  "Discount",
    "SlipCnt",      "SlipLines", "AvgSlip",      "AvgSlipPrft", "TotalCostExcl", "Profit",
    "GP",           "Rebates",   "NettCostExcl", "NettProfit",  "NettGP",        "RoundingUp",
    "RoundingDown", "Charity",   "RetnExcl",     "RetnIncl",    "RetnVAT",       "RetnPrft"};

// Looks the column up by name and gives its value as quoted text; a name that is not found gives
// '0'.
QString figure(const char* name) {
    for (const auto& f : kFigures)
        if (qstrcmp(f.name, name) == 0) return quote(SqlValues::real(g_Stats.*f.value));
    return quote(QStringLiteral("0"));
}

// The columns a sale adds to the day's sums and a return takes off them.
struct SummedColumn {
    const char* column;
    double Figures::*sum;
    double Figures::*returns;  // the return figure it also counts into, or null
};
const SummedColumn kSummed[] = {
    {"TOTALEXCL", &Figures::SalesExcl, &Figures::RetnExcl},
    {"TOTALINCL", &Figures::SalesIncl, &Figures::RetnIncl},
    {"TOTALVAT", &Figures::TotalVAT, &Figures::RetnVAT},
    {"TOTALEXEMPT", &Figures::ExemptSales, nullptr},
    {"TOTALEXEMPT", &Figures::Discount, nullptr},
    {"TOTALTAXABLE", &Figures::TaxableSales, nullptr},
    {"TOTALCOSTEXCL", &Figures::TotalCostExcl, nullptr},
    {"PROFIT", &Figures::Profit, &Figures::RetnPrft},
    {"TOTALREBAMNT", &Figures::Rebates, nullptr},
    {"ROUNDINGUP", &Figures::RoundingUp, nullptr},
    {"ROUNDINGDOWN", &Figures::RoundingDown, nullptr},
};

// Gives 0 instead of dividing by zero, for example on a day with returns but no sales, where
// SlipCnt is 0.
double ratio(double a, double b) { return b == 0 ? 0 : a / b; }

// Adds one document to the day's figures. With a sale of 115 and a return of 15 in TOTALINCL,
// SalesIncl ends at 100 and RetnIncl at -15, as the return is subtracted from both.
void addDocument(const db::DbQuery& doc) {
    const QString txTp = doc.fieldByName(QStringLiteral("TXTP")).asString();
    const bool sale = txTp == QLatin1String("POSCSH") || txTp == QLatin1String("POSASL");
    const bool ret = txTp == QLatin1String("POSCSR") || txTp == QLatin1String("POSART");
    // Documents of other types are read but count towards nothing.
    if (!sale && !ret) return;
    for (const auto& s : kSummed) {
        const double v = doc.fieldByName(QString::fromLatin1(s.column)).asFloat();
        if (sale) {
            g_Stats.*s.sum += v;
        } else {
            g_Stats.*s.sum -= v;
            if (s.returns) g_Stats.*s.returns -= v;
        }
    }
    // Returns do not raise the slip or line count, so the averages divide by the number of sales,
    // while the profit they use is net of returns.
    if (sale) {
        g_Stats.SlipCnt += 1;
        g_Stats.SlipLines += doc.fieldByName(QStringLiteral("DETAILLINES")).asFloat();
    }
}

// Runs once, after the last document, as it needs the full sums. With SalesExcl 200, Profit 50 and
// Rebates 10, GP is 25, NettProfit 60 and NettGP 30. NettProfit has to be set before NettGP, which
// is worked out from it.
void deriveFigures() {
    Figures& s = g_Stats;
    // Lines per slip and not an amount: 10 lines on 3 slips give 3.
    s.AvgSlip = sg_RoundTo(0, ratio(s.SlipLines, s.SlipCnt));
    s.AvgSlipPrft = sg_RoundTo(2, ratio(s.Profit, s.SlipCnt));
    s.GP = sg_RoundTo(2, ratio(s.Profit, s.SalesExcl) * 100);
    s.NettCostExcl = s.TotalCostExcl - s.Rebates;
    s.NettProfit = s.Profit + s.Rebates;
    s.NettGP = sg_RoundTo(2, ratio(s.NettProfit, s.SalesExcl) * 100);
    s.Charity = s.RoundingUp + s.RoundingDown;
}

QString nextExtractLine() {
    // The interval is divided by 60 to give minutes, so 900 is shown as 15.
    return QStringLiteral("[POSDailyStats] - Next Extract in : ") +
           QString::number(sRunInterval1 / 60) + QStringLiteral(" Minutes");
}

// Used for the documents and for the stats row alike, so the row looked up belongs to the day that
// was summed.
QStringList dayWhere() {
    return {QStringLiteral(" WHERE CO = ") + quote(sCO),
            QStringLiteral(" AND BRANCH = ") + quote(sBranch),
            QStringLiteral(" AND TRANDATE = ") + quote(g_Date)};
}

void setReadOptions(db::DbQuery& q) {
    q.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
    q.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
}

// Reads the lines and hands the rows to `use`; a failed read, or a field `use` cannot read, is
// logged (the text, a carriage return and the database's message) and gives false, the query
// closed.
bool readDay(db::DbQuery& q, const QStringList& lines, const QString& failText,
             const std::function<void()>& use) {
    // The rows are handed over inside readRows, so an exception from reading a field in `use`
    // comes back as a failed read.
    const TableCopy::ReadResult r = TableCopy::readRows(q, lines, [&use](db::DbQuery&) { use(); });
    if (!r.failed()) return true;
    sg_WriteLog(failText + u'\r' + r.message);
    return false;
}

// Blank statements are dropped, so the list never holds a lone " ;".
void addStatement(const QString& sql) {
    const QString t = sg_Trim(sql);
    if (!t.isEmpty()) posds_SQL.append(t + QStringLiteral(" ;"));
}

}  // namespace

// Takes the date once for the whole run. An extract that passes midnight still writes to the day
// it started on.
void posds_Reset() {
    g_Date = SqlValues::date(host::now().date());
    g_Stats = Figures{};
}

bool posds_Extract() {
    sg_WriteLog(QStringLiteral("[POSDailyStats] - Start..."));
    posds_Reset();
    db::DbQuery& q = vData->posdsQuery1;
    // When the read fails the run ends before anything is written, so sums of only part of the day
    // do not replace the stored row. The failure shows in the log only; the result is still true.
    if (!readDay(q,
                 QStringList{QStringLiteral("SELECT * FROM DOCHEADER ")} + dayWhere() +
                     QStringList{QStringLiteral(" ORDER BY TXTP ")},
                 QStringLiteral("[POSDailyStats] SQL Error Readding : DOCHEADER : "), [&q] {
                     for (q.first(); !q.eof(); q.next()) addDocument(q);
                 }))
        return true;
    // Without documents no row is written and a stored one is left as it is.
    if (q.recordCount() == 0) {
        sg_WriteLog(QStringLiteral("[POSDailyStats] - No Data Found... "));
        sg_WriteLog(nextExtractLine());
        q.close();
        return true;
    }
    q.close();
    // Has to come before the write, which takes the figures from g_Stats as they stand.
    deriveFigures();
    posds_WriteStats();
    sg_WriteLog(QStringLiteral("[POSDailyStats] - Start...DONE"));
    sg_WriteLog(nextExtractLine());
    return true;
}

// Writes the day's row: an update when the lookup finds a RECID, otherwise an insert. Repeated
// extracts on one day therefore refresh a single row with the new totals.
void posds_WriteStats() {
    const QString tranTime = sg_GetTime();
    posds_SQL.clear();
    db::DbQuery& q = vData->posdsLoadQuery1;
    QString recId;
    // A failed lookup must end here. Going on with an empty recId would look like a new day and
    // insert a second row.
    if (!readDay(q, QStringList{QStringLiteral("SELECT RECID FROM PosDailyStats ")} + dayWhere(),
                 QStringLiteral("SQL Error Readding : PosDailyStats : "), [&] {
                     if (q.recordCount() > 0)
                         recId = q.fieldByName(QStringLiteral("RECID")).asString();
                 }))
        return;
    q.close();

    QString sql;
    if (recId.isEmpty()) {
        QStringList names{QStringLiteral("[CO]"), QStringLiteral("[Branch]"),
                          QStringLiteral("[TranDate]"), QStringLiteral("[TranTime]")};
        QStringList values{quote(sCO), quote(sBranch), quote(g_Date), quote(tranTime)};
        // Names and values are filled in the same pass, which keeps them in step.
        for (const auto& f : kFigures) {
            names << u'[' + QString::fromLatin1(f.name) + u']';
            values << figure(f.name);
        }
        sql = QStringLiteral("INSERT INTO PosDailyStats ( ") + names.join(QStringLiteral(", ")) +
              QStringLiteral(" ) VALUES ( ") + values.join(u',') + u')';
    } else {
        // Company, branch and date are not set again, as the row was found by them.
        QStringList sets{QStringLiteral("TranTime = ") + quote(tranTime)};
        for (const char* name : kUpdateOrder)
            sets << QString::fromLatin1(name) + QStringLiteral(" = ") + figure(name);
        sql = QStringLiteral("UPDATE PosDailyStats SET ") + sets.join(u',') +
              QStringLiteral(" WHERE RecID = ") + quote(recId);
    }
    // The stats statement goes in first and the trigger second, before both are sent.
    addStatement(sql);
    posds_WriteTrigger();
    posds_ExecSQL();
}

// Adds the trigger row for the day with the date in zText1. It is added only when GenerateSQL
// answers "0"; on any other answer the stats row is sent without it.
void posds_WriteTrigger() {
    vtSvrTrig::TSvrTrig trig(&vData->Vorelan);
    trig.Prepare();
    trig.zCO = sCO;
    trig.zBranch = sBranch;
    trig.zTxTp = QStringLiteral("POSDST");
    trig.zText1 = g_Date;
    if (trig.GenerateSQL() == QLatin1String("0")) addStatement(trig.zReturnSQL);
}

// Sends the collected statements as one batch in one transaction, so the stats row and its trigger
// are stored together or not at all. An empty batch counts as done and opens no transaction.
bool posds_ExecSQL() {
    const QString batch = posds_SQL.join(QStringLiteral("\r\n"));
    if (sg_Trim(batch).isEmpty()) return true;
    db::DbConnection& conn = vData->PosDailyStats;
    db::DbQuery& q = vData->posdsUPDSQL;
    try {
        db::DbTransaction tx(conn);  // rolled back on the way out unless committed
        q.close();
        setReadOptions(q);
        // The query object is shared through vData and reused, so parameters left from earlier use
        // are removed before the new text is set.
        q.clearParams();
        q.SQL = QStringList{batch};
        q.execSQL();
        tx.commit();
        return true;
    } catch (const db::EDatabaseError& e) {
        // The transaction has already been rolled back here, because tx is destroyed before the
        // handler runs. The failed batch is saved under a relative name, and the file is
        // overwritten each time, so it holds the latest failure only.
        QFile f(QStringLiteral("POSDSError.TXT"));
        if (host::openOwnerOnly(f, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            QTextStream ts(&f);
            ts << q.sqlText();
        }
        sg_WriteLog(QStringLiteral("[PosDailyStats] Error Executing SQL. Check POSDSError.TXT") +
                    u'\r' + e.message());
        return false;
    }
}

}  // namespace SysPosDailyStats
