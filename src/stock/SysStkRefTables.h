#pragma once

// The stock reference tables of the company, brought into line with head office: category
// levels 0 to 4, departments with their sub-departments, one sub-department, properties,
// brands, units of measure, unit conversions, containers and packages. Each unit keeps its
// own entry; the copies share one table-driven routine.
namespace SysSTKCategory0 {
bool stkc0_Process();
}
namespace SysSTKCategory1 {
bool stkc1_Process();
}
namespace SysSTKCategory2 {
bool stkc2_Process();
}
namespace SysSTKCategory3 {
bool stkc3_Process();
}
namespace SysSTKCategory4 {
bool stkc4_Process();
}
namespace SysStkDept {
bool stkdep_Process();
}
namespace SysStkSubDept {
bool stksd_Process();
}
namespace SysStkProperty {
bool stkpr_Process();
}
namespace SysSTKBrands {
bool stkbrd_Process();
}
namespace SysSTKUOMUnits {
bool stkuom_Process();
}
namespace SysSTKUOMConversion {
bool stkumc_Process();
}
namespace SysSTKUOMContainer {
bool stkpct_Process();
}
namespace SysSTKUOMPackage {
bool stkpkg_Process();
}
