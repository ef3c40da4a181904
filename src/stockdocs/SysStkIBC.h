#pragma once

// Inter-branch transfer paperwork copied from head office, each replacing the branch's copy in
// one batch: "STKIBC" transfer documents (header and lines, written with status "2") and
// "STKIRI" transfer requests.
namespace SysStkIBC {
bool stkibc_Process();
}  // namespace SysStkIBC

namespace SysStkIRI {
bool stkiri_Process();
}  // namespace SysStkIRI
