/*
 * Builds the SELECT statements, as lists of lines, that find a dispatch request and the invoice
 * behind it, and runs them for a handler. The other keys come from the sTrig globals, so those
 * must be set before a builder is called; the branch is passed in. readSource runs the four
 * head-office reads, and run wraps a handler's work so that a database error ends as a failed row
 * through failWith.
 */
#include "stockdocs/DispatchReads.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"

using namespace SysVoz;
using SqlValues::andIs;
using SqlValues::quote;
using SqlValues::whereIs;

namespace {

const QString kNoLock = QStringLiteral(" WITH (NOLOCK) ");

// The branch column is a parameter because the request tables are keyed by Branch while the
// invoice tables are looked up by SourceBranch. Callers append further conditions to the returned
// lines with andIs.
QStringList ofDocument(const char* table, const char* branchColumn, const QString& branch) {
    return {QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table) + kNoLock,
            whereIs(QStringLiteral("CO"), sTrigCO),
            andIs(QString::fromLatin1(branchColumn), branch),
            andIs(QStringLiteral("DocNo"), sTrigDocNo)};
}

}  // namespace

namespace DispatchReads {

bool readRow(db::DbQuery& q, const QStringList& lines, const char* logText) {
    // An empty result gives false just as a failed read does, so true guarantees a current row to
    // take values from.
    return TableCopy::readLogged(q, lines, logText) == TableCopy::Read::Rows;
}

QStringList document(const char* table, const QString& branch) {
    return ofDocument(table, "Branch", branch);
}

QStringList requestHeader(const QString& branch) { return document("DEBBRDispHdr", branch); }

QStringList requestLine(const QString& branch, const QString& dispatchNo) {
    return document("DEBBRDispDet", branch) << andIs(QStringLiteral("StockCode"), sTrigStockCode)
                                            << andIs(QStringLiteral("LinkCode"), sTrigLinkCode)
                                            << andIs(QStringLiteral("DispatchNo"), dispatchNo);
}

QStringList invoiceHeader(const QString& sourceBranch) {
    return ofDocument("DocHeader", "SourceBranch", sourceBranch);
}

QStringList invoiceLine(const QString& sourceBranch) {
    return ofDocument("DocDetails", "SourceBranch", sourceBranch)
           << andIs(QStringLiteral("StockCode"), sTrigStockCode);
}

QStringList stockJoin(const QString& sourceBranch, const QString& linkCode) {
    QStringList lines{QStringLiteral(" FROM DocDetails T0 WiTH (NOLOCK) "),
                      QStringLiteral(" LEFT JOIN STKMaster T1 WITH (NOLOCK) "),
                      QStringLiteral(" ON T0.[CO] = T1.[CO] "),
                      QStringLiteral(" AND T1.[Branch] = ") + quote(sTrigBranch),
                      QStringLiteral(" AND T0.[Stockcode] = T1.[Stockcode] ")};
    // STKMaster holds one row per link code. Without this condition an invoice line joins to the
    // rows of all link codes of its item at this branch, so one line with two such rows comes back
    // twice.
    if (!linkCode.isEmpty()) lines << QStringLiteral(" AND T0.[LinkCode] = T1.[LinkCode] ");
    lines << QStringLiteral(" WHERE T0.[CO] = ") + quote(sTrigCO)
          << QStringLiteral(" AND T0.[SourceBranch] = ") + quote(sourceBranch)
          << QStringLiteral(" AND T0.[Stockcode] = ") + quote(sTrigStockCode);
    if (!linkCode.isEmpty()) lines << QStringLiteral(" AND T0.[LinkCode] = ") + quote(linkCode);
    return lines;
}

bool readSource(const QString& requestBranch, const QString& invoiceBranch,
                const QString& dispatchNo) {
    // The && chain stops at the first read that finds no row; the queries after it are then not
    // read again, so their contents must not be used after a false.
    return readRow(vData->rQuery1, requestHeader(requestBranch),
                   "SysBRDispatch - [sysbrdsp_ReadSourceDoc] Error Reading DEBBRDispHdr") &&
           readRow(vData->rQuery2, requestLine(requestBranch, dispatchNo),
                   "SysBRDispatch - [sysbrdsp_ReadSourceDoc] Error Reading DEBBRDispDet") &&
           readRow(vData->rQuery4, invoiceHeader(invoiceBranch),
                   "SysBRDispatch - [sysbrdsp_ReadSourceDoc] Error Reading DocHeader") &&
           readRow(vData->rQuery5, invoiceLine(invoiceBranch),
                   "SysBRDispatch - [sysbrdsp_ReadSourceDoc] Error Reading DocDetails");
}

bool failWith(const QString& message) {
    sTrigStatus = QStringLiteral("5");
    sErrorMsg = message;
    return false;
}

bool run(const QString& holder, const std::function<bool()>& work) {
    sg_ClearSQL(1);
    try {
        // Declared inside the try block, so the hold ends before the catch body runs, and also
        // when work returns false.
        WorkQueries::Hold hold(
            holder,
            {&vData->rQuery1, &vData->rQuery2, &vData->rQuery4, &vData->rQuery5, &vData->vQuery1,
             &vData->vQuery2, &vData->vQuery3, &vData->vQuery4, &vData->vQuery5, &vData->vQuery6});
        return work();
    } catch (const db::EDatabaseError& e) {
        sg_WriteLog(QStringLiteral("SysBRDispatch - ") + e.message());
        return failWith(QStringLiteral("Failed to save sql local"));
    }
}

}  // namespace DispatchReads
