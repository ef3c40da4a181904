#pragma once

#include <QString>
#include <functional>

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

// Sees the text of every batch that sg_ExecSQL runs (benchmarks replay them); empty: none.
void setBatchObserver(std::function<void(const QString& batch)> observer);

}  // namespace SysVoz
