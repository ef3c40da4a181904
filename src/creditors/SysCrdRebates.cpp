/*
 * Copies creditor rebate agreements from head office in two ways. crdxa_Process replaces a whole
 * agreement, the header and the five tables below it, in one batch, and refuses when head office
 * has no header. crdrs_Process works on the scale table alone: it pairs head-office and branch
 * rows by sequence number and collects updates and inserts, or deletes for the removal code. Both
 * take their keys from the trigger values in SysVoz and read into the shared queries of vData.
 */
#include "creditors/SysCrdRebates.h"

#include <QHash>

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysCrdRebates {

// Filled by crdrb_Process, the rebate code copy, which clears it at its start. The agreement copy
// below reports through sErrorMsg instead.
QString crdrb_ErrorMsg;

namespace {

TableCopy::Insert rebateInsert(const QString& table, const QString& written,
                               const TableCopy::Kinds& kinds = {}) {
    // The one table argument feeds both .table and the statement head, so the two cannot differ.
    // For CRDRebateBrch the statement starts "INSERT INTO CRDRebateBrch ( ", and valuesHead
    // supplies the text between the columns and the values.
    return {.table = table,
            .head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( "),
            .list = TableCopy::columnList(written, kinds),
            .valuesHead = QStringLiteral(" ) ValueS ( ")};
}

// The rate and value columns of the agreement's tables, written as numbers.
QStringList rates(std::initializer_list<const char*> more = {}) {
    // The two common columns come first and the caller's extras follow: rates({"MinimumQty"})
    // gives RebatePerc, RebateValue, MinimumQty.
    QStringList r{QStringLiteral("RebatePerc"), QStringLiteral("RebateValue")};
    for (const char* m : more) r << QString::fromLatin1(m);
    return r;
}

// One of the five tables below the header, read after it.
CopyShapes::Source part(db::DbQuery& q, const QString& table, const QStringList& key,
                        TableCopy::Insert insert) {
    // The key lines go between the SELECT and the ORDER BY, so each must be a complete condition
    // with its own leading space. The callback copies the table name because it runs after this
    // function has returned, when the caller's temporary string may be gone.
    return {.query = &q,
            .lines = QStringList{QStringLiteral("SELECT * From ") + table + u' '} + key +
                     QStringList{QStringLiteral(" ORDER BY [RecID]")},
            .insert = std::move(insert),
            .readFailed = [table](const QString&) {
                const QString text = QStringLiteral("VEZO ERROR - Reading ") + table +
                                     QStringLiteral(" : \rAccount : ") + sTrigAccount +
                                     QStringLiteral(" - Rebate No.: ") + sTrigDocNo;
                // The log gets the whole text; only sErrorMsg is cut to 200 characters.
                sg_WriteLog(text);
                // The row is written back with the reason, not with an empty message.
                sErrorMsg = text.left(200);
            }};
}

}  // namespace

// Makes one CopyShapes::replace call with six deletes and six sources and returns its result. The
// rebate number comes from sTrigDocNo.
bool crdxa_Process() {
    // A text left by an earlier trigger row must not be reported as this row's reason.
    sErrorMsg.clear();
    const QString co = QStringLiteral(" WHERE [CO] = ") + quote(sCO);
    const QString account = QStringLiteral(" AND [Account] = ") + quote(sTrigAccount);
    const QString number = QStringLiteral(" AND [RebateNo] =  ") + quote(sTrigDocNo);
    const QString delCo = QStringLiteral(" WHERE [CO] =     ") + quote(sCO);

    // The details are deleted by company, account and number, the four tables after them by
    // company and number only. Their reads below use the same keys, so a changed condition has to
    // be changed in both places.
    CopyShapes::Copy copy{
        .holder = QStringLiteral("crdxa_Process"),
        .deletes = {QStringLiteral("DELETE From CRDRebateMst ") + delCo + account + number,
                    QStringLiteral("DELETE From CRDRebateDet ") + co + account + number,
                    QStringLiteral("DELETE From CRDRebateBrch ") + co + number,
                    QStringLiteral("DELETE From CRDRebateDept ") + co + number,
                    QStringLiteral("DELETE From CRDRebateProd ") + co + number,
                    QStringLiteral("DELETE From CRDRebateScale ") + co + number}};
    // The header has to stay the first source, because the judge takes the first count as the
    // header's. Each source reads into its own query, so all six results can be held at once.
    copy.sources = {
        {.query = &vData->rQuery1,
         .lines = {QStringLiteral("SELECT * From CRDRebateMst "), co, account,
                   QStringLiteral(" AND [SubAccount] = ") + quote(sTrigSubAccount), number},
         .insert = rebateInsert(
             QStringLiteral("CRDRebateMst"),
             QStringLiteral("CO, Account, SubAccount, RebateNo, Description, FromDate, ToDate, "
                            "STATUS, DTODate, DTOTime, DTOUser, DTOMacID")),
         .firstRowOnly = true,
         .readFailed =
             [](const QString& dbMessage) {
                 const QString text =
                     QStringLiteral("SQL Error Source Reading CRDRebateMst : \r") + dbMessage;
                 sg_WriteLog(text);
                 sErrorMsg = text.left(200);
             }},
        part(vData->rQuery2, QStringLiteral("CRDRebateDet"), {co, account, number},
             rebateInsert(
                 QStringLiteral("CRDRebateDet"),
                 QStringLiteral("[CO], [Account], [SubAccount], [RebateNo], [SeqNo], [FromDate], "
                                "[ToDate], [RebateCode], [Description], [RebatePerc], "
                                "[RebateValue], [ValueType], [RebateType], [Costed], "
                                "[ClaimMethod], [ClaimFreq], [ApplyDiscount], [Settlement], "
                                "[ProfitCalc], [Product], [Department], [DTODate], [DTOTime], "
                                "[DTOUser], [DTOMacID], [InterCompex], [Ranged], [BCUse], "
                                "[CostedTORebate], [BuyGroupAcc], [Variant]"),
                 {.integers = {QStringLiteral("RebateNo"), QStringLiteral("SeqNo")},
                  .reals = rates()})),
        part(vData->rQuery3, QStringLiteral("CRDRebateBrch"), {co, number},
             rebateInsert(QStringLiteral("CRDRebateBrch"),
                          QStringLiteral("[CO], [RebateNo], [SeqNo], [Branch], [DTODate], "
                                         "[DTOTime], [DTOUser], [DTOMacID], [RebateCode], "
                                         "[InterCompex], [Account]"))),
        part(vData->rQuery4, QStringLiteral("CRDRebateProd"), {co, number},
             rebateInsert(QStringLiteral("CRDRebateProd"),
                          QStringLiteral("[CO], [RebateNo], [SeqNo], [StockCode], [LinkCode], "
                                         "[Description], [RebatePerc], [RebateValue], "
                                         "[ValueType], [MinimumQty], [DTODate], [DTOTime], "
                                         "[DTOUser], [DTOMacID], [Units], [Account]"),
                          {.integers = {QStringLiteral("Units")}, .reals = rates({"MinimumQty"})})),
        part(vData->rQuery5, QStringLiteral("CRDRebateDept"), {co, number},
             rebateInsert(QStringLiteral("CRDRebateDept"),
                          QStringLiteral("[CO], [RebateNo], [SeqNo], [DeptCode], [Description], "
                                         "[RebatePerc], [RebateValue], [ValueType], [DTODate], "
                                         "[DTOTime], [DTOUser], [DTOMacID], [Account]"),
                          {.reals = rates()})),
        part(vData->rQuery6, QStringLiteral("CRDRebateScale"),
             {co, QStringLiteral(" AND [RebateNo] = ") + quote(sTrigDocNo)},
             rebateInsert(QStringLiteral("CRDRebateScale"),
                          QStringLiteral("[CO], [RebateNo], [SeqNo], [FromAmount], [ToValue], "
                                         "[RebatePerc], [RebateValue], [ValueType], [DTODate], "
                                         "[DTOTime], [DTOUser], [DTOMacID], [Account]"),
                          {.reals = rates({"FromAmount", "ToValue"})}))};
    // Without its header at head office the agreement is left as the branch has it.
    copy.judge = [](const QVector<int>& rows) {
        // Only the header count decides. Counts of 1, 0, 0, 0, 0, 0 still mean Copy, since an
        // agreement may have no rows in the lower tables.
        if (rows.first() > 0) return CopyShapes::Verdict::Copy;
        sErrorMsg =
            (QStringLiteral("SysCrdRebates(SysCrdRebates): Source Rebate Header NOT FOUND : [") +
             sCO + QStringLiteral("] - ") + sTrigAccount + u'-' + sTrigSubAccount + u'-' +
             sTrigDocNo)
                .left(200);
        sg_WriteLog(sErrorMsg);
        // DeleteOnly would let the six deletes run and take the agreement away from the branch;
        // Refuse keeps it.
        return CopyShapes::Verdict::Refuse;
    };
    return CopyShapes::replace(copy);
}

}  // namespace SysCrdRebates

namespace SysCRDRebateScales {

namespace {

// CO and RebateNo are left out because the branch row was selected by them and already holds both.
// The list is built on the first call and reused after that.
const TableCopy::Columns& updateColumns() {
    static const TableCopy::Columns c = TableCopy::columns(
        QStringLiteral("[SeqNo], [FromAmount], [TOVALUE], [REBATEPERC], [REBATEVALUE], "
                       "[VALUETYPE], [DTODATE], [DTOTIME], [DTOUSER], [DTOMACID], [Account]"),
        {.integers = {QStringLiteral("SeqNo")},
         .reals = {QStringLiteral("FromAmount"), QStringLiteral("TOVALUE"),
                   QStringLiteral("REBATEPERC"), QStringLiteral("REBATEVALUE")}});
    return c;
}

// Unlike the update, a new row needs CO and RebateNo as well. The columns are the same as those
// crdxa_Process writes to this table, so a scale row is filled alike by either trigger.
const TableCopy::Insert& scaleInsert() {
    static const TableCopy::Insert i{
        .table = QStringLiteral("CRDRebateScale"),
        .head = QStringLiteral("INSERT INTO CRDRebateScale ( "),
        .list = TableCopy::columnList(
            QStringLiteral("[CO], [RebateNo], [SeqNo], [FromAmount], [ToValue], [RebatePerc], "
                           "[RebateValue], [ValueType], [DTODate], [DTOTime], [DTOUser], "
                           "[DTOMacID], [Account]"),
            {.reals = {QStringLiteral("FromAmount"), QStringLiteral("ToValue"),
                       QStringLiteral("RebatePerc"), QStringLiteral("RebateValue")}}),
        .valuesHead = QStringLiteral(" ) ValueS ( ")};
    return i;
}

// Gives the key that pairs the two sides. Head-office and branch rows both pass through this
// conversion, so equal sequence numbers give equal strings.
QString seqOf(const db::DbQuery& row) {
    return SqlValues::integer(
        TableCopy::integer(row, QStringLiteral("CRDRebateScale"), QStringLiteral("SeqNo")));
}

}  // namespace

// Reads the number's scale rows at head office and at the branch, indexes the branch rows by
// sequence number, then builds the statements from the differences and runs them together. Rows
// that match are updated in place and keep their RecID.
bool crdrs_Process() {
    // The hold lasts until the method returns, early exits included, since both query results are
    // still walked after the reads.
    WorkQueries::Hold hold(QStringLiteral("crdrs_Process"), {&vData->rQuery1, &vData->vQuery1});
    // This trigger carries the rebate number in sTrigText1, not in sTrigDocNo as the agreement
    // trigger does.
    const QString number = quote(sTrigText1);
    const TableCopy::ReadResult hq =
        TableCopy::readRows(vData->rQuery1, {QStringLiteral("SELECT * FROM CRDRebateScale "),
                                             QStringLiteral(" WHERE [CO]       = ") + quote(sCO),
                                             QStringLiteral(" AND [RebateNo] = ") + number});
    const QString notFound =
        u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") + sTrigStockCode;
    if (hq.failed()) {
        // A failed read is no "not found": the row fails and the branch keeps its scale.
        sg_WriteLog(QStringLiteral("SQL Error Reading Source Table : CRDRebateScale : ") +
                    hq.message);
        sg_WriteLog(notFound);
        return false;
    }
    // Head office holding none of the number's rows is, for the removal code, the same as holding
    // none of the branch's sequence numbers: every branch row of the number goes.
    if (hq.state == TableCopy::Read::None && sTrigTxTp != QLatin1String("CRDRSD")) {
        sg_WriteLog(notFound);
        // Nothing to copy counts as done here and leaves the branch's scale alone, whereas
        // crdxa_Process fails its row when the header is missing.
        return true;
    }
    const TableCopy::ReadResult branch =
        TableCopy::readRows(vData->vQuery1, {QStringLiteral("SELECT * From CRDRebateScale "),
                                             QStringLiteral(" WHERE [CO] = ") + quote(sCO),
                                             QStringLiteral(" AND [RebateNo] = ") + number,
                                             QStringLiteral(" ORDER BY [RecID]")});
    // An unreadable branch must not pass for an empty one: every head-office row would then look
    // new and be inserted beside the row already there.
    if (branch.failed()) {
        sg_WriteLog(QStringLiteral("SQL Error Reading Target Table: CRDRebateScale\r") +
                    branch.message);
        return false;
    }
    // The branch row of each sequence number: the first by record number.
    QHash<QString, qint64> branchRows;
    // The read is ordered by RecID and the first row met is kept. If RecID 11 and 15 both carry
    // sequence number 2, the entry for 2 stays 11.
    for (vData->vQuery1.first(); !vData->vQuery1.eof(); vData->vQuery1.next()) {
        const QString seq = seqOf(vData->vQuery1);
        if (!branchRows.contains(seq))
            branchRows.insert(seq, vData->vQuery1.fieldByName(QStringLiteral("RecID")).asInteger());
    }
    QStringList statements;
    db::DbQuery& rows = vData->rQuery1;
    if (sTrigTxTp == QLatin1String("CRDRSD")) {
        QSet<QString> held;
        // With 1 and 3 at head office and 1, 2 and 3 at the branch, only 2 is missing from held
        // and gets a delete. When head office has no rows, held stays empty and each indexed row
        // gets one.
        for (rows.first(); !rows.eof(); rows.next()) held.insert(seqOf(rows));
        // A QHash has no fixed order, which does no harm because each delete names its own RecID.
        for (auto it = branchRows.cbegin(); it != branchRows.cend(); ++it)
            if (!held.contains(it.key()))
                statements << QStringLiteral("DELETE FROM CRDRebateScale ") +
                                  QStringLiteral(" WHERE [RecID] = ") +
                                  quote(QString::number(it.value()));
    } else {
        // Branch rows that head office lacks are not touched on this path. With 1, 2 and 4 at head
        // office and 1, 2 and 3 at the branch, 1 and 2 are updated, 4 is inserted and 3 stays
        // until the removal code comes.
        for (rows.first(); !rows.eof(); rows.next()) {
            const auto found = branchRows.constFind(seqOf(rows));
            if (found == branchRows.cend())
                statements << TableCopy::insertOf(scaleInsert(), rows);
            else
                statements << QStringLiteral("UPDATE CRDRebateScale SET  ") +
                                  TableCopy::setsOf(updateColumns(), rows,
                                                    QStringLiteral("CRDRebateScale")) +
                                  QStringLiteral(" WHERE [RecID] = ") +
                                  quote(QString::number(*found));
        }
    }
    // Nothing has been written up to this point; the collected statements go out as one batch. The
    // list can be empty, as when the removal code finds every branch sequence number still at head
    // office.
    return CopyShapes::runBatch(statements);
}

}  // namespace SysCRDRebateScales
