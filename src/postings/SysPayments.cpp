#include "postings/SysPayments.h"

#include "postings/ReceiptPosting.h"

namespace SysPayments {

// A payment is posted whole, unallocated: allocation rows (DebTxanDetail) are not written for
// it, so a payment is always exactly one ledger row.
bool spm_Process() {
    static const ReceiptPosting::Kind kind{
        .holder = QStringLiteral("SysPayments"),
        .readTag = QStringLiteral("[SysPayments(spm_ReadDoc): "),
        .readRoutine = QStringLiteral(" - spm_ReadDoc"),
        .readErrorHead = QStringLiteral("[SysPayments - spm_ReadDoc] : "),
        .linesTable = QStringLiteral("DocDetails"),
        .paymentsTable = QStringLiteral("DOCPayments"),
        .checksAccount = false,
        .undoes = {},
        .checkColumns = QStringLiteral("RecID"),
        .alreadyPosted =
            QStringLiteral("DEBTXan Already Exists - Document Already Processed Successfully"),
        .checkLogText = QStringLiteral("[SysPayments - spm_isProcessed] Error Reading DEBTXAN"),
        .checkMessage = QStringLiteral("[SysPayments - spm_isProcessed] Error Reading DEBTXAN"),
        .subAccount = true,
        .vatCode = QStringLiteral("S"),
        .vatRate = 14,  // the payment's rate, whatever the tax tables hold
        .headerStamps = true,
    };
    return ReceiptPosting::post(kind);
}

}  // namespace SysPayments
