#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DbError.h"

// The lock that keeps a second server off a branch: held by the branch database itself for as
// long as the server runs, so that it goes with the server (a crash, a lost link) and never
// needs clearing by hand.
namespace db {

// This process's mount table, as /proc/self/mountinfo gives it (empty where there is none).
QByteArray mountTable();
// The mount points in a mount table's text (lines of /proc/self/mountinfo) that mount a part of
// the file system on `device` ("254:0") other than its root, and that `isTheFile` finds to be
// the file; no other mount point is looked at (an automounter's would mount on a look).
QStringList mountPointsOf(const QByteArray& mounts, const QString& device,
                          const std::function<bool(const QString& point)>& isTheFile);

// An embedded database file as this process has it open, shared by every connection of the
// process to the file whatever name reached it (a symbolic or hard link, a bind mount of the
// file or of its folder, a relative path): the file is known by its identity, device and inode.
// Its descriptors stay open until the last of those connections has gone, since closing any
// descriptor of a file drops every POSIX record lock the process holds on it, the engine's own.
class FileHold {
  public:
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    // The hold of the file at `path`, shared with the connections that have the file open
    // already. Throws EDatabaseError (a storage fault) when the file cannot be opened.
    static std::shared_ptr<FileHold> of(const QString& path);

    // How many names (hard links) the file has now.
    quint64 links() const;
    // The file at `path` is still this one (not removed, not replaced by another).
    bool isAt(const QString& path) const;
    // "device 254:0, inode 10953095", for messages.
    QString identity() const;
    quint64 device() const { return m_device; }

  private:
    friend class FileLock;
    FileHold(int fd, quint64 device, quint64 inode);
    // A descriptor of the file for a lock of its own: one let go before, or a new one.
    int descriptor(const QString& path, QString* why);
    void giveBack(int fd);
    int m_fd;
    quint64 m_device, m_inode;
    std::vector<int> m_spare;  // lock descriptors let go, open until the hold goes
};

// The branch lock on an embedded database: an flock on a descriptor of the file of its own (an
// open of the file of its own), so that it belongs to the file, not to a name of it, and no
// other descriptor's close can drop it. Held while the object lives; every other taker, in
// another process or in this one, is refused meanwhile.
class FileLock {
  public:
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on the held file reached at `path`, and the locks that earlier versions
    // take (earlierLockPaths, with the mount points that `mounts`, a mount table, gives); null
    // when another taker holds either (*elsewhere; *earlier then describes the earlier
    // version's lock file when that one is held: its name, its holder, what to do) or it cannot
    // be asked for (*elsewhere false, *why says so).
    static std::unique_ptr<FileLock> take(const std::shared_ptr<FileHold>& hold,
                                          const QString& path, bool* elsewhere, QString* why,
                                          QString* earlier = nullptr,
                                          const QByteArray& mounts = mountTable());
    // The lock files of earlier versions: "<name>.lock" beside every name of the file this
    // process can see: the name the configuration gives it, its real path, and each mount
    // point in `mounts` that is the file itself.
    static QStringList earlierLockPaths(const QString& path, const FileHold& hold,
                                        const QByteArray& mounts = mountTable());
    // The process holding the lock on this file, as the system's table of locks tells it; 0
    // when it cannot tell (another process's lock that this one may not see).
    static qint64 holderOf(const FileHold& hold);

    const FileHold& file() const { return *m_hold; }

  private:
    FileLock(std::shared_ptr<FileHold> hold, int fd, std::vector<int> earlier);
    std::shared_ptr<FileHold> m_hold;
    int m_fd;
    std::vector<int> m_earlier;  // the earlier versions' lock files, locked
};

// The branch file has a name besides the one the server reached it by (a hard link): the
// engine would keep a log for each name, and a writer through each would damage the file. As
// at start-up, a server that finds it while running stops.
class ESecondName : public EDatabaseError {
  public:
    ESecondName(const QString& path, quint64 links);
    explicit ESecondName(const QString& message) : EDatabaseError(message) {}
};

// Refuses the file at `path` (held as `hold`) when a name of it would keep a log of its own: a
// mount of the file itself is the name reached (the log would lie beside the mount point, where
// a server through another name never looks), or a mount point elsewhere in the mount table
// `mounts` is the file and a log beside it is not empty (committed changes this name would not
// see). Throws ESecondName saying which.
void refuseOtherNames(const QString& path, const FileHold& hold,
                      const QByteArray& mounts = mountTable());
// The mount points in the mount table `mounts` that are the file `hold` itself.
QStringList mountsOfFile(const FileHold& hold, const QByteArray& mounts = mountTable());

// The branch path no longer names the file the server has open (removed, replaced, renamed), or
// another program wrote over the file: a write through the old connections would go to a file
// no longer the one at the path, so the server stops. Not the row's fault: the row waits.
class ENameLost : public EDatabaseError {
  public:
    explicit ENameLost(const QString& why) : EDatabaseError(why, {}, 0, Fault::Storage) {}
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
