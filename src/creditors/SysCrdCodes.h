#pragma once

// The company-wide creditor code tables (categories, groups, claim types and reasons, rebate
// codes, statement reconciliation reasons): each trigger replaces the company's rows of one
// branch table with head office's. The units keep their own entry names.
namespace SysCrdCategory {
bool crdca_Process();
}  // namespace SysCrdCategory
namespace SysCrdGroups {
bool crdgrp_Process();
}  // namespace SysCrdGroups
namespace SysCrdClaimRsn {
bool crdct_Process();
}  // namespace SysCrdClaimRsn
namespace SysCrdRebateCode {
// Leaves its failure text in SysCrdRebates::crdrb_ErrorMsg, which its entry registers.
bool crdrb_Process();
}  // namespace SysCrdRebateCode
namespace SysCrdStmtRsn {
bool crdsr_Process();
}  // namespace SysCrdStmtRsn
