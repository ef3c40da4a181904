#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "app/ZULK000.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "platform/ui/Reporter.h"
#include "system/SysPosDailyStats.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using namespace SysVoz;

namespace {

// A tick that fails is shown without holding up the timer, logged and collected.
void reportTickError(const QString& message) {
    ErrorList.append(message);
    if (!dynamic_cast<ui::HeadlessReporter*>(&ui::reporter())) sg_WriteLog(message);
    ui::postError(message);
}

template <class Work>
void runTick(Work&& work) {
    try {
        work();
    } catch (const db::EDatabaseError& e) {
        reportTickError(e.message());
    } catch (const std::exception& e) {
        reportTickError(QString::fromUtf8(e.what()));
    }
    if (vData) vData->CloseALLDatabases(QStringLiteral("N"));
}

// An interval of 0 seconds would make the timer fire without pause.
int intervalMs(int seconds) { return std::max(1, seconds) * 1000; }

}  // namespace

void TfrmZULK000::MainTimerTimer() {
    MainTimer->stop();
    ui::processMessages();
    MainTimer->setInterval(intervalMs(sRunInterval0));
    runTick([] { SysControl::sc_MainTick(); });
    // A backlog is worked off without pauses; the run interval is the pause of an idle server.
    MainTimer->setInterval(SysControl::sc_TakeBacklog() ? 0 : intervalMs(sRunInterval0));
    // Stop pressed during the tick enabled Start again: polling stays stopped then.
    if (!btnStart->isEnabled() && !closed()) MainTimer->start();
    ui::processMessages();
}

void TfrmZULK000::StatsTimerTimer() {
    StatsTimer->stop();
    ui::processMessages();
    runTick([] {
        vData->ConnectToPosDailyStats();
        SysPosDailyStats::posds_Extract();
    });
    if (!btnStart->isEnabled() && !closed()) StatsTimer->start();
    ui::processMessages();
}

void TfrmZULK000::WriteSTKBDTTrigger() { SysControl::sc_WriteSTKBDTTrigger(); }
