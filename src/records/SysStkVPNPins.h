#pragma once

// The PIN records of an inter-branch transfer's virtual cards follow the transfer from head
// office's VPN database into the branch's.
namespace SysStkVPNPins {

// The transfer whose PIN records are copied; the transfer-in handler sets it before the call.
extern int vpnpins_IBTNo;

// Copies head office's PIN records of the transfer that the branch does not hold yet, in
// commands of at most 5000 on the branch VPN database, each committed on its own: a copy that
// stops half-way is completed by running it again. False with the reason in sErrorMsg when a
// VPN database cannot be reached or read, head office has no PIN for the transfer, or a command
// fails. Both VPN connections are closed on every path. PIN values never reach the log.
bool vpnpins_CopyIBTPins();

}  // namespace SysStkVPNPins
