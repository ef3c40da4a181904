#pragma once

#include <QFile>

namespace host {

// Opens the file for writing as its owner's alone: a new file is created readable and writable
// by its owner only, and one that is there already is narrowed to that before anything is
// written. For the files that can hold customer data: a failed batch, a note's last statement,
// the collected errors.
bool openOwnerOnly(QFile& file, QIODevice::OpenMode mode);

}  // namespace host
