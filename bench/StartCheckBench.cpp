// The branch file checked whole at start-up, so that a damaged page refuses the file before it is
// served: the first connection to a branch file of 200,000 stock items (with their indexes) as
// the branch's own file, beside the same connection as any other file (no check, no layout look).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "BenchSite.h"
#include "SiteSchema.h"
#include "platform/db/DbConnection.h"

namespace {

int itemCount() { return bench::size(200000, 2000); }

std::unique_ptr<db::DbConnection> branch(const QString& folder, bool own) {
    auto c = std::make_unique<db::DbConnection>(QStringLiteral("Vorelan"));
    c->setConnector(QStringLiteral("SQLite"));
    c->setConnectString(
        QStringLiteral("Provider Name=SQL Server;Server=db;Database=VORBranch;User "
                       "ID=;Password=;Login Prompt=False;"));
    c->setBaseFolder(folder);
    c->setOwnLayout(own);
    return c;
}

void firstConnection(benchmark::State& state, bool own) {
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/db"));
    const QString file = dir.path() + QStringLiteral("/db/VORBranch.db");
    sitetools::createDatabase(file, QStringLiteral("vorelan"));
    {
        auto c = branch(dir.path(), true);
        c->connect();
        c->execute(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "%1) INSERT INTO STKMaster (CO, Branch, StockCode, Description1, BarCode) "
                       "SELECT '01', '002', 'ITEM' || i, 'Stock item number ' || i, 'BC' || i "
                       "FROM n")
                       .arg(itemCount()));
    }
    for (auto _ : state) {
        // Each connection is the process's first to the file: the check is made every time.
        auto c = branch(dir.path(), own);
        bench::bench_timed([&] { c->connect(); });
        state.PauseTiming();
        c->disconnect();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
}

}  // namespace

BENCHMARK_CAPTURE(firstConnection, checkedWhole, true)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::fixedIterations);
BENCHMARK_CAPTURE(firstConnection, anyOtherFile, false)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::fixedIterations);
