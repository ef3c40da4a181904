#include "app/ZULK000.h"

// The main loop's events; the polling itself lives with the trigger reader.
void TfrmZULK000::MainTimerTimer() {}
void TfrmZULK000::StatsTimerTimer() {}
void TfrmZULK000::WriteSTKBDTTrigger() {}
