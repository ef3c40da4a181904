#pragma once

#include <QMap>
#include <QString>
#include <memory>

#include "platform/db/DbConnection.h"
#include "support/EngineSite.h"
#include "support/PostgresServer.h"
#include "support/TestSite.h"

namespace testsupport {

// The Transact-SQL that the system writes, in PostgreSQL's words, so that the stand-in server
// runs the commands the ODBC engine sends as SQL Server would: bracketed names, table hints,
// TOP, IF EXISTS ... ELSE, dbo prefixes, N'' texts, ISNULL, the server clock.
QString postgresFromTransactSql(const QString& batch);

// A site whose branch and head-office databases live on the stand-in server, reached through
// the ODBC engine as a SQL Server branch is: each a role of its own with a schema of its name,
// made from schema/vorelan with every column as text (SQL Server converts a quoted value into
// a number column; PostgreSQL would not), RecID an identity. The session globals, clock and
// reporter come from a TestSite; its embedded databases serve the other roles.
class PostgresSite {
  public:
    explicit PostgresSite(PostgresServer& server);
    ~PostgresSite();

    static constexpr const char* kBranchRole = "vorbranch";
    static constexpr const char* kHQRole = "vorhq";

    // The test's own connection to the branch or head office on the stand-in.
    db::DbConnection& conn(Role r);
    void exec(Role r, const QString& sql);
    QString scalar(Role r, const QString& sql);
    int count(Role r, const QString& table, const QString& where = {});
    void insertRow(Role r, const QString& table, const QMap<QString, QString>& values);
    qint64 addTrigger(const QString& txTp, const QMap<QString, QString>& fields = {});
    QString triggerStatus(qint64 recId);
    QString triggerMessage(qint64 recId);
    // The branch refuses the stock item's master row, as SQL Server would refuse it too: the
    // batch fails at the server, not in the system. The refusal names "refused_<code>".
    void refuseItem(const QString& code);

    // The tick's first part: the server's branch and head-office connections opened.
    void connect();
    // The queue read and dispatch on the open connections.
    void dispatch();
    void close();
    void runQueue() {
        connect();
        dispatch();
        close();
    }

    PostgresServer& server;
    TestSite site;

  private:
    std::unique_ptr<db::DbConnection> m_branch, m_hq;
};

// The stand-in's site for the suites that run on every engine (support/EngineSite.h), on the
// program's one server.
Engine postgresEngine();

}  // namespace testsupport
