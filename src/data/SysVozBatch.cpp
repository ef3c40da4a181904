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
bool runBatch(db::Batch batch, db::DbConnection& conn, db::DbQuery& q, const QString& prefix,
              bool collect) {
    std::vector<db::Batch> commands;
    commands.push_back(std::move(batch));
    return sg_RunCommands(commands, conn, q, prefix, collect);
}

}  // namespace

bool sg_ExecSQL(int buffer) {
    SqlBuffer& buf = buffer == 1 ? SQLMemo1 : SQLMemo2;
    db::Batch batch = buf.batch();
    buf.clear();
    if (g_batchObserver && !batch.isBlank()) g_batchObserver(batch.text());
    return runBatch(std::move(batch), vData->Vorelan, vData->vUpdSQL, kExecPrefix, true);
}

bool sg_ExecSQLInParts(int buffer, int perCommand) {
    SqlBuffer& buf = buffer == 1 ? SQLMemo1 : SQLMemo2;
    std::vector<db::Batch> commands;
    const int n = qMax(1, perCommand);
    for (qsizetype i = 0; i < buf.size(); i += n) commands.push_back(buf.batch(i, n));
    buf.clear();
    return sg_RunCommands(commands, vData->Vorelan, vData->vUpdSQL, kExecPrefix, true);
}

bool sg_Exec_COmmonSQL() {
    return runBatch(
        SQLMemo1.batch(), vData->VorelanCommon, vData->cmnUpdSQL,
        QStringLiteral("[SysVoz.sg_Exec_COmmonSQL] Error Executing SQL. Check SQLError.TXT : "),
        false);
}

bool sg_LocalVPN_ExecSQL() {
    return runBatch(
        SQLMemo1.batch(), vData->VPN, vData->remVPNUpdSQL,
        QStringLiteral("[SysVoz.sg_LocalVPN_ExecSQL] Error Executing SQL. Check SQLError.TXT : "),
        false);
}

BranchBatch::BranchBatch(int perPiece) : m_perPiece(qMax(1, perPiece)) {}

BranchBatch::~BranchBatch() = default;

bool BranchBatch::add(const QString& sql) {
    if (m_failed) return false;
    const QString t = sg_Trim(sql);
    if (!t.isEmpty()) {
        m_piece.add(t + QStringLiteral(" ;"));
        ++m_statements;
    }
    return m_statements < m_perPiece || send();
}

bool BranchBatch::add(db::Shaped sql) {
    if (m_failed) return false;
    sql.trim();
    if (!sql.isEmpty()) {
        m_piece.add(std::move(sql));
        ++m_statements;
    }
    return m_statements < m_perPiece || send();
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
        sg_ReportFailedRun(m_last.text(), e.message(), kExecPrefix, true);
        return false;
    }
}

bool BranchBatch::send() {
    if (m_piece.isEmpty()) return true;
    // The piece sent last is kept whole: a failed commit reports it.
    m_last = std::move(m_piece);
    m_piece = db::Batch();
    m_statements = 0;
    if (g_batchObserver) g_batchObserver(m_last.text());
    db::DbConnection& conn = vData->Vorelan;
    db::DbQuery& q = vData->vUpdSQL;
    try {
        if (!m_tx) m_tx.emplace(conn);
        q.setConnection(&conn);
        q.close();
        conn.execute(m_last);
        return true;
    } catch (const std::exception& e) {
        const QString dbMessage = db::messageOf(e);
        m_failed = true;
        m_tx.reset();  // what the batch sent goes back
        sg_ReportFailedRun(m_last.text(), dbMessage, kExecPrefix, true);
        return false;
    }
}

void setBatchObserver(std::function<void(const QString&)> observer) {
    g_batchObserver = std::move(observer);
}

}  // namespace SysVoz
