#pragma once

#include <QString>

// The posting of a point-of-sale sale or return into the branch's debtor ledger, after the
// document's upload: the document row and, but for exactly "POSASL" and "POSART", the contra
// payment row that settles it on the account.
namespace vtDebTxan {
class TDebTxan;
}

namespace SysPOSCSH {

// The handler entry: true when the rows were committed (status "9", "Transactions Successfull");
// false with status "9" for a document posted before, or "5" and the reason.
bool sud_Process();

bool sud_ReadSourceDoc();
// True when the ledger holds the document already (status "9"); false when the posting may go
// on, or its read failed (status "5").
bool sud_isProcessed();
bool sud_CheckTotals();
bool sud_GetDebtorType(const QString& Account);
// The ledger rows go through `record`, one record for the posting's rows.
bool sud_PostTransactions(vtDebTxan::TDebTxan& record);
bool sud_WriteDebTxan(vtDebTxan::TDebTxan& record);

}  // namespace SysPOSCSH
