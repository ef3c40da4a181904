// A whole tick of 200 stock-item trigger rows (connect, queue read, dispatch, write-back, close)
// and beside it every command that tick sent, to the branch and to head office, replayed straight
// on the SQLite C API: the gap is what the server adds. Rates are wall-clock rates.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDateTime>

#include "BenchSite.h"
#include "platform/db/SqliteCollation.h"
#include "platform/db/TSqlDialect.h"
#include "triggers/MainLoop.h"

namespace {

constexpr int kRows = 200;

void exec(db::DbConnection& c, const QString& sql) { c.execute(sql); }

void connectBoth(BenchSite& s) {
    if (!s.data.Vorelan.connected()) s.data.Connect_Branch_Vorelan();
    if (!s.data.RemoteDB.connected()) s.data.Connect_HQ_Vorelan();
}

// Head-office items and their waiting trigger rows; the branch's share row.
void fillQueue(BenchSite& s, const QString& description) {
    connectBoth(s);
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

int collate(void*, int a, const void* pa, int b, const void* pb) {
    return db::sqlServerCompare(pa, a, pb, b);
}

void resultText(sqlite3_context* c, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}
void fnNow(sqlite3_context* c, int, sqlite3_value**) {
    resultText(c, QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz")));
}
void fnPart(sqlite3_context* c, int, sqlite3_value** v, bool date) {
    const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v[0])));
    const qsizetype blank = t.indexOf(u' ');
    resultText(c, date ? t.left(blank < 0 ? t.size() : blank)
                       : (blank < 0 ? t : t.mid(blank + 1).left(8)));
}
void fnDate(sqlite3_context* c, int n, sqlite3_value** v) { fnPart(c, n, v, true); }
void fnTime(sqlite3_context* c, int n, sqlite3_value** v) { fnPart(c, n, v, false); }
void fnSame(sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_value(c, v[0]); }
void fnLen(sqlite3_context* c, int, sqlite3_value** v) {
    sqlite3_result_int(c, sqlite3_value_bytes(v[0]));
}

// Opens a database file as a program on the raw API would: the collation and the functions
// that the translated statements call, the journal the engine uses.
sqlite3* openRaw(const QByteArray& path) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(h, 10000);
    sqlite3_create_collation(h, db::kSqlServerCollation, SQLITE_UTF8, nullptr, collate);
    sqlite3_create_function(h, "getdate", 0, SQLITE_UTF8, nullptr, fnNow, nullptr, nullptr);
    sqlite3_create_function(h, "sysdatetime", 0, SQLITE_UTF8, nullptr, fnNow, nullptr, nullptr);
    sqlite3_create_function(h, "tsql_date", 1, SQLITE_UTF8, nullptr, fnDate, nullptr, nullptr);
    sqlite3_create_function(h, "tsql_time", 1, SQLITE_UTF8, nullptr, fnTime, nullptr, nullptr);
    sqlite3_create_function(h, "tsql_datetime", 1, SQLITE_UTF8, nullptr, fnSame, nullptr, nullptr);
    sqlite3_create_function(h, "len", 1, SQLITE_UTF8, nullptr, fnLen, nullptr, nullptr);
    sqlite3_stmt* j = nullptr;  // the journal mode that the file keeps
    sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &j, nullptr);
    sqlite3_step(j);
    sqlite3_finalize(j);
    return h;
}

// Runs one translated statement; a read's rows are stepped through and every value taken.
bool run(sqlite3* h, const db::tsql::Statement& st, QString* error) {
    using Kind = db::tsql::Statement::Kind;
    if (st.kind == Kind::NoOp) return true;
    const QByteArray sql = st.sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(h));
        return false;
    }
    int rc;
    bool holds = false;
    const int cols = sqlite3_column_count(s);
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        holds = sqlite3_column_int(s, 0) != 0;
        for (int c = 0; c < cols; ++c)
            if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(h));
        return false;
    }
    if (st.kind == Kind::Sql) return true;
    const size_t branch = holds ? 0 : 1;
    return branch >= st.branches.size() || run(h, st.branches[branch], error);
}

struct Sent {
    bool branch = false;  // else head office
    db::DbConnection::Command command;
    std::vector<db::tsql::Statement> statements;  // translated beforehand
};

// Every command of one tick, on both databases, in the order it was sent.
std::vector<Sent> recordTick(BenchSite& s) {
    std::vector<Sent> sent;
    db::DbConnection::setCommandObserver([&](const db::DbConnection& c,
                                             db::DbConnection::Command cmd, const QString& sql) {
        if (&c != &s.data.Vorelan && &c != &s.data.RemoteDB) return;
        Sent x{&c == &s.data.Vorelan, cmd, {}};
        if (cmd == db::DbConnection::Command::Execute || cmd == db::DbConnection::Command::Select)
            x.statements = db::tsql::translateBatch(sql);
        sent.push_back(std::move(x));
    });
    tick();
    db::DbConnection::setCommandObserver({});
    return sent;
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
    for (auto _ : state) {
        state.PauseTiming();
        // The same queue (same RecIDs) waiting again; the branch as it was before the tick.
        connectBoth(s);
        exec(s.data.RemoteDB, QStringLiteral("UPDATE SvrTrig SET Status = '0' ;"));
        if (!updates) clearBranchItems(s);
        s.data.CloseALLDatabases(QStringLiteral("N"));
        state.ResumeTiming();
        sqlite3* h[2] = {nullptr, nullptr};
        commands = 0;
        for (const Sent& x : sent) {
            sqlite3*& db = h[x.branch ? 1 : 0];
            using C = db::DbConnection::Command;
            QString error;
            bool ok = true;
            switch (x.command) {
                case C::Connect:
                    db = openRaw(paths[x.branch ? 1 : 0]);
                    break;
                case C::Disconnect:
                    sqlite3_close(db);
                    db = nullptr;
                    break;
                case C::Begin:
                    ok =
                        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
                    break;
                case C::Commit:
                    ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
                    break;
                case C::Rollback:
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                    break;
                case C::Savepoint:
                    ok = sqlite3_exec(db, "SAVEPOINT tx", nullptr, nullptr, nullptr) == SQLITE_OK;
                    break;
                case C::Release:
                    ok = sqlite3_exec(db, "RELEASE tx", nullptr, nullptr, nullptr) == SQLITE_OK;
                    break;
                case C::RollbackToSavepoint:
                    sqlite3_exec(db, "ROLLBACK TO tx; RELEASE tx", nullptr, nullptr, nullptr);
                    break;
                case C::Execute:
                case C::Select:
                    for (const auto& st : x.statements)
                        if (!(ok = run(db, st, &error))) break;
                    break;
            }
            ++commands;
            if (!ok) {
                state.SkipWithError((error.isEmpty() ? QStringLiteral("replay failed") : error)
                                        .toStdString()
                                        .c_str());
                break;
            }
        }
        for (sqlite3* d : h) sqlite3_close(d);
    }
    state.counters["commands"] = double(commands);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StraightSQLite_NewItems(benchmark::State& state) { replay(state, false); }
void BM_StraightSQLite_Updates(benchmark::State& state) { replay(state, true); }
BENCHMARK(BM_StraightSQLite_NewItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StraightSQLite_Updates)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
