#pragma once

#include <QString>

// A manual credit note or invoice raised at head office, where it exists only as ledger rows
// (DEBTxan): the branch's rows of the document are replaced with all of head office's rows in
// one batch, then the account's aged balance is recalculated from the document's period.
namespace DebManualDoc {

// What tells the credit note from the invoice: the names in its log lines and messages.
struct Names {
    QString entry;   // "debmcr_Process"
    QString reader;  // "debmcr_GetSourceData"
};

// The handler's work: status "9" with "Successfully Processed!", or false with the reason in
// sErrorMsg (no head-office rows, a read error, a failed batch).
bool process(const Names& names);

}  // namespace DebManualDoc
