#pragma once

#include <QDateTime>

namespace host {

// The local clock of the server. Tests set a fixed time; the database engines answer the
// server-clock reads from it too.
QDateTime now();
void setFixedNow(const QDateTime& t);  // an invalid time returns to the real clock
void clearFixedNow();

}  // namespace host
