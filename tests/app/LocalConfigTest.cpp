#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/ZULK000Config.h"
#include "data/SysVoz.h"
#include "triggers/SysControl.h"

using namespace SysVoz;

namespace {

class LocalConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        m_old = qgetenv("PROGRAMFILES");
        qputenv("PROGRAMFILES", programFiles().toUtf8());
        resetGlobals();
    }
    void TearDown() override {
        SysControl::sc_SetGroupLimits({});
        if (m_old.isNull())
            qunsetenv("PROGRAMFILES");
        else
            qputenv("PROGRAMFILES", m_old);
        resetGlobals();
    }
    QString programFiles() const { return m_dir.path() + QStringLiteral("/Program Files"); }
    static QString configFolder(const QString& base) {
        return base + QStringLiteral("/Common Files/Microsoft Shared/VORero16");
    }
    static void write(const QString& base, const QByteArray& text) {
        QDir().mkpath(configFolder(base));
        QFile f(configFolder(base) + QStringLiteral("/VORero16.cnf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QTemporaryDir m_dir;
    QByteArray m_old;
};

TEST_F(LocalConfig, ReadsEveryKeyOfTheThreeSections) {
    write(programFiles(),
          "[Common]\nHost=cmnsrv\nUser=sa\nPswd=p;w%d\\x,y\nDBName=VORCommon\nHostedServiceMarker=."
          "hosted.\n"
          "[Local]\nHost=lh\nUser=lu\nPswd=lp\nDBName=ld\n"
          "[Till]\nConnector=SQLite\nHost=th\nUser=tu\nPswd=tp\nDBName=td\nCompany=01\n "
          "Branch=002\n");
    ASSERT_TRUE(ZULK000Config::sg_ReadLocalConfig());
    EXPECT_EQ(sCmnHost, "cmnsrv");
    EXPECT_EQ(sCmnUser, "sa");
    EXPECT_EQ(sCmnPswd, "p;w%d\\x,y");
    EXPECT_EQ(sCmnDBName, "VORCommon");
    EXPECT_EQ(sHostedSvcMarker, ".hosted.");
    EXPECT_EQ(sCnfLocalHost + sCnfLocalUser + sCnfLocalPswd + sCnfLocalDBName, "lhlulpld");
    EXPECT_EQ(sTillHost + sTillUser + sTillPswd + sTillDBName, "thtutptd");
    EXPECT_EQ(sConnector, "SQLite");
    EXPECT_EQ(sShareCO, "01");
    EXPECT_EQ(sShareBranch, "002");
    EXPECT_EQ(sCnfFolder, configFolder(programFiles()));
}

TEST_F(LocalConfig, BlankConnectorKeepsTheDefaultAndMissingSectionsReadEmpty) {
    write(programFiles(), "[Till]\nConnector=   \n");
    sCmnHost = QStringLiteral("before");
    ASSERT_TRUE(ZULK000Config::sg_ReadLocalConfig());
    EXPECT_EQ(sConnector, "SQLOLEDB.1");
    EXPECT_EQ(sCmnHost, "");
    EXPECT_EQ(sCmnDBName, "");
    EXPECT_EQ(sHostedSvcMarker, "");
    EXPECT_EQ(sShareBranch, "");
}

// A file saved as "Unicode" by a Windows editor is text too.
TEST_F(LocalConfig, AFileInUtf16IsRead) {
    const QString text = QStringLiteral(
        "[Common]\r\nHost=cmnsrv\r\nDBName=VORCommön\r\n[Till]\r\nConnector=SQLite\r\n");
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    write(programFiles(), bytes);
    ASSERT_TRUE(ZULK000Config::sg_ReadLocalConfig());
    EXPECT_EQ(ZULK000Config::sg_LocalConfigRefusal(), "");
    EXPECT_EQ(sCmnHost, "cmnsrv");
    EXPECT_EQ(sCmnDBName, QStringLiteral("VORCommön"));
}

TEST_F(LocalConfig, TheX86FolderWinsWhenBothExist) {
    write(programFiles(), "[Common]\nHost=plain\n");
    write(programFiles() + QStringLiteral(" (x86)"), "[Common]\nHost=x86\n");
    ASSERT_TRUE(ZULK000Config::sg_ReadLocalConfig());
    EXPECT_EQ(sCmnHost, "x86");
    EXPECT_EQ(sCnfFolder, configFolder(programFiles() + QStringLiteral(" (x86)")));
}

TEST_F(LocalConfig, AnyMissingStepReadsNothing) {
    const QString shared = programFiles() + QStringLiteral("/Common Files/Microsoft Shared");
    // Each stage adds one more level of the path; the file itself comes last.
    const QStringList stages = {QString(), programFiles(), shared, configFolder(programFiles())};
    for (const QString& made : stages) {
        SCOPED_TRACE(made.toStdString());
        if (!made.isEmpty()) QDir().mkpath(made);
        sCmnHost = QStringLiteral("untouched");
        EXPECT_FALSE(ZULK000Config::sg_ReadLocalConfig());
        EXPECT_EQ(sCmnHost, "untouched");
    }
    write(programFiles(), "[Common]\nHost=found\n");
    EXPECT_TRUE(ZULK000Config::sg_ReadLocalConfig());
    EXPECT_EQ(sCmnHost, "found");
}

struct GroupCase {
    const char* name;
    const char* server;  // the [Server] section's lines
    int rows, millis;
    int warnings;  // log lines about an unusable value
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class GroupLimits : public LocalConfig, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupLimits, ComeFromTheServerSectionOrKeepTheirDefaults) {
    const GroupCase& c = GetParam();
    write(programFiles(), QByteArray("[Common]\nHost=h\n") + c.server);
    SysControl::sc_SetGroupLimits({7, 7});  // left over from an earlier read
    const qsizetype before = logLines().size();
    ASSERT_TRUE(ZULK000Config::sg_ReadLocalConfig());
    EXPECT_EQ(SysControl::sc_GroupLimits().rows, c.rows);
    EXPECT_EQ(SysControl::sc_GroupLimits().millis, c.millis);
    const QStringList lines = logLines().mid(before).filter("[Server] Group");
    EXPECT_EQ(lines.size(), c.warnings) << lines.join("\n").toStdString();
}

const GroupCase kGroupCases[] = {
    {"NoSection", "", 50, 250, 0},
    {"Set", "[Server]\nGroupRows=20\nGroupMillis=1000\n", 20, 1000, 0},
    {"EveryRowOnItsOwn", "[Server]\nGroupRows=1\nGroupMillis=0\n", 1, 0, 0},
    {"Blank", "[Server]\nGroupRows=  \nGroupMillis=\n", 50, 250, 0},
    {"NotNumbers", "[Server]\nGroupRows=many\nGroupMillis=2.5\n", 50, 250, 2},
    {"BelowTheirRange", "[Server]\nGroupRows=0\nGroupMillis=-1\n", 50, 250, 2},
    {"GroupRowsAtTheQueueRead", "[Server]\nGroupRows=200\n", 200, 250, 0},
    {"GroupRowsAboveTheQueueRead", "[Server]\nGroupRows=2000000000\n", 200, 250, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, GroupLimits, ::testing::ValuesIn(kGroupCases),
                         [](const ::testing::TestParamInfo<GroupCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
