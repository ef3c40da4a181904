// The branch's own tables brought to this version's layout once, on a file as an earlier
// version left it: only the server's own tables and columns, table by table, a failure told
// once and not tried again; head office's file and other programs' tables never touched. And a
// date is a date whoever wrote it: compared and ordered by date, its index still sought.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <functional>

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteEngine.h"
#include "platform/db/SqliteLayoutUpgrade.h"
#include "support/RawSqlite.h"
#include "support/SqliteFile.h"
#include "support/TestSite.h"

namespace {

// A business database as an earlier version made it: the tables of schema/ without the date
// collation and without the record of its layout.
void makeEarlierFile(const QString& path) {
    testsupport::RawSqlite raw(path);
    raw.exec(QStringLiteral("PRAGMA synchronous = OFF ; BEGIN"));
    const QDir dir(testsupport::schemaFolder() + QStringLiteral("/vorelan"));
    for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString sql = QString::fromUtf8(file.readAll());
        if (sql.contains(QLatin1String("CREATE TABLE SvrLayout"))) continue;
        sql.replace(QStringLiteral(" TEXT COLLATE SQLDATE2"), QString());
        raw.exec(sql);
    }
    raw.exec(QStringLiteral("COMMIT"));
}

class LayoutUpgrade : public ::testing::Test {
  protected:
    void SetUp() override {
        m_syncs = db::setSqliteDiskSyncs(false);
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        makeEarlierFile(path(QStringLiteral("branch")));
    }
    void TearDown() override { db::setSqliteDiskSyncs(m_syncs); }
    QString path(const QString& name) const {
        return QDir(m_dir.path()).filePath(QStringLiteral("data/%1.db").arg(name));
    }
    // The server's own branch connection, connected.
    std::unique_ptr<db::DbConnection> branchConnection() {
        auto c = std::make_unique<db::DbConnection>(QStringLiteral("Vorelan"));
        c->setConnector(QStringLiteral("SQLite"));
        c->setConnectString(
            QStringLiteral("Provider Name=SQL Server;Server=data;Database=branch;"
                           "User ID=;Password=;Login Prompt=False;"));
        c->setBaseFolder(m_dir.path());
        c->setOwnLayout(true);
        c->connect();
        return c;
    }
    // A start of the server on the branch: the lock taken, then the upgrade; what it told.
    db::LayoutReport upgrade() {
        auto c = branchConnection();
        QString where;
        EXPECT_TRUE(c->takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
        return c->upgradeLayout();
    }
    QStringList connectBranch() {
        const db::LayoutReport r = upgrade();
        return r.failed + r.notes;
    }
    bool m_syncs = true;
    QTemporaryDir m_dir;
};

}  // namespace

// A till's table in the branch file, and the header's user_version another program keeps its
// own layout in: as they were after the server connected, twice.
TEST_F(LayoutUpgrade, AnotherProgramsTableAndUserVersionStayAsTheyWere) {
    {
        testsupport::RawSqlite raw(path(QStringLiteral("branch")));
        raw.exec(QStringLiteral(
            "CREATE TABLE TillNotes (Code INTEGER, Note TEXT, Day DATETIME, At DATETIME, Amount "
            "NUMERIC); INSERT INTO TillNotes VALUES (X'3132', '', '05/06/2026', '08:00:00', "
            "'12.50'), (1, 'a', '', '2026-12-15', X'3132'); PRAGMA user_version = 7;"));
    }
    const QString before =
        testsupport::RawSqlite(path(QStringLiteral("branch")))
            .rows(QStringLiteral(
                "SELECT quote(Code), quote(Note), quote(Day), quote(At), quote(Amount), "
                "typeof(Amount) FROM TillNotes ORDER BY rowid"));
    connectBranch();
    connectBranch();
    testsupport::RawSqlite raw(path(QStringLiteral("branch")));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT quote(Code), quote(Note), quote(Day), quote(At), "
                                      "quote(Amount), typeof(Amount) FROM TillNotes ORDER BY "
                                      "rowid")),
              before);
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'TillNotes'")),
              "CREATE TABLE TillNotes (Code INTEGER, Note TEXT, Day DATETIME, At DATETIME, "
              "Amount NUMERIC)");
    EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA user_version")), "7");
    // The server's own tables were brought: the whole file is marked in its own table.
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT Step FROM SvrLayout WHERE TableName = ''")), "3");
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT count(*) FROM SvrLayout WHERE TableName = "
                                      "'TillNotes'")),
              "0");
}

// The server's own tables: each date in its column's form, each DATETIME column and its
// indexes by the date collation; a value that is no date stays as it is and is named.
TEST_F(LayoutUpgrade, TheServersOwnTablesGetTheDateCollationAndTheirDatesForm) {
    {
        testsupport::RawSqlite raw(path(QStringLiteral("branch")));
        raw.exec(QStringLiteral(
            "INSERT INTO SvrTrig (CO, Branch, TxTp, CreateDate) VALUES ('01', '002', 'A', "
            "20261215), ('01', '002', 'B', '2026-12-15'), ('01', '002', 'C', '2026/12/15 "
            "00:00:00.000'), ('01', '002', 'D', 'soon')"));
    }
    const QStringList notes = connectBranch();
    ASSERT_EQ(notes.size(), 1) << notes.join(u'\n').toStdString();
    EXPECT_EQ(notes[0].toStdString(),
              "The layout upgrade of table SvrTrig : 1 value of column CreateDate that is no "
              "date stays as it is (rowid 4)");
    testsupport::RawSqlite raw(path(QStringLiteral("branch")));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT quote(CreateDate) FROM SvrTrig ORDER BY RecID")),
              "'2026/12/15'\n'2026/12/15'\n'2026/12/15'\n'soon'");
    const QString declared =
        raw.rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'SvrTrig'"));
    EXPECT_TRUE(declared.contains(QLatin1String("CreateDate DATETIME TEXT COLLATE SQLDATE2,")));
    EXPECT_TRUE(declared.contains(QLatin1String("ProcessDate DATETIME TEXT COLLATE SQLDATE2,")));
    EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA integrity_check")), "ok");
    EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA user_version")), "0");
    // Nothing to tell at the next connect.
    EXPECT_TRUE(connectBranch().isEmpty());
}

// Head office's file: connected to as head office, read and written only through its queue
// rows' outcome, it holds what it held.
TEST_F(LayoutUpgrade, HeadOfficesFileIsNeverRewritten) {
    makeEarlierFile(path(QStringLiteral("hq")));
    {
        testsupport::RawSqlite raw(path(QStringLiteral("hq")));
        raw.exec(QStringLiteral(
            "INSERT INTO SvrTrig (CO, Branch, TxTp, Status, CreateDate) VALUES ('01', '002', "
            "'A', '0', 20261215), ('01', '002', 'B', '0', '2026-12-15'); INSERT INTO DEBPreAuth "
            "(CO, Branch, Account, TranDate, CRLimit) VALUES ('01', '002', 'A1', '2026/12/17 "
            "00:00:00', CAST('12.5' AS BLOB))"));
    }
    const QString before = testsupport::RawSqlite(path(QStringLiteral("hq"))).content();
    for (int i = 0; i < 2; ++i) {
        auto c = testsupport::openSqliteFile(m_dir.path(), QStringLiteral("hq"));
        const db::LayoutReport told = c->upgradeLayout();
        EXPECT_TRUE(told.failed.isEmpty() && told.notes.isEmpty());
        c->select(QStringLiteral("SELECT * FROM SvrTrig WHERE Status = '0'"));
        c->execute(QStringLiteral("UPDATE SvrTrig SET Status = '9' WHERE RecID = 1"));
        c->execute(QStringLiteral("UPDATE SvrTrig SET Status = '0' WHERE RecID = 1"));
    }
    EXPECT_EQ(testsupport::RawSqlite(path(QStringLiteral("hq"))).content(), before);
}

// Two pre-authorisations under a unique index that one date's form makes equal: the table
// fails, told once with its message; the other tables are brought; no repeat at the next
// connect.
TEST_F(LayoutUpgrade, ATableThatFailsIsToldOnceAndTheOthersAreBrought) {
    {
        testsupport::RawSqlite raw(path(QStringLiteral("branch")));
        raw.exec(QStringLiteral(
            "CREATE UNIQUE INDEX PreAuthOnce ON DEBPreAuth (CO, Branch, Account, TranDate); "
            "INSERT INTO DEBPreAuth (CO, Branch, Account, TranDate) VALUES ('01', '002', 'A1', "
            "'2026/12/17'), ('01', '002', 'A1', '2026-12-17'); INSERT INTO DEBTxan (CO, Branch, "
            "Account, TranDate) VALUES ('01', '002', 'A1', '2026-12-18')"));
    }
    const QString preAuth =
        testsupport::RawSqlite(path(QStringLiteral("branch")))
            .rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'DEBPreAuth'"));
    const QStringList notes = connectBranch();
    ASSERT_EQ(notes.size(), 1) << notes.join(u'\n').toStdString();
    EXPECT_TRUE(
        notes[0].startsWith(QLatin1String("The layout upgrade of table DEBPreAuth "
                                          "failed : UNIQUE constraint failed")))
        << notes[0].toStdString();
    testsupport::RawSqlite raw(path(QStringLiteral("branch")));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'DEBPreAuth'")),
              preAuth);
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT TranDate FROM DEBPreAuth ORDER BY rowid")),
              "2026/12/17\n2026-12-17");
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT TranDate FROM DEBTxan")), "2026/12/18");
    EXPECT_TRUE(raw.rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'DEBTxan'"))
                    .contains(QLatin1String("TranDate DATETIME TEXT COLLATE SQLDATE2")));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT Step, Message <> '' FROM SvrLayout WHERE TableName "
                                      "= 'DEBPreAuth'")),
              "0|1");
    EXPECT_TRUE(connectBranch().isEmpty());
}

// Numbers an earlier version kept as the blob or text of their digits in the server's own
// number columns are numbers once the branch is connected; what is no number stays as it was,
// and is named.
TEST_F(LayoutUpgrade, NumbersAnEarlierVersionKeptAsDigitsBecomeNumbers) {
    {
        testsupport::RawSqlite raw(path(QStringLiteral("branch")));
        raw.exec(QStringLiteral(
            "INSERT INTO DEBPreAuth (Account, CRLimit) VALUES ('A', CAST('12345678901234.5678' "
            "AS BLOB)), ('B', CAST('0.30000000000000004' AS BLOB)), ('C', 'many'), ('D', 7)"));
    }
    const QStringList notes = connectBranch();
    ASSERT_EQ(notes.size(), 1) << notes.join(u'\n').toStdString();
    EXPECT_EQ(notes[0].toStdString(),
              "The layout upgrade of table DEBPreAuth : 1 value of column CRLimit that is no "
              "number stays as it is (rowid 3)");
    EXPECT_EQ(testsupport::RawSqlite(path(QStringLiteral("branch")))
                  .rows(QStringLiteral(
                      "SELECT group_concat(Account || ':' || typeof(CRLimit) || ':' || CASE WHEN "
                      "typeof(CRLimit) = 'real' THEN printf('%!.17g', CRLimit) ELSE CRLimit END, "
                      "',') FROM (SELECT * FROM DEBPreAuth ORDER BY Account)")),
              "A:real:12345678901234.568,B:real:0.30000000000000004,C:text:many,D:integer:7");
}

namespace {

// Values of the server's own columns that the upgrade cannot bring, and what its log tells.
struct NotBrought {
    const char* name;
    const char* values;  // rows of DEBPreAuth (Account, TranDate, CRLimit)
    const char* told;
    const char* held;  // quote(TranDate), quote(CRLimit) of each row after
};
void PrintTo(const NotBrought& c, std::ostream* os) { *os << c.name; }

const NotBrought kNotBrought[] = {
    {"ARealInADateColumn", "('A', 2461392.5, 1)",
     "The layout upgrade of table DEBPreAuth : 1 number of column TranDate that is no date is now "
     "held as its text (rowid 1)",
     "'2461392.5'|1"},
    {"TwoRealsInADateColumn", "('A', 2461392.5, 1), ('B', -1.25, 2)",
     "The layout upgrade of table DEBPreAuth : 2 numbers of column TranDate that are no date are "
     "now held as their texts (rowid 1, 2)",
     "'2461392.5'|1\n'-1.25'|2"},
    {"ATextThatIsNoDate", "('A', 'soon', 1)",
     "The layout upgrade of table DEBPreAuth : 1 value of column TranDate that is no date stays "
     "as it is (rowid 1)",
     "'soon'|1"},
    {"TwoTextsThatAreNoNumber", "('A', NULL, 'many'), ('B', NULL, 'few')",
     "The layout upgrade of table DEBPreAuth : 2 values of column CRLimit that are no number "
     "stay as they are (rowid 1, 2)",
     "NULL|'many'\nNULL|'few'"},
};

class ValueNotBrought : public LayoutUpgrade, public ::testing::WithParamInterface<NotBrought> {};

}  // namespace

// Each value the upgrade cannot bring is told as what became of it, counted as one or many.
TEST_P(ValueNotBrought, IsToldAsWhatBecameOfIt) {
    testsupport::RawSqlite(path(QStringLiteral("branch")))
        .exec(QStringLiteral("INSERT INTO DEBPreAuth (Account, TranDate, CRLimit) VALUES ") +
              QLatin1String(GetParam().values));
    EXPECT_EQ(connectBranch(), QStringList{QString::fromUtf8(GetParam().told)});
    EXPECT_EQ(testsupport::RawSqlite(path(QStringLiteral("branch")))
                  .rows(QStringLiteral(
                      "SELECT quote(TranDate), quote(CRLimit) FROM DEBPreAuth ORDER BY rowid")),
              QString::fromUtf8(GetParam().held));
}

INSTANTIATE_TEST_SUITE_P(Values, ValueNotBrought, ::testing::ValuesIn(kNotBrought),
                         [](const auto& info) { return std::string(info.param.name); });

// A column another program added to one of the server's tables: its declaration and its values
// (a date in another spelling, digits) as they were; the server's own columns beside it brought.
TEST_F(LayoutUpgrade, AnotherProgramsColumnInAServerTableStaysAsItWas) {
    {
        testsupport::RawSqlite raw(path(QStringLiteral("branch")));
        raw.exec(QStringLiteral(
            "ALTER TABLE SvrTrig ADD TillDay DATETIME; INSERT INTO SvrTrig (TxTp, CreateDate, "
            "TillDay) VALUES ('A', '2026-12-16', '2026-12-16'), ('B', 20261216, 20261216)"));
    }
    EXPECT_TRUE(connectBranch().isEmpty());
    testsupport::RawSqlite raw(path(QStringLiteral("branch")));
    EXPECT_EQ(raw.rows(QStringLiteral(
                  "SELECT quote(CreateDate), quote(TillDay) FROM SvrTrig ORDER BY RecID")),
              "'2026/12/16'|'2026-12-16'\n'2026/12/16'|20261216");
    const QString declared =
        raw.rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'SvrTrig'"));
    EXPECT_TRUE(declared.endsWith(QLatin1String(", TillDay DATETIME)"))) << declared.toStdString();
    EXPECT_TRUE(declared.contains(QLatin1String("CreateDate DATETIME TEXT COLLATE SQLDATE2,")));
}

// Another program's trigger on a server table fires at none of the upgrade's rewrites, and is in
// force again on the server's connection afterwards.
TEST_F(LayoutUpgrade, AnotherProgramsTriggerDoesNotFire) {
    {
        testsupport::RawSqlite raw(path(QStringLiteral("branch")));
        raw.exec(QStringLiteral(
            "CREATE TABLE TillLog (Account TEXT); CREATE TRIGGER TillSeesPreAuth AFTER UPDATE ON "
            "DEBPreAuth BEGIN INSERT INTO TillLog VALUES (NEW.Account); END; INSERT INTO "
            "DEBPreAuth (CO, Branch, Account, TranDate) VALUES ('01', '002', 'A1', "
            "'2026-12-17')"));
    }
    auto c = branchConnection();
    QString where;
    ASSERT_TRUE(c->takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
    const db::LayoutReport told = c->upgradeLayout();
    EXPECT_TRUE(told.failed.isEmpty()) << told.failed.join(u'\n').toStdString();
    testsupport::RawSqlite raw(path(QStringLiteral("branch")));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT quote(TranDate) FROM DEBPreAuth")), "'2026/12/17'");
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT count(*) FROM TillLog")), "0");
    c->execute(QStringLiteral("UPDATE DEBPreAuth SET CRLimit = 20 WHERE Account = 'A1'"));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT Account FROM TillLog")), "A1");
}

// Dates an earlier version's index sorted by their bytes, where '#N/A' comes before every digit
// and a date after it: once brought, the index sorts by date, the file is sound to another
// program with the module, and a seek finds each row.
TEST_F(LayoutUpgrade, AnIndexOverDatesSortsByDateOnceBrought) {
    {
        testsupport::RawSqlite raw(path(QStringLiteral("branch")));
        raw.exec(QStringLiteral(
            "INSERT INTO DEBPreAuth (CO, Branch, Account, TranDate) VALUES ('01', '002', 'A', "
            "'#N/A'), ('01', '002', 'A', '2026-12-18'), ('01', '002', 'A', '2026/12/17'), ('01', "
            "'002', 'A', '20261219'), ('01', '002', 'A', 'Dec 16 2026'), ('01', '002', 'B', "
            "12345)"));
        // The earlier layout's numeric affinity made the quoted digits a number.
        ASSERT_EQ(raw.rows(QStringLiteral("SELECT count(*) FROM DEBPreAuth WHERE "
                                          "typeof(TranDate) = 'integer'")),
                  "2");
    }
    EXPECT_EQ(connectBranch(),
              QStringList({QStringLiteral("The layout upgrade of table DEBPreAuth : 1 number of "
                                          "column TranDate that is no date is now held as its "
                                          "text (rowid 6)"),
                           QStringLiteral("The layout upgrade of table DEBPreAuth : 1 value of "
                                          "column TranDate that is no date stays as it is (rowid "
                                          "1)")}));
    testsupport::RawSqlite raw(path(QStringLiteral("branch")));
    // A number that is no date is kept as its text, as the column's text affinity keeps it.
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT quote(TranDate) FROM DEBPreAuth WHERE Account = "
                                      "'B'")),
              "'12345'");
    EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA integrity_check")), "ok");
    const QString seek = QStringLiteral(
        "SELECT count(*) FROM DEBPreAuth WHERE CO = '01' AND Branch = '002' AND Account = 'A' "
        "AND TranDate = %1");
    EXPECT_TRUE(raw.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + seek.arg(u"'#N/A'"))
                    .contains(QLatin1String("INDEX DEBPreAuth_Key (CO=? AND Branch=? AND "
                                            "Account=? AND TranDate=?)")));
    for (const char* day :
         {"'#N/A'", "'2026/12/16'", "'2026/12/17'", "'2026-12-18'", "20261219", "'20261219'"}) {
        SCOPED_TRACE(day);
        EXPECT_EQ(raw.rows(seek.arg(QLatin1String(day))), "1");
    }
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT group_concat(TranDate, ',') FROM (SELECT TranDate "
                                      "FROM DEBPreAuth WHERE CO = '01' AND Branch = '002' AND "
                                      "Account = 'A' ORDER BY TranDate)")),
              "2026/12/16,2026/12/17,2026/12/18,2026/12/19,#N/A");
}

namespace {

// Another program that holds the branch file from the n-th transaction the upgrade begins and
// lets it go at the next one: a till's long write, which the begin meets, or a till's read,
// which only the commit meets (rollback journal: a commit waits for every reader).
struct Holder {
    const char* name;
    const char* take;
};
void PrintTo(const Holder& h, std::ostream* os) { *os << h.name; }

struct HeldAtBegin {
    sqlite3* other;
    const char* take;
    int holdAt;
    int begins = 0;
    static int onStatement(unsigned, void* self, void*, void* sql) {
        auto* w = static_cast<HeldAtBegin*>(self);
        if (std::strcmp(static_cast<const char*>(sql), "BEGIN IMMEDIATE") != 0) return 0;
        ++w->begins;
        if (w->begins == w->holdAt)
            EXPECT_EQ(sqlite3_exec(w->other, w->take, nullptr, nullptr, nullptr), SQLITE_OK);
        else if (w->begins == w->holdAt + 1)
            sqlite3_exec(w->other, "ROLLBACK", nullptr, nullptr, nullptr);
        return 0;
    }
};

class FileHeld : public LayoutUpgrade, public ::testing::WithParamInterface<Holder> {};

}  // namespace

// The file held by another program when the upgrade comes to DEBTxan: the tables before it are
// brought, DEBTxan and the rest are left as they were (none is marked failed for an operator),
// and the whole file is not marked (the other lets the file go before the upgrade ends); the
// next start brings the rest and marks it.
TEST_P(FileHeld, IsBroughtAtALaterStart) {
    const QString file = path(QStringLiteral("branch"));
    int before = 0;  // tables brought before DEBTxan, in the order of their names
    {
        testsupport::RawSqlite raw(file);
        raw.exec(
            QStringLiteral("INSERT INTO DEBTxan (CO, Branch, Account, TranDate) VALUES "
                           "('01', '002', 'A1', '2026-12-18')"));
        before = int(raw.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = "
                                             "'table' ORDER BY name"))
                         .split(u'\n')
                         .indexOf(QStringLiteral("DEBTxan")));
        ASSERT_GT(before, 0);
    }
    const QString txan = QStringLiteral("SELECT TranDate FROM DEBTxan");
    {
        testsupport::RawSqlite upgrading(file), other(file);
        sqlite3_busy_timeout(upgrading.h, 50);
        // The record of the layout is made first, then each table in its own transaction.
        HeldAtBegin w{other.h, GetParam().take, before + 2};
        sqlite3_trace_v2(upgrading.h, SQLITE_TRACE_STMT, &HeldAtBegin::onStatement, &w);
        const db::LayoutReport told = db::layout::upgrade(upgrading.h);
        sqlite3_trace_v2(upgrading.h, 0, nullptr, nullptr);
        sqlite3_exec(other.h, "ROLLBACK", nullptr, nullptr, nullptr);
        EXPECT_TRUE(told.failed.isEmpty()) << told.failed.join(u'\n').toStdString();
        EXPECT_EQ(told.notes,
                  QStringList{QStringLiteral(
                      "The layout upgrade of the branch file stops at table DEBTxan : database "
                      "is locked : the tables left are brought at a later start")});
        EXPECT_EQ(upgrading.rows(QStringLiteral("SELECT count(*) FROM SvrLayout WHERE TableName "
                                                "= ''")),
                  "0");
        EXPECT_EQ(upgrading.rows(QStringLiteral("SELECT count(*) || ':' || min(Step) FROM "
                                                "SvrLayout")),
                  QStringLiteral("%1:3").arg(before));
        EXPECT_EQ(upgrading.rows(txan), "2026-12-18");
    }
    EXPECT_TRUE(connectBranch().isEmpty());
    testsupport::RawSqlite raw(file);
    EXPECT_EQ(raw.rows(txan), "2026/12/18");
    EXPECT_TRUE(raw.rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'DEBTxan'"))
                    .contains(u"TranDate DATETIME TEXT COLLATE SQLDATE2"));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT Step FROM SvrLayout WHERE TableName = ''")), "3");
    EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA integrity_check")), "ok");
}

// The file held when only the rebuild of the indexes by SQLDATE is left (a start stopped before
// it): told as that rebuild, not as a table, and done at the next start.
TEST_P(FileHeld, TheIndexesAreRebuiltAtALaterStart) {
    const QString file = path(QStringLiteral("branch"));
    ASSERT_TRUE(connectBranch().isEmpty());
    testsupport::RawSqlite(file).exec(
        QStringLiteral("DELETE FROM SvrLayout WHERE TableName IN ('', 'COLLATE SQLDATE'); "
                       "PRAGMA journal_mode = DELETE"));
    {
        testsupport::RawSqlite upgrading(file), other(file);
        sqlite3_busy_timeout(upgrading.h, 50);
        HeldAtBegin w{other.h, GetParam().take, 1};
        sqlite3_trace_v2(upgrading.h, SQLITE_TRACE_STMT, &HeldAtBegin::onStatement, &w);
        const db::LayoutReport told = db::layout::upgrade(upgrading.h);
        sqlite3_trace_v2(upgrading.h, 0, nullptr, nullptr);
        sqlite3_exec(other.h, "ROLLBACK", nullptr, nullptr, nullptr);
        EXPECT_TRUE(told.leftForLater);
        EXPECT_EQ(told.notes,
                  QStringList{QStringLiteral(
                      "The layout upgrade of the branch file stops at the rebuild of the indexes "
                      "by SQLDATE : database is locked : it is done at a later start")});
    }
    EXPECT_TRUE(connectBranch().isEmpty());
    EXPECT_EQ(testsupport::RawSqlite(file).rows(QStringLiteral(
                  "SELECT Step FROM SvrLayout WHERE TableName IN ('', 'COLLATE SQLDATE')")),
              "3\n3");
}

INSTANTIATE_TEST_SUITE_P(Holders, FileHeld,
                         ::testing::Values(Holder{"AWriterAtTheBegin", "BEGIN IMMEDIATE"},
                                           Holder{"AReadAtTheCommit",
                                                  "BEGIN; SELECT count(*) FROM DEBTxan"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A table whose upgrade failed on a unique index, retried as the README says once the clash is
// mended: its row of SvrLayout deleted, the next start brings it and marks the whole file. Mended
// without deleting the row, it is not tried again.
TEST_F(LayoutUpgrade, AFailedTableIsBroughtOnceItsRowIsDeleted) {
    const QString file = path(QStringLiteral("branch"));
    {
        testsupport::RawSqlite raw(file);
        raw.exec(QStringLiteral(
            "CREATE UNIQUE INDEX PreAuthOnce ON DEBPreAuth (CO, Branch, Account, TranDate); "
            "INSERT INTO DEBPreAuth (CO, Branch, Account, TranDate) VALUES ('01', '002', 'A1', "
            "'2026/12/17'), ('01', '002', 'A1', '2026-12-17'), ('01', '002', 'A2', 20261218)"));
    }
    const db::LayoutReport first = upgrade();
    ASSERT_EQ(first.failed.size(), 1) << first.notes.join(u'\n').toStdString();
    EXPECT_TRUE(first.failed[0].endsWith(QLatin1String(
        "its values and layout stay as they are. Once the rows it names are mended, delete the "
        "table's row of SvrLayout (DELETE FROM SvrLayout WHERE TableName = 'DEBPreAuth') and "
        "start the server again: the table is brought then")))
        << first.failed[0].toStdString();
    const QString declared =
        QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'DEBPreAuth'");
    const QString wholeFile = QStringLiteral("SELECT count(*) FROM SvrLayout WHERE TableName = ''");
    testsupport::RawSqlite raw(file);
    EXPECT_EQ(raw.rows(wholeFile), "0");
    raw.exec(QStringLiteral("DELETE FROM DEBPreAuth WHERE TranDate = '2026-12-17'"));
    EXPECT_TRUE(connectBranch().isEmpty());
    EXPECT_FALSE(raw.rows(declared).contains(u"SQLDATE"));
    raw.exec(QStringLiteral("DELETE FROM SvrLayout WHERE TableName = 'DEBPreAuth'"));
    EXPECT_TRUE(connectBranch().isEmpty());
    EXPECT_TRUE(raw.rows(declared).contains(u"TranDate DATETIME TEXT COLLATE SQLDATE2"));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT quote(TranDate) FROM DEBPreAuth ORDER BY rowid")),
              "'2026/12/17'\n'2026/12/18'");
    EXPECT_EQ(raw.rows(wholeFile), "1");
    EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA integrity_check")), "ok");
}

// A file another program holds under an earlier version's layout is not brought by a connection
// that does not hold the branch lock.
TEST_F(LayoutUpgrade, NothingIsBroughtWithoutTheBranchLock) {
    const QString before = testsupport::RawSqlite(path(QStringLiteral("branch"))).content();
    auto c = branchConnection();
    EXPECT_THROW(c->upgradeLayout(), db::EDatabaseError);
    c.reset();
    EXPECT_EQ(testsupport::RawSqlite(path(QStringLiteral("branch"))).content(), before);
}

namespace {

// A branch file as the server finds it: made from schema/ by this version, or by an earlier one
// and brought at the server's start.
struct FileCase {
    const char* name;
    bool earlier;
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class DigitsAreDates : public LayoutUpgrade, public ::testing::WithParamInterface<FileCase> {
  protected:
    void SetUp() override {
        LayoutUpgrade::SetUp();
        if (GetParam().earlier) return;
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("branch"))));
        testsupport::createDatabase(path(QStringLiteral("branch")), QStringLiteral("vorelan"));
    }
};

}  // namespace

// A date another program writes as digits, quoted or not, is that date to a unique index: the
// second spelling of a day is refused as SQL Server refuses it.
TEST_P(DigitsAreDates, AUniqueIndexRefusesTheSameDayAsDigits) {
    connectBranch();
    testsupport::RawSqlite raw(path(QStringLiteral("branch")));
    raw.exec(QStringLiteral(
        "CREATE UNIQUE INDEX PreAuthOnce ON DEBPreAuth (CO, Branch, Account, TranDate); INSERT "
        "INTO DEBPreAuth (CO, Branch, Account, TranDate) VALUES ('01', '002', 'A1', "
        "'2026/12/17')"));
    for (const char* digits : {"'20261217'", "20261217"}) {
        SCOPED_TRACE(digits);
        char* err = nullptr;
        const int rc = sqlite3_exec(raw.h,
                                    QStringLiteral("INSERT INTO DEBPreAuth (CO, Branch, Account, "
                                                   "TranDate) VALUES ('01', '002', 'A1', %1)")
                                        .arg(QLatin1String(digits))
                                        .toUtf8()
                                        .constData(),
                                    nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_CONSTRAINT);
        EXPECT_STREQ(err,
                     "UNIQUE constraint failed: DEBPreAuth.CO, DEBPreAuth.Branch, "
                     "DEBPreAuth.Account, DEBPreAuth.TranDate");
        sqlite3_free(err);
    }
    EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA integrity_check")), "ok");
}

// A period another program wrote with its dates as digits (its earlier copy kept them as
// numbers): the period look-up of the server finds it, and every comparison reads it as dates.
TEST_P(DigitsAreDates, APeriodWrittenAsDigitsIsFound) {
    {
        testsupport::RawSqlite raw(path(QStringLiteral("branch")));
        raw.exec(
            QStringLiteral("INSERT INTO SysAP (CO, AP, FromDate, ToDate) VALUES ('01', 11, "
                           "'20261101', 20261130), ('01', 12, 20261201, '20261231')"));
    }
    auto c = branchConnection();
    QString where;
    ASSERT_TRUE(c->takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
    c->upgradeLayout();
    // As the period look-up asks.
    const QString period = QStringLiteral(
        "SELECT AP FROM SYSAP WITH (NOLOCK) WHERE CO = '01' AND FROMDATE <= %1 AND TODATE >= %1");
    for (const char* day : {"'2026/12/10'", "'2026/12/31'", "'2026/12/01'"}) {
        SCOPED_TRACE(day);
        const db::DbResult r = c->select(period.arg(QLatin1String(day)));
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0][0].integer, 12);
    }
    EXPECT_EQ(
        c->select(QStringLiteral("SELECT FromDate, ToDate FROM SysAP ORDER BY AP")).rows[1][1].text,
        "2026/12/31");
    testsupport::RawSqlite raw(path(QStringLiteral("branch")));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT AP FROM SysAP WHERE ToDate BETWEEN '2026-11-30' AND "
                                      "20261231 ORDER BY ToDate DESC")),
              "12\n11");
}

INSTANTIATE_TEST_SUITE_P(Files, DigitsAreDates,
                         ::testing::Values(FileCase{"MadeFromTheSchema", false},
                                           FileCase{"BroughtFromAnEarlierVersion", true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A spelling of a day that another program writes into the branch after the server started.
struct Stored {
    const char* name;
    const char* text;
};
const Stored kStored[] = {{"Slashes", "2026/12/18"},
                          {"Dashes", "2026-12-18"},
                          {"MidnightWrittenOut", "2026/12/18 00:00:00"},
                          {"AsSqlServerWritesIt", "2026-12-18 00:00:00.000"},
                          {"TrailingBlank", "2026/12/18 "},
                          {"AMillisecondOffTheTick", "2026/12/18 00:00:00.001"},
                          {"MidnightWithAM", "2026/12/18 00:00 AM"}};
void PrintTo(const Stored& s, std::ostream* os) { *os << s.name; }

// A statement of the branch and what SQL Server answers on rows of 2026/12/17 (A), the stored
// day 2026/12/18 (B, in the spelling under test) and 2026/12/19 (C).
struct Read {
    const char* name;
    const char* sql;  // %1: the compared day's spelling
    const char* found;
};
const Read kReads[] = {
    {"Equals", "SELECT Account FROM DEBTxan WHERE TranDate = %1", "B"},
    {"FromTheFirstOfTheMonth",
     "SELECT Account FROM DEBTxan WHERE TranDate >= '2026/12/01' AND TranDate <= %1 ORDER BY "
     "Account",
     "A,B"},
    {"Between",
     "SELECT Account FROM DEBTxan WHERE TranDate BETWEEN %1 AND '2026-12-19' ORDER BY "
     "Account",
     "B,C"},
    {"Latest",
     "SELECT Account FROM DEBTxan WHERE TranDate = (SELECT MAX(TranDate) FROM DEBTxan "
     "WHERE TranDate <= %1)",
     "B"},
    {"OrderedByDate", "SELECT Account FROM DEBTxan WHERE %1 = %1 ORDER BY TranDate DESC", "C,B,A"},
    {"InAList", "SELECT Account FROM DEBTxan WHERE TranDate IN ('1999/01/01', %1)", "B"},
};
const char* const kCompared[] = {"'2026/12/18'", "'2026-12-18'", "'20261218'",
                                 "'2026/12/18 00:00:00.000'"};

class StoredSpelling : public ::testing::TestWithParam<Stored> {};

}  // namespace

// Rows another program wrote with the plain sqlite3 library (the collations of the module), in
// any spelling of a day: every statement finds and orders them by date, as SQL Server does,
// whatever spelling the statement compares, and the index is still sought.
TEST_P(StoredSpelling, IsFoundAndOrderedAsADate) {
    const bool syncs = db::setSqliteDiskSyncs(false);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("data/branch.db"));
    testsupport::createDatabase(file, QStringLiteral("vorelan"));
    auto c = testsupport::openSqliteFile(dir.path(), QStringLiteral("branch"));
    {
        testsupport::RawSqlite raw(file);
        raw.exec(QStringLiteral("INSERT INTO DEBTxan (CO, Branch, Account, TranDate) VALUES ('01', "
                                "'002', 'A', '2026/12/17'), ('01', '002', 'B', '%1'), ('01', "
                                "'002', 'C', '2026-12-19 00:00:00.000')")
                     .arg(QLatin1String(GetParam().text)));
        EXPECT_EQ(raw.rows(QStringLiteral("SELECT TranDate FROM DEBTxan WHERE Account = 'B'")),
                  QLatin1String(GetParam().text));
        const QString plan = raw.rows(QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT * FROM DEBPreAuth WHERE CO = '01' AND Branch = '002' AND "
            "Account = 'A' AND TranDate = '2026/12/18'"));
        EXPECT_TRUE(
            plan.contains(QLatin1String("USING INDEX DEBPreAuth_Key (CO=? AND Branch=? "
                                        "AND Account=? AND TranDate=?)")))
            << plan.toStdString();
    }
    for (const Read& r : kReads) {
        for (const char* compared : kCompared) {
            SCOPED_TRACE(std::string(r.name) + " " + compared);
            QStringList found;
            for (const auto& row :
                 c->select(QString::fromLatin1(r.sql).arg(QLatin1String(compared))).rows)
                found << row[0].text;
            EXPECT_EQ(found.join(u',').toStdString(), r.found);
        }
    }
    c.reset();
    db::setSqliteDiskSyncs(syncs);
}

INSTANTIATE_TEST_SUITE_P(Spellings, StoredSpelling, ::testing::ValuesIn(kStored),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The collation module as programs load it: this version's, and earlier versions' built from the
// project's history (null where the checkout lacks it).
#ifdef BRANCH_COLLATION_MODULE
const char* const kThisModule = BRANCH_COLLATION_MODULE;
#else
const char* const kThisModule = nullptr;
#endif
#ifdef BRANCH_EARLIER_MODULE_0fb081e
const char* const kFirstOrderModule = BRANCH_EARLIER_MODULE_0fb081e;
#else
const char* const kFirstOrderModule = nullptr;
#endif
#ifdef BRANCH_EARLIER_MODULE_14ab6f8
const char* const kModuleBefore = BRANCH_EARLIER_MODULE_14ab6f8;
#else
const char* const kModuleBefore = nullptr;
#endif

// An earlier version that served the branch, and the module the tills loaded beside it.
struct Earlier {
    const char* name;
    const char* const* module;
    const char* dateColumn;  // how its schema declared a DATETIME column
    int step;                // the layout step its files are at
    bool sameOrder;          // its module's SQLDATE orders as this version's SQLDATE does
};
void PrintTo(const Earlier& e, std::ostream* os) { *os << e.name; }

const Earlier kEarlier[] = {
    // SQLDATE's first order: blanks, '13:00 PM' and '00:00 AM' no date, any milliseconds.
    {"TheDateCollationsFirstOrder", &kFirstOrderModule, "DATETIME COLLATE SQLDATE", 1, true},
    // SQLDATE read as SQL Server reads a date, under the same name.
    {"TheOrderThatKeptItsName", &kModuleBefore, "DATETIME TEXT COLLATE SQLDATE", 2, false},
};

// Days a till writes that the two orders of SQLDATE place apart.
const char* const kTillDays =
    "(''), ('13:00 PM'), ('00:00 AM'), ('2026/12/18 10:00:00.001'), ('2026-12-18 10:00:00.001'), "
    "('2026/12/17'), ('1900/01/01'), ('  '), ('12 PM'), ('soon')";

class EarlierModule : public LayoutUpgrade, public ::testing::WithParamInterface<Earlier> {
  protected:
    void SetUp() override {
        LayoutUpgrade::SetUp();
        if (!kThisModule || !*GetParam().module)
            GTEST_SKIP() << "the collation modules are not built in this checkout";
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("branch"))));
        makeAsEarlier(path(QStringLiteral("branch")));
    }
    // A file as the earlier version made it, through its module.
    void makeAsEarlier(const QString& file) {
        testsupport::RawSqlite raw(file, module());
        raw.exec(QStringLiteral("PRAGMA synchronous = OFF ; BEGIN"));
        const QDir dir(testsupport::schemaFolder() + QStringLiteral("/vorelan"));
        for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile schema(dir.filePath(f));
            ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
            QString sql = QString::fromUtf8(schema.readAll());
            sql.replace(QStringLiteral("DATETIME TEXT COLLATE SQLDATE2"),
                        QLatin1String(GetParam().dateColumn));
            sql.replace(QStringLiteral("VALUES ('', %1)").arg(db::layout::kStep),
                        QStringLiteral("VALUES ('', %1)").arg(GetParam().step));
            raw.exec(sql);
        }
        raw.exec(QStringLiteral("COMMIT"));
    }
    const char* module() const { return *GetParam().module; }
    // A till's own table of days and one of the server's, written through the earlier module;
    // the till's partial index, and its index over an expression, hold what its days are beside
    // another by SQLDATE.
    void tillWrites() {
        testsupport::RawSqlite till(path(QStringLiteral("branch")), module());
        till.exec(QStringLiteral(
                      "CREATE TABLE TillSales (D DATETIME COLLATE SQLDATE); CREATE INDEX "
                      "TillSales_D ON TillSales (D); CREATE INDEX TillSales_Late ON TillSales (D "
                      "COLLATE BINARY) WHERE D > '2026/01/01'; CREATE INDEX TillSales_IsLate ON "
                      "TillSales (D > '2026/01/01'); INSERT INTO TillSales VALUES %1; "
                      "INSERT INTO "
                      "PosDailyStats (CO, Branch, TranDate) SELECT '01', '002', D FROM TillSales")
                      .arg(QLatin1String(kTillDays)));
    }
};

}  // namespace

// A till's own table with an index by SQLDATE, written through an earlier module, then the
// upgrade: every index of the file in the order of the collation that now reads it, the till's
// own included, and a seek finds its rows. Its own module still finds its table in order where its
// SQLDATE is the first order, which this version keeps under that name.
TEST_P(EarlierModule, EveryIndexIsInOrderAfterTheUpgrade) {
    tillWrites();
    const db::LayoutReport told = upgrade();
    EXPECT_TRUE(told.failed.isEmpty()) << told.failed.join(u'\n').toStdString();
    testsupport::RawSqlite now(path(QStringLiteral("branch")), kThisModule);
    EXPECT_EQ(now.rows(QStringLiteral("PRAGMA integrity_check")), "ok");
    for (const char* day : {"''", "'13:00 PM'", "'2026/12/18 10:00:00.001'"}) {
        SCOPED_TRACE(day);
        EXPECT_EQ(now.rows(QStringLiteral("SELECT count(*) FROM TillSales INDEXED BY TillSales_D "
                                          "WHERE D = %1")
                               .arg(QLatin1String(day))),
                  now.rows(QStringLiteral("SELECT count(*) FROM TillSales NOT INDEXED WHERE D = %1")
                               .arg(QLatin1String(day))));
    }
    EXPECT_EQ(now.rows(QStringLiteral("SELECT Step FROM SvrLayout WHERE TableName IN ('', "
                                      "'COLLATE SQLDATE')")),
              "3\n3");
    if (GetParam().sameOrder) {
        testsupport::RawSqlite till(path(QStringLiteral("branch")), module());
        EXPECT_EQ(till.rows(QStringLiteral("PRAGMA integrity_check(TillSales)")), "ok");
    }
}

// After the upgrade a till that still loads an earlier module is refused on the server's tables,
// loudly, instead of filing a pre-authorisation where the server's look-up does not find it.
TEST_P(EarlierModule, ATillWithItIsRefusedOnTheServersTables) {
    upgrade();
    testsupport::RawSqlite till(path(QStringLiteral("branch")), module());
    EXPECT_EQ(till.refusal(QStringLiteral(
                  "INSERT INTO DEBPreAuth (CO, Branch, Account, TranDate, Status, TxTp) VALUES "
                  "('01', '002', 'ACC1', '', 'O', 'DEBPA')")),
              "no such collation sequence: SQLDATE2");
    EXPECT_EQ(testsupport::RawSqlite(path(QStringLiteral("branch")), kThisModule)
                  .rows(QStringLiteral("SELECT count(*) FROM DEBPreAuth")),
              "0");
}

// A till holds the file from the upgrade's first table on: the server's tables stay as the
// earlier version filed them, perhaps in another order than this version reads, so the start
// ends as for a busy file rather than serve them; the next start brings them.
TEST_P(EarlierModule, ATableLeftForLaterIsNotServed) {
    const QString file = path(QStringLiteral("branch"));
    testsupport::RawSqlite(file, module())
        .exec(QStringLiteral(
            "INSERT INTO DEBPreAuth (CO, Branch, Account, TranDate, Status, TxTp) VALUES ('01', "
            "'002', 'ACC1', '2026/12/10', 'O', 'DEBPA'), ('01', '002', 'ACC1', '2026/12/11', 'O', "
            "'DEBPA'), ('01', '002', 'ACC1', '', 'O', 'DEBPA')"));
    {
        auto c = branchConnection();
        QString where;
        ASSERT_TRUE(c->takeLock(QStringLiteral("VORELAN Branch Server 01/002"), &where));
        testsupport::RawSqlite other(file);
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            const db::LayoutReport told = c->upgradeLayout();
            // Served: every index must be in the order this version reads it in.
            EXPECT_EQ(testsupport::RawSqlite(file).rows(QStringLiteral("PRAGMA integrity_check")),
                      "ok")
                << told.notes.join(u'\n').toStdString();
        } catch (const db::EDatabaseError& e) {
            EXPECT_EQ(e.fault(), db::Fault::Connection) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
                QLatin1String("stops at table CRDBuyerHdr : database is locked")))
                << e.what();
        }
        sqlite3_exec(other.h, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    EXPECT_TRUE(connectBranch().isEmpty());
    EXPECT_EQ(testsupport::RawSqlite(file).rows(QStringLiteral("PRAGMA integrity_check")), "ok");
}

INSTANTIATE_TEST_SUITE_P(Modules, EarlierModule, ::testing::ValuesIn(kEarlier),
                         [](const auto& info) { return std::string(info.param.name); });

// An embedded head office an earlier version made, with its module's days in an index by SQLDATE:
// the server never rewrites it, and this version reads it in the order it was made in.
TEST_F(LayoutUpgrade, AHeadOfficeMadeInTheFirstOrderIsReadInIt) {
    if (!kThisModule || !kFirstOrderModule)
        GTEST_SKIP() << "the collation modules are not built in this checkout";
    const QString hq = path(QStringLiteral("hq"));
    {
        testsupport::RawSqlite made(hq, kFirstOrderModule);
        made.exec(QStringLiteral(
                      "CREATE TABLE PosDailyStats (CO VARCHAR(5) COLLATE SQLSERVER, Branch "
                      "VARCHAR(5) COLLATE SQLSERVER, TranDate DATETIME COLLATE SQLDATE); CREATE "
                      "INDEX PosDailyStats_Day ON PosDailyStats (CO, Branch, TranDate); CREATE "
                      "TABLE Days (D TEXT); INSERT INTO Days VALUES %1; INSERT INTO PosDailyStats "
                      "SELECT '01', '002', D FROM Days")
                      .arg(QLatin1String(kTillDays)));
    }
    auto c = testsupport::openSqliteFile(m_dir.path(), QStringLiteral("hq"));
    EXPECT_EQ(c->select(QStringLiteral("SELECT count(*) FROM PosDailyStats WHERE CO = '01' AND "
                                       "Branch = '002' AND TranDate = ''"))
                  .rows[0][0]
                  .integer,
              1);
    c.reset();
    EXPECT_EQ(
        testsupport::RawSqlite(hq, kThisModule).rows(QStringLiteral("PRAGMA integrity_check")),
        "ok");
}

// SQLDATE under this version's module orders and equates every spelling exactly as the module
// of its first order did, so that the indexes other programs made by it stay in order.
TEST(FirstDateOrder, IsKeptUnderItsName) {
    if (!kThisModule || !kFirstOrderModule)
        GTEST_SKIP() << "the collation modules are not built in this checkout";
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("days.db"));
    testsupport::RawSqlite(file).exec(
        QStringLiteral(
            "CREATE TABLE Days (D TEXT); INSERT INTO Days VALUES %1, ('2026/12/18 10:00:00.999'), "
            "('9999/12/31 23:59:59.999'), ('12:00 AM'), ('0:00 AM'), ('23:00 PM'), ('13 PM'), "
            "('2026-12-18T10:00:00'), ('Dec 18 2026'), ('20261218'), ('261218'), ('2026/12/18'), "
            "('2026/12/18 00:00:00.000'), ('2026/12/18 10:00:00.003'), ('  2026/12/18'), "
            "('a\x01'), "
            "('10:00'), ('1753/01/01'), ('0001/01/01')")
            .arg(QLatin1String(kTillDays)));
    // Each day's rank by SQLDATE, equal days sharing one, in the order of the rows.
    const QString ranks = QStringLiteral(
        "SELECT group_concat(r, ',') FROM (SELECT (SELECT count(*) FROM Days o WHERE o.D < d.D "
        "COLLATE SQLDATE) AS r FROM Days d ORDER BY d.rowid)");
    const QString first = testsupport::RawSqlite(file, kFirstOrderModule).rows(ranks);
    EXPECT_FALSE(first.startsWith(u"error")) << first.toStdString();
    EXPECT_EQ(testsupport::RawSqlite(file, kThisModule).rows(ranks), first);
    EXPECT_EQ(testsupport::RawSqlite(file).rows(ranks), first);
}

namespace {

// A byte-order look-alike registered as SQLDATE, as a program that made its own might.
int bytesOnly(void*, int an, const void* a, int bn, const void* b) {
    const int c = std::memcmp(a, b, size_t(an < bn ? an : bn));
    return c != 0 ? c : an - bn;
}

}  // namespace

// A till's unique index that a look-alike filled with two spellings of one day: the rebuild by
// SQLDATE cannot be done, is told once with what to do, and the whole file is not marked; the
// server's own tables are brought all the same.
TEST_F(LayoutUpgrade, AnIndexThatCannotBeRebuiltIsToldOnce) {
    {
        sqlite3* h = nullptr;
        sqlite3_open(QFile::encodeName(path(QStringLiteral("branch"))).constData(), &h);
        sqlite3_create_collation(h, "SQLDATE", SQLITE_UTF8, nullptr, &bytesOnly);
        EXPECT_EQ(sqlite3_exec(h,
                               "CREATE TABLE TillSales (D DATETIME COLLATE SQLDATE UNIQUE); INSERT "
                               "INTO TillSales VALUES ('2026/12/18'), ('2026-12-18')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    const db::LayoutReport first = upgrade();
    ASSERT_EQ(first.failed.size(), 1) << first.notes.join(u'\n').toStdString();
    EXPECT_TRUE(first.failed[0].startsWith(
        QLatin1String("The layout upgrade of the indexes by SQLDATE failed : UNIQUE constraint "
                      "failed: TillSales.D : ")))
        << first.failed[0].toStdString();
    EXPECT_TRUE(first.failed[0].endsWith(
        QLatin1String("delete the indexes' row of SvrLayout (DELETE FROM SvrLayout WHERE "
                      "TableName = 'COLLATE SQLDATE') and start the server again: they are "
                      "rebuilt then")))
        << first.failed[0].toStdString();
    testsupport::RawSqlite raw(path(QStringLiteral("branch")));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT TableName, Message <> '' FROM SvrLayout WHERE "
                                      "TableName IN ('', 'COLLATE SQLDATE')")),
              "COLLATE SQLDATE|1");
    EXPECT_TRUE(raw.rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'DEBTxan'"))
                    .contains(u"TranDate DATETIME TEXT COLLATE SQLDATE2"));
    EXPECT_TRUE(connectBranch().isEmpty());
}
