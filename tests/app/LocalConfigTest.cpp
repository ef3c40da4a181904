/*
 * Checks how sg_ReadLocalConfig finds the configuration file under the folder named by
 * PROGRAMFILES and spreads its values over the program's globals. The fixture points that variable
 * at a temporary folder, so a test first lays out files there, then reads, then looks at the
 * globals, the refusal text or the log. Two parameterised suites build on it: one varies what lies
 * under the file's name, the other the numbers in the [Server] section. As the results are global
 * state, the fixture resets them around each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "app/ZULK000Config.h"
#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "triggers/SysControl.h"

using namespace SysVoz;

namespace {

// The temporary folder is made with the fixture object and removed with it, so it outlasts both
// SetUp and TearDown.
class LocalConfig : public ::testing::Test {
  protected:
    // The old value is saved before it is overwritten, since TearDown needs it to put the
    // environment back for later tests in the same process.
    void SetUp() override {
        m_old = qgetenv("PROGRAMFILES");
        qputenv("PROGRAMFILES", programFiles().toUtf8());
        resetGlobals();
    }
    // The group limits and the retention days are put back here by hand, otherwise the values of a
    // GroupLimits case would reach the next test.
    void TearDown() override {
        SysControl::sc_SetGroupLimits({});
        SvrTrigApplied::sta_RetentionDays = SvrTrigApplied::kRetentionDaysDefault;
        if (m_old.isNull())
            qunsetenv("PROGRAMFILES");
        else
            qputenv("PROGRAMFILES", m_old);
        resetGlobals();
    }
    // The path is only named here, not created: the folder exists once write or a test makes it,
    // which the missing-step test relies on.
    QString programFiles() const { return m_dir.path() + QStringLiteral("/Program Files"); }
    // Takes the base as a parameter so that the same layout can be built under the plain folder
    // and under its " (x86)" twin.
    static QString configFolder(const QString& base) {
        return base + QStringLiteral("/Common Files/Microsoft Shared/VORero16");
    }
    // Creates the whole folder chain first, as opening a file for writing does not make its
    // parents. Truncate lets a second call replace the earlier text.
    static void write(const QString& base, const QByteArray& text) {
        QDir().mkpath(configFolder(base));
        QFile f(configFolder(base) + QStringLiteral("/VORero16.cnf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QTemporaryDir m_dir;
    // A null array means the variable was not set at all, which differs from set but empty.
    // TearDown uses this to choose between unsetting and restoring.
    QByteArray m_old;
};

// The Branch line starts with a blank, which must not hide the key, and the [Common] password
// holds characters that a stricter parser might take for a comment, an escape or a list.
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
    // Four values are checked at once by joining them: lh, lu, lp and ld give "lhlulpld", so a
    // swapped or empty one changes the result.
    EXPECT_EQ(sCnfLocalHost + sCnfLocalUser + sCnfLocalPswd + sCnfLocalDBName, "lhlulpld");
    EXPECT_EQ(sTillHost + sTillUser + sTillPswd + sTillDBName, "thtutptd");
    EXPECT_EQ(sConnector, "SQLite");
    EXPECT_EQ(sShareCO, "01");
    EXPECT_EQ(sShareBranch, "002");
    EXPECT_EQ(sCnfFolder, configFolder(programFiles()));
}

// A successful read overwrites the globals even where the file says nothing: Host goes from
// "before" to "". The connector is the exception, since a value of blanks leaves its default in
// place.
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
    // FF FE is the byte order mark of little-endian UTF-16, so the loop must add the low byte of
    // each unit first: ö, U+00F6, becomes F6 00.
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

// The two files differ only in Host, so the value shows which one was read, and sCnfFolder must
// name that same folder.
TEST_F(LocalConfig, TheX86FolderWinsWhenBothExist) {
    write(programFiles(), "[Common]\nHost=plain\n");
    write(programFiles() + QStringLiteral(" (x86)"), "[Common]\nHost=x86\n");
    ASSERT_TRUE(ZULK000Config::sg_ReadLocalConfig());
    EXPECT_EQ(sCmnHost, "x86");
    EXPECT_EQ(sCnfFolder, configFolder(programFiles() + QStringLiteral(" (x86)")));
}

// The first stage makes nothing, and the last has every folder but no file. The marker "untouched"
// proves that a failed read leaves the globals alone. The final write shows that the file was the
// only thing still lacking.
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

// A name under which no plain file lies is not missing: the refusal says what is there.
struct FileCase {
    const char* name;
    std::function<void(const QString& file)> arrange;  // the folder of the file is there
    // The result expected of the read. A false here with an empty refusal means the file simply
    // counts as missing.
    bool read;
    const char* refusal;  // followed by the file's path; empty: none
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// LocalConfig already derives from Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class ConfigFileKinds : public LocalConfig, public ::testing::WithParamInterface<FileCase> {};

// The folder is made before arrange runs, so a case only has to put its own kind of entry under
// the file's name. Host then tells a real read ("found") from one that changed nothing
// ("untouched").
TEST_P(ConfigFileKinds, AreReadOrRefusedSayingWhatIsThere) {
    const FileCase& c = GetParam();
    const QString folder = configFolder(programFiles());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/VORero16.cnf");
    c.arrange(file);
    sCmnHost = QStringLiteral("untouched");
    EXPECT_EQ(ZULK000Config::sg_ReadLocalConfig(), c.read);
    EXPECT_EQ(ZULK000Config::sg_LocalConfigRefusal(),
              *c.refusal ? QString::fromUtf8(c.refusal) + file : QString());
    EXPECT_EQ(sCmnHost, c.read ? "found" : "untouched");
}

const QByteArray kServing = "[Common]\nHost=found\nDBName=VORCommon\n[Till]\nConnector=SQLite\n";

void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The two links mark the boundary: one that leads to a plain file is read like the file, while one
// that leads nowhere counts as missing and gives no refusal. The pipe has no writer, so a plain
// blocking open for reading would wait on it forever.
const FileCase kFileCases[] = {
    {"Missing", [](const QString&) {}, false, ""},
    {"AFolder", [](const QString& file) { ASSERT_TRUE(QDir().mkdir(file)); }, false,
     "Branch Server configuration file is a folder, not a file : "},
    {"ANamedPipe",
     [](const QString& file) { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); },
     false, "Branch Server configuration file is not a plain file : "},
    {"ALinkToAFile",
     [](const QString& file) {
         // The real file gets another name because the link itself must take the name the program
         // looks for. QFile::link takes the target first and the link's name second.
         writeFile(file + QStringLiteral(".real"), kServing);
         ASSERT_TRUE(QFile::link(file + QStringLiteral(".real"), file));
     },
     true, ""},
    {"ALinkToNothing",
     [](const QString& file) { ASSERT_TRUE(QFile::link(file + QStringLiteral(".gone"), file)); },
     false, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFileKinds, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& i) {
                             return std::string(i.param.name);
                         });

// One [Server] section with the limits that must be in force after the read. An empty server text
// leaves the section out.
struct GroupCase {
    const char* name;
    const char* server;  // the [Server] section's lines
    int rows, millis, days;
    QStringList logged;  // what the log says of unusable values, each followed by " in <file>"
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class GroupLimits : public LocalConfig, public ::testing::WithParamInterface<GroupCase> {};

// Each read must set all three limits afresh. The 7s set beforehand are none of the defaults, so
// the case without a section passes only if 50, 250 and 30 are put back.
TEST_P(GroupLimits, ComeFromTheServerSectionOrKeepTheirDefaults) {
    const GroupCase& c = GetParam();
    write(programFiles(), QByteArray("[Common]\nHost=h\n") + c.server);
    SysControl::sc_SetGroupLimits({7, 7});  // left over from an earlier read
    SvrTrigApplied::sta_RetentionDays = 7;
    // The log may already hold lines, so its size is noted and only what this read adds is
    // compared.
    const qsizetype before = logLines().size();
    ASSERT_TRUE(ZULK000Config::sg_ReadLocalConfig());
    EXPECT_EQ(SysControl::sc_GroupLimits().rows, c.rows);
    EXPECT_EQ(SysControl::sc_GroupLimits().millis, c.millis);
    EXPECT_EQ(SvrTrigApplied::sta_RetentionDays, c.days);
    const QString file = configFolder(programFiles()) + QStringLiteral("/VORero16.cnf");
    QStringList expected;
    for (const QString& l : c.logged)
        expected << QStringLiteral("Branch Server configuration : ") + l + QStringLiteral(" in ") +
                        file;
    QStringList lines = logLines().mid(before);
    // The stamp changes with the clock, so its 17 characters are cut: two brackets, five for the
    // date, a dash, eight for the time and the blank.
    for (QString& l : lines) l.remove(0, 17);  // "[mm/dd-hh:mm:ss] "
    EXPECT_EQ(lines, expected);
}

// Blank values take the default silently; junk and values below the range take it with a log line.
// Values above the range are capped instead: 2000000000 rows become 200, and 3000000000 days
// become 2147483647. Twenty digits do not fit in 64 bits, yet their sign still decides between too
// high and too low. The log lines are compared in order: rows, millis, days.
const GroupCase kGroupCases[] = {
    {"NoSection", "", 50, 250, 30, {}},
    {"Set", "[Server]\nGroupRows=20\nGroupMillis=1000\nAppliedDays=7\n", 20, 1000, 7, {}},
    {"EveryRowOnItsOwn", "[Server]\nGroupRows=1\nGroupMillis=0\n", 1, 0, 30, {}},
    {"Blank", "[Server]\nGroupRows=  \nGroupMillis=\nAppliedDays=\n", 50, 250, 30, {}},
    {"Junk",
     "[Server]\nGroupRows=many\nGroupMillis=2.5\nAppliedDays=30 days\n",
     50,
     250,
     30,
     {"[Server] GroupRows 'many' is not a whole number: 50 is used",
      "[Server] GroupMillis '2.5' is not a whole number: 250 is used",
      "[Server] AppliedDays '30 days' is not a whole number: 30 is used"}},
    {"BelowTheirRange",
     "[Server]\nGroupRows=0\nGroupMillis=-1\nAppliedDays=0\n",
     50,
     250,
     30,
     {"[Server] GroupRows 0 below 1: 50 is used", "[Server] GroupMillis -1 below 0: 250 is used",
      "[Server] AppliedDays 0 below 1: 30 is used"}},
    {"GroupRowsAtTheQueueRead", "[Server]\nGroupRows=200\n", 200, 250, 30, {}},
    {"GroupRowsCapped",
     "[Server]\nGroupRows=2000000000\n",
     200,
     250,
     30,
     {"[Server] GroupRows 2000000000 above 200: 200 is used"}},
    {"DigitsBeyondAnyNumber",
     "[Server]\nGroupRows=+99999999999999999999\nGroupMillis=-99999999999999999999\n"
     "AppliedDays=3000000000\n",
     200,
     250,
     2147483647,
     {"[Server] GroupRows +99999999999999999999 above 200: 200 is used",
      "[Server] GroupMillis -99999999999999999999 below 0: 250 is used",
      "[Server] AppliedDays 3000000000 above 2147483647: 2147483647 is used"}},
};

// The name function gives each test its case's name as suffix, where GoogleTest would otherwise
// use the index, so rows can be added or moved without renaming the others.
INSTANTIATE_TEST_SUITE_P(Cases, GroupLimits, ::testing::ValuesIn(kGroupCases),
                         [](const ::testing::TestParamInfo<GroupCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
