#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include "data/SysVoz.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

namespace systemtest {

using testsupport::Role;
using testsupport::TestSite;

inline QString q(const QString& v) {
    return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A site whose dispatcher runs this build's registered handlers.
class SystemSite : public ::testing::Test {
  protected:
    void SetUp() override {
        SysControl::sc_ClearHandlers();
        SysControl::sc_RegisterHandlers();
    }
    void TearDown() override {
        SysControl::sc_ClearHandlers();
        SysControl::sc_RegisterHandlers();
    }

    // One row; the columns not given keep the table's defaults.
    void insertRow(Role r, const QString& table, const QMap<QString, QString>& values) {
        site.insertRow(r, table, values);
    }
    // The values of one column over the rows that match, in RecID order, joined by "|".
    QString column(Role r, const QString& table, const QString& col,
                   const QString& where = QStringLiteral("1=1")) {
        const db::DbResult res = site.query(
            r, QStringLiteral("SELECT ") + col + QStringLiteral(" FROM ") + table +
                   QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY RecID"));
        QStringList out;
        for (const auto& row : res.rows) out << db::DbField(col, row[0], false).asString();
        return out.join(u'|');
    }
    QString branch(const QString& sql) { return site.scalar(Role::Branch, sql); }
    bool logHas(const QString& text) const {
        for (const QString& l : SysVoz::logLines())
            if (l.contains(text)) return true;
        return false;
    }
    static QString fileText(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Runs a handler directly, inside a tick's connections.
    template <typename F>
    bool runDirect(F handler) {
        site.data.Connect_Branch_Vorelan();
        site.data.Connect_HQ_Vorelan();
        const bool ok = handler();
        site.data.CloseALLDatabases(QStringLiteral("N"));
        return ok;
    }

    TestSite site;
};

}  // namespace systemtest
