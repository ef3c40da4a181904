// The branch server as a user sees it: a site on the embedded engine whose head office holds a
// backlog of stock-item trigger rows, the built program started headless on it, and the wall
// time until the queue is worked off. Reports rows a second and the program's peak memory.
// With --price-change, also one price change of each number of lines (its items at the branch,
// sold singly and in sixes), with the time and the peak memory of applying it.
//   branch_e2e [--rows 1000,10000] [--price-change 2000,20000] <program> [<program> ...]
// Several programs (say, before and after a change) run side by side, one after the other on
// fresh sites of the same size. Exits 1 when a row does not end "9".
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

#include "../PriceChangeRows.h"
#include "SiteSchema.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbField.h"

namespace {

// The five databases and the configuration file of branch 002.
void makeCommon(const QString& site) {
    if (!sitetools::makeSiteFiles(site)) throw db::EDatabaseError(QStringLiteral("cnf"));
    sitetools::openDatabase(site, QStringLiteral("VORCommon"))
        ->execute(QStringLiteral("INSERT INTO vcServices (Suite, SvrName, DefCO, DefBranch, "
                                 "LocDBConnector, LocDBHost, LocDBDBase, "
                                 "LocDBUser, LocDBPswd, StartTime, EndTime, RemDBConnector, "
                                 "RemDBHost, RemDBDBase, RemDBUser, "
                                 "RemDBPswd, RunInterval0, RunInterval1, AutoStart) VALUES "
                                 "('VORELAN', 'ZUZUZ', '01', '002', "
                                 "'SQLite', 'db', 'VORBranch', '', '', '00:00:00', '23:59:59', "
                                 "'SQLite', 'db', 'VORHQ', '', '', "
                                 "1, 60, 'Y') ;\r\n"
                                 "INSERT INTO vcSettings (DBDBase) VALUES ('VORBranch') ;\r\n"
                                 "INSERT INTO vcSettings (DBDBase) VALUES ('VORHQ') ;"));
    sitetools::openDatabase(site, QStringLiteral("VORBranch"))
        ->execute(QStringLiteral(
            "INSERT INTO SysBranch (CO, Branch, BrName, Online) VALUES ('01', '002', 'Bench "
            "Branch', 'Y') ;\r\n"
            "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
            "VALUES ('01', '002', '002', '002', '002', '002', '002', '002') ;"));
    sitetools::openDatabase(site, QStringLiteral("VORHQ"))
        ->execute(QStringLiteral("INSERT INTO SysBranch (CO, Branch, BrName, Online) VALUES "
                                 "('01', '002', 'Bench Branch', 'Y') ;"));
}

// `rows` stock items at head office each with its waiting "STKMS" row.
void makeSite(const QString& site, int rows) {
    makeCommon(site);
    QStringList items, queue;
    for (int i = 0; i < rows; ++i) {
        items << QStringLiteral(
                     "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, Units, "
                     "Status, LastCostExcl, AvgCostExcl) VALUES ('01', '002', 'ITEM%1', '', "
                     "'Item %1', 1, 'A', 10.5, 10.25) ;")
                     .arg(i);
        queue << QStringLiteral(
                     "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode, LinkCode, "
                     "CreateDate, "
                     "CreateTime, CreateUser) VALUES ('0', '01', '002', 'STKMS', 'ITEM%1', '', "
                     "'2026/12/15', '08:00:00', 'HQ') ;")
                     .arg(i);
    }
    auto hq = sitetools::openDatabase(site, QStringLiteral("VORHQ"));
    hq->execute(items.join(QStringLiteral("\r\n")));
    hq->execute(queue.join(QStringLiteral("\r\n")));
}

// A price change of `lines` lines at head office with its waiting "STKXCA" row; the branch
// holds each line's item singly and in sixes.
void makePriceChangeSite(const QString& site, int lines) {
    makeCommon(site);
    QStringList hq, branch;
    bench::priceChangeRows(QStringLiteral("PC1"), lines, &hq, &branch);
    hq << QStringLiteral(
        "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, DocNo, CreateDate, CreateTime, "
        "CreateUser) VALUES ('0', '01', '002', 'STKXCA', 'PC1', '2026/12/15', '08:00:00', 'HQ') "
        ";");
    sitetools::openDatabase(site, QStringLiteral("VORHQ"))
        ->execute(hq.join(QStringLiteral("\r\n")));
    sitetools::openDatabase(site, QStringLiteral("VORBranch"))
        ->execute(branch.join(QStringLiteral("\r\n")));
}

// Head office's queue, read on one connection for the whole run as a watcher would.
int count(db::DbConnection& hq, const char* where) {
    try {
        const auto r = hq.select(
            QStringLiteral("SELECT COUNT(*) FROM SvrTrig WHERE CO = '01' AND Branch = '002' AND %1")
                .arg(QLatin1String(where)));
        return int(r.rows.at(0).at(0).integer);
    } catch (const db::EDatabaseError&) {
        return -1;  // busy: ask again
    }
}

qint64 peakKiB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// User and system CPU seconds the process has used so far.
double cpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = f.readAll();
    // The fields after the program name, which is in parentheses and may hold blanks.
    const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (rest.size() < 13) return -1;
    return double(rest[11].toLongLong() + rest[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct Figures {
    double seconds = 0;     // first row taken to last row written back
    double fromLaunch = 0;  // program start to last row written back
    qint64 peakKiB = 0;
    double cpu = 0;      // the program's CPU seconds, start-up included
    int done = 0;        // rows with status "9"
    int steadyRows = 0;  // of them, those taken after the steady time began
    bool finished = false;
};

Figures runOnce(const QString& program, int rows, bool priceChange) {
    QTemporaryDir dir;
    if (priceChange)
        makePriceChangeSite(dir.path(), rows);
    else
        makeSite(dir.path(), rows);
    const auto hq = sitetools::openDatabase(dir.path(), QStringLiteral("VORHQ"));
    const int queued = priceChange ? 1 : rows;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PROGRAMFILES"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.setStandardOutputFile(dir.path() + QStringLiteral("/server.log"));
    p.setStandardErrorFile(dir.path() + QStringLiteral("/server.err"));
    p.start(QFileInfo(program).absoluteFilePath(), {QStringLiteral("01"), QStringLiteral("002")});
    Figures f;
    if (!p.waitForStarted()) return f;
    QElapsedTimer clock;
    clock.start();
    // The steady rate counts from the first poll that sees rows taken: the rows already taken
    // then are not counted, as the time before it is not.
    qint64 firstSeen = -1;
    int takenThen = 0;
    const qint64 limitMs = qint64(rows) * 200 + 60000;  // 5 rows a second at the least
    while (clock.elapsed() < limitMs && p.state() == QProcess::Running) {
        const qint64 at = clock.elapsed();
        const int waiting = count(*hq, "Status = '0'");
        if (waiting >= 0 && waiting < queued && firstSeen < 0) {
            firstSeen = at;
            takenThen = queued - waiting;
        }
        if (waiting == 0) {
            f.finished = true;
            break;
        }
        QThread::msleep(20);
    }
    const qint64 end = clock.elapsed();
    f.peakKiB = peakKiB(p.processId());
    f.cpu = cpuSeconds(p.processId());
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(30000)) p.kill();
    f.fromLaunch = end / 1000.0;
    f.seconds = (end - qMax<qint64>(0, firstSeen)) / 1000.0;
    f.done = count(*hq, "Status = '9'");
    f.steadyRows = f.done - takenThen;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    auto sizesOf = [&args](const QString& option, QList<int> sizes) {
        const qsizetype r = args.indexOf(option);
        if (r >= 0 && r + 1 < args.size()) {
            sizes.clear();
            for (const QString& s : args[r + 1].split(u',')) sizes << s.toInt();
            args.remove(r, 2);
        }
        return sizes;
    };
    const char* const usage =
        "usage: branch_e2e [--rows 1000,10000] [--price-change 2000,20000] "
        "<program> [<program> ...]\n";
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    const QList<int> sizes = sizesOf(QStringLiteral("--rows"), {1000, 10000});
    const QList<int> changes = sizesOf(QStringLiteral("--price-change"), {});
    // An option it does not know is not a program to run.
    for (const QString& a : std::as_const(args)) {
        if (!a.startsWith(u'-')) continue;
        std::fprintf(stderr, "branch_e2e: unknown option %s\n", qPrintable(a));
        std::fputs(usage, stderr);
        return 2;
    }
    if (args.isEmpty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    // "rows/s": from the first row taken to the last written back (the steady rate);
    // "launch r/s": from the program's start, its start-up and first tick included.
    std::printf("%-40s %6s %8s %8s %10s %8s %8s %7s\n", "program", "rows", "seconds", "rows/s",
                "launch r/s", "peak MB", "cpu s", "done");
    int status = 0;
    for (int rows : sizes) {
        for (const QString& program : args) {
            try {
                const Figures f = runOnce(program, rows, false);
                std::printf("%-40s %6d %8.2f %8.1f %10.1f %8.1f %8.2f %7d%s\n",
                            qPrintable(program.right(40)), rows, f.seconds,
                            f.seconds > 0 ? f.steadyRows / f.seconds : 0.0,
                            f.fromLaunch > 0 ? f.done / f.fromLaunch : 0.0, f.peakKiB / 1024.0,
                            f.cpu, f.done, f.finished ? "" : "  (queue not worked off)");
                std::fflush(stdout);
                if (!f.finished || f.done != rows) status = 1;
            } catch (const db::EDatabaseError& e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
                return 1;
            }
        }
    }
    if (!changes.isEmpty())
        std::printf("\n%-40s %18s %8s %8s %8s %7s\n", "program", "price change lines", "seconds",
                    "peak MB", "cpu s", "done");
    for (int lines : changes) {
        for (const QString& program : args) {
            try {
                const Figures f = runOnce(program, lines, true);
                std::printf("%-40s %18d %8.2f %8.1f %8.2f %7d%s\n", qPrintable(program.right(40)),
                            lines, f.fromLaunch, f.peakKiB / 1024.0, f.cpu, f.done,
                            f.finished ? "" : "  (not applied)");
                std::fflush(stdout);
                if (!f.finished || f.done != 1) status = 1;
            } catch (const db::EDatabaseError& e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
                return 1;
            }
        }
    }
    return status;
}
