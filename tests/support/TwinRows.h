#pragma once

#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <ostream>
#include <string>

#include "support/TestHelpers.h"
#include "support/TestSite.h"

// `TwinRows`: the twins of one named row, for a case run twice (the debtor, creditor and
// posting areas' fixture; the other areas plant theirs with `Twins` of BesideKey.h, on one
// site). A twin is a row that differs from the named row in one key column alone. A case runs
// its trigger on a site without the twins and on one with them; with them, each branch twin must
// be as it was and everything else the pass wrote must be as it was without them. A statement
// that leaves out a key then deletes or changes a twin, copies or reads one in place of the named
// row, or takes one for a document already posted: the two sites differ.
namespace testsupport {

// The rows beside one named row: per key column two twins, one that sorts before the named row
// and goes in before it, one that sorts after it and goes in after it. A read that leaves out a
// key and takes its first row then meets a twin first, and a loop whose last row wins meets one
// last, whichever order the engine returns them in.
struct TwinRows {
    Role role;
    const char* table;
    Row row;            // the named row
    Row other;          // per key column, the value of a twin that sorts before the named row
    Row mark = {};      // columns every twin also differs in, so a twin read or copied shows
    bool named = true;  // the named row itself is there (not for a row the pass looks for)
    Row later = {};     // per key column, the value of the twin after the named row ("": none)
};

struct TwinCase {
    const char* name;
    const char* txTp;
    Row trigger;
    QVector<TwinRows> twins;
    QStringList written = {};  // further branch tables the pass writes, compared too
    std::function<void(TestSite&)> prepare = {};  // the site's settings and further rows
    const char* status = "9";
};
inline void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }
inline std::string twinCaseName(const ::testing::TestParamInfo<TwinCase>& i) {
    return i.param.name;
}

// The table's rows without their record number, each row's values joined by '|', sorted.
inline QStringList rowsWithoutRecID(TestSite& site, Role r, const QString& table,
                                    const QString& where = {}) {
    QStringList cols;
    for (const QString& c : site.rows(r, QStringLiteral("SELECT name FROM pragma_table_info('") +
                                             table + QStringLiteral("')")))
        if (c.compare(QLatin1String("RecID"), Qt::CaseInsensitive) != 0)
            cols << QStringLiteral("ifnull(quote([") + c + QStringLiteral("]), 'NULL')");
    QStringList rows =
        site.rows(r, QStringLiteral("SELECT ") + cols.join(QStringLiteral(" || '|' || ")) +
                         QStringLiteral(" FROM [") + table + u']' + where);
    rows.sort();
    return rows;
}

// A key value that sorts just after `v`: a number one up (its width kept), else the last
// letter or digit one up ("ACC1" "ACC2", "2026/12/10" "2026/12/11", "T30" "T31").
inline QString laterValue(const QString& v) {
    bool number = !v.isEmpty();
    for (QChar ch : v) number = number && ch.isDigit();
    if (number) return QString::number(v.toLongLong() + 1).rightJustified(v.size(), u'0');
    QString s = v;
    const QChar last = s.isEmpty() ? QChar() : s.back();
    if ((last >= u'0' && last < u'9') || (last >= u'a' && last < u'z') ||
        (last >= u'A' && last < u'Z'))
        s.back() = QChar(last.unicode() + 1);
    else
        s += u'Z';
    return s;
}

inline QString twinWhere(const Row& v) {
    QStringList terms;
    for (auto it = v.begin(); it != v.end(); ++it)
        terms << u'[' + it.key() + QStringLiteral("] = '") +
                     QString(it.value()).replace(u'\'', QStringLiteral("''")) + u'\'';
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

struct TwinRun {
    QString status, message;
    QMap<QString, QStringList> before, after;  // per compared branch table
    // The branch twins as they went in: table, the key column and the row.
    struct Held {
        QString table, column;
        QStringList rows;
    };
    QVector<Held> held;
};

inline QStringList comparedTables(const TwinCase& c) {
    QStringList t;
    for (const TwinRows& w : c.twins)
        if (w.role == Role::Branch && !t.contains(QString::fromLatin1(w.table)))
            t << QString::fromLatin1(w.table);
    for (const QString& w : c.written)
        if (!t.contains(w)) t << w;
    return t;
}

inline TwinRun runTwinCase(const TwinCase& c, bool withTwins) {
    TwinRun run;
    TestSite site;
    if (c.prepare) c.prepare(site);
    auto insertTwin = [&](const TwinRows& w, const QString& column, const QString& value) {
        const QString table = QString::fromLatin1(w.table);
        const Row twin = with(with(w.row, w.mark), column, value);
        site.insertRow(w.role, table, twin);
        if (w.role == Role::Branch)
            run.held.append(
                {table, column, rowsWithoutRecID(site, w.role, table, twinWhere(twin))});
    };
    for (const TwinRows& w : c.twins) {
        if (withTwins)
            for (auto it = w.other.begin(); it != w.other.end(); ++it)
                insertTwin(w, it.key(), it.value());
        if (w.named) site.insertRow(w.role, QString::fromLatin1(w.table), w.row);
        if (withTwins)
            for (auto it = w.other.begin(); it != w.other.end(); ++it) {
                const QString later = w.later.value(it.key(), laterValue(w.row.value(it.key())));
                if (!later.isEmpty()) insertTwin(w, it.key(), later);
            }
    }
    const QStringList tables = comparedTables(c);
    for (const QString& t : tables) run.before[t] = rowsWithoutRecID(site, Role::Branch, t);
    const qint64 id = site.addTrigger(QString::fromLatin1(c.txTp), c.trigger);
    site.runQueue();
    run.status = site.triggerStatus(id);
    run.message = site.triggerMessage(id);
    for (const QString& t : tables) run.after[t] = rowsWithoutRecID(site, Role::Branch, t);
    return run;
}

// Runs the case without and with its twins and compares the two.
inline void checkTwinCase(const TwinCase& c) {
    const TwinRun plain = runTwinCase(c, false);
    ASSERT_EQ(plain.status, QString::fromLatin1(c.status)) << plain.message.toStdString();
    ASSERT_NE(plain.before, plain.after) << "the pass wrote nothing the case compares";
    TwinRun twinned = runTwinCase(c, true);
    EXPECT_EQ(twinned.status, plain.status) << twinned.message.toStdString();
    EXPECT_EQ(twinned.message, plain.message);
    for (const TwinRun::Held& h : twinned.held) {
        QStringList& after = twinned.after[h.table];
        for (const QString& r : h.rows) {
            const qsizetype at = after.indexOf(r);
            EXPECT_GE(at, 0) << "the twin in " << h.column.toStdString() << " of "
                             << h.table.toStdString() << " changed or went: " << r.toStdString();
            if (at >= 0) after.removeAt(at);
        }
    }
    for (auto it = plain.after.begin(); it != plain.after.end(); ++it)
        EXPECT_EQ(twinned.after.value(it.key()), it.value())
            << "with twins beside its rows, the pass wrote " << it.key().toStdString()
            << " otherwise";
}

}  // namespace testsupport
