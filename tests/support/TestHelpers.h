#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "data/SysVoz.h"

// What the tests share besides the site: rows as column maps, and the log of the run.
namespace testsupport {

// A row as column -> value, as TestSite::insertRow takes it.
using Row = QMap<QString, QString>;

// The row with the columns of `more` set over those of `base`.
inline Row with(Row base, const Row& more) {
    base.insert(more);
    return base;
}
inline Row with(Row base, const QString& column, const QString& value) {
    base.insert(column, value);
    return base;
}

// Whether a line of this run's log contains the text.
inline bool logged(const QString& text) {
    for (const QString& line : SysVoz::logLines())
        if (line.contains(text)) return true;
    return false;
}

// The lines of this run's log that contain the text, each from the text on.
inline QStringList loggedFrom(const QString& text) {
    QStringList out;
    for (const QString& line : SysVoz::logLines())
        if (line.contains(text)) out << line.mid(line.indexOf(text));
    return out;
}

}  // namespace testsupport
