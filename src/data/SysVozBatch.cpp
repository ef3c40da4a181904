#include "data/SysVozBatch.h"

#include <QStringList>

#include "data/DataUMod.h"
#include "data/SysVoz.h"

namespace SysVoz {

namespace {

std::function<void(const QString&)> g_batchObserver;

// The runs differ in buffer, connection, query and message prefix only.
bool runBatch(const QString& batch, db::DbConnection& conn, db::DbQuery& q, const QString& prefix,
              bool collect) {
    return sg_RunCommands(QStringList{batch}, conn, q, prefix, collect);
}

}  // namespace

bool sg_ExecSQL(int buffer) {
    QStringList& buf = buffer == 1 ? SQLMemo1 : SQLMemo2;
    const QString batch = buf.join(QStringLiteral("\r\n"));
    buf.clear();
    if (g_batchObserver && !sg_Trim(batch).isEmpty()) g_batchObserver(batch);
    return runBatch(
        batch, vData->Vorelan, vData->vUpdSQL,
        QStringLiteral("[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "), true);
}

bool sg_ExecSQLInParts(int buffer, int perCommand) {
    QStringList& buf = buffer == 1 ? SQLMemo1 : SQLMemo2;
    QStringList commands;
    const int n = qMax(1, perCommand);
    for (qsizetype i = 0; i < buf.size(); i += n)
        commands << buf.mid(i, n).join(QStringLiteral("\r\n"));
    buf.clear();
    return sg_RunCommands(
        commands, vData->Vorelan, vData->vUpdSQL,
        QStringLiteral("[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "), true);
}

bool sg_Exec_COmmonSQL() {
    return runBatch(
        SQLMemo1.join(QStringLiteral("\r\n")), vData->VorelanCommon, vData->cmnUpdSQL,
        QStringLiteral("[SysVoz.sg_Exec_COmmonSQL] Error Executing SQL. Check SQLError.TXT : "),
        false);
}

bool sg_LocalVPN_ExecSQL() {
    return runBatch(
        SQLMemo1.join(QStringLiteral("\r\n")), vData->VPN, vData->remVPNUpdSQL,
        QStringLiteral("[SysVoz.sg_LocalVPN_ExecSQL] Error Executing SQL. Check SQLError.TXT : "),
        false);
}

void setBatchObserver(std::function<void(const QString&)> observer) {
    g_batchObserver = std::move(observer);
}

}  // namespace SysVoz
