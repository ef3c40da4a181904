// The mount table as the server reads it, handed to it as text: which mount points are the
// branch file itself, the refusals they bring, and the earlier versions' lock files beside them.
// No root needed: the lines name real paths of the test's own, and a symbolic link of the
// branch file stands for a mount point of it (the server finds the file at the point the line
// names). The program under real mounts: tests/app/BranchFileTest.cpp (FileMount).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"

namespace {

enum class Point { TheFile, AnotherName, AFolder };

struct MountCase {
    const char* name;
    Point point;          // what the line's mount point is
    bool ownDevice;       // the line's device is the branch file's
    const char* root;     // the part of that file system mounted
    qint64 logBytes;      // a log beside the mount point
    bool looked;          // the point is looked at
    bool found;           // the point is found to be the branch file
    const char* refusal;  // what the refusal starts with ({file}, {point}); empty: none
};
void PrintTo(const MountCase& c, std::ostream* os) { *os << c.name; }

const MountCase kCases[] = {
    {"TheFileItself", Point::TheFile, true, "/srv/VORBranch.db", 0, true, true,
     "Database file is a mount of the file itself: {file} ("},
    {"TheFileUnderANameWithBlanksAndTabs", Point::AnotherName, true, "/srv/VORBranch.db", 0, true,
     true, ""},
    {"TheFileElsewhereWithItsLog", Point::AnotherName, true, "/srv/VORBranch.db", 100, true, true,
     "Database file {file} has a log beside another name of it: {point}-wal (100 bytes"},
    {"AFolder", Point::AFolder, true, "/srv/db", 0, true, false, ""},
    // Never looked at, even where the point names the file: a stat of another file system's
    // mount point could mount it (an automounter's).
    {"AnotherDevice", Point::TheFile, false, "/srv/VORBranch.db", 0, false, false, ""},
    {"TheRootOfAFileSystem", Point::TheFile, true, "/", 0, false, false, ""},
};

// A branch file, another name of it and a folder, in a folder of the test's own.
class MountSite : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + QStringLiteral("/db/VORBranch.db");
        otherName = dir.path() + QStringLiteral("/vol 1\tdisk\\2/VORBranch.db");
        folder = dir.path() + QStringLiteral("/mnt");
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/db")));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(otherName).path()));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_EQ(::symlink(QFile::encodeName(file).constData(),
                            QFile::encodeName(otherName).constData()),
                  0);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        device = QStringLiteral("%1:%2").arg(::major(st.st_dev)).arg(::minor(st.st_dev));
        anotherDevice = QStringLiteral("%1:%2").arg(::major(st.st_dev) + 1).arg(::minor(st.st_dev));
        hold = db::FileHold::of(file);
    }
    // A name as the kernel writes it in the table: blanks, tabs, line breaks and backslashes
    // in octal.
    static QByteArray escaped(const QString& name) {
        QByteArray out;
        for (const char c : QFile::encodeName(name)) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
                out += '\\' + QByteArray::number(int(c), 8).rightJustified(3, '0');
            else
                out += c;
        }
        return out;
    }
    // The table: a mount of the root file system, the case's line, another file system's.
    QByteArray table(const QString& lineDevice, const QString& root, const QString& point) const {
        return "22 1 " + device.toLatin1() + " / / rw,relatime shared:1 - ext4 /dev/vda rw\n" +
               "36 22 " + lineDevice.toLatin1() + ' ' + escaped(root) + ' ' + escaped(point) +
               " rw,relatime shared:7 - ext4 /dev/vda rw\n" +
               "41 22 0:21 / /proc rw,nosuid - proc proc rw\n";
    }
    QString pointOf(Point p) const {
        switch (p) {
            case Point::TheFile:
                return file;
            case Point::AnotherName:
                return otherName;
            case Point::AFolder:
                return folder;
        }
        return {};
    }

    QTemporaryDir dir;
    QString file, otherName, folder, device, anotherDevice;
    std::shared_ptr<db::FileHold> hold;
};

class MountTable : public MountSite, public ::testing::WithParamInterface<MountCase> {};

}  // namespace

TEST_P(MountTable, EachLineIsLookedAtReadAndRefusedAsItsMountIs) {
    const MountCase& c = GetParam();
    const QString point = pointOf(c.point);
    if (c.logBytes > 0) {
        QFile log(point + QStringLiteral("-wal"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(QByteArray(int(c.logBytes), 'x'));
    }
    const QByteArray mounts =
        table(c.ownDevice ? device : anotherDevice, QString::fromLatin1(c.root), point);

    QStringList looked;
    const QStringList found = db::mountPointsOf(mounts, device, [&](const QString& p) {
        looked << p;
        return hold->isAt(p);
    });
    EXPECT_EQ(looked, c.looked ? QStringList{point} : QStringList{});
    EXPECT_EQ(found, c.found ? QStringList{point} : QStringList{});
    EXPECT_EQ(db::mountsOfFile(*hold, mounts), found);

    QString refusal;
    try {
        db::refuseOtherNames(file, *hold, mounts);
    } catch (const db::ESecondName& e) {
        refusal = e.message();
    }
    const QString expected = QString::fromLatin1(c.refusal)
                                 .replace(QStringLiteral("{file}"), file)
                                 .replace(QStringLiteral("{point}"), point);
    if (expected.isEmpty()) {
        EXPECT_EQ(refusal.toStdString(), "");
    } else {
        EXPECT_TRUE(refusal.startsWith(expected)) << refusal.toStdString();
    }

    // An earlier version's lock file lies beside each name of the file that can be seen.
    QStringList locks{file + QStringLiteral(".lock")};
    if (c.found && point != file) locks << point + QStringLiteral(".lock");
    EXPECT_EQ(db::FileLock::earlierLockPaths(file, *hold, mounts), locks);
}

INSTANTIATE_TEST_SUITE_P(Lines, MountTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MountCase>& i) {
                             return std::string(i.param.name);
                         });

// An earlier version started through a mount of the branch file holds its lock file beside the
// mount point: this server, reaching the file by its own name, is refused while the mount table
// shows that name, and the refusal names the lock file, its holder and what to do.
TEST_F(MountSite, AnEarlierVersionsLockBesideAMountedNameRefusesTheLock) {
    const QByteArray mounts = table(device, QStringLiteral("/srv/VORBranch.db"), otherName);
    const QString lockFile = otherName + QStringLiteral(".lock");
    const int earlier =
        ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(earlier, 0);
    ASSERT_EQ(::flock(earlier, LOCK_EX | LOCK_NB), 0);
    bool elsewhere = false;
    QString why, refusal;
    EXPECT_EQ(db::FileLock::take(hold, file, &elsewhere, &why, &refusal, mounts), nullptr);
    EXPECT_TRUE(elsewhere);
    EXPECT_EQ(refusal, QStringLiteral("lock file %1 of an earlier version, held by process %2; "
                                      "stop the earlier version's service")
                           .arg(lockFile)
                           .arg(qint64(::getpid())));
    // Let go with the refusal: the branch file's own lock and the lock file beside its name.
    {
        const int own = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(own, LOCK_EX | LOCK_NB), 0);
        ::close(own);
    }
    ::close(earlier);
    std::unique_ptr<db::FileLock> lock =
        db::FileLock::take(hold, file, &elsewhere, &why, &refusal, mounts);
    ASSERT_NE(lock, nullptr) << why.toStdString();
    // Held by this version now: an earlier version through the mount is kept off too.
    const int late = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(late, 0);
    EXPECT_NE(::flock(late, LOCK_EX | LOCK_NB), 0);
    ::close(late);
}
