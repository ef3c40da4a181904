// A tick of 200 stock-item trigger rows (new items, then updates) through the dispatcher, and
// beside it the same generated batches run straight on SQLite: the gap is what the server adds
// (its reads, the dispatch, the write-back).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "BenchSite.h"
#include "platform/db/SqliteCollation.h"
#include "platform/db/TSqlDialect.h"
#include "triggers/SysControl.h"

namespace {

constexpr int kRows = 200;

void exec(db::DbConnection& c, const QString& sql) { c.execute(sql); }

// Head-office items and their waiting trigger rows; the branch's share row.
void fillQueue(BenchSite& s, const QString& description) {
    QStringList items, rows;
    for (int i = 0; i < kRows; ++i) {
        items << QStringLiteral("INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, Units, Status, "
                                "LastCostExcl, AvgCostExcl) VALUES ('01', '002', 'ITEM%1', '', '%2 %1', 1, 'A', 10.5, 10.25) ;")
                     .arg(i).arg(description);
        rows << QStringLiteral("INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode, LinkCode) "
                               "VALUES ('0', '01', '002', 'STKMS', 'ITEM%1', '') ;").arg(i);
    }
    exec(s.data.RemoteDB, QStringLiteral("DELETE FROM STKMaster ;\r\n") + items.join(QStringLiteral("\r\n")));
    exec(s.data.RemoteDB, QStringLiteral("DELETE FROM SvrTrig ;\r\n") + rows.join(QStringLiteral("\r\n")));
}

void tick() { SysControl::sc_ReadTriggers(); }

void ensureShare(BenchSite& s) {
    exec(s.data.Vorelan, QStringLiteral("DELETE FROM SysBRShare ;\r\nINSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, "
                                        "SHDEB, SHGLG, SHPUR, SHVIP) VALUES ('01','002','002','002','002','002','002','002') ;"));
}

void BM_StockTick_NewItems(benchmark::State& state) {
    BenchSite s;
    ensureShare(s);
    for (auto _ : state) {
        state.PauseTiming();
        exec(s.data.Vorelan, QStringLiteral("DELETE FROM STKMaster ;\r\nDELETE FROM SYSAUDIT ;\r\nDELETE FROM STKBalance ;"));
        fillQueue(s, QStringLiteral("Item"));
        state.ResumeTiming();
        tick();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StockTick_NewItems)->Unit(benchmark::kMillisecond);

void BM_StockTick_Updates(benchmark::State& state) {
    BenchSite s;
    ensureShare(s);
    fillQueue(s, QStringLiteral("Item"));
    tick();  // the branch now holds every item
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillQueue(s, QStringLiteral("Changed%1").arg(++round));
        state.ResumeTiming();
        tick();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StockTick_Updates)->Unit(benchmark::kMillisecond);

int collate(void*, int a, const void* pa, int b, const void* pb) { return db::sqlServerCompare(pa, a, pb, b); }

// Runs one translated statement straight through the SQLite C API.
bool run(sqlite3* h, const db::tsql::Statement& st, QString* error) {
    using Kind = db::tsql::Statement::Kind;
    if (st.kind == Kind::NoOp) return true;
    if (st.kind == Kind::Sql) {
        char* err = nullptr;
        if (sqlite3_exec(h, st.sql.toUtf8().constData(), nullptr, nullptr, &err) == SQLITE_OK) return true;
        *error = QString::fromUtf8(err ? err : "failed");
        sqlite3_free(err);
        return false;
    }
    sqlite3_stmt* cond = nullptr;
    if (sqlite3_prepare_v2(h, st.sql.toUtf8().constData(), -1, &cond, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(h));
        return false;
    }
    const bool holds = sqlite3_step(cond) == SQLITE_ROW && sqlite3_column_int(cond, 0) != 0;
    sqlite3_finalize(cond);
    const size_t branch = holds ? 0 : 1;
    return branch >= st.branches.size() || run(h, st.branches[branch], error);
}

// The batches the server generated for one tick, translated once beforehand and then run
// straight on SQLite, one transaction each.
void replay(benchmark::State& state, bool updates) {
    QStringList batches;
    {
        BenchSite s;
        ensureShare(s);
        fillQueue(s, QStringLiteral("Item"));
        if (updates) {
            tick();
            fillQueue(s, QStringLiteral("Changed"));
        }
        SysVoz::setBatchObserver([&](const QString& b) { batches << b; });
        tick();
        SysVoz::setBatchObserver({});
    }
    std::vector<std::vector<db::tsql::Statement>> translated;
    for (const QString& b : batches) translated.push_back(db::tsql::translateBatch(b));

    BenchSite s;
    if (updates) {
        ensureShare(s);
        fillQueue(s, QStringLiteral("Item"));
        tick();
    }
    s.data.CloseALLDatabases(QStringLiteral("N"));
    const QByteArray path = (s.dir.path() + QStringLiteral("/db/VORBranch.db")).toUtf8();
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_create_collation(h, db::kSqlServerCollation, SQLITE_UTF8, nullptr, collate);
    for (auto _ : state) {
        state.PauseTiming();
        if (!updates)
            sqlite3_exec(h, "DELETE FROM STKMaster; DELETE FROM SYSAUDIT; DELETE FROM STKBalance;", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        for (const auto& batch : translated) {
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            QString error;
            bool ok = true;
            for (const auto& st : batch)
                if (!(ok = run(h, st, &error))) break;
            if (!ok) {
                state.SkipWithError(error.toStdString().c_str());
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
                break;
            }
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close(h);
    state.counters["batches"] = double(batches.size());
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StraightSQLite_NewItems(benchmark::State& state) { replay(state, false); }
void BM_StraightSQLite_Updates(benchmark::State& state) { replay(state, true); }
BENCHMARK(BM_StraightSQLite_NewItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StraightSQLite_Updates)->Unit(benchmark::kMillisecond);

}  // namespace
