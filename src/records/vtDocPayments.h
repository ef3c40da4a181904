#pragma once

#include <QString>
#include <QStringList>

#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"
#include "records/DocRecords.h"

// One payment line of a document (DOCPayments or TempPayments): one tender with its cheque,
// card, voucher, card-terminal and currency data. Card data is copied as head office holds it
// and never logged.
namespace vtDocPayments {

// The 63 columns in statement order (texts written whole).
const TableCopy::Columns& DocPaymentsColumns();

// One object serves every payment line: per line Prepare, set the fields, GenerateSQL.
class TDocPayments : public DocRecords::Document<TDocPayments> {
  public:
    // The fields and their columns, in statement order; the tables the codes name.
    static const QVector<Slot>& fieldSlots();
    static const DocRecords::TableCodes& tables();

    TDocPayments() = default;
    virtual ~TDocPayments() = default;

    void Prepare();
    // "0", or the code of the last failing check, " - " and its message. A blank transaction
    // date takes today's either way.
    QString GenerateSQL();

    int zFoundRecID = 0;

    QString zCO, zBranch, zTxTp, zTillNo, zDocNo, zPayCode, zCheqNo, zCheqDate, zCheqAccNo,
        zCheqName, zCheqBank, zCardNo, zCardType, zCardExpDate, zCardCVC, zCardName, zPhone, zIDNo,
        zAuthCode, zBatchNo, zSupervisor, zStatus, zVoucherType, zVoucherNo, zVoucherBranch,
        zVoucherExpDate, zVouchDate, zVouchName, zCashUpNumber, zCashUpDate, zCashUpTime, zTranDate,
        zAccount, zSourceBranch, zCCTerminalID, zCCSessionID, zCCAcceptorID, zCCAuthID, zCCRRN,
        zCCMerchantID, zCCMerchantRef, zCCUUID, zCCPOSEntry, zCCPinStatement, zCCEMVAppLabel,
        zCCEMVAID, zCCEMVTVR, zCCEMVTSI, zCCEMVTC, zReconNo, zCCYCode, zCCYRateDate, zSignature,
        zResponse, zBPNumber;
    double zAmount = 0, zVouchAmount = 0, zCCYRate = 0, zCCYAmount = 0, zCCYChange = 0;
    int zLineNo = 0, zCardBudget = 0, zCCTxanID = 0;

  private:
    void ClearFields();
    bool Validate();
};

// Fills the column fields from the current row of a read of the table, but the named columns,
// which keep their Prepare values. A column the row lacks, or a value that will not convert,
// throws naming the table and column.
void copyFields(TDocPayments& rec, const db::DbQuery& row, const QString& table,
                const QStringList& kept = {});

}  // namespace vtDocPayments
