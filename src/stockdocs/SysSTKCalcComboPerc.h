#pragma once

#include <QString>

// The recalculation of a combo on the branch: each line's cost and normal price from the
// branch's stock items and prices, its share of the combo price, and the header's totals.
// Its failures go to its own message and the log; they never fail the trigger row.
namespace SysSTKCalcComboPerc {

extern QString scmb_ErrorMsg;

// Every step in turn, each only when the one before succeeded.
bool scmb_CalcCombo(int comboNo);

bool scmb_Read_ComboData();
bool scmb_Calc_Details();
bool scmb_Sum_Details();
// Average cost of an item into sWorkDbl1 (excl) and sWorkDbl2 (incl).
bool scmb_GetCosts(const QString& stockCode, const QString& linkCode);
// The first current price of the combo price code into sWorkDbl1 and sWorkDbl2 (0 when none is
// current); false when the item has no price row of that code.
bool scmb_GetSellPrice(const QString& stockCode, const QString& linkCode);
// Cost and price of a variant line: its dearest item that has a price row.
bool scmb_Get_VariantCosts(const QString& variant);

}  // namespace SysSTKCalcComboPerc
