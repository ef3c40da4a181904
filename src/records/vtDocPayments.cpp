/*
 * Turns one payment line into a statement for the live or the temporary payments table. Prepare
 * sets the defaults, the caller or copyFields fills the fields, and GenerateSQL validates before
 * the base builds the text. Validation also changes the record, as it fills in a blank transaction
 * date. The object is reused from line to line, so Prepare must come before each new payment.
 */
#include "records/vtDocPayments.h"

#include "data/RecordKit.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "platform/host/Clock.h"
#include "records/DocRecords.h"

namespace vtDocPayments {

using T = TDocPayments;

// Entries follow the column order of the statement, and all texts have -1, so none is cut here.
// CashUpNumber is a text in this record but a whole number in the header record, so the value
// needs converting when passed between them.
const QVector<T::Slot>& T::fieldSlots() {
    static const QVector<Slot> s = {
        {"CO", -1, &T::zCO},
        {"Branch", -1, &T::zBranch},
        {"TxTp", -1, &T::zTxTp},
        {"TillNo", -1, &T::zTillNo},
        {"DocNo", -1, &T::zDocNo},
        {"PayCode", -1, &T::zPayCode},
        {"LineNo", &T::zLineNo},
        {"CheqNo", -1, &T::zCheqNo},
        {"CheqDate", -1, &T::zCheqDate},
        {"CheqAccNo", -1, &T::zCheqAccNo},
        {"CheqName", -1, &T::zCheqName},
        {"CheqBank", -1, &T::zCheqBank},
        {"CardNo", -1, &T::zCardNo},
        {"CardType", -1, &T::zCardType},
        {"CardExpDate", -1, &T::zCardExpDate},
        {"CardCVC", -1, &T::zCardCVC},
        {"CardName", -1, &T::zCardName},
        {"CardBudget", &T::zCardBudget},
        {"Phone", -1, &T::zPhone},
        {"IDNo", -1, &T::zIDNo},
        {"Amount", &T::zAmount},
        {"AuthCode", -1, &T::zAuthCode},
        {"BatchNo", -1, &T::zBatchNo},
        {"Supervisor", -1, &T::zSupervisor},
        {"Status", -1, &T::zStatus},
        {"VoucherType", -1, &T::zVoucherType},
        {"VoucherNo", -1, &T::zVoucherNo},
        {"VoucherBranch", -1, &T::zVoucherBranch},
        {"VoucherExpDate", -1, &T::zVoucherExpDate},
        {"VouchDate", -1, &T::zVouchDate},
        {"VouchName", -1, &T::zVouchName},
        {"VouchAmount", &T::zVouchAmount},
        {"CashUpNumber", -1, &T::zCashUpNumber},
        {"CashUpDate", -1, &T::zCashUpDate},
        {"CashUpTime", -1, &T::zCashUpTime},
        {"TranDate", -1, &T::zTranDate},
        {"Account", -1, &T::zAccount},
        {"SourceBranch", -1, &T::zSourceBranch},
        {"CCTerminalID", -1, &T::zCCTerminalID},
        {"CCSessionID", -1, &T::zCCSessionID},
        {"CCAcceptorID", -1, &T::zCCAcceptorID},
        {"CCAuthID", -1, &T::zCCAuthID},
        {"CCRRN", -1, &T::zCCRRN},
        {"CCTxanID", &T::zCCTxanID},
        {"CCMerchantID", -1, &T::zCCMerchantID},
        {"CCMerchantRef", -1, &T::zCCMerchantRef},
        {"CCUUID", -1, &T::zCCUUID},
        {"CCPOSEntry", -1, &T::zCCPOSEntry},
        {"CCPinStatement", -1, &T::zCCPinStatement},
        {"CCEMVAppLabel", -1, &T::zCCEMVAppLabel},
        {"CCEMVAID", -1, &T::zCCEMVAID},
        {"CCEMVTVR", -1, &T::zCCEMVTVR},
        {"CCEMVTSI", -1, &T::zCCEMVTSI},
        {"CCEMVTC", -1, &T::zCCEMVTC},
        {"ReconNo", -1, &T::zReconNo},
        {"CCYCode", -1, &T::zCCYCode},
        {"CCYRate", &T::zCCYRate},
        {"CCYRateDate", -1, &T::zCCYRateDate},
        {"CCYAmount", &T::zCCYAmount},
        {"CCYChange", &T::zCCYChange},
        {"Signature", -1, &T::zSignature},
        {"Response", -1, &T::zResponse},
        {"BPNumber", -1, &T::zBPNumber},
    };
    return s;
}

// Orders have no payments table here, so a zDocTable of ORD ends in code 8.
const DocRecords::TableCodes& T::tables() {
    static const DocRecords::TableCodes t = {
        {QStringLiteral("DOC"), QStringLiteral("DOCPayments")},
        {QStringLiteral("TMP"), QStringLiteral("TempPayments")}};
    return t;
}

const TableCopy::Columns& DocPaymentsColumns() { return T::columns(); }

// zFoundRecID and zDocTable are not columns and have no slot, so they are reset by name; a payment
// goes to DOCPayments unless the caller sets another code.
void TDocPayments::ClearFields() {
    clearSlots();
    zFoundRecID = 0;
    zDocTable = QStringLiteral("DOC");
}

void TDocPayments::Prepare() { ClearFields(); }

// Validate has to finish before generate reads the fields, since it may still set zTranDate.
QString TDocPayments::GenerateSQL() { return generate(Validate()); }

// Every check runs and a later failure replaces an earlier one: a blank till number with a zero
// amount gives code 7, not 4. Moving a check therefore changes which code callers see. The line
// and header records do the opposite and report the first failure.
bool TDocPayments::Validate() {
    using SysVoz::sg_Trim;
    RecordKit::Checks checks(zErrorCode, zErrorMessage, RecordKit::Order::LastWins);
    checks.fail(sg_Trim(zCO).isEmpty(), "1", "Company Code is Blank");
    checks.fail(sg_Trim(zBranch).isEmpty(), "2", "Branch Code is Blank");
    checks.fail(sg_Trim(zTxTp).isEmpty(), "3", "Transaction Type is Blank");
    checks.fail(sg_Trim(zTillNo).isEmpty(), "4", "Till Number is Blank");
    checks.fail(sg_Trim(zDocNo).isEmpty(), "5", "Document Number is Blank");
    checks.fail(sg_Trim(zPayCode).isEmpty(), "6", "Payment Code is Blank");
    // Only an amount of exactly zero fails; a negative one passes.
    checks.fail(zAmount == 0, "7", "The Transaction Amount is Zero");
    // A code that names no table would give a statement without one.
    checks.fail(table().isEmpty(), "8", "Document Table Code is Invalid");
    // This stands outside the checks, so the date is filled even when one of them failed. It is
    // taken from the host clock and stored in the record, where it stays until the field is set or
    // cleared again.
    if (sg_Trim(zTranDate).isEmpty()) zTranDate = SqlValues::date(host::now().date());
    return checks.ok();
}

// A blank TranDate in the row is copied as it is; today's date comes in only later, through
// GenerateSQL.
void copyFields(TDocPayments& rec, const db::DbQuery& row, const QString& table,
                const QStringList& kept) {
    rec.copyFrom(row, table, kept);
}

}  // namespace vtDocPayments
