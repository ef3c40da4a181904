#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/DbQuery.h"

// The reads a branch dispatch request and its rejection share: head office's request header and
// line, the invoice header and line the request dispatches from, and the invoice line joined to
// the item. Each gives the lines of one statement; the branch fields differ between the two
// handlers, so the caller names them.
namespace DispatchReads {

// The row's document in `table`, keyed by CO, Branch and DocNo.
QStringList document(const char* table, const QString& branch);
// Head office's request header of the row's document for `branch`.
QStringList requestHeader(const QString& branch);
// The request line of the row's item and link code under dispatch number `dispatchNo`.
QStringList requestLine(const QString& branch, const QString& dispatchNo);
// The invoice header the request dispatches from, sold by `sourceBranch`.
QStringList invoiceHeader(const QString& sourceBranch);
// The invoice line of the row's item, sold by `sourceBranch`.
QStringList invoiceLine(const QString& sourceBranch);
// The join of the invoice lines of the row's item to its stock master row at this branch, from
// " FROM" on: the caller puts its own columns before and may narrow it after. With a link code,
// the line and the stock master row are those of that link code.
QStringList stockJoin(const QString& sourceBranch, const QString& linkCode = {});

// One read that must find a row; a failure is logged with its text and the database's message.
bool readRow(db::DbQuery& q, const QStringList& lines, const char* logText);

// The request and the invoice at head office into the four source queries; true only when each
// finds its row. A failure is logged as the handlers log it.
bool readSource(const QString& requestBranch, const QString& invoiceBranch,
                const QString& dispatchNo);

// Status "5" and the message; false.
bool failWith(const QString& message);

// Runs a dispatch handler's work with the queries it reads held (rQuery1, 2, 4, 5 and vQuery1
// to 6), on an empty batch. A database error is logged and fails the row with "Failed to save
// sql local".
bool run(const QString& holder, const std::function<bool()>& work);

}  // namespace DispatchReads
