#pragma once

#include <QString>
#include <QStringList>

#include "data/RecordKit.h"
#include "data/TableCopy.h"

// One debtor allocation: the link between a payment and a document it settles, written as a
// pair of DebTxanDetail rows (the paying document's row and its mirror from the settled side).
namespace vtDebTxanDetail {

// The 23 columns of a row, in statement order.
const TableCopy::Columns& DebTxanDetailColumns();

// Create once; per allocation: Prepare, set the fields, GenerateSQL; on "0" zReturnSQL holds the
// two inserts, one a line, for the caller's SQL buffer.
class TDebTxanDetail : public RecordKit::Record<TDebTxanDetail> {
  public:
    static const QVector<Slot>& fieldSlots();  // the fields and their columns, in statement order

    TDebTxanDetail() = default;
    virtual ~TDebTxanDetail() = default;

    // Every data field, zReturnSQL and the stamps empty, the numbers and zFoundRecID 0; the
    // error code and message stay.
    void Prepare();
    // "0", or the code of the last failing check, " - " and its message (nothing built then).
    // Blank stamps are filled either way.
    QString GenerateSQL();

    qint64 zFoundRecID = 0;
    QString zCO, zBranch, zAccount, zSourceBranch, zTranDate, zSourceTxTp, zSourceDocNo, zTxTp,
        zDocNo, zReference, zDetails, zDrCr, zStatus, zDocDate, zDTODate, zDTOTime, zDTOUser,
        zDTOMacID;
    double zAmount = 0, zVATAmount = 0, zDiscount = 0, zDiscVATAmount = 0;
    qint64 zGLTrace = 0;
    QStringList zBulkSQL;
};

}  // namespace vtDebTxanDetail
