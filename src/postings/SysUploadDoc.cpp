/*
 * Copies one document, with its header, lines and payments, and the account's balance row from
 * head office to the branch. sud_Process takes the keys from the trigger row, then reads,
 * validates and writes; a step that returns false stops those after it. Validation queues the
 * deletion of an earlier copy, the writers queue the new rows behind it, and sud_WriteLocalDoc
 * executes batch 1 at the end, so the branch's tables stay untouched until then. The steps share
 * the g_ keys, g_replacing and the open rQuery results, and depend on sud_Process having set them
 * up.
 */
#include "postings/SysUploadDoc.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/RecordKit.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "records/vtDocDetails.h"
#include "records/vtDocHeader.h"
#include "records/vtDocPayments.h"

using namespace SysVoz;

namespace SysUploadDoc {

namespace {

// The document's five keys, taken from the trigger row at each entry.
QString g_co, g_branch, g_txTp, g_docNo, g_account;
// The branch holds a copy under the same five keys; this upload's batch deletes it.
bool g_replacing = false;

using SqlValues::quote;

// The keys as shown in messages: company 01, branch 002, account A100, type DEBINV and number 55
// give [01/002] [A100] [DEBINV] [55].
QString keyList() {
    return u'[' + g_co + u'/' + g_branch + QStringLiteral("] [") + g_account +
           QStringLiteral("] [") + g_txTp + QStringLiteral("] [") + g_docNo + u']';
}

// Used for the head-office reads, the branch lookup and the deletions alike, so what is deleted
// has the same keys as what is copied in.
QString fiveConditions() {
    return QStringLiteral(" WHERE [CO] = ") + quote(g_co) + QStringLiteral(" AND [Branch] = ") +
           quote(g_branch) + QStringLiteral(" AND [Account] = ") + quote(g_account) +
           QStringLiteral(" AND [TxTp] = ") + quote(g_txTp) + QStringLiteral(" AND [DocNo] = ") +
           quote(g_docNo);
}

// The balance belongs to the account and the current period, not to the document, so type and
// number are left out and sCurAP is added.
QString balanceConditions() {
    return QStringLiteral(" WHERE [CO] = ") + quote(g_co) + QStringLiteral(" AND [Branch] = ") +
           quote(g_branch) + QStringLiteral(" AND [Account] = ") + quote(g_account) +
           QStringLiteral(" AND [AP] = ") + quote(SqlValues::integer(sCurAP));
}

// Sets no status: sud_Process gives "5" to any step that returns false.
void fail(const QString& text) {
    sErrorMsg = text;
    sg_WriteLog(text);
}

// Reads one head-office table of the document; a failure is logged and left as the message.
bool readSource(db::DbQuery& query, const QString& table, const QStringList& lines,
                TableCopy::Read* state) {
    const TableCopy::ReadResult r = TableCopy::readRows(query, lines);
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("SysUploadDoc [sud_ReadSourceDoc] Error Reading ") + table +
                    u'\r' + r.message);
        sErrorMsg = QStringLiteral("[SysUploadDoc-sud_ReadSourceDoc] Error Reading ") + table +
                    u'\r' + r.message;
        return false;
    }
    *state = r.state;
    // Finding no rows is not a failure here; the caller decides whether an empty table matters.
    // The state is written only when the read succeeded.
    return true;
}

// The order matters: the first five columns identify the row, and sud_WriteDebBalance updates from
// the sixth on. A new value column must go after AP, and a number column must also be named in the
// kinds below.
const TableCopy::Columns& balanceColumns() {
    static const TableCopy::Columns c = TableCopy::columns(
        QStringLiteral(
            "[CO], [Branch], [DebtorType], [Account], [AP], [DCurr], [D030], [D060], [D090], "
            "[D120], "
            "[D150], [D180], [Dover], [PDC], [DTODate], [DTOTime], [DTOUser], [DTOMacID], [BCurr], "
            "[B030], [B060], [B090], [B120], [B150], [B180], [BOver]"),
        {.integers = {QStringLiteral("AP")},
         .reals = {QStringLiteral("DCurr"), QStringLiteral("D030"), QStringLiteral("D060"),
                   QStringLiteral("D090"), QStringLiteral("D120"), QStringLiteral("D150"),
                   QStringLiteral("D180"), QStringLiteral("Dover"), QStringLiteral("PDC"),
                   QStringLiteral("BCurr"), QStringLiteral("B030"), QStringLiteral("B060"),
                   QStringLiteral("B090"), QStringLiteral("B120"), QStringLiteral("B150"),
                   QStringLiteral("B180"), QStringLiteral("BOver")}});
    return c;
}

}  // namespace

// Both outcome fields are cleared first, so a message from an earlier trigger row cannot be taken
// for this one's.
bool sud_Process() {
    sTrigStatus.clear();
    sErrorMsg.clear();
    g_co = sTrigCO;
    g_branch = sShareDEB;
    g_txTp = sTrigTxTp;
    g_docNo = sTrigDocNo;
    g_account = sTrigAccount;
    g_replacing = false;

    // The head-office reads stay open until the copy is written.
    WorkQueries::Hold hold(
        QStringLiteral("SysUploadDoc"),
        {&vData->rQuery1, &vData->rQuery2, &vData->rQuery3, &vData->rQuery4, &vData->vLoadQuery1});
    // The deletion of an earlier copy and the new copy go in one batch.
    sg_ClearSQL(1);
    // The order is fixed: the head-office rows must be open before anything is written, and the
    // deletions must be queued before the inserts, or the batch would delete the rows it had just
    // added.
    const bool ok = sud_ReadSourceDoc() && sud_Validation() && sud_WriteLocalDoc();
    if (!ok) {
        // Drops the statements already queued, deletions included, so that a later use of the
        // batch cannot carry out half of this upload.
        sg_ClearSQL(1);
        sTrigStatus = QStringLiteral("5");
    }
    return ok;
}

// Opens the four head-office results that the writers go through later: header, lines, payments
// and balance. A failed read of any of them ends the upload.
bool sud_ReadSourceDoc() {
    TableCopy::Read state;
    if (!readSource(vData->rQuery1, QStringLiteral("DocHeader"),
                    {QStringLiteral("SELECT * FROM DocHeader WITH (NOLOCK) ") + fiveConditions()},
                    &state))
        return false;
    // Without a header there is nothing to copy, and stopping here also keeps the branch's earlier
    // copy from being queued for deletion.
    if (state == TableCopy::Read::None) {
        fail(QStringLiteral("[SysUploadDoc-sud_ReadSourceDoc]: Source DocHeader NOT FOUND : ") +
             keyList());
        return false;
    }
    if (!readSource(vData->rQuery2, QStringLiteral("DocDetails"),
                    {QStringLiteral("SELECT * FROM DocDetails WITH (NOLOCK) ") + fiveConditions() +
                     QStringLiteral(" ORDER BY [RecID]")},
                    &state))
        return false;
    // Payments carry no stock lines; every other document should.
    if (state == TableCopy::Read::None && g_txTp.left(5) != QLatin1String("DEBPM"))
        fail(QStringLiteral("[SysUploadDoc-sud_ReadSourceDoc]: Source DocDetails NO Recs : ") +
             keyList());
    // A document without payments is normal, so an empty result is accepted and
    // sud_WriteDocPayments then queues nothing.
    if (!readSource(vData->rQuery3, QStringLiteral("DocPayments"),
                    {QStringLiteral("SELECT * FROM DocPayments WITH (NOLOCK) ") + fiveConditions() +
                     QStringLiteral(" ORDER BY [RecID]")},
                    &state))
        return false;
    // An empty result is accepted here too; sud_WriteDebBalance handles the missing row.
    return readSource(
        vData->rQuery4, QStringLiteral("DEBBalance"),
        {QStringLiteral("SELECT * FROM DEBBalance WITH (NOLOCK) ") + balanceConditions()}, &state);
}

// Looks for the document's header at the branch and, if there is one, queues the removal of that
// copy. Only the presence of a row counts; the columns read are not used. A failed lookup ends the
// upload, because it cannot tell whether there is a copy to replace.
bool sud_Validation() {
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vLoadQuery1, {QStringLiteral("SELECT [RecID], [TranDate], [SourceBranch] ") +
                             QStringLiteral(" FROM DocHeader WITH (NOLOCK) ") + fiveConditions()});
    // The outcome is already in r, so the query can be closed before either path is taken.
    vData->vLoadQuery1.close();
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("[SysUploadDoc - sud_Validation] Error Reading DocHeader") +
                    u'\r' + r.message);
        sErrorMsg = QStringLiteral("[SysUploadDoc - sud_Validation] SQL Error reading DocHeader");
        return false;
    }
    if (r.state == TableCopy::Read::Rows) sud_DeleteLocalDoc();
    return true;
}

// Queues the removal of the branch's earlier copy ahead of the new one, so both commit together
// and a refused copy leaves the earlier one in place.
bool sud_DeleteLocalDoc() {
    // The balance row is not deleted with the document, as sud_WriteDebBalance updates it in
    // place.
    sg_AddSQL(QStringLiteral("DELETE FROM DocHeader ") + fiveConditions());
    sg_AddSQL(QStringLiteral("DELETE FROM DocDetails ") + fiveConditions());
    sg_AddSQL(QStringLiteral("DELETE FROM DocPayments ") + fiveConditions());
    // Tells sud_WriteDocHeader that the new header takes the place of an existing one.
    g_replacing = true;
    return true;
}

// Each writer only queues statements, and the first refusal returns before anything is executed.
// The commit result is the result of the whole upload.
bool sud_WriteLocalDoc() {
    if (!sud_WriteDocHeader() || !sud_WriteDocDetails() || !sud_WriteDocPayments() ||
        !sud_WriteDebBalance())
        return false;
    return sg_ExecSQL(1);
}

// Builds the insert from the header row that sud_ReadSourceDoc left open on rQuery1.
bool sud_WriteDocHeader() {
    vtDocHeader::TDocHeader h(&vData->Vorelan);
    h.Prepare();
    h.zDocTable = QStringLiteral("DOC");
    vtDocHeader::copyFields(
        h, vData->rQuery1, QStringLiteral("DocHeader"),
        {QStringLiteral("RegNo"), QStringLiteral("QueltDiscExcl"), QStringLiteral("QueltDiscIncl"),
         QStringLiteral("QueltDiscVAT"), QStringLiteral("InUsePick"), QStringLiteral("DocOrigin"),
         QStringLiteral("DocOriginRef")});
    // The deletions are only queued at this point, so the earlier copy is still in the branch's
    // tables while GenerateSQL runs. The record is therefore told the branch and account of the
    // copy being replaced.
    if (g_replacing) {
        h.zReplacedBranch = g_branch;
        h.zReplacedAccount = g_account;
    }
    const QString result = h.GenerateSQL();
    return RecordKit::append(
        result, h.zReturnSQL,
        RecordKit::reportAs(QStringLiteral("[SysUploadDoc] Error Generating SQL DocHeader: ")));
}

// Queues one insert per line, in the RecID order of the read. With no lines the loop does not run
// and the step succeeds.
bool sud_WriteDocDetails() {
    vtDocDetails::TDocDetails d;
    auto& rows = vData->rQuery2;
    for (rows.first(); !rows.eof(); rows.next()) {
        // One record serves all the lines, so it is prepared anew for each before the line's
        // fields are copied in.
        d.Prepare();
        d.zDocTable = QStringLiteral("DOC");
        vtDocDetails::copyFields(
            d, rows, QStringLiteral("DocDetails"),
            {QStringLiteral("PORequest"), QStringLiteral("POReqNo"), QStringLiteral("POReqQty")});
        const QString result = d.GenerateSQL();
        if (!RecordKit::append(result, d.zReturnSQL,
                               RecordKit::reportAs(QStringLiteral(
                                   "[SysUploadDoc] Error Generating SQL DocDetails : "))))
            return false;
    }
    return true;
}

// Works as sud_WriteDocDetails does, on the payments in rQuery3; one refused row ends the upload,
// so a document never arrives with part of its payments.
bool sud_WriteDocPayments() {
    vtDocPayments::TDocPayments p;
    auto& rows = vData->rQuery3;
    for (rows.first(); !rows.eof(); rows.next()) {
        p.Prepare();
        p.zDocTable = QStringLiteral("DOC");
        vtDocPayments::copyFields(p, rows, QStringLiteral("DocPayments"));
        const QString result = p.GenerateSQL();
        if (!RecordKit::append(result, p.zReturnSQL,
                               RecordKit::reportAs(QStringLiteral(
                                   "[SysUploadDoc] Error Generating SQL DocPayments : "))))
            return false;
    }
    return true;
}

// Puts head office's balance for the current period over the branch's, or inserts it where the
// branch has none. Ledger rows posted only at the branch are not taken into account here, which is
// why SysPOSCSH recalculates after an upload even when the document was posted before.
bool sud_WriteDebBalance() {
    auto& row = vData->rQuery4;
    if (row.recordCount() == 0) {
        // Nothing to copy: the branch's row stays as it is rather than being zeroed or written
        // with blank keys.
        sg_WriteLog(QStringLiteral("[SysUploadDoc] No DEBBalance row at head office for [") +
                    g_account + QStringLiteral("] period ") + SqlValues::integer(sCurAP) +
                    QStringLiteral(": the branch balance row is not written"));
        return true;
    }
    row.first();
    const TableCopy::Columns& cols = balanceColumns();
    const QString table = QStringLiteral("DEBBalance");
    QStringList sets;
    // Starts after CO, Branch, DebtorType, Account and AP, at indexes 0 to 4, so an update leaves
    // them alone. Index 5 is DCurr, the first value to be set.
    for (qsizetype i = 5; i < cols.size(); ++i)
        sets << u'[' + cols[i].name + QStringLiteral("] = ") +
                    TableCopy::rowValue(row, cols[i], table);
    TableCopy::Insert ins{.table = table, .head = QStringLiteral("INSERT INTO DEBBalance ( ")};
    ins.list.cols = cols;
    // The update sets only the values, while the insert carries the five leading columns too,
    // since a new row needs its keys. Both are built now, and the statement itself picks one by
    // whether the row exists.
    CopyShapes::Upsert u{.exists = QStringLiteral("SELECT [RecID] FROM DEBBalance WITH (NOLOCK) "),
                         .where = balanceConditions(),
                         .update = QStringLiteral("UPDATE DEBBalance SET "),
                         .sets = sets.join(u','),
                         .insert = TableCopy::insertOf(ins, row)};
    // Joins the same batch as the document, so the balance changes only if the document is stored
    // with it.
    sg_AddSQL(CopyShapes::upsert(u));
    return true;
}

}  // namespace SysUploadDoc
