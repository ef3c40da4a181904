#include "system/SysMasterCopy.h"

#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"

namespace SysMasterCopy {

CopyTable sameTable(const QString& name, TableCopy::Columns cols) {
    return {
        name, QStringLiteral("INSERT INTO ") + name + QStringLiteral(" ( "), std::move(cols), {}};
}

QString bracketedNames(const TableCopy::Columns& cols) {
    QStringList n;
    n.reserve(cols.size());
    for (const auto& c : cols) n << u'[' + c.name + u']';
    return n.join(QStringLiteral(", "));
}

QString insertStatement(const CopyTable& t, const db::DbQuery& row,
                        const TableCopy::Overrides& overrides) {
    QStringList v;
    v.reserve(t.cols.size());
    for (const auto& c : t.cols) {
        const QString* o = nullptr;
        for (const auto& p : overrides)
            if (p.first.compare(c.name, Qt::CaseInsensitive) == 0) o = &p.second;
        v << (o ? *o : TableCopy::rowValue(row, c, t.source));
    }
    const QString names = t.columnText.isEmpty() ? bracketedNames(t.cols) : t.columnText;
    return t.head + names + QStringLiteral(" ) VALUES ( ") + v.join(u',') + u')';
}

QStringList insertStatements(const CopyTable& t, db::DbQuery& rows,
                             const TableCopy::Overrides& overrides) {
    QStringList out;
    out.reserve(rows.recordCount());
    for (rows.first(); !rows.eof(); rows.next()) out << insertStatement(t, rows, overrides);
    rows.first();
    return out;
}

Read readSource(db::DbQuery& q, const QStringList& sql, QString* dbMessage) {
    q.close();
    q.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
    q.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
    q.SQL = sql;
    try {
        q.open();
    } catch (const db::EDatabaseError& e) {
        q.close();
        if (dbMessage) *dbMessage = e.message();
        return Read::Failed;
    }
    return q.recordCount() > 0 ? Read::Rows : Read::Empty;
}

bool runBatch(const QStringList& statements) {
    SysVoz::sg_ClearSQL(1);
    for (const QString& s : statements) SysVoz::sg_AddSQL(s);
    return SysVoz::sg_ExecSQL(1);
}

CloseOnExit::~CloseOnExit() {
    for (db::DbQuery* q : m_queries) q->close();
}

bool copyCompanyTable(const CompanyTableCopy& copy) {
    db::DbQuery& src = vData->rQuery1;
    QString dbMessage;
    switch (readSource(src, copy.read, &dbMessage)) {
        case Read::Failed:
            copy.readFailed(dbMessage);
            return false;
        case Read::Empty:
            copy.notFound();
            return false;
        case Read::Rows:
            break;
    }
    // Built in full before the batch, so a row that cannot be written leaves the branch as it was.
    const QStringList statements = QStringList{copy.deleteSql} + insertStatements(copy.table, src);
    if (!runBatch(statements)) {
        copy.batchFailed();
        return false;
    }
    return true;
}

bool copyKeyedRows(const KeyedCopy& copy) {
    using SysVoz::sErrorMsg;
    auto read = [](db::DbQuery& q, const KeyedPart& p) {
        QString dbMessage;
        const Read r = readSource(q, p.read, &dbMessage);
        if (r == Read::Failed) {
            sErrorMsg = p.readError(dbMessage);
            SysVoz::sg_WriteLog(sErrorMsg);
        }
        return r;
    };
    switch (read(vData->rQuery1, copy.head)) {
        case Read::Failed:
            return false;
        case Read::Empty:
            sErrorMsg = copy.notFound;
            SysVoz::sg_WriteLog(sErrorMsg);
            if (!runBatch(copy.deletes)) return false;
            sErrorMsg = copy.notFound;
            return false;
        case Read::Rows:
            break;
    }
    QStringList statements = copy.deletes;
    statements += insertStatements(copy.head.table, vData->rQuery1, copy.head.overrides);
    for (const KeyedPart& p : copy.parts) {
        if (read(vData->rQuery2, p) == Read::Failed) return false;
        statements += insertStatements(p.table, vData->rQuery2, p.overrides);
        vData->rQuery2.close();
    }
    // The old copy goes and the new one comes in one batch.
    return runBatch(statements);
}

std::function<QString(const QString&)> remoteReadError(const QString& step, const QString& table) {
    return [=](const QString& dbMessage) {
        return QStringLiteral("[") + step +
               QStringLiteral("] SQL Error Reading remote database object \"") + table +
               QStringLiteral("\". Details: ") + dbMessage;
    };
}

bool copyLedgerTable(const CopyTable& table, const QString& select, const QString& deleteHead,
                     const QString& notFoundKeys) {
    using SysVoz::sg_WriteLog;
    using SysVoz::sTrigTxTp;
    const QString where = QStringLiteral(" WHERE CO = ") + SqlValues::quote(SysVoz::sCO);
    CompanyTableCopy copy;
    copy.table = table;
    copy.read = {select, where};
    copy.deleteSql = deleteHead + where;
    copy.notFound = [&notFoundKeys] {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - Source Data not Found : ") + notFoundKeys);
    };
    copy.readFailed = [&table, notFound = copy.notFound](const QString& dbMessage) {
        sg_WriteLog(QStringLiteral("SQL Error Reading : ") + table.source + u'\r' + dbMessage);
        notFound();
    };
    copy.batchFailed = [] {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - Failed to add data"));
    };
    return copyCompanyTable(copy);
}

QString whereCO(const QString& co) {
    return QStringLiteral(" WHERE [CO] = ") + SqlValues::quote(co);
}

}  // namespace SysMasterCopy
