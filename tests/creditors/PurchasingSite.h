#pragma once

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include "data/SysVoz.h"
#include "platform/db/DbValue.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"

// What the purchasing tests share: rows by column map, a table's rows as text, and the check
// that the branch holds a table's rows exactly as head office does.
namespace purtest {

using testsupport::Role;
using testsupport::TestSite;
using Row = QMap<QString, QString>;

using testsupport::with;

// Every row of the table (RecID apart) as "col=value|col=value", in RecID order.
inline QStringList rowsOf(TestSite& site, Role r, const QString& table,
                          const QString& where = QStringLiteral("1 = 1")) {
    const db::DbResult res =
        site.query(r, QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY RecID").arg(table, where));
    QStringList out;
    for (const auto& row : res.rows) {
        QStringList f;
        for (qsizetype c = 0; c < res.columns.size(); ++c) {
            const QString name = res.columns[c].name;
            if (name.compare(u"RecID", Qt::CaseInsensitive) == 0) continue;
            f << name + u'=' + db::DbField(name, row[c], res.columns[c].plainText).asString();
        }
        out << f.join(u'|');
    }
    return out;
}

// The branch's rows of the table as head office holds them, value for value (a value head office
// leaves NULL is not compared: the branch holds the column's blank).
inline void expectSameRows(TestSite& site, const QString& table, const QString& where) {
    const QString sql =
        QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY RecID").arg(table, where);
    const db::DbResult hq = site.query(Role::HQ, sql);
    const db::DbResult br = site.query(Role::Branch, sql);
    ASSERT_EQ(br.rows.size(), hq.rows.size()) << table.toStdString();
    for (qsizetype i = 0; i < hq.rows.size(); ++i)
        for (qsizetype c = 0; c < hq.columns.size(); ++c) {
            const QString name = hq.columns[c].name;
            if (name.compare(u"RecID", Qt::CaseInsensitive) == 0 || hq.rows[i][c].isNull())
                continue;
            EXPECT_EQ(db::DbField(name, br.rows[i][c], br.columns[c].plainText).asString(),
                      db::DbField(name, hq.rows[i][c], hq.columns[c].plainText).asString())
                << table.toStdString() << "." << name.toStdString();
        }
}

// The branch's rows of several tables, to show that a refused row changed nothing.
inline QStringList snapshot(TestSite& site, const QStringList& tables) {
    QStringList out;
    for (const QString& t : tables) out << t << rowsOf(site, Role::Branch, t);
    return out;
}

using testsupport::logged;

}  // namespace purtest
