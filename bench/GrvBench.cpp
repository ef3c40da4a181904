// A goods-received note of 500 lines through the note writer, beside every command the writer
// sent (its head-office reads and its branch batch) replayed on SQLite, each distinct statement
// prepared once and its values bound, on connections kept open as the writer's are.
#include <benchmark/benchmark.h>

#include "BenchSite.h"
#include "StraightSqlite.h"
#include "stockdocs/vcWriteGRV.h"

namespace {

int lines() { return bench::size(500, 20); }

void addNote(BenchSite& site) {
    site.data.RemoteDB.startTransaction();
    site.data.RemoteDB.execute(QStringLiteral(
        "INSERT INTO STKGRVHEAD (CO, BRANCH, ACCOUNT, TXTP, GRVNO, GRVDATE, DOCNO, DOCTOTALINCL, "
        "AP) "
        "VALUES ('01', '002', 'SUP01', 'STKGRV', 'G500', '2026/12/01', 'INV-1', '1150.5', 12)"));
    for (int n = 1; n <= lines(); ++n)
        site.data.RemoteDB.execute(
            QStringLiteral(
                "INSERT INTO STKGRVDETL (CO, BRANCH, ACCOUNT, TXTP, GRVNO, LINENO, STOCKCODE, "
                "DESCRIPTION1, "
                "RECVQTY, RECVPRICE, RECVTOTAL, DTODATE, DTOUSER) VALUES ('01', '002', 'SUP01', "
                "'STKGRV', "
                "'G500', %1, 'ITEM%1', 'Tin o''beans %1', %1, 12.25, %2, '2026/11/30', 'HQ')")
                .arg(n)
                .arg(n * 12.25));
    site.data.RemoteDB.commit();
}

void writeNote(BenchSite& site) {
    vcWriteGRV::TWriteGRV w(QStringLiteral("01"), QStringLiteral("002"), QStringLiteral("STKGRV"),
                            QStringLiteral("G500"), &site.data.Vorelan);
    if (!w.CreateNow()) throw std::runtime_error(SysVoz::sReturnMsg.toStdString());
}

// The branch holds the note's header and every line.
bool written(BenchSite& site, QString* why) {
    site.connectBoth();
    const auto r = site.data.Vorelan.select(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM STKGRVHEAD), (SELECT COUNT(*) FROM "
                       "STKGRVDETL)"));
    if (r.rows.at(0).at(0).integer == 1 && r.rows.at(0).at(1).integer == lines()) return true;
    *why = QStringLiteral("the branch holds %1 note headers and %2 lines of %3")
               .arg(r.rows.at(0).at(0).integer)
               .arg(r.rows.at(0).at(1).integer)
               .arg(lines());
    return false;
}

void BM_GrvWriter(benchmark::State& state) {
    BenchSite site;
    addNote(site);
    QString why;
    try {
        writeNote(site);  // warm-up, as the replay's arm has one
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        try {
            bench::bench_timed([&] { writeNote(site); });
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    if (!written(site, &why)) state.SkipWithError(why.toStdString().c_str());
    state.SetItemsProcessed(state.iterations() * (lines() + 1));
}
BENCHMARK(BM_GrvWriter)->Unit(benchmark::kMillisecond)->Apply(bench::fixedIterations);

void BM_GrvStraightSqlite(benchmark::State& state) {
    BenchSite site;
    addNote(site);
    std::vector<straight::Sent> sent;
    try {
        sent = straight::record(site.data.RemoteDB, site.data.Vorelan, [&] { writeNote(site); });
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    site.data.CloseALLDatabases(QStringLiteral("N"));
    straight::Replayer r(site.path("VORHQ"), site.path("VORBranch"));
    straight::timeReplays(state, r, sent);
    QString error;
    if (!written(site, &error)) state.SkipWithError(error.toStdString().c_str());
    state.counters["commands"] = double(sent.size());
    state.SetItemsProcessed(state.iterations() * (lines() + 1));
}
BENCHMARK(BM_GrvStraightSqlite)->Unit(benchmark::kMillisecond)->Apply(bench::fixedIterations);

}  // namespace
