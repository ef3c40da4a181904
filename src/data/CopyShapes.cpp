#include "data/CopyShapes.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"

using namespace SysVoz;

namespace CopyShapes {

bool runBatch(const QStringList& statements) {
    sg_ClearSQL(1);
    for (const QString& s : statements) sg_AddSQL(s);
    return sg_ExecSQL(1);
}

void Statements::queue() {
    sg_ClearSQL(1);
    for (db::Batch::Part& p : m_parts) {
        if (p.isShaped)
            sg_AddSQL(std::move(p.shaped));
        else
            sg_AddSQL(p.text);
    }
    m_parts.clear();
}

bool runBatch(Statements statements) {
    statements.queue();
    return sg_ExecSQL(1);
}

std::function<void(const QString&)> failRead(const QString& text, Logged logged) {
    return [text, logged](const QString& dbMessage) {
        sErrorMsg = text + u'\r' + dbMessage;
        sg_WriteLog(logged == Logged::Whole ? sErrorMsg : text);
    };
}

bool runHeld(const QString& routine, std::initializer_list<db::DbQuery*> queries,
             const std::function<bool()>& work) {
    bool result = false;
    try {
        WorkQueries::Hold hold(routine, queries);
        result = work();
    } catch (const db::EDatabaseError& e) {
        const QString message = u'[' + routine + QStringLiteral("] ") + e.message();
        sErrorMsg = message;
        sg_WriteLog(message);
        result = false;
    }
    if (!result) sg_ClearSQL(1);
    return result;
}

bool replace(const Copy& c, int* rows) {
    WorkQueries::Hold hold(c.holder.isEmpty() ? QStringLiteral("copy of ") + sTrigTxTp : c.holder,
                           {});
    QVector<int> counts;
    for (const Source& s : c.sources) {
        // Each source has a query of its own: one held by anyone, this copy included, is refused
        // before it is read, so no rows its holder still uses are replaced.
        hold.add(s.query);
        const TableCopy::ReadResult r = TableCopy::readRows(*s.query, s.lines);
        if (r.failed()) {
            if (s.readFailed) s.readFailed(r.message);
            return false;
        }
        counts << s.query->recordCount();
        if (s.stopWhenEmpty && counts.last() == 0) break;
    }
    const qsizetype read = counts.size();
    counts.resize(c.sources.size(), 0);
    int total = 0;
    for (int n : counts) total += n;
    if (rows) *rows = total;

    const Verdict v = c.judge ? c.judge(counts) : Verdict::Copy;
    if (v == Verdict::Refuse || v == Verdict::Keep) return v == Verdict::Keep;
    sg_ClearSQL(1);
    for (const QString& d : c.deletes) sg_AddSQL(d);
    if (v == Verdict::DeleteAndFail) {
        sg_ExecSQL(1);
        return false;
    }
    if (v == Verdict::DeleteOnly) return sg_ExecSQL(1);
    for (qsizetype i = 0; i < read; ++i) {
        const Source& s = c.sources[i];
        s.query->first();
        while (!s.query->eof()) {
            sg_AddSQL(TableCopy::shapedInsertOf(s.insert, *s.query));
            if (s.firstRowOnly) break;
            s.query->next();
        }
    }
    if (total > 0 && c.beforeRun && !c.beforeRun()) {
        sg_ClearSQL(1);
        return false;
    }
    if (c.perCommand > 0 && c.deletesApart && !c.deletes.isEmpty()) {
        const qsizetype n = c.deletes.size();
        SysVoz::SqlBuffer commands;
        commands.append(SQLMemo1.batch(0, n));
        for (qsizetype i = n; i < SQLMemo1.size(); i += c.perCommand)
            commands.append(SQLMemo1.batch(i, c.perCommand));
        SQLMemo1 = std::move(commands);
        return sg_ExecSQLInParts(1, 1);
    }
    return c.perCommand > 0 ? sg_ExecSQLInParts(1, c.perCommand) : sg_ExecSQL(1);
}

bool keyedRow(const KeyedRow& k) {
    WorkQueries::Hold hold(QStringLiteral("keyed row of ") + k.insert.table,
                           {&vData->rQuery1, &vData->vQuery1});
    const bool removal = sTrigTxTp == k.removalCode;
    // A removal needs nothing from head office: the row usually is gone there already.
    if (!removal) {
        const TableCopy::ReadResult hq = TableCopy::readRows(vData->rQuery1, k.hqLines);
        if (hq.failed()) {
            if (k.readFailed) k.readFailed(hq.message);
            return false;
        }
        if (hq.state == TableCopy::Read::None) {
            sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") +
                        sTrigStockCode);
            return true;
        }
    }
    const TableCopy::ReadResult branch = TableCopy::readRows(vData->vQuery1, k.branchLines);
    if (branch.failed()) {
        if (k.branchReadFailed) k.branchReadFailed(branch.message);
        return false;
    }
    qint64 recId = 0;
    if (branch.state == TableCopy::Read::Rows) {
        vData->vQuery1.first();
        recId = TableCopy::integer(vData->vQuery1, k.insert.table, k.recIdColumn);
    }
    sg_ClearSQL(1);
    if (recId > 0) sg_AddSQL(db::Shaped(k.deleteHead).text(QString::number(recId)));
    if (!removal) {
        vData->rQuery1.first();
        sg_AddSQL(TableCopy::shapedInsertOf(k.insert, vData->rQuery1));
    }
    return sg_ExecSQL(1);
}

bool keyedRecord(const KeyedRecord& k) {
    WorkQueries::Hold hold(QStringLiteral("keyed record of ") + k.insert.table,
                           {&vData->rQuery1, &vData->vQuery1});
    db::DbQuery& hq = vData->rQuery1;
    const TableCopy::ReadResult source = TableCopy::readRows(hq, k.hqLines);
    if (source.failed()) {
        if (k.readFailed) k.readFailed(source.message);
        return false;
    }
    if (source.state == TableCopy::Read::None) {
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") +
                    sTrigStockCode);
        return true;
    }
    db::DbQuery& target = vData->vQuery1;
    const TableCopy::ReadResult branch = TableCopy::readRows(target, k.branchLines);
    if (branch.failed()) {
        if (k.branchReadFailed) k.branchReadFailed(branch.message);
        return false;
    }
    qint64 recId = 0;
    if (branch.state == TableCopy::Read::Rows) {
        target.first();
        recId = TableCopy::integer(target, k.insert.table, k.recIdColumn);
    }
    hq.first();
    const QString recIdText = QString::number(recId);
    db::Shaped statement;
    if (sTrigTxTp == k.removalCode) {
        if (recId <= 0) return true;  // nothing of it at the branch
        statement.sql(k.deleteHead).sql(k.whereRecId).text(recIdText);
    } else if (recId > 0) {
        statement.sql(k.updateHead);
        bool first = true;
        for (const TableCopy::Column& c : k.insert.list.cols) {
            if (k.keyColumns.contains(c.name, Qt::CaseInsensitive)) continue;
            if (!first) statement.sql(u",");
            first = false;
            statement.sql(c.name.leftJustified(k.namePad)).sql(u"= ");
            TableCopy::writeRowValue(statement, hq, c, k.insert.table);
        }
        statement.sql(k.whereRecId).text(recIdText);
    } else {
        statement = TableCopy::shapedInsertOf(k.insert, hq);
    }
    Statements batch;
    batch.add(std::move(statement));
    return runBatch(std::move(batch));
}

bool copyCompanyTable(const CompanyTable& copy) {
    WorkQueries::Hold hold(QStringLiteral("copy of ") + copy.insert.table, {&vData->rQuery1});
    db::DbQuery& src = vData->rQuery1;
    const TableCopy::ReadResult r = TableCopy::readRows(src, copy.read);
    switch (r.state) {
        case TableCopy::Read::Failed:
            copy.readFailed(r.message);
            return false;
        case TableCopy::Read::None:
            copy.notFound();
            return false;
        case TableCopy::Read::Rows:
            break;
    }
    // Built in full before the batch, so a row that cannot be written leaves the branch as it was.
    Statements statements;
    statements.add(copy.deleteSql);
    statements.add(TableCopy::shapedInsertsOf(copy.insert, src));
    if (!runBatch(std::move(statements))) {
        copy.batchFailed();
        return false;
    }
    return true;
}

bool copyKeyedRows(const KeyedRows& copy) {
    WorkQueries::Hold hold(QStringLiteral("copy of ") + copy.head.insert.table,
                           {&vData->rQuery1, &vData->rQuery2});
    auto read = [](db::DbQuery& q, const KeyedPart& p) {
        const TableCopy::ReadResult r = TableCopy::readRows(q, p.read);
        if (r.failed() && p.readFailed) p.readFailed(r.message);
        return r.state;
    };
    switch (read(vData->rQuery1, copy.head)) {
        case TableCopy::Read::Failed:
            return false;
        case TableCopy::Read::None: {
            if (copy.notFound) copy.notFound();
            const QString message = sErrorMsg;
            if (!runBatch(copy.deletes)) return false;
            sErrorMsg = message;
            return false;
        }
        case TableCopy::Read::Rows:
            break;
    }
    Statements statements;
    statements.add(copy.deletes);
    statements.add(TableCopy::shapedInsertsOf(copy.head.insert, vData->rQuery1));
    for (const KeyedPart& p : copy.parts) {
        if (read(vData->rQuery2, p) == TableCopy::Read::Failed) return false;
        statements.add(TableCopy::shapedInsertsOf(p.insert, vData->rQuery2));
        vData->rQuery2.close();
    }
    // The old copy goes and the new one comes in one batch.
    return runBatch(std::move(statements));
}

bool copyDocument(const Document& d) {
    WorkQueries::Hold hold(d.holder.isEmpty() ? QStringLiteral("copy of ") + sTrigTxTp : d.holder,
                           {});
    auto notCopied = [&d] {
        if (d.notCopied) d.notCopied();
        return false;
    };
    for (const DocumentPart& p : d.parts) {
        const Source& s = p.source;
        hold.add(s.query);
        const TableCopy::ReadResult r = TableCopy::readRows(*s.query, s.lines);
        if (r.failed()) {
            if (s.readFailed) s.readFailed(r.message);
            return notCopied();
        }
        if (r.state == TableCopy::Read::None && !p.missing.isEmpty()) {
            sErrorMsg = p.missing;
            return notCopied();
        }
    }
    QStringList deletes;
    if (d.atBranch) {
        if (const std::optional<bool> ended = d.atBranch(&deletes)) return *ended;
    }
    Statements statements;
    statements.add(deletes);
    // Built in full before the batch, so a row that cannot be written leaves the branch as it was.
    for (const DocumentPart& p : d.parts) {
        db::DbQuery& q = *p.source.query;
        for (q.first(); !q.eof(); q.next()) {
            if (p.write)
                statements.add(p.write(q));
            else
                statements.add(TableCopy::shapedInsertOf(p.source.insert, q));
            if (p.source.firstRowOnly) break;
        }
    }
    if (runBatch(std::move(statements))) return true;
    if (d.batchFailed) d.batchFailed();
    return false;
}

QString upsert(const Upsert& u) {
    return QStringLiteral("IF EXISTS ( ") + u.exists + u.where + QStringLiteral(" ) ") + u.update +
           u.sets + u.where + QStringLiteral(" ELSE ") + u.insert;
}

}  // namespace CopyShapes
