#pragma once

// The upload of one document from head office to the branch: its header, lines, payment lines
// and the account's aged-balance row of the current period. It is the first step of every
// point-of-sale sale or return and of every payment or reversal; the posting reads the copy.
namespace SysUploadDoc {

// The handler entry: false with status "5" and the reason in sErrorMsg.
bool sud_Process();

bool sud_ReadSourceDoc();
bool sud_Validation();
bool sud_DeleteLocalDoc();
bool sud_WriteLocalDoc();
bool sud_WriteDocHeader();
bool sud_WriteDocDetails();
bool sud_WriteDocPayments();
bool sud_WriteDebBalance();

}  // namespace SysUploadDoc
