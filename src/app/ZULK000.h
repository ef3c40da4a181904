#pragma once

#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;

// The branch server's main window: header, log, Start/Stop/Close and a status bar. Its
// start-up sequence configures the server; its main timer polls head office.
class TfrmZULK000 : public QWidget {
    Q_OBJECT
  public:
    // args: the command line after the program name (company, branch). programFile: the program
    // file whose folder holds LOGS/ (default: the running executable).
    explicit TfrmZULK000(QStringList args = {}, QString programFile = {},
                         QWidget* parent = nullptr);
    ~TfrmZULK000() override;

    QStatusBar* StatusBar1;
    QLabel* StatusPanel[3];
    QWidget* AdvPanel1;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QPushButton* btnClose;
    QTimer* MainTimer;
    QPlainTextEdit* memNotes;
    QWidget* pnlHeader;
    QTimer* StatsTimer;
    QLabel* lblBranch;

    int sMainRecID = 0;
    QString sSvrAuto;
    QString sDefCO;
    QString sDefBranch;

    // The start-up sequence; runs once (the first show queues it).
    void FormShow();
    void btnStartClick();
    void btnStopClick();
    void btnCloseClick();
    // Writes the collected errors to LOGS/<n>DirodeDaz.txt under the program folder.
    void FormClose();

    bool GetServiceSettings();

    // The main loop's tick, the statistics tick and the self-trigger row.
    void MainTimerTimer();
    void StatsTimerTimer();
    void WriteSTKBDTTrigger();

    // What escapes an event: shown, logged and collected.
    void HandleError(const QString& message);

    bool startupRan() const { return m_startupRan; }
    bool closed() const { return m_closed; }
    bool inTick() const { return m_inTick; }

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    // Runs one event's work; nothing it throws reaches Qt's event loop. 0 when it ran through,
    // else the exit status its failure asks for (sg_ExitStatusOf).
    int guarded(const std::function<void()>& work);
    bool stopped() const;

    QStringList m_args;
    QString m_programFile;
    bool m_startupRan = false;
    bool m_startupQueued = false;
    bool m_closed = false;
    bool m_inTick = false;        // a main tick runs: no other starts inside it
    bool m_startPending = false;  // Start pressed during a tick: honoured when it ends
    bool m_closePending = false;  // Close or a shutdown signal during a tick: closes when it ends
};

// The exit status of a server that a failure ends: AppControl::kOperatorMustMend for a refusal
// that only an operator can mend (the branch file with a second name: a hard link, a mount of
// the file itself, a log beside another name), which a service does not start again; else 1,
// which a service retries.
int sg_ExitStatusOf(const std::exception& e);

// The MAC address of the first network adapter, or "MACAddress Not Found".
QString sg_GetMACAddress();
// The MAC address of the adapter with that number, or "mac not found".
QString sg_GetAdapterMAC(unsigned char Lana);
QString sg_GetMachineName();

// Names of collected-errors files: "<n>DirodeDaz.txt", n from 0 to 9999.
inline constexpr int kCollectedErrorsFiles = 10000;
// The collected-errors file to write in the folder: a new "<n>DirodeDaz.txt" with n from
// nextNumber, never one that exists while a name is free; with every name taken, the oldest
// file (to be replaced). Empty when none could be made.
QString NewCollectedErrorsFile(const QString& folder, const std::function<int()>& nextNumber);
