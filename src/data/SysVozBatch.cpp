#include "data/SysVozBatch.h"

#include <QStringList>

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"

namespace SysVoz {

namespace {

std::function<void(const QString&)> g_batchObserver;

// The branch batch runs report a failure under one prefix, whole or in pieces.
const QString kExecPrefix =
    QStringLiteral("[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : ");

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
    return runBatch(batch, vData->Vorelan, vData->vUpdSQL, kExecPrefix, true);
}

bool sg_ExecSQLInParts(int buffer, int perCommand) {
    QStringList& buf = buffer == 1 ? SQLMemo1 : SQLMemo2;
    QStringList commands;
    const int n = qMax(1, perCommand);
    for (qsizetype i = 0; i < buf.size(); i += n)
        commands << buf.mid(i, n).join(QStringLiteral("\r\n"));
    buf.clear();
    return sg_RunCommands(commands, vData->Vorelan, vData->vUpdSQL, kExecPrefix, true);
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

BranchBatch::BranchBatch(int perPiece) : m_perPiece(qMax(1, perPiece)) {}

BranchBatch::~BranchBatch() = default;

bool BranchBatch::add(const QString& sql) {
    if (m_failed) return false;
    const QString t = sg_Trim(sql);
    if (!t.isEmpty()) m_piece.append(t + QStringLiteral(" ;"));
    return m_piece.size() < m_perPiece || send();
}

bool BranchBatch::finish() {
    if (m_failed || !send()) return false;
    if (!m_tx) return true;
    try {
        m_tx->commit();
        m_tx.reset();
        return true;
    } catch (const db::EDatabaseError& e) {
        m_tx.reset();
        m_failed = true;
        sg_ReportFailedRun(m_last, e.message(), kExecPrefix, true);
        return false;
    }
}

bool BranchBatch::send() {
    if (m_piece.isEmpty()) return true;
    m_last = m_piece.join(QStringLiteral("\r\n"));
    const QString& piece = m_last;
    m_piece.clear();
    if (g_batchObserver) g_batchObserver(piece);
    db::DbConnection& conn = vData->Vorelan;
    db::DbQuery& q = vData->vUpdSQL;
    try {
        if (!m_tx) m_tx.emplace(conn);
        q.setConnection(&conn);
        q.SQL = QStringList{piece};
        q.clearParams();
        q.execSQL();
        return true;
    } catch (const std::exception& e) {
        const QString dbMessage = db::messageOf(e);
        m_failed = true;
        m_tx.reset();  // what the batch sent goes back
        sg_ReportFailedRun(piece, dbMessage, kExecPrefix, true);
        return false;
    }
}

void setBatchObserver(std::function<void(const QString&)> observer) {
    g_batchObserver = std::move(observer);
}

}  // namespace SysVoz
