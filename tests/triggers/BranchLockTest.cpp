// One server per branch: the lock the branch database holds for the server while it runs, a
// second server refused, and a lock lost on the way taken again before a tick processes anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "app/Handlers.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"
#include "platform/host/Host.h"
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
        SysControl::sc_ReleaseBranchLock();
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
    QString lockFile() {
        return QFileInfo(site.databasePath(Role::Branch)).canonicalFilePath() +
               QStringLiteral(".lock");
    }
    QString lockFileText() {
        QFile f(lockFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("?");
    }
    QString servedElsewhere() {
        return QStringLiteral(
                   "Branch 01/002 is already served by another server (lock file %1) "
                   ": this server does not process it")
            .arg(lockFile());
    }
    TestSite site;
};

}  // namespace

TEST_F(BranchLock, ASecondServerForTheBranchIsRefusedAndNamesTheLock) {
    const auto other = otherServer();
    QString message;
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Served);
    EXPECT_EQ(message, servedElsewhere());
    // Once the other server has gone, the branch is this one's.
    other->disconnect();
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    EXPECT_TRUE(testsupport::logged(QStringLiteral("Branch lock held : lock file ") + lockFile()));
}

namespace {

struct LostCase {
    const char* name;
    bool takenByAnother;  // another server took the branch in the meantime
    bool branchAway;      // the branch cannot be reached when the lock is asked for again
};
void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }
class BranchLockLost : public BranchLock, public ::testing::WithParamInterface<LostCase> {};

}  // namespace

// The lock file removed under the running server: the next tick takes the lock again before it
// reads the queue, or, when another server holds it now, processes nothing.
TEST_P(BranchLockLost, IsTakenAgainBeforeTheTickProcessesAnything) {
    const LostCase& c = GetParam();
    QString message;
    ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
    int runs = 0;
    SysControl::sc_SetHandler("stkms_Process", [&] {
        ++runs;
        return true;
    });
    const qint64 id = site.addTrigger("STKMS", {{"StockCode", "A"}});
    ASSERT_TRUE(QFile::remove(lockFile()));
    std::unique_ptr<db::DbConnection> other;
    if (c.takenByAnother) other = otherServer();
    if (c.takenByAnother) {
        try {
            SysControl::sc_MainTick();
            ADD_FAILURE() << "the tick went on";
        } catch (const db::EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains("is already served by another server"))
                << e.message().toStdString();
        }
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(site.triggerStatus(id), "0");
        // Still refused at the next tick, and taken once the other has gone.
        EXPECT_THROW(SysControl::sc_MainTick(), db::EDatabaseError);
        other->disconnect();
    }
    if (c.branchAway) {
        // The tick ends at the failed connect; the lock is still asked for at the next one.
        const QString branchFile = site.databasePath(Role::Branch);
        ASSERT_TRUE(QFile::rename(branchFile, branchFile + QStringLiteral(".away")));
        EXPECT_THROW(SysControl::sc_MainTick(), db::EDatabaseError);
        EXPECT_EQ(runs, 0);
        ASSERT_TRUE(QFile::rename(branchFile + QStringLiteral(".away"), branchFile));
    }
    site.data.CloseALLDatabases("N");
    SysControl::sc_MainTick();
    EXPECT_TRUE(testsupport::logged("The branch lock was lost : taking it again"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_TRUE(QFile::exists(lockFile()));
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchLockLost,
                         ::testing::Values(LostCase{"TakenAgain", false, false},
                                           LostCase{"AnotherServerHasIt", true, false},
                                           LostCase{"BranchUnreachableAtFirst", false, true}),
                         [](const ::testing::TestParamInfo<LostCase>& i) {
                             return std::string(i.param.name);
                         });

// The lock file tells the operator which server holds the branch; a server refused writes
// nothing into it, and the holder empties it when it lets the branch go.
TEST_F(BranchLock, TheLockFileNamesItsHolderWhileItHoldsTheBranch) {
    auto other = otherServer();
    const QString line = QStringLiteral(
                             "VORELAN Branch Server 01/002 : held by host %1, process %2, since "
                             "2026/12/15 10:30:00\n")
                             .arg(host::machineName())
                             .arg(qint64(::getpid()));
    EXPECT_EQ(lockFileText(), line);
    site.setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 31, 0)));
    QString message;
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Served);
    EXPECT_EQ(lockFileText(), line);
    other->disconnect();
    EXPECT_EQ(lockFileText(), QString());
}

namespace {

// The process's file rights as another user's while it lives (root's own pass every check).
class AsUser {
  public:
    explicit AsUser(uid_t uid) : m_switched(::geteuid() == 0 && ::seteuid(uid) == 0) {}
    ~AsUser() {
        if (m_switched) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

  private:
    bool m_switched;
};

}  // namespace

// A manual run as another user (root) left a lock file the service may read but not write: the
// service holds the branch all the same, through a read-only descriptor, and a second server is
// refused while it does. The file keeps what it said.
TEST_F(BranchLock, ALockFileTheServerMayNotWriteStillHoldsTheBranch) {
    const QString before = QStringLiteral("VORELAN Branch Server 01/002 : a run as root\n");
    {
        QFile f(lockFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before.toUtf8());
    }
    const QByteArray native = QFile::encodeName(lockFile());
    ASSERT_EQ(::chmod(native.constData(), 0444), 0);
    // Run as root, the service is "nobody", who must pass the site's folders to reach the file.
    const uid_t serviceUser = ::geteuid() == 0 ? 65534 : ::geteuid();
    if (::geteuid() == 0) {
        const QString top = QFileInfo(site.folder()).canonicalFilePath();
        for (QString f = QFileInfo(lockFile()).absolutePath(); f.startsWith(top);
             f = QFileInfo(f).absolutePath())
            ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0711), 0);
    }
    std::unique_ptr<db::FileLock> service;
    bool elsewhere = false;
    QString why;
    {
        const AsUser as(serviceUser);
        // The service really cannot open the file for writing.
        const int w = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        const int openError = errno;
        if (w >= 0) ::close(w);
        ASSERT_LT(w, 0) << "the file is writable for the service: nothing to test";
        ASSERT_EQ(openError, EACCES);
        service = db::FileLock::take(site.databasePath(Role::Branch),
                                     QStringLiteral("VORELAN Branch Server 01/002 : service"),
                                     &elsewhere, &why);
    }
    ASSERT_TRUE(service) << why.toStdString();
    EXPECT_FALSE(elsewhere);
    QString message;
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Served);
    EXPECT_EQ(message, servedElsewhere());
    service.reset();
    EXPECT_EQ(lockFileText(), before);
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
}

namespace {

enum class Link { FileSymlink, FolderSymlink, HardLink };
struct NameCase {
    const char* name;
    Link link;
    const char* server;    // the second configuration's folder and database
    const char* database;  // (the site's own: "db" and "VORBranch")
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class BranchLockOtherName : public BranchLock, public ::testing::WithParamInterface<NameCase> {};

}  // namespace

// A second configuration that reaches the branch file by another name meets the same lock; a
// file with a second name of its own (a hard link) is opened by neither, since each name would
// keep its own log. The branch file stays whole.
TEST_P(BranchLockOtherName, ASecondServerThroughAnotherNameIsRefused) {
    const NameCase& c = GetParam();
    const QString folder = site.configFolder();
    const QString file = site.databasePath(Role::Branch);
    const QString otherName =
        folder + u'/' + QLatin1String(c.server) + u'/' + QLatin1String(c.database) + ".db";
    const QByteArray target = QFile::encodeName(file);
    switch (c.link) {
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
        // The server of the site's own configuration holds the branch; the one through the link
        // is refused and names the one lock file.
        ASSERT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
        other->connect();
        QString where;
        EXPECT_FALSE(other->takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
        EXPECT_EQ(where, QStringLiteral("lock file ") + lockFile());
        other->disconnect();
        SysControl::sc_ReleaseBranchLock();
    }
    EXPECT_EQ(site.scalar(Role::Branch, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(SysControl::sc_TakeBranchLock(&message), SysControl::BranchLock::Taken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BranchLockOtherName,
    ::testing::Values(NameCase{"SymlinkedFile", Link::FileSymlink, "db", "VORBranchLink"},
                      NameCase{"SymlinkedFolder", Link::FolderSymlink, "linked", "VORBranch"},
                      NameCase{"HardLinkedFile", Link::HardLink, "db", "VORBranchTwo"}),
    [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(i.param.name); });
