// The ODBC engine against a real server that takes several statements in one command: a
// PostgreSQL server started for this program (tests/support/PostgresServer). The statements are
// plain SQL that SQL Server takes too, except where a test needs a server's own feature.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/OdbcEngine.h"
#include "platform/db/OdbcSupport.h"
#include "support/PostgresServer.h"

using namespace db;
using testsupport::PostgresServer;

namespace {

// Holds a password that needs the connect string's braces.
const QString kClerkPassword = QStringLiteral("a;b}c=d");

PostgresServer* gServer = nullptr;

// One server for the whole program. A server that cannot start fails every test: these tests
// never skip.
class PostgresEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv(kOdbcDriverVariable, PostgresServer::driverLibrary().toUtf8());
        gServer = new PostgresServer;
        ASSERT_TRUE(gServer->start()) << gServer->error().toStdString();
        auto e = makeOdbcEngine();
        e->connect(gServer->settings());
        e->execute("create role clerk login password '" + QString(kClerkPassword) + "'", {});
    }
    void TearDown() override {
        delete gServer;
        gServer = nullptr;
    }
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);

ConnectSettings serverSettings(int statementTimeout = 60) {
    ConnectSettings s = gServer->settings();
    s.statementTimeoutSeconds = statementTimeout;
    return s;
}

// The system's own connect string for the test server.
QString connectString() {
    const ConnectSettings s = gServer->settings();
    return "Provider Name=SQL Server;Server=" + s.server + ";Database=" + s.database +
           ";User ID=" + s.user + ";Login Prompt=False;";
}

class OdbcPostgres : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gServer && gServer->running()) << "the test server is not running";
        m_engine->connect(serverSettings());
        m_engine->execute(
            "drop table if exists Stock; "
            "create table Stock (Code varchar(20) primary key, Qty integer)",
            {});
    }

    QStringList codes(DbEngine& e) {
        QStringList out;
        for (const auto& row : e.select("select Code from Stock order by Code", {}).rows)
            out << row.at(0).text;
        return out;
    }

    std::unique_ptr<DbConnection> connection(int statementTimeout = 60) {
        auto c = std::make_unique<DbConnection>("Vorelan");
        c->setConnector("ODBC");
        c->setConnectString(connectString());
        c->setStatementTimeout(statementTimeout);
        c->connect();
        return c;
    }

    std::unique_ptr<DbEngine> m_engine = makeOdbcEngine();
};

TEST_F(OdbcPostgres, BatchWorksThroughEveryResult) {
    m_engine->execute(
        "insert into Stock values ('A', 1); select 1; insert into Stock values ('B', 2); "
        "select Code, Qty from Stock; insert into Stock values ('C', 3)",
        {});
    EXPECT_EQ(codes(*m_engine), QStringList({"A", "B", "C"}));

    // A read's rows are those of its last result with columns.
    const DbResult r =
        m_engine->select("select 1; select Code from Stock where Qty > :q order by Code",
                         {{"q", DbValue::fromInt(1)}});
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0][0].text, "B");

    // An error behind results that came back fine still fails the command.
    EXPECT_THROW(m_engine->execute("select 1; select 2; select * from NoSuchTable", {}),
                 EDatabaseError);
    EXPECT_THROW(m_engine->select("select Code from Stock; select * from NoSuchTable", {}),
                 EDatabaseError);
}

struct FailingStatement {
    const char* name;
    const char* batch;  // 'K0' is at the branch already: inserting it again fails
};

void PrintTo(const FailingStatement& c, std::ostream* os) { *os << c.name; }

class OdbcPostgresFailure : public OdbcPostgres,
                            public ::testing::WithParamInterface<FailingStatement> {};

TEST_P(OdbcPostgresFailure, LeavesNothingOfTheBatch) {
    auto c = connection();
    c->execute("insert into Stock values ('K0', 0)");
    try {
        c->execute(GetParam().batch);
        ADD_FAILURE() << "the batch did not fail";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "23505") << e.message().toStdString();
        EXPECT_FALSE(e.isConnectionFault());
    }
    EXPECT_EQ(codes(*m_engine), QStringList({"K0"}));

    // Inside a transaction: the earlier batch goes with it.
    {
        DbTransaction t(*c);
        c->execute("insert into Stock values ('T1', 1)");
        EXPECT_THROW(c->execute(GetParam().batch), EDatabaseError);
    }
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(codes(*m_engine), QStringList({"K0"}));
    c->execute("insert into Stock values ('K1', 1)");  // the connection goes on working
    EXPECT_EQ(codes(*m_engine), QStringList({"K0", "K1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Statements, OdbcPostgresFailure,
    ::testing::Values(FailingStatement{"First",
                                       "insert into Stock values ('K0', 1) ;\r\n"
                                       "insert into Stock values ('A', 2) ;\r\n"
                                       "insert into Stock values ('B', 3) ;\r\n"},
                      FailingStatement{"Middle",
                                       "insert into Stock values ('A', 1) ;\r\n"
                                       "insert into Stock values ('K0', 2) ;\r\n"
                                       "insert into Stock values ('B', 3) ;\r\n"},
                      FailingStatement{"Last",
                                       "insert into Stock values ('A', 1) ;\r\n"
                                       "update Stock set Qty = 5 where Code = 'K0' ;\r\n"
                                       "insert into Stock values ('K0', 3) ;\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A socket that takes connections (the kernel completes them) and never says a word.
class SilentListener {
  public:
    SilentListener() {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(m_dir.filePath(".s.PGSQL.5432"));
        qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
               ::listen(m_fd, 4) == 0;
    }
    ~SilentListener() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_ok; }
    QString folder() const { return m_dir.path(); }

  private:
    QTemporaryDir m_dir;
    int m_fd = -1;
    bool m_ok = false;
};

TEST(OdbcPostgresLogin, FailsWithinTheLoginTimeoutAsAConnectionFault) {
    SilentListener silent;
    ASSERT_TRUE(silent.ok());
    QTemporaryDir nobodyListens;
    struct Case {
        const char* name;
        QString server;
    } cases[] = {{"SilentServer", silent.folder()}, {"NobodyListens", nobodyListens.path()}};
    for (const auto& c : cases) {
        ConnectSettings s = serverSettings();
        s.server = c.server;
        s.loginTimeoutSeconds = 2;
        auto engine = makeOdbcEngine();
        QElapsedTimer timer;
        timer.start();
        try {
            engine->connect(s);
            ADD_FAILURE() << c.name << ": connected";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.sqlState().startsWith("08"))
                << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.isConnectionFault()) << c.name;
        }
        EXPECT_LT(timer.elapsed(), 5000) << c.name;
        EXPECT_FALSE(engine->connected()) << c.name;
    }
}

TEST_F(OdbcPostgres, StatementPastItsTimeoutIsTheTimeoutFault) {
    auto engine = makeOdbcEngine();
    engine->connect(serverSettings(1));
    QElapsedTimer timer;
    timer.start();
    try {
        engine->execute("select 1; select pg_sleep(5); select 2", {});
        ADD_FAILURE() << "no timeout";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "HYT00") << e.message().toStdString();
        EXPECT_TRUE(e.isConnectionFault());
        EXPECT_TRUE(e.message().startsWith(
            "Statement timeout: the database did not finish within 1 seconds"))
            << e.message().toStdString();
    }
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(engine->select("select 7", {}).rows.at(0).at(0).integer, 7);

    // Without a setting of its own a connection waits a minute.
    EXPECT_EQ(
        connection()->select("select current_setting('statement_timeout')").rows.at(0).at(0).text,
        "1min");
}

TEST_F(OdbcPostgres, UpdateBlockedByALockFailsAfterTheTimeout) {
    m_engine->execute("insert into Stock values ('A', 1)", {});
    auto holder = makeOdbcEngine();
    holder->connect(serverSettings());
    holder->begin();
    holder->execute("update Stock set Qty = 2 where Code = 'A'", {});

    auto blocked = connection(1);
    QElapsedTimer timer;
    timer.start();
    try {
        blocked->execute("update Stock set Qty = 3 where Code = 'A'");
        ADD_FAILURE() << "the lock did not hold the update up";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "HYT00") << e.message().toStdString();
        EXPECT_TRUE(e.isConnectionFault());
    }
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(blocked->inTransaction());

    holder->rollback();
    blocked->execute("update Stock set Qty = 3 where Code = 'A'");
    EXPECT_EQ(m_engine->select("select Qty from Stock", {}).rows.at(0).at(0).integer, 3);
}

TEST_F(OdbcPostgres, SessionEndedAtTheServerIsAConnectionFault) {
    auto victim = makeOdbcEngine();
    victim->connect(serverSettings());
    const qint64 pid = victim->select("select pg_backend_pid()", {}).rows.at(0).at(0).integer;
    m_engine->select("select pg_terminate_backend(" + QString::number(pid) + ")", {});
    for (const char* attempt : {"first", "second"}) {
        try {
            victim->execute("insert into Stock values ('A', 1)", {});
            ADD_FAILURE() << attempt << ": the statement ran on an ended session";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.isConnectionFault()) << attempt << ": " << e.message().toStdString();
        }
    }
    EXPECT_EQ(codes(*m_engine), QStringList());
}

// The system writes a NUL inside a text as CONCAT('piece', CHAR(0), 'piece'), which SQL Server
// stores as it came. This server keeps no NUL in text and has no CHAR(): the batch must fail
// whole, storing neither a cut value nor anything else, and without the value in its message.
TEST_F(OdbcPostgres, TextWithANulFailsWholeOnAServerWithoutNuls) {
    try {
        m_engine->execute(
            "insert into Stock values ('A', 1) ;\r\n"
            "insert into Stock values (CONCAT('PIN', CHAR(0), '4242'), 2) ;\r\n",
            {});
        ADD_FAILURE() << "stored";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.isConnectionFault());
        EXPECT_FALSE(e.message().contains("4242")) << e.message().toStdString();
    }
    EXPECT_EQ(codes(*m_engine), QStringList());
}

TEST_F(OdbcPostgres, QuotedValuesLeaveTheMessages) {
    // Statements: messages as SQL Server words them, raised by the server.
    struct Case {
        const char* name;
        const char* raised;
        const char* secret;
        const char* kept;
    } cases[] = {
        {"Truncation",
         "String or binary data would be truncated in table ''VOR.dbo.SysUser'', column "
         "''UserPswd''. Truncated value: ''se''''cret''.",
         "cret", "column 'UserPswd'"},
        {"Conversion",
         "Conversion failed when converting the varchar value ''pw4242'' to data type int.",
         "pw4242", "varchar value to data type int"},
        // SQL Server's truncation message quotes its value without doubling the quotes in it.
        {"TruncationWithABareQuote",
         "String or binary data would be truncated in table ''VOR.dbo.CRDMaster'', column "
         "''Name''. Truncated value: ''O''Brien Coffee''.",
         "Brien", "column 'Name'"},
        // A driver cuts the message at a NUL in the value: no closing quote.
        {"TruncationCutAtANul",
         "String or binary data would be truncated in table ''VOR.dbo.SysUser'', column "
         "''UserPswd''. Truncated value: ''ZQ",
         "ZQ", "column 'UserPswd'"},
    };
    for (const auto& c : cases) {
        try {
            m_engine->execute(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION '%1'; END $$")
                                  .arg(QLatin1String(c.raised)),
                              {});
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(e.message().contains(c.secret))
                << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.kept))
                << c.name << ": " << e.message().toStdString();
        }
    }

    // A login refused: the user's name stays out; the right password (braces needed) gets in.
    ConnectSettings clerk = serverSettings();
    clerk.user = "clerk";
    clerk.password = "wrong";
    try {
        makeOdbcEngine()->connect(clerk);
        ADD_FAILURE() << "logged in with a wrong password";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("password authentication failed for user"))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("clerk")) << e.message().toStdString();
    }
    clerk.password = kClerkPassword;
    auto engine = makeOdbcEngine();
    engine->connect(clerk);
    EXPECT_EQ(engine->select("select current_user", {}).rows.at(0).at(0).text, "clerk");
}

}  // namespace
