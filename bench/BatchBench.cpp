// How fast a branch batch runs on the embedded engine: one transaction, many statements.
#include <benchmark/benchmark.h>

#include "BenchSite.h"
#include "data/SysVozBatch.h"

namespace {

void BM_TriggerRowBatch(benchmark::State& state) {
    BenchSite site;
    const int rows = int(state.range(0));
    for (auto _ : state) {
        SysVoz::sg_ClearSQL(1);
        for (int i = 0; i < rows; ++i)
            SysVoz::sg_AddSQL(
                QStringLiteral("INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode, Text1) "
                               "VALUES ('0', '01', '002', 'STKBDT', 'ITEM%1', 'it''s ; here')")
                    .arg(i));
        if (!SysVoz::sg_ExecSQL(1)) state.SkipWithError("batch failed");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_TriggerRowBatch)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
