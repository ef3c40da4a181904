/*
 * Recomputes a debtor account's aged balances from its ledger rows and writes one DEBBalance row
 * per period. debrecalc_ReCalc sets the account, the oldest ledger period and the period to work
 * on in file-level variables, then calls debrecalc_ReCalcPeriod for the given period and again for
 * each later one up to sCurAP. The other routines read those variables, so they give meaningful
 * results only within such a call, and calls must not overlap. Every row holds two agings: the D
 * columns spread total credits over the debits, oldest first, while the B columns sum the open
 * balances by period.
 */
#include "postings/SysDEBBalance_ReCalc.h"

#include <QVector>
#include <array>

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"
#include "platform/ui/Reporter.h"

using namespace SysVoz;

namespace SysDEBBalance_ReCalc {

namespace {

// The state of one call.
QString g_account;
// The account's oldest ledger period, where the list of periods to age begins.
int g_firstAP = 0;
// The period whose row is being computed; debrecalc_ReCalc sets it before each computation.
int g_period = 0;
// The first period's row is replaced in the batch that writes it, so a period that cannot be
// computed keeps its row.
bool g_deleteFirst = false;

// One SysAP period of the account: debits are summed as they stand, credits with their sign
// turned, so that adding the two nets them. The age is filled in by ageDebits.
struct WorkRow {
    int ap = 0;
    int age = 0;
    double debits = 0;
    double credits = 0;
};

using SqlValues::quote;
QString qi(qint64 v) { return quote(SqlValues::integer(v)); }
// Rounds before quoting, so the balances are written with at most two decimals.
QString qr(double v) { return quote(SqlValues::real(sg_RoundTo(2, v))); }

// Ends without a period condition; the callers append their own [AP] test to it.
QString accountWhere() {
    return QStringLiteral(" WHERE [CO] = ") + quote(sShareCO) + QStringLiteral(" AND [Branch] = ") +
           quote(sShareDEB) + QStringLiteral(" AND [Account] = ") + quote(g_account);
}

void readError(const QString& table, const QString& message) {
    ui::showError(QStringLiteral("SQL Error on Table: ") + table + QStringLiteral(" :-") + u'\r' +
                  message);
}

// Opens a read; a failure is shown in an error box and gives false.
bool open(db::DbQuery& query, const QStringList& lines, const QString& table) {
    const TableCopy::ReadResult r = TableCopy::readRows(query, lines);
    if (r.failed()) readError(table, r.message);
    return !r.failed();
}

// The aged debits reduced by the credits, oldest first: bucket 1 (current) to 8 (over).
std::array<double, 9> ageDebits(QVector<WorkRow>& work) {
    // Credits are negative here. With debits of 100 in the older period, 50 in the newer and
    // credits of -120, the older bucket becomes 0 and passes on -20, and the newer one becomes 30.
    double credits = 0;
    for (const auto& w : work) credits += w.credits;
    int age = 0;
    // The rows are in ascending period order, so the walk from the end gives the newest age 1.
    // With ten periods the three oldest all get age 8.
    for (qsizetype i = work.size() - 1; i >= 0; --i) work[i].age = qMin(++age, 8);
    std::array<double, 9> a{};
    for (const auto& w : work) a[w.age] += w.debits;
    double rest = credits;
    std::array<double, 9> bucket{};
    for (int k = 8; k >= 1; --k) {
        const double s = rest + a[k];
        // The credits still exceed this bucket's debits: it is cleared and the remainder moves to
        // the next newer bucket.
        if (s < 0) {
            bucket[k] = 0;
            rest = s;
        } else {
            bucket[k] = s;
            rest = 0;
        }
    }
    // With debits of 150 and credits of -200 the remaining -50 lands in the current bucket, which
    // then shows the account in credit.
    bucket[1] += rest;  // credits beyond every debit
    return bucket;
}

}  // namespace

// Debits count as plus and all other rows as minus: an open debit of 100 and an open credit of 30
// give 70. It reads on vLoadQuery2, which debrecalc_ReCalc holds.
double debrecalc_GetBalance(int AP, const QString& Flag) {
    db::DbQuery& query = vData->vLoadQuery2;
    const QString period = Flag == QLatin1String("N") ? QStringLiteral(" AND [AP] = ")
                                                      : QStringLiteral(" AND [AP] < ");
    const bool ok =
        open(query,
             {QStringLiteral("SELECT ROUND(SUM(CASE WHEN [DrCr]=") + quote(QStringLiteral("D")) +
                  QStringLiteral(" THEN [Balance] ELSE [Balance]*-1 END),2) AS Balance "),
              QStringLiteral(" FROM DEBTxan WITH (NOLOCK) "), accountWhere() + period + qi(AP)},
             QStringLiteral("DEBTxan"));
    double balance = 0;
    if (ok && !query.eof()) balance = query.fieldByName(QStringLiteral("Balance")).asFloat();
    query.close();
    return balance;
}

namespace {
// The signed open balance of the account's ledger rows from period `from` up to, not
// including, period `before`; 0 when the range is empty.
double balanceFrom(int from, int before) {
    // Taking the balance before the older period from the balance before the newer one leaves what
    // lies between. The guard keeps a range that does not run forward from giving a reversed
    // difference.
    if (before <= from) return 0;
    return debrecalc_GetBalance(before, QStringLiteral("Y")) -
           debrecalc_GetBalance(from, QStringLiteral("Y"));
}
}  // namespace

bool debrecalc_AgeBalance() {
    const int P = g_period;
    QVector<WorkRow> work;
    {
        db::DbQuery& periods = vData->vQuery10;
        if (!open(periods,
                  {QStringLiteral("SELECT [AP] FROM SysAP WITH (NOLOCK)"),
                   QStringLiteral(" WHERE [CO] = ") + quote(sShareCO) +
                       QStringLiteral(" AND [AP] >= ") + qi(g_firstAP) +
                       QStringLiteral(" AND [AP] <= ") + qi(P) + QStringLiteral(" ORDER BY [AP] ")},
                  QStringLiteral("SysAP")))
            return false;
        for (periods.first(); !periods.eof(); periods.next())
            work.append({int(periods.fieldByName(QStringLiteral("AP")).asInteger()), 0, 0, 0});
        periods.close();
    }
    // Happens when the period lies before the account's first ledger row or SysAP lists none in
    // the range; no row is written then.
    if (work.isEmpty()) return false;

    std::array<int, 7> prior{};  // prior[1..6]: the six periods before P
    prior[0] = P;
    // Each look-up starts from the one before it, so prior[3] is three periods back. A look-up
    // that throws does so before anything is queued for the period.
    for (int i = 1; i <= 6; ++i) prior[i] = sg_GetPriorPeriod(prior[i - 1], 1);

    db::DbQuery& sums = vData->vQuery12;
    if (!open(sums,
              {QStringLiteral("SELECT [Account], [AP], "),
               QStringLiteral(" ROUND(SUM(CASE WHEN [DrCr]=") + quote(QStringLiteral("D")) +
                   QStringLiteral(" THEN [Amount] ELSE 0 END),3) AS Debits, "),
               QStringLiteral(" ROUND(SUM(CASE WHEN [DrCr]=") + quote(QStringLiteral("D")) +
                   QStringLiteral(" THEN 0 ELSE [Amount]*-1 END),3) AS Credits "),
               QStringLiteral(" FROM DEBTxan WITH (NOLOCK) "),
               accountWhere() + QStringLiteral(" AND [AP] <= ") + qi(P),
               QStringLiteral(" GROUP BY [Account], [AP] "), QStringLiteral(" ORDER BY [AP] ")},
              QStringLiteral("DEBTxan")))
        return false;
    // A listed period without ledger rows keeps zero amounts but still counts as a step of age:
    // with periods 1, 2 and 3 listed and debits in 1 and 3 only, those debits have ages 3 and 1.
    for (sums.first(); !sums.eof(); sums.next()) {
        const int ap = int(sums.fieldByName(QStringLiteral("AP")).asInteger());
        for (auto& w : work)
            if (w.ap == ap) {
                w.debits = sg_RoundTo(2, sums.fieldByName(QStringLiteral("Debits")).asFloat());
                w.credits = sg_RoundTo(2, sums.fieldByName(QStringLiteral("Credits")).asFloat());
            }
    }
    sums.close();

    const std::array<double, 9> d = ageDebits(work);
    // A bucket holds its period and the periods SysAP does not list between it and the next
    // newer one, so a ledger row of an unlisted period counts in the oldest bucket it reaches
    // instead of none.
    std::array<double, 8> b{};
    b[0] = debrecalc_GetBalance(P, QStringLiteral("N"));
    // Each range ends where the next newer one begins, so no ledger row is counted twice; b[7]
    // takes everything before the sixth prior period.
    for (int i = 1; i <= 6; ++i) b[i] = balanceFrom(prior[i], prior[i - 1]);
    b[7] = debrecalc_GetBalance(prior[6], QStringLiteral("Y"));

    static const char* const dNames[] = {"DCurr", "D030", "D060", "D090",
                                         "D120",  "D150", "D180", "Dover"};
    static const char* const bNames[] = {"BCurr", "B030", "B060", "B090",
                                         "B120",  "B150", "B180", "BOver"};
    const QString date = sg_GetDate(0), time = sg_GetTime();
    QStringList sets, dValues, bValues;
    // d is filled from index 1 and b from index 0, hence the shift by one for the D names and none
    // for the B names.
    for (int k = 1; k <= 8; ++k) {
        sets << u'[' + QString::fromLatin1(dNames[k - 1]) + QStringLiteral("] = ") + qr(d[k]);
        dValues << qr(d[k]);
    }
    for (int i = 0; i < 8; ++i) {
        sets << u'[' + QString::fromLatin1(bNames[i]) + QStringLiteral("] = ") + qr(b[i]);
        bValues << qr(b[i]);
    }
    const QString where = accountWhere() + QStringLiteral(" AND [AP] = ") + qi(P);
    // The update leaves [PDC] and [DebtorType] as they are; only the insert sets them, [PDC] to 0.
    const QString upsert =
        QStringLiteral("IF EXISTS ( SELECT [RecID] FROM DEBBalance") + where +
        QStringLiteral(" ) ") + QStringLiteral("UPDATE DEBBalance SET ") + sets.join(u',') + u',' +
        QStringLiteral("[DTODate] = ") + quote(date) + u',' + QStringLiteral("[DTOTime] = ") +
        quote(time) + u',' + QStringLiteral("[DTOUser] = ") + quote(sSvrName) + u',' +
        QStringLiteral("[DTOMacID] = ") + quote(sMachineName) + where + QStringLiteral(" ELSE ") +
        QStringLiteral(
            "INSERT INTO DEBBalance ( [CO], [Branch], [DebtorType], [Account], [AP], [DCurr], "
            "[D030], "
            "[D060], [D090], [D120], [D150], [D180], [Dover], [PDC], [DTODate], [DTOTime], "
            "[DTOUser], "
            "[DTOMacID], [BCurr], [B030], [B060], [B090], [B120], [B150], [B180], [BOver] ) VALUES "
            "( ") +
        QStringList{quote(sShareCO), quote(sShareDEB), quote(QStringLiteral("D")), quote(g_account),
                    qi(P)}
            .join(u',') +
        u',' + dValues.join(u',') + u',' +
        QStringList{quote(QStringLiteral("0")), quote(date), quote(time), quote(sSvrName),
                    quote(sMachineName)}
            .join(u',') +
        u',' + bValues.join(u',') + u')';

    // After the delete the existence test finds nothing, so the first period's row is inserted
    // afresh. Later periods update their row if there is one.
    if (g_deleteFirst) {
        sg_AddSQL(QStringLiteral("DELETE FROM DEBBalance ") + where, QStringLiteral("NEW"));
        sg_AddSQL(upsert);
    } else {
        sg_AddSQL(upsert, QStringLiteral("NEW"));
    }
    sg_ExecSQL(1);  // a failed batch is logged and saved by the runner; the next period goes on
    return true;
}

// Database errors thrown during the computation end here, so one period's failure does not break
// off the run over the others.
bool debrecalc_ReCalcPeriod() {
    try {
        return debrecalc_AgeBalance();
    } catch (const db::EDatabaseError& e) {
        // A period look-up that fails writes nothing for the period.
        ui::showError(e.message());
        return false;
    }
}

bool debrecalc_ReCalc(const QString& Account, int AP) {
    g_account = Account;
    g_firstAP = 0;
    {
        db::DbQuery& first = vData->vLoadQuery1;
        // Held for this block only, since the period look-ups further down need the same query.
        WorkQueries::Hold holdFirst(QStringLiteral("debrecalc_ReCalc"), {&first});
        if (!open(first,
                  {QStringLiteral("SELECT MIN([AP]) AS MinAP "),
                   QStringLiteral(" FROM DebTxan WITH (NOLOCK)"), accountWhere()},
                  QStringLiteral("DebTxan")))
            return false;
        if (!first.eof()) g_firstAP = int(first.fieldByName(QStringLiteral("MinAP")).asInteger());
        first.close();
    }

    // The period helpers read on vLoadQuery1; the rest of the queries are this routine's.
    WorkQueries::Hold hold(
        QStringLiteral("debrecalc_ReCalc"),
        {&vData->vQuery9, &vData->vQuery10, &vData->vQuery12, &vData->vLoadQuery2});
    g_period = AP;
    g_deleteFirst = true;
    // The result is not used: later periods are computed from the ledger, not from this row, so
    // they can go on without it.
    debrecalc_ReCalcPeriod();
    g_deleteFirst = false;
    // The current period has no later ones to bring up to date.
    if (AP == sCurAP) return true;

    int next = 0;
    try {
        next = sg_GetNextPeriod(AP);
    } catch (const db::EDatabaseError& e) {
        ui::showError(e.message());
        return false;
    }
    db::DbQuery& later = vData->vQuery9;
    if (!open(later,
              {QStringLiteral("SELECT [AP] FROM SysAP WITH (NOLOCK)"),
               QStringLiteral(" WHERE [CO] = ") + quote(sShareCO) +
                   QStringLiteral(" AND [AP] >= ") + qi(next) + QStringLiteral(" AND [AP] <= ") +
                   qi(sCurAP) + QStringLiteral(" ORDER BY [AP] ")},
              QStringLiteral("DebTxan")))
        return false;
    // The list is copied out and its query closed before the loop, so this read is not open while
    // the periods run their own batches.
    QVector<int> periods;
    for (later.first(); !later.eof(); later.next())
        periods << int(later.fieldByName(QStringLiteral("AP")).asInteger());
    later.close();
    for (int p : periods) {
        g_period = p;
        debrecalc_ReCalcPeriod();
    }
    return true;
}

}  // namespace SysDEBBalance_ReCalc
