#include "platform/db/DbLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/db/DbBatch.h"

namespace db {
namespace {

// How long a refusal looks for the holder's line in the table of locks: a holder that went
// meanwhile leaves none.
constexpr qint64 kHolderLookupMs = 2000;

// The lock's name as every text is quoted. An EXEC argument takes a constant alone, never a
// CONCAT of pieces: the name is made of the configuration's company and branch keys, one line
// each with no NUL (the configuration file refuses control characters), so it is one literal.
QString quoted(const QString& name) {
    QString out;
    appendQuoted(out, name, true);
    return out;
}

QString systemError(int err, const QString& path) {
    return QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(std::strerror(err)), path);
}

// The process holding a whole-file lock of the file (device, inode); record locks too where
// `recordLocks`; 0 when the system's table of locks does not tell.
qint64 lockHolder(quint64 deviceId, quint64 inodeNumber, bool recordLocks);

// The holds of the files this process has open, by identity.
struct Holds {
    std::mutex lock;
    std::map<std::pair<quint64, quint64>, std::weak_ptr<FileHold>> byIdentity;
};
Holds& holds() {
    // Never destroyed: a connection that a static object keeps may close after the program's
    // other statics have gone.
    static Holds* h = new Holds;
    return *h;
}

}  // namespace

FileHold::FileHold(int fd, quint64 device, quint64 inode)
    : m_fd(fd), m_device(device), m_inode(inode) {}

FileHold::~FileHold() {
    // The last connection of this process to the file has gone: no record lock of the engine is
    // left to drop.
    for (int fd : m_spare) ::close(fd);
    ::close(m_fd);
    Holds& h = holds();
    const std::lock_guard<std::mutex> guard(h.lock);
    const auto it = h.byIdentity.find({m_device, m_inode});
    if (it != h.byIdentity.end() && it->second.expired()) h.byIdentity.erase(it);
}

std::shared_ptr<FileHold> FileHold::of(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        const int err = errno;
        throw EDatabaseError(systemError(err, path), {}, 0, Fault::Storage);
    }
    Holds& h = holds();
    {
        const std::lock_guard<std::mutex> guard(h.lock);
        const auto it = h.byIdentity.find({quint64(st.st_dev), quint64(st.st_ino)});
        if (it != h.byIdentity.end())
            if (std::shared_ptr<FileHold> shared = it->second.lock()) return shared;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int err = errno;
        if (fd >= 0) ::close(fd);  // no hold of the file: nothing of this process to drop
        throw EDatabaseError(systemError(err, path), {}, 0, Fault::Storage);
    }
    const std::lock_guard<std::mutex> guard(h.lock);
    std::weak_ptr<FileHold>& entry = h.byIdentity[{quint64(st.st_dev), quint64(st.st_ino)}];
    if (std::shared_ptr<FileHold> shared = entry.lock()) {
        // The name came to another file, or another connection came first, meanwhile: the
        // descriptor is that hold's now, never closed before it.
        shared->m_spare.push_back(fd);
        return shared;
    }
    std::shared_ptr<FileHold> hold(new FileHold(fd, quint64(st.st_dev), quint64(st.st_ino)));
    entry = hold;
    return hold;
}

quint64 FileHold::links() const {
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 ? quint64(st.st_nlink) : 0;
}

bool FileHold::isAt(const QString& path) const {
    struct stat now {};
    if (::stat(QFile::encodeName(path).constData(), &now) != 0) return false;
    return quint64(now.st_dev) == m_device && quint64(now.st_ino) == m_inode;
}

QString FileHold::identity() const {
    return QStringLiteral("device %1:%2, inode %3")
        .arg(::major(dev_t(m_device)))
        .arg(::minor(dev_t(m_device)))
        .arg(m_inode);
}

int FileHold::descriptor(const QString& path, QString* why) {
    {
        const std::lock_guard<std::mutex> guard(holds().lock);
        if (!m_spare.empty()) {
            const int fd = m_spare.back();
            m_spare.pop_back();
            return fd;
        }
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = systemError(errno, path);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && quint64(st.st_dev) == m_device && quint64(st.st_ino) == m_inode)
        return fd;
    // The name came to another file since the connection opened it: the lock would not be on
    // the connection's file. The descriptor goes where it cannot drop a lock of this process.
    Holds& h = holds();
    std::shared_ptr<FileHold> other;  // let go outside the table's lock: it may be the last owner
    {
        const std::lock_guard<std::mutex> guard(h.lock);
        const auto it = h.byIdentity.find({quint64(st.st_dev), quint64(st.st_ino)});
        if (it != h.byIdentity.end()) other = it->second.lock();
        if (other) {
            other->m_spare.push_back(fd);
        } else {
            ::close(fd);
        }
    }
    *why = QStringLiteral("the file was replaced: %1").arg(path);
    return -1;
}

void FileHold::giveBack(int fd) {
    const std::lock_guard<std::mutex> guard(holds().lock);
    m_spare.push_back(fd);
}

FileLock::FileLock(std::shared_ptr<FileHold> hold, int fd, std::vector<int> earlier)
    : m_hold(std::move(hold)), m_fd(fd), m_earlier(std::move(earlier)) {}

FileLock::~FileLock() {
    // Files of their own, which the engine never opens: closing them drops none of its locks.
    for (int e : m_earlier) ::close(e);
    ::flock(m_fd, LOCK_UN);
    // Closed with the hold, after the last connection: a close now could drop the engine's own
    // locks of another connection.
    m_hold->giveBack(m_fd);
}

std::unique_ptr<FileLock> FileLock::take(const std::shared_ptr<FileHold>& hold, const QString& path,
                                         bool* elsewhere, QString* why, QString* earlier,
                                         const QByteArray& mounts) {
    *elsewhere = false;
    const int fd = hold->descriptor(path, why);
    if (fd < 0) return nullptr;
    // A lock of the open file description: another open of the file, in this process or in
    // another, is refused; the engine's record locks neither meet it nor drop it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        hold->giveBack(fd);
        if (err == EWOULDBLOCK) {
            *elsewhere = true;
            return nullptr;
        }
        *why = systemError(err, path);
        return nullptr;
    }
    // Earlier versions that lock a file beside the branch file, not the file itself: beside the
    // name they were given, or beside its real path.
    std::vector<int> taken;
    for (const QString& lockFile : earlierLockPaths(path, *hold, mounts)) {
        const QByteArray native = QFile::encodeName(lockFile);
        int e = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // One another user left (a manual run as root) is locked through a read-only descriptor.
        if (e < 0 && errno == EACCES) e = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        // A lock file that cannot be made cannot be an earlier version's lock either: that
        // version does not start without it.
        if (e < 0) continue;
        // Both names may reach one lock file (a symbolic link of the folder): it is locked once.
        struct stat st {};
        const bool again =
            ::fstat(e, &st) == 0 && std::any_of(taken.begin(), taken.end(), [&](int t) {
                struct stat other {};
                return ::fstat(t, &other) == 0 && other.st_dev == st.st_dev &&
                       other.st_ino == st.st_ino;
            });
        if (again) {
            ::close(e);
            continue;
        }
        if (::flock(e, LOCK_EX | LOCK_NB) == 0) {
            taken.push_back(e);
            continue;
        }
        const int err = errno;
        const qint64 holder = err == EWOULDBLOCK && ::fstat(e, &st) == 0
                                  ? lockHolder(quint64(st.st_dev), quint64(st.st_ino), true)
                                  : 0;
        ::close(e);
        for (int t : taken) ::close(t);
        ::flock(fd, LOCK_UN);
        hold->giveBack(fd);
        if (err == EWOULDBLOCK) {
            *elsewhere = true;
            if (earlier) {
                *earlier = QStringLiteral("lock file %1 of an earlier version").arg(lockFile);
                if (holder > 0) *earlier += QStringLiteral(", held by process %1").arg(holder);
                *earlier += QStringLiteral("; stop the earlier version's service");
            }
            return nullptr;
        }
        *why = systemError(err, lockFile);
        return nullptr;
    }
    return std::unique_ptr<FileLock>(new FileLock(hold, fd, std::move(taken)));
}

QStringList FileLock::earlierLockPaths(const QString& path, const FileHold& hold,
                                       const QByteArray& mounts) {
    QStringList names{path};
    const QString real = QFileInfo(path).canonicalFilePath();
    if (!real.isEmpty()) names << real;
    // An earlier version started through a mount of the file (a container's volume) locks
    // beside the mount point, a folder this name does not reach.
    names << mountsOfFile(hold, mounts);
    QStringList paths;
    for (const QString& name : std::as_const(names))
        if (const QString lock = name + QStringLiteral(".lock"); !paths.contains(lock))
            paths << lock;
    return paths;
}

qint64 FileLock::holderOf(const FileHold& hold) {
    return lockHolder(hold.m_device, hold.m_inode, false);
}

namespace {

qint64 lockHolder(quint64 deviceId, quint64 inodeNumber, bool recordLocks) {
    // Lines such as "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10953095 0 EOF"; a waiter's has "->"
    // after the number. The device is the file system's, which a stat may give otherwise (a
    // subvolume): the inode alone decides when it names one lock. A record lock (POSIX) counts
    // only where asked: on the branch file itself those are the engine's, any program's.
    const QString device = QStringLiteral("%1:%2")
                               .arg(::major(dev_t(deviceId)), 2, 16, QChar(u'0'))
                               .arg(::minor(dev_t(deviceId)), 2, 16, QChar(u'0'));
    const QString inode = QString::number(inodeNumber);
    // The table comes in pieces of a page, and a lock let go meanwhile moves the lines after it:
    // a line can be missed, the more often the busier the machine. The lock was just refused, so
    // its line is in the table: a table read without it was read while it changed, and is read
    // again, a little later each time, until it holds the line or the holder has had time to go.
    QElapsedTimer since;
    since.start();
    for (int read = 0;; ++read) {
        QFile table(QStringLiteral("/proc/locks"));
        if (!table.open(QIODevice::ReadOnly)) return 0;
        qint64 exact = 0, byInode = 0;
        int inodeMatches = 0;
        bool listed = false;  // a line of the file's lock, named or not
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QStringList f = QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
            if (f.size() < 6 || f.at(3) != QLatin1String("WRITE")) continue;
            if (f.at(1) != QLatin1String("FLOCK") &&
                !(recordLocks && f.at(1) == QLatin1String("POSIX")))
                continue;
            const qsizetype colon = f.at(5).lastIndexOf(u':');
            if (colon < 0 || f.at(5).mid(colon + 1) != inode) continue;
            listed = true;
            bool ok = false;
            const qint64 pid = f.at(4).toLongLong(&ok);
            // A holder in a process namespace this one does not see has no number here.
            if (!ok || pid <= 0) continue;
            if (f.at(5).left(colon).compare(device, Qt::CaseInsensitive) == 0) exact = pid;
            byInode = pid;
            ++inodeMatches;
        }
        if (exact) return exact;
        if (inodeMatches == 1) return byInode;
        if (listed || since.elapsed() >= kHolderLookupMs) return 0;
        QThread::msleep(std::min(read, 20));
    }
}

}  // namespace

ESecondName::ESecondName(const QString& path, quint64 links)
    : EDatabaseError(QStringLiteral("Database file has %1 hard links: %2 (each name would keep "
                                    "its own log and damage the file; leave it one name)")
                         .arg(links)
                         .arg(path)) {}

namespace {

// A field of the mount table, its blanks, tabs, line breaks and backslashes written as octal.
QString unescaped(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(c));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QFile::decodeName(out);
}

}  // namespace

QByteArray mountTable() {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) return {};
    return table.readAll();
}

QStringList mountPointsOf(const QByteArray& mounts, const QString& device,
                          const std::function<bool(const QString& point)>& isTheFile) {
    QStringList names;
    // "36 35 98:0 /db/VORBranch.db /srv/vol/VORBranch.db rw,noatime master:1 - ext3 ..."
    for (const QByteArray& line : mounts.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // A mount of a file system's root is a folder, never the file.
        if (f.size() < 5 || QString::fromLatin1(f.at(2)) != device || f.at(3) == "/") continue;
        const QString point = unescaped(f.at(4));
        if (isTheFile(point)) names << point;
    }
    return names;
}

QStringList mountsOfFile(const FileHold& hold, const QByteArray& mounts) {
    const QString device = QStringLiteral("%1:%2")
                               .arg(::major(dev_t(hold.device())))
                               .arg(::minor(dev_t(hold.device())));
    return mountPointsOf(mounts, device, [&](const QString& point) { return hold.isAt(point); });
}

void refuseOtherNames(const QString& path, const FileHold& hold, const QByteArray& table) {
    const QStringList mounts = mountsOfFile(hold, table);
    if (mounts.isEmpty()) return;
    const QString real = QFileInfo(path).canonicalFilePath();
    for (const QString& m : mounts)
        if (m == path || m == real)
            throw ESecondName(
                QStringLiteral("Database file is a mount of the file itself: %1 (the engine "
                               "keeps its log beside the name it opens, where a server through "
                               "another name never looks; mount the folder that holds the file, "
                               "never the file)")
                    .arg(path));
    for (const QString& m : mounts) {
        const QString log = m + QStringLiteral("-wal");
        const qint64 size = QFileInfo(log).size();
        if (size > 0)
            throw ESecondName(
                QStringLiteral("Database file %1 has a log beside another name of it: %2 (%3 "
                               "bytes of changes this name would not see; open the file "
                               "through that name, or mount its folder, before this one)")
                    .arg(path, log)
                    .arg(size));
    }
}

qint64 lockKey(const QString& name) {
    const QByteArray h = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    quint64 k = 0;
    for (int i = 0; i < 8; ++i) k = (k << 8) | quint8(h.at(i));
    return qint64(k);
}

QString sqlServerTakeLock(const QString& name) {
    // A session lock: it stays across the session's transactions and goes with the session.
    return QStringLiteral(
               "DECLARE @r INT ; EXEC @r = sp_getapplock @Resource = %1, @LockMode = "
               "'Exclusive', @LockOwner = 'Session', @LockTimeout = 0 ; SELECT CASE WHEN @r >= 0 "
               "THEN 1 ELSE 0 END AS R")
        .arg(quoted(name));
}

bool sqlServerLockRefused(int nativeError) { return nativeError == 1222; }

QString sqlServerLockHeld(const QString& name) {
    return QStringLiteral(
               "SELECT CASE WHEN APPLOCK_MODE('public', %1, 'Session') = 'Exclusive' THEN 1 ELSE "
               "0 END AS M")
        .arg(quoted(name));
}

QString postgresTakeLock(const QString& name) {
    return QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(%1) THEN 1 ELSE 0 END AS R")
        .arg(lockKey(name));
}

QString postgresLockHeld(const QString& name) {
    // A bigint key is kept as its high and low 32 bits.
    const quint64 k = quint64(lockKey(name));
    return QStringLiteral(
               "SELECT COUNT(*) AS M FROM pg_locks WHERE locktype = 'advisory' AND granted AND "
               "pid = pg_backend_pid() AND classid = '%1' AND objid = '%2' AND objsubid = 1")
        .arg(k >> 32)
        .arg(k & 0xffffffffu);
}

}  // namespace db
