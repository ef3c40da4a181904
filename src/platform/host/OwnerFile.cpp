#include "platform/host/OwnerFile.h"

namespace host {

bool openOwnerOnly(QFile& file, QIODevice::OpenMode mode) {
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(mode, ownerOnly)) return false;
    // An earlier run's file keeps its own mode when opened: narrow it before the new content.
    if (!file.setPermissions(ownerOnly)) {
        file.close();
        return false;
    }
    return true;
}

}  // namespace host
