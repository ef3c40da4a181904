#include "data/DataUMod.h"

#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"

using namespace SysVoz;

TvData* vData = nullptr;

TvData::TvData() = default;

QString sg_BuildConnectString(const QString& Server, const QString& Database, const QString& UserID,
                              const QString& Password, const QString& /*Connector*/, bool Encrypt) {
    QString cs = QStringLiteral("Provider Name=SQL Server;Server=") + Server + QStringLiteral(";") +
                 QStringLiteral("Database=") + Database + QStringLiteral(";") +
                 QStringLiteral("User ID=") + UserID + QStringLiteral(";") +
                 QStringLiteral("Password=") + Password + QStringLiteral(";") +
                 QStringLiteral("Login Prompt=False;");
    const bool hosted =
        !sHostedSvcMarker.isEmpty() && Server.contains(sHostedSvcMarker, Qt::CaseSensitive);
    if (Encrypt || hosted)
        cs += QStringLiteral("Encrypt=True;") + QStringLiteral("TrustServerCertificate=False;") +
              QStringLiteral("MultiSubnetFailover=True;") +
              QStringLiteral("Authentication=SqlPassword;");
    return cs;
}

namespace {

bool connectOne(db::DbConnection& c, const QString& logName, const QString& routine,
                const QString& server, const QString& database, const QString& user,
                const QString& password, bool ownLayout = false) {
    sg_WriteLog(logName + server + QStringLiteral("] ") + database + QStringLiteral("..."));
    if (c.connected()) c.disconnect();
    c.setConnector(sConnector);
    c.setBaseFolder(sCnfFolder);
    c.setOwnLayout(ownLayout);
    c.setConnectString(sg_BuildConnectString(server, database, user, password, sConnector, false));
    try {
        c.connect();
    } catch (const db::EDatabaseError& e) {
        // The collected errors name the server and database, never the login.
        sg_CollectError(QStringLiteral("Provider Name=SQL Server;Server=") + server +
                        QStringLiteral(";") + QStringLiteral("Database=") + database +
                        QStringLiteral(";"));
        const QString failed =
            QStringLiteral("%1.%2 - Failed to connect to database [%3]. Reason: %4")
                .arg(QStringLiteral("DataUMod"), routine, database, e.message());
        // A second name of the file stays one, and whose fault it was goes with the message:
        // only an operator can mend either (the exit status).
        if (dynamic_cast<const db::ESecondName*>(&e)) throw db::ESecondName(failed);
        throw db::EDatabaseError(failed, e.sqlState(), e.nativeError(), e.fault());
    }
    sg_WriteLog(QStringLiteral("Connected to : [") + server + QStringLiteral("] ") + database +
                QStringLiteral("..."));
    sg_WriteLog(QStringLiteral(" "));
    return true;
}

}  // namespace

void TvData::UpgradeBranchLayout(db::DbConnection& locked) {
    const db::LayoutReport report = locked.upgradeLayout();
    for (const QString& note : report.notes) sg_WriteLog(note);
    // The server goes on: the table keeps its earlier layout until an operator mends it.
    for (const QString& failed : report.failed) sg_PostError(failed);
}

bool TvData::Connect_Common() {
    return connectOne(VorelanCommon, QStringLiteral("Connecting to Common Database: ["),
                      QStringLiteral("Connect_Common"), sCmnHost, sCmnDBName, sCmnUser, sCmnPswd);
}

bool TvData::Connect_Branch_Vorelan() {
    return connectOne(Vorelan, QStringLiteral("Connecting to Branch VORELAN Database: ["),
                      QStringLiteral("Connect_Branch_Vorelan"), sLocDBHost, sLocDBDBase, sLocDBUser,
                      sLocDBPswd, true);
}

bool TvData::Connect_Branch_VPN() {
    return connectOne(VPN, QStringLiteral("Connecting to Branch VPN Database: ["),
                      QStringLiteral("Connect_Branch_VPN"), sLocVPNHost, sLocVPNDBase, sLocVPNUser,
                      sLocVPNPswd);
}

bool TvData::Connect_HQ_Vorelan() {
    return connectOne(RemoteDB, QStringLiteral("Connecting to HQ Vorelan Database: ["),
                      QStringLiteral("Connect_HQ_Vorelan"), sRemDBHost, sRemDBDBase, sRemDBUser,
                      sRemDBPswd);
}

bool TvData::Connect_HQ_VPN() {
    if (sg_Trim(sRemVPNHost).isEmpty()) {
        sg_WriteLog(QStringLiteral("Connecting to HQ VPN Database: [") + sRemVPNHost +
                    QStringLiteral("] ") + sRemVPNDBase + QStringLiteral("..."));
        return false;
    }
    return connectOne(RemoteVPN, QStringLiteral("Connecting to HQ VPN Database: ["),
                      QStringLiteral("Connect_HQ_VPN"), sRemVPNHost, sRemVPNDBase, sRemVPNUser,
                      sRemVPNPswd);
}

bool TvData::ConnectToPosDailyStats() {
    return connectOne(PosDailyStats, QStringLiteral("Connecting to PosDailyStats Database: ["),
                      QStringLiteral("ConnectToPosDailyStats"), sLocDBHost, sLocDBDBase, sLocDBUser,
                      sLocDBPswd);
}

bool TvData::CloseALLDatabases(const QString& xDisplay) {
    if (xDisplay == QLatin1String("Y")) {
        sg_WriteLog(QStringLiteral(" "));
        sg_WriteLog(QStringLiteral("Disconnecting from : ") + sLocDBDBase +
                    QStringLiteral(" and ") + sRemDBDBase);
        sg_WriteLog(QStringLiteral(" "));
    }
    for (db::DbConnection* c :
         {&Vorelan, &VPN, &RemoteDB, &RemoteVPN, &VorelanCommon, &PosDailyStats})
        c->disconnect();
    return true;
}
