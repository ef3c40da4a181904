// A price change of 2,000 lines applied in one tick (copy, costs with a pack size per item,
// three selling prices per item, audit rows), beside the same batches run on SQLite
// with each distinct statement prepared once and its values bound.
// The tick is also run with 20,000 other items on the branch: the look-ups of a line use
// STKMaster's keys, so the time per line must not grow with the table.
#include <benchmark/benchmark.h>

#include "BenchSite.h"
#include "StraightSqlite.h"
#include "data/SysVozBatch.h"
#include "triggers/MainLoop.h"

namespace {

constexpr int kLines = 2000;

void connectBoth(BenchSite& s) {
    if (!s.data.Vorelan.connected()) s.data.Connect_Branch_Vorelan();
    if (!s.data.RemoteDB.connected()) s.data.Connect_HQ_Vorelan();
}

// Head office's price change, the branch's items (each sold singly and in sixes) and as many
// other items again as asked for, and the waiting trigger row.
void fillSite(BenchSite& s, int otherItems) {
    connectBoth(s);
    QStringList hq, branch;
    hq << QStringLiteral(
        "INSERT INTO STKPrChgHdr (CO, BRANCH, PRCHGNO, DESCRIPTION, DATECOSTUPD, DATESELLUPD, "
        "COSTSTATUS, SELLSTATUS) VALUES ('01', '002', 'PC2000', 'Big change', '2026/01/01', "
        "'2026/01/01', 'O', 'O') ;");
    for (int i = 0; i < kLines; ++i) {
        hq << QStringLiteral(
                  "INSERT INTO STKPrChgDet (CO, Branch, PRChgNo, StockCode, LinkCode, "
                  "Description1, OldCostExcl, NewCostExcl, NewCostIncl, PRCode, OldSellExcl, "
                  "NewSellExcl, NewsellIncl, DealprCode, NewdealExcl, NewdealIncl, ExpprCode, "
                  "NewexpExcl, NewexpIncl, Units, Purchaseitem, DTOUser) VALUES ('01', '002', "
                  "'PC2000', 'ITEM%1', 'EA', 'Item %1', 9, %2, %3, 'R', 12, 15, 17.25, 'D', 13, "
                  "14.95, 'X', 14, 16.1, 1, 'Y', 'BUYER') ;")
                  .arg(i)
                  .arg(10 + i % 7)
                  .arg((10 + i % 7) * 1.15);
        for (const auto& [link, units] : {std::pair{"EA", 1}, {"6PK", 6}})
            branch << QStringLiteral(
                          "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Units, Status) "
                          "VALUES ('01', '002', 'ITEM%1', '%2', %3, 'A') ;")
                          .arg(i)
                          .arg(QString::fromLatin1(link))
                          .arg(units);
    }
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
    s.data.CloseALLDatabases(QStringLiteral("N"));
}

void BM_PriceChangeTick(benchmark::State& state) {
    BenchSite s;
    fillSite(s, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        rearm(s);
        state.ResumeTiming();
        tick();
    }
    connectBoth(s);
    const auto r = s.data.RemoteDB.select(QStringLiteral("SELECT Status FROM SvrTrig"));
    if (r.rows.empty() || r.rows[0][0].text != QLatin1String("9"))
        state.SkipWithError("the price change was not applied");
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PriceChangeTick)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each batch in a transaction of its own, as the tick runs them.
[[gnu::noinline]] bool replayChange(straight::Connection& h,
                                    const std::vector<std::vector<straight::Bound>>& batches) {
    for (const auto& batch : batches) {
        bool ok = h.exec("BEGIN IMMEDIATE");
        for (const auto& st : batch) ok = ok && h.run(st);
        if (!h.exec(ok ? "COMMIT" : "ROLLBACK") || !ok) return false;
    }
    return true;
}

void BM_PriceChangeStraightSqlite(benchmark::State& state) {
    BenchSite s;
    fillSite(s, 0);
    // The batches one tick runs on the branch (copy, cost step, sell step), translated once.
    std::vector<std::vector<straight::Bound>> batches;
    SysVoz::setBatchObserver(
        [&](const QString& batch) { batches.push_back(straight::boundBatch(batch)); });
    s.data.CloseALLDatabases(QStringLiteral("N"));
    tick();
    SysVoz::setBatchObserver({});
    s.data.CloseALLDatabases(QStringLiteral("N"));
    straight::Connection h((s.dir.path() + QStringLiteral("/db/VORBranch.db")).toUtf8());
    for (auto _ : state)
        if (!replayChange(h, batches)) state.SkipWithError(h.error().toStdString().c_str());
    state.counters["batches"] = double(batches.size());
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PriceChangeStraightSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
