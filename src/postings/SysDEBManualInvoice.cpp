/*
 * Hands the whole posting to the shared DebManualDoc::process, supplying only two routine names.
 */
#include "postings/SysDEBManualInvoice.h"

#include "postings/DebManualDoc.h"

namespace SysDEBManualInvoice {

bool debmin_Process() {
    return DebManualDoc::process(
        {QStringLiteral("debmin_Process"), QStringLiteral("debmin_GetSourceData")});
}

}  // namespace SysDEBManualInvoice
