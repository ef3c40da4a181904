#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/AppControl.h"
#include "app/AppTestSupport.h"
#include "app/ZULK000.h"
#include "data/SysVoz.h"
#include "support/TestSite.h"

using namespace SysVoz;
using testsupport::RecordingReporter;

namespace {

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!apptest::widgetsApp()) GTEST_SKIP() << "no widgets application";
        resetGlobals();
        AppControl::Reset();
        ui::setReporter(&reporter);
        m_oldPf = qgetenv("PROGRAMFILES");
        qputenv("PROGRAMFILES", (m_dir.path() + QStringLiteral("/none")).toUtf8());
    }
    void TearDown() override {
        ui::setReporter(nullptr);
        AppControl::Reset();
        resetGlobals();
        if (m_oldPf.isNull())
            qunsetenv("PROGRAMFILES");
        else
            qputenv("PROGRAMFILES", m_oldPf);
    }
    QString programFile() const { return m_dir.path() + QStringLiteral("/vorDirodeDaz"); }
    QStringList logFiles() const {
        return QDir(m_dir.path() + QStringLiteral("/LOGS"))
            .entryList({QStringLiteral("*DirodeDaz.txt")}, QDir::Files);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldPf;
    RecordingReporter reporter;
};

TEST_F(MainWindow, ShowsItsTextsAndSizes) {
    TfrmZULK000 w({}, programFile());
    EXPECT_EQ(w.windowTitle(), "VORELAN : Branch Server");
    EXPECT_EQ(w.size(), QSize(401, 371));
    EXPECT_EQ(w.lblBranch->text(), "Processing Branch");
    EXPECT_TRUE(w.lblBranch->font().bold());
    EXPECT_EQ(w.btnStart->text(), " &Start");
    EXPECT_EQ(w.btnStop->text(), " S&top");
    EXPECT_EQ(w.btnClose->text(), "  &Close ");
    // Each button has a shortcut of its own.
    const QKeySequence start = QKeySequence::mnemonic(w.btnStart->text());
    const QKeySequence stop = QKeySequence::mnemonic(w.btnStop->text());
    const QKeySequence close = QKeySequence::mnemonic(w.btnClose->text());
    EXPECT_EQ(start, QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(stop, QKeySequence(Qt::ALT | Qt::Key_T));
    EXPECT_EQ(close, QKeySequence(Qt::ALT | Qt::Key_C));
    EXPECT_EQ(w.StatusPanel[0]->text(), "ZULK000");
    EXPECT_EQ(w.StatusPanel[1]->text(), "Version : 99.99.99");
    EXPECT_EQ(w.StatusPanel[2]->text(), "Run Interval : 999 seconds");
    EXPECT_EQ(w.StatusPanel[0]->width(), 60);
    EXPECT_EQ(w.StatusPanel[1]->width(), 150);
    EXPECT_EQ(w.StatusPanel[2]->width(), 144);
    EXPECT_EQ(w.pnlHeader->height(), 28);
    EXPECT_EQ(w.AdvPanel1->height(), 38);
    EXPECT_TRUE(w.memNotes->isReadOnly());
    EXPECT_FALSE(w.MainTimer->isActive());
    EXPECT_FALSE(w.StatsTimer->isActive());
    EXPECT_EQ(w.MainTimer->interval(), 5000);
    EXPECT_EQ(w.StatsTimer->interval(), 10000);

    sg_WriteLog(QStringLiteral("hello branch"));
    // The window shows its log lines in batches, due 100 ms after they came (waited for up to a
    // deadline: a loaded machine may take longer).
    QElapsedTimer t;
    t.start();
    while (!w.memNotes->toPlainText().endsWith(QStringLiteral("] hello branch")) &&
           t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(w.memNotes->toPlainText().endsWith(QStringLiteral("] hello branch")));
}

// A burst of lines reaches the window in a batch or two, not one append a line; the lines that
// come last show without a tick's end all the same (due within 100 ms; a loaded machine may take
// longer, so the test waits for them up to a deadline).
TEST_F(MainWindow, ShowsABurstOfLogLinesInBatches) {
    TfrmZULK000 w({}, programFile());
    int appends = 0;
    QStringList shown;
    setLogSink([&](const QString& lines, bool) {
        ++appends;
        shown << lines.split(u'\n');
    });
    for (int i = 0; i < 50; ++i) sg_WriteLog(QStringLiteral("line %1").arg(i));
    QElapsedTimer t;
    t.start();
    while (shown.size() < 50 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_LE(appends, 2);
    ASSERT_EQ(shown.size(), 50);
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("] line 49")));
    // The end of a tick shows what came at once.
    sg_WriteLog(QStringLiteral("a line"));
    sg_WriteLog(QStringLiteral("last of the tick"));
    sg_FlushLog();
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("] last of the tick")));
}

// Unattended (no display), no one reads the window: its log stays empty.
TEST_F(MainWindow, FeedsNoLogLinesToTheWindowWhenUnattended) {
    AppControl::SetUnattended(true);
    TfrmZULK000 w({}, programFile());
    sg_WriteLog(QStringLiteral("hello branch"));
    sg_FlushLog();
    AppControl::Reset();
    EXPECT_TRUE(w.memNotes->toPlainText().isEmpty()) << w.memNotes->toPlainText().toStdString();
    EXPECT_TRUE(logLines().last().endsWith(QStringLiteral("] hello branch")));
}

TEST_F(MainWindow, StartArmsTheMainTimerAndStopDisarmsBoth) {
    TfrmZULK000 w({}, programFile());
    sRunInterval1 = 120;
    w.btnStart->click();
    EXPECT_FALSE(w.btnStart->isEnabled());
    EXPECT_TRUE(w.btnClose->isHidden());
    EXPECT_TRUE(w.MainTimer->isActive());
    EXPECT_EQ(w.MainTimer->interval(), 1000);
    EXPECT_FALSE(w.StatsTimer->isActive());
    EXPECT_EQ(w.StatsTimer->interval(), 120000);
    EXPECT_TRUE(logLines().last().endsWith(QStringLiteral("Starting Server....")));

    w.btnStop->click();
    EXPECT_TRUE(w.btnStart->isEnabled());
    EXPECT_FALSE(w.btnClose->isHidden());
    EXPECT_FALSE(w.MainTimer->isActive());
    EXPECT_FALSE(w.StatsTimer->isActive());
}

TEST_F(MainWindow, MissingCompanyOrBranchEndsTheProgramWithoutAFile) {
    const QList<QStringList> cases = {{},
                                      {QStringLiteral("01")},
                                      {QStringLiteral("01"), QStringLiteral("  ")},
                                      {QStringLiteral(" "), QStringLiteral("002")}};
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u'|').toStdString());
        AppControl::Reset();
        reporter.boxes.clear();
        {
            TfrmZULK000 w(args, programFile());
            w.FormShow();
            EXPECT_TRUE(AppControl::Application_Terminated());
            EXPECT_NE(AppControl::ExitCode(), 0);
            EXPECT_FALSE(w.closed());
        }
        ASSERT_EQ(reporter.boxes.size(), 1);
        EXPECT_EQ(reporter.boxes[0].kind, ui::BoxKind::Error);
        EXPECT_EQ(reporter.boxes[0].text,
                  "Default Company/Branch Parameters missing for Branch Service BAT File");
        EXPECT_TRUE(logFiles().isEmpty());
    }
}

// The run's error file holds its own refusal, nothing an earlier run collected.
TEST_F(MainWindow, MissingConfigurationClosesTheWindowAndWritesItsRefusalAlone) {
    TfrmZULK000 w({QStringLiteral("01"), QStringLiteral("002"), QStringLiteral("ignored")},
                  programFile());
    ErrorList << QStringLiteral("from an earlier run");
    w.FormShow();
    EXPECT_FALSE(AppControl::Application_Terminated());
    EXPECT_NE(AppControl::ExitCode(), 0);
    EXPECT_TRUE(w.closed());
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_TRUE(reporter.boxes[0].text.startsWith(
        QStringLiteral("Branch Server configuration file missing : ")));
    EXPECT_TRUE(reporter.boxes[0].text.endsWith(
        QStringLiteral("/Common Files/Microsoft Shared/VORero16/VORero16.cnf")));
    EXPECT_EQ(sDefCO, "01");
    EXPECT_EQ(sDefBranch, "002");
    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 1);
    QFile f(m_dir.path() + QStringLiteral("/LOGS/") + files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), reporter.boxes[0].text + u'\n');
}

TEST_F(MainWindow, CollectedErrorsNeverReplaceAnEarlierFile) {
    const QString logs = m_dir.path() + QStringLiteral("/LOGS");
    QDir().mkpath(logs);
    {
        QFile earlier(logs + QStringLiteral("/5DirodeDaz.txt"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    QList<int> numbers = {5, 5, 7};
    const QString path = NewCollectedErrorsFile(logs, [&] { return numbers.takeFirst(); });
    EXPECT_EQ(path, logs + QStringLiteral("/7DirodeDaz.txt"));
    QFile earlier(logs + QStringLiteral("/5DirodeDaz.txt"));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");

    // The window's own close writes the collected lines, one per line, beside the earlier file.
    TfrmZULK000 w({}, programFile());
    sExePath = m_dir.path() + u'/';
    ErrorList << QStringLiteral("Provider Name=SQL Server;Server=hq;Database=VORHQ;")
              << QStringLiteral("second");
    w.close();
    EXPECT_TRUE(ErrorList.isEmpty());
    QStringList files = logFiles();
    files.removeAll(QStringLiteral("5DirodeDaz.txt"));
    files.removeAll(QStringLiteral("7DirodeDaz.txt"));
    ASSERT_EQ(files.size(), 1);
    QFile f(logs + u'/' + files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Provider Name=SQL Server;Server=hq;Database=VORHQ;\nsecond\n");
}

// With every name taken the folder does not grow: the oldest file is replaced, none other.
TEST_F(MainWindow, CollectedErrorsReplaceTheOldestFileWhenEveryNameIsTaken) {
    const QString logs = m_dir.path() + QStringLiteral("/LOGS");
    QDir().mkpath(logs);
    const QDateTime recent = QDateTime::currentDateTime().addDays(-1);
    for (int n = 0; n < kCollectedErrorsFiles; ++n) {
        QFile f(logs + u'/' + QString::number(n) + QStringLiteral("DirodeDaz.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
        f.flush();
        // 4711 is the oldest; 9999 is the newest.
        const QDateTime t = n == 4711 ? recent.addDays(-30) : recent.addSecs(n);
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
    TfrmZULK000 w({}, programFile());
    sExePath = m_dir.path() + u'/';
    ErrorList << QStringLiteral("this run's error");
    w.close();
    EXPECT_EQ(logFiles().size(), kCollectedErrorsFiles);
    QFile replaced(logs + QStringLiteral("/4711DirodeDaz.txt"));
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), "this run's error\n");
    QFile kept(logs + QStringLiteral("/0DirodeDaz.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "earlier");
}

}  // namespace
