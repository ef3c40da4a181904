#pragma once

// Creditor budgets: replaces the branch's budget headers and details of one budget year (the
// trigger row's DocNo) of the company with head office's.
namespace SysCrdBudgets {

// CRDBUD: head office is read first; a year without headers or without details fails the row
// and changes nothing. The year's delete and inserts commit in one transaction.
bool crdbud_Process();

}  // namespace SysCrdBudgets
