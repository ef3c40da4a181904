#include "platform/db/SqliteFileWatch.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace db {
namespace {

// The log index (the "-shm" file) as every connection to the file maps it: two copies of its
// header (the log's last committed frame, the database's size in pages after it, that frame's
// checksum, the log's salts), then the checkpoint's count of frames written back to the file and
// the count a checkpoint set out to write back, which it marks before it writes.
constexpr int kIndexHeaderWords = 12;  // one copy of the header: 48 bytes
constexpr int kIndexChange = 8, kIndexPageSize = 14, kIndexFrames = 16, kIndexPages = 20,
              kIndexSum1 = 24, kIndexSum2 = 28, kIndexSalt1 = 32, kIndexSalt2 = 36,
              kIndexBackfilled = 96, kIndexAttempted = 128;
constexpr int kIndexRegion = 32768;
// The log file: a 32-byte header (its salts at 16), then frames of a 24-byte header (the page's
// number, the frame's salts at 8, its checksum at 16) and the page.
constexpr qint64 kLogHeader = 32, kFrameHeader = 24;
// The database header: its page size, the file format versions to write and read, the change
// counter, the schema format.
constexpr int kHeaderSize = 100, kHeaderPageSize = 16, kHeaderWriteVersion = 18,
              kHeaderReadVersion = 19, kHeaderCounter = 24, kHeaderSchemaFormat = 44;

sqlite3_file* fileOf(sqlite3* db, int op) {
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, "main", op, &f) != SQLITE_OK) return nullptr;
    return f && f->pMethods ? f : nullptr;
}

quint32 be32(const unsigned char* p) { return qFromBigEndian<quint32>(p); }

// A word of the index's salts or checksums as the log file holds it (big-endian bytes).
quint32 rawBe32(quint32 native) {
    unsigned char b[4];
    std::memcpy(b, &native, 4);
    return be32(b);
}

// `n` bytes at `offset` through the engine's own descriptor (a descriptor of the file closed here
// would drop the engine's locks on it); empty when they cannot all be read.
QByteArray readAt(sqlite3_file* f, int n, qint64 offset) {
    QByteArray b(n, '\0');
    if (!f || n <= 0 || f->pMethods->xRead(f, b.data(), n, offset) != SQLITE_OK) return {};
    return b;
}

int headerPageSize(const QByteArray& header) {
    if (header.size() < kHeaderSize) return 0;
    const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
    const int size = int(h[kHeaderPageSize]) << 8 | h[kHeaderPageSize + 1];
    return size == 1 ? 65536 : size;
}

// The file's first page (the header and the root of its schema), as much of it as is there.
QByteArray firstPage(sqlite3_file* f) {
    const QByteArray header = readAt(f, kHeaderSize, 0);
    const int size = headerPageSize(header);
    if (size < 512 || size > 65536) return header;
    const QByteArray page = readAt(f, size, 0);
    return page.isEmpty() ? header : page;
}

QString refusalOf(const QByteArray& header) {
    // A file with no header yet is a new database (one shorter is no database: the engine says so).
    if (header.isEmpty()) return {};
    if (header.size() < kHeaderSize || !header.startsWith(QByteArrayLiteral("SQLite format 3")))
        return QStringLiteral("its header is not a database's");
    const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
    const int size = headerPageSize(header);
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0)
        return QStringLiteral("its header gives a page size of %1").arg(size);
    // 1 and 2 are the formats the engine writes (2: write-ahead log); a higher one it will not
    // write, or not read.
    if (h[kHeaderWriteVersion] < 1 || h[kHeaderWriteVersion] > 2)
        return QStringLiteral("its header's file format to write is %1")
            .arg(h[kHeaderWriteVersion]);
    if (h[kHeaderReadVersion] < 1 || h[kHeaderReadVersion] > 2)
        return QStringLiteral("its header's file format to read is %1").arg(h[kHeaderReadVersion]);
    const quint32 schema = be32(h + kHeaderSchemaFormat);
    // 0 in a file with no table yet.
    if (schema > 4) return QStringLiteral("its header's schema format is %1").arg(schema);
    return {};
}

// The newest log set aside beside `path` ("" when none).
QString newestAside(const QString& path) {
    const QStringList aside = FileWatch::logsAside(path);
    return aside.isEmpty() ? QString() : aside.first();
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
    sqlite3_file* f = fileOf(db, SQLITE_FCNTL_FILE_POINTER);
    if (!f || f->pMethods->iVersion < 2 || !f->pMethods->xShmMap) return m;
    void volatile* region = nullptr;
    // The region the connection maps already: nothing is opened, so no lock of the engine's goes.
    if (f->pMethods->xShmMap(f, 0, kIndexRegion, 0, &region) != SQLITE_OK || !region) return m;
    const auto* words = static_cast<const volatile quint32*>(region);
    const auto* bytes = static_cast<const volatile unsigned char*>(region);
    // As the engine reads it: the two copies of the header alike, else a writer is between them.
    for (int attempt = 0; attempt < 8; ++attempt) {
        quint32 first[kIndexHeaderWords], second[kIndexHeaderWords];
        for (int i = 0; i < kIndexHeaderWords; ++i) first[i] = words[i];
        for (int i = 0; i < kIndexHeaderWords; ++i) second[i] = words[kIndexHeaderWords + i];
        if (std::memcmp(first, second, sizeof first) != 0) continue;
        m.known = true;
        const int size = int(bytes[kIndexPageSize]) | int(bytes[kIndexPageSize + 1]) << 8;
        m.pageSize = quint32((size & 0xfe00) + ((size & 1) << 16));
        m.change = first[kIndexChange / 4];
        m.frames = first[kIndexFrames / 4];
        m.pages = first[kIndexPages / 4];
        m.sum1 = first[kIndexSum1 / 4];
        m.sum2 = first[kIndexSum2 / 4];
        m.salt1 = rawBe32(first[kIndexSalt1 / 4]);
        m.salt2 = rawBe32(first[kIndexSalt2 / 4]);
        m.backfilled = words[kIndexBackfilled / 4];
        m.attempted = words[kIndexAttempted / 4];
        break;
    }
    return m;
}

QString FileWatch::indexWentBack(const Marks& was, const Marks& now) {
    if (!was.known || !now.known) return {};
    // Every commit and every log begun again counts the index's change up.
    if (qint32(now.change - was.change) < 0)
        return QStringLiteral("its log index is an earlier one (change %1, was %2)")
            .arg(now.change)
            .arg(was.change);
    return {};
}

QString FileWatch::checkpointMissing(sqlite3* db, const Marks& now, qint64 size) {
    if (!now.known || now.running() || now.pageSize < 512) return {};
    const qint64 page = now.pageSize;
    QString sign;
    if (now.backfilled > 0) {
        // The last frame written back holds the newest of its page among those written back.
        sqlite3_file* log = fileOf(db, SQLITE_FCNTL_JOURNAL_POINTER);
        const qint64 at = kLogHeader + qint64(now.backfilled - 1) * (kFrameHeader + page);
        const QByteArray frame = readAt(log, int(kFrameHeader + page), at);
        if (frame.isEmpty()) return {};
        const auto* h = reinterpret_cast<const unsigned char*>(frame.constData());
        // A frame of another log (begun again since) says nothing of this checkpoint.
        if (be32(h + 8) != now.salt1 || be32(h + 12) != now.salt2) return {};
        const quint32 number = be32(h);
        const QByteArray held =
            readAt(fileOf(db, SQLITE_FCNTL_FILE_POINTER), int(page), qint64(number - 1) * page);
        if (number == 0 || held != frame.mid(kFrameHeader))
            sign = QStringLiteral("page %1, which its log's checkpoint wrote back, is not in it")
                       .arg(number);
    }
    if (sign.isEmpty() && now.backfilled == now.frames && now.pages > 0 &&
        size != qint64(now.pages) * page)
        sign = QStringLiteral("it is %1 bytes, where its log's checkpoint left %2")
                   .arg(size)
                   .arg(qint64(now.pages) * page);
    // Read while no writer was between: the same marks after.
    if (!sign.isEmpty() && !(marksOf(db) == now)) return {};
    return sign;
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
    const qint64 size = qint64(st.st_size);
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const bool moved = !m_seen || size != m_size || mtimeNs != m_mtimeNs;
    QByteArray first = m_first;
    QString sign = m_seen ? indexWentBack(m_marks, after) : QString();
    const bool indexSign = !sign.isEmpty();
    if (moved) {
        first = firstPage(fileOf(db, SQLITE_FCNTL_FILE_POINTER));
        if (const QString refused = refusalOf(first); !refused.isEmpty()) {
            if (m_damage.isEmpty()) m_damage = refused;
            return {};
        }
    }
    if (m_seen && moved && sign.isEmpty()) {
        const bool checkpoint = m_marks.checkpointBefore(after);
        if (!checkpoint) {
            // No checkpoint wrote the file: what can be compared is as it was, or another
            // program wrote it. Only its time moved (`touch`): the server goes on.
            if (size != m_size || first != m_first)
                sign =
                    QStringLiteral("its size or first page changed with no checkpoint of its log");
        } else if (!after.known) {
            // A rollback journal: every commit writes the file and counts its change counter up.
            const auto* was = reinterpret_cast<const unsigned char*>(m_first.constData());
            const auto* is = reinterpret_cast<const unsigned char*>(first.constData());
            if (m_first.size() >= kHeaderSize && first.size() >= kHeaderSize &&
                qint32(be32(is + kHeaderCounter) - be32(was + kHeaderCounter)) < 0)
                sign = QStringLiteral("its change counter went back from %1 to %2")
                           .arg(be32(was + kHeaderCounter))
                           .arg(be32(is + kHeaderCounter));
        } else {
            sign = checkpointMissing(db, after, size);
        }
    }
    if (!sign.isEmpty()) {
        m_ownLog = m_marks;
        m_indexWentBack = indexSign;
        m_logAside = path + QStringLiteral("-wal.overwritten-") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        m_overwritten =
            QStringLiteral(
                "The branch database file %1 was written over while the server ran (%2): the "
                "server stops for an operator and writes nothing more to it; its own log goes "
                "aside as %3, unread")
                .arg(path, sign, m_logAside);
        return m_overwritten;
    }
    m_seen = true;
    m_size = size;
    m_mtimeNs = mtimeNs;
    m_marks = before;
    m_first = first;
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
    if (m_logAside.isEmpty() || !m_ownLog.known) return;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray header = f.read(kLogHeader);
    if (header.size() < kLogHeader) return;
    const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
    const quint32 salt1 = be32(h + 16), salt2 = be32(h + 20);
    bool own = false;
    if (salt1 == m_ownLog.salt1 && salt2 == m_ownLog.salt2) {
        // The same log, unless a copy brought one of the same salts: its last frame the server
        // saw is there, with the checksum it saw.
        own = m_ownLog.frames == 0;
        const qint64 page = m_ownLog.pageSize;
        if (!own && page >= 512 &&
            f.seek(kLogHeader + (m_ownLog.frames - 1) * (kFrameHeader + page))) {
            const QByteArray frame = f.read(kFrameHeader);
            const auto* fr = reinterpret_cast<const unsigned char*>(frame.constData());
            own = frame.size() == kFrameHeader && be32(fr + 8) == salt1 && be32(fr + 12) == salt2 &&
                  be32(fr + 16) == m_ownLog.sum1 && be32(fr + 20) == m_ownLog.sum2;
        }
    } else {
        // Begun again since the server's last look, by the server or a till: the log of the
        // content written over all the same, unless it came with the copy, whose index the
        // server would have seen go back.
        own = !m_indexWentBack;
    }
    f.close();
    if (!own) return;
    const QByteArray to = QFile::encodeName(m_logAside);
    if (std::rename(QFile::encodeName(log).constData(), to.constData()) != 0) return;
    // It holds branch pages (card data among them): its owner's only, and dated now, so that it
    // is newer than the file it was set aside from.
    ::chmod(to.constData(), S_IRUSR | S_IWUSR);
    QFile aside(m_logAside);
    if (aside.open(QIODevice::ReadWrite))
        aside.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
}

void FileWatch::damaged(const QString& engineWords) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_damage.isEmpty()) m_damage = engineWords;
}

QString FileWatch::damage() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_damage;
}

QString FileWatch::headerRefusal(sqlite3* db) {
    return refusalOf(readAt(fileOf(db, SQLITE_FCNTL_FILE_POINTER), kHeaderSize, 0));
}

QStringList FileWatch::logsAside(const QString& path) {
    const QFileInfo file(path);
    QStringList out;
    for (const QFileInfo& f :
         QDir(file.absolutePath())
             .entryInfoList({file.fileName() + QStringLiteral("-wal.overwritten-*")},
                            QDir::Files | QDir::Hidden, QDir::Time))
        out << f.absoluteFilePath();
    return out;
}

QString FileWatch::asideRefusal(const QString& path) {
    const QString log = newestAside(path);
    if (log.isEmpty()) return {};
    struct stat aside {
    }, file{};
    if (::stat(QFile::encodeName(log).constData(), &aside) != 0 ||
        ::stat(QFile::encodeName(path).constData(), &file) != 0)
        return {};
    const auto ns = [](const struct stat& s) {
        return qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    };
    if (ns(aside) <= ns(file)) return {};
    return QStringLiteral(
               "The branch database file %1 has a log set aside beside it, newer than the file: "
               "%2 holds the rows the server committed before it stopped. If the file was only "
               "touched, give the log its name back (mv %2 %1-wal); if a backup was restored into "
               "the file, keep the log aside (move it out of %3). The server starts once one of "
               "the two is done")
        .arg(path, log, QFileInfo(path).absolutePath());
}

}  // namespace db
