// The record of applied trigger rows through the ODBC engine, on a real server: the statements
// that SQL Server gets, run as they stand on the PostgreSQL stand-in.
#include <gtest/gtest.h>

#include <memory>

#include "data/SvrTrigApplied.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/db/OdbcSupport.h"
#include "platform/host/Clock.h"
#include "support/PostgresServer.h"

using testsupport::PostgresServer;

namespace {

class OdbcPostgresApplied : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        qputenv(db::kOdbcDriverVariable, PostgresServer::driverLibrary().toUtf8());
        s_server = new PostgresServer;
        ASSERT_TRUE(s_server->start()) << s_server->error().toStdString();
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_server && s_server->running());
        const db::ConnectSettings s = s_server->settings();
        branch = std::make_unique<db::DbConnection>(QStringLiteral("Vorelan"));
        branch->setConnector(QStringLiteral("SQLOLEDB.1"));
        branch->setConnectString("Provider Name=SQL Server;Server=" + s.server + ";Database=" +
                                 s.database + ";User ID=" + s.user + ";Login Prompt=False;");
        branch->connect();
        branch->execute(QStringLiteral("DROP TABLE IF EXISTS SvrTrigApplied"));
        host::setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0)));
        SvrTrigApplied::sta_ForgetPurge();
    }
    int records() {
        db::DbQuery q(branch.get());
        q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) AS N FROM SvrTrigApplied")};
        q.open();
        return int(q.fieldByName(QStringLiteral("N")).asInteger());
    }
    static PostgresServer* s_server;
    std::unique_ptr<db::DbConnection> branch;
};
PostgresServer* OdbcPostgresApplied::s_server = nullptr;

}  // namespace

TEST_F(OdbcPostgresApplied, TheRecordIsCreatedOnceWrittenReadAndRemovedWithTheServersStatements) {
    SvrTrigApplied::sta_EnsureTable(*branch);
    SvrTrigApplied::sta_EnsureTable(*branch);  // there already: left as it is
    EXPECT_EQ(records(), 0);

    SvrTrigApplied::Applied a;
    a.recId = 41;
    a.txTp = QStringLiteral("STKIBA");
    a.createDate = QStringLiteral("2026/12/14");
    a.createTime = QStringLiteral("09:15:00");
    a.status = QStringLiteral("9");
    a.message = QStringLiteral("it's done ; really");
    branch->execute(SvrTrigApplied::sta_InsertStatement(a));
    a.recId = 42;
    a.message = QStringLiteral("x").repeated(250);  // cut to the column
    branch->execute(SvrTrigApplied::sta_InsertStatement(a));
    a.txTp = QStringLiteral("STKMS");  // the RecID given to another row: its record is replaced
    branch->execute(SvrTrigApplied::sta_InsertStatement(a, true));

    const QHash<qint64, SvrTrigApplied::Applied> found =
        SvrTrigApplied::sta_Find(*branch, {40, 41, 42});
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.value(41).message, "it's done ; really");
    EXPECT_EQ(found.value(41).createDate, "2026/12/14");
    EXPECT_EQ(found.value(41).createTime, "09:15:00");
    EXPECT_EQ(found.value(42).txTp, "STKMS");
    EXPECT_EQ(found.value(42).message.size(), 200);

    branch->execute(
        QStringLiteral("UPDATE SvrTrigApplied SET AppliedDate = '2026/11/01' WHERE RecID = 41"));
    const QString purge = SvrTrigApplied::sta_PurgeStatement(QStringLiteral("2026/12/15"));
    ASSERT_FALSE(purge.isEmpty());
    branch->execute(purge);
    EXPECT_EQ(records(), 1);
    EXPECT_TRUE(SvrTrigApplied::sta_PurgeStatement(QStringLiteral("2026/12/15")).isEmpty());
}
