// The branch's own tables brought to this version's layout once, on a file as an earlier
// version left it: only the server's own tables and columns, table by table, a failure told
// once and not tried again; head office's file and other programs' tables never touched. And a
// date is a date whoever wrote it: compared and ordered by date, its index still sought.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "platform/db/DbConnection.h"
#include "platform/db/SqliteEngine.h"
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
        sql.replace(QStringLiteral(" COLLATE SQLDATE"), QString());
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
    // A connect as the server's own branch connection makes it; what the upgrade told.
    QStringList connectBranch() {
        auto c = std::make_unique<db::DbConnection>(QStringLiteral("Vorelan"));
        c->setConnector(QStringLiteral("SQLite"));
        c->setConnectString(
            QStringLiteral("Provider Name=SQL Server;Server=data;Database=branch;"
                           "User ID=;Password=;Login Prompt=False;"));
        c->setBaseFolder(m_dir.path());
        c->setOwnLayout(true);
        c->connect();
        return c->takeLayoutNotes();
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
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT Step FROM SvrLayout WHERE TableName = ''")), "1");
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
              "The layout upgrade of table SvrTrig : 1 values of column CreateDate that are no "
              "date stay as they are (rowid 4)");
    testsupport::RawSqlite raw(path(QStringLiteral("branch")));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT quote(CreateDate) FROM SvrTrig ORDER BY RecID")),
              "'2026/12/15'\n'2026/12/15'\n'2026/12/15'\n'soon'");
    const QString declared =
        raw.rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'SvrTrig'"));
    EXPECT_TRUE(declared.contains(QLatin1String("CreateDate DATETIME COLLATE SQLDATE,")));
    EXPECT_TRUE(declared.contains(QLatin1String("ProcessDate DATETIME COLLATE SQLDATE,")));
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
        EXPECT_TRUE(c->takeLayoutNotes().isEmpty());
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
                    .contains(QLatin1String("TranDate DATETIME COLLATE SQLDATE")));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT Step, Message <> '' FROM SvrLayout WHERE TableName "
                                      "= 'DEBPreAuth'")),
              "1|1");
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
              "The layout upgrade of table DEBPreAuth : 1 values of column CRLimit that are no "
              "number stay as they are (rowid 3)");
    EXPECT_EQ(testsupport::RawSqlite(path(QStringLiteral("branch")))
                  .rows(QStringLiteral(
                      "SELECT group_concat(Account || ':' || typeof(CRLimit) || ':' || CASE WHEN "
                      "typeof(CRLimit) = 'real' THEN printf('%!.17g', CRLimit) ELSE CRLimit END, "
                      "',') FROM (SELECT * FROM DEBPreAuth ORDER BY Account)")),
              "A:real:12345678901234.568,B:real:0.30000000000000004,C:text:many,D:integer:7");
}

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
