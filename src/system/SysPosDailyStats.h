#pragma once

#include <QString>
#include <QStringList>

// The day's point-of-sale figures of the branch, summed from its document headers into one
// PosDailyStats row, announced by a POSDST trigger row. Runs on the statistics connection.
namespace SysPosDailyStats {

// The statistics' own statements: kept apart from the handlers' SQL buffers so a statistics
// run can never run or drop a handler's statements.
extern QStringList posds_SQL;

// One run (the statistics tick calls it after connecting PosDailyStats); always true.
bool posds_Extract();
// Statistics date := the local date; every figure := 0.
void posds_Reset();
// Queues the insert or update of today's row and the POSDST row, and runs them together.
void posds_WriteStats();
// Queues the POSDST trigger row of the statistics date.
void posds_WriteTrigger();
// Runs posds_SQL on the statistics connection in one transaction; a failure is logged and the
// batch saved to "POSDSError.TXT".
bool posds_ExecSQL();

}  // namespace SysPosDailyStats
