#pragma once

#include <sys/types.h>

#include <QString>
#include <QTemporaryDir>

#include "platform/db/DbEngine.h"

namespace testsupport {

// A throw-away PostgreSQL server for the ODBC engine's tests: a cluster made with initdb in a
// temporary folder, listening only on a unix socket in that folder (no TCP port to collide on),
// run as "nobody" when the tests run as root. The server dies with the test process.
class PostgresServer {
  public:
    PostgresServer() = default;
    ~PostgresServer() { stop(); }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Makes the cluster and starts the server; false with error() saying why.
    bool start();
    void stop();
    bool running() const { return m_pid > 0; }
    const QString& error() const { return m_error; }

    // The folder of the server's socket; the ODBC driver takes it as its server name.
    QString socketFolder() const { return m_dir.path(); }
    // Settings for the superuser "branch" (no password) on the database "postgres".
    db::ConnectSettings settings() const;
    // The PostgreSQL ODBC driver (Unicode) library.
    static QString driverLibrary();
    // A role "clerk" with this password exists; the server asks it for the password.
    static QString clerkPassword() { return QStringLiteral("right-one"); }

    // The server logs every statement it receives. A mark is a point in that log; the
    // statements are those that reached the server from the user since the mark, in order,
    // each command (which may hold several statements) as one entry.
    qint64 logMark() const;
    QStringList statementsSince(qint64 mark, const QString& user) const;

  private:
    bool fail(const QString& why);
    QString logTail() const;

    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    QString m_error;
};

// The program's one server, started at the first call and stopped at the program's end, with
// the ODBC driver's library set for the engine. A server that cannot start is returned stopped,
// its error() saying why: the tests that use it fail, they never skip.
PostgresServer& sharedPostgresServer();

}  // namespace testsupport
