#include "stock/StkCopyShapes.h"

#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "data/SysVozDates.h"
#include "platform/db/DbError.h"

using namespace SysVoz;

namespace StkCopyShapes {

namespace {
// Closes the queries of a copy on every way out.
struct Closer {
    QVector<db::DbQuery*> queries;
    ~Closer() {
        for (db::DbQuery* x : queries)
            if (x) x->close();
    }
};
}  // namespace

QString q(const QString& text) { return SqlValues::quote(text); }

TableCopy::Columns columns(const QString& list) {
    TableCopy::Columns cols;
    for (const QString& item : list.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = item.section(u':', 0, 0);
        const QString mark = item.section(u':', 1, 1);
        TableCopy::Kind kind = TableCopy::Kind::Text;
        if (mark == QLatin1String("int")) kind = TableCopy::Kind::Integer;
        else if (mark == QLatin1String("dec")) kind = TableCopy::Kind::Real;
        else if (mark == QLatin1String("bool")) kind = TableCopy::Kind::Flag;
        cols.append({name, kind, -1});
    }
    return cols;
}

QString bracketed(const TableCopy::Columns& cols) {
    QStringList n;
    for (const auto& c : cols) n << u'[' + c.name + u']';
    return n.join(QStringLiteral(", "));
}

QString insertOf(const Insert& ins, const db::DbQuery& row) {
    QStringList v;
    v.reserve(ins.cols.size());
    for (const auto& c : ins.cols) v << TableCopy::rowValue(row, c, ins.table);
    QString sql = ins.head + ins.names + ins.valuesHead + v.join(u',');
    if (ins.stamp) return sql + u',' + sg_DTOValues();
    return sql + u')';
}

bool read(db::DbQuery& query, const QStringList& lines, QString* error) {
    return TableCopy::read(query, lines, error);
}

bool replace(const Copy& c, int* rows) {
    Closer closer;
    QVector<int> counts;
    for (const Source& s : c.sources) {
        closer.queries << s.query;
        QString err;
        if (!read(*s.query, s.lines, &err)) {
            if (s.readFailed) s.readFailed(err);
            return false;
        }
        counts << s.query->recordCount();
    }
    int total = 0;
    for (int n : counts) total += n;
    if (rows) *rows = total;

    const Verdict v = c.judge ? c.judge(counts) : Verdict::Copy;
    sg_ClearSQL(1);
    for (const QString& d : c.deletes) sg_AddSQL(d);
    if (v == Verdict::DeleteAndFail) {
        sg_ExecSQL(1);
        return false;
    }
    if (v == Verdict::DeleteOnly) return sg_ExecSQL(1);
    for (const Source& s : c.sources) {
        s.query->first();
        while (!s.query->eof()) {
            sg_AddSQL(insertOf(s.insert, *s.query));
            if (s.firstRowOnly) break;
            s.query->next();
        }
    }
    if (total > 0 && c.beforeRun && !c.beforeRun()) {
        sg_ClearSQL(1);
        return false;
    }
    return c.perCommand > 0 ? sg_ExecSQLInParts(1, c.perCommand) : sg_ExecSQL(1);
}

bool keyedRow(const KeyedRow& k) {
    Closer closer{{&vData->rQuery1, &vData->vQuery1}};
    const bool removal = sTrigTxTp == k.removalCode;
    QString err;
    // A removal needs nothing from head office: the row usually is gone there already.
    if (!removal) {
        if (!read(vData->rQuery1, k.hqLines, &err)) {
            sg_WriteLog(k.hqErrorLog);
            sErrorMsg = k.hqErrorLog + u'\r' + err;
            return false;
        }
        if (vData->rQuery1.recordCount() == 0) {
            sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") + sTrigStockCode);
            return true;
        }
    }
    if (!read(vData->vQuery1, k.branchLines, &err)) {
        sErrorMsg = k.branchErrorLog + u'\r' + err;
        sg_WriteLog(sErrorMsg);
        return false;
    }
    int recId = 0;
    if (vData->vQuery1.recordCount() > 0) {
        vData->vQuery1.first();
        recId = vData->vQuery1.fieldByName(k.recIdColumn).asInteger();
    }
    sg_ClearSQL(1);
    if (recId > 0) sg_AddSQL(k.deleteHead + q(QString::number(recId)));
    if (!removal) {
        vData->rQuery1.first();
        sg_AddSQL(insertOf(k.insert, vData->rQuery1));
    }
    return sg_ExecSQL(1);
}

}  // namespace StkCopyShapes
