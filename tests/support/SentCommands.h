#pragma once

#include <QMap>
#include <QString>
#include <functional>

#include "platform/db/DbConnection.h"

namespace testsupport {

// The commands the connections sent while it lived, counted by connection and by kind; `also`
// sees each command as well (its text, say). Only one lives at a time: it is the connections'
// one observer.
struct SentCommands {
    using Command = db::DbConnection::Command;
    using Also = std::function<void(const db::DbConnection&, Command, const QString&)>;

    explicit SentCommands(Also also = {}) {
        db::DbConnection::setCommandObserver(
            [this, also = std::move(also)](const db::DbConnection& c, Command cmd,
                                           const QString& sql) {
                if (cmd != Command::Connect && cmd != Command::Disconnect) ++roundTrips[c.name()];
                ++commands[c.name()][int(cmd)];
                if (also) also(c, cmd, sql);
            });
    }
    ~SentCommands() { db::DbConnection::setCommandObserver({}); }
    SentCommands(const SentCommands&) = delete;
    SentCommands& operator=(const SentCommands&) = delete;

    int of(const char* connection, Command cmd) const {
        return commands.value(QString::fromLatin1(connection)).value(int(cmd));
    }

    QMap<QString, int> roundTrips;           // by connection: every command but connecting
    QMap<QString, QMap<int, int>> commands;  // by connection, then command
};

}  // namespace testsupport
