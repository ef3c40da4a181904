#pragma once

// "DEBDSR": head office tells the branch that sold an invoice that the branch asked to dispatch
// one of its items has rejected the request. In one batch the branch's own dispatch line, its
// copy of the request, the invoice line and the awaiting-dispatch row are set back, and the
// quantity moves from on hand to dispatch with a stock-ledger row naming the rejecting branch.
namespace SysBRDispatchReject {

bool sysbddspr_Process();

}  // namespace SysBRDispatchReject
