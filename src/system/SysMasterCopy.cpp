/*
 * Holds the pieces from which the master-data handlers build their copies: insert heads, company
 * filters and error reporters. copyLedgerTable goes further and runs a complete company copy
 * through CopyShapes.
 */
#include "system/SysMasterCopy.h"

#include "data/CopyShapes.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

namespace SysMasterCopy {

TableCopy::Insert sameTable(const QString& name, TableCopy::Columns cols) {
    return {.table = name,
            .head = QStringLiteral("INSERT INTO ") + name + QStringLiteral(" ( "),
            .list = {.cols = std::move(cols)}};
}

std::function<void(const QString&)> remoteReadError(const QString& step, const QString& table) {
    // Captures by value, because the returned function is called after step and table may be gone.
    return [=](const QString& dbMessage) {
        SysVoz::sErrorMsg = QStringLiteral("[") + step +
                            QStringLiteral("] SQL Error Reading remote database object \"") +
                            table + QStringLiteral("\". Details: ") + dbMessage;
        SysVoz::sg_WriteLog(SysVoz::sErrorMsg);
    };
}

bool copyLedgerTable(const TableCopy::Insert& table, const QString& select,
                     const QString& deleteHead, const QString& notFoundKeys) {
    using SysVoz::sg_WriteLog;
    using SysVoz::sTrigTxTp;
    // One filter for both the read and the delete, so no other company's rows are removed.
    const QString where = QStringLiteral(" WHERE CO = ") + SqlValues::quote(SysVoz::sCO);
    CopyShapes::CompanyTable copy;
    copy.insert = table;
    copy.read = {select, where};
    copy.deleteSql = deleteHead + where;
    // This lambda and the next hold references to the parameters, so copy must not be kept beyond
    // this call.
    copy.notFound = [&notFoundKeys] {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - Source Data not Found : ") + notFoundKeys);
    };
    // Logs the database's reason first, then the same not-found line as an empty read.
    copy.readFailed = [&table, notFound = copy.notFound](const QString& dbMessage) {
        sg_WriteLog(QStringLiteral("SQL Error Reading : ") + table.table + u'\r' + dbMessage);
        notFound();
    };
    copy.batchFailed = [] {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - Failed to add data"));
    };
    return CopyShapes::copyCompanyTable(copy);
}

QString whereCO(const QString& co) {
    return QStringLiteral(" WHERE [CO] = ") + SqlValues::quote(co);
}

}  // namespace SysMasterCopy
