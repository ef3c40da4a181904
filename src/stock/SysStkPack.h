#pragma once

// One pack size of the company, replaced with head office's row or removed.
namespace SysStkPack {

bool stkps_Process();

}  // namespace SysStkPack
