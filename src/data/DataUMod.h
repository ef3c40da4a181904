#pragma once

#include <QString>

#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"

// The data module: the six connections of the server and their shared queries.
class TvData {
  public:
    TvData();

    db::DbConnection Vorelan{QStringLiteral("Vorelan")};  // branch database
    db::DbQuery vUpdSQL{&Vorelan, QStringLiteral("vUpdSQL")};
    db::DbQuery vLoadQuery2{&Vorelan, QStringLiteral("vLoadQuery2")};
    db::DbQuery vLoadQuery1{&Vorelan, QStringLiteral("vLoadQuery1")};
    db::DbQuery vQuery1{&Vorelan, QStringLiteral("vQuery1")};
    db::DbQuery vQuery2{&Vorelan, QStringLiteral("vQuery2")};
    db::DbQuery vQuery3{&Vorelan, QStringLiteral("vQuery3")};
    db::DbQuery vQuery4{&Vorelan, QStringLiteral("vQuery4")};
    db::DbQuery vQuery5{&Vorelan, QStringLiteral("vQuery5")};
    db::DbQuery vQuery6{&Vorelan, QStringLiteral("vQuery6")};
    db::DbQuery vQuery7{&Vorelan, QStringLiteral("vQuery7")};
    db::DbQuery vQuery8{&Vorelan, QStringLiteral("vQuery8")};
    db::DbQuery vQuery9{&Vorelan, QStringLiteral("vQuery9")};
    db::DbQuery vQuery10{&Vorelan, QStringLiteral("vQuery10")};
    db::DbQuery vBulkSQL{&Vorelan, QStringLiteral("vBulkSQL")};
    db::DbQuery vQryImages{&Vorelan, QStringLiteral("vQryImages")};
    db::DbQuery vQuery11{&Vorelan, QStringLiteral("vQuery11")};
    db::DbQuery vQuery12{&Vorelan, QStringLiteral("vQuery12")};

    db::DbConnection VPN{QStringLiteral("VPN")};  // branch VPN (PIN) database
    db::DbQuery vpnUpdSQL{&VPN, QStringLiteral("vpnUpdSQL")};
    db::DbQuery vpnQuery1{&VPN, QStringLiteral("vpnQuery1")};
    db::DbQuery vpnQuery2{&VPN, QStringLiteral("vpnQuery2")};
    db::DbQuery vpnQuery3{&VPN, QStringLiteral("vpnQuery3")};

    db::DbConnection RemoteDB{QStringLiteral("RemoteDB")};  // head-office database
    db::DbQuery rUpdTrig{&RemoteDB, QStringLiteral("rUpdTrig")};
    db::DbQuery rQryTrig{&RemoteDB, QStringLiteral("rQryTrig")};
    db::DbQuery rQuery1{&RemoteDB, QStringLiteral("rQuery1")};
    db::DbQuery rQuery2{&RemoteDB, QStringLiteral("rQuery2")};
    db::DbQuery rQuery3{&RemoteDB, QStringLiteral("rQuery3")};
    db::DbQuery rQuery4{&RemoteDB, QStringLiteral("rQuery4")};
    db::DbQuery rQuery5{&RemoteDB, QStringLiteral("rQuery5")};
    db::DbQuery rQuery6{&RemoteDB, QStringLiteral("rQuery6")};
    db::DbQuery rQuery7{&RemoteDB, QStringLiteral("rQuery7")};
    db::DbQuery rQuery8{&RemoteDB, QStringLiteral("rQuery8")};
    db::DbQuery rQuery9{&RemoteDB, QStringLiteral("rQuery9")};
    db::DbQuery rQuery10{&RemoteDB, QStringLiteral("rQuery10")};
    db::DbQuery rQuery11{&RemoteDB, QStringLiteral("rQuery11")};
    db::DbQuery rQuery12{&RemoteDB, QStringLiteral("rQuery12")};

    db::DbConnection RemoteVPN{QStringLiteral("RemoteVPN")};  // head-office VPN database
    db::DbQuery remVPNUpdSQL{&RemoteVPN, QStringLiteral("remVPNUpdSQL")};
    db::DbQuery remVPNQuery1{&RemoteVPN, QStringLiteral("remVPNQuery1")};
    db::DbQuery remVPNQuery2{&RemoteVPN, QStringLiteral("remVPNQuery2")};
    db::DbQuery remVPNQuery3{&RemoteVPN, QStringLiteral("remVPNQuery3")};

    db::DbConnection VorelanCommon{QStringLiteral("VorelanCommon")};  // common settings database
    db::DbQuery cmnUpdSQL{&VorelanCommon, QStringLiteral("cmnUpdSQL")};
    db::DbQuery cmnQuery1{&VorelanCommon, QStringLiteral("cmnQuery1")};
    db::DbQuery cmnQuery2{&VorelanCommon, QStringLiteral("cmnQuery2")};
    db::DbQuery cmnQuery3{&VorelanCommon, QStringLiteral("cmnQuery3")};

    db::DbConnection PosDailyStats{
        QStringLiteral("PosDailyStats")};  // branch again, for statistics
    db::DbQuery posdsUPDSQL{&PosDailyStats, QStringLiteral("posdsUPDSQL")};
    db::DbQuery posdsLoadQuery1{&PosDailyStats, QStringLiteral("posdsLoadQuery1")};
    db::DbQuery posdsQuery1{&PosDailyStats, QStringLiteral("posdsQuery1")};

    db::DbQuery rQryImages{&RemoteDB, QStringLiteral("rQryImages")};

    // Each returns true or throws db::EDatabaseError with the failure text.
    bool Connect_Common();
    bool Connect_Branch_Vorelan();
    // Once the branch lock is held on `locked` (a connection to the branch file): the server's
    // own tables brought to this version's layout, what it tells logged, a table that failed
    // also shown and collected with what to do.
    void UpgradeBranchLayout(db::DbConnection& locked);
    bool Connect_Branch_VPN();
    bool Connect_HQ_Vorelan();
    bool Connect_HQ_VPN();  // false when no head-office VPN server is set
    bool ConnectToPosDailyStats();
    bool CloseALLDatabases(const QString& xDisplay);
};

extern TvData* vData;

QString sg_BuildConnectString(const QString& Server, const QString& Database, const QString& UserID,
                              const QString& Password, const QString& Connector, bool Encrypt);
