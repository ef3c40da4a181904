#pragma once

#include <QString>
#include <QStringList>

#include "data/RecordKit.h"
#include "data/TableCopy.h"

// One row of the branch's debtor ledger DEBTxan, and the column table of that table.
namespace DebCopy {
class Checks;
}

namespace vtDebTxan {

// The 57 columns of a ledger row, in statement order (texts are never cut).
const TableCopy::Columns& DEBTxanColumns();
// "INSERT INTO DEBTxan ( <the 57 columns> ) VALUES ( <values> )" from values already quoted.
QString DEBTxanInsert(const QStringList& quotedValues);

// Create one per handler call; per ledger row: Prepare, set the fields, GenerateSQL; on "0" the
// INSERT is in zReturnSQL for the caller's SQL buffer, else the result is the error text.
class TDebTxan : public RecordKit::Record<TDebTxan> {
  public:
    static const QVector<Slot>& fieldSlots();  // the fields and their columns, in statement order

    TDebTxan() = default;
    virtual ~TDebTxan() = default;

    // Every column field empty or 0, zReturnSQL empty, zForceInsert false, zFoundRecID 0.
    void Prepare();
    void ClearFields();
    // "0", or the code of the last failing check, " - " and its message (nothing built then).
    // Blank posting date and stamps are filled either way.
    QString GenerateSQL();

    qint64 zFoundRecID = 0;
    bool zForceInsert = false;

    QString zCO, zBranch, zDebtorType, zAccount, zSubAccount, zSourceBranch, zTranDate, zDocType,
        zDocNo, zReference, zTxTp, zDetails, zDrCr, zVATCode, zDTODate, zDTOTime, zDTOUser,
        zDTOMacID, zBaseDocType, zBaseDocNo, zBaseDocDate, zTermCode, zPaymentDue, zPaymentMethod,
        zPaymentRef, zPaymentStatus, zPreviouspost, zTargetdocType, zTargetDocNo, zPaymentDate,
        zNotepad, zPaymentBank, zPostingDate, zProductionDate, zReasonCode;
    double zAmount = 0, zVATAmount = 0, zVATRate = 0, zBalance = 0, zDCurr = 0, zD030 = 0,
           zD060 = 0, zD090 = 0, zD120 = 0, zD150 = 0, zD180 = 0, zDOver = 0, zDiscount = 0,
           zDiscVATRate = 0, zDiscVATAmount = 0, zPaidAmount = 0;
    qint64 zTxNo = 0, zAP = 0, zGltrace = 0, zGLAccNo = 0, zDealRangeDays = 0, zGLSubAccNo = 0;

  private:
    void Validate(DebCopy::Checks& checks);
    void BuildSQL();
};

}  // namespace vtDebTxan
