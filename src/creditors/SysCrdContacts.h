#pragma once

// Additional contacts of a creditor account from head office: one CRDCONTACTS row per contact
// name, at the creditor share branch; "CRDACD" deletes the branch's row.
namespace SysCrdContacts {

// The trigger handler of the "CRDAC" codes; the dispatcher words its failure.
bool crdac_Process();

}  // namespace SysCrdContacts
