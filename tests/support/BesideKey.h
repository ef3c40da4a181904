#pragma once

#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <ostream>
#include <string>

#include "support/TestHelpers.h"
#include "support/TestSite.h"

// `Twins`: rows planted beside the rows a trigger names on one site, each checked as it was
// after the pass (the stock, stock document, record and system areas' fixture; the debtor,
// creditor and posting areas describe theirs with `TwinRows` of TwinRows.h, run twice).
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
    Values other;          // per key column, the value beside the key (none: "-" and the value)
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

// Rows beside the rows a trigger names: for each given row and each key column, a copy that
// differs from it in that column alone (another document, line, link code, stock code, date,
// ...). A pass of the queue must leave every copy as it was; a statement that drops a key
// column, or a read that leaves one out, then changes one of them.
class Twins {
  public:
    // The twins of `rows` of `table` at one end. `columns` are the key columns, each with the
    // value beside the key, or (empty) "-" and the row's own value, which comes first in an index
    // as in a number's order; `marks` are values the twins hold in place of the rows' own, so
    // that a read that takes a twin shows.
    void add(TestSite& site, Role role, const QString& table, const QVector<Values>& rows,
             const Values& columns, const Values& marks = {}) {
        for (const Values& row : rows)
            for (auto it = columns.begin(); it != columns.end(); ++it) {
                EXPECT_TRUE(row.contains(it.key()))
                    << table.toStdString() << " has no " << it.key().toStdString() << " to twin";
                const QString other =
                    it.value().isEmpty() ? u'-' + row.value(it.key()) : it.value();
                Values twin = with(row, marks);
                twin.insert(it.key(), other);
                site.insertRow(role, table, twin);
                Values key;
                for (auto k = columns.begin(); k != columns.end(); ++k)
                    key.insert(k.key(), twin.value(k.key()));
                const Kept kept{role, table, whereOf(key), it.key(), {}};
                bool known = false;
                for (const Kept& k : m_kept) known |= k.sameAs(kept);
                if (!known) m_kept << kept;
            }
        // Taken again after each call: a later twin may fall under an earlier one's key.
        for (Kept& k : m_kept) k.rows = k.now(site);
    }
    // Head office and the branch hold the same twins: a copy whose read leaves a key column out
    // takes head office's twin and writes it beside the branch's.
    void addAtBothEnds(TestSite& site, const QString& table, const QVector<Values>& rows,
                       const Values& columns) {
        add(site, Role::HQ, table, rows, columns);
        add(site, Role::Branch, table, rows, columns);
    }
    void expectKept(TestSite& site) const {
        for (const Kept& k : m_kept)
            EXPECT_EQ(k.now(site), k.rows)
                << (k.role == Role::HQ ? "head office's " : "the branch's ")
                << k.table.toStdString() << " beside the key in " << k.column.toStdString();
    }

  private:
    struct Kept {
        Role role;
        QString table, where, column;
        QStringList rows;
        bool sameAs(const Kept& o) const {
            return role == o.role && table == o.table && where == o.where;
        }
        QStringList now(TestSite& site) const {
            return site.rows(role, QStringLiteral("SELECT * FROM ") + table + where +
                                       QStringLiteral(" ORDER BY rowid"));
        }
    };
    QVector<Kept> m_kept;
};

// Runs the case on the site: the key's row at both ends and, before it, the rows beside it at
// both ends; then one pass of the queue.
inline void checkKeyedReplacement(TestSite& site, const KeyedReplacement& c) {
    const QString table = QString::fromLatin1(c.table);
    const QString changes = QString::fromLatin1(c.changes);
    for (const auto& [t, v] : c.headOffice) site.insertRow(Role::HQ, QString::fromLatin1(t), v);
    Values hq = c.key, own = c.key, columns;
    hq.insert(changes, QStringLiteral("head office"));
    own.insert(changes, QStringLiteral("branch"));
    for (auto it = c.key.begin(); it != c.key.end(); ++it)
        columns.insert(it.key(), c.other.value(it.key()));
    // The twins come first, so that a read that leaves a key out takes one of them.
    Twins twins;
    twins.add(site, Role::HQ, table, {hq}, columns, {{changes, QStringLiteral("twin")}});
    twins.add(site, Role::Branch, table, {own}, columns);
    site.insertRow(Role::HQ, table, hq);
    site.insertRow(Role::Branch, table, own);
    const qint64 id = site.addTrigger(QString::fromLatin1(c.txTp), c.trigger);
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.rows(Role::Branch, QStringLiteral("SELECT ") + changes +
                                          QStringLiteral(" FROM ") + table + whereOf(c.key)),
              c.removes ? QStringList{} : QStringList{QStringLiteral("head office")});
    twins.expectKept(site);
}

// One table of a document a trigger names: the rows each end holds of it, the key columns its
// statements name (each with the value beside the key; empty: "-" and the row's value), and
// what the branch holds of the document after the pass: `shown` of the rows `where` selects,
// in the order they were written.
struct DocumentTable {
    const char* table;
    QVector<Values> headOffice;
    QVector<Values> branch;
    Values keys;
    const char* shown;
    const char* where;
    QStringList after;
    Values branchKeys = {};  // key columns twinned at the branch alone: head office's twin
                             // would be a row of the document itself
    Values marks = {};       // what the twins hold in place of the rows' values
    // Rows the branch lacks, whose twins it holds: a look-up at the branch that leaves a key
    // out finds a twin and takes the row for held.
    QVector<Values> absent = {};
    Values headOfficeKeys = {};  // key columns twinned at head office alone
};

// A handler that writes a document by its keys, and beside each of its rows at both ends one
// row for each key column that differs from it in that column alone.
struct KeyedDocument {
    const char* name;
    const char* txTp;
    Values trigger;
    QVector<DocumentTable> tables;
    const char* status = "9";
};
inline void PrintTo(const KeyedDocument& c, std::ostream* os) { *os << c.name; }
inline std::string documentName(const ::testing::TestParamInfo<KeyedDocument>& i) {
    return i.param.name;
}

inline void checkKeyedDocument(TestSite& site, const KeyedDocument& c) {
    Twins twins;
    // The twins come first: a read that leaves a key out finds a twin before the key's row.
    for (const DocumentTable& t : c.tables) {
        const QString table = QString::fromLatin1(t.table);
        twins.add(site, Role::HQ, table, t.headOffice, with(t.keys, t.headOfficeKeys), t.marks);
        twins.add(site, Role::Branch, table, t.branch + t.absent, with(t.keys, t.branchKeys),
                  t.marks);
    }
    for (const DocumentTable& t : c.tables) {
        const QString table = QString::fromLatin1(t.table);
        for (const Values& v : t.headOffice) site.insertRow(Role::HQ, table, v);
        for (const Values& v : t.branch) site.insertRow(Role::Branch, table, v);
    }
    const qint64 id = site.addTrigger(QString::fromLatin1(c.txTp), c.trigger);
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), c.status) << site.triggerMessage(id).toStdString();
    for (const DocumentTable& t : c.tables)
        EXPECT_EQ(site.rows(Role::Branch,
                            QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid")
                                .arg(QString::fromLatin1(t.shown), QString::fromLatin1(t.table),
                                     QString::fromLatin1(t.where))),
                  t.after)
            << t.table;
    twins.expectKept(site);
}

}  // namespace testsupport
