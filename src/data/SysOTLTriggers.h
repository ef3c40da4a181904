#pragma once

#include <QString>

// Trigger rows for the offline tills of a branch, written to the branch database's SvrTrig so
// that the tills' own service picks a stock change up. Callers reset the parameters with
// otltrig_Init, set them, and call otltrig_WriteTriggers after their own batch has run
// (SQL buffer 1 is emptied and used here).
namespace SysOTLTriggers {

// The parameters of the next rows (valid from otltrig_Init to otltrig_WriteTriggers).
extern QString otltrig_CO;
extern QString otltrig_Branch;
extern QString otltrig_AllBranches;  // "Y": every branch of the company but head office
extern QString otltrig_TxTp;         // "OTLSVR" after otltrig_Init
extern QString otltrig_StockCode, otltrig_LinkCode, otltrig_Description1, otltrig_PriceCode;
extern QString otltrig_Account;
extern QString otltrig_SubAccount;  // the action the tills must take ("STKMST", "STKXAA", ...)
extern QString otltrig_DocNo, otltrig_Text1, otltrig_Text2;
extern int otltrig_RetryCnt;
extern QString otltrig_ErrorMsg;  // the last validation, read or batch message

void otltrig_Init();

// True when the service's branch keeps its offline tills told (blank-module parameter "134" is
// "Y"). An unreadable parameter table counts as no: the read is logged, and the tills hear of
// the change with the next one.
bool otltrig_TillsWanted();

// False with the message in sReturnMsg when the parameters are refused; false also when a
// read or a branch's batch failed (logged; the message stays in otltrig_ErrorMsg). True when
// every branch's rows were written, or there were no offline tills to write for.
bool otltrig_WriteTriggers();

}  // namespace SysOTLTriggers
