// A whole tick of 200 stock-item trigger rows (connect, queue read, dispatch, write-back, close)
// and beside it every command that tick sent, to the branch and to head office, replayed as a
// program written for SQLite would send them (each distinct statement prepared once, its values
// bound): the gap is what the server adds. Rates are wall-clock rates.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchSite.h"
#include "StraightSqlite.h"
#include "triggers/MainLoop.h"

namespace {

constexpr int kRows = 200;

void exec(db::DbConnection& c, const QString& sql) { c.execute(sql); }

void connectBoth(BenchSite& s) {
    if (!s.data.Vorelan.connected()) s.data.Connect_Branch_Vorelan();
    if (!s.data.RemoteDB.connected()) s.data.Connect_HQ_Vorelan();
}

void forgetApplied(BenchSite& s) {
    exec(s.data.Vorelan, QStringLiteral("DELETE FROM SvrTrigApplied ;"));
}

// Head-office items and their waiting trigger rows; the branch's share row. The queue's RecIDs
// come round again, so the branch forgets that it applied them.
void fillQueue(BenchSite& s, const QString& description) {
    connectBoth(s);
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
    connectBoth(s);
    exec(s.data.Vorelan,
         QStringLiteral(
             "DELETE FROM STKMaster ;\r\nDELETE FROM SYSAUDIT ;\r\nDELETE FROM STKBalance ;"));
}

// The timer's tick: working window, connections, queue, write-back, close.
void tick() {
    SysVoz::sStartTime = QStringLiteral("00:00:00");
    SysVoz::sEndTime = QStringLiteral("23:59:59");
    SysControl::sc_MainTick();
}

void ensureShare(BenchSite& s) {
    connectBoth(s);
    exec(s.data.Vorelan,
         QStringLiteral(
             "DELETE FROM SysBRShare ;\r\nINSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, "
             "SHDEB, SHGLG, SHPUR, SHVIP) VALUES ('01','002','002','002','002','002','002','002') "
             ";"));
}

void BM_StockTick_NewItems(benchmark::State& state) {
    BenchSite s;
    ensureShare(s);
    for (auto _ : state) {
        state.PauseTiming();
        clearBranchItems(s);
        fillQueue(s, QStringLiteral("Item"));
        s.data.CloseALLDatabases(QStringLiteral("N"));
        state.ResumeTiming();
        tick();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StockTick_NewItems)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StockTick_Updates(benchmark::State& state) {
    BenchSite s;
    ensureShare(s);
    fillQueue(s, QStringLiteral("Item"));
    tick();  // the branch now holds every item
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillQueue(s, QStringLiteral("Changed%1").arg(++round));
        s.data.CloseALLDatabases(QStringLiteral("N"));
        state.ResumeTiming();
        tick();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StockTick_Updates)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the straight replay ---------------------------------------------------------------------

struct Sent {
    bool branch = false;  // else head office
    db::DbConnection::Command command;
    std::vector<straight::Bound> statements;  // translated and cut into shape and values
};

// Every command of one tick, on both databases, in the order it was sent.
std::vector<Sent> recordTick(BenchSite& s) {
    std::vector<Sent> sent;
    db::DbConnection::setCommandObserver([&](const db::DbConnection& c,
                                             db::DbConnection::Command cmd, const QString& sql) {
        if (&c != &s.data.Vorelan && &c != &s.data.RemoteDB) return;
        Sent x{&c == &s.data.Vorelan, cmd, {}};
        if (cmd == db::DbConnection::Command::Execute || cmd == db::DbConnection::Command::Select)
            x.statements = straight::boundBatch(sql);
        sent.push_back(std::move(x));
    });
    tick();
    db::DbConnection::setCommandObserver({});
    return sent;
}

// Sends the recorded commands; the count sent, and the error that stopped them.
[[gnu::noinline]] int replayTick(const std::vector<Sent>& sent, const QByteArray (&paths)[2],
                                 QString* error) {
    std::unique_ptr<straight::Connection> h[2];
    int commands = 0;
    for (const Sent& x : sent) {
        auto& db = h[x.branch ? 1 : 0];
        using C = db::DbConnection::Command;
        bool ok = true;
        switch (x.command) {
            case C::Connect:
                db = std::make_unique<straight::Connection>(paths[x.branch ? 1 : 0]);
                break;
            case C::Disconnect:
                db.reset();
                break;
            case C::Begin:
                ok = db->exec("BEGIN IMMEDIATE");
                break;
            case C::Commit:
                ok = db->exec("COMMIT");
                break;
            case C::Rollback:
                db->exec("ROLLBACK");
                break;
            case C::Savepoint:
                ok = db->exec("SAVEPOINT tx");
                break;
            case C::Release:
                ok = db->exec("RELEASE tx");
                break;
            case C::RollbackToSavepoint:
                db->exec("ROLLBACK TO tx; RELEASE tx");
                break;
            case C::Execute:
            case C::Select:
                for (const auto& st : x.statements)
                    if (!(ok = db->run(st))) break;
                break;
        }
        ++commands;
        if (!ok) {
            *error = db->error();
            break;
        }
    }
    return commands;
}

void replay(benchmark::State& state, bool updates) {
    BenchSite s;
    ensureShare(s);
    fillQueue(s, QStringLiteral("Item"));
    if (updates) {
        tick();
        fillQueue(s, QStringLiteral("Changed"));
    }
    s.data.CloseALLDatabases(QStringLiteral("N"));
    const std::vector<Sent> sent = recordTick(s);
    const QByteArray paths[2] = {(s.dir.path() + QStringLiteral("/db/VORHQ.db")).toUtf8(),
                                 (s.dir.path() + QStringLiteral("/db/VORBranch.db")).toUtf8()};
    int commands = 0;
    QString error;
    for (auto _ : state) {
        state.PauseTiming();
        // The same queue (same RecIDs) waiting again; the branch as it was before the tick.
        connectBoth(s);
        exec(s.data.RemoteDB, QStringLiteral("UPDATE SvrTrig SET Status = '0' ;"));
        forgetApplied(s);
        if (!updates) clearBranchItems(s);
        s.data.CloseALLDatabases(QStringLiteral("N"));
        state.ResumeTiming();
        commands = replayTick(sent, paths, &error);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
    state.counters["commands"] = double(commands);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StraightSQLite_NewItems(benchmark::State& state) { replay(state, false); }
void BM_StraightSQLite_Updates(benchmark::State& state) { replay(state, true); }
BENCHMARK(BM_StraightSQLite_NewItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StraightSQLite_Updates)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
