#include "app/ZULK000Config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <climits>
#include <functional>

#include "app/AppControl.h"
#include "app/IniFile.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "platform/db/DbError.h"
#include "platform/host/Clock.h"
#include "platform/host/Host.h"
#include "platform/ui/Reporter.h"
#include "triggers/SysControl.h"

using namespace SysVoz;

namespace ZULK000Config {
namespace {

QString quoted(const QString& v) { return SqlValues::quote(v); }

// Reads the lines and hands the rows to `use`, the query closed after. A failed read, or an
// error of `use` (a value it cannot read), closes the query and shows the text, a carriage
// return and the error: false.
bool readShown(db::DbQuery& q, const QStringList& lines, void (*show)(const QString&),
               const QString& failText, const std::function<void()>& use) {
    QString error;
    try {
        const TableCopy::ReadResult r = TableCopy::readRows(q, lines);
        if (!r.failed()) {
            use();
            q.close();
            return true;
        }
        error = r.message;
    } catch (const std::exception& e) {
        error = db::messageOf(e);
    }
    q.close();
    show(failText + QStringLiteral("\r") + error);
    return false;
}

QString text(const db::DbQuery& q, const char* column) {
    return q.fieldByName(QString::fromLatin1(column)).asString();
}

// A whole number of the service row within the range the server can use.
int wholeNumber(const db::DbQuery& q, const char* column, qint64 lo, qint64 hi) {
    const QString name = QString::fromLatin1(column);
    const qint64 v = q.fieldByName(name).asInteger();
    if (v < lo || v > hi)
        throw db::EConvertError(
            name, QStringLiteral("'%1' is out of range for field '%2'").arg(v).arg(name));
    return int(v);
}

// "HH:mm:ss", two digits each, 24-hour: the only form whose text compares as the time it is.
bool timeOfDay(const QString& v) {
    static const QRegularExpression form(
        QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
    return form.match(v).hasMatch();
}

// Seconds that still fit a timer interval in milliseconds.
constexpr qint64 kMaxIntervalSecs = INT_MAX / 1000;

// Digits separated by single dots, as numbers without their leading zeros.
std::optional<QStringList> versionParts(const QString& v) {
    if (v.isEmpty()) return std::nullopt;
    QStringList parts = v.split(u'.');
    for (QString& p : parts) {
        if (p.isEmpty()) return std::nullopt;
        for (QChar c : p)
            if (c < u'0' || c > u'9') return std::nullopt;
        while (p.size() > 1 && p.startsWith(u'0')) p.remove(0, 1);
    }
    return parts;
}

int compareNumberTexts(const QString& a, const QString& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The VPN row of a settings row; false when the read failed (message shown).
bool readVpn(int mainRecID, QString& connector, QString& host, QString& database, QString& user,
             QString& password, const QString& errorPrefix) {
    db::DbQuery& q = vData->cmnQuery2;
    return readShown(q,
                     {QStringLiteral("SELECT * FROM vcSubDatabases WITH (NOLOCK) "),
                      QStringLiteral(" WHERE [MainRecID] = ") + quoted(QString::number(mainRecID)),
                      QStringLiteral(" AND [ModCode] = ") + quoted(QStringLiteral("VPN"))},
                     sg_ShowCollected, errorPrefix, [&] {
                         if (q.recordCount() == 0) return;
                         const QString c = text(q, "DBConnector"), h = text(q, "DBHost"),
                                       d = text(q, "DBDBase"), u = text(q, "DBUser"),
                                       p = text(q, "DBPswd");
                         connector = c;
                         host = h;
                         database = d;
                         user = u;
                         password = p;
                     });
}

// The RecID of the settings row of a database: 1 found, 0 not found, -1 read error (shown).
int readSettingsRecID(const QString& database, int& recID, const QString& errorPrefix) {
    db::DbQuery& q = vData->cmnQuery2;
    bool found = false;
    if (!readShown(q,
                   {QStringLiteral("SELECT [RecID] FROM vcSettings WITH (NOLOCK) "),
                    QStringLiteral(" WHERE [DBDBase] = ") + quoted(database)},
                   sg_ShowCollected, errorPrefix, [&] {
                       found = q.recordCount() > 0;
                       if (found) recID = wholeNumber(q, "RecID", INT_MIN, INT_MAX);
                   }))
        return -1;
    return found ? 1 : 0;
}

// A whole number of the configuration file's [Server] section from `lo` up; blank: the default;
// above `hi`: `hi`. A value it cannot take is logged, naming the key, what is wrong, what is used
// and the file `shown`.
int serverWholeNumber(const TIniFile& ini, const char* key, const QString& shown, int lo, int def,
                      int hi = INT_MAX) {
    const QString name = u'[' + QString::fromLatin1(kServerSection) + QStringLiteral("] ") +
                         QString::fromLatin1(key);
    const QString v =
        ini.ReadString(QString::fromLatin1(kServerSection), QString::fromLatin1(key)).trimmed();
    if (v.isEmpty()) return def;
    // Digits beyond the widest integer are still a number above (or below) the range.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    qint64 n = v.toLongLong(&ok);
    if (!ok && digits.match(v).hasMatch()) {
        ok = true;
        n = v.startsWith(u'-') ? LLONG_MIN : LLONG_MAX;
    }
    if (ok && n >= lo && n <= hi) return int(n);
    int used = def;
    QString wrong;
    if (!ok) {
        wrong = u'\'' + v + QStringLiteral("' is not a whole number");
    } else if (n > hi) {
        used = hi;
        wrong = v + QStringLiteral(" above ") + QString::number(hi);
    } else {
        wrong = v + QStringLiteral(" below ") + QString::number(lo);
    }
    sg_WriteLog(QStringLiteral("Branch Server configuration : ") + name + u' ' + wrong +
                QStringLiteral(": ") + QString::number(used) + QStringLiteral(" is used in ") +
                shown);
    return used;
}

QString g_refusal;

// What the connections need of the file and it lacks: "[Common] Host missing", ...; empty when
// nothing. A blank connector keeps the default; the servers and databases cannot be blank.
QStringList lacking(const TIniFile& ini) {
    struct Need {
        const char* section;
        const char* key;
        bool blankServes;
    };
    static constexpr Need needs[] = {
        {"Common", "Host", false}, {"Common", "DBName", false}, {"Till", "Connector", true}};
    QStringList out;
    for (const Need& n : needs) {
        const QString section = QString::fromLatin1(n.section), key = QString::fromLatin1(n.key);
        const QString name = u'[' + section + QStringLiteral("] ") + key;
        if (!ini.KeyExists(section, key))
            out << name + QStringLiteral(" missing");
        else if (!n.blankServes && sg_Trim(ini.ReadString(section, key)).isEmpty())
            out << name + QStringLiteral(" blank");
    }
    return out;
}

}  // namespace

QString sg_LocalConfigRefusal() { return g_refusal; }

void sg_ShowCollected(const QString& message) {
    try {
        sg_PostError(message, true);
    } catch (...) {
    }
}

bool sg_ReadLocalConfig() {
    g_refusal.clear();
    const QString base = host::programFilesFolder();
    if (!QFileInfo(base).isDir()) return false;
    const QString shared = base + QStringLiteral("/Common Files/Microsoft Shared");
    if (!QFileInfo(shared).isDir()) return false;
    const QString folder = shared + QStringLiteral("/VORero16");
    if (!QFileInfo(folder).isDir()) return false;
    const QString path = folder + u'/' + QString::fromLatin1(kConfigFileName);
    const QFileInfo info(path);
    if (!info.exists()) return false;
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    // Something else under the file's name is there, not missing: reading a pipe would wait.
    if (!info.isFile()) {
        g_refusal = QStringLiteral("Branch Server configuration file is ") +
                    (info.isDir() ? QStringLiteral("a folder, not a file : ")
                                  : QStringLiteral("not a plain file : ")) +
                    shown;
        return false;
    }
    QFile file(path);
    const auto unreadable = [&] {
        g_refusal = QStringLiteral("Branch Server configuration file cannot be read : ") + shown +
                    QStringLiteral(" (") + file.errorString() + u')';
        return false;
    };
    if (!file.open(QIODevice::ReadOnly)) return unreadable();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError) return unreadable();
    const std::optional<TIniFile> ini = TIniFile::fromBytes(bytes);
    if (!ini) {
        g_refusal = QStringLiteral("Branch Server configuration file is not text : ") + shown;
        return false;
    }
    if (ini->isBlank()) {
        g_refusal = QStringLiteral("Branch Server configuration file is empty : ") + shown;
        return false;
    }

    auto r = [&](const char* section, const char* key) {
        return ini->ReadString(QString::fromLatin1(section), QString::fromLatin1(key));
    };
    sCmnHost = r("Common", "Host");
    sCmnUser = r("Common", "User");
    sCmnPswd = r("Common", "Pswd");
    sCmnDBName = r("Common", "DBName");
    sHostedSvcMarker = r("Common", kHostedServiceMarkerKey);
    sCnfLocalHost = r("Local", "Host");
    sCnfLocalUser = r("Local", "User");
    sCnfLocalPswd = r("Local", "Pswd");
    sCnfLocalDBName = r("Local", "DBName");
    const QString connector = r("Till", "Connector");
    if (!sg_Trim(connector).isEmpty()) sConnector = connector;
    sTillHost = r("Till", "Host");
    sTillUser = r("Till", "User");
    sTillPswd = r("Till", "Pswd");
    sTillDBName = r("Till", "DBName");
    sShareCO = r("Till", "Company");
    sShareBranch = r("Till", " Branch");
    sCnfFolder = QFileInfo(folder).absoluteFilePath();
    SysControl::sc_SetGroupLimits(
        {serverWholeNumber(*ini, kGroupRowsKey, shown, 1, SysControl::kGroupRowsDefault,
                           SysControl::kQueueRead),
         serverWholeNumber(*ini, kGroupMillisKey, shown, 0, SysControl::kGroupMillisDefault)});
    SvrTrigApplied::sta_RetentionDays =
        serverWholeNumber(*ini, kAppliedDaysKey, shown, 1, SvrTrigApplied::kRetentionDaysDefault);
    if (const QStringList lacks = lacking(*ini); !lacks.isEmpty())
        g_refusal = QStringLiteral("Branch Server configuration : ") +
                    lacks.join(QStringLiteral(", ")) + QStringLiteral(" in ") + shown;
    return true;
}

QString sg_GetProgramVersion() {
    QString v;
    if (host::programVersion(v)) return v;
    ui::showError(QStringLiteral("Get Program Version FAILED"));
    return QStringLiteral("0.0.0");
}

std::optional<int> sg_VersionOrder(const QString& a, const QString& b) {
    const auto pa = versionParts(a), pb = versionParts(b);
    if (!pa || !pb) return std::nullopt;
    const qsizetype n = std::max(pa->size(), pb->size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString x = i < pa->size() ? pa->at(i) : QStringLiteral("0");
        const QString y = i < pb->size() ? pb->at(i) : QStringLiteral("0");
        if (const int c = compareNumberTexts(x, y)) return c;
    }
    return 0;
}

bool sg_CompareVersions(const QString& ProgramVersion, const QString& SystemVersion,
                        const QString& PgmName) {
    const std::optional<int> order = sg_VersionOrder(ProgramVersion, SystemVersion);
    if (!order || *order < 0) return false;
    if (*order == 0) return true;
    sg_AddSQL(QStringLiteral("UPDATE vcVersions SET ") + QStringLiteral("[Version] = ") +
                  quoted(ProgramVersion) + QStringLiteral(",") + QStringLiteral("[LastPCName] = ") +
                  quoted(sMachineName) + QStringLiteral(",") + QStringLiteral("[LastUpd] = ") +
                  quoted(host::now().toString(QStringLiteral("yyyy/MM/dd"))) +
                  QStringLiteral(" WHERE [PgmName] = ") + quoted(PgmName),
              QStringLiteral("NEW"));
    return sg_Exec_COmmonSQL();
}

bool sg_CheckVersion() {
    const qsizetype dot = sExeName.indexOf(u'.');
    const QString pgmName = dot >= 0 ? sExeName.left(dot) : sExeName;
    QString systemVersion = QStringLiteral("0.0.0");
    db::DbQuery& q = vData->cmnQuery1;
    if (!readShown(q,
                   {QStringLiteral("SELECT * FROM vcVersions WITH (NOLOCK)  "),
                    QStringLiteral(" WHERE PgmName = ") + quoted(pgmName)},
                   sg_ShowCollected, QStringLiteral("SQL Error on Table: vcVersions :-"), [&] {
                       if (q.recordCount() > 0) systemVersion = text(q, "Version");
                   }))
        return false;
    sSystemVersion = systemVersion;
    if (!sg_CompareVersions(sProgramVersion, sSystemVersion, pgmName)) {
        ui::showError(QStringLiteral("BRANCH SERVER - Progam Version Mismatch") +
                      QStringLiteral("\r\r") + QStringLiteral("Program Version : ") +
                      sProgramVersion + QStringLiteral("\r\r") +
                      QStringLiteral("System Version : ") + sSystemVersion +
                      QStringLiteral("\r\r") + QStringLiteral("Application Terminating"));
        AppControl::Application_Terminate(AppControl::kStartFailed);
        return false;
    }
    return true;
}

bool GetServiceSettings(int& sMainRecID, QString& sSvrAuto) {
    sMainRecID = 0;
    sLocVPNHost.clear();
    sLocVPNDBase.clear();
    sLocVPNUser.clear();
    sLocVPNPswd.clear();

    // The service row: every value is converted before any global changes.
    {
        struct TextColumn {
            const char* name;
            QString* target;
        };
        const TextColumn columns[] = {{"LocDBConnector", &sLocDBConnector},
                                      {"LocDBHost", &sLocDBHost},
                                      {"LocDBDBase", &sLocDBDBase},
                                      {"LocDBUser", &sLocDBUser},
                                      {"LocDBPswd", &sLocDBPswd},
                                      {"StartTime", &sStartTime},
                                      {"EndTime", &sEndTime},
                                      {"RemDBConnector", &sRemDBConnector},
                                      {"RemDBHost", &sRemDBHost},
                                      {"RemDBDBase", &sRemDBDBase},
                                      {"RemDBUser", &sRemDBUser},
                                      {"RemDBPswd", &sRemDBPswd},
                                      {"AppType", &sAppType},
                                      {"AppName", &sAppName},
                                      {"AppActive", &sAppActive},
                                      {"StoreURL", &sStoreURL},
                                      {"OAuthConsumerKey", &sOAuthConsumerKey},
                                      {"OAuthConsumerSecret", &sOAuthConsumerSecret},
                                      {"FileURL", &sFileURL},
                                      {"FileLocation", &sFileLocation},
                                      {"FTPHost", &sFTPHost},
                                      {"FTPUsername", &sFTPUsername},
                                      {"FTPPassword", &sFTPPassword},
                                      {"DefCO", &sCO},
                                      {"DefBranch", &sBranch},
                                      {"AutoStart", &sSvrAuto}};
        db::DbQuery& q = vData->cmnQuery1;
        bool found = false;
        int run0 = 0, run1 = 0, appID = 0, ftpPort = 0;
        QStringList v;
        if (!readShown(q,
                       {QStringLiteral("SELECT * FROM vcServices WITH (NOLOCK)"),
                        QStringLiteral(" WHERE [Suite] = ") + quoted(sSuite),
                        QStringLiteral(" AND [SvrName] = ") + quoted(sSvrName),
                        QStringLiteral(" AND [DefCO] = ") + quoted(sDefCO),
                        QStringLiteral(" AND [DefBranch] = ") + quoted(sDefBranch)},
                       sg_ShowCollected, QStringLiteral("SQL Error on Table: vsServices :-"), [&] {
                           found = q.recordCount() > 0;
                           if (!found) return;
                           run0 = wholeNumber(q, "RunInterval0", 0, kMaxIntervalSecs);
                           run1 = wholeNumber(q, "RunInterval1", 0, kMaxIntervalSecs);
                           appID = wholeNumber(q, "AppID", INT_MIN, INT_MAX);
                           ftpPort = wholeNumber(q, "FTPPort", INT_MIN, INT_MAX);
                           for (const TextColumn& c : columns) v << text(q, c.name);
                       }))
            return false;
        if (!found) {
            sg_ShowCollected(
                QStringLiteral(
                    "[ZULK000-GetServiceSettings] Branch Settings NOT FOUND on vcServices") +
                QStringLiteral("\r") + QStringLiteral(" Company : ") + sDefCO +
                QStringLiteral(" - Branch: ") + sDefBranch);
            return false;
        }
        // The working hours are compared as text on every tick: a time in another form would
        // pause the server for ever, or let it work at the wrong hours.
        for (qsizetype i = 0; i < v.size(); ++i) {
            const QString name = QString::fromLatin1(columns[i].name);
            if ((name == QLatin1String("StartTime") || name == QLatin1String("EndTime")) &&
                !timeOfDay(v[i])) {
                sg_ShowCollected(
                    QStringLiteral("[ZULK000-GetServiceSettings] %1 '%2' on vcServices "
                                   "is not a time \"HH:mm:ss\" (24-hour, two digits "
                                   "each)")
                        .arg(name, v[i]) +
                    QStringLiteral("\r") + QStringLiteral(" Company : ") + sDefCO +
                    QStringLiteral(" - Branch: ") + sDefBranch);
                return false;
            }
        }
        for (qsizetype i = 0; i < v.size(); ++i) *columns[i].target = v[i];
        sRunInterval0 = run0;
        sRunInterval1 = run1;
        sAppID = appID;
        sFTPPort = ftpPort;
    }

    // The branch database's settings row and its VPN database.
    const int branch = readSettingsRecID(sLocDBDBase, sMainRecID,
                                         QStringLiteral("SQL Error on Table: vcSettings :-"));
    if (branch < 0) return false;
    if (branch == 0) {
        sg_ShowCollected(
            QStringLiteral("[ZULK000-GetServiceSettings] Database Settings NOT FOUND for : ") +
            sLocDBDBase);
        return false;
    }
    // A failed read of the branch VPN settings is shown; the head-office settings are still
    // checked, so a missing head-office row cannot slip through.
    readVpn(sMainRecID, sLocVPNConnector, sLocVPNHost, sLocVPNDBase, sLocVPNUser, sLocVPNPswd,
            QStringLiteral("SQL Error on Table: vcSettings :-"));

    // The head-office database's settings row and its VPN database.
    const QString hqError =
        QStringLiteral("[ZULK000-GetServiceSettings] SQL Error on Table: vcSettings :-");
    const int hq = readSettingsRecID(sRemDBDBase, sMainRecID, hqError);
    if (hq < 0) return false;
    if (hq == 0) {
        sg_ShowCollected(QStringLiteral(
            "[ZULK000-GetServiceSettings] HQ Remote Settings NOT FOUND Common vcSettngs"));
        return false;
    }
    readVpn(sMainRecID, sRemVPNConnector, sRemVPNHost, sRemVPNDBase, sRemVPNUser, sRemVPNPswd,
            hqError);
    return true;
}

bool sg_GetBranchInfo() {
    sShareDEB = sShareSTK = sShareCRD = sBranch;
    sBrName.clear();
    db::DbQuery& q = vData->vQuery1;
    const QString where1 = QStringLiteral(" WHERE [CO] = ") + quoted(sCO);
    const QString where2 = QStringLiteral(" AND [Branch] = ") + quoted(sBranch);
    if (!readShown(q, {QStringLiteral("SELECT * FROM SysBranch WITH (NOLOCK) "), where1, where2},
                   ui::showWarning, QStringLiteral("SQL Error on Table: SysBranch"), [&] {
                       if (q.recordCount() == 0) return;
                       const QString name = text(q, "BrName"), online = text(q, "Online");
                       sBrName = name;
                       sOnline = online;
                   }))
        return false;
    return readShown(q, {QStringLiteral("SELECT * FROM SysBRShare WITH (NOLOCK) "), where1, where2},
                     ui::showWarning, QStringLiteral("SQL Error on Table: SYSBRSHARE"), [&] {
                         if (q.recordCount() == 0) return;
                         const QString stk = text(q, "SHSTK"), deb = text(q, "SHDEB"),
                                       crd = text(q, "SHCRD");
                         sShareSTK = stk;
                         sShareDEB = deb;
                         sShareCRD = crd;
                     });
}

}  // namespace ZULK000Config
