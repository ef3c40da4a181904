#pragma once

#include <QString>

#include "data/TableCopy.h"

// The copy of one row of a till register (vouchers, cheques) from head office to the branch:
// one statement that updates the branch's row of the trigger row's keys, or else inserts it.
// The copy sets the row's status itself: "9" copied, "5" not.
namespace PosRegisterCopy {

struct Register {
    QString unit = {};        // "SysUpPosVoucher": names the copy in its log lines and messages
    QString table = {};       // "POSVouchers"
    QString insertHead = {};  // "INSERT INTO POSVouchers ( "
    QString keyClause = {};   // " WHERE [CO] = '01' AND ...", from the trigger row
    TableCopy::Columns updated = {};
    TableCopy::Columns inserted = {};
    QString notFound = {};  // "NO POSVouchers Record Found"
    QString document = {};  // "cheque of 80 taken on 2026/12/10": names the row in messages
    // The keys may match several head-office rows; more than one fails the row rather than
    // copying an arbitrary one over every branch row of those keys.
    bool oneRowOnly = false;
};

// The handler's work: status "9" with "Transaction Successfull", or "5" with the reason.
bool copy(const Register& r);

}  // namespace PosRegisterCopy
