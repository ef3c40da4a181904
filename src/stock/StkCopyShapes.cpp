/*
 * Adapts the stock copies' own Insert, Copy and KeyedRow to the CopyShapes and TableCopy routines,
 * which do the reading and writing. Each insert description passes through shared, which checks
 * its written column list first, so a mismatch throws before the shared routine is called.
 * Callbacks and results pass through, so the handlers need only this namespace's types.
 */
#include "stock/StkCopyShapes.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "data/TableCopy.h"
#include "platform/db/DbError.h"

using namespace SysVoz;

namespace StkCopyShapes {

namespace {
// Only the value columns go into the list; the stamp travels as a flag, although the written names
// must already include the stamp columns.
CopyShapes::Insert shared(const Insert& ins) {
    // The column list as written must name the columns the values come from, in their order.
    TableCopy::Columns named = ins.cols;
    if (ins.stamp) named += TableCopy::stampColumns();
    if (!TableCopy::namesMatch(ins.names, named))
        throw db::EDatabaseError(
            QStringLiteral("Table %1: the column list does not match its column table")
                .arg(ins.table));
    return {.table = ins.table,
            .head = ins.head,
            .list = {ins.names, ins.cols},
            .stamp = ins.stamp,
            .valuesHead = ins.valuesHead};
}
}  // namespace

QString q(const QString& text) { return SqlValues::quote(text); }

// Splits each item at its colon: "CO Units:dec" gives the names CO and Units, with Units also
// listed under reals. An unknown mark is not reported; the column is simply treated as text.
TableCopy::Columns columns(const QString& list) {
    TableCopy::Kinds kinds;
    QStringList names;
    for (const QString& item : list.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = item.section(u':', 0, 0);
        const QString mark = item.section(u':', 1, 1);
        names << name;
        if (mark == QLatin1String("int"))
            kinds.integers << name;
        else if (mark == QLatin1String("dec"))
            kinds.reals << name;
        else if (mark == QLatin1String("bool"))
            kinds.flags << name;
    }
    return TableCopy::columns(names.join(u' '), kinds);
}

QString insertOf(const Insert& ins, const db::DbQuery& row) {
    return TableCopy::insertOf(shared(ins), row);
}

bool read(db::DbQuery& query, const QStringList& lines, QString* error) {
    return TableCopy::read(query, lines, error);
}

// Every source is converted before the shared routine runs, so a bad column list in the last
// source stops the copy before the first read.
bool replace(const Copy& c, int* rows) {
    CopyShapes::Copy shared_;
    shared_.deletes = c.deletes;
    shared_.beforeRun = c.beforeRun;
    shared_.perCommand = c.perCommand;
    for (const Source& s : c.sources)
        shared_.sources.append({.query = s.query,
                                .lines = s.lines,
                                .insert = shared(s.insert),
                                .firstRowOnly = s.firstRowOnly,
                                .readFailed = s.readFailed});
    // Without a judge the shared copy's judge stays empty too. The lambda refers to c, which
    // outlives the call.
    if (c.judge)
        shared_.judge = [&c](const QVector<int>& counts) {
            // The verdict crosses by its number, so both Verdict enums must list their values in
            // the same order.
            return CopyShapes::Verdict(int(c.judge(counts)));
        };
    return CopyShapes::replace(shared_, rows);
}

bool keyedRow(const KeyedRow& k) {
    return CopyShapes::keyedRow({.removalCode = k.removalCode,
                                 .hqLines = k.hqLines,
                                 .hqErrorLog = k.hqErrorLog,
                                 .branchLines = k.branchLines,
                                 .branchErrorLog = k.branchErrorLog,
                                 .recIdColumn = k.recIdColumn,
                                 .deleteHead = k.deleteHead,
                                 .insert = shared(k.insert)});
}

}  // namespace StkCopyShapes
