/*
 * Checks the connection side of the data module through return values, global settings and the
 * shared log: the text of a SQL Server connect string, the log lines around connecting and
 * closing, and the error raised for a missing database. The tests that connect build their own
 * TestSite, change the globals they need and then read logLines(). They find lines by counting
 * from the end or from a size noted beforehand, so a routine that logs one line more or less
 * shifts what is compared.
 */
#include <gtest/gtest.h>

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "support/TestSite.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

TEST(ConnectString, HostedMarkerAddsEncryption) {
    resetGlobals();
    const QString base =
        "Provider Name=SQL Server;Server=%1;Database=D;User ID=u;Password=p;Login Prompt=False;";
    const QString enc =
        "Encrypt=True;TrustServerCertificate=False;MultiSubnetFailover=True;Authentication="
        "SqlPassword;";
    sHostedSvcMarker = "database.hosted.net";
    // The provider argument does not show up in the expected text, which names SQL Server here
    // just as it does for an empty provider.
    EXPECT_EQ(sg_BuildConnectString("x.database.hosted.net", "D", "u", "p", "SQLOLEDB.1", false),
              base.arg("x.database.hosted.net") + enc);
    // A host that differs from the marker in letter case gets no encryption part.
    EXPECT_EQ(sg_BuildConnectString("x.DATABASE.hosted.net", "D", "u", "p", "", false),
              base.arg("x.DATABASE.hosted.net"));
    // The last argument set to true adds the encryption part although this host does not contain
    // the marker.
    EXPECT_EQ(sg_BuildConnectString("plain", "D", "u", "p", "", true), base.arg("plain") + enc);
    sHostedSvcMarker.clear();  // an empty marker never matches
    EXPECT_EQ(sg_BuildConnectString("plain", "D", "u", "p", "", false), base.arg("plain"));
}

TEST(Connections, LogLinesAndReconnect) {
    TestSite site;
    EXPECT_TRUE(site.data.Connect_Branch_Vorelan());
    EXPECT_TRUE(site.data.Connect_Branch_Vorelan());  // a second call reconnects
    EXPECT_TRUE(site.data.Vorelan.connected());
    const QStringList& log = logLines();
    // Guards the size() - 3 index below, which would be out of range on a shorter log.
    ASSERT_GE(log.size(), 3);
    EXPECT_TRUE(
        log[log.size() - 3].endsWith("Connecting to Branch VORELAN Database: [db] VORBranch..."));
    EXPECT_TRUE(log[log.size() - 2].endsWith("Connected to : [db] VORBranch..."));
    EXPECT_TRUE(log.last().endsWith("]  "));  // a line holding one blank
    EXPECT_TRUE(site.data.ConnectToPosDailyStats());
    EXPECT_TRUE(logLines()[logLines().size() - 2].endsWith("Connected to : [db] VORBranch..."));
}

TEST(Connections, FailureNamesRoutineAndDatabaseButNoLogin) {
    TestSite site;
    sLocDBDBase = "NoSuchBranch";
    sLocDBUser = "branchuser";
    sLocDBPswd = "s3cret";
    try {
        site.data.Connect_Branch_Vorelan();
        FAIL() << "connected to a missing database";
    } catch (const db::EDatabaseError& e) {
        EXPECT_TRUE(
            e.message().startsWith("DataUMod.Connect_Branch_Vorelan - Failed to connect to "
                                   "database [NoSuchBranch]. Reason: "))
            << e.message().toStdString();
    }
    // The expected entry ends after the database name, so user and password stay out of the error
    // list.
    EXPECT_EQ(ErrorList.last(), "Provider Name=SQL Server;Server=db;Database=NoSuchBranch;");
    for (const QString& l : logLines() + ErrorList) EXPECT_FALSE(l.contains("s3cret"));
    // A failed connect must not leave a new, empty database file behind, or the next attempt would
    // succeed against it.
    EXPECT_FALSE(QFile::exists(site.configFolder() + "/db/NoSuchBranch.db"));
}

TEST(Connections, HqVpnWithoutServerIsFalse) {
    TestSite site;
    // A server name of blanks counts as no server, and the result is false rather than an
    // exception.
    sRemVPNHost = "  ";
    EXPECT_FALSE(site.data.Connect_HQ_VPN());
    EXPECT_FALSE(site.data.RemoteVPN.connected());
}

TEST(Connections, CloseAllLogsOnlyForUpperY) {
    TestSite site;
    site.data.Connect_Branch_Vorelan();
    site.data.Connect_HQ_Vorelan();
    // The flag is case-sensitive: "y" closes as quietly as "N".
    for (const char* flag : {"N", "y"}) {
        const int before = logLines().size();
        site.data.CloseALLDatabases(flag);
        EXPECT_EQ(logLines().size(), before) << flag;
    }
    EXPECT_FALSE(site.data.Vorelan.connected());
    EXPECT_FALSE(site.data.RemoteDB.connected());
    const int before = logLines().size();
    site.data.CloseALLDatabases("Y");
    // Three lines are logged even though both connections were already closed by the loop above.
    ASSERT_EQ(logLines().size(), before + 3);
    EXPECT_TRUE(logLines()[before + 1].endsWith("Disconnecting from : VORBranch and VORHQ"));
}
