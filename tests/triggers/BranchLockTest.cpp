// One server per branch: the lock the branch database file holds for the server while it runs,
// a second server refused whatever name of the file it comes by, and the file losing its name or
// getting a second one while the server runs stopping it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <functional>

#include "app/Handlers.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"
#include "support/GroupRows.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

namespace {

class BranchLock : public ::testing::Test {
  protected:
    void SetUp() override {
        site.exec(Role::Branch,
                  "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
                  "VALUES ('01', '002', '002', '002', '002', '002', '002', '002')");
        sStartTime = "00:00:00";
        sEndTime = "23:59:59";
        site.data.Connect_Branch_Vorelan();  // the settings the lock is taken on
        site.data.CloseALLDatabases("N");
    }
    void TearDown() override {
        SysControl::sc_ResetTicks();
        SysControl::sc_ResetHandlers();
        site.data.CloseALLDatabases("N");
    }
    // Another server's connection to the branch database, as its configuration names it.
    std::unique_ptr<db::DbConnection> otherConfiguration(const QString& server,
                                                         const QString& database) {
        auto c = std::make_unique<db::DbConnection>(QStringLiteral("Other"));
        c->setConnector(site.data.Vorelan.connector());
        c->setConnectString(sg_BuildConnectString(server, database, {}, {}, sConnector, false));
        c->setBaseFolder(site.data.Vorelan.baseFolder());
        return c;
    }
    // Another server's connection to the same branch database, holding the lock.
    std::unique_ptr<db::DbConnection> otherServer() {
        auto c = std::make_unique<db::DbConnection>(QStringLiteral("Other"));
        c->setConnector(site.data.Vorelan.connector());
        c->setConnectString(site.data.Vorelan.connectString());
        c->setBaseFolder(site.data.Vorelan.baseFolder());
        c->connect();
        QString where;
        EXPECT_TRUE(c->takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
        return c;
    }
    QString branchFile() { return site.databasePath(Role::Branch); }
    // The lock as a server that reached the file at `path` names it, with its holder.
    static QString lockWhere(const QString& path, qint64 holder) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return QStringLiteral(
                   "lock on the database file %1 (device %2:%3, inode %4), held by process %5")
            .arg(path)
            .arg(::major(st.st_dev))
            .arg(::minor(st.st_dev))
            .arg(quint64(st.st_ino))
            .arg(holder);
    }
    static QString servedElsewhere(const QString& where) {
        return QStringLiteral(
                   "Branch 01/002 is already served by another server (%1) : this server does "
                   "not process it")
            .arg(where);
    }
    // The branch file restored from a copy while the server runs: another file at its path.
    void restoreFromACopy() {
        const QString file = branchFile(), copy = branchFile() + QStringLiteral(".copy");
        site.query(Role::Branch, "PRAGMA wal_checkpoint(TRUNCATE)");
        site.conn(Role::Branch).disconnect();
        ASSERT_TRUE(QFile::copy(file, copy));
        ASSERT_EQ(
            ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()), 0);
        site.conn(Role::Branch).connect();
    }
    TestSite site;
};

}  // namespace

TEST_F(BranchLock, ASecondServerForTheBranchIsRefusedAndNamesTheLock) {
    const auto other = otherServer();
    QString message;
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Served);
    EXPECT_EQ(message, servedElsewhere(lockWhere(branchFile(), ::getpid())));
    // Once the other server has gone, the branch is this one's.
    other->disconnect();
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    EXPECT_TRUE(testsupport::logged(QStringLiteral("Branch lock held : ") +
                                    lockWhere(branchFile(), ::getpid())));
}

// Another process holds the branch file's lock: the refusal names that process, and once it
// has gone the branch is this server's.
TEST_F(BranchLock, TheRefusalNamesTheProcessThatHoldsTheBranch) {
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty()) GTEST_SKIP() << "flock is not installed";
    QProcess holder;
    holder.start(flock, {QStringLiteral("--no-fork"), QStringLiteral("--exclusive"), branchFile(),
                         QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForStarted(10000));
    QString message;
    QElapsedTimer waited;
    waited.start();
    while (SysControl::sc_TakeBranchLock(&message) == SysControl::BranchLock::Taken &&
           waited.elapsed() < 10000) {
        SysControl::sc_ReleaseBranchLock();
        QThread::msleep(20);
    }
    EXPECT_EQ(message, servedElsewhere(lockWhere(branchFile(), holder.processId())));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
}

// The engine's own record locks on the branch file are the process's: closing any descriptor
// of the file drops them all, and another process could then take the file from under an open
// connection (switch its journal, remove its log). The branch lock taken and let go, another
// connection come and gone: an open connection still holds the file against another process.
TEST_F(BranchLock, TheLockAndConnectionsComingAndGoingLeaveTheEnginesLocksOnTheFile) {
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) GTEST_SKIP() << "the sqlite3 shell is not installed";
    site.count(Role::Branch, "SysBRShare");  // the test's connection holds the file open
    QString message;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
        SysControl::sc_ReleaseBranchLock();
    }
    otherServer().reset();
    QProcess other;
    other.start(sqlite3, {branchFile(), QStringLiteral("PRAGMA journal_mode=DELETE;")});
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_TRUE(other.readAllStandardError().contains("database is locked"));
    EXPECT_EQ(site.scalar(Role::Branch, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(site.count(Role::Branch, "SysBRShare"), 1);
}

namespace {

// The tick ends with the lost file's line, and the server must stop.
void tickEndsWithTheFileLost(const QString& file) {
    try {
        SysControl::sc_MainTick();
        ADD_FAILURE() << "the tick went on";
    } catch (const db::ENameLost& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("The branch database file is no longer at ") + file))
            << e.message().toStdString();
    }
    EXPECT_TRUE(SysControl::sc_MustStop());
}

enum class Loss { RestoredFromACopy, RenamedAway, Removed };
struct LostCase {
    const char* name;
    Loss loss;
};
void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }
class BranchFileLost : public BranchLock, public ::testing::WithParamInterface<LostCase> {};

}  // namespace

// The branch path no longer names the file the server holds (restored from a copy, renamed,
// removed): the next tick says so and processes nothing, and the server must stop; no lock is
// taken on whatever file is at the path now.
TEST_P(BranchFileLost, TheNextTickProcessesNothingAndTheServerStops) {
    const LostCase& c = GetParam();
    QString message;
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    int runs = 0;
    SysControl::sc_SetHandler("stkms_Process", [&] {
        ++runs;
        return true;
    });
    const qint64 id = site.addTrigger("STKMS", {{"StockCode", "A"}});
    const QString file = branchFile();
    switch (c.loss) {
        case Loss::RestoredFromACopy:
            restoreFromACopy();
            break;
        case Loss::RenamedAway:
            ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
            break;
        case Loss::Removed:
            ASSERT_TRUE(QFile::remove(file));
            break;
    }
    tickEndsWithTheFileLost(file);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(site.triggerStatus(id), "0");
    EXPECT_FALSE(testsupport::logged("The branch lock was lost : taking it again"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchFileLost,
                         ::testing::Values(LostCase{"RestoredFromACopy", Loss::RestoredFromACopy},
                                           LostCase{"RenamedAway", Loss::RenamedAway},
                                           LostCase{"Removed", Loss::Removed}),
                         [](const ::testing::TestParamInfo<LostCase>& i) {
                             return std::string(i.param.name);
                         });

namespace {

struct RunningCase {
    const char* name;
    bool alone;  // the row is replaced in its run on its own, after its group went back
};
void PrintTo(const RunningCase& c, std::ostream* os) { *os << c.name; }
class BranchFileLostWhileARowRuns : public BranchLock,
                                    public ::testing::WithParamInterface<RunningCase> {};

}  // namespace

// A row's handler writes its change, and the branch file is replaced (a copy renamed onto its
// name) before the row ends: the change went to the file no longer at the path, so no row is
// reported done, neither by the group's write-back nor by the write-back of a row handled on its
// own; the tick ends with the file's line and the server stops.
TEST_P(BranchFileLostWhileARowRuns, NoRowIsReportedDoneForAChangeToTheOldFile) {
    const RunningCase& c = GetParam();
    const GroupRowsFor limit(50);
    QString message;
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    const QString file = branchFile(), copy = branchFile() + QStringLiteral(".copy");
    int runsOfA = 0;
    SysControl::sc_SetHandler("stkms_Process", [&] {
        const bool wrote = testsupport::writeStockCodeParameter();
        if (sTrigStockCode == QLatin1String("A") && ++runsOfA == (c.alone ? 2 : 1)) {
            EXPECT_TRUE(QFile::copy(file, copy));
            EXPECT_EQ(
                ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()),
                0);
        }
        return wrote;
    });
    const qint64 a = site.addTrigger("STKMS", {{"StockCode", "A"}});
    qint64 unrecorded = 0;
    if (c.alone) {
        // Its record refused, this row sends its group back: the rows run again one at a time.
        unrecorded = site.addTrigger("ZZZZZZ");
        site.exec(Role::Branch,
                  QStringLiteral("CREATE TRIGGER NoRecord BEFORE INSERT ON SvrTrigApplied WHEN "
                                 "NEW.RecID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      .arg(unrecorded));
    }
    const qint64 b = site.addTrigger("STKMS", {{"StockCode", "B"}});
    tickEndsWithTheFileLost(file);
    EXPECT_FALSE(SysControl::sc_StopNeedsOperator());
    EXPECT_EQ(runsOfA, c.alone ? 2 : 1);
    EXPECT_EQ(testsupport::logged("handled again one at a time"), c.alone);
    for (const qint64 id : {a, b, unrecorded}) {
        if (id) {
            EXPECT_EQ(site.triggerStatus(id), "0") << id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchFileLostWhileARowRuns,
                         ::testing::Values(RunningCase{"InItsGroup", false},
                                           RunningCase{"OnItsOwn", true}),
                         [](const ::testing::TestParamInfo<RunningCase>& i) {
                             return std::string(i.param.name);
                         });

namespace {

enum class Link { None, FileSymlink, FolderSymlink, HardLink };
struct NameCase {
    const char* name;
    Link link;
    const char* server;    // the second configuration's folder and database
    const char* database;  // (the site's own: "db" and "VORBranch")
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class BranchLockOtherName : public BranchLock, public ::testing::WithParamInterface<NameCase> {};

}  // namespace

// A second configuration that reaches the branch file by the same or another name meets the
// same lock; a file with a second name of its own (a hard link) is opened by neither, since each
// name would keep its own log. The branch file stays whole. (Bind mounts and other processes:
// tests/app/SecondServerTest.cpp.)
TEST_P(BranchLockOtherName, ASecondServerThroughAnotherNameIsRefused) {
    const NameCase& c = GetParam();
    const QString folder = site.configFolder();
    const QString file = site.databasePath(Role::Branch);
    // The name as the engine makes it of the configuration's folder and database.
    const QString otherName = QDir::cleanPath(folder + u'/' + QLatin1String(c.server) + u'/' +
                                              QLatin1String(c.database) + ".db");
    const QByteArray target = QFile::encodeName(file);
    switch (c.link) {
        case Link::None:
            break;
        case Link::FileSymlink:
            ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(otherName).constData()), 0);
            break;
        case Link::FolderSymlink:
            ASSERT_EQ(
                ::symlink(QFile::encodeName(folder + "/db").constData(),
                          QFile::encodeName(folder + u'/' + QLatin1String(c.server)).constData()),
                0);
            break;
        case Link::HardLink:
            ASSERT_EQ(::link(target.constData(), QFile::encodeName(otherName).constData()), 0);
            break;
    }
    auto other = otherConfiguration(QLatin1String(c.server), QLatin1String(c.database));
    QString message;
    if (c.link == Link::HardLink) {
        const auto refused = [](const QString& name, const std::function<void()>& open) {
            try {
                open();
                ADD_FAILURE() << "opened through " << name.toStdString();
            } catch (const db::EDatabaseError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Database file has 2 hard links: %1 (each "
                                                      "name would keep its own log and damage "
                                                      "the file; leave it one name)")
                                           .arg(name));
            }
        };
        refused(otherName, [&] { other->connect(); });
        refused(file, [&] { SysControl::sc_TakeBranchLock(&message); });
        EXPECT_FALSE(QFile::exists(otherName + "-wal"));
        EXPECT_FALSE(QFile::exists(otherName + "-shm"));
        ASSERT_TRUE(QFile::remove(otherName));
    } else {
        // The server of the site's own configuration holds the branch; the one through the
        // other name is refused and names the file as it reached it, and the holder.
        ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
        other->connect();
        QString where;
        EXPECT_FALSE(other->takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
        EXPECT_EQ(where, lockWhere(otherName, ::getpid()));
        other->disconnect();
        SysControl::sc_ReleaseBranchLock();
    }
    EXPECT_EQ(site.scalar(Role::Branch, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BranchLockOtherName,
    ::testing::Values(NameCase{"SamePath", Link::None, "db", "VORBranch"},
                      NameCase{"RelativePath", Link::None, "../VORero16/./db", "VORBranch"},
                      NameCase{"SymlinkedFile", Link::FileSymlink, "db", "VORBranchLink"},
                      NameCase{"SymlinkedFolder", Link::FolderSymlink, "linked", "VORBranch"},
                      NameCase{"HardLinkedFile", Link::HardLink, "db", "VORBranchTwo"}),
    [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(i.param.name); });

namespace {

struct LinkedCase {
    const char* name;
    bool whileARowRuns;  // made by the first row's handler, else between two ticks
};
void PrintTo(const LinkedCase& c, std::ostream* os) { *os << c.name; }
class BranchLockLinked : public BranchLock, public ::testing::WithParamInterface<LinkedCase> {};

}  // namespace

// A hard link of the branch file made while the server runs is found before the next tick
// processes anything: that tick ends with the message and the server must stop, as at start-up.
// The tick in hand when it was made finishes: its rows keep their changes and outcomes.
TEST_P(BranchLockLinked, ASecondNameMadeWhileRunningStopsTheServerAndLosesNothing) {
    const LinkedCase& c = GetParam();
    QString message;
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    const QString twin = branchFile() + QStringLiteral(".twin");
    const auto makeLink = [&] {
        ASSERT_EQ(::link(QFile::encodeName(branchFile()).constData(),
                         QFile::encodeName(twin).constData()),
                  0);
    };
    QStringList handled;
    SysControl::sc_SetHandler("stkms_Process", [&] {
        if (c.whileARowRuns && handled.isEmpty()) makeLink();
        handled << sTrigStockCode;
        return testsupport::writeStockCodeParameter();
    });
    const qint64 a = site.addTrigger("STKMS", {{"StockCode", "A"}});
    const qint64 b = site.addTrigger("STKMS", {{"StockCode", "B"}});
    if (!c.whileARowRuns) {
        makeLink();
    } else {
        SysControl::sc_MainTick();
        EXPECT_EQ(handled, (QStringList{"A", "B"}));
        EXPECT_FALSE(SysControl::sc_MustStop());
    }
    const qint64 late = site.addTrigger("STKMS", {{"StockCode", "C"}});
    site.data.CloseALLDatabases("N");
    try {
        SysControl::sc_MainTick();
        ADD_FAILURE() << "the tick went on";
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.message(), db::ESecondName(branchFile(), 2).message());
    }
    EXPECT_TRUE(SysControl::sc_MustStop());
    const QString done = c.whileARowRuns ? "9" : "0";
    EXPECT_EQ(site.triggerStatus(a), done);
    EXPECT_EQ(site.triggerStatus(b), done);
    EXPECT_EQ(site.triggerStatus(late), "0");
    EXPECT_EQ(site.count(Role::Branch, "SYSParameter", "ModCode = 'TST'"), c.whileARowRuns ? 2 : 0);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied"), c.whileARowRuns ? 2 : 0);
    EXPECT_EQ(handled.size(), c.whileARowRuns ? 2 : 0);

    // The link gone, the server started again works the rest, each row once.
    ASSERT_TRUE(QFile::remove(twin));
    site.data.CloseALLDatabases("N");
    SysControl::sc_ResetTicks();
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    SysControl::sc_MainTick();
    for (const qint64 id : {a, b, late}) EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "SYSParameter", "ModCode = 'TST'"), 3);
    EXPECT_EQ(handled.size(), 3);
    EXPECT_EQ(site.scalar(Role::Branch, "PRAGMA integrity_check"), "ok");
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchLockLinked,
                         ::testing::Values(LinkedCase{"BetweenTicks", false},
                                           LinkedCase{"WhileARowRuns", true}),
                         [](const ::testing::TestParamInfo<LinkedCase>& i) {
                             return std::string(i.param.name);
                         });

namespace {

struct EarlierCase {
    const char* name;
    bool throughLinkedFile;  // this server reaches the file through a symbolic link of it
    bool besideTheLink;      // the earlier version was given that link, and locks beside it
};
void PrintTo(const EarlierCase& c, std::ostream* os) { *os << c.name; }
class EarlierVersionLock : public BranchLock, public ::testing::WithParamInterface<EarlierCase> {};

}  // namespace

// An earlier version serving the branch holds only its lock file, "<branch file>.lock" beside
// the name it was given or beside the file's real path: this server is refused while it holds
// it, names it and its holder, and takes the branch once it has gone. Given the same symbolic
// link as this server, the earlier version locks beside the link, where the real path's lock
// file is not.
TEST_P(EarlierVersionLock, HeldItRefusesTheServer) {
    const EarlierCase& c = GetParam();
    const QString folder = site.configFolder();
    std::unique_ptr<db::DbConnection> server;
    if (c.throughLinkedFile) {
        ASSERT_TRUE(QDir().mkpath(folder + "/link"));
        ASSERT_EQ(::symlink(QFile::encodeName(branchFile()).constData(),
                            QFile::encodeName(folder + "/link/VORBranch.db").constData()),
                  0);
        server = otherConfiguration(QStringLiteral("link"), QStringLiteral("VORBranch"));
    } else {
        server = otherConfiguration(QStringLiteral("db"), QStringLiteral("VORBranch"));
    }
    const QString lockFile =
        (c.besideTheLink ? folder + "/link/VORBranch.db" : branchFile()) + QStringLiteral(".lock");
    const int earlier =
        ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(earlier, 0);
    ASSERT_EQ(::flock(earlier, LOCK_EX | LOCK_NB), 0);
    server->connect();
    QString where;
    EXPECT_FALSE(server->takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
    EXPECT_EQ(where, QStringLiteral("lock file %1 of an earlier version, held by process %2; stop "
                                    "the earlier version's service")
                         .arg(lockFile)
                         .arg(qint64(::getpid())));
    // The branch file's own lock was let go with the refusal; a server by the file's own name
    // never meets a lock beside a link of it.
    QString message;
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message),
              c.besideTheLink ? SysControl::BranchLock::Taken : SysControl::BranchLock::Served);
    SysControl::sc_ReleaseBranchLock();
    ::close(earlier);
    EXPECT_TRUE(server->takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
    // Held by this version now: an earlier version is kept off the branch too.
    const int late = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(late, 0);
    EXPECT_NE(::flock(late, LOCK_EX | LOCK_NB), 0);
    ::close(late);
}

INSTANTIATE_TEST_SUITE_P(Names, EarlierVersionLock,
                         ::testing::Values(EarlierCase{"BesideTheName", false, false},
                                           EarlierCase{"BesideTheRealPath", true, false},
                                           EarlierCase{"BesideTheLinkedName", true, true}),
                         [](const ::testing::TestParamInfo<EarlierCase>& i) {
                             return std::string(i.param.name);
                         });
