#pragma once

// A branch and a head-office database on the embedded engine, made from the schema files, with
// the session globals pointed at them.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>

#include "SiteSchema.h"
#include "app/Handlers.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "triggers/MainLoop.h"

namespace bench {

// The short form (`--short`): small sizes, so that a run checks the results in seconds.
inline bool& shortForm() {
    static bool on = false;
    return on;
}
inline int size(int full, int small) { return shortForm() ? small : full; }

// Every timed part goes through here, so that an instruction count can be taken of the timed
// parts alone (callgrind's --toggle-collect=*bench_timed*).
[[gnu::noinline]] inline void bench_timed(const std::function<void()>& part) { part(); }

// Every arm takes this: with BENCH_ITERATIONS set, each runs exactly that many timed iterations
// (after its untimed warm-up), so that an instruction count over the timed parts can be divided
// by a known number; without it the library chooses as usual.
inline void fixedIterations(benchmark::internal::Benchmark* b) {
    if (const char* n = std::getenv("BENCH_ITERATIONS"); n && std::atoi(n) > 0)
        b->Iterations(std::atoi(n));
}

}  // namespace bench

struct BenchSite {
    QTemporaryDir dir;
    TvData data;
    BenchSite() {
        QDir().mkpath(dir.path() + QStringLiteral("/db"));
        for (const char* name : {"VORBranch", "VORHQ"})
            sitetools::createDatabase(
                dir.path() + QStringLiteral("/db/") + name + QStringLiteral(".db"),
                QStringLiteral("vorelan"));
        QDir::setCurrent(dir.path());
        using namespace SysVoz;
        resetGlobals();
        // A new branch: nothing the ticks kept of an earlier arm's branch applies.
        SysControl::sc_ResetTicks();
        SysControl::sc_RegisterHandlers();
        sConnector = QStringLiteral("SQLite");
        sCnfFolder = dir.path();
        sLocDBHost = sRemDBHost = QStringLiteral("db");
        sLocDBDBase = QStringLiteral("VORBranch");
        sRemDBDBase = QStringLiteral("VORHQ");
        sCO = sShareCO = QStringLiteral("01");
        sBranch = sShareBranch = sShareSTK = sShareDEB = sShareCRD = QStringLiteral("002");
        sMacAddress = QStringLiteral("00-11-22-33-44-55");
        sMachineName = QStringLiteral("BENCH");
        vData = &data;
        data.Connect_Branch_Vorelan();
        data.Connect_HQ_Vorelan();
    }
    ~BenchSite() {
        data.CloseALLDatabases(QStringLiteral("N"));
        vData = nullptr;
    }
    QByteArray path(const char* name) const {
        return (dir.path() + QStringLiteral("/db/") + QLatin1String(name) + QStringLiteral(".db"))
            .toUtf8();
    }
    void connectBoth() {
        if (!data.Vorelan.connected()) data.Connect_Branch_Vorelan();
        if (!data.RemoteDB.connected()) data.Connect_HQ_Vorelan();
    }
};
