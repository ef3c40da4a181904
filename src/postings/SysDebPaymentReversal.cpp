/*
 * Describes the reversal to the shared ReceiptPosting::post, which does the posting; the code here
 * holds settings and no steps of its own.
 */
#include "postings/SysDebPaymentReversal.h"

#include "postings/ReceiptPosting.h"

namespace SysDebPaymentReversal {

bool spr_Process() {
    // Built once, on the first call, so nothing taken from the trigger row belongs in it. Unlike
    // the kind in SysPayments, it checks the account, names the two types it undoes, and carries
    // code Z at rate 0.
    static const ReceiptPosting::Kind kind{
        .holder = QStringLiteral("SysDebPaymentReversal"),
        .readTag = QStringLiteral("[SysPayments(spr_ReadDoc): "),
        .readRoutine = QStringLiteral(" - spr_ReadDoc"),
        .readErrorHead = QStringLiteral("[SysPayments - spr_ReadDoc] : "),
        .linesTable = QStringLiteral("DOCDetails"),
        .paymentsTable = QStringLiteral("DocPayments"),
        .checksAccount = true,
        .undoes = {QStringLiteral("DEBPMT"), QStringLiteral("DEBPMX")},
        .checkColumns = QStringLiteral("*"),
        .alreadyPosted =
            QStringLiteral("DEBTxan Already Exists - Document Already Processed Successfully"),
        .checkLogText = QStringLiteral("[SysPayments - spr_isProcessed] Error Reading DEBTXAN"),
        .checkMessage = QStringLiteral("Error Reading DEBTXAN"),
        .subAccount = false,
        .vatCode = QStringLiteral("Z"),
        .vatRate = 0,
        .headerStamps = false,
    };
    return ReceiptPosting::post(kind);
}

}  // namespace SysDebPaymentReversal
