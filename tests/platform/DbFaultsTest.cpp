// Whose fault an engine's error is: one table for both engines, and the embedded engine's own
// errors under real conditions (a full disk, a read-only file, another writer, a key twice).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbFaults.h"
#include "support/SqliteFile.h"

using db::Fault;

namespace {

const char* name(Fault f) {
    switch (f) {
        case Fault::Row:
            return "Row";
        case Fault::Connection:
            return "Connection";
        case Fault::Storage:
            return "Storage";
        case Fault::KeyExists:
            return "KeyExists";
        case Fault::Damaged:
            return "Damaged";
    }
    return "?";
}

struct SqliteCase {
    const char* name;
    int code;  // extended result code
    Fault fault;
};
void PrintTo(const SqliteCase& c, std::ostream* os) { *os << c.name; }
class SqliteFaults : public ::testing::TestWithParam<SqliteCase> {};

TEST_P(SqliteFaults, TheTableDecides) {
    EXPECT_STREQ(name(db::sqliteFault(GetParam().code)), name(GetParam().fault));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SqliteFaults,
    ::testing::Values(SqliteCase{"Busy", SQLITE_BUSY, Fault::Connection},
                      SqliteCase{"BusySnapshot", SQLITE_BUSY_SNAPSHOT, Fault::Connection},
                      SqliteCase{"Locked", SQLITE_LOCKED, Fault::Connection},
                      SqliteCase{"DiskFull", SQLITE_FULL, Fault::Storage},
                      SqliteCase{"IoError", SQLITE_IOERR, Fault::Storage},
                      SqliteCase{"IoErrorRead", SQLITE_IOERR_READ, Fault::Storage},
                      SqliteCase{"IoErrorShortRead", SQLITE_IOERR_SHORT_READ, Fault::Storage},
                      SqliteCase{"IoErrorWrite", SQLITE_IOERR_WRITE, Fault::Storage},
                      SqliteCase{"IoErrorFsync", SQLITE_IOERR_FSYNC, Fault::Storage},
                      SqliteCase{"IoErrorDelete", SQLITE_IOERR_DELETE, Fault::Storage},
                      SqliteCase{"ReadOnly", SQLITE_READONLY, Fault::Storage},
                      SqliteCase{"ReadOnlyMoved", SQLITE_READONLY_DBMOVED, Fault::Storage},
                      SqliteCase{"CannotOpen", SQLITE_CANTOPEN, Fault::Storage},
                      SqliteCase{"OutOfMemory", SQLITE_NOMEM, Fault::Storage},
                      SqliteCase{"LockProtocol", SQLITE_PROTOCOL, Fault::Storage},
                      SqliteCase{"Malformed", SQLITE_CORRUPT, Fault::Damaged},
                      SqliteCase{"MalformedIndex", SQLITE_CORRUPT_INDEX, Fault::Damaged},
                      SqliteCase{"NotADatabase", SQLITE_NOTADB, Fault::Damaged},
                      SqliteCase{"PrimaryKeyTwice", SQLITE_CONSTRAINT_PRIMARYKEY, Fault::KeyExists},
                      SqliteCase{"UniqueKeyTwice", SQLITE_CONSTRAINT_UNIQUE, Fault::KeyExists},
                      SqliteCase{"NotNull", SQLITE_CONSTRAINT_NOTNULL, Fault::Row},
                      SqliteCase{"CheckFailed", SQLITE_CONSTRAINT_CHECK, Fault::Row},
                      SqliteCase{"SyntaxOrMissingColumn", SQLITE_ERROR, Fault::Row},
                      SqliteCase{"Mismatch", SQLITE_MISMATCH, Fault::Row},
                      SqliteCase{"RefusedByTheStrictEngine", SQLITE_AUTH, Fault::Row},
                      SqliteCase{"NoError", SQLITE_OK, Fault::Row}),
    [](const ::testing::TestParamInfo<SqliteCase>& i) { return std::string(i.param.name); });

struct OdbcCase {
    const char* name;
    const char* state;
    int native;
    Fault fault;
};
void PrintTo(const OdbcCase& c, std::ostream* os) { *os << c.name; }
class OdbcFaults : public ::testing::TestWithParam<OdbcCase> {};

TEST_P(OdbcFaults, TheTableDecides) {
    const OdbcCase& c = GetParam();
    EXPECT_STREQ(name(db::odbcFault(QString::fromLatin1(c.state), c.native)), name(c.fault));
}

INSTANTIATE_TEST_SUITE_P(
    States, OdbcFaults,
    ::testing::Values(OdbcCase{"LinkLost", "08S01", 0, Fault::Connection},
                      OdbcCase{"CannotConnect", "08001", 0, Fault::Connection},
                      OdbcCase{"StatementTimeout", "HYT00", 0, Fault::Connection},
                      OdbcCase{"ConnectionTimeout", "HYT01", 0, Fault::Connection},
                      OdbcCase{"SerializationFailure", "40001", 0, Fault::Connection},
                      OdbcCase{"SqlServerDeadlockVictim", "40001", 1205, Fault::Connection},
                      OdbcCase{"SqlServerDeadlockVictimOtherState", "HY000", 1205,
                               Fault::Connection},
                      OdbcCase{"SqlServerLockRequestTimeout", "HY000", 1222, Fault::Connection},
                      OdbcCase{"PostgresDeadlock", "40P01", 7, Fault::Connection},
                      OdbcCase{"PostgresLockNotAvailable", "55P03", 7, Fault::Connection},
                      OdbcCase{"SqlServerFileGroupFull", "42000", 1105, Fault::Storage},
                      OdbcCase{"SqlServerLogFull", "42000", 9002, Fault::Storage},
                      OdbcCase{"SqlServerOutOfMemory", "HY000", 701, Fault::Storage},
                      OdbcCase{"DriverOutOfMemory", "HY001", 0, Fault::Storage},
                      OdbcCase{"PostgresDiskFull", "53100", 7, Fault::Storage},
                      OdbcCase{"PostgresOutOfMemory", "53200", 7, Fault::Storage},
                      OdbcCase{"PostgresTooManyConnections", "53300", 7, Fault::Storage},
                      OdbcCase{"SqlServerPrimaryKeyTwice", "23000", 2627, Fault::KeyExists},
                      OdbcCase{"SqlServerUniqueIndexTwice", "23000", 2601, Fault::KeyExists},
                      OdbcCase{"PostgresUniqueKeyTwice", "23505", 7, Fault::KeyExists},
                      OdbcCase{"SqlServerForeignKey", "23000", 547, Fault::Row},
                      OdbcCase{"SqlServerNullRefused", "23000", 515, Fault::Row},
                      OdbcCase{"SqlServerTextTooWide", "22001", 8152, Fault::Row},
                      OdbcCase{"SqlServerNoSuchTable", "42S02", 208, Fault::Row},
                      OdbcCase{"PostgresNotNull", "23502", 7, Fault::Row},
                      OdbcCase{"GeneralError", "HY000", 0, Fault::Row}),
    [](const ::testing::TestParamInfo<OdbcCase>& i) { return std::string(i.param.name); });

// Of several records of one failure, a fault that is not the row's wins.
TEST(WorseFault, AFaultThatIsNotTheRowsWinsOverTheRowsOwn) {
    EXPECT_STREQ(name(db::worseFault(Fault::Row, Fault::Storage)), "Storage");
    EXPECT_STREQ(name(db::worseFault(Fault::KeyExists, Fault::Row)), "KeyExists");
    EXPECT_STREQ(name(db::worseFault(Fault::Storage, Fault::KeyExists)), "Storage");
    EXPECT_STREQ(name(db::worseFault(Fault::Storage, Fault::Connection)), "Connection");
}

// ---- The embedded engine under real conditions ---------------------------------------------

struct RealCase {
    const char* name;
    // Statements on the connection under test before the failing one (a second connection of
    // "other" holds the file first when set).
    const char* before;
    const char* failing;
    bool otherWriter;
    Fault fault;
};
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class SqliteRealFaults : public ::testing::TestWithParam<RealCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(testsupport::makeSqliteFile(m_dir.path(), QStringLiteral("branch")));
        m_conn = open();
        m_conn->execute(QStringLiteral(
            "CREATE TABLE Item (RecID INTEGER PRIMARY KEY, Code VARCHAR(20) NOT NULL, Pic BLOB)"));
        m_conn->execute(QStringLiteral("INSERT INTO Item (RecID, Code) VALUES (1, 'TEA')"));
    }
    std::unique_ptr<db::DbConnection> open(int busyMs = 10000) {
        return testsupport::openSqliteFile(m_dir.path(), QStringLiteral("branch"), busyMs);
    }
    QTemporaryDir m_dir;
    std::unique_ptr<db::DbConnection> m_conn;
};

TEST_P(SqliteRealFaults, TheEngineTellsWhoseFaultItIs) {
    const RealCase& c = GetParam();
    std::unique_ptr<db::DbConnection> other;
    if (c.otherWriter) {
        other = open();
        other->startTransaction();
        other->execute(QStringLiteral("UPDATE Item SET Code = 'COFFEE'"));
        m_conn = open(50);
    }
    if (*c.before) (void)m_conn->select(QString::fromLatin1(c.before));
    try {
        m_conn->execute(QString::fromLatin1(c.failing));
        FAIL() << "the statement went through";
    } catch (const db::EDatabaseError& e) {
        EXPECT_STREQ(name(e.fault()), name(c.fault)) << e.message().toStdString();
        EXPECT_EQ(e.isConnectionFault(), c.fault == Fault::Connection || c.fault == Fault::Storage);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, SqliteRealFaults,
    ::testing::Values(
        // The file may not grow past the pages it has: the disk is full for it.
        RealCase{"DiskFull", "PRAGMA max_page_count = 1",
                 "INSERT INTO Item (RecID, Code, Pic) VALUES (2, 'X', zeroblob(100000))", false,
                 Fault::Storage},
        RealCase{"ReadOnly", "PRAGMA query_only = 1",
                 "INSERT INTO Item (RecID, Code) VALUES (2, 'X')", false, Fault::Storage},
        RealCase{"AnotherWriter", "", "INSERT INTO Item (RecID, Code) VALUES (2, 'X')", true,
                 Fault::Connection},
        RealCase{"KeyTwice", "", "INSERT INTO Item (RecID, Code) VALUES (1, 'X')", false,
                 Fault::KeyExists},
        RealCase{"MissingColumn", "", "INSERT INTO Item (RecID, Nope) VALUES (2, 'X')", false,
                 Fault::Row}),
    [](const ::testing::TestParamInfo<RealCase>& i) { return std::string(i.param.name); });

}  // namespace
