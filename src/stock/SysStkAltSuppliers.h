#pragma once

// The alternate suppliers of one stock item, replaced with head office's list.
namespace SysStkAltSuppliers {

bool stkas_Process();

}  // namespace SysStkAltSuppliers
