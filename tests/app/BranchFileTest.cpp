// The built program and the branch file's names over time: the file removed, replaced or
// renamed under a running server, reached through a mount of the file itself after a kill, and
// held by an earlier version's lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

#include "app/AppControl.h"
#include "app/ServiceSite.h"
#include "support/DamagedPage.h"
#include "support/TestSite.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// A site whose program works a backlog of in-transit receipts, each row taking one unit of TEA
// out of transit at the branch.
class BranchFile : public apptest::ProgramSite {
  protected:
    static constexpr int kRows = 450;  // three queue reads

    BranchFile() : apptest::ProgramSite(QStringLiteral(BRANCH_PROGRAM_PATH)) {}
    void SetUp() override {
        apptest::ProgramSite::SetUp();
        if (HasFatalFailure()) return;
        apptest::inTransitBacklog(*site, kRows);
        site->data.CloseALLDatabases(QStringLiteral("N"));
        // The test reads the branch through a name of the file as the file is then.
        site->conn(Role::Branch).disconnect();
    }
    void reopenBranch() { site->conn(Role::Branch).connect(); }
    void start(const QString& command = {}, const QStringList& args = {}) {
        out.clear();
        err.clear();
        if (command.isEmpty())
            proc.start(program, {QStringLiteral("01"), QStringLiteral("002")});
        else
            proc.start(command, args);
        ASSERT_TRUE(proc.waitForStarted(10000));
    }
    // Reads the program's output until it holds `text`.
    void waitFor(const QString& text) {
        QElapsedTimer t;
        t.start();
        while (!out.contains(text) && t.elapsed() < 20000 && proc.state() != QProcess::NotRunning) {
            proc.waitForReadyRead(20);
            out += QString::fromLocal8Bit(proc.readAllStandardOutput());
        }
        ASSERT_TRUE(out.contains(text)) << out.toStdString();
    }
    // Runs the program until head office has no row waiting, then closes it.
    void workOff() {
        start();
        QElapsedTimer t;
        t.start();
        while (site->count(Role::HQ, "SvrTrig", "Status = '0'") > 0 && t.elapsed() < 60000)
            proc.waitForReadyRead(200);
        proc.terminate();
        finish();
        EXPECT_EQ(proc.exitCode(), 0) << err.toStdString();
    }
    int done() { return site->count(Role::HQ, "SvrTrig", "Status = '9'"); }
};

enum class Loss { Replaced, Renamed, CopiedOver };
struct LossCase {
    const char* name;
    Loss loss;  // a backup put at the path, renamed onto it, or copied over the file in place
};
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class PathLost : public BranchFile, public ::testing::WithParamInterface<LossCase> {};

}  // namespace

// The branch file replaced by a backup, renamed, or overwritten by a backup copied onto it in
// place (`cp`, which keeps the file's identity) while the server works a backlog: the server
// says so once and ends with status 1; no outcome is written back for a change that went to the
// file no longer at the path, and the file now there is left as the copy made it, no log of the
// earlier content read into it.
TEST_P(PathLost, TheServerStopsAndWritesNothingBackAfterIt) {
    const LossCase& c = GetParam();
    const QString backup = site->folder() + QStringLiteral("/backup.db");
    ASSERT_TRUE(QFile::copy(branchFile(), backup));
    start();
    ASSERT_NO_FATAL_FAILURE(waitFor(QStringLiteral("Records Found to Process : 200")));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(branchFile()).constData(), &before), 0);
    switch (c.loss) {
        case Loss::Replaced:
            ASSERT_TRUE(QFile::remove(branchFile()));
            ASSERT_TRUE(QFile::copy(backup, branchFile()));
            break;
        case Loss::Renamed:
            ASSERT_TRUE(QFile::rename(branchFile(), branchFile() + QStringLiteral(".moved")));
            break;
        case Loss::CopiedOver: {
            const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
            ASSERT_FALSE(cp.isEmpty());
            ASSERT_EQ(QProcess::execute(cp, {backup, branchFile()}), 0);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(branchFile()).constData(), &st), 0);
            ASSERT_EQ(st.st_ino, before.st_ino);
            break;
        }
    }
    const int doneAtLoss = done();
    finish();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 1) << err.toStdString();
    const QString line =
        c.loss == Loss::CopiedOver
            ? QStringLiteral("The branch database file %1 was written over while the server ran")
                  .arg(branchFile())
            : QStringLiteral("The branch database file is no longer at ") + branchFile();
    EXPECT_EQ(err.count(line), 1) << err.toStdString();
    // At most the group whose check came before the loss is written after it.
    EXPECT_LE(done(), doneAtLoss + SysControl::kGroupRowsDefault);
    EXPECT_LT(done(), kRows);
    if (c.loss == Loss::Renamed) {
        // The moved file keeps every change the server committed to it.
        QFile::remove(branchFile());
        ASSERT_TRUE(QFile::rename(branchFile() + QStringLiteral(".moved"), branchFile()));
        reopenBranch();
        EXPECT_EQ(site->scalar(Role::Branch, "PRAGMA integrity_check"), "ok");
        EXPECT_GE(site->count(Role::Branch, "SvrTrigApplied"), done());
        return;
    }
    EXPECT_EQ(fileHash(branchFile()), fileHash(backup));
    EXPECT_LE(QFileInfo(branchFile() + QStringLiteral("-wal")).size(), 0);
    reopenBranch();
    EXPECT_EQ(site->scalar(Role::Branch, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(site->count(Role::Branch, "SvrTrigApplied"), 0);
}

INSTANTIATE_TEST_SUITE_P(Losses, PathLost,
                         ::testing::Values(LossCase{"Replaced", Loss::Replaced},
                                           LossCase{"Renamed", Loss::Renamed},
                                           LossCase{"CopiedOver", Loss::CopiedOver}),
                         [](const ::testing::TestParamInfo<LossCase>& i) {
                             return std::string(i.param.name);
                         });

namespace {

struct DamageCase {
    const char* name;
    bool whileRunning;  // damaged once the server started, before its first tick reads the page
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
class DamagedFile : public BranchFile, public ::testing::WithParamInterface<DamageCase> {};

}  // namespace

// A page of the branch file zeroed, as a failing disk leaves it (the first page of the receipts'
// lines, which every row of the backlog reads): refused at start-up, or met by the first row, the
// server says so once, naming the file and the engine's words, and ends with the status of a
// refusal only an operator can mend (a service does not start it again); no row is done.
TEST_P(DamagedFile, TheServerStopsForAnOperatorAndNoRowIsDone) {
    const DamageCase& c = GetParam();
    reopenBranch();
    const qint64 root =
        site->scalar(Role::Branch, "SELECT rootpage FROM sqlite_schema WHERE name = 'STKDocDet'")
            .toLongLong();
    const qint64 pageSize = site->scalar(Role::Branch, "PRAGMA page_size").toLongLong();
    site->conn(Role::Branch).disconnect();
    {
        QFile f(branchFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.seek((root - 1) * pageSize));
        ASSERT_EQ(f.read(1).at(0), char(0x05)) << "the page leads to others";
    }
    if (!c.whileRunning) {
        ASSERT_NO_FATAL_FAILURE(testsupport::zeroPage(branchFile(), root, pageSize));
    }
    start();
    if (c.whileRunning) {
        ASSERT_NO_FATAL_FAILURE(waitFor(QStringLiteral("Starting Server....")));
        ASSERT_NO_FATAL_FAILURE(testsupport::zeroPage(branchFile(), root, pageSize));
    }
    finish();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), AppControl::kOperatorMustMend) << err.toStdString();
    EXPECT_EQ(
        err.count(QStringLiteral("The branch database file %1 is damaged (").arg(branchFile())), 1)
        << err.toStdString();
    EXPECT_EQ(out.contains(QStringLiteral("Processing :")), c.whileRunning) << out.toStdString();
    EXPECT_EQ(done(), 0);
    EXPECT_EQ(site->count(Role::HQ, "SvrTrig", "Status = '0'"), kRows);
}

INSTANTIATE_TEST_SUITE_P(Moments, DamagedFile,
                         ::testing::Values(DamageCase{"AtStart", false},
                                           DamageCase{"WhileRunning", true}),
                         [](const ::testing::TestParamInfo<DamageCase>& i) {
                             return std::string(i.param.name);
                         });

namespace {
class EarlierVersion : public BranchFile {};
}  // namespace

// An earlier version serving the branch holds its lock file: the program says so, naming the
// holder and what to do, on standard error and in its LOGS/ file, processes nothing and ends
// with status 1, so that the service tries again once the earlier one is gone.
TEST_F(EarlierVersion, HoldingItsLockFileKeepsTheProgramOff) {
    const QString lockFile = branchFile() + QStringLiteral(".lock");
    const int earlier = apptest::lockAsAnEarlierVersion(lockFile);
    ASSERT_GE(earlier, 0);
    start();
    finish();
    ::close(earlier);
    EXPECT_EQ(proc.exitCode(), 1) << err.toStdString();
    const QString refusal = QStringLiteral(
                                "Branch 01/002 is already served by another server (lock file %1 "
                                "of an earlier version, held by process %2; stop the earlier "
                                "version's service) : this server does not process it")
                                .arg(lockFile)
                                .arg(qint64(::getpid()));
    EXPECT_TRUE(err.contains(refusal)) << err.toStdString();
    EXPECT_EQ(apptest::collectedErrors(*site), refusal + u'\n');
    EXPECT_FALSE(out.contains("Processing :")) << out.toStdString();
    EXPECT_EQ(done(), 0);
}

namespace {

// The program in a mount namespace of its own, as in a container, with the branch file bound
// onto `onto` there; empty when this machine cannot (no root, no unshare): `why` says so.
QStringList inOwnMounts(const QString& file, const QString& onto, const QString& program,
                        QString* why) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (::geteuid() != 0) {
        *why = QStringLiteral("only root can bind-mount the branch file");
        return {};
    }
    if (unshare.isEmpty()) {
        *why = QStringLiteral("unshare is not installed");
        return {};
    }
    const QStringList own = {QStringLiteral("-m"), QStringLiteral("--propagation"),
                             QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c")};
    QProcess probe;
    probe.start(unshare, own + QStringList{QStringLiteral("mount --bind \"$1\" \"$2\""),
                                           QStringLiteral("sh"), file, onto});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        *why = QStringLiteral("cannot bind-mount here: ") +
               QString::fromLocal8Bit(probe.readAllStandardError());
        return {};
    }
    return QStringList{unshare} + own +
           QStringList{QStringLiteral("mount --bind \"$1\" \"$2\" && exec \"$3\" 01 002"),
                       QStringLiteral("sh"), file, onto, program};
}

class FileMount : public BranchFile {
  protected:
    // The file's second name: a file of its own in another folder, the mount point.
    QString mountPoint() {
        const QString vol = site->configFolder() + QStringLiteral("/vol");
        EXPECT_TRUE(QDir().mkpath(vol));
        QFile f(vol + QStringLiteral("/VORBranch.db"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
    void startThrough(const QStringList& command) { start(command.first(), command.mid(1)); }
};

}  // namespace

// A server killed on the branch file's name leaves committed rows in the log beside that name.
// A server through a mount of the file itself (a container's volume of one file) would not see
// them: it is refused and changes nothing. Through the first name again, the rest is worked off
// and the branch is as one run leaves it.
TEST_F(FileMount, AfterAKillTheMountedFileIsRefusedAndTheFirstNameLosesNothing) {
    const QString onto = mountPoint();
    QString why;
    const QStringList mounted = inOwnMounts(branchFile(), onto, program, &why);
    if (mounted.isEmpty()) GTEST_SKIP() << why.toStdString();
    start();
    ASSERT_NO_FATAL_FAILURE(waitFor(QStringLiteral("Records Found to Process : 200")));
    QElapsedTimer t;
    t.start();
    while (done() < 100 && t.elapsed() < 20000) proc.waitForReadyRead(20);
    proc.kill();
    ASSERT_TRUE(proc.waitForFinished(10000));
    const int doneAtKill = done();
    ASSERT_GT(doneAtKill, 0);
    ASSERT_LT(doneAtKill, kRows);
    ASSERT_GT(QFileInfo(branchFile() + QStringLiteral("-wal")).size(), 0);

    site->exec(Role::Common, "UPDATE vcServices SET LocDBHost = 'vol'");
    startThrough(mounted);
    finish();
    EXPECT_EQ(proc.exitCode(), AppControl::kOperatorMustMend) << err.toStdString();
    EXPECT_TRUE(
        err.contains(QStringLiteral("Database file is a mount of the file itself: ") + onto))
        << err.toStdString();
    EXPECT_FALSE(out.contains("Processing :")) << out.toStdString();
    EXPECT_EQ(done(), doneAtKill);
    EXPECT_EQ(QFileInfo(onto + QStringLiteral("-wal")).size(), 0);

    site->exec(Role::Common, "UPDATE vcServices SET LocDBHost = 'db'");
    workOff();
    reopenBranch();
    EXPECT_EQ(done(), kRows);
    EXPECT_EQ(site->scalar(Role::Branch, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(site->scalar(Role::Branch, "SELECT Intransit FROM STKBalance"), "0");
    EXPECT_EQ(site->count(Role::Branch, "SvrTrigApplied", "Status = '9'"), kRows);
}

// The file reached by its own name while a mount of it elsewhere has a log beside it that is not
// empty (a server killed through that name): this name would not see those changes, and is
// refused, the log named.
TEST_F(FileMount, ALogBesideAMountedNameRefusesTheFile) {
    const QString onto = mountPoint();
    QString why;
    const QStringList mounted = inOwnMounts(branchFile(), onto, program, &why);
    if (mounted.isEmpty()) GTEST_SKIP() << why.toStdString();
    {
        QFile log(onto + QStringLiteral("-wal"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(QByteArray(4096, 'x'));
    }
    startThrough(mounted);
    finish();
    EXPECT_EQ(proc.exitCode(), AppControl::kOperatorMustMend) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Database file %1 has a log beside another name of it: "
                                            "%2-wal (4096 bytes")
                                 .arg(branchFile(), onto)))
        << err.toStdString();
    EXPECT_EQ(done(), 0);
}

// An earlier version started through a mount of the branch file (a container's volume of one
// file) holds its lock file beside the mount point: the program, reaching the file by its own
// name with that mount in its mount table, is refused with status 1, naming that lock file, and
// the branch file is left byte for byte as it was.
TEST_F(FileMount, AnEarlierVersionsLockBesideTheMountedNameKeepsTheProgramOff) {
    const QString onto = mountPoint();
    QString why;
    const QStringList mounted = inOwnMounts(branchFile(), onto, program, &why);
    if (mounted.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString lockFile = onto + QStringLiteral(".lock");
    const int earlier = apptest::lockAsAnEarlierVersion(lockFile);
    ASSERT_GE(earlier, 0);
    const QByteArray before = fileHash(branchFile());
    startThrough(mounted);
    finish();
    ::close(earlier);
    EXPECT_EQ(proc.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(apptest::heldByAnEarlierVersion(lockFile))) << err.toStdString();
    EXPECT_FALSE(out.contains("Processing :")) << out.toStdString();
    EXPECT_EQ(done(), 0);
    EXPECT_EQ(fileHash(branchFile()), before);
}
