// A tick of 200 stock-item trigger rows (queue read, dispatch, write-back) as a backlog runs it,
// on the two connections the last tick kept, and beside it every command that tick sent, to
// the branch and to head office, replayed as a program written for SQLite would send them (each
// distinct statement prepared once, its values bound, its connections kept too): the gap is
// what the server adds. Opening and closing the connections, which an idle server pays once a
// tick, is measured apart. Rates are wall-clock rates.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchSite.h"
#include "StraightSqlite.h"
#include "triggers/MainLoop.h"

namespace {

constexpr int kRows = 200;  // one queue read: the tick after it follows on the same connections

void exec(db::DbConnection& c, const QString& sql) { c.execute(sql); }

void forgetApplied(BenchSite& s) {
    exec(s.data.Vorelan, QStringLiteral("DELETE FROM SvrTrigApplied ;"));
    SysControl::sc_ForgetAppliedRecord();
}

// Head-office items and their waiting trigger rows. The queue's RecIDs come round again, so
// the branch forgets that it applied them.
void fillQueue(BenchSite& s, const QString& description) {
    s.connectBoth();
    forgetApplied(s);
    QStringList items, rows;
    for (int i = 0; i < kRows; ++i) {
        items << QStringLiteral(
                     "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, Units, "
                     "Status, "
                     "LastCostExcl, AvgCostExcl) VALUES ('01', '002', 'ITEM%1', '', '%2 %1', 1, "
                     "'A', 10.5, 10.25) ;")
                     .arg(i)
                     .arg(description);
        rows << QStringLiteral(
                    "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode, LinkCode) "
                    "VALUES ('0', '01', '002', 'STKMS', 'ITEM%1', '') ;")
                    .arg(i);
    }
    exec(s.data.RemoteDB,
         QStringLiteral("DELETE FROM STKMaster ;\r\n") + items.join(QStringLiteral("\r\n")));
    exec(s.data.RemoteDB,
         QStringLiteral("DELETE FROM SvrTrig ;\r\n") + rows.join(QStringLiteral("\r\n")));
}

void clearBranchItems(BenchSite& s) {
    s.connectBoth();
    exec(s.data.Vorelan,
         QStringLiteral(
             "DELETE FROM STKMaster ;\r\nDELETE FROM SYSAUDIT ;\r\nDELETE FROM STKBalance ;"));
}

// The same queue (same RecIDs) waiting again.
void rearmQueue(BenchSite& s) {
    s.connectBoth();
    exec(s.data.RemoteDB, QStringLiteral("UPDATE SvrTrig SET Status = '0' ;"));
    forgetApplied(s);
}

// The timer's tick: working window, connections (kept from a tick with a backlog), queue,
// write-back.
void tick() {
    SysVoz::sStartTime = QStringLiteral("00:00:00");
    SysVoz::sEndTime = QStringLiteral("23:59:59");
    SysControl::sc_MainTick();
}

void ensureShare(BenchSite& s) {
    s.connectBoth();
    exec(s.data.Vorelan,
         QStringLiteral(
             "DELETE FROM SysBRShare ;\r\nINSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, "
             "SHDEB, SHGLG, SHPUR, SHVIP) VALUES ('01','002','002','002','002','002','002','002') "
             ";"));
}

// Every row of the queue ended "9" and the branch holds every item.
bool worked(BenchSite& s, QString* why) {
    s.connectBoth();
    const auto done =
        s.data.RemoteDB.select(QStringLiteral("SELECT COUNT(*) FROM SvrTrig WHERE Status = '9'"));
    const auto items = s.data.Vorelan.select(QStringLiteral("SELECT COUNT(*) FROM STKMaster"));
    if (done.rows.at(0).at(0).integer == kRows && items.rows.at(0).at(0).integer == kRows)
        return true;
    *why = QStringLiteral("%1 rows of %3 ended \"9\", the branch holds %2 items")
               .arg(done.rows.at(0).at(0).integer)
               .arg(items.rows.at(0).at(0).integer)
               .arg(kRows);
    return false;
}

// A first tick, so that the timed ones run on the connections a backlog keeps.
void warmUp(BenchSite& s, bool updates) {
    ensureShare(s);
    fillQueue(s, QStringLiteral("Item"));
    tick();
    if (updates)
        fillQueue(s, QStringLiteral("Changed"));
    else {
        clearBranchItems(s);
        rearmQueue(s);
    }
    tick();  // the connections are now kept from the tick before
}

void stockTick(benchmark::State& state, bool updates) {
    BenchSite s;
    warmUp(s, updates);
    int round = 0;
    QString why;
    for (auto _ : state) {
        state.PauseTiming();
        if (updates) {
            fillQueue(s, QStringLiteral("Changed%1").arg(++round));
        } else {
            clearBranchItems(s);
            rearmQueue(s);
        }
        state.ResumeTiming();
        bench::bench_timed(tick);
        state.PauseTiming();
        const bool ok = worked(s, &why);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StockTick_NewItems(benchmark::State& state) { stockTick(state, false); }
void BM_StockTick_Updates(benchmark::State& state) { stockTick(state, true); }
BENCHMARK(BM_StockTick_NewItems)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench::fixedIterations);
BENCHMARK(BM_StockTick_Updates)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench::fixedIterations);

// What a tick of an idle server adds: both connections closed and opened again.
void BM_StockTick_Reconnect(benchmark::State& state) {
    BenchSite s;
    for (auto _ : state)
        bench::bench_timed([&] {
            s.data.CloseALLDatabases(QStringLiteral("N"));
            s.data.Connect_Branch_Vorelan();
            s.data.Connect_HQ_Vorelan();
        });
}
BENCHMARK(BM_StockTick_Reconnect)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench::fixedIterations);

// ---- the straight replay ---------------------------------------------------------------------

void replay(benchmark::State& state, bool updates) {
    BenchSite s;
    warmUp(s, updates);
    if (updates)
        fillQueue(s, QStringLiteral("Changed"));
    else {
        clearBranchItems(s);
        rearmQueue(s);
    }
    const std::vector<straight::Sent> sent =
        straight::record(s.data.RemoteDB, s.data.Vorelan, tick);
    // The replay's own connections: the server's are closed, so that no lock is held.
    s.data.CloseALLDatabases(QStringLiteral("N"));
    straight::Replayer r(s.path("VORHQ"), s.path("VORBranch"));
    straight::timeReplays(state, r, sent, [&] {
        // The same queue waiting again; the branch as it was before the tick.
        if (!updates) clearBranchItems(s);
        rearmQueue(s);
        s.data.CloseALLDatabases(QStringLiteral("N"));
    });
    QString error;
    if (!worked(s, &error)) state.SkipWithError(error.toStdString().c_str());
    state.counters["commands"] = double(sent.size());
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StraightSQLite_NewItems(benchmark::State& state) { replay(state, false); }
void BM_StraightSQLite_Updates(benchmark::State& state) { replay(state, true); }
BENCHMARK(BM_StraightSQLite_NewItems)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench::fixedIterations);
BENCHMARK(BM_StraightSQLite_Updates)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench::fixedIterations);

// Opening and closing both databases as the replay does.
void BM_StraightSQLite_Reconnect(benchmark::State& state) {
    BenchSite s;
    s.data.CloseALLDatabases(QStringLiteral("N"));
    for (auto _ : state)
        bench::bench_timed(
            [&] { straight::Connection hq(s.path("VORHQ")), branch(s.path("VORBranch")); });
}
BENCHMARK(BM_StraightSQLite_Reconnect)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench::fixedIterations);

}  // namespace
