#include "platform/db/SqliteFileWatch.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <map>
#include <mutex>

namespace db {
namespace {

// The log index (the "-shm" file) as every connection to the file maps it: the log's salts in
// the first copy of its header, then the checkpoint's count of frames written back to the file
// and the count a checkpoint set out to write back, which it marks before it writes.
constexpr int kIndexSalt1 = 32, kIndexSalt2 = 36, kIndexBackfilled = 96, kIndexAttempted = 128;
constexpr int kIndexRegion = 32768;
// The database header's file change counter.
constexpr int kHeaderCounter = 24;

sqlite3_file* fileOf(sqlite3* db) {
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK)
        return nullptr;
    return f && f->pMethods ? f : nullptr;
}

}  // namespace

std::shared_ptr<FileWatch> FileWatch::of(const std::shared_ptr<FileHold>& hold) {
    static std::mutex lock;
    // Never destroyed: a connection a static object keeps may close after the other statics.
    static auto* byHold = new std::map<const FileHold*, std::weak_ptr<FileWatch>>;
    const std::lock_guard<std::mutex> guard(lock);
    // A watch lives no longer than its file's hold (its connections keep both), so a hold's
    // address names one file while the watch lives.
    for (auto it = byHold->begin(); it != byHold->end();)
        it = it->second.expired() ? byHold->erase(it) : std::next(it);
    std::weak_ptr<FileWatch>& entry = (*byHold)[hold.get()];
    if (std::shared_ptr<FileWatch> shared = entry.lock()) return shared;
    auto watch = std::make_shared<FileWatch>();
    entry = watch;
    return watch;
}

FileWatch::Marks FileWatch::marksOf(sqlite3* db) {
    Marks m;
    sqlite3_file* f = fileOf(db);
    if (!f || f->pMethods->iVersion < 2 || !f->pMethods->xShmMap) return m;
    void volatile* region = nullptr;
    // The region the connection maps already: nothing is opened, so no lock of the engine's goes.
    if (f->pMethods->xShmMap(f, 0, kIndexRegion, 0, &region) != SQLITE_OK || !region) return m;
    const auto* words = static_cast<const volatile quint32*>(region);
    m.known = true;
    m.salt1 = words[kIndexSalt1 / 4];
    m.salt2 = words[kIndexSalt2 / 4];
    m.backfilled = words[kIndexBackfilled / 4];
    m.attempted = words[kIndexAttempted / 4];
    return m;
}

quint32 FileWatch::changeCounter(sqlite3* db, bool* read) {
    *read = false;
    sqlite3_file* f = fileOf(db);
    unsigned char b[4] = {};
    // Through the engine's own descriptor: a descriptor of the file closed here would drop the
    // engine's locks on it.
    if (!f || f->pMethods->xRead(f, b, 4, kHeaderCounter) != SQLITE_OK) return 0;
    *read = true;
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

QString FileWatch::overwritten(sqlite3* db, const QString& path) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_overwritten.isEmpty()) return m_overwritten;
    // The marks before the file's state and after it: a checkpoint that wrote the file since the
    // state last taken marked the index before it wrote, so the marks after show it.
    const Marks before = marksOf(db);
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};  // the name's check
    const Marks after = marksOf(db);
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const bool moved = !m_seen || qint64(st.st_size) != m_size || mtimeNs != m_mtimeNs;
    bool read = false;
    const quint32 counter = moved ? changeCounter(db, &read) : m_counter;
    if (m_seen && moved) {
        QString sign;
        if (after == m_marks && !m_marks.running())
            sign = QStringLiteral("its size or time of change moved with no checkpoint of its log");
        else if (read && m_counterRead && qint32(counter - m_counter) < 0)
            sign = QStringLiteral("its change counter went back from %1 to %2")
                       .arg(m_counter)
                       .arg(counter);
        if (!sign.isEmpty()) {
            m_logAside = path + QStringLiteral("-wal.overwritten-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
            m_overwritten =
                QStringLiteral(
                    "The branch database file %1 was written over while the server ran (%2): "
                    "the server stops and writes nothing more to it; the log of its earlier "
                    "content goes aside as %3, unread")
                    .arg(path, sign, m_logAside);
            return m_overwritten;
        }
    }
    m_seen = true;
    m_size = qint64(st.st_size);
    m_mtimeNs = mtimeNs;
    m_marks = before;
    if (read) {
        m_counter = counter;
        m_counterRead = true;
    }
    return {};
}

void FileWatch::ownChange(sqlite3* db, const QString& path) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!m_overwritten.isEmpty()) return;
        m_seen = false;
    }
    overwritten(db, path);
}

bool FileWatch::wasOverwritten() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return !m_overwritten.isEmpty();
}

void FileWatch::setLogAside(const QString& path) const {
    const std::lock_guard<std::mutex> guard(m_lock);
    const QString log = path + QStringLiteral("-wal");
    if (m_logAside.isEmpty() || QFileInfo(log).size() <= 0) return;
    std::rename(QFile::encodeName(log).constData(), QFile::encodeName(m_logAside).constData());
}

void FileWatch::damaged(const QString& engineWords) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_damage.isEmpty()) m_damage = engineWords;
}

QString FileWatch::damage() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_damage;
}

}  // namespace db
