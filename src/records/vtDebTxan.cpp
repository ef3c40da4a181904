/*
 * Builds the INSERT for one row of the debtor ledger and hands it back as text. A slot table links
 * columns to fields; GenerateSQL runs the checks, fills blank defaults and renders the values in
 * slot order. DEBTxanInsert is separate from the record, so code that already holds quoted values
 * can write the same columns.
 */
#include "records/vtDebTxan.h"

#include "data/RecordKit.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "records/DebCopy.h"

namespace vtDebTxan {

using T = TDebTxan;

// The order matters beyond this class: users of DEBTxanInsert supply their values by position, so
// moving or adding an entry means changing them as well.
const QVector<T::Slot>& T::fieldSlots() {
    static const QVector<Slot> s = {
        {"CO", -1, &T::zCO},
        {"Branch", -1, &T::zBranch},
        {"DebtorType", -1, &T::zDebtorType},
        {"Account", -1, &T::zAccount},
        {"SubAccount", -1, &T::zSubAccount},
        {"SourceBranch", -1, &T::zSourceBranch},
        {"TxNo", &T::zTxNo},
        {"TranDate", -1, &T::zTranDate},
        {"AP", &T::zAP},
        {"DocType", -1, &T::zDocType},
        {"DocNo", -1, &T::zDocNo},
        {"Reference", -1, &T::zReference},
        {"TxTp", -1, &T::zTxTp},
        {"Details", -1, &T::zDetails},
        {"Amount", &T::zAmount},
        {"DrCr", -1, &T::zDrCr},
        {"VATAmount", &T::zVATAmount},
        {"VATRate", &T::zVATRate},
        {"VATCode", -1, &T::zVATCode},
        {"Balance", &T::zBalance},
        {"DCurr", &T::zDCurr},
        {"D030", &T::zD030},
        {"D060", &T::zD060},
        {"D090", &T::zD090},
        {"D120", &T::zD120},
        {"D150", &T::zD150},
        {"D180", &T::zD180},
        {"DOver", &T::zDOver},
        {"DTODate", -1, &T::zDTODate},
        {"DTOTime", -1, &T::zDTOTime},
        {"DTOUser", -1, &T::zDTOUser},
        {"DTOMacID", -1, &T::zDTOMacID},
        {"BaseDocType", -1, &T::zBaseDocType},
        {"BaseDocNo", -1, &T::zBaseDocNo},
        {"BaseDocDate", -1, &T::zBaseDocDate},
        {"Discount", &T::zDiscount},
        {"DiscVATRate", &T::zDiscVATRate},
        {"DiscVATAmount", &T::zDiscVATAmount},
        {"TermCode", -1, &T::zTermCode},
        {"PaymentDue", -1, &T::zPaymentDue},
        {"PaymentMethod", -1, &T::zPaymentMethod},
        {"PaymentRef", -1, &T::zPaymentRef},
        {"PaidAmount", &T::zPaidAmount},
        {"PaymentStatus", -1, &T::zPaymentStatus},
        {"Previouspost", -1, &T::zPreviouspost},
        {"Gltrace", &T::zGltrace},
        {"TargetdocType", -1, &T::zTargetdocType},
        {"TargetDocNo", -1, &T::zTargetDocNo},
        {"PaymentDate", -1, &T::zPaymentDate},
        {"Notepad", -1, &T::zNotepad},
        {"PaymentBank", -1, &T::zPaymentBank},
        {"GLAccNo", &T::zGLAccNo},
        {"PostingDate", -1, &T::zPostingDate},
        {"ProductionDate", -1, &T::zProductionDate},
        {"ReasonCode", -1, &T::zReasonCode},
        {"DealRangeDays", &T::zDealRangeDays},
        {"GLSubAccNo", &T::zGLSubAccNo},
    };
    return s;
}

const TableCopy::Columns& DEBTxanColumns() { return T::columns(); }

QString DEBTxanInsert(const QStringList& quotedValues) {
    // The number of values is not compared with the number of columns; the caller must pass one
    // for each, in order.
    return QStringLiteral("INSERT INTO DEBTxan ( ") + TableCopy::bracketed(DEBTxanColumns()) +
           QStringLiteral(" ) VALUES ( ") + quotedValues.join(u',') + u')';
}

void TDebTxan::ClearFields() {
    clearSlots();
    // This flag and the record id are not slots, so they are reset by hand.
    zForceInsert = false;
    zFoundRecID = 0;
}

void TDebTxan::Prepare() { ClearFields(); }

QString TDebTxan::GenerateSQL() {
    // With a blank account and a zero amount, checks 3 and 7 both fail and the result is "7 - The
    // Transaction Amount is Zero".
    DebCopy::Checks checks(zErrorCode, zErrorMessage);
    Validate(checks);
    // After a failed check zReturnSQL keeps its old content, which is why Prepare belongs before
    // each row.
    if (checks.ok()) BuildSQL();
    return checks.result();
}

void TDebTxan::Validate(DebCopy::Checks& checks) {
    using SysVoz::sg_Trim;
    checks.fail(sg_Trim(zCO).isEmpty(), "1", "Company Code is Blank");
    checks.fail(sg_Trim(zBranch).isEmpty(), "2", "Branch Code is Blank");
    checks.fail(sg_Trim(zAccount).isEmpty(), "3", "Debtor Account Code is Blank");
    checks.fail(sg_Trim(zTranDate).isEmpty(), "4", "Transaction Date is Blank");
    // The period is not worked out from the transaction date here; the caller has to set it.
    checks.fail(zAP == 0, "5", "Accounting Period is Blank");
    checks.fail(sg_Trim(zTxTp).isEmpty(), "6", "Transaction Type is Blank");
    // A negative amount passes, since only zero is refused.
    checks.fail(zAmount == 0, "7", "The Transaction Amount is Zero");
    // Only a blank is refused; the indicator is not compared with "C" or "D".
    checks.fail(sg_Trim(zDrCr).isEmpty(), "8", "Debit/Credit Indicator is Blank");
    // The defaults are written even when a check failed.
    if (sg_Trim(zPostingDate).isEmpty()) zPostingDate = zTranDate;
    RecordKit::fillBlankStamps(
        zDTODate, zDTOTime, zDTOUser, zDTOMacID,
        {.user = QStringLiteral("SYSTEM"), .macId = QStringLiteral("0000000000")});
}

void TDebTxan::BuildSQL() {
    // A ledger row is always inserted; a forced insert forgets any row found before.
    if (zForceInsert) zFoundRecID = 0;
    // The values come in slot order, as DEBTxanInsert needs them. Unlike the balance and
    // allocation statements, this one ends without a line break.
    zReturnSQL = DEBTxanInsert(slotValues());
}

}  // namespace vtDebTxan
