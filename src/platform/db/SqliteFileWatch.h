#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>

struct sqlite3;

namespace db {

class FileHold;

// What this process knows of an embedded database file's content, shared by all its connections
// to the file: whether another program wrote over it while they had it open (a backup copied
// onto it: `cp` keeps the file's identity), and whether the engine found it damaged. Both are
// final: nothing more is written to the file through this process.
//
// In write-ahead-log mode only a checkpoint writes the file itself, and every checkpoint marks
// the file's shared log index before it writes. The signs, read through the engine's own
// descriptors (cheap: the index, the file's first page, one page of the log):
// - no checkpoint since the last look: the file's size and first page are as they were, else it
//   was written over; when they are, only its time moved (`touch`) and the server goes on;
// - a checkpoint since: the page of the last frame it wrote back is in the file as the log holds
//   it, and a log written back whole leaves the file the size the log gives;
// - the log index never goes back: its change count grows with every commit and every log begun
//   again, so an older copy's index (put over with its log) shows.
// The header's change counter is no sign: in WAL mode it does not move with the commits.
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
    // Once overwritten: moves this process's own log beside `path` (the one whose salts it last
    // saw) aside, readable by its owner only, so that no log of the content written over is ever
    // read into the copy; a log that came with the copy stays. After the last connection of this
    // process to the file has closed without a checkpoint.
    void setLogAside(const QString& path) const;

    // The engine's words for the damage it met; empty while it met none.
    void damaged(const QString& engineWords);
    QString damage() const;

    // What in the header of the file `db` opened the engine refuses to read or write (a file
    // format or schema format it does not know, no database at all); empty when none.
    static QString headerRefusal(sqlite3* db);
    // The logs the server set aside beside `path`, newest first.
    static QStringList logsAside(const QString& path);
    // A log set aside beside `path` that is newer than the file: its committed rows may belong to
    // the file (a file only touched) or not (a backup restored), which only an operator can say.
    // The refusal's line, naming the log and the two choices; empty when there is none.
    static QString asideRefusal(const QString& path);

    // The whole file was checked once for this process (under the branch lock), and need not be
    // again while a connection holds it.
    bool wholeChecked() const { return m_wholeChecked; }
    void setWholeChecked() { m_wholeChecked = true; }

  private:
    // The log index's marks: the log's salts, its last committed frame, the checksum of that
    // frame, the database's size in pages after it, the frames written back to the file and the
    // frames a checkpoint set out to write back (ahead of the former while one runs).
    struct Marks {
        bool known = false;
        quint32 change = 0, salt1 = 0, salt2 = 0, frames = 0, pages = 0, sum1 = 0, sum2 = 0,
                backfilled = 0, attempted = 0, pageSize = 0;
        bool operator==(const Marks& o) const {
            return known == o.known && change == o.change && salt1 == o.salt1 && salt2 == o.salt2 &&
                   frames == o.frames && backfilled == o.backfilled && attempted == o.attempted;
        }
        // A checkpoint may have written the file between this look and `now`: commits alone
        // write the log, never the file. A log written back whole is begun again by its next
        // writer before it writes, its first salt one on, so one begun again once since, with
        // nothing written back of it yet, was not written to the file since; begun again more
        // often (a till's commits around its checkpoints), the logs between were written back.
        // An empty log may grow and be written back before it begins again.
        bool checkpointBefore(const Marks& now) const {
            if (!known || !now.known || running() || now.running()) return true;
            if (salt1 == now.salt1 && salt2 == now.salt2) return backfilled != now.backfilled;
            return frames == 0 || backfilled != frames || now.backfilled != 0 ||
                   now.salt1 != salt1 + 1;
        }
        bool running() const { return !known || attempted != backfilled; }
    };
    static Marks marksOf(sqlite3* db);
    // How the index went back from `was` to `now` (empty when it did not).
    static QString indexWentBack(const Marks& was, const Marks& now);
    // How the file fails to hold what the checkpoint that `now` shows wrote back (empty when it
    // holds it, or when the log no longer shows it).
    static QString checkpointMissing(sqlite3* db, const Marks& now, qint64 size);

    mutable std::mutex m_lock;
    bool m_seen = false;  // the file's state below was taken
    qint64 m_size = 0;
    qint64 m_mtimeNs = 0;
    Marks m_marks;       // read before the size and time
    QByteArray m_first;  // the file's first page
    QString m_overwritten;
    QString m_logAside;
    Marks m_ownLog;  // the index as it was last vouched for: its salts name this process's log
    bool m_indexWentBack = false;  // the verdict's sign: the index itself is a copy's
    QString m_damage;
    bool m_wholeChecked = false;
};

}  // namespace db
