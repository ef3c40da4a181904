#pragma once

#include <QByteArray>
#include <QString>

// Contract prices: head office's special prices of a contract (header, lines, and the debtors,
// VIP categories, suppliers and user groups it applies to) copied to the branch whole, then
// offline tills and the web shop told and the promotion image copied.
namespace SysStkContractPrice {

// The handler of the "STKXA" codes: "STKXAD" removes the branch copy, every other code replaces
// it with head office's. False with the reason in sErrorMsg.
bool stkxa_Process();

// Removes the branch copy of the contract in one batch, then the web-shop notification.
bool stkxa_DeleteContract();
// Reads the six head-office tables, then replaces the branch copy in one batch; then the
// offline-till triggers, the web-shop notifications and the promotion image.
bool stkxa_CreateContract();
// Writes the promotion image into the branch header (its own statement, committed alone).
bool stkxa_UpdateImage(const QByteArray& image);
// The web-shop notification rows of the contract with the given code.
void stkxa_OnlineTrig(const QString& txTp);

}  // namespace SysStkContractPrice
