// The built program as a second server of a branch that another server holds, reaching the
// branch file by each name it may have (the same path, a relative one, links, bind mounts of the
// file and of its folder): refused at start-up with exit status 1 and a message naming the
// holder (a mount of the file itself: status 3), the branch untouched, however busy the
// machine's lock table is. The program started through a linked folder serving the branch alone.
// And the program stopping with status 3 when a second name of the branch file is made while it
// runs, losing nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "app/AppControl.h"
#include "app/ServiceSite.h"
#include "data/SysVoz.h"
#include "platform/db/DbConnection.h"
#include "support/TestSite.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// Every row of every table of the branch database, in order.
QStringList branchRows(TestSite& site) {
    QStringList out;
    for (const QString& table :
         site.rows(Role::Branch,
                   "SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                   "NOT LIKE 'sqlite%' ORDER BY name"))
        for (const QString& row : site.rows(
                 Role::Branch, QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(table)))
            out << table + QStringLiteral(": ") + row;
    return out;
}

class ProgramSite : public apptest::ProgramSite {
  protected:
    ProgramSite() : apptest::ProgramSite(QStringLiteral(BRANCH_PROGRAM_PATH)) {}
};

enum class Mount { None, File, Folder };

struct NameCase {
    const char* name;
    const char* folder;  // the branch's folder in the second server's settings
    std::function<void(const QString& config)> arrange;
    Mount mount;  // of the site's branch file or folder onto the name, in the second server's
                  // own mount namespace
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

void makeFolder(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }
void makeSymlink(const QString& target, const QString& name) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()),
              0);
}
void makeEmptyFile(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

const NameCase kNames[] = {
    {"SamePath", "db", [](const QString&) {}, Mount::None},
    {"RelativePath", "../VORero16/./db", [](const QString&) {}, Mount::None},
    {"SymlinkedFile", "link",
     [](const QString& c) {
         makeFolder(c + "/link");
         makeSymlink(c + "/db/VORBranch.db", c + "/link/VORBranch.db");
     },
     Mount::None},
    {"SymlinkedFolder", "linked", [](const QString& c) { makeSymlink(c + "/db", c + "/linked"); },
     Mount::None},
    // A container's single-file volume: the file under a name of its own in another folder.
    {"BindMountedFile", "vol",
     [](const QString& c) {
         makeFolder(c + "/vol");
         makeEmptyFile(c + "/vol/VORBranch.db");
     },
     Mount::File},
    {"BindMountedFolder", "mnt", [](const QString& c) { makeFolder(c + "/mnt"); }, Mount::Folder},
};

class SecondServer : public ProgramSite, public ::testing::WithParamInterface<NameCase> {};

}  // namespace

TEST_P(SecondServer, ReachingTheBranchFileByAnyNameIsRefusedAndTouchesNothing) {
    const NameCase& c = GetParam();
    const QString config = site->configFolder();
    c.arrange(config);
    if (HasFatalFailure()) return;
    site->exec(Role::Common, QStringLiteral("UPDATE vcServices SET LocDBHost = '%1'")
                                 .arg(QString::fromLatin1(c.folder)));
    QString mountFrom, mountOnto;
    if (c.mount == Mount::File) {
        mountFrom = branchFile();
        mountOnto = config + QStringLiteral("/vol/VORBranch.db");
    } else if (c.mount == Mount::Folder) {
        mountFrom = config + QStringLiteral("/db");
        mountOnto = config + QStringLiteral("/mnt");
    }
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QStringList privateMounts = {QStringLiteral("-m"), QStringLiteral("--propagation"),
                                       QStringLiteral("private"), QStringLiteral("sh"),
                                       QStringLiteral("-c")};
    if (c.mount != Mount::None) {
        // A namespace of its own for the second server's mounts, as a container has.
        if (::geteuid() != 0) GTEST_SKIP() << "only root can bind-mount the branch file";
        if (unshare.isEmpty()) GTEST_SKIP() << "unshare is not installed";
        QProcess probe;
        probe.start(unshare,
                    privateMounts + QStringList{QStringLiteral("mount --bind \"$1\" \"$2\""),
                                                QStringLiteral("sh"), mountFrom, mountOnto});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            GTEST_SKIP() << "cannot bind-mount here: "
                         << QString::fromLocal8Bit(probe.readAllStandardError()).toStdString();
    }

    // The first server holds the branch; a row waits.
    site->data.Connect_Branch_Vorelan();
    site->data.CloseALLDatabases(QStringLiteral("N"));
    QString message;
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    const qint64 id = site->addTrigger("ZZZZZZ");
    const QStringList before = branchRows(*site);

    if (c.mount == Mount::None) {
        proc.start(program, {QStringLiteral("01"), QStringLiteral("002")});
    } else {
        proc.start(unshare, privateMounts +
                                QStringList{QStringLiteral("mount --bind \"$1\" \"$2\" && exec "
                                                           "\"$3\" 01 002"),
                                            QStringLiteral("sh"), mountFrom, mountOnto, program});
    }
    ASSERT_TRUE(proc.waitForStarted(10000));
    finish();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    // A mount of the file itself only an operator can mend; a second server goes in time.
    EXPECT_EQ(proc.exitCode(), c.mount == Mount::File ? AppControl::kOperatorMustMend : 1)
        << err.toStdString();
    // The file as the second server named it, the file's identity and the holder.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(branchFile()).constData(), &st), 0);
    const QString reached =
        QDir::cleanPath(config + u'/' + QLatin1String(c.folder) + QStringLiteral("/VORBranch.db"));
    // A mount of the file itself is refused before any lock is asked for.
    const QString refusal =
        c.mount == Mount::File
            ? QStringLiteral("Database file is a mount of the file itself: %1").arg(reached)
            : QStringLiteral(
                  "Branch 01/002 is already served by another server (lock on the database "
                  "file %1 (device %2:%3, inode %4), held by process %5) : this server does "
                  "not process it")
                  .arg(reached)
                  .arg(::major(st.st_dev))
                  .arg(::minor(st.st_dev))
                  .arg(quint64(st.st_ino))
                  .arg(qint64(::getpid()));
    EXPECT_TRUE(err.contains(refusal)) << err.toStdString();
    // The run's collected errors hold it too.
    EXPECT_TRUE(apptest::collectedErrors(*site).contains(refusal))
        << apptest::collectedErrors(*site).toStdString();
    EXPECT_FALSE(out.contains("Processing :")) << out.toStdString();

    EXPECT_EQ(site->scalar(Role::Branch, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(branchRows(*site), before);
    EXPECT_EQ(site->triggerStatus(id), "0");
    // The first server still holds the branch and works it.
    SysVoz::sStartTime = "00:00:00";
    SysVoz::sEndTime = "23:59:59";
    SysControl::sc_MainTick();
    EXPECT_EQ(site->triggerStatus(id), "9");
}

INSTANTIATE_TEST_SUITE_P(Names, SecondServer, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& i) {
                             return std::string(i.param.name);
                         });

namespace {

// Record locks of many files taken and let go as fast as they go, by several threads, as the
// test processes and servers of a busy machine take theirs: the system's lock table is long
// (read in many pieces) and changes while it is read.
class LocksComingAndGoing {
  public:
    explicit LocksComingAndGoing(const QString& folder) {
        for (int t = 0; t < kThreads; ++t) {
            std::vector<int>& fds = m_fds.emplace_back();
            for (int i = 0; i < 150; ++i)
                fds.push_back(
                    ::open(QFile::encodeName(folder + QStringLiteral("/busy-%1-%2").arg(t).arg(i)),
                           O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        }
        for (const std::vector<int>& fds : m_fds)
            m_threads.emplace_back([this, &fds] {
                struct flock l {};
                l.l_whence = SEEK_SET;
                l.l_len = 1;
                while (!m_stop)
                    for (const short type : {F_WRLCK, F_UNLCK})
                        for (const int fd : fds) {
                            l.l_type = type;
                            ::fcntl(fd, F_SETLK, &l);
                        }
            });
    }
    ~LocksComingAndGoing() {
        m_stop = true;
        for (std::thread& t : m_threads) t.join();
        for (const std::vector<int>& fds : m_fds)
            for (const int fd : fds) ::close(fd);
    }
    LocksComingAndGoing(const LocksComingAndGoing&) = delete;
    LocksComingAndGoing& operator=(const LocksComingAndGoing&) = delete;

  private:
    static constexpr int kThreads = 4;
    std::vector<std::vector<int>> m_fds;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

}  // namespace

// Each refusal names the process holding the branch while other locks come and go on the
// machine (the lock table is read in pieces, and a lock that goes moves the lines after it).
TEST(SecondServerOnABusyMachine, EachRefusalNamesTheHoldingProcess) {
    TestSite site;
    site.data.Connect_Branch_Vorelan();
    site.data.CloseALLDatabases(QStringLiteral("N"));
    QString message;
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    db::DbConnection second(QStringLiteral("Second"));
    second.setConnector(site.data.Vorelan.connector());
    second.setConnectString(site.data.Vorelan.connectString());
    second.setBaseFolder(site.data.Vorelan.baseFolder());
    second.connect();
    QTemporaryDir busy;
    ASSERT_TRUE(busy.isValid());
    const LocksComingAndGoing others(busy.path());
    const QString holder = QStringLiteral(", held by process %1").arg(qint64(::getpid()));
    int unnamed = 0;
    QString where;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_FALSE(second.takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
        if (!where.endsWith(holder)) ++unnamed;
    }
    EXPECT_EQ(unnamed, 0) << where.toStdString();
    second.disconnect();
    SysControl::sc_ResetTicks();
    site.data.CloseALLDatabases(QStringLiteral("N"));
}

namespace {

class LinkedWhileRunning : public ProgramSite {};

}  // namespace

// A hard link of the branch file made while the server works a backlog: the tick in hand
// finishes, the next says so once and the program ends with the status of a refusal only an
// operator can mend (a service manager does not start it again). Every row it marked done has its
// change and its record, no other row has either; started again with the link gone, it works the
// rest, and the branch is as one run would leave it.
TEST_F(LinkedWhileRunning, TheServerStopsForTheOperatorAndLosesNothing) {
    constexpr int kRows = 450;  // three queue reads
    apptest::inTransitBacklog(*site, kRows);
    const QString inTransit = QStringLiteral("SELECT Intransit FROM STKBalance");
    const QString twin = branchFile() + QStringLiteral(".twin");

    proc.start(program, {QStringLiteral("01"), QStringLiteral("002")});
    ASSERT_TRUE(proc.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    while (!out.contains("Records Found to Process : 200") && t.elapsed() < 20000 &&
           proc.state() != QProcess::NotRunning) {
        proc.waitForReadyRead(50);
        out += QString::fromLocal8Bit(proc.readAllStandardOutput());
    }
    ASSERT_TRUE(out.contains("Records Found to Process : 200")) << out.toStdString();
    ASSERT_EQ(
        ::link(QFile::encodeName(branchFile()).constData(), QFile::encodeName(twin).constData()),
        0);
    finish();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), AppControl::kOperatorMustMend) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("Database file has 2 hard links: ") + branchFile()), 1)
        << err.toStdString();
    const int done = site->count(Role::HQ, "SvrTrig", "Status = '9'");
    EXPECT_GE(done, 200) << "the tick in hand finished";
    EXPECT_LT(done, kRows) << "no tick ran with the second name";
    EXPECT_EQ(site->count(Role::HQ, "SvrTrig", "Status = '0'"), kRows - done);
    EXPECT_EQ(site->scalar(Role::Branch, inTransit), QString::number(kRows - done));
    EXPECT_EQ(site->count(Role::Branch, "SvrTrigApplied", "Status = '9' AND WrittenBack = 'Y'"),
              done);
    EXPECT_EQ(site->count(Role::Branch, "SvrTrigApplied"), done);

    ASSERT_TRUE(QFile::remove(twin));
    out.clear();
    err.clear();
    proc.start(program, {QStringLiteral("01"), QStringLiteral("002")});
    ASSERT_TRUE(proc.waitForStarted(10000));
    t.restart();
    while (site->count(Role::HQ, "SvrTrig", "Status = '0'") > 0 && t.elapsed() < 30000)
        proc.waitForReadyRead(200);
    proc.terminate();
    finish();
    EXPECT_EQ(proc.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(site->count(Role::HQ, "SvrTrig", "Status = '9'"), kRows);
    EXPECT_EQ(site->scalar(Role::Branch, inTransit), "0");
    EXPECT_EQ(site->count(Role::Branch, "SvrTrigApplied"), kRows);
    EXPECT_EQ(site->scalar(Role::Branch, "PRAGMA integrity_check"), "ok");
}

namespace {

enum class Linked { SiteFolder, BranchFolder };
struct LinkedCase {
    const char* name;
    Linked linked;  // the symbolic link the first server is started through
};
void PrintTo(const LinkedCase& c, std::ostream* os) { *os << c.name; }

class ThroughALinkedFolder : public ProgramSite,
                             public ::testing::WithParamInterface<LinkedCase> {};

}  // namespace

// The program started through a symbolic link of the site's folder, or of the branch's db/
// folder: the branch file's name and its real path reach one lock file of an earlier version,
// which the server locks once, so it serves the branch and works its rows. A second server by
// either name is refused (status 1) and leaves the first at work.
TEST_P(ThroughALinkedFolder, TheServerWorksItsRowsAndASecondByEitherNameIsRefused) {
    const LinkedCase& c = GetParam();
    constexpr int kRows = 3;
    apptest::inTransitBacklog(*site, kRows);
    site->data.CloseALLDatabases(QStringLiteral("N"));
    QTemporaryDir links;
    ASSERT_TRUE(links.isValid());
    const QString linkedSite = links.path() + QStringLiteral("/site");
    const QString sub = QStringLiteral("/Common Files/Microsoft Shared/VORero16");
    ASSERT_EQ(site->configFolder(), site->folder() + sub);
    struct Name {
        QString programFiles;  // the site's folder as the server is given it
        QString branchFolder;  // the branch's folder in the service row
    };
    Name first{site->folder(), QStringLiteral("db")}, other = first;
    if (c.linked == Linked::SiteFolder) {
        makeSymlink(site->folder(), linkedSite);
        first.programFiles = linkedSite;
    } else {
        makeSymlink(site->configFolder() + QStringLiteral("/db"),
                    site->configFolder() + QStringLiteral("/linked"));
        first.branchFolder = QStringLiteral("linked");
    }
    if (HasFatalFailure()) return;
    const auto startAs = [&](QProcess& p, const Name& n) {
        site->exec(Role::Common,
                   QStringLiteral("UPDATE vcServices SET LocDBHost = '%1'").arg(n.branchFolder));
        QProcessEnvironment env = proc.processEnvironment();
        env.insert(QStringLiteral("PROGRAMFILES"), n.programFiles);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(site->folder());
        p.start(n.programFiles + QStringLiteral("/vorDirodeDaz"),
                {QStringLiteral("01"), QStringLiteral("002")});
        return p.waitForStarted(10000);
    };

    ASSERT_TRUE(startAs(proc, first));
    QElapsedTimer t;
    t.start();
    while (site->count(Role::HQ, "SvrTrig", "Status = '9'") < kRows && t.elapsed() < 30000 &&
           proc.state() != QProcess::NotRunning)
        proc.waitForReadyRead(100);
    out += QString::fromLocal8Bit(proc.readAllStandardOutput());
    err += QString::fromLocal8Bit(proc.readAllStandardError());
    ASSERT_EQ(site->count(Role::HQ, "SvrTrig", "Status = '9'"), kRows)
        << err.toStdString() << out.toStdString();

    for (const Name& n : {first, other}) {
        SCOPED_TRACE(n.programFiles.toStdString() + " " + n.branchFolder.toStdString());
        QProcess second;
        ASSERT_TRUE(startAs(second, n));
        ASSERT_TRUE(second.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_EQ(second.exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Branch 01/002 is already served by another "
                                                 "server (lock on the database file %1/%2/"
                                                 "VORBranch.db (")
                                      .arg(n.programFiles + sub, n.branchFolder)))
            << said.toStdString();
        EXPECT_FALSE(second.readAllStandardOutput().contains("Processing :"));
    }
    EXPECT_EQ(proc.state(), QProcess::Running);
    proc.terminate();
    finish();
    EXPECT_EQ(proc.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(site->scalar(Role::Branch, "SELECT Intransit FROM STKBalance"), "0");
}

INSTANTIATE_TEST_SUITE_P(Links, ThroughALinkedFolder,
                         ::testing::Values(LinkedCase{"SiteFolder", Linked::SiteFolder},
                                           LinkedCase{"BranchFolder", Linked::BranchFolder}),
                         [](const ::testing::TestParamInfo<LinkedCase>& i) {
                             return std::string(i.param.name);
                         });
