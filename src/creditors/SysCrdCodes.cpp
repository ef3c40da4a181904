#include "creditors/SysCrdCodes.h"

#include "creditors/SysCrdRebates.h"
#include "data/CopyShapes.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

using namespace SysVoz;
using SqlValues::quote;
using SysCrdRebates::crdrb_ErrorMsg;

namespace {

// One code table as its copy reads, deletes and writes it.
struct CodeTable {
    QString select;      // "SELECT * FROM CRDCATEGORY "
    QString where;       // " WHERE CO = ", the company follows
    QString deleteHead;  // "DELETE FROM CRDCategory "
    TableCopy::Insert insert;
    QString readErrorLog;  // followed by the database's message
};

TableCopy::Insert codeInsert(const QString& table, const QString& written,
                             const TableCopy::Kinds& kinds = {}) {
    return {.table = table,
            .head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( "),
            .list = TableCopy::columnList(written, kinds)};
}

QString prefix() { return u'[' + sTrigTxTp + QStringLiteral("] - "); }

// Head office is read first; the company's branch rows are replaced only when it holds rows,
// the delete and the inserts in one batch, so a failure leaves the branch as it was.
// *empty is set when head office holds no rows of the company.
bool copyCodes(const CodeTable& t, const std::function<void(const QString&)>& readFailed,
               const std::function<void()>& notFound, bool* empty) {
    const QString where = t.where + quote(sCO);
    return CopyShapes::copyCompanyTable({.insert = t.insert,
                                         .read = {t.select, where},
                                         .deleteSql = t.deleteHead + where,
                                         .readFailed = readFailed,
                                         .notFound =
                                             [&] {
                                                 *empty = true;
                                                 notFound();
                                             },
                                         .batchFailed = [] {}});
}

// The four tables whose empty source leaves the branch as it is and counts as done; a read
// error fails the row (the dispatcher words the failure).
bool copyCodeTable(const CodeTable& t) {
    bool empty = false;
    const bool ok = copyCodes(
        t,
        [&](const QString& dbMessage) {
            sErrorMsg = (t.readErrorLog + dbMessage).left(200);
            sg_WriteLog(t.readErrorLog + dbMessage);
        },
        [] { sg_WriteLog(prefix() + QStringLiteral("Source Data not Found : ") + sTrigStockCode); },
        &empty);
    return ok || empty;
}

const CodeTable& categories() {
    static const CodeTable t{
        QStringLiteral("SELECT * FROM CRDCATEGORY "), QStringLiteral(" WHERE CO = "),
        QStringLiteral("DELETE FROM CRDCategory "),
        codeInsert(QStringLiteral("CRDCategory"),
                   QStringLiteral("[CO], [Category], [Description], [DTODate], [DTOTime], "
                                  "[DTOUser], [DTOMacID]")),
        QStringLiteral("SQL Error Reading Source Table : CRDCATEGORY : ")};
    return t;
}

const CodeTable& groups() {
    static const CodeTable t{
        QStringLiteral("SELECT * FROM CRDGROUPS "), QStringLiteral(" WHERE CO = "),
        QStringLiteral("DELETE FROM CRDGROUPS "),
        codeInsert(QStringLiteral("CRDGroups"),
                   QStringLiteral("CO, GroupCode, Description, SAPCode, DTODate, DTOTime, "
                                  "DTOUser, DTOMacID")),
        QStringLiteral("SQL Error Reading Source Table : CRDGROUPS: ")};
    return t;
}

const CodeTable& claimReasons() {
    static const CodeTable t{
        QStringLiteral("SELECT * FROM CRDClaimRsn "), QStringLiteral(" WHERE [CO] = "),
        QStringLiteral("DELETE FROM CRDClaimRsn "),
        codeInsert(QStringLiteral("CRDClaimRsn"),
                   QStringLiteral("[CO], [ClaimCode], [Description], [ShortName], "
                                  "[UpdateStockValue], [UpdateRebate], [GLAcNo], "
                                  "[PriceDifference], [DTODate], [DTOTime], [DTOUser], "
                                  "[DTOMacID], [OtherIncome], [SettlementDisc], [TallyClaim], "
                                  "[GLSubAccNo]"),
                   {.integers = {QStringLiteral("GLSubAccNo")}}),
        QStringLiteral("SQL Error Reading Source Table : CRDClaimRsn : ")};
    return t;
}

const CodeTable& rebateCodes() {
    static const CodeTable t{
        QStringLiteral("SELECT * FROM CRDREBATECODE "), QStringLiteral(" WHERE CO = "),
        QStringLiteral("DELETE FROM CRDREBATECODE "),
        codeInsert(QStringLiteral("CRDREBATECODE"),
                   QStringLiteral("CO, REBATECODE, DESCRIPTION, SHORTNAME, REBATETYPE, "
                                  "CLAIMCODE, GLACNO, DTODATE, DTOTIME, DTOUSER, DTOMACID, "
                                  "SAPGLACC")),
        QString()};
    return t;
}

const CodeTable& statementReasons() {
    static const CodeTable t{
        QStringLiteral("SELECT * FROM CRDSTMTRSN "), QStringLiteral(" WHERE CO = "),
        QStringLiteral("DELETE FROM CRDSTMTRSN "),
        codeInsert(QStringLiteral("CRDSTMTRSN"),
                   QStringLiteral("CO, RECONCODE, DESCRIPTION, DTODATE, DTOTIME, DTOUSER, "
                                  "DTOMACID")),
        QStringLiteral("SQL Error Reading Source Table : CRDSTMTRSN : ")};
    return t;
}

}  // namespace

namespace SysCrdCategory {
bool crdca_Process() { return copyCodeTable(categories()); }
}  // namespace SysCrdCategory

namespace SysCrdGroups {
bool crdgrp_Process() { return copyCodeTable(groups()); }
}  // namespace SysCrdGroups

namespace SysCrdClaimRsn {
bool crdct_Process() { return copyCodeTable(claimReasons()); }
}  // namespace SysCrdClaimRsn

namespace SysCrdRebateCode {

// The rebate codes treat a missing or unreadable source as a failure, worded in crdrb_ErrorMsg.
bool crdrb_Process() {
    crdrb_ErrorMsg.clear();
    bool empty = false;
    const bool ok = copyCodes(
        rebateCodes(),
        [](const QString&) {
            crdrb_ErrorMsg = (QStringLiteral("SQL Error reading CRDRebateCode :[") + sCO +
                              QStringLiteral("] - ") + sTrigStockCode)
                                 .left(200);
            sg_WriteLog(QStringLiteral("SQL Error Reading CRDREBATECODE : ") + sTrigStockCode);
        },
        [] {
            crdrb_ErrorMsg = QStringLiteral("Source Rebate Not Found : [") + sCO +
                             QStringLiteral("] - ") + sTrigStockCode;
            sg_WriteLog(prefix() + QStringLiteral("Source Rebate Data not Found : ") +
                        sTrigStockCode);
        },
        &empty);
    // A refused batch is written back with the batch's own message, never with no reason.
    if (!ok && crdrb_ErrorMsg.isEmpty()) crdrb_ErrorMsg = sErrorMsg;
    return ok;
}

}  // namespace SysCrdRebateCode

namespace SysCrdStmtRsn {
bool crdsr_Process() { return copyCodeTable(statementReasons()); }
}  // namespace SysCrdStmtRsn
