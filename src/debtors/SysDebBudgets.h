#pragma once

// Debtor budgets: replaces the branch's budget headers and lines of one budget year (the
// trigger row's DocNo) of the company with head office's.
namespace SysDebBudgets {

// DEBBUD: the year's replacement is one transaction; a failed read or write fails the row and
// leaves the branch's budgets as they were. Head office holding no headers or no lines for the
// year changes nothing and is no failure.
bool debbud_Process();

}  // namespace SysDebBudgets
