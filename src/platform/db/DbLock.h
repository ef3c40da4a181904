#pragma once

#include <QString>
#include <memory>

// The lock that keeps a second server off a branch: held by the branch database itself for as
// long as the server runs, so that it goes with the server (a crash, a lost link) and never
// needs clearing by hand.
namespace db {

// A lock file beside an embedded database file, held (flock) while the object lives. The file
// stays; only its lock counts. A file of its own, so that the database's own locks are never
// touched. It lies beside the file's canonical path, so that every name of the database (a
// symbolic link to the file or to its folder) comes to the one lock.
class FileLock {
  public:
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock beside the database file; null when another process holds it (*elsewhere)
    // or the file cannot be made (*elsewhere false, *why says so). A lock file this user may
    // not write (left by a run as another user) is locked all the same. `holder` is written
    // into the file for the operator once the lock is taken, when the file can be written, and
    // emptied again when the lock is let go.
    static std::unique_ptr<FileLock> take(const QString& databasePath, const QString& holder,
                                          bool* elsewhere, QString* why);
    static QString lockPath(const QString& databasePath);

    // The file at the lock's path is still the one locked (not removed or replaced).
    bool held() const;
    const QString& path() const { return m_path; }

  private:
    FileLock(int fd, QString path, bool writable);
    int m_fd;
    QString m_path;
    bool m_writable;  // the holder line is this lock's to write and to empty
};

// A 64-bit key for a lock name, the same on every run and machine (the PostgreSQL stand-in's
// advisory locks take numbers).
qint64 lockKey(const QString& name);

// The statements that take and check a lock of the server session. R: 1 taken, 0 held by
// another session; M: 1 while this session holds it.
QString sqlServerTakeLock(const QString& name);
QString sqlServerLockHeld(const QString& name);
QString postgresTakeLock(const QString& name);
// Whether a failure of the take statement is SQL Server refusing a lock that another session
// holds: besides its status it may raise its lock time-out (1222).
bool sqlServerLockRefused(int nativeError);
QString postgresLockHeld(const QString& name);

}  // namespace db
