/*
 * Describes the voucher register to the shared PosRegisterCopy::copy. One list of columns serves
 * both the update and the insert, so the two cannot drift apart; the three keys are added for the
 * insert alone. The trigger row supplies the key values on each call.
 */
#include "postings/SysUpPosVoucher.h"

#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "postings/PosRegisterCopy.h"

using namespace SysVoz;

namespace SysUpPosVoucher {

namespace {

// Names the number columns among those in kUpdated. A new number column must be added here as well
// as to kUpdated, or it is not marked as a number.
const TableCopy::Kinds& kinds() {
    static const TableCopy::Kinds k{
        .integers = {QStringLiteral("CashUpNo"), QStringLiteral("OrderNo"),
                     QStringLiteral("BufferPeriod")},
        .reals = {QStringLiteral("Amount"), QStringLiteral("Vat"),
                  QStringLiteral("BaseVoucherAmnt"), QStringLiteral("TargetVoucherAmnt"),
                  QStringLiteral("HandlingFee"), QStringLiteral("CCYRate"),
                  QStringLiteral("CCYAmount")}};
    return k;
}

// Every column but the three keys, in statement order.
const QString kUpdated = QStringLiteral(
    "VoucherType DateCreated VoucherExpDate Amount Vat VoucherTxTp Status DocTxTp DocNo TillNo "
    "Account Name Address1 Address2 Address3 Address4 Phone IDNo Description PaidDate PaidTillNo "
    "PaidTxTp PaidDocNo Cashed BaseBranch BaseVoucherNo BaseVoucherAmnt TargetBranch "
    "TargetVoucherNo TargetVoucherAmnt DTODate DTOTime DTOUser DTOMacID VoucherKey PensionNo "
    "ExternalNo HandlingFee RetnCounterNo OrigInvoiceNo PickupDate PickupTime CashUpNo "
    "PickupTill EmptiesVerified ReferenceNo EMail OrderNo BufferPeriod CCYCode CCYRateDate "
    "CCYRate CCYAmount");

}  // namespace

bool sud_Process() {
    using SqlValues::quote;
    static const TableCopy::Columns updated = TableCopy::columns(kUpdated, kinds());
    // The keys go in front, and the space after VoucherNo keeps it apart from the first name in
    // kUpdated.
    static const TableCopy::Columns inserted =
        TableCopy::columns(QStringLiteral("CO VoucherBranch VoucherNo ") + kUpdated, kinds());
    // The voucher number arrives in the trigger row's document number. It is matched together with
    // company and voucher branch, so equal numbers from two branches stay separate vouchers.
    return PosRegisterCopy::copy(
        {.unit = QStringLiteral("SysUpPosVoucher"),
         .table = QStringLiteral("POSVouchers"),
         .insertHead = QStringLiteral("INSERT INTO POSVouchers ( "),
         .keyClause = QStringLiteral(" WHERE [CO] = ") + quote(sTrigCO) +
                      QStringLiteral(" AND [VoucherBranch] = ") + quote(sTrigBranch) +
                      QStringLiteral(" AND [VoucherNo] = ") + quote(sTrigDocNo),
         .updated = updated,
         .inserted = inserted,
         .notFound = QStringLiteral("NO POSVouchers Record Found")});
}

}  // namespace SysUpPosVoucher
