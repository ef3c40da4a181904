#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

struct ToolRun {
    int code = -1;
    QString out, err;
};

ToolRun runTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(BRANCH_SITE_TOOL_PATH), args);
    ToolRun r;
    if (!p.waitForFinished(60000)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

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
#endif

}  // namespace
