#pragma once

#include <QString>
#include <QStringList>

#include "data/TableCopy.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "records/DocRecords.h"

// One document header row (DOCHeader, ORDHeader or TempHeader): the head of a point-of-sale or
// payment document with its customer, totals, tenders and aged balances.
namespace vtDocHeader {

// The 133 columns in statement order.
const TableCopy::Columns& DocHeaderColumns();

// Create on the branch connection; per row: Prepare, set the fields, GenerateSQL; on "0" the
// INSERT is in zReturnSQL for the caller's SQL buffer.
class TDocHeader : public DocRecords::Document<TDocHeader> {
  public:
    // The fields and their columns, in statement order; the tables the codes name.
    static const QVector<Slot>& fieldSlots();
    static const DocRecords::TableCodes& tables();

    explicit TDocHeader(db::DbConnection* xDatabase);
    virtual ~TDocHeader() = default;

    void Prepare();
    // "0", or the code of the first failing check, " - " and its message. A "DOC" row that the
    // branch already holds (same company, source branch, type and number) is refused with "98".
    QString GenerateSQL();

    db::DbConnection* zDatabase = nullptr;
    db::DbQuery zQuery;

    QString zCheckDups;
    // The branch and account of the copy that the caller's batch deletes before this insert:
    // a row under them is that copy, not a duplicate. Empty: every matching row counts.
    QString zReplacedBranch, zReplacedAccount;

    QString zCO, zBranch, zTxTp, zTillNo, zDocNo, zAccount, zTranDate, zTranTime, zName, zAddress1,
        zAddress2, zAddress3, zAddress4, zContact, zTelephone, zFax, zVATNumber, zSalesRep,
        zReference, zBaseType, zBaseRef, zVATIndicator, zWH, zPaymentDate, zDetails, zNotes,
        zDeliveryMethod, zDeliveryDate, zDispatch, zDTODate, zDTOTime, zDTOUser, zDTOMacID,
        zCashUpDate, zCashUpTime, zUField1, zUField2, zUField3, zUField4, zUnAllocated,
        zReturnInvoice, zRefInv, zOrderBy, zPurchaseOrder, zStatus, zSBO_TimeStamp,
        zDeliveryAddress1, zDeliveryAddress2, zDeliveryAddress3, zDeliveryAddress4, zEODDate,
        zSupervisor, zSAPDocNo, zServerStatus, zServerDate, zServerTime, zDrCr, zVersion, zScanUser,
        zScanDate, zScanTime, zSourceBranch, zInUse, zCellPhone, zDispatchBranch, zOnlineAccount,
        zLicenseNo, zLicenseExpDate, zCashierID, zExportDoc, zCCYSale, zRegNo, zInUsePick,
        zDocOrigin, zDocOriginRef;
    double zDocDiscount = 0, zTotalVAT = 0, zTotalExcl = 0, zTotalIncl = 0, zTotalTaxable = 0,
           zTotalExempt = 0, zTotalCostExcl = 0, zTotalCostIncl = 0, zProfit = 0, zCash = 0,
           zCheques = 0, zCreditCards = 0, zVouchers = 0, zTransfers = 0, zTenderAmount1 = 0,
           zTenderAmount2 = 0, zTenderAmount3 = 0, zTenderAmount4 = 0, zTendered = 0,
           zTenderChange = 0, zRoundingDown = 0, zRoundingUp = 0, zDeposit = 0, zPaid = 0,
           zBalance = 0, zDCurr = 0, zD030 = 0, zD060 = 0, zD090 = 0, zD120 = 0, zD150 = 0,
           zD180 = 0, zDOver = 0, zTotalLineDisc = 0, zTotalRebAmnt = 0, zWeight = 0, zCases = 0,
           zPallets = 0, zDimensions = 0, zTotalDiscount = 0, zFinalTotal = 0, zManProfit = 0,
           zManDiscount = 0, zManVAT = 0, zManTotal = 0, zDocDiscVAT = 0, zDropSafe = 0,
           zWallets = 0, zTransport = 0, zQueltDiscExcl = 0, zQueltDiscIncl = 0, zQueltDiscVAT = 0;
    int zAP = 0, zCashUpNumber = 0, zTermDays = 0, zPrintCount = 0, zDetailLines = 0,
        zLoyaltyPnts = 0;

  private:
    void ClearFields();
    bool Validate();
    bool CheckDuplicate();
};

// Fills the column fields from the current row of a read of the table, but the named columns,
// which keep their Prepare values. A column the row lacks, or a value that will not convert,
// throws naming the table and column.
void copyFields(TDocHeader& rec, const db::DbQuery& row, const QString& table,
                const QStringList& kept = {});

}  // namespace vtDocHeader
