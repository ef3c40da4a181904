#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include "data/SysVoz.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

namespace debreftest {

using testsupport::Role;
using testsupport::TestSite;

inline QString q(const QString& v) {
    return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A site whose dispatcher runs every handler of this build.
class DebRefSite : public ::testing::Test {
  protected:
    testsupport::Registered registered;

    // One row; the columns not given keep the table's defaults.
    void row(Role r, const QString& table, const QMap<QString, QString>& values) {
        QStringList cols, vals;
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            vals << q(it.value());
        }
        site.exec(r, QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                         cols.join(u',') + QStringLiteral(") VALUES (") + vals.join(u',') + u')');
    }
    // Queues one trigger row, works the queue off and returns the row's RecID.
    qint64 run(const QString& txTp, const QMap<QString, QString>& fields = {}) {
        const qint64 id = site.addTrigger(txTp, fields);
        site.runQueue();
        return id;
    }
    // Makes every insert into a branch table fail, as a refusing database would.
    void refuseInserts(const QString& table) {
        site.exec(Role::Branch, QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 "
                                               "BEGIN SELECT RAISE(ABORT, 'insert refused'); END")
                                    .arg(table));
    }
    static QString errorFile() {
        QFile f(QStringLiteral("SQLError.TXT"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TestSite site;
};

}  // namespace debreftest
