#pragma once

#include <QString>

#include "data/RecordKit.h"
#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"

// A creditor (supplier) account of the branch table CRDMaster.
namespace vtCrdMaster {

class TCRDMaster;
using Slot = RecordKit::FieldSlot<TCRDMaster>;

// The 132 fields and the columns they hold, in statement order, with the width a text is cut to.
const QVector<Slot>& CRDMasterSlots();
// The same as a column table (kind and width of each column).
const TableCopy::Columns& CRDMasterColumns();

// One CRDMaster row. Create, Prepare, assign the fields, GenerateSQL; on "0" the INSERT is in
// zReturnSQL for the caller's SQL buffer. The record never reads or runs anything itself.
class TCRDMaster {
  public:
    TCRDMaster() = default;
    virtual ~TCRDMaster() = default;

    // Every column field empty or 0 and zReturnSQL empty; no defaults.
    void Prepare();
    // Sets every column field from the column of the same name of the current row. Throws
    // db::EDatabaseError naming table and column when one is missing or does not convert.
    void AssignFromRow(const db::DbQuery& row);
    // "0", or the code of the last failing check, " - " and its message (nothing built then).
    // The blank stamps take their defaults either way.
    QString GenerateSQL();

    QString zErrorCode;
    QString zErrorMessage;
    QString zReturnSQL;

    QString zCO, zBranch, zAccount, zName, zBusAddress1, zBusAddress2, zBusAddress3, zBusAddress4,
        zBusPostCode, zPostAddress1, zPostAddress2, zPostAddress3, zPostAddress4, zPostCode,
        zTelephone, zTelephone2, zFax, zCellPhone, zEMail, zContact, zBillToAccount, zSuppAcc,
        zCurrency, zReason, zAccountType, zCategory, zGroupCode, zPartialOrders, zTrade, zGLNo,
        zPayMthd, zCommsMthd, zGRVCredPost, zGRVDocType, zGRVVATInd, zBankName, zBankBranchName,
        zBankBranchCode, zBankAccNo, zBankAccName, zNotepad, zCreateDate, zCreateTime, zCreateUser,
        zCreateMacID, zDTODate, zDTOTime, zDTOUser, zDTOMacID, zMainAccount, zPurCardRule,
        zVATNumber, zStatus, zVATIndicator, zCategory2, zTermCode, zTermFromType, zTermFrom,
        zStockTakeDate, zBuyer, zCalMonth, zDCSupplier, zDestCO, zDestBranch, zDebAccount,
        zCRDselItems, zAllowReturns, zVersion, zBCAdjFrom, zBCAdjTo, zBCPriceIncr, zSimplifier,
        zQuarloAccNo, zVorelanAccNo, zBankAuth, zBankUpdBy, zBankAuthBy, zAdmin, zCrossOrder,
        zOrderMandatory, zGRVProcess, zGRVVATCalc, zBuyGroupAccNo, zBEE, zBEEScore, zBEEExpDate,
        zGRVAutoGLog, zCORegNo, zSimplifierSign, zHoldingAccount, zXPCVendorCode, zConsolidate,
        zOrderCalender, zDeliveryCalender, zBulkFormula, zReplenishFormula, zPeriodAvgCalcInd,
        zBankAccType, zOrdersEMail, zTransporter, zContraDEBAccount;
    double zCRLimit = 0, zMonthEnd = 0, zBalance = 0, zDeliveryBalance = 0, zTermFromValue = 0,
           zTermDiscount = 0, zBCAdjFactor = 0, zDefaultGP = 0, zSimplifierPerc = 0;
    int zExterm01 = 0, zExterm02 = 0, zExterm03 = 0, zExterm04 = 0, zExterm05 = 0, zExterm06 = 0,
        zExterm07 = 0, zExterm08 = 0, zExterm09 = 0, zExterm10 = 0, zExterm11 = 0, zExterm12 = 0,
        zAvgStkBulk = 0, zAvgStkReplenish = 0, zBuffer = 0, zLeadTime = 0, zMinimumFactor = 0,
        zMaximumFactor = 0, zSalesMonths = 0, zPeriodDays = 0, zPeriods = 0, zPeriodOrder = 0;

  private:
    void ClearFields();
    bool Validate(RecordKit::Checks& checks);
    void BuildSQL();
    QString BuildInsertSQL() const;
};

}  // namespace vtCrdMaster
