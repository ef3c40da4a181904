#pragma once

#include <QString>

// Rebuilds the aged-balance rows (DEBBalance) of one debtor account at the branch from its
// ledger rows (DEBTxan): the row of a period and of every later period up to the current one.
// The postings call it after their own batch has run; it runs batches of its own.
namespace SysDEBBalance_ReCalc {

// True when it went through the periods; false when the first-period read or the read of the
// later periods failed (shown in an error box).
bool debrecalc_ReCalc(const QString& Account, int AP);

// One period's computation for the account: false when no period is in range or a read failed
// (then nothing is written for the period).
bool debrecalc_ReCalcPeriod();
// Fills the work table, ages it and writes the period's row; false when the ledger read failed.
bool debrecalc_AgeBalance();
// The signed open balance of the account's ledger rows of period AP (Flag "N") or of all
// periods before AP (any other flag); 0 when there are none or the read fails.
double debrecalc_GetBalance(int AP, const QString& Flag);

}  // namespace SysDEBBalance_ReCalc
