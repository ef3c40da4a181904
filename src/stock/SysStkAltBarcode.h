#pragma once

#include <QString>

// The alternate barcodes of one stock item, replaced with head office's list, with one audit row.
namespace SysStkAltBarcode {

bool stkab_Process();

}  // namespace SysStkAltBarcode

namespace SysStkAltBarcode {
// Queues one audit row of the barcode refresh after buffer 1's statements; false (logged,
// sErrorMsg set, nothing queued) when the row is invalid.
bool stkab_WriteAudit(const QString& fieldName, const QString& fieldDesc, const QString& oldText,
                      const QString& newText);
}  // namespace SysStkAltBarcode
