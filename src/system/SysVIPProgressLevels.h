#pragma once

// The tills' VIP progress levels and sub-levels, refreshed whole from head office.
namespace SysVIPProgressLevels {

// Entry for the trigger code "KVLVPL".
bool vip_Process();

}  // namespace SysVIPProgressLevels
