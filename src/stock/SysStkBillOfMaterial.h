#pragma once

// One bill of material of an item (header and lines), replaced with head office's.
namespace SysStkBillOfMaterial {

bool stkbom_Process();

}  // namespace SysStkBillOfMaterial
