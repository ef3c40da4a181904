#pragma once

// Transfer acknowledgements on the branch's own documents. "STKIBA": the quantities of an
// outgoing transfer ("STKIBO") come off the in-transit quantities of the warehouse the goods
// left from. "STKIBB": a transfer document ("STKIBC") is marked received (status "9").
namespace SysStkIBA {
bool stkiba_Process();
}  // namespace SysStkIBA

namespace SysStkIBB {
bool stkibb_Process();
}  // namespace SysStkIBB
