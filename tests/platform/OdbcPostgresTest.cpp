// The ODBC engine against a real server that takes several statements in one command: a
// PostgreSQL server started for this program (tests/support/PostgresServer). The statements are
// plain SQL that SQL Server takes too, except where a test needs a server's own feature.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <iostream>
#include <ostream>

#include "data/SysVoz.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbField.h"
#include "platform/db/OdbcEngine.h"
#include "support/GroupRows.h"
#include "support/PostgresServer.h"
#include "support/PostgresSite.h"
#include "support/SentCommands.h"
#include "support/StockQueue.h"
#include "triggers/SysControl.h"

using namespace db;
using testsupport::PostgresServer;

namespace {

// Holds a password that needs the connect string's braces.
const QString kClerkPassword = QStringLiteral("a;b}c=d");

PostgresServer* gServer = nullptr;

// The program's one server, with the clerk the login tests use. A server that cannot start
// fails every test: these tests never skip.
class PostgresEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        gServer = &testsupport::sharedPostgresServer();
        ASSERT_TRUE(gServer->running()) << gServer->error().toStdString();
        auto e = makeOdbcEngine();
        e->connect(gServer->settings());
        e->execute("create role clerk login password '" + QString(kClerkPassword) + "'", {});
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

namespace {

// Runs `n` caller transactions of one insert each inside a group; the one numbered `failing`
// also sends a statement the server refuses and rolls back.
void groupOfInserts(DbConnection& c, int n, int failing) {
    c.beginGroup();
    for (int i = 1; i <= n; ++i) {
        c.startTransaction();
        try {
            c.execute(QStringLiteral("insert into Stock values ('G%1', %1)").arg(i));
            if (i == failing) c.execute("insert into Stock values (null, 0)");
            c.commit();
        } catch (const EDatabaseError&) {
            try {
                c.rollback();
            } catch (const EDatabaseError&) {
                // the server ended the transaction itself
            }
        }
    }
}

}  // namespace

// A group is one transaction of the server: each caller's transaction a savepoint sent with its
// first command, a failed one rolled back to its savepoint alone, one commit for all.
TEST_F(OdbcPostgres, GroupKeepsAllButTheFailedTransactionInOneCommit) {
    auto c = connection();
    const qint64 mark = gServer->logMark();
    const qint64 before = c->serverCalls();
    groupOfInserts(*c, 5, 3);
    EXPECT_FALSE(c->groupLost());
    c->commitGroup();
    const QStringList sent = gServer->statementsSince(mark, "branch");
    EXPECT_EQ(codes(*m_engine), QStringList({"G1", "G2", "G4", "G5"}));
    // Five inserts, the refused one, its rollback to the savepoint, the commit.
    EXPECT_EQ(c->serverCalls() - before, 8);
    EXPECT_EQ(sent.size(), 8) << sent.join("\n").toStdString();
    EXPECT_TRUE(sent.value(2).contains("SAVEPOINT caller_tx3")) << sent.join("\n").toStdString();
    EXPECT_EQ(sent.value(4), "ROLLBACK TO SAVEPOINT caller_tx3") << sent.join("\n").toStdString();
    EXPECT_EQ(sent.value(7), "COMMIT") << sent.join("\n").toStdString();
}

// A caller whose first command the server refuses before running any of it (a syntax error, an
// invalid column name) never set its savepoint: its rollback must not land on the previous
// caller's savepoint and undo that caller's released work. The rollback fails, the group is
// lost, and nothing of it is committed (its rows are handled again one at a time).
TEST_F(OdbcPostgres, RollbackToASavepointThatNeverCameIntoBeingLosesTheGroup) {
    struct Case {
        const char* name;
        const char* refused;  // the third caller's first command
        bool lost;            // its savepoint never came into being
        QStringList kept;
    } cases[] = {
        // The server parses the whole command before it runs any of it.
        {"SyntaxError", "insert into Stock valuez ('G3', 3)", true, {}},
        // This server finds a missing column once the savepoint before it has run (SQL Server
        // finds it when it compiles the command: the case above).
        {"NoSuchColumnAfterTheSavepoint",
         "insert into Stock (Code, NoSuchColumn) values ('G3', 3)",
         false,
         {"G1", "G2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_engine->execute("delete from Stock", {});
        auto con = connection();
        con->beginGroup();
        for (int i = 1; i <= 2; ++i) {
            con->startTransaction();
            con->execute(QStringLiteral("insert into Stock values ('G%1', %1)").arg(i));
            con->commit();
        }
        con->startTransaction();
        EXPECT_THROW(con->execute(QString::fromLatin1(c.refused)), EDatabaseError);
        if (c.lost) {
            EXPECT_THROW(con->rollback(), EDatabaseError);
            EXPECT_TRUE(con->groupLost());
            EXPECT_THROW(con->commitGroup(), EDatabaseError);
        } else {
            EXPECT_NO_THROW(con->rollback());
            EXPECT_FALSE(con->groupLost());
            EXPECT_NO_THROW(con->commitGroup());
        }
        EXPECT_EQ(codes(*m_engine), c.kept);
    }
}

// A NULL goes into a binary column as a binary NULL: a server converts no text NULL into
// it (SQL Server's Msg 257; here bytea). The kind comes from the caller, or from the server's
// description of the statement where the caller gives none.
TEST_F(OdbcPostgres, ANullParameterIsBoundAsItsColumnsKind) {
    m_engine->execute(
        "drop table if exists Reports; create table Reports (Name varchar(20), Template bytea); "
        "insert into Reports values ('R1', 'x')",
        {});
    struct Case {
        const char* name;
        DbValue value;
        bool null;
    } cases[] = {
        {"BinaryNull", DbValue::null(DbValue::Kind::Blob), true},
        {"Bytes", DbValue::fromBlob(QByteArray("\x01\x00\x02", 3)), false},
        {"NullOfNoKindGiven", DbValue::null(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(m_engine->execute("update Reports set Template = :tpl where Name = 'R1'",
                                          {{"tpl", c.value}}));
        const DbResult r = m_engine->select("select Template from Reports", {});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0][0].isNull(), c.null);
        if (!c.null) {
            EXPECT_EQ(r.rows[0][0].bytes, c.value.bytes);
        }
    }
}

// A text parameter is bound as its column's kind, as the caller gives it (from the schema) or
// as the server describes the statement: the driver holds VARCHAR for a plain column, NVARCHAR
// for a Unicode one (the stand-in describes every text column as Unicode). The text arrives
// whole either way.
TEST_F(OdbcPostgres, ATextParameterIsBoundAsItsColumnsKind) {
    m_engine->execute(
        "drop table if exists Codes; create table Codes (Code varchar(20), Notes text)", {});
    std::vector<short> bound;
    setOdbcBindWatcher([&](const std::vector<short>& types) { bound = types; });
    struct Case {
        const char* name;
        const char* column;
        DbValue::TextOf of;
        short sqlType;
    } cases[] = {
        {"PlainColumnGiven", "Code", DbValue::TextOf::Plain, SQL_VARCHAR},
        {"UnicodeColumnGiven", "Code", DbValue::TextOf::Unicode, SQL_WVARCHAR},
        {"ColumnDescribedByTheServer", "Code", DbValue::TextOf::Unknown, SQL_WVARCHAR},
        {"LongColumnDescribedByTheServer", "Notes", DbValue::TextOf::Unknown, SQL_WLONGVARCHAR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString column = QLatin1String(c.column);
        const DbValue value = DbValue::fromText(QStringLiteral("Zo\u00eb-1"), c.of);
        bound.clear();
        m_engine->execute("delete from Codes; insert into Codes (" + column + ") values (:v)",
                          {{"v", value}});
        EXPECT_EQ(bound, std::vector<short>{c.sqlType});
        const DbResult r = m_engine->select(
            "select " + column + " from Codes where " + column + " = :v", {{"v", value}});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0][0].text, value.text);
    }
    setOdbcBindWatcher({});
}

// A value arrives as its column holds it: every digit of a NUMERIC (a double keeps 15), a
// FLOAT's 17 significant digits, a timestamp's milliseconds.
TEST_F(OdbcPostgres, AValueArrivesAsItsColumnHoldsIt) {
    struct Case {
        const char* name;
        const char* type;
        const char* stored;
        const char* read;
    } cases[] = {
        {"NumericOfEighteenDigits", "numeric(18,4)", "12345678901234.5678", "12345678901234.5678"},
        {"NumericWithTheZerosOfItsScale", "numeric(18,4)", "-0.5", "-0.5"},
        {"FloatOfSeventeenDigits", "float8", "0.12345678901234568", "0.12345678901234568"},
        {"TimestampWithMilliseconds", "timestamp(3)", "2026-12-17 10:11:12.347",
         "2026/12/17 10:11:12.347"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_engine->execute(
            QStringLiteral("drop table if exists Amounts; create table Amounts (v %1); "
                           "insert into Amounts values ('%2')")
                .arg(QLatin1String(c.type), QLatin1String(c.stored)),
            {});
        const DbResult r = m_engine->select("select v from Amounts", {});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(DbField(r.columns[0].name, r.rows[0][0], false).asString().toStdString(), c.read);
    }
}

// A server that ends the whole transaction at an error, as SQL Server does under XACT_ABORT:
// the stand-in is made to roll back just before the statement that fails.
struct EndsTheTransactionAt {
    explicit EndsTheTransactionAt(QString marker) {
        setOdbcCommandRewriter([marker = std::move(marker)](const QString& sql) {
            const QString pg = testsupport::postgresFromTransactSql(sql);
            return sql.contains(marker) ? QStringLiteral("ROLLBACK ;\n") + pg : pg;
        });
    }
    ~EndsTheTransactionAt() { setOdbcCommandRewriter(testsupport::postgresFromTransactSql); }
};

// The group is lost: nothing more runs in it and nothing of it is committed.
TEST_F(OdbcPostgres, GroupEndedByTheServerIsLostWhole) {
    auto c = connection();
    {
        const EndsTheTransactionAt server("(null, 0)");
        groupOfInserts(*c, 2, 2);
    }
    setOdbcCommandRewriter({});
    EXPECT_TRUE(c->groupLost());
    EXPECT_THROW(c->execute("insert into Stock values ('L1', 1)"), EDatabaseError);
    EXPECT_THROW(c->select("select 1"), EDatabaseError);
    EXPECT_THROW(c->commitGroup(), EDatabaseError);
    EXPECT_FALSE(c->inGroup());
    EXPECT_EQ(codes(*m_engine), QStringList());
    c->execute("insert into Stock values ('A', 1)");  // the connection goes on working
    EXPECT_EQ(codes(*m_engine), QStringList({"A"}));
}

// A read that fails inside a group, outside any caller's transaction, has no savepoint to go
// back to: the server holds the transaction failed, so the group is lost, not committed.
TEST_F(OdbcPostgres, FailedReadInAGroupLosesIt) {
    auto c = connection();
    c->beginGroup();
    c->startTransaction();
    c->execute("insert into Stock values ('G1', 1)");
    c->commit();
    EXPECT_THROW(c->select("select * from NoSuchTable"), EDatabaseError);
    EXPECT_TRUE(c->groupLost());
    EXPECT_THROW(c->commitGroup(), EDatabaseError);
    EXPECT_EQ(codes(*m_engine), QStringList());
}

// Manual-commit mode: a batch on its own is the command and the commit; a read is the read.
// The driver adds nothing of its own around them once it has seen the table.
TEST_F(OdbcPostgres, ABatchIsTwoCallsAndAReadOne) {
    auto c = connection();
    c->select("select Code, Qty from Stock");  // the driver looks the table up once
    const qint64 before = c->serverCalls();
    const qint64 mark = gServer->logMark();
    c->execute("insert into Stock values ('A', 1)");
    c->select("select Code, Qty from Stock");
    c->select("select Code, Qty from Stock where Qty > :q", {{"q", DbValue::fromInt(0)}});
    EXPECT_EQ(c->serverCalls() - before, 4);
    const QStringList sent = gServer->statementsSince(mark, "branch");
    EXPECT_EQ(sent.size(), 4) << sent.join("\n").toStdString();
}

// The dispatcher on the stand-in: a branch and a head office reached through the ODBC engine as
// a SQL Server site is, the system's Transact-SQL put into PostgreSQL's words on the way.
namespace {

using testsupport::PostgresSite;
using testsupport::Role;

using testsupport::stockQueue;

using Traffic = testsupport::SentCommands;

class OdbcPostgresQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gServer && gServer->running()) << "the test server is not running";
        m_site = std::make_unique<PostgresSite>(*gServer);
    }
    void TearDown() override { m_site.reset(); }
    PostgresSite& site() { return *m_site; }
    std::unique_ptr<PostgresSite> m_site;
};

QString logText() { return SysVoz::logLines().join("\n"); }

}  // namespace

// The calls that reach each server for a "STKMS" row, counted by the engine and checked against
// the statements the stand-in logged: head office its two reads, the outcomes of a group in one
// batch and one commit; the branch its own reads and batches (each batch carrying its savepoint)
// and one commit per group.
TEST_F(OdbcPostgresQueue, RoundTripsOfAStockRow) {
    constexpr int kRows = 20;
    const QList<qint64> ids = stockQueue(site(), kRows);
    const GroupRowsFor limits(50);
    site().connect();
    TvData& data = site().site.data;
    const qint64 branchBefore = data.Vorelan.serverCalls();
    const qint64 hqBefore = data.RemoteDB.serverCalls();
    const qint64 mark = gServer->logMark();
    Traffic traffic;
    site().dispatch();
    const qint64 branchCalls = data.Vorelan.serverCalls() - branchBefore;
    const qint64 hqCalls = data.RemoteDB.serverCalls() - hqBefore;
    const QStringList branchLog = gServer->statementsSince(mark, PostgresSite::kBranchRole);
    const QStringList hqLog = gServer->statementsSince(mark, PostgresSite::kHQRole);
    site().close();
    for (qint64 id : ids)
        EXPECT_EQ(site().triggerStatus(id), "9") << site().triggerMessage(id).toStdString();
    EXPECT_EQ(site().count(Role::Branch, "STKMaster"), kRows);

    using C = DbConnection::Command;
    // One commit a group, and one that marks the tick's records once head office has their
    // outcomes.
    const int commits = traffic.of("Vorelan", C::Commit);
    const int groups = commits - 1;
    EXPECT_EQ(groups, 1);
    // Head office: the queue read, two reads a row, the group's outcomes and their commit.
    const int hqReads = traffic.of("RemoteDB", C::Select);
    EXPECT_EQ(hqReads, 1 + 2 * kRows);
    EXPECT_EQ(hqCalls, hqReads + 2);
    EXPECT_LE(hqCalls - 1 - 2 * groups, 2 * kRows) << hqCalls;
    // The branch: what the rows sent, and one commit a group; no savepoint of its own.
    const int branchSent = traffic.of("Vorelan", C::Select) + traffic.of("Vorelan", C::Execute);
    EXPECT_LE(branchCalls, branchSent + commits) << branchCalls;

    // The stand-in saw each call, and of its own only a catalog query once per table read.
    auto driversOwn = [](const QStringList& log) {
        int n = 0;
        for (const QString& s : log)
            if (s.startsWith("select n.nspname, c.relname, a.attname")) ++n;
        return n;
    };
    EXPECT_EQ(hqLog.size() - driversOwn(hqLog), hqCalls) << hqLog.join("\n").toStdString();
    EXPECT_EQ(branchLog.size() - driversOwn(branchLog), branchCalls)
        << branchLog.join("\n").toStdString();
    EXPECT_LE(driversOwn(hqLog), 3);  // SvrTrig, STKMaster, STKMstImages
    for (const QStringList* log : {&hqLog, &branchLog})
        for (const QString& s : *log)
            EXPECT_FALSE(s.contains("statement_timeout")) << s.toStdString();
    std::cout << "[ stand-in ] " << kRows << " STKMS rows: head office " << hqCalls
              << " calls, branch " << branchCalls << " calls (" << branchSent
              << " commands of the rows, " << groups << " group)\n";
}

// With the branch server ending the transaction at any error, as SQL Server does under
// XACT_ABORT, a failing row takes the group's work with it: the group is handled again one row at a
// time, no outcome of the lost group reaches head office, and only the failing row ends "2".
TEST_F(OdbcPostgresQueue, DoomedTransactionFallsBackToOneRowAtATime) {
    const QList<qint64> ids = stockQueue(site(), 5);
    site().refuseItem("A3");
    const GroupRowsFor limits(50);
    QStringList outcomes;
    DbConnection::setCommandObserver(
        [&](const DbConnection& c, DbConnection::Command, const QString& sql) {
            if (c.name() == QLatin1String("RemoteDB") && sql.startsWith("UPDATE SvrTrig"))
                outcomes << sql;
        });
    {
        const EndsTheTransactionAt server("'Tea A3'");
        site().runQueue();
    }
    DbConnection::setCommandObserver({});
    // The log names the row's own error, not what the lost transaction did to its record.
    const QString endedAt = QStringLiteral(
                                "The branch server ended the group's transaction at "
                                "[STKMS] RecID %1 : ")
                                .arg(ids[2]);
    ASSERT_TRUE(logText().contains(endedAt)) << logText().toStdString();
    EXPECT_TRUE(
        logText().mid(logText().indexOf(endedAt)).section('\n', 0, 0).contains("refused_a3"))
        << logText().toStdString();
    // Said once, before the group's three rows run again.
    EXPECT_EQ(logText().count("The group's rows are handled again one at a time"), 1)
        << logText().toStdString();
    EXPECT_TRUE(
        logText().contains("The group's rows are handled again one at a time (3 rows; what they "
                           "printed before does not stand) : the branch server ended the "
                           "transaction at [STKMS] RecID"))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains("could not be written")) << logText().toStdString();
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(site().triggerStatus(ids[i]), i == 2 ? "2" : "9")
            << i << ": " << site().triggerMessage(ids[i]).toStdString();
    EXPECT_EQ(site().count(Role::Branch, "STKMaster"), 4);
    EXPECT_EQ(site().count(Role::Branch, "STKMaster", "StockCode = 'A3'"), 0);
    // The rows of the lost group are written one at a time after they ran again on their
    // own; the rows after them make a group of their own again.
    ASSERT_EQ(outcomes.size(), 4) << outcomes.join("\n").toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(outcomes[i].endsWith(QStringLiteral("WHERE RecID = '%1' ;").arg(ids[i])))
            << outcomes[i].toStdString();
    EXPECT_EQ(outcomes[3].count("UPDATE SvrTrig"), 2) << outcomes[3].toStdString();
}

// The branch's session ends in the middle of a group: nothing of the group stays at the branch
// and every row of the queue keeps waiting for a later tick.
TEST_F(OdbcPostgresQueue, LostConnectionMidGroupLeavesTheRowsWaiting) {
    const QList<qint64> ids = stockQueue(site(), 5);
    site().exec(Role::Branch,
                "CREATE FUNCTION end_session() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $f$");
    site().exec(Role::Branch,
                "CREATE TRIGGER end_session_at_A3 BEFORE INSERT ON STKMaster FOR EACH ROW WHEN "
                "(NEW.StockCode = 'A3') EXECUTE FUNCTION end_session()");
    const GroupRowsFor limits(50);
    site().runQueue();
    EXPECT_TRUE(logText().contains("Connection fault")) << logText().toStdString();
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(site().triggerStatus(ids[i]), "0")
            << i << ": " << site().triggerMessage(ids[i]).toStdString();
    EXPECT_EQ(site().count(Role::Branch, "STKMaster"), 1);  // A1, which it held before
    EXPECT_EQ(site().count(Role::Branch, "STKBalance"), 0);
    EXPECT_EQ(site().count(Role::Branch, "SvrTrigApplied"), 0);  // A1 and A2 were recorded
}

// A group that records its rows and then loses its transaction (the branch server ends it at a
// row's error, as SQL Server does under XACT_ABORT) keeps none of its records: when its rows run
// again one at a time each is recorded once, with the outcome head office gets, and the failed
// row has none.
TEST_F(OdbcPostgresQueue, AGroupTheServerEndedKeepsNoneOfItsRecords) {
    const QList<qint64> ids = stockQueue(site(), 5);
    site().refuseItem("A3");
    const GroupRowsFor limits(50);
    {
        const EndsTheTransactionAt server("'Tea A3'");
        site().runQueue();
    }
    EXPECT_TRUE(logText().contains("The group's rows are handled again one at a time (3 rows"))
        << logText().toStdString();
    for (int i = 0; i < ids.size(); ++i) {
        const QString status = i == 2 ? "2" : "9";
        EXPECT_EQ(site().triggerStatus(ids[i]), status) << i;
        EXPECT_EQ(
            site().count(Role::Branch, "SvrTrigApplied",
                         QStringLiteral("RecID = %1 AND Status = '%2'").arg(ids[i]).arg(status)),
            i == 2 ? 0 : 1)
            << i;
    }
    EXPECT_EQ(site().count(Role::Branch, "SvrTrigApplied"), 4);
    EXPECT_EQ(site().count(Role::Branch, "STKMaster"), 4);
}
