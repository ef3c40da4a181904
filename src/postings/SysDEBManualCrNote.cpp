/*
 * Leaves the work to DebManualDoc::process, giving it two routine names and returning its result.
 */
#include "postings/SysDEBManualCrNote.h"

#include "postings/DebManualDoc.h"

namespace SysDEBManualCrNote {

bool debmcr_Process() {
    return DebManualDoc::process(
        {QStringLiteral("debmcr_Process"), QStringLiteral("debmcr_GetSourceData")});
}

}  // namespace SysDEBManualCrNote
