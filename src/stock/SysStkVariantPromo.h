#pragma once

// One variant promotion of the branch (header and lines), replaced with head office's or removed.
namespace SysStkVariantPromo {

bool stkvx_Process();

}  // namespace SysStkVariantPromo
