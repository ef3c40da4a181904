#include "platform/db/SqliteEngine.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/db/DateText.h"
#include "platform/db/DbError.h"
#include "platform/db/DbFaults.h"
#include "platform/db/DbLock.h"
#include "platform/db/DbMessage.h"
#include "platform/db/SqliteCollation.h"
#include "platform/db/SqliteCompares.h"
#include "platform/db/SqliteFileWatch.h"
#include "platform/db/SqliteLayoutUpgrade.h"
#include "platform/db/SqliteScopes.h"
#include "platform/db/SqliteShapes.h"
#include "platform/db/SqliteStrict.h"
#include "platform/db/TSqlDialect.h"
#include "platform/host/Clock.h"
#include "platform/host/StopAsked.h"

namespace db {
namespace {

std::atomic<bool> g_diskSyncs{true};
// Write-ahead log: one sync a commit instead of four, and readers never hold off the writer.
constexpr const char* kJournal = "PRAGMA journal_mode=WAL";

// The one line of a branch file the engine finds damaged, at start-up and while it runs; a log
// set aside beside it holds rows committed before, which the operator needs to know of.
QString damagedText(const QString& path, const QString& engineWords) {
    QString text = QStringLiteral(
                       "The branch database file %1 is damaged (%2): the server stops until an "
                       "operator mends it")
                       .arg(path, engineWords);
    const QStringList aside = FileWatch::logsAside(path);
    if (!aside.isEmpty())
        text += QStringLiteral("; the server's log set aside beside it holds rows it committed: ") +
                aside.join(QStringLiteral(", "));
    return text;
}

// ---- functions the translated statements call ----------------------------------------------

// Where the text's first surrogate that has no partner stands; -1 when none.
qsizetype loneSurrogate(QStringView t, qsizetype from) {
    for (qsizetype i = from; i < t.size(); ++i)
        if (t[i].isSurrogate() && tsql::standsApart(t, i)) return i;
    return -1;
}

// A text as UTF-8 for the engine, every unit kept: a lone surrogate as the three bytes SQLite's
// UTF-16 interface writes for it (Qt's own encoding writes '?'), which textFromUtf8 reads back.
QByteArray textToUtf8(QStringView t) {
    qsizetype lone = loneSurrogate(t, 0);
    if (lone < 0) return t.toUtf8();
    QByteArray out;
    out.reserve(t.size() * 3);
    qsizetype from = 0;
    for (; lone >= 0; lone = loneSurrogate(t, from)) {
        out += t.mid(from, lone - from).toUtf8();
        const char16_t c = t[lone].unicode();
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
        from = lone + 1;
    }
    out += t.mid(from).toUtf8();
    return out;
}

void resultText(sqlite3_context* c, const QString& s) {
    const QByteArray u = textToUtf8(s);
    sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

QString argText(sqlite3_value* v) {
    return textFromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                        sqlite3_value_bytes(v));
}

// The server clock, in local time, as the system's readers want it.
void fnGetDate(sqlite3_context* c, int, sqlite3_value**) {
    resultText(c, host::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

void fnSysDateTime(sqlite3_context* c, int, sqlite3_value**) {
    resultText(c, host::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz")));
}

// CAST(x AS DATE) and CAST(x AS TIME): the parts of the date the text gives, as it gives them.
void fnDate(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    const DateParts d = readDateParts(argText(v[0]), DateSource::Held);
    if (!d.read) return sqlite3_result_null(c);
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
    sqlite3_result_text(c, buf, n, SQLITE_TRANSIENT);
}

void fnTime(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    const DateParts d = readDateParts(argText(v[0]), DateSource::Held);
    if (!d.read) return sqlite3_result_null(c);
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", d.hour, d.minute, d.second);
    if (d.milliseconds != 0)
        n += std::snprintf(buf + n, sizeof buf - size_t(n), ".%03d", d.milliseconds);
    sqlite3_result_text(c, buf, n, SQLITE_TRANSIENT);
}

// CAST(x AS DATETIME): the date as a DATETIME keeps it; a text that is none stays as it is.
void fnDateTime(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    const QString text = argText(v[0]);
    QString out;
    resultText(c, readDate(text, &out) == DateRead::Date ? out : text);
}

// CONCAT as SQL Server has it: every value as text, NULL as nothing; a NUL inside stays.
void fnConcat(sqlite3_context* c, int argc, sqlite3_value** v) {
    QByteArray out;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(v[i]) == SQLITE_NULL) continue;
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v[i]));
        out.append(p, sqlite3_value_bytes(v[i]));
    }
    sqlite3_result_text(c, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// NCHAR as SQL Server has it: the UTF-16 unit of that number, a lone surrogate included.
void fnNChar(sqlite3_context* c, int, sqlite3_value** v) {
    const qint64 n = sqlite3_value_int64(v[0]);
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || n < 0 || n > 0xFFFF)
        return sqlite3_result_null(c);
    resultText(c, QString(QChar(char16_t(n))));
}

// LEN: characters, trailing blanks not counted.
void fnLen(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    const auto* p = sqlite3_value_text(v[0]);
    int n = sqlite3_value_bytes(v[0]);
    while (n > 0 && p[n - 1] == ' ') --n;
    qint64 chars = 0;
    for (int i = 0; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) ++chars;
    sqlite3_result_int64(c, chars);
}

// Before the first connection: the engine counts no memory in use (nothing here reads the
// count), which spares a process-wide lock on every allocation it makes.
void configureOnce() {
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)done;
}

// ---- result columns --------------------------------------------------------------------------

enum class ColumnKind { Other, Date, Numeric };

struct ColumnInfo {
    ColumnKind kind = ColumnKind::Other;
    bool plainText = false;
};

ColumnInfo columnInfo(const char* declared) {
    ColumnInfo info;
    if (!declared) return info;
    QByteArray t = QByteArray(declared).trimmed().toUpper();
    const qsizetype paren = t.indexOf('(');
    const QByteArray base = (paren < 0 ? t : t.left(paren)).trimmed();
    // A date column as the strict engine knows one ("DATETIME", "DATETIME TEXT", ...).
    if (strict::ruleFor({}, QString::fromLatin1(base)).kind == strict::ColumnRule::Kind::Date) {
        info.kind = ColumnKind::Date;
        return info;
    }
    // SQLite's affinity rules: INT, CHAR/CLOB/TEXT, BLOB, REAL/FLOA/DOUB, else numeric.
    const bool text = t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT");
    if (text) {
        info.plainText = !(t.startsWith('N') || t.startsWith("NATIONAL"));
    } else if (!t.contains("BLOB") && !t.isEmpty() && base != "TIME") {
        info.kind = ColumnKind::Numeric;
    }
    return info;
}

// A number as its FLOAT or NUMERIC column holds it: written back with every digit it keeps.
DbValue storedNumber(double v, const QString& digits = {}) {
    DbValue d = DbValue::fromReal(v);
    d.stored = true;
    d.text = digits;
    return d;
}

DbValue textValue(const ColumnInfo& col, QString s) {
    if (col.kind == ColumnKind::Date) {
        const bool plainDate = s.size() == 10 && s.at(4) == u'/' && s.at(7) == u'/';
        return DbValue::fromText(plainDate ? s : normalizeDateText(s));
    }
    if (col.kind == ColumnKind::Numeric) {
        // A number kept as text in a numeric column still reads as a number.
        const QString t = s.trimmed();
        bool ok = false;
        const qint64 i = t.toLongLong(&ok);
        if (ok) return DbValue::fromInt(i);
        const double d = t.toDouble(&ok);
        if (ok && std::isfinite(d)) return storedNumber(d, decimalText(t));
    }
    return DbValue::fromText(s);
}

// ---- parameters ------------------------------------------------------------------------------

struct Param {
    QByteArray name;  // without the ":" prefix
    const DbValue* value;
};

std::vector<Param> paramList(const DbParams& params) {
    std::vector<Param> out;
    out.reserve(size_t(params.size()));
    for (const auto& p : params) {
        QString n = p.first;
        if (n.startsWith(u':') || n.startsWith(u'@')) n.remove(0, 1);
        out.push_back({n.toUtf8(), &p.second});
    }
    return out;
}

// Binds one value to parameter i; SQLite's result code. Texts go in as UTF-8: SQLite takes a
// leading byte-order mark of UTF-16 text for a marker. With `texts` given, a text is held there
// until the statement has run and SQLite reads it where it is; otherwise SQLite copies it.
bool isAscii(const QString& t) {
    for (const QChar c : t)
        if (c.unicode() >= 0x80 || c.unicode() == 0) return false;
    return true;
}

// A statement's texts as UTF-8, held until it has run: SQLite reads them where they are
// instead of copying each one. Plain ASCII texts share one buffer, sized before the first is
// written so that none of them moves.
class BoundTexts {
  public:
    explicit BoundTexts(const std::vector<DbValue>& values) {
        size_t size = 0;
        for (const DbValue& v : values)
            if (v.kind == DbValue::Kind::Text) size += size_t(v.text.size());
        m_ascii.reserve(size);
    }
    int bind(sqlite3_stmt* stmt, int i, const QString& text) {
        if (isAscii(text)) {
            const size_t at = m_ascii.size();
            for (const QChar c : text) m_ascii.push_back(char(c.unicode()));
            return sqlite3_bind_text(stmt, i, m_ascii.data() + at, int(m_ascii.size() - at),
                                     SQLITE_STATIC);
        }
        m_utf8.push_back(textToUtf8(text));
        const QByteArray& u = m_utf8.back();
        return sqlite3_bind_text(stmt, i, u.constData(), int(u.size()), SQLITE_STATIC);
    }

  private:
    std::string m_ascii;
    std::vector<QByteArray> m_utf8;  // a QByteArray keeps its bytes where they are when moved
};

int bindValue(sqlite3_stmt* stmt, int i, const DbValue& v, BoundTexts* texts = nullptr) {
    switch (v.kind) {
        case DbValue::Kind::Null:
            return sqlite3_bind_null(stmt, i);
        case DbValue::Kind::Integer:
            return sqlite3_bind_int64(stmt, i, v.integer);
        case DbValue::Kind::Real:
            return sqlite3_bind_double(stmt, i, v.real);
        case DbValue::Kind::Text: {
            if (texts) return texts->bind(stmt, i, v.text);
            const QByteArray u = textToUtf8(v.text);
            return sqlite3_bind_text(stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        case DbValue::Kind::Blob:
            // An empty blob stays a blob, not a null.
            return v.bytes.isEmpty() ? sqlite3_bind_zeroblob(stmt, i, 0)
                                     : sqlite3_bind_blob(stmt, i, v.bytes.constData(),
                                                         int(v.bytes.size()), SQLITE_TRANSIENT);
    }
    return SQLITE_OK;
}

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

class SqliteEngine final : public DbEngine {
  public:
    ~SqliteEngine() override { disconnect(); }

    void connect(const ConnectSettings& s) override {
        disconnect();
        m_shapedRuns = 0;
        const QString server = s.server.trimmed(), database = s.database.trimmed();
        if (server.isEmpty() || database.isEmpty())
            throw EDatabaseError(
                QStringLiteral("The embedded database needs a server folder and a database name"));
        QString folder = server;
        if (QDir::isRelativePath(folder))
            folder =
                QDir(s.baseFolder.isEmpty() ? QDir::currentPath() : s.baseFolder).filePath(folder);
        const QString path =
            QDir::cleanPath(QDir(folder).filePath(database + QStringLiteral(".db")));
        // Never create an empty database in place of a missing one.
        if (!QFileInfo(path).isFile())
            throw EDatabaseError(QStringLiteral("Database file not found: %1").arg(path));
        // The file as this process holds it, by its identity, before the engine opens it: the
        // branch lock is taken on it, and its descriptors outlive the engine's.
        std::shared_ptr<FileHold> hold = FileHold::of(path);
        // The engine keeps its log beside the name it opens: a second name of the same file (a
        // hard link) would get a log of its own, and a writer through each would damage the
        // branch. Refused before anything is written; a symbolic link is safe.
        if (const quint64 links = hold->links(); links > 1) throw ESecondName(path, links);
        refuseOtherNames(path, *hold);
        configureOnce();
        sqlite3* h = nullptr;
        // One thread uses a connection at a time: the engine's own locks on every call would
        // cost the branch a lock and an unlock for each value bound and each column read.
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
            sqlite3_close(h);
            throw EDatabaseError(QStringLiteral("%1: %2").arg(msg, path));
        }
        m_db = h;
        // Committed rows of the branch lie in a log set aside: only an operator can say whose.
        if (s.ownLayout) {
            if (const QString aside = FileWatch::asideRefusal(path); !aside.isEmpty()) {
                disconnect();
                throw EDatabaseError(aside, {}, 0, Fault::Damaged);
            }
        }
        sqlite3_busy_timeout(m_db, s.busyTimeoutMs);
        // "x" is a name, never a text, as in SQL Server.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        addCollations(m_db);
        const int clock = SQLITE_UTF8;
        const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function(m_db, "getdate", 0, clock, nullptr, fnGetDate, nullptr, nullptr);
        sqlite3_create_function(m_db, "sysdatetime", 0, clock, nullptr, fnSysDateTime, nullptr,
                                nullptr);
        sqlite3_create_function(m_db, "tsql_date", 1, pure, nullptr, fnDate, nullptr, nullptr);
        sqlite3_create_function(m_db, "tsql_time", 1, pure, nullptr, fnTime, nullptr, nullptr);
        sqlite3_create_function(m_db, "tsql_datetime", 1, pure, nullptr, fnDateTime, nullptr,
                                nullptr);
        sqlite3_create_function(m_db, "len", 1, pure, nullptr, fnLen, nullptr, nullptr);
        sqlite3_create_function(m_db, "concat", -1, pure, nullptr, fnConcat, nullptr, nullptr);
        sqlite3_create_function(m_db, "nchar", 1, pure, nullptr, fnNChar, nullptr, nullptr);
        layout::addStoredFunction(m_db);
        // Widths and kinds of the tables are enforced as SQL Server enforces them.
        m_guard = std::make_unique<strict::Guard>(m_db);
        m_rules = strict::FileRules::of(path);
        m_path = path;
        m_watch = FileWatch::of(hold);
        m_hold = std::move(hold);
        sqlite3_set_authorizer(m_db, &strict::Guard::authorize, m_guard.get());
        // A file that is not a database fails here, not at the first read.
        try {
            // A header the engine would refuse to read or to write is a damaged file, not a
            // fault to retry.
            if (const QString refused = FileWatch::headerRefusal(m_db); !refused.isEmpty()) {
                m_watch->damaged(refused);
                throw EDatabaseError(refused, {}, SQLITE_CORRUPT, Fault::Damaged);
            }
            exec("SELECT count(*) FROM sqlite_schema");
            // The branch's own file takes its journal under the branch lock (upgradeLayout):
            // the journal mode is kept in the file.
            if (!s.ownLayout) exec(kJournal);
            // Full syncs, so a committed branch change survives a power cut: its "9" may
            // already be at head office.
            exec(g_diskSyncs ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
            m_ownLayout = s.ownLayout;
            // What the file is now: from here on a change that is no checkpoint's is another
            // program's.
            m_watch->overwritten(m_db, path);
        } catch (const EDatabaseError& e) {
            const QString damage = m_watch->damage();
            disconnect();
            if (e.fault() == Fault::Damaged && !damage.isEmpty())
                throw EDatabaseError(damagedText(path, damage), {}, e.nativeError(),
                                     Fault::Damaged);
            throw EDatabaseError(QStringLiteral("%1: %2").arg(e.message(), path));
        }
    }

    void disconnect() override {
        clearPrepared();
        for (sqlite3_stmt* c : std::as_const(m_control)) sqlite3_finalize(c);
        m_control.clear();
        if (m_db) {
            // The engine leaves its log beside the name, where a file now at the path would take
            // it for its own: the log goes into the file it belongs to, and is emptied.
            const bool lost = !nameLost().isEmpty();
            if (lost)
                sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            // Written over by another program: the log holds the content the file had, and none
            // of it goes into the copy, neither at this close nor at a later open.
            const bool overwritten =
                !lost && m_watch && !m_watch->overwritten(m_db, m_path).isEmpty();
            // Damaged: nothing more goes into the file either; its log stays beside it, whole,
            // for the operator who mends it.
            const bool damaged = !lost && m_watch && !m_watch->damage().isEmpty();
            if (overwritten || damaged)
                sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            if (overwritten && m_watch.use_count() == 1) m_watch->setLogAside(m_path);
        }
        m_watch.reset();
        m_guard.reset();
        m_rules.reset();
        // After the engine's connection: the last hold of the file closes its descriptors.
        m_lock.reset();
        m_hold.reset();
        m_lost = false;
        m_savepointOpen = false;
    }

    bool connected() const override { return m_db != nullptr; }

    LayoutReport upgradeLayout() override {
        if (!m_db || !m_ownLayout) return {};
        // Only the server that holds the branch changes its file: an earlier version still
        // serving it meets nothing it cannot read.
        if (!lockHeld())
            throw EDatabaseError(
                QStringLiteral("The branch file %1 is brought to this version's layout only "
                               "under the branch lock")
                    .arg(m_path));
        LayoutReport report;
        {
            sqlite3_stmt* st = nullptr;
            const int rc = sqlite3_prepare_v2(m_db, kJournal, -1, &st, nullptr);
            const bool wal =
                rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
                qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
            sqlite3_finalize(st);
            if (!wal)
                report.notes << QStringLiteral(
                                    "The branch file keeps its journal for now (%1) : write-ahead "
                                    "logging is taken at a later start")
                                    .arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
        LayoutReport brought;
        {
            // The upgrade's statements are the server's own, not a handler's: no checks to put on.
            const AuthorizerOff own(m_db, &strict::Guard::authorize, m_guard.get());
            brought = layout::upgrade(m_db);
        }
        m_guard->clearPending();
        // The journal mode and the upgrade wrote the file itself: the server's own change.
        m_watch->ownChange(m_db, m_path);
        report.failed << brought.failed;
        report.notes << brought.notes;
        // A table left as an earlier version filed it may have its dates indexed in another
        // order than this version reads: served, its look-ups would miss rows. The start ends
        // instead, and the service's next start goes on with the upgrade.
        if (brought.leftForLater)
            throw EDatabaseError(report.notes.join(QStringLiteral(" ; ")) +
                                     QStringLiteral(" : the branch is served only once every "
                                                    "table of the server's own is brought"),
                                 {}, SQLITE_BUSY, Fault::Connection);
        return report;
    }

    // The structure of every table and index of the file (its pages, cells and free list, not
    // the index entries against the rows): a damaged page fails here, not part way through the
    // queue. Under the branch lock, so that a server refused reads nothing of the file; a
    // shutdown signal ends it.
    bool checkWhole(const std::function<void(const QString&)>& say) override {
        if (!m_db || !m_ownLayout || m_watch->wholeChecked()) return true;
        const qint64 mb = (QFileInfo(m_path).size() + (1 << 19)) >> 20;
        say(QStringLiteral("Checking the branch file (%1 MB) : %2").arg(mb).arg(m_path));
        QElapsedTimer took;
        took.start();
        sqlite3_progress_handler(
            m_db, 1000, [](void*) { return host::stopAsked() ? 1 : 0; }, nullptr);
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, "PRAGMA quick_check(1)", -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        const QString first =
            rc == SQLITE_ROW
                ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                : QString();
        sqlite3_finalize(st);
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        if (rc == SQLITE_INTERRUPT || (rc != SQLITE_ROW && host::stopAsked())) {
            say(QStringLiteral("The check of the branch file was ended by a stop after %1 s")
                    .arg(double(took.elapsed()) / 1000.0, 0, 'f', 1));
            return false;
        }
        if (rc != SQLITE_ROW) raise(lastError());
        if (first != QLatin1String("ok")) {
            // One line: the check's report spans several.
            m_watch->damaged(first.simplified());
            throw EDatabaseError(damagedText(m_path, first.simplified()), {}, SQLITE_CORRUPT,
                                 Fault::Damaged);
        }
        m_watch->setWholeChecked();
        say(QStringLiteral("The branch file is sound (checked in %1 s)")
                .arg(double(took.elapsed()) / 1000.0, 0, 'f', 1));
        return true;
    }

    // The lock is the database file's own (an flock on a descriptor of it), held while the
    // connection lives: every name of the file comes to the one lock. `where` names the file
    // and the process that holds it.
    bool takeLock(const QString& name, QString* where) override {
        Q_UNUSED(name);  // one lock a file, whichever branch it serves
        if (!m_hold) throw EDatabaseError(QStringLiteral("Not connected"));
        if (!m_lock || !m_lock->file().isAt(m_path)) {
            m_lock.reset();
            bool elsewhere = false;
            QString why, earlier;
            m_lock = FileLock::take(m_hold, m_path, &elsewhere, &why, &earlier);
            if (!m_lock && elsewhere) {
                *where = earlier.isEmpty() ? lockWhere(FileLock::holderOf(*m_hold)) : earlier;
                return false;
            }
            if (!m_lock)
                throw EDatabaseError(QStringLiteral("The branch lock cannot be taken : ") + why, {},
                                     0, Fault::Storage);
        }
        *where = lockWhere(qint64(::getpid()));
        return true;
    }
    // Held, and still the branch file's one name: a name made meanwhile (a hard link) counts as
    // the lock lost, and taking it again meets the refusal of a second name.
    bool lockHeld() override {
        return m_lock && m_lock->file().isAt(m_path) && m_hold->links() <= 1;
    }
    QString nameLost() const {
        if (!m_hold || m_hold->isAt(m_path)) return {};
        return QStringLiteral(
                   "The branch database file is no longer at %1 (removed, replaced or "
                   "renamed while the server ran; %2): the server stops")
            .arg(m_path, m_hold->identity());
    }
    QString fileLost(Fault* fault) override {
        if (!m_db || !m_watch) return {};
        *fault = Fault::Storage;
        if (QString lost = nameLost(); !lost.isEmpty()) return lost;
        // Written over: whether committed rows are lost only an operator can tell.
        *fault = Fault::Damaged;
        if (QString over = m_watch->overwritten(m_db, m_path); !over.isEmpty()) return over;
        if (const QString damage = m_watch->damage(); !damage.isEmpty())
            return damagedText(m_path, damage);
        *fault = Fault::Row;
        return {};
    }
    QString lockWhere(qint64 holder) const {
        QString w =
            QStringLiteral("lock on the database file %1 (%2)").arg(m_path, m_hold->identity());
        if (holder > 0) w += QStringLiteral(", held by process %1").arg(holder);
        return w;
    }

    void begin() override {
        m_lost = false;
        m_savepointOpen = false;
        exec("BEGIN IMMEDIATE");
    }

    void commit() override {
        if (m_lost) {
            rollback();
            throw EDatabaseError(QStringLiteral(
                "The transaction was not committed: a part of it could not be rolled back"));
        }
        try {
            exec("COMMIT");
        } catch (...) {
            // A commit that failed leaves nothing half-done behind.
            undone();
            if (!sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void rollback() override {
        m_lost = false;
        m_savepointOpen = false;
        undone();
        if (!sqlite3_get_autocommit(m_db)) exec("ROLLBACK");
    }

    // A caller's savepoint, its statements prepared once for the connection: a group sends
    // three for every row. Only the savepoint that came into being is gone back to; a rollback
    // to one that did not, or that SQLite dropped when it undid the whole transaction by itself
    // (a full disk, an I/O error), leaves nothing of the group to keep.
    bool savepoints() const override { return true; }
    void savepoint() override {
        m_savepointOpen = false;
        exec("SAVEPOINT caller_tx");
        m_savepointOpen = true;
    }
    void releaseSavepoint() override {
        refuseWithoutSavepoint();
        exec("RELEASE caller_tx");
        m_savepointOpen = false;
    }
    void rollbackToSavepoint() override {
        undone();
        try {
            refuseWithoutSavepoint();
            m_savepointOpen = false;
            exec("ROLLBACK TO caller_tx");
            exec("RELEASE caller_tx");
        } catch (...) {
            m_lost = true;
            throw;
        }
    }
    bool transactionLost() const override { return m_lost; }

    DbResult select(const QString& sql, const DbParams& params) override {
        refuseWhenLost();
        const auto p = paramList(params);
        DbResult result;
        tsql::BatchReader reader(sql, p.empty());
        tsql::Statement st;
        while (reader.next(st)) run(st, p, &result, st.values);
        return result;
    }

    void execute(const QString& batch, const DbParams& params) override {
        refuseWhenLost();
        const auto p = paramList(params);
        allOrNothing([&] {
            tsql::BatchReader reader(batch, p.empty());
            tsql::Statement st;
            while (reader.next(st)) run(st, p, nullptr, st.values);
        });
    }

    // A shaped statement whose shape was seen runs from its shape's translation and prepared
    // form with its values bound: its text is never made, nor read.
    void executeBatch(const Batch& batch) override {
        refuseWhenLost();
        const std::vector<Param> none;
        const auto& parts = batch.parts();
        // The first part's translation decides whether it may run alone; it is made once.
        tsql::Statement first;
        const bool firstShaped =
            !parts.empty() && parts[0].isShaped && tsql::shapedStatement(parts[0].shaped, 1, first);
        const auto runShaped = [&](tsql::Statement& st) {
            ++m_shapedRuns;
            run(st, none, nullptr, st.values);
        };
        if (firstShaped && parts.size() == 1 && mayRunAlone(first)) {
            try {
                runShaped(first);
            } catch (...) {
                undone();  // a fault the engine ended the transaction for takes its checks with it
                throw;
            }
            return;
        }
        allOrNothing([&] {
            int numbered = 0;
            tsql::Statement st;
            for (size_t i = 0; i < parts.size(); ++i) {
                const Batch::Part& part = parts[i];
                if (i == 0 && firstShaped) {
                    ++numbered;
                    runShaped(first);
                    continue;
                }
                if (part.isShaped && tsql::shapedStatement(part.shaped, numbered + 1, st)) {
                    ++numbered;
                    runShaped(st);
                    continue;
                }
                tsql::BatchReader reader(part.toText(), true, numbered);
                while (reader.next(st)) run(st, none, nullptr, st.values);
                numbered = reader.numbered();
            }
        });
    }

    qint64 shapedRuns() const override { return m_shapedRuns; }

  private:
    // One shaped statement inside the caller's transaction, whose prepared form this connection
    // already holds, needs no savepoint of its own: SQLite undoes a failed statement whole, and a
    // savepoint for each of a note's 500 lines would copy every page they touch into the
    // engine's sub-journal again.
    bool mayRunAlone(const tsql::Statement& st) const {
        return sqlite3_get_autocommit(m_db) == 0 && st.kind == tsql::Statement::Kind::Sql &&
               st.shaped && m_prepared.contains(st.sql);
    }

    QString lastError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // A batch is all or nothing: its own transaction, or a savepoint inside the caller's.
    template <class Body>
    void allOrNothing(const Body& body) {
        const bool own = sqlite3_get_autocommit(m_db) != 0;
        exec(own ? "BEGIN IMMEDIATE" : "SAVEPOINT branch_batch");
        try {
            body();
        } catch (...) {
            undone();
            if (own) {
                if (!sqlite3_get_autocommit(m_db))
                    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            } else {
                sqlite3_exec(m_db, "ROLLBACK TO branch_batch", nullptr, nullptr, nullptr);
                sqlite3_exec(m_db, "RELEASE branch_batch", nullptr, nullptr, nullptr);
            }
            throw;
        }
        if (own)
            commit();
        else
            exec("RELEASE branch_batch");
    }

    // A database locked by another writer past the busy timeout, or a full disk, is not the
    // data's fault: the work is retried later (the table of DbFaults decides).
    // A file the engine finds damaged stays so for every connection of the process to it.
    [[noreturn]] void raise(const QString& text, const QString& sqlState = {}) const {
        const int code = sqlite3_extended_errcode(m_db);
        const Fault fault = sqliteFault(code);
        if (fault == Fault::Damaged && m_watch) m_watch->damaged(lastError());
        throw EDatabaseError(withoutQuotedValues(text), sqlState, code, fault);
    }

    // Transaction and savepoint statements, prepared once for the connection: a tick sends
    // several for every row.
    QHash<const char*, sqlite3_stmt*> m_control;
    std::shared_ptr<FileWatch> m_watch;  // what this process knows of the file's content

    void exec(const char* sql) {
        if (sql[0] == 'B') m_knownVersion = -1;  // a new transaction: another may have changed it
        sqlite3_stmt*& s = m_control[sql];
        if (!s && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
                      SQLITE_OK) {
            s = nullptr;
            raise(lastError());
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) raise(lastError());
    }

    // Nothing more runs in a transaction that cannot be kept: outside it, it would commit on its
    // own.
    void refuseWhenLost() const {
        if (m_lost)
            throw EDatabaseError(QStringLiteral(
                "A part of the transaction could not be rolled back: nothing more of it runs"));
    }

    void refuseWithoutSavepoint() const {
        if (!m_savepointOpen) throw EDatabaseError(QStringLiteral("no such savepoint: caller_tx"));
    }

    [[noreturn]] void fail(const tsql::Statement& st) const {
        raise(QStringLiteral("%1 [%2]").arg(lastError(), st.label),
              m_guard ? m_guard->takeState() : QString());
    }

    void bind(sqlite3_stmt* stmt, const std::vector<Param>& params,
              const tsql::Statement& st) const {
        const int n = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= n; ++i) {
            const char* name = sqlite3_bind_parameter_name(stmt, i);
            if (!name || !*name || !name[1])
                throw EDatabaseError(QStringLiteral("Unnamed parameter [%1]").arg(st.label));
            const Param* found = nullptr;
            for (const auto& p : params) {
                if (qstricmp(p.name.constData(), name + 1) == 0) {
                    found = &p;
                    break;
                }
            }
            if (!found)
                throw EDatabaseError(QStringLiteral("Parameter %1 has no value [%2]")
                                         .arg(QString::fromUtf8(name), st.label));
            if (bindValue(stmt, i, *found->value) != SQLITE_OK) fail(st);
        }
    }

    // Runs one translated statement. With `out`, a statement that returns rows replaces it.
    // `values`: the values of a shaped statement's parameters (its branches' too).
    void run(const tsql::Statement& st, const std::vector<Param>& params, DbResult* out,
             std::vector<DbValue>& values) {
        switch (st.kind) {
            case tsql::Statement::Kind::NoOp:
                return;
            case tsql::Statement::Kind::Sql:
                runSql(st, params, out, values);
                return;
            case tsql::Statement::Kind::If: {
                DbResult cond;
                runSql(st, params, &cond, values);
                const bool holds = !cond.rows.isEmpty() && cond.rows[0].value(0).integer != 0;
                if (holds)
                    run(st.branches.at(0), params, out, values);
                else if (st.branches.size() > 1)
                    run(st.branches[1], params, out, values);
                return;
            }
        }
    }

    // Prepared forms by statement shape, with where their values go. Preparing a wide insert
    // costs far more than running it, and a tick sends the same few shapes row after row.
    // The values a statement compares with columns, and the rules of those columns as of a
    // schema version.
    struct Comparisons {
        std::vector<strict::Compared> values;
        std::vector<std::pair<QString, strict::ColumnRule>> rules;  // per value: table, rule
        int version = -2;
    };
    struct Prepared {
        sqlite3_stmt* stmt = nullptr;
        strict::WritePlan plan;  // checked: its values are checked here before it runs
        std::shared_ptr<const strict::TableRules> rules;
        std::vector<int> columns;  // the rule of each assigned column
        Comparisons compared;
    };

    // SQL Server converts a text compared with a number or date column to the column's type,
    // and fails the statement when it does not convert, whatever rows it reads or writes. A
    // shaped statement's values that convert are compared as SQL Server takes them; with
    // `dates`, a literal or named parameter compared with a date column whose text the column
    // keeps otherwise is listed there with its date as the column keeps it, and a named
    // parameter compared with a number column with its number ('' is 0).
    using TakenDates = std::vector<std::pair<const strict::Compared*, DbValue>>;
    void checkCompared(Comparisons& c, std::vector<DbValue>& values,
                       const std::vector<Param>& params, const tsql::Statement& st,
                       TakenDates* dates = nullptr) {
        if (c.values.empty()) return;
        const int version = schemaVersion();
        if (version != c.version) {
            c.rules.clear();
            for (const strict::Compared& v : c.values) {
                std::pair<QString, strict::ColumnRule> found;
                for (const QString& table : v.tables) {
                    const auto t = m_rules->table(m_db, table, version);
                    if (!t->byName.contains(v.column.toCaseFolded())) continue;
                    found = {t->name, t->compared(v.column)};
                    break;
                }
                c.rules.push_back(std::move(found));
            }
            c.version = version;
        }
        for (size_t k = 0; k < c.values.size(); ++k) {
            const strict::ColumnRule& rule = c.rules[k].second;
            if (rule.kind == strict::ColumnRule::Kind::Free ||
                rule.kind == strict::ColumnRule::Kind::Text)
                continue;
            const strict::Compared& v = c.values[k];
            DbValue* bound = nullptr;
            const DbValue* value = nullptr;
            if (v.param > 0) {
                if (size_t(v.param) > values.size()) continue;
                value = bound = &values[size_t(v.param) - 1];
            } else if (!v.literal) {
                for (const Param& p : params)
                    if (QString::fromUtf8(p.name).compare(v.text, Qt::CaseInsensitive) == 0)
                        value = p.value;
                if (!value) continue;
            }
            if (value && value->kind != DbValue::Kind::Text) continue;
            DbValue taken;
            const strict::Failure f =
                strict::converted(c.rules[k].first, rule, value ? value->text : v.text, &taken);
            if (f.state)
                throw EDatabaseError(QStringLiteral("%1 [%2]").arg(f.message, st.label),
                                     QLatin1String(f.state), SQLITE_CONSTRAINT, false);
            if (bound)
                *bound = std::move(taken);
            else if (dates && !v.literal && taken.kind != DbValue::Kind::Text)
                dates->emplace_back(&v, std::move(taken));
            else if (dates && rule.kind == strict::ColumnRule::Kind::Date &&
                     taken.text != (value ? value->text : v.text))
                dates->emplace_back(&v, std::move(taken));
        }
    }

    // A statement run as its text, with the dates it compares as their columns keep them: the
    // literals written anew, the named parameters bound to their dates or numbers (held in
    // `held`).
    static QString withDates(const QString& sql, const TakenDates& dates,
                             std::vector<Param>& params, std::vector<DbValue>& held) {
        QString out;
        qsizetype copied = 0;
        held.reserve(dates.size());
        for (const auto& [v, date] : dates) {
            if (!v->literal) {
                held.push_back(date);
                for (Param& p : params)
                    if (QString::fromUtf8(p.name).compare(v->text, Qt::CaseInsensitive) == 0)
                        p.value = &held.back();
                continue;
            }
            if (v->at < copied) continue;
            out += QStringView(sql).mid(copied, v->at - copied);
            out += u'\'' + date.text + u'\'';  // a date's text holds no quote
            copied = v->at + v->size;
        }
        out += QStringView(sql).mid(copied);
        return out;
    }
    static constexpr int kPreparedMax = 256;
    QHash<QString, Prepared> m_prepared;

    // The file's schema version, which every change of a table's columns moves on. Inside a
    // transaction (begun IMMEDIATE, so holding the file's write lock) no other connection can
    // change a table: the version read once serves until this connection runs a statement that
    // may change the schema itself, or the transaction ends.
    sqlite3_stmt* m_schema = nullptr;
    int m_knownVersion = -1;  // -1: read it again
    int schemaVersion() {
        if (m_knownVersion >= 0 && !sqlite3_get_autocommit(m_db)) return m_knownVersion;
        if (!m_schema &&
            sqlite3_prepare_v3(m_db, "PRAGMA main.schema_version", -1, SQLITE_PREPARE_PERSISTENT,
                               &m_schema, nullptr) != SQLITE_OK)
            return -1;
        const int v = sqlite3_step(m_schema) == SQLITE_ROW ? sqlite3_column_int(m_schema, 0) : -1;
        sqlite3_reset(m_schema);
        m_knownVersion = sqlite3_get_autocommit(m_db) ? -1 : v;
        return v;
    }
    // After a statement: one that is not a checked row write may have changed the schema if it
    // writes, and one that began or ended a transaction leaves the version unknown.
    void ran(sqlite3_stmt* stmt, bool checkedRows, bool wasAutocommit) {
        if ((!checkedRows && !sqlite3_stmt_readonly(stmt)) ||
            wasAutocommit != (sqlite3_get_autocommit(m_db) != 0))
            m_knownVersion = -1;
    }

    void clearPrepared() {
        m_knownVersion = -1;
        sqlite3_finalize(m_schema);
        m_schema = nullptr;
        for (const Prepared& p : std::as_const(m_prepared)) sqlite3_finalize(p.stmt);
        m_prepared.clear();
        m_columns.clear();
    }

    // A rollback may have undone the checks put on a table: they are looked for again, and
    // no prepared form made before stays in use.
    void undone() {
        if (m_guard) m_guard->rolledBack();
        clearPrepared();
    }

    bool prepareShape(const QByteArray& sql, sqlite3_stmt** stmt, const char** tail) {
        return sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                  stmt, tail) == SQLITE_OK;
    }

    // The prepared form of a shape, made on first use; null when the shape is not one statement
    // that SQLite takes.
    Prepared* preparedFor(const QString& shapeSql) {
        auto it = m_prepared.find(shapeSql);
        if (it != m_prepared.end()) return &*it;
        const QByteArray sql = shapeSql.toUtf8();
        const char* tail = nullptr;
        Prepared p;
        m_guard->clearPending();
        if (!prepareShape(sql, &p.stmt, &tail) || !p.stmt ||
            (tail && !QByteArray(tail).trimmed().isEmpty())) {  // more than one statement
            sqlite3_finalize(p.stmt);
            return nullptr;
        }
        p.plan = strict::planFor(shapeSql);
        // A shape's values are numbered: one that names a value is checked as it runs.
        for (const auto& a : p.plan.assigns)
            if (!a.name.isEmpty()) p.plan.checked = false;
        p.compared.values = strict::comparedValues(shapeSql);
        if (p.plan.checked && m_guard->writesOnly(p.plan.table)) {
            p.rules = m_rules->table(m_db, p.plan.table, schemaVersion());
            p.columns = strict::columnsOf(p.plan, *p.rules);
            if (!p.rules->found) p.plan.checked = false;
        } else {
            p.plan.checked = false;
        }
        if (p.plan.selected) {
            p.rules = m_rules->table(m_db, p.plan.table, schemaVersion());
            p.columns = strict::columnsOf(p.plan, *p.rules);
            if (!p.rules->found) p.plan.selected = false;
        }
        if (p.plan.checked) {
            m_guard->clearPending();
        } else if (m_guard->pending()) {
            // A table this statement writes gets its checks before the statement runs.
            sqlite3_finalize(p.stmt);
            p.stmt = nullptr;
            m_guard->guardPending();
            m_knownVersion = -1;
            if (!prepareShape(sql, &p.stmt, &tail) || !p.stmt) {
                sqlite3_finalize(p.stmt);
                return nullptr;
            }
        }
        if (m_prepared.size() >= kPreparedMax) clearPrepared();
        return &*m_prepared.insert(shapeSql, p);
    }

    // Runs the statement through the prepared form of its shape; false when it has none (the
    // caller runs the text as it stands, and reports its errors).
    bool runShared(const tsql::Statement& st, DbResult* out) {
        sqlite::Shape shape = sqlite::shapeOf(st.sql);
        if (!shape.shared) return false;
        return runPrepared(shape.sql, shape.values, st, out);
    }

    bool runPrepared(const QString& shapeSql, std::vector<DbValue>& values,
                     const tsql::Statement& st, DbResult* out) {
        Prepared* p = preparedFor(shapeSql);
        if (!p) return false;
        sqlite3_stmt* stmt = p->stmt;
        checkCompared(p->compared, values, {}, st);
        if (p->plan.checked || p->plan.selected) {
            // Another connection may have changed the table's columns since.
            const int version = schemaVersion();
            if (version != p->rules->version) {
                p->rules = m_rules->table(m_db, p->plan.table, version);
                p->columns = strict::columnsOf(p->plan, *p->rules);
            }
            const strict::Failure f = strict::precheck(p->plan, *p->rules, p->columns, values);
            if (f.state) {
                // An update that writes no row changes nothing, and SQL Server refuses nothing.
                if (!p->plan.probe.isEmpty() && !matchesARow(p->plan.probe, values, st))
                    return true;
                throw EDatabaseError(QStringLiteral("%1 [%2]").arg(f.message, st.label),
                                     QLatin1String(f.state), SQLITE_CONSTRAINT, false);
            }
        }
        BoundTexts texts(values);
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        const int count = sqlite3_bind_parameter_count(stmt);
        for (size_t k = 0; k < values.size() && int(k) < count; ++k)
            if (bindValue(stmt, int(k) + 1, values[k], &texts) != SQLITE_OK) fail(st);
        const bool wasAutocommit = sqlite3_get_autocommit(m_db) != 0;
        stepAll(stmt, st, out, true);
        ran(stmt, p->plan.checked, wasAutocommit);
        return true;
    }

    // Whether the read of a planned update (its WHERE) finds a row, with the statement's values.
    bool matchesARow(const QString& probe, const std::vector<DbValue>& values,
                     const tsql::Statement& st) {
        return probeFinds(probe, st, [&](sqlite3_stmt* raw) {
            const int count = sqlite3_bind_parameter_count(raw);
            for (size_t k = 0; k < values.size() && int(k) < count; ++k)
                if (bindValue(raw, int(k) + 1, values[k]) != SQLITE_OK) fail(st);
        });
    }

    // Whether the probe finds a row, its values bound by `bindAll`.
    template <typename Bind>
    bool probeFinds(const QString& probe, const tsql::Statement& st, Bind&& bindAll) {
        sqlite3_stmt* raw = nullptr;
        const QByteArray sql = probe.toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
            fail(st);
        const StmtPtr stmt(raw);
        bindAll(raw);
        const int rc = sqlite3_step(raw);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(st);
        return rc == SQLITE_ROW;
    }

    // The columns of a statement's rows, as the results carry them and as its values read.
    struct Columns {
        QVector<DbColumn> columns;
        std::vector<ColumnInfo> info;
        int reprepared = 0;  // the statement's count of new preparations when these were read
    };
    // By prepared form: a wide read row after row would read its 200 column names and kinds
    // each time.
    QHash<sqlite3_stmt*, Columns> m_columns;

    static Columns readColumns(sqlite3_stmt* raw, int cols) {
        Columns c;
        c.info.resize(size_t(cols));
        c.columns.resize(cols);
        for (int i = 0; i < cols; ++i) {
            c.info[size_t(i)] = columnInfo(sqlite3_column_decltype(raw, i));
            c.columns[i].name = QString::fromUtf8(sqlite3_column_name(raw, i));
            c.columns[i].plainText = c.info[size_t(i)].plainText;
        }
        c.reprepared = sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_REPREPARE, 0);
        return c;
    }

    // Steps through the statement; with `out`, a statement that returns rows replaces it. A
    // kept prepared form (`kept`) reuses its columns while its table shape stands.
    void stepAll(sqlite3_stmt* raw, const tsql::Statement& st, DbResult* out, bool kept = false) {
        int rc;
        if (out && sqlite3_column_count(raw) > 0) {
            DbResult r;
            // The first step prepares the statement again if the schema changed meanwhile.
            rc = sqlite3_step(raw);
            const int cols = sqlite3_column_count(raw);
            Columns fresh;
            const Columns* c = nullptr;
            if (kept) {
                const auto it = m_columns.constFind(raw);
                if (it != m_columns.constEnd() && int(it->info.size()) == cols &&
                    it->reprepared == sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_REPREPARE, 0))
                    c = &*it;
                else
                    c = &*m_columns.insert(raw, readColumns(raw, cols));
            } else {
                fresh = readColumns(raw, cols);
                c = &fresh;
            }
            r.columns = c->columns;
            for (; rc == SQLITE_ROW; rc = sqlite3_step(raw)) r.rows.append(readRow(raw, c->info));
            if (rc == SQLITE_DONE) *out = std::move(r);
        } else {
            while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            }
        }
        if (rc != SQLITE_DONE) fail(st);
    }

    // A statement that writes named parameters into one table (an INSERT ... VALUES, an
    // UPDATE ... SET) has them checked and made as their columns keep them before it runs, as a
    // shaped statement's values are: the table's checks see a value only once the column's
    // affinity made '42.0' the number 42 and the date '000101' the number 101. True when the
    // values are made: `own` then binds them, held in `made`.
    bool checkNamed(const tsql::Statement& st, const std::vector<Param>& params,
                    std::vector<Param>* own, std::vector<DbValue>* made) {
        const QStringView head = QStringView(st.sql).trimmed().left(6);
        if (head.compare(u"INSERT", Qt::CaseInsensitive) != 0 &&
            head.compare(u"UPDATE", Qt::CaseInsensitive) != 0)
            return false;  // a read: it writes no value
        auto it = m_namedPlans.find(st.sql);
        if (it == m_namedPlans.end()) {
            if (m_namedPlans.size() >= kPreparedMax) m_namedPlans.clear();
            it = m_namedPlans.insert(st.sql, strict::planFor(st.sql));
        }
        if (!it->checked && !it->selected) return false;
        strict::WritePlan plan = *it;
        std::vector<size_t> of;  // per value: its parameter
        for (auto& a : plan.assigns) {
            a.param = 0;
            if (a.name.isEmpty()) continue;
            const QByteArray name = a.name.toUtf8();
            for (size_t k = 0; k < params.size(); ++k) {
                if (qstricmp(params[k].name.constData(), name.constData()) != 0) continue;
                of.push_back(k);
                a.param = int(of.size());
                break;
            }
        }
        if (of.empty()) return false;
        const auto rules = m_rules->table(m_db, plan.table, schemaVersion());
        if (!rules->found) return false;
        made->clear();
        for (size_t k : of) made->push_back(*params[k].value);
        const strict::Failure f =
            strict::precheck(plan, *rules, strict::columnsOf(plan, *rules), *made);
        if (f.state) {
            // An update that writes no row changes nothing, and SQL Server refuses nothing.
            if (!plan.probe.isEmpty() &&
                !probeFinds(plan.probe, st, [&](sqlite3_stmt* raw) { bind(raw, params, st); }))
                return false;
            throw EDatabaseError(QStringLiteral("%1 [%2]").arg(f.message, st.label),
                                 QLatin1String(f.state), SQLITE_CONSTRAINT, false);
        }
        // A parameter that goes into two columns keeps its value: the table's checks make each
        // column's value as it keeps it.
        *own = params;
        for (size_t k = 0; k < of.size(); ++k)
            if (std::count(of.begin(), of.end(), of[k]) == 1) (*own)[of[k]].value = &(*made)[k];
        return true;
    }

    QHash<QString, strict::WritePlan> m_namedPlans;

    void runSql(const tsql::Statement& st, const std::vector<Param>& params, DbResult* out,
                std::vector<DbValue>& values) {
        if (st.shaped) {
            if (runPrepared(st.sql, values, st, out)) return;
            // Not one statement SQLite takes as a shape: run with its values written in, so
            // that it fails (or runs) as its text does.
            tsql::Statement literal = st;
            literal.shaped = false;
            literal.sql = withValues(st.sql, values);
            std::vector<DbValue> none;
            runSql(literal, params, out, none);
            return;
        }
        if (params.empty() && runShared(st, out)) return;
        // The parameters are copied only when a value among them is bound anew.
        const std::vector<Param>* bound = &params;
        std::vector<Param> own;
        std::vector<DbValue> held, made;
        if (!params.empty() && checkNamed(st, params, &own, &made)) bound = &own;
        QString text;
        {
            Comparisons compared{strict::comparedValues(st.sql), {}, -2};
            std::vector<DbValue> none;
            TakenDates dates;
            checkCompared(compared, none, params, st, &dates);
            std::sort(dates.begin(), dates.end(),
                      [](const auto& a, const auto& b) { return a.first->at < b.first->at; });
            if (!dates.empty()) {
                if (bound != &own) own = params;
                text = withDates(st.sql, dates, own, held);
                bound = &own;
            }
        }
        bool altered = false;
        const QByteArray sql = textToUtf8(text.isNull() ? st.sql : text);
        const char* p = sql.constData();
        const char* end = p + sql.size();
        while (p < end) {
            sqlite3_stmt* raw = nullptr;
            const char* tail = nullptr;
            m_guard->clearPending();
            if (sqlite3_prepare_v2(m_db, p, int(end - p), &raw, &tail) != SQLITE_OK) fail(st);
            altered = altered || m_guard->altersTables();
            if (m_guard->pending()) {
                // A table written for the first time gets its checks, then the statement is
                // prepared again so that they run.
                sqlite3_finalize(raw);
                m_guard->guardPending();
                m_knownVersion = -1;
                raw = nullptr;
                if (sqlite3_prepare_v2(m_db, p, int(end - p), &raw, &tail) != SQLITE_OK) fail(st);
            }
            StmtPtr stmt(raw);
            p = tail;
            if (!raw) break;  // only blanks were left
            bind(raw, *bound, st);
            const bool wasAutocommit = sqlite3_get_autocommit(m_db) != 0;
            stepAll(raw, st, out);
            ran(raw, false, wasAutocommit);
        }
        // A table changed its columns: what the kept forms know of it is out of date.
        if (altered) clearPrepared();
    }

    // A shape with its values written in as literals.
    static QString withValues(const QString& shapeSql, const std::vector<DbValue>& values) {
        QString out;
        qsizetype copied = 0;
        const std::vector<tsql::SqlToken> t = tsql::tokenize(shapeSql);
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != tsql::SqlToken::Kind::Punct || shapeSql.at(t[i].start) != u'?' ||
                t[i + 1].kind != tsql::SqlToken::Kind::Number || t[i + 1].start != t[i].start + 1)
                continue;
            const int n = QStringView(shapeSql).mid(t[i + 1].start, t[i + 1].len).toInt();
            if (n < 1 || size_t(n) > values.size()) continue;
            const DbValue& v = values[size_t(n) - 1];
            out += QStringView(shapeSql).mid(copied, t[i].start - copied);
            switch (v.kind) {
                case DbValue::Kind::Integer:
                    out += QString::number(v.integer);
                    break;
                case DbValue::Kind::Real:
                    out += QString::number(v.real, 'g', 17);
                    break;
                case DbValue::Kind::Null:
                    out += QStringLiteral("NULL");
                    break;
                default:
                    if (v.text.contains(QChar(0))) {
                        // A NUL would end the statement's text: the text's bytes, read back as
                        // a text, keep it whole at any length.
                        out += QStringLiteral("CAST(X'") +
                               QString::fromLatin1(textToUtf8(v.text).toHex()) +
                               QStringLiteral("' AS TEXT)");
                    } else {
                        QString q = v.text;
                        q.replace(u'\'', QLatin1String("''"));
                        out += u'\'' + q + u'\'';
                    }
            }
            copied = t[i + 1].start + t[i + 1].len;
        }
        out += QStringView(shapeSql).mid(copied);
        return out;
    }

    static QVector<DbValue> readRow(sqlite3_stmt* s, const std::vector<ColumnInfo>& info) {
        const int cols = int(info.size());
        QVector<DbValue> row(cols);
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    row[c] = DbValue::fromInt(sqlite3_column_int64(s, c));
                    break;
                case SQLITE_FLOAT:
                    row[c] = info[size_t(c)].kind == ColumnKind::Numeric
                                 ? storedNumber(sqlite3_column_double(s, c))
                                 : DbValue::fromReal(sqlite3_column_double(s, c));
                    break;
                case SQLITE_TEXT: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                    row[c] =
                        textValue(info[size_t(c)], textFromUtf8(t, sqlite3_column_bytes(s, c)));
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* b = static_cast<const char*>(sqlite3_column_blob(s, c));
                    const int n = sqlite3_column_bytes(s, c);
                    row[c] = DbValue::fromBlob(n > 0 ? QByteArray(b, n) : QByteArray(""));
                    // A number an earlier version kept as its digits, in a file not yet
                    // rewritten.
                    if (info[size_t(c)].kind == ColumnKind::Numeric) {
                        const QString digits = decimalText(QString::fromLatin1(b, n));
                        if (!digits.isEmpty()) row[c] = storedNumber(digits.toDouble(), digits);
                    }
                    break;
                }
                default:
                    break;  // NULL
            }
        }
        return row;
    }

    sqlite3* m_db = nullptr;
    bool m_savepointOpen = false;  // the caller's savepoint came into being and is open
    bool m_lost = false;           // a caller's work could not be rolled back: keep nothing
    qint64 m_shapedRuns = 0;
    std::unique_ptr<strict::Guard> m_guard;
    QString m_path;                    // the database file
    bool m_ownLayout = false;          // the branch's own file (upgradeLayout)
    std::shared_ptr<FileHold> m_hold;  // the file, by its identity
    std::unique_ptr<FileLock> m_lock;  // one server per branch
    std::shared_ptr<strict::FileRules> m_rules;
};

}  // namespace

void addCollations(sqlite3* h) {
    sqlite3_create_collation(h, kSqlServerCollation, SQLITE_UTF8, nullptr,
                             [](void*, int an, const void* a, int bn, const void* b) {
                                 return sqlServerCompare(a, an, b, bn);
                             });
    sqlite3_create_collation(h, kDateCollation, SQLITE_UTF8, nullptr,
                             [](void*, int an, const void* a, int bn, const void* b) {
                                 return dateCompare(a, an, b, bn);
                             });
    sqlite3_create_collation(h, kFirstDateCollation, SQLITE_UTF8, nullptr,
                             [](void*, int an, const void* a, int bn, const void* b) {
                                 return firstOrderDateCompare(a, an, b, bn);
                             });
}

std::unique_ptr<DbEngine> makeSqliteEngine() { return std::make_unique<SqliteEngine>(); }

bool setSqliteDiskSyncs(bool on) { return g_diskSyncs.exchange(on); }

}  // namespace db
