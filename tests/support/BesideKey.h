#pragma once

#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <ostream>
#include <string>

#include "support/TestSite.h"

namespace testsupport {

using Values = QMap<QString, QString>;

// A handler that replaces (or removes) the branch's rows of one key, and the rows that show it
// keeps to that key: beside the branch's row of the key, one row for each key column that
// differs from the key in that column alone. The pass must leave each of them as it was, and
// the row of the key must take head office's values.
struct KeyedReplacement {
    const char* name;
    const char* txTp;
    Values trigger;  // the trigger row's fields naming the key
    const char* table;
    Values key;            // the key's columns and values
    Values other;          // per key column, the value beside the key (none: the value and "Z")
    const char* changes;   // a text column head office's row gives a new value
    bool removes = false;  // the code removes the key's rows: the row of the key goes
    QVector<std::pair<const char*, Values>> headOffice = {};  // further rows the copy needs
};
inline void PrintTo(const KeyedReplacement& c, std::ostream* os) { *os << c.name; }
inline std::string keyedName(const ::testing::TestParamInfo<KeyedReplacement>& i) {
    return i.param.name;
}

inline QString quotedValue(const QString& v) {
    return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
}

inline QString whereOf(const Values& v) {
    QStringList terms;
    for (auto it = v.begin(); it != v.end(); ++it)
        terms << u'[' + it.key() + QStringLiteral("] = ") + quotedValue(it.value());
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

// Runs the case on the site: the key's row at both ends and the rows beside it at the branch,
// then one pass of the queue.
inline void checkKeyedReplacement(TestSite& site, const KeyedReplacement& c) {
    const QString table = QString::fromLatin1(c.table);
    const QString changes = QString::fromLatin1(c.changes);
    for (const auto& [t, v] : c.headOffice) site.insertRow(Role::HQ, QString::fromLatin1(t), v);
    Values hq = c.key, own = c.key;
    hq.insert(changes, QStringLiteral("head office"));
    own.insert(changes, QStringLiteral("branch"));
    site.insertRow(Role::HQ, table, hq);
    site.insertRow(Role::Branch, table, own);
    QMap<QString, QStringList> beside;
    for (auto it = c.key.begin(); it != c.key.end(); ++it) {
        Values v = own;
        v.insert(it.key(), c.other.value(it.key(), it.value() + u'Z'));
        site.insertRow(Role::Branch, table, v);
        // Head office holds the row too: a copy that leaves out the column must not take it.
        Values h = hq;
        h.insert(it.key(), v.value(it.key()));
        site.insertRow(Role::HQ, table, h);
        v.remove(changes);
        beside[it.key()] =
            site.rows(Role::Branch, QStringLiteral("SELECT * FROM ") + table + whereOf(v));
    }
    const qint64 id = site.addTrigger(QString::fromLatin1(c.txTp), c.trigger);
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.rows(Role::Branch, QStringLiteral("SELECT ") + changes +
                                          QStringLiteral(" FROM ") + table + whereOf(c.key)),
              c.removes ? QStringList{} : QStringList{QStringLiteral("head office")});
    for (auto it = c.key.begin(); it != c.key.end(); ++it) {
        Values v = c.key;
        v.insert(it.key(), c.other.value(it.key(), it.value() + u'Z'));
        EXPECT_EQ(site.rows(Role::Branch, QStringLiteral("SELECT * FROM ") + table + whereOf(v)),
                  beside[it.key()])
            << "the row beside the key in " << it.key().toStdString();
    }
}

}  // namespace testsupport
