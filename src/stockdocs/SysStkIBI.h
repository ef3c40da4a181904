#pragma once

// Inter-branch transfer-in documents: head office's transfer document (header, lines, sizes,
// serial numbers, bins) copied to the branch whole, its serial numbers recorded in the branch's
// serial master, and the PIN records of its virtual cards copied between the VPN databases.
namespace SysStkIBI {

// The handler of "STKIBI". False with the reason in sErrorMsg.
bool stkibi_Process();

// Reads the five head-office tables of the document (header and lines required).
bool stkibi_GetSourceData();
// Replaces the branch copy and records the serial numbers, in one batch.
bool stkibi_CreateDoc();
// Only refreshes the rebate amounts of the lines the branch holds.
bool stkibi_RebateFix();

}  // namespace SysStkIBI
