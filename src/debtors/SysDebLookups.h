#pragma once

// The debtor lookup tables of the company (groups, categories 1 and 2, regions, areas, routes,
// CRM groups): each trigger replaces the branch's table with head office's rows. The units keep
// their own entry names; three of them share the name debc1_Process.
namespace SysDebGroup {
bool debcg_Process();
}  // namespace SysDebGroup
namespace SysDebCategory1 {
bool debc1_Process();
}  // namespace SysDebCategory1
namespace SysDebCategory2 {
bool debc1_Process();
}  // namespace SysDebCategory2
namespace SysDebRegion {
bool debc1_Process();
}  // namespace SysDebRegion
namespace SysDEBArea {
bool debar_Process();
}  // namespace SysDEBArea
namespace SysDebRoute {
bool debrt_Process();
}  // namespace SysDebRoute
namespace SysDebCRMMaster {
bool debcrm_Process();
}  // namespace SysDebCRMMaster
