#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP reach the event loop through a self-pipe and run onSignal there, so
// the window closes the normal way. One instance per process.
class ShutdownSignals : public QObject {
    Q_OBJECT
  public:
    // Catches the three signals from now until the program ends: one that comes before the event
    // loop runs (or while the program ends) waits in the pipe instead of killing the server. A
    // service manager may send one at any moment, so the program calls this before anything
    // else; signals the starting process left blocked are taken too.
    static void catchEarly();

    explicit ShutdownSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    // Without catchEarly the signals get their default action again.
    ~ShutdownSignals() override;

  private:
    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
    bool m_installedHere = false;
};
