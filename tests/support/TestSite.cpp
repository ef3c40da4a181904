#include "support/TestSite.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <stdexcept>

#include "SiteSchema.h"
#include "data/SysVoz.h"
#include "platform/db/SqliteEngine.h"
#include "platform/host/Clock.h"
#include "triggers/SysControl.h"

namespace testsupport {

namespace {
// The test program starts as the server does: with the handlers of this build registered.
class BuildHandlers : public ::testing::Environment {
  public:
    void SetUp() override { SysControl::sc_RegisterHandlers(); }
};
[[maybe_unused]] ::testing::Environment* const kBuildHandlers =
    ::testing::AddGlobalTestEnvironment(new BuildHandlers);
}  // namespace

QString schemaFolder() { return sitetools::schemaFolder(); }

void createDatabase(const QString& path, const QString& schemaRole) {
    sitetools::createDatabase(path, schemaRole);
}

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
        for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(f));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read schema " + f.toStdString());
            h.addData(QByteArray(role) + '/' + f.toUtf8() + '\n');
            h.addData(file.readAll());
        }
    }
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
    if (QFileInfo(folder).isDir()) return folder;
    QDir().mkpath(base);
    QLockFile lock(base + u'/' + program.fileName() + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock()) throw std::runtime_error("cannot lock the test databases");
    if (QFileInfo(folder).isDir()) return folder;  // another test process made them meanwhile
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
        db::setSqliteDiskSyncs(syncs);
        throw;
    }
    db::setSqliteDiskSyncs(syncs);
    if (QDir().rename(making.path(), folder))
        making.setAutoRemove(false);
    else if (!QFileInfo(folder).isDir())
        throw std::runtime_error("cannot keep the test databases");
    // Those of earlier builds go, once no test of theirs can still be copying them.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-600);
    for (const QFileInfo& f :
         QDir(base).entryInfoList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (f.absoluteFilePath() != folder && f.lastModified() < old)
            QDir(f.absoluteFilePath()).removeRecursively();
    return folder;
}

QString templateFor(const QString& schemaRole) {
    static const QString folder = makeTemplates();
    return folder + u'/' + schemaRole + QStringLiteral(".db");
}

}  // namespace

QString TestSite::configFolder() const {
    return m_dir.path() + QStringLiteral("/Common Files/Microsoft Shared/VORero16");
}

QString TestSite::databasePath(Role r) const {
    return configFolder() + QStringLiteral("/db/") + databaseName(r) + QStringLiteral(".db");
}

TestSite::TestSite(DiskSyncs syncs) {
    if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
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
    m_oldProgramFiles = qgetenv("PROGRAMFILES");
    qputenv("PROGRAMFILES", m_dir.path().toUtf8());

    using namespace SysVoz;
    resetGlobals();
    SysControl::sc_ForgetParkedRows();
    sConnector = QStringLiteral("SQLite");
    sCnfFolder = configFolder();
    sCmnHost = sLocDBHost = sRemDBHost = sLocVPNHost = sRemVPNHost = QStringLiteral("db");
    sCmnDBName = databaseName(Role::Common);
    sLocDBDBase = databaseName(Role::Branch);
    sRemDBDBase = databaseName(Role::HQ);
    sLocVPNDBase = databaseName(Role::BranchVPN);
    sRemVPNDBase = databaseName(Role::HQVPN);
    sCO = sShareCO = QString::fromLatin1(kCO);
    sBranch = sShareBranch = sShareSTK = sShareDEB = sShareCRD = QString::fromLatin1(kBranch);
    sShareGLG = sSharePUR = sShareVIP = QString::fromLatin1(kBranch);
    sMacAddress = QStringLiteral("00-11-22-33-44-55");
    sMachineName = QStringLiteral("BRANCHPC");
    sRunInterval0 = 1;
    sStartTime = QStringLiteral("00:00:00");
    sEndTime = QStringLiteral("23:59:59");
    sExePath = m_dir.path() + u'/';
    sExeName = QStringLiteral("vorDirodeDaz");

    writeConfig(QStringLiteral("[Common]\nHost=db\nUser=\nPswd=\nDBName=%1\n[Local]\n[Till]"
                               "\nConnector=SQLite\nCompany=01\n Branch=002\n")
                    .arg(databaseName(Role::Common)));
    setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0)));
    vData = &data;
    ui::setReporter(&reporter);
}

TestSite::~TestSite() {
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

QString TestSite::scalar(Role r, const QString& sql) {
    const db::DbResult res = query(r, sql);
    if (res.rows.isEmpty() || res.columns.isEmpty()) return {};
    db::DbField f(res.columns[0].name, res.rows[0][0], res.columns[0].plainText);
    return f.asString();
}

QStringList TestSite::rows(Role r, const QString& sql) {
    QStringList out;
    for (const auto& row : query(r, sql).rows) {
        QStringList parts;
        for (const auto& v : row) parts << db::DbField({}, v, false).asString();
        out << parts.join(u'|');
    }
    return out;
}

int TestSite::count(Role r, const QString& table, const QString& where) {
    return scalar(r, QStringLiteral("SELECT COUNT(*) FROM ") + table +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

qint64 TestSite::addTrigger(const QString& txTp, const QMap<QString, QString>& fields) {
    auto q = [](const QString& v) {
        return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
    };
    QStringList cols = {QStringLiteral("Status"), QStringLiteral("CO"), QStringLiteral("Branch"),
                        QStringLiteral("TxTp")};
    QStringList vals = {q(QStringLiteral("0")), q(QString::fromLatin1(kCO)),
                        q(QString::fromLatin1(kBranch)), q(txTp)};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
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
    return scalar(Role::HQ, QStringLiteral("SELECT MAX(RecID) FROM SvrTrig")).toLongLong();
}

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

void TestSite::runQueue() {
    if (count(Role::Branch, QStringLiteral("SysBRShare")) == 0)
        exec(Role::Branch,
             QStringLiteral(
                 "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
                 "VALUES ('%1','%2','%2','%2','%2','%2','%2','%2')")
                 .arg(QString::fromLatin1(kCO), QString::fromLatin1(kBranch)));
    data.Connect_Branch_Vorelan();
    data.Connect_HQ_Vorelan();
    SysControl::sc_ReadTriggers();
    data.CloseALLDatabases(QStringLiteral("N"));
}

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

void TestSite::writeConfig(const QString& text) {
    QFile f(configFolder() + QStringLiteral("/VORero16.cnf"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write config");
    f.write(text.toUtf8());
}

void TestSite::setNow(const QDateTime& t) { host::setFixedNow(t); }

}  // namespace testsupport
