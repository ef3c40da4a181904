#include "platform/db/DbLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace db {
namespace {

QString quoted(const QString& name) {
    return QStringLiteral("N'") + QString(name).replace(u'\'', QStringLiteral("''")) + u'\'';
}

}  // namespace

FileLock::FileLock(int fd, QString path, bool writable)
    : m_fd(fd), m_path(std::move(path)), m_writable(writable) {}

FileLock::~FileLock() {
    if (m_fd < 0) return;
    // Still held here: the line never blanks another holder's.
    if (m_writable) {
        [[maybe_unused]] const int cleared = ::ftruncate(m_fd, 0);
    }
    ::close(m_fd);  // the lock goes with the descriptor
}

QString FileLock::lockPath(const QString& databasePath) {
    const QString canonical = QFileInfo(databasePath).canonicalFilePath();
    return (canonical.isEmpty() ? databasePath : canonical) + QStringLiteral(".lock");
}

std::unique_ptr<FileLock> FileLock::take(const QString& databasePath, const QString& holder,
                                         bool* elsewhere, QString* why) {
    *elsewhere = false;
    const QString path = lockPath(databasePath);
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const int openError = errno;
    const bool writable = fd >= 0;
    // A lock file another user left (a manual run as root) is locked through a read-only
    // descriptor: flock takes an exclusive lock on one, where fcntl's write lock would not.
    if (fd < 0 && openError == EACCES) fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(std::strerror(openError)), path);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            *elsewhere = true;
            return nullptr;
        }
        *why = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(std::strerror(err)), path);
        return nullptr;
    }
    // Who holds it, for the operator who finds the file; only the holder writes it.
    if (writable) {
        const QByteArray text = (holder + u'\n').toUtf8();
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n =
                ::pwrite(fd, text.constData(), size_t(text.size()), 0);
        }
    }
    return std::unique_ptr<FileLock>(new FileLock(fd, path, writable));
}

bool FileLock::held() const {
    struct stat mine {};
    struct stat now {};
    if (::fstat(m_fd, &mine) != 0) return false;
    if (::stat(QFile::encodeName(m_path).constData(), &now) != 0) return false;
    return mine.st_dev == now.st_dev && mine.st_ino == now.st_ino;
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
