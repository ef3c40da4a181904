#pragma once

#include <functional>

#include "platform/db/DbConnection.h"

namespace testsupport {

// Runs a pass of the queue in which the server dies as it marks the records of the rows whose
// outcomes head office took: what it committed and wrote back before stays, nothing after runs
// (what is thrown is no std::exception, so none of the server's handlers catches it). `at`:
// the pass's mark it dies at, the first, second ... True when the pass came to that mark.
inline bool killedAtTheMark(const std::function<void()>& pass, int at = 1) {
    struct Killed {};
    bool killed = false;
    int marks = 0;
    db::DbConnection::setCommandObserver(
        [&](const db::DbConnection& c, db::DbConnection::Command command, const QString& sql) {
            if (c.name() == QLatin1String("Vorelan") &&
                command == db::DbConnection::Command::Execute &&
                sql.startsWith(QLatin1String("UPDATE SvrTrigApplied SET WrittenBack")) &&
                ++marks == at) {
                killed = true;
                throw Killed{};
            }
        });
    try {
        pass();
    } catch (const Killed&) {
    }
    db::DbConnection::setCommandObserver({});
    return killed;
}

}  // namespace testsupport
