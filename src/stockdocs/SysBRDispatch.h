#pragma once

#include <QString>

// "DEBDSP": head office asks this branch to dispatch an item of an invoice another branch sold.
// The invoice header and line come in from head office (or the line's dispatch balance grows by
// the requested quantity), the invoice is listed as awaiting dispatch, and head office's request
// header (once per invoice) and request line are copied. All of it lands in one batch.
namespace SysBRDispatch {

bool sysbrdsp_Process();

// The parts of one request, for the handler's own use and its tests.
bool sysbrdsp_ReadSourceDoc();
bool sysbrdsp_ReadLocalDoc();
bool Get_Stock_Info();

}  // namespace SysBRDispatch
