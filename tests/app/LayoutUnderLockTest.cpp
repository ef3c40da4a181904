// The built program on a branch file an earlier version laid out: while the earlier version
// still serves the branch (its lock file held by a process of its own), the program is refused
// and leaves the file byte for byte as it was; once it has gone, the program takes the branch
// and only then brings the file to its layout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "app/ServiceSite.h"
#include "data/SysVoz.h"
#include "support/RawSqlite.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using testsupport::Role;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether another process holds the lock file.
bool heldElsewhere(const QString& lockFile) {
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// The branch file as an earlier version left it: no record of its layout, dates without their
// collation and of numeric affinity, a rollback journal; then `more`.
void toEarlierLayout(const QString& file, const QString& more) {
    testsupport::RawSqlite raw(file);
    const int version = raw.rows(QStringLiteral("PRAGMA schema_version")).toInt();
    raw.exec(QStringLiteral("BEGIN; DROP TABLE SvrLayout; PRAGMA writable_schema = ON; UPDATE "
                            "sqlite_schema SET sql = replace(sql, ' TEXT COLLATE SQLDATE2', '') "
                            "WHERE type = 'table'; PRAGMA schema_version = %1; PRAGMA "
                            "writable_schema = OFF; COMMIT; REINDEX; PRAGMA journal_mode = DELETE")
                 .arg(version + 2));
    raw.exec(more);
}

class LayoutUnderLock : public apptest::ProgramSite {
  protected:
    LayoutUnderLock() : apptest::ProgramSite(QStringLiteral(BRANCH_PROGRAM_PATH)) {}
    void SetUp() override {
        apptest::ProgramSite::SetUp();
        if (HasFatalFailure()) return;
        site->data.CloseALLDatabases(QStringLiteral("N"));
        site->conn(Role::Branch).disconnect();
        toEarlierLayout(branchFile(),
                        QStringLiteral("INSERT INTO DEBTxan (CO, Branch, Account, TranDate) "
                                       "VALUES ('01', '002', 'A1', '2026-12-18')"));
    }
    QString layoutOf() {
        testsupport::RawSqlite raw(branchFile());
        return raw.rows(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = "
                                       "'SvrLayout'")) +
               u'|' + raw.rows(QStringLiteral("SELECT TranDate FROM DEBTxan"));
    }
};

}  // namespace

TEST_F(LayoutUnderLock, AnEarlierVersionServingTheBranchKeepsItsFileAsItWas) {
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty()) GTEST_SKIP() << "flock is not installed";
    const QString lockFile = branchFile() + QStringLiteral(".lock");
    QProcess earlier;
    earlier.start(flock, {QStringLiteral("--no-fork"), QStringLiteral("--exclusive"), lockFile,
                          QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(earlier.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    while (!heldElsewhere(lockFile) && t.elapsed() < 10000) QThread::msleep(10);
    ASSERT_TRUE(heldElsewhere(lockFile));
    const QByteArray before = bytesOf(branchFile());
    ASSERT_FALSE(before.isEmpty());

    proc.start(program, {QStringLiteral("01"), QStringLiteral("002")});
    ASSERT_TRUE(proc.waitForStarted(10000));
    finish();
    EXPECT_EQ(proc.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("Branch 01/002 is already served by another server")))
        << err.toStdString();
    EXPECT_TRUE(bytesOf(branchFile()) == before) << "the branch file changed";
    EXPECT_FALSE(QFile::exists(branchFile() + QStringLiteral("-wal")));
    EXPECT_EQ(layoutOf(), "0|2026-12-18");

    earlier.kill();
    ASSERT_TRUE(earlier.waitForFinished(10000));
    // The earlier version gone: this one takes the branch, and then brings its file.
    out.clear();
    err.clear();
    proc.start(program, {QStringLiteral("01"), QStringLiteral("002")});
    ASSERT_TRUE(proc.waitForStarted(10000));
    t.restart();
    while (!out.contains(QLatin1String("Starting Server....")) && t.elapsed() < 20000 &&
           proc.state() != QProcess::NotRunning) {
        proc.waitForReadyRead(50);
        out += QString::fromLocal8Bit(proc.readAllStandardOutput());
    }
    proc.terminate();
    finish();
    EXPECT_EQ(proc.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.indexOf(QLatin1String("Branch lock held : ")) >= 0) << out.toStdString();
    EXPECT_EQ(layoutOf(), "1|2026/12/18");
    testsupport::RawSqlite raw(branchFile());
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT Step FROM SvrLayout WHERE TableName = ''")), "3");
    EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA journal_mode")), "wal");
    EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA integrity_check")), "ok");
}

// A table that fails at the server's start (two rows its unique index finds equal once read as
// dates): told with what to do on standard error (the reporter), in the log and in the collected
// errors that go to LOGS/, once; the server holds the branch all the same.
TEST(LayoutFailureAtStart, IsShownLoggedAndCollectedWithWhatToDo) {
    testsupport::TestSite site;
    site.data.CloseALLDatabases(QStringLiteral("N"));
    site.conn(Role::Branch).disconnect();
    toEarlierLayout(site.databasePath(Role::Branch),
                    QStringLiteral("CREATE UNIQUE INDEX PreAuthOnce ON DEBPreAuth (CO, Branch, "
                                   "Account, TranDate); INSERT INTO DEBPreAuth (CO, Branch, "
                                   "Account, TranDate) VALUES ('01', '002', 'A1', '2026/12/17'), "
                                   "('01', '002', 'A1', '2026-12-17')"));
    site.data.Connect_Branch_Vorelan();
    QString message;
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken)
        << message.toStdString();
    const QStringList collected =
        SysVoz::ErrorList.filter(QStringLiteral("The layout upgrade of table DEBPreAuth failed : "
                                                "UNIQUE constraint failed"));
    ASSERT_EQ(collected.size(), 1) << SysVoz::ErrorList.join(u'\n').toStdString();
    EXPECT_TRUE(collected[0].contains(
        QLatin1String("(DELETE FROM SvrLayout WHERE TableName = 'DEBPreAuth') and start the "
                      "server again")));
    EXPECT_EQ(site.reporter.texts(), QStringList{collected[0]});
    EXPECT_TRUE(testsupport::logged(collected[0]));
    SysControl::sc_ResetTicks();
    site.data.CloseALLDatabases(QStringLiteral("N"));
}
