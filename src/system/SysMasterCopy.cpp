#include "system/SysMasterCopy.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"

namespace SysMasterCopy {

CopyTable sameTable(const QString& name, TableCopy::Columns cols) {
    return {
        name, QStringLiteral("INSERT INTO ") + name + QStringLiteral(" ( "), std::move(cols), {}};
}

QString bracketedNames(const TableCopy::Columns& cols) { return TableCopy::bracketed(cols); }

TableCopy::Insert insertOf(const CopyTable& t, const TableCopy::Overrides& overrides) {
    return {
        .table = t.source, .head = t.head, .list = {t.columnText, t.cols}, .overrides = overrides};
}

QString insertStatement(const CopyTable& t, const db::DbQuery& row,
                        const TableCopy::Overrides& overrides) {
    return TableCopy::insertOf(insertOf(t, overrides), row);
}

QStringList insertStatements(const CopyTable& t, db::DbQuery& rows,
                             const TableCopy::Overrides& overrides) {
    return TableCopy::insertsOf(insertOf(t, overrides), rows);
}

Read readSource(db::DbQuery& q, const QStringList& sql, QString* dbMessage) {
    const TableCopy::ReadResult r = TableCopy::readRows(q, sql);
    if (r.failed() && dbMessage) *dbMessage = r.message;
    return r.state == TableCopy::Read::Failed ? Read::Failed
           : r.state == TableCopy::Read::Rows ? Read::Rows
                                              : Read::Empty;
}

bool runBatch(const QStringList& statements) { return CopyShapes::runBatch(statements); }

CloseOnExit::~CloseOnExit() {
    for (db::DbQuery* q : m_queries) q->close();
}

bool copyCompanyTable(const CompanyTableCopy& copy) {
    return CopyShapes::copyCompanyTable({.insert = insertOf(copy.table),
                                         .read = copy.read,
                                         .deleteSql = copy.deleteSql,
                                         .readFailed = copy.readFailed,
                                         .notFound = copy.notFound,
                                         .batchFailed = copy.batchFailed});
}

bool copyKeyedRows(const KeyedCopy& copy) {
    auto part = [](const KeyedPart& p) -> CopyShapes::KeyedPart {
        return {.read = p.read, .insert = insertOf(p.table, p.overrides), .readError = p.readError};
    };
    CopyShapes::KeyedRows shared{
        .deletes = copy.deletes, .head = part(copy.head), .notFound = copy.notFound};
    for (const KeyedPart& p : copy.parts) shared.parts << part(p);
    return CopyShapes::copyKeyedRows(shared);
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
