// A price change of 2,000 lines applied in one tick (copy, costs with a pack size per item,
// three selling prices per item, audit rows), beside every command that tick sent to head
// office and the branch, its reads included, replayed on SQLite with each distinct statement
// prepared once and its values bound. A tick of one row opens and closes both connections, so
// both arms pay that inside their timed parts, each after an untimed tick of its own.
// The tick is also run with 20,000 other items on the branch: the look-ups of a line use
// STKMaster's keys, so the time per line must not grow with the table.
#include <benchmark/benchmark.h>

#include "BenchSite.h"
#include "PriceChangeRows.h"
#include "StraightSqlite.h"
#include "data/SysVozBatch.h"
#include "triggers/MainLoop.h"

namespace {

int lines() { return bench::size(2000, 30); }
void connectBoth(BenchSite& s) { s.connectBoth(); }

// Head office's price change, the branch's items (each sold singly and in sixes) and as many
// other items again as asked for, and the waiting trigger row.
void fillSite(BenchSite& s, int otherItems) {
    connectBoth(s);
    QStringList hq, branch;
    bench::priceChangeRows(QStringLiteral("PC2000"), lines(), &hq, &branch);
    for (int i = 0; i < otherItems; ++i)
        branch << QStringLiteral(
                      "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Units, Status) "
                      "VALUES ('01', '002', 'OTHER%1', '', 1, 'A') ;")
                      .arg(i);
    s.data.RemoteDB.execute(hq.join(QStringLiteral("\r\n")));
    s.data.Vorelan.execute(
        QStringLiteral("DELETE FROM SysBRShare ;\r\nINSERT INTO SysBRShare (CO, BRANCH, SHSTK, "
                       "SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) VALUES "
                       "('01','002','002','002','002','002','002','002') ;\r\n") +
        branch.join(QStringLiteral("\r\n")));
    s.data.RemoteDB.execute(QStringLiteral(
        "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, DocNo) VALUES ('0', '01', '002', "
        "'STKXCA', 'PC2000') ;"));
}

void tick() {
    SysVoz::sStartTime = QStringLiteral("00:00:00");
    SysVoz::sEndTime = QStringLiteral("23:59:59");
    SysControl::sc_MainTick();
}

// The same trigger row waiting again, the branch's record of it gone; each tick replaces the
// copy and applies it again.
void rearm(BenchSite& s) {
    connectBoth(s);
    s.data.RemoteDB.execute(QStringLiteral("UPDATE SvrTrig SET Status = '0' ;"));
    s.data.Vorelan.execute(QStringLiteral("DELETE FROM SvrTrigApplied ;"));
    SysControl::sc_ForgetAppliedRecord();
    s.data.CloseALLDatabases(QStringLiteral("N"));
}

// The change applied: the row ended "9", every line's three selling prices and its cost.
bool applied(BenchSite& s, QString* why) {
    connectBoth(s);
    const auto r = s.data.RemoteDB.select(QStringLiteral("SELECT Status, ReturnMsg FROM SvrTrig"));
    const auto b = s.data.Vorelan.select(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM STKPrice), (SELECT COUNT(*) FROM STKMaster WHERE "
        "LinkCode = 'EA' AND BuyCostExcl >= 10)"));
    if (!r.rows.empty() && r.rows[0][0].text == QLatin1String("9") &&
        b.rows.at(0).at(0).integer == 3 * lines() && b.rows.at(0).at(1).integer == lines())
        return true;
    *why = QStringLiteral("the price change was not applied: status %1 (%2), %3 prices, %4 costs")
               .arg(r.rows.empty() ? QString() : r.rows[0][0].text,
                    r.rows.empty() ? QString() : r.rows[0][1].text)
               .arg(b.rows.at(0).at(0).integer)
               .arg(b.rows.at(0).at(1).integer);
    return false;
}

int others(const benchmark::State& state) {
    return state.range(0) > 0 ? bench::size(int(state.range(0)), 200) : 0;
}

void BM_PriceChangeTick(benchmark::State& state) {
    BenchSite s;
    fillSite(s, others(state));
    tick();  // warm-up: the branch has its copy, so every timed tick replaces it
    for (auto _ : state) {
        state.PauseTiming();
        rearm(s);
        state.ResumeTiming();
        bench::bench_timed(tick);
    }
    QString why;
    if (!applied(s, &why)) state.SkipWithError(why.toStdString().c_str());
    state.SetItemsProcessed(state.iterations() * lines());
}
BENCHMARK(BM_PriceChangeTick)
    ->Arg(0)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench::fixedIterations);

void BM_PriceChangeStraightSqlite(benchmark::State& state) {
    BenchSite s;
    fillSite(s, 0);
    tick();  // the branch has its copy: the recorded tick replaces it, as every later tick does
    rearm(s);
    const std::vector<straight::Sent> sent =
        straight::record(s.data.RemoteDB, s.data.Vorelan, tick);
    s.data.CloseALLDatabases(QStringLiteral("N"));
    straight::Replayer r(s.path("VORHQ"), s.path("VORBranch"));
    straight::timeReplays(state, r, sent, [&] { rearm(s); });
    QString error;
    if (!applied(s, &error)) state.SkipWithError(error.toStdString().c_str());
    state.counters["commands"] = double(sent.size());
    state.SetItemsProcessed(state.iterations() * lines());
}
BENCHMARK(BM_PriceChangeStraightSqlite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench::fixedIterations);

}  // namespace
