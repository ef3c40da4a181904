#pragma once

#include <QString>
#include <QStringList>

// The one posting of a debtor payment and of its reversal: the branch copy of the document
// becomes one ledger row, then the account's aged balances are rebuilt. The two differ only in
// the texts and values below.
namespace ReceiptPosting {

struct Kind {
    QString holder;         // names the posting in query-pool errors
    QString readTag;        // "[SysPayments(spm_ReadDoc): ", ...
    QString readRoutine;    // " - spm_ReadDoc", in the log
    QString readErrorHead;  // "[SysPayments - spm_ReadDoc] : " before the lines' read error
    QString linesTable;     // as the lines' read names it
    QString paymentsTable;  // as the payment lines' read names it
    bool checksAccount;     // the account must be in DEBMaster before anything is read
    QStringList undoes;     // the payment codes a reversal undoes; none for a payment
    QString checkColumns;   // what the earlier-posting read selects
    QString alreadyPosted;  // the message of a document posted before
    QString checkLogText;   // the log text of a failed earlier-posting read
    QString checkMessage;   // its message
    bool subAccount;        // the account again as sub-account
    QString vatCode;
    double vatRate;
    bool headerStamps;  // the ledger row takes the header's stamps
};

// The posting: true when the ledger row was committed (no status of its own then); false with
// status "9" for a document posted before (its balances recalculated again), or "5" and the
// reason.
bool post(const Kind& kind);

}  // namespace ReceiptPosting
