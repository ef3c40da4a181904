#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "SiteSchema.h"
#include "platform/db/DbConnection.h"
#include "support/RawSqlite.h"
#include "support/TestSite.h"
#include "tools/DemoSite.h"

using namespace demotest;
using testsupport::Role;
using testsupport::TestSite;

namespace {

struct CommandLine {
    const char* name;
    QStringList args;
    int code;
    const char* complaint;  // first line on standard error; empty: help on standard output
};

void PrintTo(const CommandLine& c, std::ostream* os) { *os << c.name; }

class BranchSiteCommandLine : public ::testing::TestWithParam<CommandLine> {};

TEST_P(BranchSiteCommandLine, HelpExitsZeroAndAWrongLineTwoWithTheUsage) {
    const CommandLine& c = GetParam();
    const ToolRun r = runTool(c.args);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    if (c.code == 0) {
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: branch_site make <folder>")))
            << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    } else {
        EXPECT_EQ(r.err.section(u'\n', 0, 0), QString::fromUtf8(c.complaint));
        EXPECT_TRUE(r.err.contains(QStringLiteral("\nusage: branch_site make <folder>")))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BranchSiteCommandLine,
    ::testing::Values(
        CommandLine{"LongHelp", {QStringLiteral("--help")}, 0, ""},
        CommandLine{"ShortHelp", {QStringLiteral("-h")}, 0, ""},
        CommandLine{"WordHelp", {QStringLiteral("help")}, 0, ""},
        CommandLine{"NoCommand", {}, 2, "branch_site: no command"},
        CommandLine{"UnknownCommand",
                    {QStringLiteral("build"), QStringLiteral("x")},
                    2,
                    "branch_site: unknown command build"},
        CommandLine{"NoFolder", {QStringLiteral("make")}, 2, "branch_site: no folder"},
        CommandLine{"TooMany",
                    {QStringLiteral("report"), QStringLiteral("x"), QStringLiteral("y")},
                    2,
                    "branch_site: too many arguments"},
        CommandLine{"SecondsNotANumber",
                    {QStringLiteral("wait"), QStringLiteral("x"), QStringLiteral("soon")},
                    2,
                    "branch_site: seconds must be a whole number above 0: soon"}),
    [](const ::testing::TestParamInfo<CommandLine>& i) { return std::string(i.param.name); });

// The report under a fresh demo queue: the status values explained, the codes without an entry
// named.
TEST(BranchSiteReport, ExplainsTheStatusesAndNamesRowsWithoutAnEntry) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString site = dir.path() + QStringLiteral("/site");
    ASSERT_EQ(runTool({QStringLiteral("make"), site}).code, 0);
    const ToolRun r = runTool({QStringLiteral("report"), site});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("Status: \"0\" waiting, \"1\" blank code, \"2\" failed, "
                                      "\"3\" goods-received note not written,\n"
                                      "        \"5\" a step of a document failed, \"9\" done.\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nRows without an entry: 3 [ZZZZZZ]\n")))
        << r.out.toStdString();
}

// The lines of the report's last table, without their RecID (other areas' rows move them).
QStringList notNineTable(const QString& out) {
    const qsizetype at = out.indexOf(QStringLiteral("\nRows that did not end \"9\", and why:\n"));
    if (at < 0) return {};
    QStringList lines = out.mid(at + 1).split(u'\n', Qt::SkipEmptyParts).mid(2);
    for (QString& l : lines)
        if (l.size() > 7 && l[5] == u' ') l = l.mid(7);
    return lines;
}

// The demo run as scripts/demo runs it: the server headless on the made site until its queue is
// worked off; the report ends with the rows that did not end "9", each with why it is meant to.
TEST(BranchSiteReport, EndsWithTheRowsThatDidNotEndNineAndWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString site = dir.path() + QStringLiteral("/site");
    ASSERT_EQ(runTool({QStringLiteral("make"), site}).code, 0);
    ASSERT_NO_FATAL_FAILURE(workOff(site));

    const QStringList expected = {
        "[  ]      1       blank code: refused by design",
        "[STKMS]   2       stock code NOSUCH: head office has no such item, refused by design",
        "[PURORD]  2       order 5002 of SUP001 is closed at the branch: kept, by design",
        "[DEBMCR]  2       credit note CN404: head office has no such note, refused by design",
        "[POSCQU]  5       two cheques of 80 taken on one day: the keys cannot tell them apart, so "
        "neither is copied, by design",
    };
    const ToolRun r = runTool({QStringLiteral("report"), site});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_EQ(notNineTable(r.out), expected) << r.out.toStdString();
    // Stock items show their link codes: one code, three pack sizes.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n  PCH1      12PK      Biscuit tin")))
        << r.out.toStdString();

    // A row that ends other than meant is named so, and the report says it failed.
    auto hq = sitetools::openDatabase(site, QStringLiteral("VORHQ"));
    hq->execute(
        QStringLiteral("UPDATE SvrTrig SET Status = '2' WHERE TxTp = 'ZZZZZZ' ;\r\n"
                       "UPDATE SvrTrig SET Status = '9' WHERE StockCode = 'NOSUCH' ;"));
    const ToolRun changed = runTool({QStringLiteral("report"), site});
    EXPECT_EQ(changed.code, 1);
    const QStringList table = notNineTable(changed.out);
    EXPECT_TRUE(table.contains("[ZZZZZZ]  2       NOT MEANT: see its message above"))
        << changed.out.toStdString();
    EXPECT_TRUE(
        table.contains("[STKMS]   9       NOT MEANT: meant to end \"2\" (stock code NOSUCH: "
                       "head office has no such item, refused by design)"))
        << changed.out.toStdString();
    EXPECT_TRUE(
        changed.out.endsWith(QStringLiteral("2 rows did not end as the demo meant them to\n")));
}

namespace {

// Head office's creation date as an earlier version's files hold it.
struct EarlierDate {
    const char* name;
    const char* sql;
};
void PrintTo(const EarlierDate& d, std::ostream* os) { *os << d.name; }
class DemoAgain : public ::testing::TestWithParam<EarlierDate> {};

// What a database file holds (every row's values as quote() spells them), but the tables and
// columns named.
QString content(const QString& file, const QStringList& tables, const QStringList& columns = {}) {
    testsupport::RawSqlite raw(file);
    QString out;
    for (const QString& t :
         raw.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY "
                                 "name"))
             .split(u'\n')) {
        if (tables.contains(t)) continue;
        QStringList cols;
        for (const QString& c :
             raw.rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(t))
                 .split(u'\n'))
            if (!columns.contains(t + u'.' + c)) cols << QStringLiteral("quote(\"%1\")").arg(c);
        out += t + u'\n' +
               raw.rows(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid")
                            .arg(cols.join(QStringLiteral(" || '|' || ")), t)) +
               u'\n';
    }
    return out;
}
// The branch but the server's record of its own rows and layout.
QString branchContent(const QString& file) {
    return content(file, {QStringLiteral("SvrTrigApplied"), QStringLiteral("SvrLayout"),
                          QStringLiteral("sqlite_sequence")});
}
// Head office but its queue rows' outcome.
QString headOfficeContent(const QString& file) {
    QStringList outcome;
    for (const char* c : {"Status", "ReturnMsg", "ProcessDate", "ProcessTime", "ProcessUser",
                          "ProcessMacID", "RetryCnt"})
        outcome << QStringLiteral("SvrTrig.") + QLatin1String(c);
    return content(file, {QStringLiteral("sqlite_sequence")}, outcome);
}

// A file as an earlier version made it: no date collation, no record of its layout.
void toEarlierLayout(const QString& file) {
    testsupport::RawSqlite raw(file);
    const int version = raw.rows(QStringLiteral("PRAGMA schema_version")).toInt();
    raw.exec(
        QStringLiteral("BEGIN; DROP TABLE SvrLayout; PRAGMA writable_schema = ON; UPDATE "
                       "sqlite_schema SET sql = replace(sql, ' TEXT COLLATE SQLDATE2', '') WHERE "
                       "type = 'table'; PRAGMA schema_version = %1; PRAGMA writable_schema = "
                       "OFF; COMMIT; REINDEX;")
            .arg(version + 2));
}

}  // namespace

// The demo worked off, its files then as an earlier version leaves them (both in the earlier
// layout, head office's creation dates and the records of the applied rows in its spelling),
// then every "9" set waiting again: each is already applied at the branch, the branch holds
// what one run left, and head office changed in its queue rows' outcome alone.
TEST_P(DemoAgain, RowsSetWaitingAgainAreAlreadyApplied) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString site = dir.path() + QStringLiteral("/site");
    ASSERT_EQ(runTool({QStringLiteral("make"), site}).code, 0);
    const QString db = sitetools::cnfFolder(site) + QStringLiteral("/db/");
    {
        testsupport::RawSqlite hq(db + QStringLiteral("VORHQ.db"));
        hq.exec(QStringLiteral("UPDATE SvrTrig SET CreateDate = %1")
                    .arg(QLatin1String(GetParam().sql)));
    }
    ASSERT_NO_FATAL_FAILURE(workOff(site));
    toEarlierLayout(db + QStringLiteral("VORHQ.db"));
    toEarlierLayout(db + QStringLiteral("VORBranch.db"));
    {
        // As the earlier version left them: its records of the rows in its spelling of the date.
        testsupport::RawSqlite hq(db + QStringLiteral("VORHQ.db"));
        hq.exec(QStringLiteral("UPDATE SvrTrig SET CreateDate = %1")
                    .arg(QLatin1String(GetParam().sql)));
        testsupport::RawSqlite branch(db + QStringLiteral("VORBranch.db"));
        branch.exec(QStringLiteral("UPDATE SvrTrigApplied SET CreateDate = CAST(%1 AS TEXT)")
                        .arg(QLatin1String(GetParam().sql)));
    }
    const QString once = branchContent(db + QStringLiteral("VORBranch.db"));
    const QString headOffice = headOfficeContent(db + QStringLiteral("VORHQ.db"));
    auto hq = sitetools::openDatabase(site, QStringLiteral("VORHQ"));
    const int done = hq->select(QStringLiteral("SELECT COUNT(*) FROM SvrTrig WHERE Status = '9'"))
                         .rows[0][0]
                         .integer;
    ASSERT_GT(done, 40);
    hq->execute(QStringLiteral("UPDATE SvrTrig SET Status = '0' WHERE Status = '9'"));
    ASSERT_NO_FATAL_FAILURE(workOff(site));
    EXPECT_EQ(hq->select(QStringLiteral("SELECT COUNT(*) FROM SvrTrig WHERE Status = '9'"))
                  .rows[0][0]
                  .integer,
              done);
    QFile log(site + QStringLiteral("/server.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(log.readAll())
                  .count(QStringLiteral("] - already applied at the branch : ")),
              done);
    EXPECT_EQ(branchContent(db + QStringLiteral("VORBranch.db")).toStdString(), once.toStdString());
    EXPECT_EQ(headOfficeContent(db + QStringLiteral("VORHQ.db")).toStdString(),
              headOffice.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, DemoAgain,
    ::testing::Values(EarlierDate{"AnInteger", "20261215"}, EarlierDate{"Dashes", "'2026-12-15'"},
                      EarlierDate{"MidnightWithMilliseconds", "'2026/12/15 00:00:00.000'"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef BRANCH_COLLATION_MODULE
// The plain sqlite3 shell reads a site's database once the collation module is loaded, named as
// the README names it: without the file's suffix.
TEST(CollationModule, LetsTheSqliteShellSortASiteDatabase) {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) GTEST_SKIP() << "no sqlite3 shell";
    TestSite site;
    site.addTrigger(QStringLiteral("STKMS"));
    site.addTrigger(QStringLiteral("DEBMS"));
    const QString db = site.databasePath(Role::HQ);
    const QString query = QStringLiteral("SELECT TxTp FROM SvrTrig ORDER BY TxTp");
    const QFileInfo module(QStringLiteral(BRANCH_COLLATION_MODULE));
    const QString load =
        QStringLiteral(".load ") + module.absolutePath() + u'/' + module.completeBaseName();
    struct Case {
        const char* name;
        QStringList args;
        int code;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"Plain", {db, query}, 1, "", "no such collation sequence: SQLSERVER"},
        {"Loaded", {QStringLiteral("-cmd"), load, db, query}, 0, "DEBMS\nSTKMS\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        p.start(shell, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.code) << err.toStdString();
        EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromUtf8(c.out));
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
    }
}

// Another program with the module loaded writes and reads dates in the branch by date, as the
// server does: its own spelling of a day finds the server's, and rows order by date. SQLite's own
// date functions read no 'yyyy/mm/dd' (NULL), as the README says.
TEST(CollationModule, LetsAnotherProgramWriteAndReadDatesByDate) {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) GTEST_SKIP() << "no sqlite3 shell";
    TestSite site;
    site.exec(Role::Branch, QStringLiteral("INSERT INTO DEBTxan (Account, TranDate) VALUES ('A', "
                                           "'2026/12/17'), ('B', '2026-12-18')"));
    const QFileInfo module(QStringLiteral(BRANCH_COLLATION_MODULE));
    QProcess p;
    p.start(shell,
            {QStringLiteral("-cmd"),
             QStringLiteral(".load ") + module.absolutePath() + u'/' + module.completeBaseName(),
             site.databasePath(Role::Branch),
             QStringLiteral("INSERT INTO DEBTxan (Account, TranDate) VALUES ('C', "
                            "'2026-12-19 00:00:00.000'); SELECT Account FROM DEBTxan WHERE "
                            "TranDate = '2026-12-18 00:00:00'; SELECT group_concat(Account) "
                            "FROM (SELECT Account FROM DEBTxan ORDER BY TranDate DESC); "
                            "SELECT quote(date(TranDate)) FROM DEBTxan WHERE Account = 'A';")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardOutput()), "B\nC,B,A\nNULL\n");
    EXPECT_EQ(
        site.scalar(Role::Branch, "SELECT Account FROM DEBTxan WHERE TranDate = '2026/12/19'"),
        "C");
}
#endif

}  // namespace

namespace {

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// A service and a manual start on one demo site: the second server says the branch is served,
// ends with 1 and processes nothing; the site ends as a single server's run leaves it.
TEST(BranchSiteReport, ASecondServerOnTheSiteIsRefusedAndTheBranchEndsAsOneRunLeavesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList reports;
    for (const bool second : {false, true}) {
        const QString site =
            dir.path() + (second ? QStringLiteral("/two") : QStringLiteral("/one"));
        ASSERT_EQ(runTool({QStringLiteral("make"), site}).code, 0);
        QProcess first;
        startServer(first, site, QStringLiteral("server.log"));
        ASSERT_TRUE(first.waitForStarted(10000));
        if (second) {
            QElapsedTimer t;
            t.start();
            while (!fileText(site + QStringLiteral("/server.log")).contains("Branch lock held") &&
                   t.elapsed() < 20000)
                first.waitForFinished(100);
            QProcess other;
            startServer(other, site, QStringLiteral("second.log"));
            ASSERT_TRUE(other.waitForFinished(30000));
            EXPECT_EQ(other.exitCode(), 1);
            const QString err = QString::fromLocal8Bit(other.readAllStandardError());
            EXPECT_TRUE(
                err.contains(QStringLiteral("Branch 01/002 is already served by another "
                                            "server (lock on the database file ")))
                << err.toStdString();
            EXPECT_FALSE(
                fileText(site + QStringLiteral("/second.log")).contains("Reading SvrTrig"));
        }
        const ToolRun waited = runTool({QStringLiteral("wait"), site, QStringLiteral("50")});
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(20000));
        ASSERT_EQ(waited.code, 0) << waited.err.toStdString();
        reports << runTool({QStringLiteral("report"), site}).out;
    }
    EXPECT_EQ(reports.at(1), reports.at(0));
}
