// A date column of 100,000 rows on the embedded engine, by the date collation: a day's rows read
// by a date spelt otherwise (an index seek), on rows in the column's form and on rows another
// program wrote as SQL Server spells them ('yyyy-mm-dd 00:00:00.000'); beside the same read with
// both sides read as dates (each row's date converted: a scan); and the rows written through
// the engine; each beside the same without the date collation (an earlier version's layout).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "BenchSite.h"
#include "platform/db/DbConnection.h"
#include "platform/db/SqliteEngine.h"

namespace {

int rowCount() { return bench::size(100000, 2000); }

// The file data/dates.db under `folder`: rows of 365 days, their dates spelt as SQL Server sends
// them (`kept`: in the column's form); `collated`: the column compares by the date collation, as
// the schema declares it (else as an earlier version's layout, bytes alone).
void makeFile(const QString& folder, bool kept, bool collated = true) {
    QDir(folder).mkpath(QStringLiteral("data"));
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(folder + QStringLiteral("/data/dates.db")).constData(), &h);
    db::addCollations(h);
    const QByteArray layout =
        QByteArray(
            "PRAGMA journal_mode=WAL; CREATE TABLE Dated (RecID INTEGER PRIMARY KEY, Code "
            "VARCHAR(10) COLLATE SQLSERVER, Made DATETIME") +
        (collated ? " COLLATE SQLDATE2" : "") +
        ", Amount NUMERIC); CREATE INDEX Dated_Made ON Dated (Made); BEGIN";
    sqlite3_exec(h, layout.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO Dated (Code, Made, Amount) VALUES (?1, ?2, ?3)", -1, &st,
                       nullptr);
    const QDate first(2026, 1, 1);
    for (int i = 0; i < rowCount(); ++i) {
        const QDate day = first.addDays(i % 365);
        const QByteArray code = QByteArray::number(i);
        const QByteArray made =
            kept ? day.toString(QStringLiteral("yyyy/MM/dd")).toLatin1()
                 : day.toString(QStringLiteral("yyyy-MM-dd 00:00:00.000")).toLatin1();
        sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, made.constData(), int(made.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, i * 0.25);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

std::unique_ptr<db::DbConnection> open(const QString& folder) {
    auto c = std::make_unique<db::DbConnection>(QStringLiteral("Vorelan"));
    c->setConnector(QStringLiteral("SQLite"));
    c->setConnectString(
        QStringLiteral("Provider Name=SQL Server;Server=data;Database=dates;User "
                       "ID=;Password=;Login Prompt=False;"));
    c->setBaseFolder(folder);
    c->connect();
    return c;
}

qint64 count(db::DbConnection& c, const QString& sql) {
    const db::DbResult r = c.select(sql);
    return r.rows.isEmpty() ? -1 : r.rows[0][0].integer;
}

// The rows written through the engine in one transaction, their dates as the server writes
// them, timed; found by date afterwards.
void writes(benchmark::State& state, bool collated) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        makeFile(dir.path(), true, collated);
        auto c = open(dir.path());
        c->execute(QStringLiteral("DELETE FROM Dated"));
        const QDate first(2026, 1, 1);
        state.ResumeTiming();
        bench::bench_timed([&] {
            c->startTransaction();
            for (int i = 0; i < rowCount(); ++i)
                c->execute(
                    QStringLiteral("INSERT INTO Dated (Code, Made, Amount) VALUES (:c, :d, "
                                   ":a)"),
                    {{QStringLiteral("c"), db::DbValue::fromText(QString::number(i))},
                     {QStringLiteral("d"), db::DbValue::fromText(first.addDays(i % 365).toString(
                                               QStringLiteral("yyyy/MM/dd")))},
                     {QStringLiteral("a"), db::DbValue::fromReal(i * 0.25)}});
            c->commit();
        });
        state.PauseTiming();
        if (count(*c, QStringLiteral("SELECT COUNT(*) FROM Dated WHERE Made = '2026/01/01'")) !=
            (rowCount() + 364) / 365) {
            state.SkipWithError("the dates are not found");
            break;
        }
        c.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rowCount();
}

// A day's rows read again and again on one connection, by `sql`.
void reads(benchmark::State& state, const QString& sql, bool kept = true, bool collated = true) {
    QTemporaryDir dir;
    makeFile(dir.path(), kept, collated);
    auto c = open(dir.path());
    const qint64 expected = (rowCount() + 364 - 151) / 365;  // the rows of 2026/06/01
    count(*c, sql);                                          // warm-up
    for (auto _ : state) {
        qint64 n = 0;
        bench::bench_timed([&] { n = count(*c, sql); });
        if (n != expected) {
            state.SkipWithError("the day's rows not found");
            break;
        }
    }
    state.counters["rows"] = rowCount();
}

}  // namespace

static void BM_Dates_WrittenThroughTheEngine(benchmark::State& state) { writes(state, true); }
BENCHMARK(BM_Dates_WrittenThroughTheEngine)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::fixedIterations);

static void BM_Dates_WrittenWithoutTheDateCollation(benchmark::State& state) {
    writes(state, false);
}
BENCHMARK(BM_Dates_WrittenWithoutTheDateCollation)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::fixedIterations);

static void BM_Dates_DayReadWithoutTheDateCollation(benchmark::State& state) {
    reads(state, QStringLiteral("SELECT COUNT(*) FROM Dated WHERE Made = '2026/06/01'"), true,
          false);
}
BENCHMARK(BM_Dates_DayReadWithoutTheDateCollation)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::fixedIterations);

static void BM_Dates_DayReadAnotherProgramsSpelling(benchmark::State& state) {
    reads(state, QStringLiteral("SELECT COUNT(*) FROM Dated WHERE Made = '2026/06/01'"), false);
}
BENCHMARK(BM_Dates_DayReadAnotherProgramsSpelling)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::fixedIterations);

static void BM_Dates_DayReadInTheColumnsForm(benchmark::State& state) {
    reads(state,
          QStringLiteral("SELECT COUNT(*) FROM Dated WHERE Made = '2026-06-01 00:00:00.000'"));
}
BENCHMARK(BM_Dates_DayReadInTheColumnsForm)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::fixedIterations);

static void BM_Dates_DayReadBothSidesAsDates(benchmark::State& state) {
    reads(state, QStringLiteral("SELECT COUNT(*) FROM Dated WHERE branch_stored(1753, Made) = "
                                "branch_stored(1753, '2026-06-01 00:00:00.000')"));
}
BENCHMARK(BM_Dates_DayReadBothSidesAsDates)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::fixedIterations);
