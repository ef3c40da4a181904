// A trigger row whose entry runs several handlers in turn is all or nothing through the ODBC
// engine too, on a real server: when a later handler fails, the earlier ones' change goes back.
#include <gtest/gtest.h>

#include <ostream>

#include "data/SysVoz.h"
#include "platform/db/OdbcEngine.h"
#include "support/GroupRows.h"
#include "support/PostgresServer.h"
#include "support/PostgresSite.h"

using testsupport::PostgresServer;
using testsupport::PostgresSite;
using testsupport::Role;

namespace {

// The server ends the whole transaction at an error, as SQL Server does under XACT_ABORT: the
// stand-in rolls back just before the statement that fails.
struct EndsTheTransactionAt {
    explicit EndsTheTransactionAt(QString marker) {
        db::setOdbcCommandRewriter([marker = std::move(marker)](const QString& sql) {
            const QString pg = testsupport::postgresFromTransactSql(sql);
            return sql.contains(marker) ? QStringLiteral("ROLLBACK ;\n") + pg : pg;
        });
    }
    ~EndsTheTransactionAt() { db::setOdbcCommandRewriter(testsupport::postgresFromTransactSql); }
};

struct QueueCase {
    const char* name;
    int groupRows;
    bool serverEndsTheTransaction;
};
void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

class OdbcPostgresRowWhole : public ::testing::TestWithParam<QueueCase> {
  protected:
    static void SetUpTestSuite() {
        s_server = &testsupport::sharedPostgresServer();
        ASSERT_TRUE(s_server->running()) << s_server->error().toStdString();
    }
    void SetUp() override {
        ASSERT_TRUE(s_server && s_server->running());
        m_site = std::make_unique<PostgresSite>(*s_server);
    }
    void TearDown() override { m_site.reset(); }
    PostgresSite& site() { return *m_site; }
    static PostgresServer* s_server;
    std::unique_ptr<PostgresSite> m_site;
};
PostgresServer* OdbcPostgresRowWhole::s_server = nullptr;

QMap<QString, QString> account(const QString& code) {
    return {{"CO", "01"},
            {"Branch", testsupport::TestSite::kShareDEB},
            {"Account", code},
            {"Name", "Name of " + code}};
}
QMap<QString, QString> contact(const QString& title) {
    return {{"CO", "01"},
            {"Branch", testsupport::TestSite::kShareDEB},
            {"Account", "ACC1"},
            {"Title", title},
            {"Name", title + " name"}};
}

}  // namespace

// Archiving account ACC1 and refreshing its contacts, the branch refusing the new contact: the
// account is not archived and no archive audit row is written; account ACC2's row before it in
// the queue is applied once.
TEST_P(OdbcPostgresRowWhole, AnAccountArchivedAndItsContactsRefusedKeepsNeither) {
    const QueueCase& c = GetParam();
    site().insertRow(Role::Branch, "DEBMaster", account("ACC1"));
    site().insertRow(Role::Branch, "DEBContacts", contact("Mr"));
    site().insertRow(Role::Branch, "DEBTxan",
                     {{"CO", "01"},
                      {"Branch", testsupport::TestSite::kShareDEB},
                      {"Account", "ACC1"},
                      {"TxTp", "DEBJ"}});
    site().insertRow(Role::HQ, "DEBContacts", contact("Mrs"));
    site().insertRow(Role::HQ, "DEBMaster", account("ACC2"));
    site().exec(Role::Branch,
                "ALTER TABLE DEBContacts ADD CONSTRAINT no_mrs CHECK (Title <> 'Mrs')");
    const qint64 other = site().addTrigger("DEBMS", {{"Account", "ACC2"}});
    const qint64 archive = site().addTrigger("DEBMSD", {{"Account", "ACC1"}});
    const GroupRowsFor limits(c.groupRows);
    if (c.serverEndsTheTransaction) {
        const EndsTheTransactionAt server("'Mrs name'");
        site().runQueue();
    } else {
        site().runQueue();
    }

    EXPECT_EQ(site().triggerStatus(archive), "2");
    EXPECT_TRUE(site().triggerMessage(archive).contains("no_mrs"))
        << site().triggerMessage(archive).toStdString();
    EXPECT_EQ(site().count(Role::Branch, "DEBMaster", "Account = 'ACC1' AND Status = 'X'"), 0);
    EXPECT_EQ(site().count(Role::Branch, "SYSAUDIT", "Account = 'ACC1'"), 0);
    EXPECT_EQ(site().count(Role::Branch, "DEBContacts", "Title = 'Mr'"), 1);
    EXPECT_EQ(site().count(Role::Branch, "SvrTrigApplied", QString("RecID = %1").arg(archive)), 0);

    EXPECT_EQ(site().triggerStatus(other), "9") << site().triggerMessage(other).toStdString();
    EXPECT_EQ(site().count(Role::Branch, "DEBMaster", "Account = 'ACC2'"), 1);
    EXPECT_EQ(site().count(Role::Branch, "SYSAUDIT", "Account = 'ACC2'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Queues, OdbcPostgresRowWhole,
                         ::testing::Values(QueueCase{"EachRowItsOwnGroup", 1, false},
                                           QueueCase{"OneGroup", 50, false},
                                           QueueCase{"OneGroupTheServerEnds", 50, true}),
                         [](const auto& info) { return std::string(info.param.name); });
