#pragma once

// The company's stock variants, replaced whole with head office's, and the web-shop told.
namespace SysStkVariant {

bool stkvr_Process();

// Queues the web-shop notification of a variant change in a batch of its own (a branch that
// trades online); the item codes or the document number of the trigger row name the change.
// A failure is logged and left in sErrorMsg; it never fails the copy.
void stkvr_NotifyOnline(bool withItem, bool withDocNo);

}  // namespace SysStkVariant
