#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/db/DbConnection.h"

// The SQL buffers of SysVoz run as batches on the data module's connections: the branch
// database, the common database and the branch VPN database.
namespace SysVoz {

// Runs a buffer on the branch database as one batch in one transaction; empties it first.
bool sg_ExecSQL(int buffer);
// The same for a long copy: the buffer goes in commands of at most perCommand statements, all
// inside one transaction, so the copy commits whole or not at all; empties the buffer first.
bool sg_ExecSQLInParts(int buffer, int perCommand);
// Runs buffer 1 on the common database; leaves the buffer as it is.
bool sg_Exec_COmmonSQL();
// Runs buffer 1 on the branch VPN database; leaves the buffer as it is.
bool sg_LocalVPN_ExecSQL();

// A batch too long to hold whole (the steps of a long price change): its statements go to the
// branch in pieces of at most perPiece statements as they are made, all inside one transaction
// that finish() commits, so the batch still takes effect whole or not at all. A piece that
// fails rolls everything back and is reported as sg_ExecSQL reports a failed batch, the piece
// in SQLError.TXT. Rolled back when it ends unfinished.
class BranchBatch {
  public:
    explicit BranchBatch(int perPiece);
    ~BranchBatch();
    BranchBatch(const BranchBatch&) = delete;
    BranchBatch& operator=(const BranchBatch&) = delete;
    // Appends one statement as sg_AddSQL does; false: the batch failed (reported).
    bool add(const QString& sql);
    bool add(db::Shaped sql);
    // Sends the rest and commits; false: the batch failed (reported).
    bool finish();

  private:
    bool send();
    int m_perPiece;
    db::Batch m_piece;
    int m_statements = 0;                   // in m_piece
    db::Batch m_last;                       // the piece sent last
    std::optional<db::DbTransaction> m_tx;  // from the first piece sent until finish()
    bool m_failed = false;
};

// Sees the text of every batch that sg_ExecSQL runs (benchmarks replay them); empty: none.
void setBatchObserver(std::function<void(const QString& batch)> observer);

}  // namespace SysVoz
