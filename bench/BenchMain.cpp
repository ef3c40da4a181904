// The benchmarks' program: as the library's own, but a benchmark whose own check failed (the
// change not applied, a row not "9", a replayed statement refused) makes it exit 1, and
// `--short` runs them on small sizes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>

#include "BenchSite.h"

namespace {

class Failures : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that a log stays plain text.
    Failures() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    int failed = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.error_occurred) ++failed;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0)
            bench::shortForm() = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    Failures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed > 0 ? 1 : 0;
}
