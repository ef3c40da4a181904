#pragma once

#include <QString>
#include <memory>
#include <mutex>

struct sqlite3;

namespace db {

class FileHold;

// What this process knows of an embedded database file's content, shared by all its connections
// to the file: whether another program wrote over it while they had it open (a backup copied onto
// it: `cp` keeps the file's identity), and whether the engine found it damaged. Both are final:
// nothing more is written to the file through this process.
//
// In write-ahead-log mode only a checkpoint writes the file itself, and every checkpoint, this
// process's or another program's, marks the file's shared log index before it writes. The file's
// size or modification time moving while that mark stands still is another program's write; so
// is the header's change counter, which only checkpoints move and only forward, going back.
class FileWatch {
  public:
    // The watch of the held file, shared with this process's other connections to it.
    static std::shared_ptr<FileWatch> of(const std::shared_ptr<FileHold>& hold);

    // Why the file reached at `path` through connection `db` was written over by another program
    // since this process first looked (empty while it was not); a verdict once given stays.
    QString overwritten(sqlite3* db, const QString& path);
    bool wasOverwritten() const;
    // This process changed the file other than by a checkpoint (its journal mode taken, its
    // layout brought under the branch lock): what the file is now is the state to watch.
    void ownChange(sqlite3* db, const QString& path);
    // Once overwritten: moves the log beside `path` to the name the verdict gives, so that no log
    // of the content written over is ever read into the copy. After the last connection of this
    // process to the file has closed without a checkpoint.
    void setLogAside(const QString& path) const;

    // The engine's words for the damage it met; empty while it met none.
    void damaged(const QString& engineWords);
    QString damage() const;

    // The whole file was checked once for this process (at its first connection as the branch's
    // own file), and need not be again while a connection holds it.
    bool wholeChecked() const { return m_wholeChecked; }
    void setWholeChecked() { m_wholeChecked = true; }

  private:
    // The log index's checkpoint marks: the log's salts, the frames written back to the file and
    // the frames a checkpoint set out to write back (ahead of the former while one runs).
    struct Marks {
        bool known = false;
        quint32 salt1 = 0, salt2 = 0, backfilled = 0, attempted = 0;
        bool operator==(const Marks& o) const {
            return known == o.known && salt1 == o.salt1 && salt2 == o.salt2 &&
                   backfilled == o.backfilled && attempted == o.attempted;
        }
        bool running() const { return !known || attempted != backfilled; }
    };
    static Marks marksOf(sqlite3* db);
    static quint32 changeCounter(sqlite3* db, bool* read);

    mutable std::mutex m_lock;
    bool m_seen = false;  // the file's state below was taken
    qint64 m_size = 0;
    qint64 m_mtimeNs = 0;
    Marks m_marks;  // read before the size and time
    quint32 m_counter = 0;
    bool m_counterRead = false;
    QString m_overwritten;
    QString m_logAside;
    QString m_damage;
    bool m_wholeChecked = false;
};

}  // namespace db
