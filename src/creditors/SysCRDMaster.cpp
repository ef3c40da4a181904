#include "creditors/SysCRDMaster.h"

#include <stdexcept>

#include "creditors/vtCrdMaster.h"
#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/vtSysAudit.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysCRDMaster {

namespace {

const QString kTable = QStringLiteral("CRDMaster");

bool crdms_Found = false;
qint64 crdms_RecID = 0;
bool crdms_HasTxans = false;

// The account's rows on either side: company, creditor share branch and the trigger's account.
QStringList accountLines() {
    return {QStringLiteral(" WHERE [CO] = ") + quote(sCO),
            QStringLiteral("   AND [Branch] = ") + quote(sShareCRD),
            QStringLiteral("   AND [Account] = ") + quote(sTrigAccount)};
}

bool fail(const QString& message) {
    sErrorMsg = message;
    sg_WriteLog(message);
    return false;
}

bool crdms_GetSourceData() {
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->rQuery1,
        QStringList{QStringLiteral("SELECT * FROM CRDMaster WITH (NOLOCK) ")} + accountLines());
    if (r.failed()) return fail(QStringLiteral("SQL Error Reading CRDMaster : ") + r.message);
    if (r.state == TableCopy::Read::None) {
        sErrorMsg = QStringLiteral("[SysCRDMaster - crdms_GetSourceData] : Source Data NOT FOUND");
        return false;
    }
    vData->rQuery1.first();
    return true;
}

bool crdms_FindTargetData() {
    db::DbQuery& q = vData->vQuery1;
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, QStringList{QStringLiteral("SELECT [RecID], [Account], [Name], [BankAccNo], [Status] "),
                       QStringLiteral(" FROM CRDMaster WITH (NOLOCK)  ")} +
               accountLines());
    if (r.failed()) return fail(QStringLiteral("SQL Error Reading : CRDMaster\r") + r.message);
    if (r.state == TableCopy::Read::Rows) {
        q.first();
        crdms_RecID = TableCopy::integer(q, kTable, QStringLiteral("RecID"));
        crdms_Found = true;
    }
    return true;
}

bool crdms_Insert() {
    sg_ClearSQL(1);
    vtCrdMaster::TCRDMaster rec;
    rec.Prepare();
    rec.AssignFromRow(vData->rQuery1);
    const QString result = rec.GenerateSQL();
    if (result != QLatin1String("0"))
        return fail(QStringLiteral("Error writing to CRDMaster - ") + result);
    sg_AddSQL(rec.zReturnSQL);
    sAudFieldName = QStringLiteral("INSERT");
    sAudFieldDesc = QStringLiteral("INSERT NEW CREDITOR");
    if (!vtSysAudit::WriteSysAudit()) return false;
    const bool ok = sg_ExecSQL(1);  // the account and its audit row commit together
    sAudFieldName.clear();
    sAudFieldDesc.clear();
    return ok;
}

// The watched fields of an account: one audit row each when head office changed them.
struct Watched {
    const char* column;
    const char* fieldName;
    const char* fieldDesc;
};
constexpr Watched kWatched[] = {
    {.column = "Name", .fieldName = "NAME", .fieldDesc = "CREDITORS NAME"},
    {.column = "BankAccNo", .fieldName = "BANKACCNO", .fieldDesc = "BANK ACCOUNT NO."},
};

bool crdms_AuditChanges() {
    for (const Watched& w : kWatched) {
        const QString col = QString::fromLatin1(w.column);
        const QString was = TableCopy::text(vData->vQuery1, kTable, col);
        const QString now = TableCopy::text(vData->rQuery1, kTable, col);
        if (was == now) continue;  // exact: letter case and blanks count
        sAudFieldName = QString::fromLatin1(w.fieldName);
        sAudFieldDesc = QString::fromLatin1(w.fieldDesc);
        sAudOldText = was;
        sAudNewText = now;
        const bool ok = vtSysAudit::WriteSysAudit();
        sAudOldText.clear();
        sAudNewText.clear();
        if (!ok) return false;
    }
    return true;
}

bool crdms_Update() {
    sg_ClearSQL(1);
    QStringList sets;
    for (const TableCopy::Column& c : CRDMasterUpdateColumns())
        sets << u'[' + c.name + QStringLiteral("] = ") +
                    TableCopy::rowValue(vData->rQuery1, c, kTable);
    sg_AddSQL(QStringLiteral("UPDATE CRDMaster SET ") + sets.join(u',') +
              QStringLiteral(" WHERE [RecID] = ") + quote(QString::number(crdms_RecID)));
    if (!crdms_AuditChanges()) return false;
    return sg_ExecSQL(1);  // the update and its audit rows commit together
}

bool crdms_FindTxans() {
    crdms_HasTxans = false;
    db::DbQuery& q = vData->vLoadQuery1;
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, QStringList{QStringLiteral("SELECT [RecID] FROM CRDTxan WITH (NOLOCK)  ")} +
               accountLines());
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("SQL Error reading CRDTxan \r") + r.message);
        sErrorMsg =
            QStringLiteral("[SysCRDMaster - crdms_FindTxans] SQL Error reading CRDTxan \r") +
            r.message;
        return false;
    }
    crdms_HasTxans = r.state == TableCopy::Read::Rows;
    q.close();
    return true;
}

bool crdms_Delete() {
    sAudFieldName = QStringLiteral("DELETE");
    if (!crdms_FindTxans()) return false;
    sg_ClearSQL(1);
    if (crdms_HasTxans) {
        // Marked deleted already (a delete sent again): nothing more to mark or audit.
        if (TableCopy::text(vData->vQuery1, kTable, QStringLiteral("Status")) == QLatin1String("D"))
            return true;
        // An account with transactions stays, marked deleted.
        sg_AddSQL(QStringLiteral("UPDATE CRDMaster SET ") + QStringLiteral("[Status] = ") +
                  quote(QStringLiteral("D")) + QStringLiteral(" WHERE [RecID] = ") +
                  quote(QString::number(crdms_RecID)));
        sAudFieldDesc = QStringLiteral("MARK ACCOUNT AS DELETED");
    } else {
        sg_AddSQL(QStringLiteral("DELETE FROM CRDMaster ") + QStringLiteral(" WHERE [CO] = ") +
                  quote(sCO) + QStringLiteral(" AND [Branch] = ") + quote(sShareCRD) +
                  QStringLiteral(" AND [Account] = ") + quote(sTrigAccount));
        sAudFieldDesc = QStringLiteral("DELETE CREDITOR ACCOUNT");
    }
    if (!vtSysAudit::WriteSysAudit()) return false;
    return sg_ExecSQL(1);
}

bool crdms_Run() {
    if (!crdms_GetSourceData()) return false;
    // A branch that cannot be read is not a branch without the account.
    if (!crdms_FindTargetData()) return false;
    const db::DbQuery& hq = vData->rQuery1;
    sg_ClearAudit();
    sAudModCode = QStringLiteral("CRD");
    sAudFormCode = QStringLiteral("CRDMST");
    sAudAccount = sTrigAccount;
    sAudDescription1 = TableCopy::text(hq, kTable, QStringLiteral("Name"));
    sAudDTODate = TableCopy::text(hq, kTable, QStringLiteral("DTODate"));
    sAudDTOTime = TableCopy::text(hq, kTable, QStringLiteral("DTOTime"));
    sAudDTOUser = TableCopy::text(hq, kTable, QStringLiteral("DTOUser"));
    sAudDTOMacID = TableCopy::text(hq, kTable, QStringLiteral("DTOMacID"));
    if (sTrigTxTp != QLatin1String("CRDMSD")) return crdms_Found ? crdms_Update() : crdms_Insert();
    // A delete of an account the branch does not hold changes nothing.
    return crdms_RecID > 0 ? crdms_Delete() : true;
}

}  // namespace

const TableCopy::Columns& CRDMasterUpdateColumns() {
    static const TableCopy::Columns cols = [] {
        // The columns an update writes, in its order; kinds as the insert has them.
        static const TableCopy::Columns updated = TableCopy::columns(QStringLiteral(
            "Name BusAddress1 BusAddress2 BusAddress3 BusAddress4 BusPostCode "
            "PostAddress1 PostAddress2 PostAddress3 PostAddress4 PostCode Telephone "
            "Telephone2 Fax CellPhone EMail Contact BillToAccount CRLimit SuppAcc "
            "Currency Reason AccountType Category GroupCode PartialOrders MonthEnd Trade "
            "GLNo PayMthd Balance CommsMthd DeliveryBalance GRVCredPost GRVDocType "
            "GRVVATInd BankName BankBranchName BankBranchCode BankAccNo BankAccName "
            "Notepad CreateDate CreateTime CreateUser CreateMacID DTODate DTOTime "
            "DTOUser DTOMacID MainAccount PurCardRule VATNumber Status VATIndicator "
            "Category2 TermCode TermFromValue TermFromType TermFrom TermDiscount "
            "StockTakeDate Buyer CalMonth DCSupplier DestCO DestBranch DebAccount "
            "CRDselItems AllowReturns Version BCAdjFactor BCAdjFrom BCAdjTo BCPriceIncr "
            "Simplifier QuarloAccNo Exterm01 Exterm02 Exterm03 Exterm04 Exterm05 "
            "Exterm06 Exterm07 Exterm08 Exterm09 Exterm10 Exterm11 Exterm12 VorelanAccNo "
            "DefaultGP BankAuth BankUpdBy BankAuthBy Admin CrossOrder OrderMandatory "
            "GRVProcess GRVVATCalc BuyGroupAccNo BEE BEEScore BEEExpDate GRVAutoGLog "
            "CORegNo SimplifierSign SimplifierPerc HoldingAccount XPCVendorCode "
            "Consolidate Transporter OrderCalender DeliveryCalender AvgStkBulk "
            "AvgStkReplenish Buffer LeadTime MinimumFactor MaximumFactor SalesMonths "
            "BulkFormula ReplenishFormula PeriodDays Periods PeriodOrder "
            "PeriodAvgCalcInd"));
        TableCopy::Columns c;
        for (const TableCopy::Column& named : updated) {
            const QString& name = named.name;
            const TableCopy::Column* found = nullptr;
            for (const TableCopy::Column& col : vtCrdMaster::CRDMasterColumns())
                if (col.name == name) found = &col;
            if (!found) throw std::logic_error("CRDMaster has no column " + name.toStdString());
            TableCopy::Column col = *found;
            col.width = -1;  // an update writes head office's texts whole
            c.append(col);
        }
        return c;
    }();
    return cols;
}

bool crdms_Process() {
    crdms_Found = false;
    crdms_RecID = 0;
    crdms_HasTxans = false;
    return CopyShapes::runHeld(QStringLiteral("crdms_Process"),
                               {&vData->rQuery1, &vData->vQuery1, &vData->vLoadQuery1}, crdms_Run);
}

}  // namespace SysCRDMaster
