#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"
#include "platform/db/OdbcEngine.h"
#include "platform/db/OdbcSupport.h"

using namespace db;

namespace {

const QString kSqliteDriver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
const QString kFreeTdsDriver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");

// Points the engine at another driver for one test.
class DriverOverride {
  public:
    explicit DriverOverride(const QString& driver)
        : m_had(qEnvironmentVariableIsSet(kOdbcDriverVariable)),
          m_old(qgetenv(kOdbcDriverVariable)) {
        qputenv(kOdbcDriverVariable, driver.toUtf8());
    }
    ~DriverOverride() {
        if (m_had)
            qputenv(kOdbcDriverVariable, m_old);
        else
            qunsetenv(kOdbcDriverVariable);
    }

  private:
    bool m_had;
    QByteArray m_old;
};

}  // namespace

TEST(OdbcConnectString, MapsSettingsToDriverKeywordsWithBracedValues) {
    ConnectSettings branch = DbConnection::parseConnectString(
        "Provider Name=SQL Server;Server=HQ\\SQL,1433;Database=VOR;User ID=sa;Password=a;b}c=d;"
        "Login Prompt=False;");
    ConnectSettings secure = branch;
    secure.server = "tcp:hq.example,1433";
    secure.encrypt = secure.trustServerCert = secure.multiSubnetFailover = true;
    secure.authentication = "ActiveDirectoryPassword";
    ConnectSettings embedded;
    embedded.server = "data";
    embedded.database = "VOR";
    embedded.baseFolder = "/srv/branch";
    embedded.busyTimeoutMs = 5000;

    struct Case {
        ConnectSettings s;
        QString driver;
        const char* expected;
    } cases[] = {
        {branch, "FreeTDS",
         "DRIVER={FreeTDS};SERVER={HQ\\SQL};PORT={1433};DATABASE={VOR};UID={sa};PWD={a;b}}c=d};"
         "TDS_Version=7.4;ClientCharset=UTF-8;"},
        {branch, "ODBC Driver 18 for SQL Server",
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER={HQ\\SQL,1433};DATABASE={VOR};UID={sa};"
         "PWD={a;b}}c=d};Encrypt=no;TrustServerCertificate=yes;"},
        {secure, "ODBC Driver 18 for SQL Server",
         "DRIVER={ODBC Driver 18 for SQL "
         "Server};SERVER={tcp:hq.example,1433};DATABASE={VOR};UID={sa};"
         "PWD={a;b}}c=d};Encrypt=yes;TrustServerCertificate=yes;MultiSubnetFailover=yes;"
         "Authentication={ActiveDirectoryPassword};"},
        {secure, "FreeTDS",
         "DRIVER={FreeTDS};SERVER={hq.example};PORT={1433};DATABASE={VOR};UID={sa};PWD={a;b}}c=d};"
         "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=require;"},
        {branch, "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so",
         "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so};SERVER=HQ\\SQL;PORT=1433;"
         "DATABASE=VOR;UID=sa;PWD={a;b}}c=d};IgnoreTimeout=1;ConnSettings={SET statement_timeout "
         "= 60000};Protocol=7.4-0;"},
        {embedded, kSqliteDriver,
         "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so};Database=/srv/branch/data/"
         "VOR.db;"
         "Timeout=5000;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(odbcConnectString(c.s, c.driver).toStdString(), c.expected)
            << c.driver.toStdString();

    ConnectSettings unsafe = embedded;
    unsafe.database = "a;Journal=off";
    EXPECT_THROW(odbcConnectString(unsafe, kSqliteDriver), EDatabaseError);
    ConnectSettings unsafeServer = branch;
    unsafeServer.database = "VOR;Port=1";
    EXPECT_THROW(odbcConnectString(unsafeServer, "PostgreSQL Unicode"), EDatabaseError);
}

// The system's own connect string, plain and for the hosted service, as each SQL Server driver
// receives it: no encryption asked unless the hosted-service marker switched it on.
TEST(OdbcConnectString, EncryptionOnlyWhenAskedForBothMicrosoftDrivers) {
    const QString plain =
        "Provider Name=SQL Server;Server=BR01\\SQL;Database=VOR;User ID=sa;Password=pw;"
        "Login Prompt=False;";
    const QString hosted = plain +
                           "Encrypt=True;TrustServerCertificate=False;MultiSubnetFailover=True;"
                           "Authentication=SqlPassword;";
    struct Case {
        const char* name;
        QString cs;
        QString driver;
        const char* tail;
    } cases[] = {
        {"Driver18Plain", plain, "ODBC Driver 18 for SQL Server",
         "Encrypt=no;TrustServerCertificate=yes;"},
        {"Driver17Plain", plain, "ODBC Driver 17 for SQL Server",
         "Encrypt=no;TrustServerCertificate=yes;"},
        {"Driver18Hosted", hosted, "ODBC Driver 18 for SQL Server",
         "Encrypt=yes;MultiSubnetFailover=yes;Authentication={SqlPassword};"},
        {"Driver17Hosted", hosted, "ODBC Driver 17 for SQL Server",
         "Encrypt=yes;MultiSubnetFailover=yes;Authentication={SqlPassword};"},
    };
    for (const auto& c : cases) {
        const QString head =
            "DRIVER={" + c.driver + "};SERVER={BR01\\SQL};DATABASE={VOR};UID={sa};PWD={pw};";
        EXPECT_EQ(odbcConnectString(DbConnection::parseConnectString(c.cs), c.driver).toStdString(),
                  (head + c.tail).toStdString())
            << c.name;
    }
}

// SQL Server reads the system's date texts ('yyyy/mm/dd') by the session's date format, which
// follows the login's language: the connect batch fixes it, whatever the language.
TEST(OdbcSessionBatch, SqlServerReadsDatesAsYearMonthDay) {
    struct Case {
        const char* name;
        const char* dbms;
        const char* batch;
    } cases[] = {
        {"SqlServer", "Microsoft SQL Server",
         "SET XACT_ABORT ON; SET NOCOUNT ON; SET DATEFORMAT ymd;"},
        {"SqlServerInOtherLetters", "microsoft sql server",
         "SET XACT_ABORT ON; SET NOCOUNT ON; SET DATEFORMAT ymd;"},
        {"PostgreSql", "PostgreSQL", ""},
        {"Sqlite", "SQLite", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(odbcSessionBatch(QString::fromLatin1(c.dbms)).toStdString(), c.batch) << c.name;
}

// SQL Server refusing the branch lock that another server holds, by its lock time-out, is the
// branch served elsewhere; any other failure of the statement is a failure.
TEST(OdbcBranchLock, TheLockTimeOutIsARefusalAndNothingElse) {
    struct Case {
        const char* name;
        int native;
        bool refused;
    } cases[] = {{"LockTimeOut", 1222, true},
                 {"DeadlockVictim", 1205, false},
                 {"PermissionDenied", 229, false},
                 {"NoServerCode", 0, false}};
    for (const auto& c : cases) EXPECT_EQ(sqlServerLockRefused(c.native), c.refused) << c.name;
}

// A caller's transaction inside a group is a savepoint in the words of the driver's server,
// each caller's under a name of its own.
TEST(OdbcSavepoints, WrittenInTheDialectOfTheDriversServer) {
    struct Case {
        const char* name;
        OdbcDriverKind kind;
        qint64 number;
        const char* save;
        const char* rollbackTo;
        const char* release;
        bool alone;
    } cases[] = {
        {"Microsoft", OdbcDriverKind::Microsoft, 1,
         "IF @@TRANCOUNT = 0 SELECT TOP (0) 1 FROM sys.objects ;\r\nSAVE TRANSACTION caller_tx1",
         "ROLLBACK TRANSACTION caller_tx1", "", false},
        {"FreeTds", OdbcDriverKind::FreeTds, 42,
         "IF @@TRANCOUNT = 0 SELECT TOP (0) 1 FROM sys.objects ;\r\nSAVE TRANSACTION caller_tx42",
         "ROLLBACK TRANSACTION caller_tx42", "", false},
        {"Postgres", OdbcDriverKind::Postgres, 7, "SAVEPOINT caller_tx7",
         "ROLLBACK TO SAVEPOINT caller_tx7", "RELEASE SAVEPOINT caller_tx7", false},
        {"Sqlite", OdbcDriverKind::Sqlite, 2, "SAVEPOINT caller_tx2",
         "ROLLBACK TO SAVEPOINT caller_tx2", "RELEASE SAVEPOINT caller_tx2", true},
    };
    for (const auto& c : cases) {
        const OdbcSavepointSql sp = odbcSavepointSql(c.kind, c.number);
        EXPECT_EQ(sp.save.toStdString(), c.save) << c.name;
        EXPECT_EQ(sp.rollbackTo.toStdString(), c.rollbackTo) << c.name;
        EXPECT_EQ(sp.release.toStdString(), c.release) << c.name;
        EXPECT_EQ(sp.alone, c.alone) << c.name;
    }
}

// A NULL parameter is bound as its column's kind: SQL Server converts no text NULL into a
// binary column (Msg 257), so a report without a template could not be copied.
TEST(OdbcNullParameter, BoundAsItsColumnsKind) {
    struct Case {
        const char* name;
        DbValue::Kind kind;
        short cType, sqlType;
    } cases[] = {
        {"Binary", DbValue::Kind::Blob, SQL_C_BINARY, SQL_VARBINARY},
        {"Integer", DbValue::Kind::Integer, SQL_C_SBIGINT, SQL_BIGINT},
        {"Real", DbValue::Kind::Real, SQL_C_DOUBLE, SQL_DOUBLE},
        {"Text", DbValue::Kind::Text, SQL_C_WCHAR, SQL_WVARCHAR},
        {"KindNotGiven", DbValue::Kind::Null, SQL_C_CHAR, SQL_VARCHAR},
    };
    for (const auto& c : cases) {
        const OdbcNullTypes t = odbcNullTypes(c.kind);
        EXPECT_EQ(t.cType, c.cType) << c.name;
        EXPECT_EQ(t.sqlType, c.sqlType) << c.name;
    }
}

// A text parameter is bound as its column's kind: SQL Server converts a VARCHAR key column
// compared with an NVARCHAR value, and seeks no index. The size is the column's (one cached
// plan for every length), never less than the text (a longer text is compared whole).
TEST(OdbcTextParameter, BoundAsItsColumnsKind) {
    using Of = DbValue::TextOf;
    struct Case {
        const char* name;
        Of given;
        OdbcParamColumn described;
        qsizetype chars;
        short sqlType;
        unsigned long long size;
    } cases[] = {
        {"VarcharColumn", Of::Unknown, {SQL_VARCHAR, 30}, 5, SQL_VARCHAR, 30},
        {"CharColumn", Of::Unknown, {SQL_CHAR, 3}, 3, SQL_VARCHAR, 3},
        {"TextColumn", Of::Unknown, {SQL_LONGVARCHAR, 2147483647}, 5, SQL_LONGVARCHAR, 5},
        {"VarcharMaxColumn", Of::Unknown, {SQL_VARCHAR, 0}, 5, SQL_VARCHAR, 8000},
        {"NvarcharColumn", Of::Unknown, {SQL_WVARCHAR, 100}, 5, SQL_WVARCHAR, 100},
        {"NcharColumn", Of::Unknown, {SQL_WCHAR, 10}, 5, SQL_WVARCHAR, 10},
        {"NtextColumn", Of::Unknown, {SQL_WLONGVARCHAR, 1073741823}, 5, SQL_WLONGVARCHAR, 5},
        {"TextWiderThanItsColumn", Of::Unknown, {SQL_VARCHAR, 3}, 5, SQL_VARCHAR, 5},
        {"VarcharBeyond8000", Of::Unknown, {SQL_VARCHAR, 30}, 9000, SQL_LONGVARCHAR, 9000},
        {"NumberColumn", Of::Unknown, {SQL_INTEGER, 10}, 2, SQL_WVARCHAR, 4000},
        {"NotDescribed", Of::Unknown, {}, 5, SQL_WVARCHAR, 4000},
        {"NotDescribedBeyond4000", Of::Unknown, {}, 5000, SQL_WLONGVARCHAR, 5000},
        {"PlainGiven", Of::Plain, {}, 5, SQL_VARCHAR, 8000},
        {"PlainGivenOverTheDescription", Of::Plain, {SQL_WVARCHAR, 30}, 5, SQL_VARCHAR, 30},
        {"UnicodeGiven", Of::Unicode, {}, 5, SQL_WVARCHAR, 4000},
        {"UnicodeGivenOverTheDescription", Of::Unicode, {SQL_VARCHAR, 30}, 5, SQL_WVARCHAR, 30},
    };
    for (const auto& c : cases) {
        const OdbcTextTypes t = odbcTextTypes(c.given, c.described, c.chars);
        EXPECT_EQ(t.sqlType, c.sqlType) << c.name;
        EXPECT_EQ(t.columnSize, c.size) << c.name;
    }
}

TEST(OdbcConnectString, DriverChoice) {
    const QStringList withMicrosoft = {"FreeTDS", "ODBC Driver 18 for SQL Server"};
    {
        DriverOverride none("");
        EXPECT_EQ(odbcChooseDriver(withMicrosoft), "ODBC Driver 18 for SQL Server");
        EXPECT_EQ(odbcChooseDriver({"FreeTDS", "SQLite3"}), "FreeTDS");
        EXPECT_EQ(odbcChooseDriver({}), "FreeTDS");
    }
    DriverOverride sqlite(kSqliteDriver);
    EXPECT_EQ(odbcChooseDriver(withMicrosoft), kSqliteDriver);
    EXPECT_EQ(odbcDriverKind(kSqliteDriver), OdbcDriverKind::Sqlite);
}

TEST(OdbcPositionalSql, MarksNamedParametersOutsideQuotedText) {
    struct Case {
        const char* sql;
        const char* out;
        QStringList names;
    } cases[] = {
        {"select * from T where A = :a and B=:Bee_2",
         "select * from T where A = ? and B=?",
         {"a", "Bee_2"}},
        {"insert into T values(:x, ':y', N'it'':s :z', :x)",
         "insert into T values(?, ':y', N'it'':s :z', ?)",
         {"x", "x"}},
        {"select [a:b], \"c:d\" from T -- :no\n where e = :e /* :no /* :nested */ :no */",
         "select [a:b], \"c:d\" from T -- :no\n where e = ? /* :no /* :nested */ :no */",
         {"e"}},
        {"select '10:30', x::int, :9 from T", "select '10:30', x::int, :9 from T", {}},
        {"select 'unterminated :p", "select 'unterminated :p", {}},
    };
    for (const auto& c : cases) {
        QStringList names;
        EXPECT_EQ(odbcPositionalSql(c.sql, &names).toStdString(), c.out) << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

class OdbcSqlite : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QFile::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("data"));
        ConnectSettings s;
        s.server = "data";
        s.database = "branch";
        s.baseFolder = m_dir.path();
        m_engine->connect(s);
        m_engine->execute(
            "create table Stock (Code varchar(20), Descr nvarchar(60), Qty integer, "
            "Price numeric(10,2), Pic blob, Changed datetime)",
            {});
    }

    qint64 count(DbEngine& e) {
        return e.select("select count(*) from Stock", {}).rows.at(0).at(0).integer;
    }

    DriverOverride m_driver{kSqliteDriver};
    QTemporaryDir m_dir;
    std::unique_ptr<DbEngine> m_engine = makeOdbcEngine();
};

TEST_F(OdbcSqlite, ValuesRoundTripThroughParametersAndLiterals) {
    QByteArray pic("\0\x01\0\xff", 4);
    QByteArray bigPic(100000, '\0');
    for (int i = 0; i < bigPic.size(); i += 7) bigPic[i] = char(i % 251);
    const QString longText = QString("Zoë's ☕ ").repeated(2000);  // spans several reads

    m_engine->execute("insert into Stock values ('A1', :d, :q, :p, :pic, '2026-12-15 08:05:09.5')",
                      {{"D", DbValue::fromText("Zoë's ☕")},
                       {"q", DbValue::fromInt(-7)},
                       {"p", DbValue::fromReal(12.5)},
                       {"pic", DbValue::fromBlob(pic)}});
    m_engine->execute("insert into Stock values ('B''2', :d, null, 3, :pic, '2026-12-15 00:00:00')",
                      {{"d", DbValue::fromText(longText)}, {"pic", DbValue::fromBlob(bigPic)}});
    m_engine->execute(
        "insert into Stock values ('C3', :d, :q, null, :pic, null)",
        {{"d", DbValue::fromText("")}, {"q", DbValue::null()}, {"pic", DbValue::fromBlob({})}});

    const DbResult r = m_engine->select(
        "select Code, Descr, Qty, Price, Pic, Changed from Stock where Code <> :none order by Code",
        {{"none", DbValue::fromText("-")}});
    ASSERT_EQ(r.columns.size(), 6);
    EXPECT_EQ(r.columns[0].name, "Code");
    EXPECT_TRUE(r.columns[0].plainText);
    ASSERT_EQ(r.rows.size(), 3);

    const auto& a = r.rows[0];
    EXPECT_EQ(a[0].text, "A1");
    EXPECT_EQ(a[1].text, "Zoë's ☕");
    EXPECT_EQ(a[2].kind, DbValue::Kind::Integer);
    EXPECT_EQ(a[2].integer, -7);
    EXPECT_EQ(a[3].kind, DbValue::Kind::Real);
    EXPECT_EQ(a[3].real, 12.5);
    EXPECT_EQ(a[4].kind, DbValue::Kind::Blob);
    EXPECT_EQ(a[4].bytes, pic);
    EXPECT_EQ(a[5].text, "2026/12/15 08:05:09.500");

    const auto& b = r.rows[1];
    EXPECT_EQ(b[0].text, "B'2");
    EXPECT_EQ(b[1].text, longText);
    EXPECT_TRUE(b[2].isNull());
    EXPECT_EQ(b[4].bytes, bigPic);
    EXPECT_EQ(b[5].text, "2026/12/15");

    const auto& c = r.rows[2];
    EXPECT_EQ(c[1].kind, DbValue::Kind::Text);
    EXPECT_EQ(c[1].text, "");
    EXPECT_TRUE(c[2].isNull());
    EXPECT_TRUE(c[3].isNull());
    EXPECT_TRUE(c[5].isNull());
}

TEST_F(OdbcSqlite, FailuresCarryTheDriversText) {
    try {
        m_engine->select("select * from NoSuchTable", {});
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith("[SQLite]no such table: NoSuchTable"))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("SQLSTATE")) << e.message().toStdString();
    }
    // An error that only shows while the rows are read fails the statement too.
    const QString overflow = "select abs(-9223372036854775807 - 1)";
    EXPECT_THROW(m_engine->select(overflow, {}), EDatabaseError);
    EXPECT_THROW(m_engine->execute(overflow, {}), EDatabaseError);
    EXPECT_THROW(m_engine->execute("insert into Stock (Code) values (:code)",
                                   {{"other", DbValue::fromInt(1)}}),
                 EDatabaseError);
    // This driver runs one statement per command; the rest of a batch is never dropped silently.
    EXPECT_THROW(
        m_engine->execute(
            "insert into Stock (Code) values ('A') ;\r\ninsert into Stock (Code) values ('B') ;",
            {}),
        EDatabaseError);
    EXPECT_EQ(count(*m_engine), 0);
}

TEST_F(OdbcSqlite, TransactionThroughConnectionLeavesNothingOnFailure) {
    m_engine->disconnect();
    DbConnection con("Vorelan");
    con.setConnector("ODBC");
    con.setBaseFolder(m_dir.path());
    con.setConnectString(
        "Provider Name=SQL Server;Server=data;Database=branch;User ID=u;Password=p;"
        "Login Prompt=False;");
    con.connect();
    {
        DbTransaction t(con);
        con.execute("insert into Stock (Code) values (:c)", {{"c", DbValue::fromText("A1")}});
        EXPECT_THROW(con.execute("insert into NoSuchTable values (1)"), EDatabaseError);
    }
    EXPECT_FALSE(con.inTransaction());
    EXPECT_EQ(con.select("select count(*) from Stock").rows.at(0).at(0).integer, 0);

    con.startTransaction();
    con.execute("insert into Stock (Code) values ('B1')");
    con.commit();
    con.execute("insert into Stock (Code) values ('B2')");  // a batch of its own commits too
    m_engine->connect(
        DbConnection::parseConnectString("Server=" + m_dir.path() + "/data;Database=branch"));
    EXPECT_EQ(count(*m_engine), 2);
}

// A driver that runs one statement per command gets its savepoints as commands of their own.
TEST_F(OdbcSqlite, GroupKeepsAllButTheFailedTransaction) {
    m_engine->disconnect();
    DbConnection con("Vorelan");
    con.setConnector("ODBC");
    con.setBaseFolder(m_dir.path());
    con.setConnectString(
        "Provider Name=SQL Server;Server=data;Database=branch;Login Prompt=False;");
    con.connect();
    ASSERT_TRUE(con.groupable());
    con.beginGroup();
    for (const char* code : {"A", "B", "C"}) {
        DbTransaction t(con);
        con.execute(QStringLiteral("insert into Stock (Code) values ('%1')").arg(code));
        if (QLatin1String(code) == QLatin1String("B"))
            EXPECT_THROW(con.execute("insert into NoSuchTable values (1)"), EDatabaseError);
        else
            t.commit();
    }
    EXPECT_FALSE(con.groupLost());
    con.commitGroup();
    con.disconnect();
    m_engine->connect(
        DbConnection::parseConnectString("Server=" + m_dir.path() + "/data;Database=branch"));
    EXPECT_EQ(count(*m_engine), 2);
}

TEST(OdbcFreeTds, SilentServerFailsWithinTheLoginTimeout) {
    if (!QFile::exists(kFreeTdsDriver)) GTEST_SKIP() << "FreeTDS driver not installed";
    // A listener that takes connections (the kernel completes them) and never says a word.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);

    DriverOverride freetds(kFreeTdsDriver);
    ConnectSettings s;
    s.server = QStringLiteral("127.0.0.1,%1").arg(ntohs(addr.sin_port));
    s.database = "VOR";
    s.user = "sa";
    s.password = "x";
    s.loginTimeoutSeconds = 2;
    auto engine = makeOdbcEngine();
    QElapsedTimer timer;
    timer.start();
    try {
        engine->connect(s);
        ADD_FAILURE() << "connected to a silent server";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_FALSE(e.message().contains("PWD")) << e.message().toStdString();
    }
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(engine->connected());
    ::close(fd);
}
