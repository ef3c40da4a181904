// A goods-received note of 500 lines through the note writer, beside the same statements run
// on SQLite in one transaction, each distinct statement prepared once and its values bound.
#include <benchmark/benchmark.h>

#include "BenchSite.h"
#include "StraightSqlite.h"
#include "data/ReadRows.h"
#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"
#include "stockdocs/vcWriteGRV.h"

namespace {

constexpr int kLines = 500;
const QString kWhere = QStringLiteral(" WHERE CO = '01' AND BRANCH = '002' AND GRVNO = 'G500'");

void addNote(BenchSite& site) {
    site.data.RemoteDB.startTransaction();
    site.data.RemoteDB.execute(QStringLiteral(
        "INSERT INTO STKGRVHEAD (CO, BRANCH, ACCOUNT, TXTP, GRVNO, GRVDATE, DOCNO, DOCTOTALINCL, "
        "AP) "
        "VALUES ('01', '002', 'SUP01', 'STKGRV', 'G500', '2026/12/01', 'INV-1', '1150.5', 12)"));
    for (int n = 1; n <= kLines; ++n)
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

void BM_GrvWriter(benchmark::State& state) {
    BenchSite site;
    addNote(site);
    for (auto _ : state) {
        vcWriteGRV::TWriteGRV w(QStringLiteral("01"), QStringLiteral("002"),
                                QStringLiteral("STKGRV"), QStringLiteral("G500"),
                                &site.data.Vorelan);
        if (!w.CreateNow()) state.SkipWithError(SysVoz::sReturnMsg.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * (kLines + 1));
}
BENCHMARK(BM_GrvWriter)->Unit(benchmark::kMillisecond);

[[gnu::noinline]] bool replayNote(straight::Connection& h,
                                  const std::vector<straight::Bound>& bound) {
    bool ok = h.exec("BEGIN IMMEDIATE");
    for (const auto& st : bound) ok = ok && h.run(st);
    return h.exec(ok ? "COMMIT" : "ROLLBACK") && ok;
}

void BM_GrvStraightSqlite(benchmark::State& state) {
    BenchSite site;
    addNote(site);
    // The writer's own statements, built once from the head-office rows.
    QStringList statements;
    for (const auto& t : vcWriteGRV::grvTables())
        statements << QStringLiteral("DELETE FROM ") + t.name + kWhere;
    for (const auto& t : vcWriteGRV::grvTables()) {
        db::DbQuery q(&site.data.RemoteDB);
        TableCopy::readRows(q, {QStringLiteral("SELECT * FROM ") + t.name + kWhere});
        const TableCopy::Insert ins{t.name,
                                    QStringLiteral("INSERT INTO ") + t.name + QStringLiteral("("),
                                    t.list, false, QStringLiteral(") VALUES ( ")};
        for (q.first(); !q.eof(); q.next())
            statements << TableCopy::insertOf(ins, q) + t.closing.mid(1);
    }
    std::vector<straight::Bound> bound;
    for (const QString& s : statements)
        for (auto& b : straight::boundBatch(s)) bound.push_back(std::move(b));
    site.data.CloseALLDatabases(QStringLiteral("N"));
    straight::Connection h((site.dir.path() + QStringLiteral("/db/VORBranch.db")).toUtf8());
    for (auto _ : state)
        if (!replayNote(h, bound)) state.SkipWithError(h.error().toStdString().c_str());
    state.SetItemsProcessed(state.iterations() * (kLines + 1));
}
BENCHMARK(BM_GrvStraightSqlite)->Unit(benchmark::kMillisecond);

}  // namespace
