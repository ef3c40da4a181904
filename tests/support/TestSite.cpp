/*
 * Gives each test a throwaway installation: a temporary folder with five SQLite databases, the
 * session globals, a fixed clock and a config file. Template databases are built once per program
 * build and schema, shared between processes under file locks, and copied for each site. The
 * constructor changes process-wide state (working folder, PROGRAMFILES, disk syncs, globals,
 * reporter), so one site should live at a time, and the destructor puts back or clears the parts
 * that would outlast it. Tests write rows through lazily opened connections, then runQueue
 * connects, dispatches the waiting triggers, and checks that rows of other companies and branches
 * stayed as they were.
 */
#include "support/TestSite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <stdexcept>

#include "SiteSchema.h"
#include "data/SysVoz.h"
#include "platform/db/SqliteEngine.h"
#include "platform/host/Clock.h"
#include "platform/host/StopAsked.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

namespace testsupport {

namespace {
// The test program starts as the server does: with the handlers of this build registered.
class BuildHandlers : public ::testing::Environment {
  public:
    void SetUp() override { SysControl::sc_RegisterHandlers(); }
};
// The initialiser runs before main, so the environment is in place when the tests start.
// GoogleTest owns and deletes it; the pointer exists only to give the registration call a place to
// run.
[[maybe_unused]] ::testing::Environment* const kBuildHandlers =
    ::testing::AddGlobalTestEnvironment(new BuildHandlers);
}  // namespace

QString schemaFolder() { return sitetools::schemaFolder(); }

void createDatabase(const QString& path, const QString& schemaRole) {
    sitetools::createDatabase(path, schemaRole);
}

// The name serves three ends that must agree: the file name in databasePath, the Database entry of
// the connect string, and the session globals set by the constructor.
QString TestSite::databaseName(Role r) {
    switch (r) {
        case Role::HQ:
            return QStringLiteral("VORHQ");
        case Role::Branch:
            return QStringLiteral("VORBranch");
        case Role::Common:
            return QStringLiteral("VORCommon");
        case Role::BranchVPN:
            return QStringLiteral("VPNBranch");
        case Role::HQVPN:
            return QStringLiteral("VPNHQ");
    }
    return {};
}

// Head office and branch share one schema, and so do the two VPN databases, which is why three
// templates are enough for five files.
static QString schemaRoleOf(Role r) {
    switch (r) {
        case Role::HQ:
        case Role::Branch:
            return QStringLiteral("vorelan");
        case Role::Common:
            return QStringLiteral("common");
        default:
            return QStringLiteral("vpn");
    }
}

// A shared lock on the file beside the folder; removing the folder takes that lock alone.
int holdTemplates(const QString& folder) {
    // The lock file lies beside the folder, not in it, so it can be held before the folder exists
    // and while the folder is being deleted. The caller owns the returned descriptor; closing it
    // ends the hold.
    const QByteArray path = QFile::encodeName(folder + QStringLiteral(".users"));
    for (;;) {
        // Close-on-exec keeps a program started by a test from inheriting the descriptor and
        // prolonging the hold.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) throw std::runtime_error("cannot open " + path.toStdString());
        // This waits while a removal holds the exclusive lock. Shared locks don't exclude each
        // other, so many test processes can hold the same templates.
        if (::flock(fd, LOCK_SH) != 0) {
            ::close(fd);
            throw std::runtime_error("cannot lock " + path.toStdString());
        }
        // A removal unlinks the file after it: then the lock is of no file, and taken again.
        struct stat held {
        }, named{};
        // Device and inode must match between the open descriptor and the name on disk. If the
        // name is gone or now leads to a newer file, this lock protects nothing that others would
        // look at, and the loop opens the path afresh.
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
}

namespace {

const char* const kSchemaRoles[] = {"vorelan", "common", "vpn"};

// What the fresh databases depend on: the schema files and the program that ran them.
QByteArray templateDigest(const QFileInfo& program) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(program.absoluteFilePath().toUtf8());
    h.addData(QByteArray::number(program.size()));
    h.addData(QByteArray::number(program.lastModified().toMSecsSinceEpoch()));
    for (const char* role : kSchemaRoles) {
        const QDir dir(schemaFolder() + u'/' + QLatin1String(role));
        // Sorting by name makes the digest independent of the order in which the file system lists
        // the files.
        for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(f));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read schema " + f.toStdString());
            // The role and file name are hashed ahead of the content, so renaming a script or
            // moving it to another role changes the digest even when no text changed.
            h.addData(QByteArray(role) + '/' + f.toUtf8() + '\n');
            h.addData(file.readAll());
        }
    }
    // Sixteen hex digits are 64 bits of the hash, which keeps the folder name short.
    return h.result().toHex().left(16);
}

// The fresh databases of each schema role, made once from schema/ for every test process of
// one build of the test program and copied for each site. They lie beside the program, under a
// digest of the schema and the program: a changed schema or a new build makes them again.
QString makeTemplates() {
    const QFileInfo program(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    const QString base = program.absolutePath() + QStringLiteral("/test-databases");
    const QString prefix = program.fileName() + u'-';
    const QString folder = base + u'/' + prefix + QString::fromLatin1(templateDigest(program));
    // The lock files are created in this folder, so it must exist before holdTemplates runs.
    QDir().mkpath(base);
    // Taken before the folder is looked at, so that a removal under way ends first.
    holdTemplates(folder);
    // The descriptor just obtained is never closed here, so the hold lasts until the process ends.
    // The folder gets its name only by the rename below, so if it exists, its databases are
    // complete.
    if (QFileInfo(folder).isDir()) return folder;
    QLockFile lock(base + u'/' + program.fileName() + QStringLiteral(".lock"));
    // With zero, age alone never makes the lock stale, so a slow build of the templates isn't
    // interrupted by a second maker.
    lock.setStaleLockTime(0);
    if (!lock.lock()) throw std::runtime_error("cannot lock the test databases");
    if (QFileInfo(folder).isDir()) return folder;  // another test process made them meanwhile
    // Made in the same parent folder so that the rename stays on one file system. The name starts
    // with the prefix, so a folder left by a killed process is picked up by a later
    // removeUnheldTemplates.
    QTemporaryDir making(base + u'/' + prefix + QStringLiteral("making-XXXXXX"));
    if (!making.isValid()) throw std::runtime_error("no folder for the test databases");
    const bool syncs = db::setSqliteDiskSyncs(false);
    try {
        for (const char* role : kSchemaRoles) {
            const QString path = making.path() + u'/' + QLatin1String(role) + QStringLiteral(".db");
            createDatabase(path, QLatin1String(role));
            // A copy of the file alone must hold the whole database.
            if (QFileInfo::exists(path + QStringLiteral("-wal")))
                throw std::runtime_error("test database left a write-ahead log");
        }
    } catch (...) {
        // The sync setting is process-wide and has to be restored on the failure path as well.
        db::setSqliteDiskSyncs(syncs);
        throw;
    }
    db::setSqliteDiskSyncs(syncs);
    // After the rename the temporary path no longer exists, so automatic removal is switched off.
    // If the rename fails but the folder is there, that one is used and the temporary copy is
    // deleted on return.
    if (QDir().rename(making.path(), folder))
        making.setAutoRemove(false);
    else if (!QFileInfo(folder).isDir())
        throw std::runtime_error("cannot keep the test databases");
    // Those of earlier builds go once no test process of theirs runs; the others' makers wait
    // for the lock held here.
    removeUnheldTemplates(base, prefix, folder);
    return folder;
}

QString templateFor(const QString& schemaRole) {
    // The static makes the templates once per process, at the first request. If making them
    // throws, the static stays uninitialised and the next call tries again.
    static const QString folder = makeTemplates();
    return folder + u'/' + schemaRole + QStringLiteral(".db");
}

}  // namespace

// Deletes the folders under base that start with prefix, except kept and those whose lock file
// somebody holds. The makers call it under the QLockFile, so no other process's half-made folder
// is there to be hit.
void removeUnheldTemplates(const QString& base, const QString& prefix, const QString& kept) {
    for (const QFileInfo& f :
         QDir(base).entryInfoList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = f.absoluteFilePath();
        if (folder == QFileInfo(kept).absoluteFilePath()) continue;
        const QByteArray users = QFile::encodeName(folder + QStringLiteral(".users"));
        // The file is created when missing, so a folder that never had a holder can be locked and
        // removed like the others.
        const int fd = ::open(users.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        // Without waiting: a held folder is left for a later run. A flock lock belongs to the open
        // descriptor, so a hold taken elsewhere in this same process also blocks the removal. The
        // lock file is unlinked while still locked, which is the case the inode check in
        // holdTemplates catches.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            QDir(folder).removeRecursively();
            ::unlink(users.constData());
        }
        ::close(fd);
    }
}

QString TestSite::configFolder() const {
    return m_dir.path() + QStringLiteral("/Common Files/Microsoft Shared/VORero16");
}

QString TestSite::databasePath(Role r) const {
    return configFolder() + QStringLiteral("/db/") + databaseName(r) + QStringLiteral(".db");
}

// The destructor doesn't run when a constructor throws, so the disk-sync setting is restored by
// hand if copying fails. The folder, environment and globals are changed only after the copies
// have succeeded.
TestSite::TestSite(DiskSyncs syncs) {
    if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
    // QFile::copy doesn't create missing folders, so the db folder has to be there first.
    QDir().mkpath(configFolder() + QStringLiteral("/db"));
    // Nothing of a test site has to outlive the test: its commits need not wait for the disk.
    m_oldDiskSyncs = db::setSqliteDiskSyncs(syncs == DiskSyncs::Kept);
    try {
        for (Role r : {Role::HQ, Role::Branch, Role::Common, Role::BranchVPN, Role::HQVPN})
            if (!QFile::copy(templateFor(schemaRoleOf(r)), databasePath(r)))
                throw std::runtime_error("cannot copy a test database");
    } catch (...) {
        db::setSqliteDiskSyncs(m_oldDiskSyncs);
        throw;
    }

    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the destructor relies on that difference.
    m_oldProgramFiles = qgetenv("PROGRAMFILES");
    qputenv("PROGRAMFILES", m_dir.path().toUtf8());

    using namespace SysVoz;
    // Clears what an earlier test left, and must come before the assignments below, which it would
    // otherwise wipe out.
    resetGlobals();
    SysControl::sc_ResetTicks();
    host::clearStop();
    SysControl::sc_ForgetParkedRows();
    sConnector = QStringLiteral("SQLite");
    sCnfFolder = configFolder();
    // The host is the name of the folder below configFolder that holds the database files,
    // matching databasePath.
    sCmnHost = sLocDBHost = sRemDBHost = sLocVPNHost = sRemVPNHost = QStringLiteral("db");
    sCmnDBName = databaseName(Role::Common);
    sLocDBDBase = databaseName(Role::Branch);
    sRemDBDBase = databaseName(Role::HQ);
    sLocVPNDBase = databaseName(Role::BranchVPN);
    sRemVPNDBase = databaseName(Role::HQVPN);
    // The share row is found under the own company and branch, so the share company and branch
    // are the own ones once a pass of the queue has read it.
    sCO = sShareCO = QString::fromLatin1(kCO);
    // These share values must agree with the row shareRowInsert writes; otherwise they would
    // change as soon as the queue has read that row.
    sBranch = sShareBranch = QString::fromLatin1(kBranch);
    sShareSTK = QString::fromLatin1(kShareSTK);
    sShareDEB = QString::fromLatin1(kShareDEB);
    sShareCRD = QString::fromLatin1(kShareCRD);
    sShareGLG = sSharePUR = sShareVIP = QString::fromLatin1(kBranch);
    sMacAddress = QStringLiteral("00-11-22-33-44-55");
    sMachineName = QStringLiteral("BRANCHPC");
    sRunInterval0 = 1;
    sStartTime = QStringLiteral("00:00:00");
    sEndTime = QStringLiteral("23:59:59");
    sExePath = m_dir.path() + u'/';
    sExeName = QStringLiteral("vorDirodeDaz");

    // Company and branch are spelt out in this text, so a change to kCO or kBranch has to be
    // repeated here.
    writeConfig(QStringLiteral("[Common]\nHost=db\nUser=\nPswd=\nDBName=%1\n[Local]\n[Till]"
                               "\nConnector=SQLite\nCompany=01\n Branch=002\n")
                    .arg(databaseName(Role::Common)));
    // The fixed date lies in December 2026, which is the period that monthlyPeriods marks as
    // current.
    setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0)));
    // The global points at this site's own member, so the destructor sets it back to null.
    vData = &data;
    ui::setReporter(&reporter);
}

// The order matters: connections are closed and the working folder is moved back before the
// members go, because destroying m_dir deletes the folder that holds the database files.
TestSite::~TestSite() {
    SysControl::sc_ResetTicks();
    host::clearStop();
    ui::setReporter(nullptr);
    data.CloseALLDatabases(QStringLiteral("N"));
    vData = nullptr;
    for (auto& c : m_conns) c.reset();
    host::clearFixedNow();
    SysVoz::setLogSink({});
    SysVoz::setLogToStdout(false);
    QDir::setCurrent(m_oldCwd);
    db::setSqliteDiskSyncs(m_oldDiskSyncs);
    if (m_oldProgramFiles.isNull())
        qunsetenv("PROGRAMFILES");
    else
        qputenv("PROGRAMFILES", m_oldProgramFiles);
}

// Opens the connection on first use and keeps it for the site's life. It is separate from the
// connections in data that the queue uses, so a test sees what the queue has written to the file.
db::DbConnection& TestSite::conn(Role r) {
    auto& c = m_conns[int(r)];
    if (!c) {
        c = std::make_unique<db::DbConnection>(QStringLiteral("test-") + databaseName(r));
        c->setConnector(QStringLiteral("SQLite"));
        c->setBaseFolder(configFolder());
        c->setConnectString(QStringLiteral("Provider Name=SQL Server;Server=db;Database=%1;User "
                                           "ID=;Password=;Login Prompt=False;")
                                .arg(databaseName(r)));
        c->connect();
    }
    return *c;
}

void TestSite::exec(Role r, const QString& sql) { conn(r).execute(sql); }
db::DbResult TestSite::query(Role r, const QString& sql) { return conn(r).select(sql); }

// Takes the first column of the first row and ignores the rest; no rows gives an empty string,
// which a test can't tell from an empty value.
QString TestSite::scalar(Role r, const QString& sql) {
    const db::DbResult res = query(r, sql);
    if (res.rows.isEmpty() || res.columns.isEmpty()) return {};
    db::DbField f(res.columns[0].name, res.rows[0][0], res.columns[0].plainText);
    return f.asString();
}

// One string per row with the values joined by '|', so a value that itself contains '|' blurs the
// column borders.
QStringList TestSite::rows(Role r, const QString& sql) {
    QStringList out;
    for (const auto& row : query(r, sql).rows) {
        QStringList parts;
        for (const auto& v : row) parts << db::DbField({}, v, false).asString();
        out << parts.join(u'|');
    }
    return out;
}

// Table and condition go into the statement as they are, so the caller must quote values inside
// the condition. An empty condition counts the whole table.
int TestSite::count(Role r, const QString& table, const QString& where) {
    return scalar(r, QStringLiteral("SELECT COUNT(*) FROM ") + table +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

// Queues a row in head office's SvrTrig and returns its record number. Status '0', the own company
// and the own branch are defaults that the given fields may override.
qint64 TestSite::addTrigger(const QString& txTp, const QMap<QString, QString>& fields) {
    // Doubles the quotes inside a value: O'Neil becomes 'O''Neil'.
    auto q = [](const QString& v) {
        return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
    };
    QStringList cols = {QStringLiteral("Status"), QStringLiteral("CO"), QStringLiteral("Branch"),
                        QStringLiteral("TxTp")};
    QStringList vals = {q(QStringLiteral("0")), q(QString::fromLatin1(kCO)),
                        q(QString::fromLatin1(kBranch)), q(txTp)};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // A field that names a default column replaces its value in place, since a column may not
        // be listed twice: Status = 9 turns the first value from '0' into '9'. The comparison is
        // case-sensitive, so keys must use the spelling above.
        const int i = cols.indexOf(it.key());
        if (i >= 0)
            vals[i] = q(it.value());
        else {
            cols << it.key();
            vals << q(it.value());
        }
    }
    exec(Role::HQ, QStringLiteral("INSERT INTO SvrTrig (") + cols.join(u',') +
                       QStringLiteral(") VALUES (") + vals.join(u',') + u')');
    // The highest number is that of the row just added, provided nothing else inserts in between
    // and no test has set a higher RecID by hand.
    return scalar(Role::HQ, QStringLiteral("SELECT MAX(RecID) FROM SvrTrig")).toLongLong();
}

// Values are sent as quoted text and SQLite's column affinity turns them into numbers where the
// column asks for it. The map must hold at least one column, or the statement has no valid form.
void TestSite::insertRow(Role r, const QString& table, const QMap<QString, QString>& values) {
    QStringList cols, vals;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        vals << u'\'' + QString(it.value()).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    exec(r, QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols.join(u',') +
                QStringLiteral(") VALUES (") + vals.join(u',') + u')');
}

QString TestSite::triggerStatus(qint64 recId) {
    return scalar(Role::HQ,
                  QStringLiteral("SELECT Status FROM SvrTrig WHERE RecID = %1").arg(recId));
}

QString TestSite::triggerMessage(qint64 recId) {
    return scalar(Role::HQ,
                  QStringLiteral("SELECT ReturnMsg FROM SvrTrig WHERE RecID = %1").arg(recId));
}

// %2 appears four times: as the branch itself and as SHGLG, SHPUR and SHVIP, so those three areas
// belong to the own branch.
QString TestSite::shareRowInsert() {
    return QStringLiteral(
               "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, "
               "SHVIP) VALUES ('%1','%2','%3','%4','%5','%2','%2','%2')")
        .arg(QString::fromLatin1(kCO), QString::fromLatin1(kBranch), QString::fromLatin1(kShareSTK),
             QString::fromLatin1(kShareCRD), QString::fromLatin1(kShareDEB));
}

namespace {

// Tables the twins stay out of: the queue itself, the branch's record of it and its share row;
// the users' tables and the VIP levels, which the handlers copy for every company.
const QStringList kNoTwins = {QStringLiteral("SvrTrig"),          QStringLiteral("SvrTrigApplied"),
                              QStringLiteral("SysBRShare"),       QStringLiteral("sqlite_sequence"),
                              QStringLiteral("SysUserAccess"),    QStringLiteral("SysUserComp"),
                              QStringLiteral("SysUserForms"),     QStringLiteral("SysUserMenu"),
                              QStringLiteral("SysUserParam"),     QStringLiteral("POSVIPProgress"),
                              QStringLiteral("POSVIPProgressSub")};
// Tables that handlers key by company alone: their branch column is a value (the price change
// removes the debtor deals of its items in every branch; a document number is taken in every
// branch).
const QStringList kCompanyKeyed = {QStringLiteral("CrdBudgetDetl"), QStringLiteral("DEBBudgetDetl"),
                                   QStringLiteral("CRDRebateBrch"), QStringLiteral("SysBranch"),
                                   QStringLiteral("SysSalesReps"),  QStringLiteral("DEBDeals"),
                                   QStringLiteral("DOCHeader")};

// What runQueue needs to copy a table's rows as twins: rows that differ from the originals only in
// company or branch, and in their record number.
struct TwinTable {
    QString name;
    QStringList columns;  // without the record number
    QString recId;        // the record number's column, if any
    bool branchKeyed = false;
};

// The tables of one database that hold rows of the company, and that no test trigger watches.
QVector<TwinTable> twinTables(TestSite& site, Role r, const QString& co, bool heldOnly = true) {
    // One query returns a line per table column, and the loop gathers them by table. With heldOnly
    // false, the tables with a CO column are returned whether or not they hold rows.
    QMap<QString, TwinTable> tables;
    QSet<QString> withCO;
    const db::DbResult res = site.query(
        r, QStringLiteral("SELECT m.name, p.name, p.pk FROM sqlite_master m JOIN "
                          "pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name NOT IN "
                          "(SELECT tbl_name FROM sqlite_master WHERE type = 'trigger')"));
    for (const auto& row : res.rows) {
        const QString table = db::DbField({}, row[0], false).asString();
        const QString column = db::DbField({}, row[1], false).asString();
        if (kNoTwins.contains(table, Qt::CaseInsensitive)) continue;
        TwinTable& t = tables[table];
        t.name = table;
        if (column.compare(u"CO", Qt::CaseInsensitive) == 0) withCO << table;
        // Only a table whose branch column is part of its handlers' key gets branch twins; in the
        // company-keyed ones a handler may rightly touch every branch.
        if (column.compare(u"Branch", Qt::CaseInsensitive) == 0)
            t.branchKeyed = !kCompanyKeyed.contains(table, Qt::CaseInsensitive);
        // The pk value is 0 for a column outside the primary key. Only one key column name is
        // kept, so this suits tables with a single-column key.
        if (db::DbField({}, row[2], false).asString() == u"0")
            t.columns << column;
        else
            t.recId = column;
    }
    QVector<TwinTable> out;
    if (!heldOnly) {
        for (const QString& t : withCO) out << tables.value(t);
        return out;
    }
    // The probes are joined by UNION ALL into one query, and each table that holds a row of the
    // company returns its own name.
    QStringList probes;
    for (const QString& t : withCO)
        probes << QStringLiteral("SELECT '%1' WHERE EXISTS (SELECT 1 FROM [%1] WHERE CO = '%2')")
                      .arg(t, co);
    if (probes.isEmpty()) return out;
    for (const QString& held : site.rows(r, probes.join(QStringLiteral(" UNION ALL "))))
        out << tables.value(held);
    return out;
}

// Column list for either half of an INSERT ... SELECT. The co and branch arguments are SQL
// expressions, not plain values: with co as 'X', the columns CO, Branch, StockCode become 'X',
// [Branch], [StockCode].
QString bracketedList(const QStringList& columns, const QString& co = {},
                      const QString& branch = {}) {
    QStringList out;
    for (const QString& c : columns) {
        if (!co.isEmpty() && c.compare(u"CO", Qt::CaseInsensitive) == 0)
            out << co;
        else if (!branch.isEmpty() && c.compare(u"Branch", Qt::CaseInsensitive) == 0)
            out << branch;
        else
            out << u'[' + c + u']';
    }
    return out.join(QStringLiteral(", "));
}

}  // namespace

// Runs one pass of the queue, surrounded by a check with twins when m_twins is set: add twin rows,
// snapshot the branch's twins, dispatch, compare, then delete the twins. Without twins nothing is
// snapshotted and only the dispatch remains.
void TestSite::runQueue() {
    // A share row already there is kept, so a choice made through shareAreasOf survives.
    if (count(Role::Branch, QStringLiteral("SysBRShare")) == 0)
        exec(Role::Branch, shareRowInsert());
    const QString co = QString::fromLatin1(kCO);
    const QString twinCO = QString::fromLatin1(kTwinCO);
    const QString digit(QChar::fromLatin1(kTwinBranchDigit));
    // Builds the DELETE for a table's twins: every row of the twin company and, for branch-keyed
    // tables, rows of the own company whose branch starts with the twin digit.
    auto twinsAt = [&](const QString& table, bool branchKeyed) {
        QString where = QStringLiteral("DELETE FROM [%1] WHERE CO = '%2'").arg(table, twinCO);
        if (branchKeyed)
            where += QStringLiteral(" OR (CO = '%1' AND Branch LIKE '%2%')").arg(co, digit);
        return where;
    };
    auto branchTwins = [&](const QString& table, bool branchKeyed) {
        // Swapping the six letters of DELETE for SELECT * makes the snapshot use exactly the
        // condition of the clean-up. The result is sorted because the query promises no order.
        QStringList r = rows(Role::Branch,
                             twinsAt(table, branchKeyed).replace(0, 6, QStringLiteral("SELECT *")));
        r.sort();
        return r;
    };
    // Per database, the tables given twins; the branch's tables are checked.
    QMap<QString, bool> twinned[2];
    QMap<QString, QStringList> before;
    QSet<QString> checked;
    if (m_twins) {
        for (Role r : {Role::Branch, Role::HQ}) {
            for (const TwinTable& t : twinTables(*this, r, co)) {
                // The twins' record numbers are below zero: the rows a handler adds number on
                // as they would without them.
                const QString into =
                    QStringLiteral("INSERT INTO [") + t.name + QStringLiteral("] (") +
                    (t.recId.isEmpty() ? QString() : u'[' + t.recId + QStringLiteral("], ")) +
                    bracketedList(t.columns) + QStringLiteral(") SELECT ");
                // Each kind of twin has its own range: record 7 becomes -1000000007 for the
                // company twin and -2000000007 for the branch twin. They can't collide while
                // record numbers stay below a thousand million.
                auto number = [&](int offset) {
                    return t.recId.isEmpty()
                               ? QString()
                               : QStringLiteral("-%1 - [%2], ").arg(offset).arg(t.recId);
                };
                const QString from = QStringLiteral(" FROM [") + t.name +
                                     QStringLiteral("] WHERE CO = '%1'").arg(co);
                try {
                    exec(r, into + number(1000000000) +
                                bracketedList(t.columns, u'\'' + twinCO + u'\'') + from);
                    // The branch twin replaces the first character by the twin digit, so 002
                    // becomes the digit followed by 02. Empty branches and those already starting
                    // with the digit are left out. The company twins just added aren't copied
                    // again, since the source is limited to the own company.
                    if (t.branchKeyed)
                        exec(r, into + number(2000000000) +
                                    bracketedList(
                                        t.columns, {},
                                        u'\'' + digit + QStringLiteral("' || substr(Branch, 2)")) +
                                    from +
                                    QStringLiteral(" AND Branch <> '' AND Branch NOT LIKE '%1%'")
                                        .arg(digit));
                    twinned[r == Role::HQ].insert(t.name, t.branchKeyed);
                } catch (const std::exception&) {
                    // A table the test made awkward (a column dropped) gets no twins.
                    try {
                        // The first insert may have succeeded before the second failed, so its
                        // rows are removed here; the table isn't in twinned, and the final
                        // clean-up would miss them.
                        exec(r, twinsAt(t.name, t.branchKeyed));
                    } catch (const std::exception&) {
                    }
                }
            }
        }
        // The branch's tables without a test trigger are checked where either end has twins.
        for (const TwinTable& t : twinTables(*this, Role::Branch, co, false)) checked << t.name;
        // A table twinned only at head office is snapshotted at the branch too, usually as an
        // empty list. A handler that copies head office's rows without regard to company or branch
        // then shows up as added rows.
        for (int i = 0; i < 2; ++i)
            for (auto it = twinned[i].begin(); it != twinned[i].end(); ++it)
                if (checked.contains(it.key()) && !before.contains(it.key()))
                    before[it.key()] = branchTwins(it.key(), it.value());
    }
    data.Connect_Branch_Vorelan();
    data.Connect_HQ_Vorelan();
    SysControl::sc_ReadTriggers();
    data.CloseALLDatabases(QStringLiteral("N"));
    for (auto it = before.begin(); it != before.end(); ++it) {
        // The branch's own setting is preferred, with head office's as the fallback, the same
        // choice the snapshot made; a different condition would compare different sets of rows.
        const bool branchKeyed = twinned[0].value(it.key(), twinned[1].value(it.key()));
        const QStringList after = branchTwins(it.key(), branchKeyed);
        // ADD_FAILURE marks the test as failed without leaving the function, so the remaining
        // tables are compared and the twins still removed.
        if (after != it.value())
            ADD_FAILURE() << "the queue changed the rows of another company or branch in "
                          << it.key().toStdString() << ": before\n"
                          << it.value().join(u'\n').toStdString() << "\nafter\n"
                          << after.join(u'\n').toStdString();
    }
    // Removes the twins at both ends, so that the test's own counts and queries afterwards see
    // only the rows it set up and those the queue wrote.
    for (int i = 0; i < 2; ++i)
        for (auto it = twinned[i].begin(); it != twinned[i].end(); ++it) {
            try {
                exec(i ? Role::HQ : Role::Branch, twinsAt(it.key(), it.value()));
            } catch (const std::exception&) {
                // A test that makes the table refuse deletes keeps the twins it had.
            }
        }
}

// Points all six areas at one branch, in the table and in the globals together. The old row is
// deleted first, so that a single share row remains for the queue to read.
void TestSite::shareAreasOf(const QString& branch) {
    exec(Role::Branch, QStringLiteral("DELETE FROM SysBRShare"));
    exec(Role::Branch,
         QStringLiteral(
             "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
             "VALUES ('%1','%2','%3','%3','%3','%3','%3','%3')")
             .arg(QString::fromLatin1(kCO), QString::fromLatin1(kBranch), branch));
    using namespace SysVoz;
    sShareSTK = sShareDEB = sShareCRD = sShareGLG = sSharePUR = sShareVIP = branch;
}

// Replaces the whole file, so a test that calls this must give the complete text, not just the
// entries it changes.
void TestSite::writeConfig(const QString& text) {
    QFile f(configFolder() + QStringLiteral("/VORero16.cnf"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write config");
    f.write(text.toUtf8());
}

// The clock stands still at this time until the next call or until the destructor clears it.
void TestSite::setNow(const QDateTime& t) { host::setFixedNow(t); }

}  // namespace testsupport
