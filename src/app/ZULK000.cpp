#include "app/ZULK000.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "app/AppControl.h"
#include "app/ZULK000Config.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"
#include "platform/host/Host.h"
#include "platform/host/OwnerFile.h"
#include "platform/ui/Reporter.h"
#include "triggers/MainLoop.h"

using namespace SysVoz;

TfrmZULK000::TfrmZULK000(QStringList args, QString programFile, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_programFile(std::move(programFile)) {
    if (m_programFile.isEmpty()) m_programFile = host::programFilePath();
    setObjectName(QStringLiteral("frmZULK000"));
    setWindowTitle(QStringLiteral("VORELAN : Branch Server"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlHeader = new QWidget(this);
    pnlHeader->setFixedHeight(28);
    auto* headerLayout = new QHBoxLayout(pnlHeader);
    headerLayout->setContentsMargins(4, 0, 4, 0);
    lblBranch = new QLabel(QStringLiteral("Processing Branch"), pnlHeader);
    QFont bold = lblBranch->font();
    bold.setBold(true);
    lblBranch->setFont(bold);
    lblBranch->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(lblBranch);
    layout->addWidget(pnlHeader);

    memNotes = new QPlainTextEdit(this);
    memNotes->setReadOnly(true);
    memNotes->setLineWrapMode(QPlainTextEdit::NoWrap);
    memNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont narrow = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    narrow.setPointSize(8);
    memNotes->setFont(narrow);
    layout->addWidget(memNotes, 1);

    AdvPanel1 = new QWidget(this);
    AdvPanel1->setFixedHeight(38);
    auto* buttons = new QHBoxLayout(AdvPanel1);
    buttons->setContentsMargins(6, 4, 6, 4);
    btnStart = new QPushButton(QStringLiteral(" &Start"), AdvPanel1);
    // Alt+T: Start has Alt+S.
    btnStop = new QPushButton(QStringLiteral(" S&top"), AdvPanel1);
    btnClose = new QPushButton(QStringLiteral("  &Close "), AdvPanel1);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addWidget(AdvPanel1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    const QString texts[3] = {QStringLiteral("ZULK000"), QStringLiteral("Version : 99.99.99"),
                              QStringLiteral("Run Interval : 999 seconds")};
    const int widths[3] = {60, 150, 144};
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(texts[i], StatusBar1);
        StatusPanel[i]->setFixedWidth(widths[i]);
        StatusPanel[i]->setAlignment(Qt::AlignCenter);
        StatusBar1->addWidget(StatusPanel[i]);
    }
    StatusPanel[0]->setStyleSheet(QStringLiteral("background-color: #303030; color: white;"));
    layout->addWidget(StatusBar1);

    MainTimer = new QTimer(this);
    MainTimer->setInterval(5000);
    StatsTimer = new QTimer(this);
    StatsTimer->setInterval(10000);

    connect(btnStart, &QPushButton::clicked, this,
            [this] { guarded([this] { btnStartClick(); }); });
    connect(btnStop, &QPushButton::clicked, this, [this] { guarded([this] { btnStopClick(); }); });
    connect(btnClose, &QPushButton::clicked, this,
            [this] { guarded([this] { btnCloseClick(); }); });
    connect(MainTimer, &QTimer::timeout, this, [this] { guarded([this] { MainTimerTimer(); }); });
    connect(StatsTimer, &QTimer::timeout, this, [this] { guarded([this] { StatsTimerTimer(); }); });

    resize(401, 371);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    // Unattended there is no one to read the window: its log stays empty.
    if (!AppControl::Unattended())
        setLogSink([this](const QString& lines, bool cleared) {
            if (cleared) memNotes->clear();
            memNotes->appendPlainText(lines);
        });
}

TfrmZULK000::~TfrmZULK000() { setLogSink({}); }

int sg_ExitStatusOf(const std::exception& e) {
    if (dynamic_cast<const db::ESecondName*>(&e)) return AppControl::kOperatorMustMend;
    // A branch file the engine finds damaged: a service must not start the server again.
    const auto* de = dynamic_cast<const db::EDatabaseError*>(&e);
    return de && de->fault() == db::Fault::Damaged ? AppControl::kOperatorMustMend
                                                   : AppControl::kStartFailed;
}

int TfrmZULK000::guarded(const std::function<void()>& work) {
    try {
        work();
        return 0;
    } catch (const std::exception& e) {
        HandleError(db::messageOf(e));
        return sg_ExitStatusOf(e);
    } catch (...) {
        HandleError(QStringLiteral("Unknown error"));
    }
    return AppControl::kStartFailed;
}

void TfrmZULK000::HandleError(const QString& message) { ZULK000Config::sg_ShowCollected(message); }

bool TfrmZULK000::stopped() const { return m_closed || AppControl::Application_Terminated(); }

void TfrmZULK000::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_startupQueued) return;
    m_startupQueued = true;
    // After the window is on screen, so the log shows the sequence as it runs.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TfrmZULK000::FormShow() {
    if (m_startupRan) return;
    m_startupRan = true;
    bool configured = false;
    const int failed = guarded([this, &configured] {
        host::setProcessFormats();

        const QFileInfo exe(m_programFile);
        sExePath = exe.absolutePath() + u'/';
        sExeName = exe.fileName();
        sMacAddress = sg_GetMACAddress();
        sMachineName = sg_GetMachineName();
        sSuite = QStringLiteral("VORELAN");
        sConnector = QStringLiteral("SQLOLEDB.1");
        sSvrName = QStringLiteral("ZUZUZ");
        sLastSTKBDT.clear();
        sSTKBDTSecs = 0;
        sDefCO.clear();
        sDefBranch.clear();

        if (m_args.size() > 0 && !sg_Trim(m_args[0]).isEmpty()) sDefCO = m_args[0];
        if (m_args.size() > 1 && !sg_Trim(m_args[1]).isEmpty()) sDefBranch = m_args[1];
        SysVoz::sDefCO = sDefCO;
        SysVoz::sDefBranch = sDefBranch;
        if (sDefCO.isEmpty() || sDefBranch.isEmpty()) {
            ui::showError(QStringLiteral(
                "Default Company/Branch Parameters missing for Branch Service BAT File"));
            AppControl::Application_Terminate(AppControl::kBadCommandLine);
            return;
        }

        SQLMemo1.clear();
        SQLMemo2.clear();
        ErrorList.clear();

        const bool found = ZULK000Config::sg_ReadLocalConfig();
        // Refused before any driver is asked to connect with what the file lacks.
        if (const QString refusal = ZULK000Config::sg_LocalConfigRefusal(); !refusal.isEmpty()) {
            // The file stays as it is until an operator mends it: not worth a restart.
            HandleError(refusal);
            AppControl::SetExitCode(AppControl::kOperatorMustMend);
            close();
            return;
        }
        if (!found) {
            HandleError(QStringLiteral("Branch Server configuration file missing : ") +
                        host::programFilesFolder() + u'/' +
                        QString::fromLatin1(ZULK000Config::kConfigSubFolder) + u'/' +
                        QString::fromLatin1(ZULK000Config::kConfigFileName));
            AppControl::SetExitCode(AppControl::kStartFailed);
            close();
            return;
        }

        vData->Connect_Common();
        if (stopped()) return;

        sProgramVersion = ZULK000Config::sg_GetProgramVersion();
        if (!ZULK000Config::sg_CheckVersion() || stopped()) return;

        if (!GetServiceSettings()) {
            AppControl::SetExitCode(AppControl::kStartFailed);
            close();
            return;
        }
        if (stopped()) return;
        // Without a window there is no Start button: a service that does not start at once
        // would wait for ever.
        if (AppControl::Unattended() && sSvrAuto != QLatin1String("Y")) {
            HandleError(QStringLiteral("[ZULK000-FormShow] AutoStart '%1' on vcServices : "
                                       "without a window only \"Y\" starts polling")
                            .arg(sSvrAuto) +
                        QStringLiteral("\r") + QStringLiteral(" Company : ") + sDefCO +
                        QStringLiteral(" - Branch: ") + sDefBranch);
            return;
        }

        vData->Connect_Branch_Vorelan();
        if (stopped()) return;
        // One server per branch: a second one says so and stays stopped (headless: ends, 1).
        QString served;
        const SysControl::BranchLock lock = SysControl::sc_TakeBranchLock(&served);
        if (lock == SysControl::BranchLock::Served) {
            HandleError(served);
            AppControl::SetExitCode(AppControl::kStartFailed);
            return;
        }
        // A shutdown signal during the check of the branch file: closed as by the signal.
        if (lock == SysControl::BranchLock::Stopped) {
            close();
            return;
        }
        ZULK000Config::sg_GetBranchInfo();
        if (stopped()) return;

        lblBranch->setText(QStringLiteral("[") + sCO + QStringLiteral("/") + sBranch +
                           QStringLiteral("]   ") + sBrName);
        MainTimer->stop();
        StatsTimer->stop();
        StatusPanel[1]->setText(QStringLiteral("Version : ") + sProgramVersion);
        StatusPanel[2]->setText(QStringLiteral("Run Interval: ") + QString::number(sRunInterval0) +
                                QStringLiteral(" Secs"));
        vData->CloseALLDatabases(QStringLiteral("N"));
        sg_WriteLog(QStringLiteral("Press [START SERVER] to Begin..."));
        if (stopped()) return;
        configured = true;
        if (sSvrAuto == QLatin1String("Y"))
            btnStartClick();
        else
            btnStart->setFocus();
    });
    // Unattended, a window left open with nothing started would never poll and never end.
    if (!configured && AppControl::Unattended() && !stopped()) {
        if (failed)
            AppControl::SetExitCode(failed);
        else if (AppControl::ExitCode() == 0)
            AppControl::SetExitCode(AppControl::kStartFailed);
        close();
    }
}

bool TfrmZULK000::GetServiceSettings() {
    return ZULK000Config::GetServiceSettings(sMainRecID, sSvrAuto);
}

void TfrmZULK000::btnStartClick() {
    sg_WriteLog(QStringLiteral("Starting Server...."));
    btnStart->setEnabled(false);
    btnClose->hide();
    if (m_inTick) {
        // The timer is armed once the running tick has ended, never inside it.
        m_startPending = true;
        return;
    }
    MainTimer->stop();
    StatsTimer->stop();
    MainTimer->setInterval(1000);
    StatsTimer->setInterval(sRunInterval1 * 1000);
    MainTimer->start();
}

void TfrmZULK000::btnStopClick() {
    ui::processMessages();
    MainTimer->stop();
    StatsTimer->stop();
    ui::processMessages();
    btnStart->setEnabled(true);
    btnClose->show();
    m_startPending = false;
    // The row in hand finishes; the rest of the queue waits.
    if (m_inTick) SysControl::sc_RequestEndOfTick();
}

void TfrmZULK000::btnCloseClick() {
    ui::processMessages();
    if (m_inTick) {
        // The tick's connections stay open until its row in hand is done.
        close();
        return;
    }
    if (vData) {
        vData->Vorelan.disconnect();
        vData->VPN.disconnect();
    }
    close();
}

void TfrmZULK000::closeEvent(QCloseEvent* e) {
    if (m_inTick && !m_closed) {
        // Closes when the tick ends, so the row in hand finishes and its errors are collected.
        m_closePending = true;
        SysControl::sc_RequestEndOfTick();
        e->ignore();
        return;
    }
    if (!m_closed) {
        m_closed = true;
        MainTimer->stop();
        StatsTimer->stop();
        guarded([this] { FormClose(); });
    }
    e->accept();
    QCoreApplication::exit(AppControl::ExitCode());
}

QString NewCollectedErrorsFile(const QString& folder, const std::function<int()>& nextNumber) {
    auto tryCreate = [&](int n) -> QString {
        const QString path = folder + u'/' + QString::number(n) + QStringLiteral("DirodeDaz.txt");
        QFile f(path);
        // NewOnly: an earlier run's file is never replaced, even by a run closing at the same time.
        if (host::openOwnerOnly(f, QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
        return {};
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int n = nextNumber();
        if (n < 0 || n >= kCollectedErrorsFiles) continue;
        const QString p = tryCreate(n);
        if (!p.isEmpty()) return p;
    }
    for (int n = 0; n <= kCollectedErrorsFiles - 1; ++n) {
        const QString p = tryCreate(n);
        if (!p.isEmpty()) return p;
    }
    // Every name taken: the folder stays bounded, the oldest file gives way.
    QString oldest;
    QDateTime oldestTime;
    for (int n = 0; n <= kCollectedErrorsFiles - 1; ++n) {
        const QFileInfo f(folder + u'/' + QString::number(n) + QStringLiteral("DirodeDaz.txt"));
        if (!f.isFile()) continue;
        const QDateTime t = f.lastModified();
        if (oldest.isEmpty() || t < oldestTime) {
            oldest = f.filePath();
            oldestTime = t;
        }
    }
    return oldest;
}

void TfrmZULK000::FormClose() {
    const QString base =
        sExePath.isEmpty() ? QFileInfo(m_programFile).absolutePath() + u'/' : sExePath;
    const QString folder = base + QStringLiteral("LOGS");
    QDir().mkpath(folder);
    const QString path = NewCollectedErrorsFile(
        folder, [] { return int(QRandomGenerator::global()->bounded(kCollectedErrorsFiles)); });
    bool written = false;
    if (!path.isEmpty()) {
        QFile f(path);
        if (host::openOwnerOnly(f, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            QTextStream ts(&f);
            ts.setEncoding(QStringConverter::Utf8);
            // Head office's control characters written visibly: the file stays text.
            for (const QString& line : ErrorList) ts << ui::visibleControls(line) << '\n';
            ts.flush();
            written = f.error() == QFile::NoError;
        }
    }
    if (!written) {
        // The window closes all the same; say where the errors would have gone.
        std::fprintf(stderr, "Collected errors could not be written to %s\n",
                     folder.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    ErrorList.clear();
}

QString sg_GetMACAddress() {
    if (host::adapterHardwareAddresses().isEmpty()) return QStringLiteral("MACAddress Not Found");
    return sg_GetAdapterMAC(0);
}

QString sg_GetAdapterMAC(unsigned char Lana) {
    const QList<QByteArray> adapters = host::adapterHardwareAddresses();
    if (Lana >= adapters.size()) return QStringLiteral("mac not found");
    const QString mac = host::formatMacAddress(adapters[Lana]);
    return mac.isEmpty() ? QStringLiteral("mac not found") : mac;
}

QString sg_GetMachineName() { return host::machineName(); }
