#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "app/AppControl.h"
#include "app/ZULK000.h"
#include "data/DataUMod.h"
#include "data/LogOutput.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "platform/ui/Reporter.h"
#include "system/SysPosDailyStats.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using namespace SysVoz;

namespace {

// A tick that fails is shown without holding up the timer, logged and collected.
void reportTickError(const QString& message) { sg_PostError(message); }

// `status`: the exit status the failure asks for, should it end the server.
template <class Work>
bool runGuarded(Work&& work, int* status = nullptr) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        if (status) *status = sg_ExitStatusOf(e);
        reportTickError(db::messageOf(e));
    }
    return false;
}

// An interval of 0 seconds would make the timer fire without pause.
int intervalMs(int seconds) { return std::max(1, seconds) * 1000; }

}  // namespace

void TfrmZULK000::MainTimerTimer() {
    // The log lets the window run its messages, so a timeout can arrive inside a tick.
    if (m_inTick) return;
    m_inTick = true;
    SysControl::sc_ClearEndOfTick();
    MainTimer->stop();
    ui::processMessages();
    MainTimer->setInterval(intervalMs(sRunInterval0));
    // A tick that works again ends a run of repeated errors (shown with their count).
    int failure = AppControl::kStartFailed;
    const bool worked = runGuarded([] { SysControl::sc_MainTick(); }, &failure);
    if (worked) ui::postSettled();
    if (vData && !SysControl::sc_ConnectionsKept()) vData->CloseALLDatabases(QStringLiteral("N"));
    m_inTick = false;
    SysControl::sc_ClearEndOfTick();
    // Standard output: what this tick did not say again ends its repeats; an idle server says
    // it is alive now and then.
    LogOutput::endOfTick();
    if (SysControl::sc_TakeQueueEmpty() && worked)
        LogOutput::idleTick();
    else
        LogOutput::busyTick();
    sg_FlushLog();  // the tick's lines are out before the pause
    if (SysControl::sc_MustStop()) {
        // As at start-up: the message was shown, the server processes nothing more, and a
        // service manager sees the fault in the exit status (a damaged file is not restarted).
        AppControl::SetExitCode(SysControl::sc_StopNeedsOperator() ? AppControl::kOperatorMustMend
                                                                   : failure);
        StatsTimer->stop();
        btnStart->setEnabled(false);
        btnClose->show();
        if (AppControl::Unattended() || m_closePending) close();
        return;
    }
    // A backlog is worked off without pauses; the run interval is the pause of an idle server.
    MainTimer->setInterval(SysControl::sc_TakeBacklog() ? 0 : intervalMs(sRunInterval0));
    if (m_closePending) {
        close();
        return;
    }
    if (m_startPending) {
        m_startPending = false;
        MainTimer->setInterval(1000);
        MainTimer->start();
    } else if (!btnStart->isEnabled() && !closed()) {
        // Stop pressed during the tick enabled Start again: polling stays stopped then.
        MainTimer->start();
    }
    // With a backlog the timer fires again at once: the next tick runs from the event loop, not
    // inside this one (ticks nested here would grow the stack by one tick per 200 rows).
    if (!MainTimer->isActive() || MainTimer->interval() != 0) ui::processMessages();
}

void TfrmZULK000::StatsTimerTimer() {
    StatsTimer->stop();
    ui::processMessages();
    runGuarded([] {
        vData->ConnectToPosDailyStats();
        SysPosDailyStats::posds_Extract();
    });
    // Only the statistics connection: a main tick may be using the others.
    if (vData) vData->PosDailyStats.disconnect();
    if (!btnStart->isEnabled() && !closed()) StatsTimer->start();
    ui::processMessages();
}

void TfrmZULK000::WriteSTKBDTTrigger() { SysControl::sc_WriteSTKBDTTrigger(); }
