#pragma once

#include <QString>

#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"

// A debtor account of the branch table DEBMaster, and the column table of that table.
namespace DebCopy {
class Checks;
}

namespace vtDebMaster {

// The 143 columns the insert writes, in statement order: kind and the width a text is cut to.
const TableCopy::Columns& DEBMasterColumns();

// One DEBMaster row. Create, Prepare, assign the fields, GenerateSQL; on "0" the INSERT is in
// zReturnSQL for the caller's SQL buffer. The record never runs its statement.
class TDebMaster {
  public:
    TDebMaster() = default;
    virtual ~TDebMaster() = default;

    // Every column field empty or 0, zReturnSQL empty, then zBEESInd "N".
    void Prepare();
    void ClearFields();
    // Sets every column field from the column of the same name of the current row. Throws
    // db::EDatabaseError naming table and column when one is missing or does not convert.
    void AssignFromRow(const db::DbQuery& row);
    // "0", or the code of the last failing check, " - " and its message (nothing built then).
    QString GenerateSQL();

    QString zErrorCode;
    QString zErrorMessage;
    QString zReturnSQL;

    QString zCO, zBranch, zAccount, zDebtorType, zName, zTradeName, zBusAddress1, zBusAddress2,
        zBusAddress3, zBusAddress4, zBusPostCode, zPostAddress1, zPostAddress2, zPostAddress3,
        zPostAddress4, zPostCode, zTelephone2, zFax, zEmail, zCellPhone, zIdNo, zContact,
        zAccountType, zSaleType, zVATIndicator, zInterest, zStatus, zMainAccount, zReason,
        zLimitChk, zTermCode, zArea, zRegion, zRoute, zSalesrep, zCategory2, zPriceCat, zAllowPromo,
        zSellPlusPromo, zSellMinusPromo, zDeptPrice, zLastPrice, zAltCode, zCgsExpDT, zCGSFile,
        zCreateDate, zCreateTime, zCreateUser, zCreateMacID, zDTODate, zDTOTime, zDTOUser,
        zDTOMacID, zNotepad, zTelephone, zVATNumber, zGroupType, zPayMthd, zCurrency, zCategory,
        zGroupCode, zPartialOrders, zBankName, zBankBranchName, zBankBranchCode, zBankAccNo,
        zBankAccName, zCommsMthd, zInhouse, zVIP, zTermFromType, zTermFrom, zDefBranch, zWebsite,
        zDestCO, zDestBranch, zCRDAccount, zInterComp, zVersion, zConsolidate, zItemPrice, zCrmCode,
        zMailInd, zVendorNo, zCGSLimGranted, zCORegNo, zDebDeal, zSMSInd, zBlockReturns, zECommInd,
        zStokvelInd, zDistribution, zLongitude, zLatitude, zGrading, zTempCRLimitDate, zCRMAccNo,
        zLicenseType, zLicenseNo, zLicenseDescription, zLicenseExpDate, zLicenseExpAction,
        zECommPswd, zStmtFreq, zPreAuthInd, zCostPlusCode, zCityCode, zBPNumber, zInterCompany,
        zICCompanyCode, zICBranchCode, zICCrdAccount, zContraCRDAccount, zCustOrderNo,
        zHasEmptiesLoan, zPickupAllowed, zBEESInd, zBEESAccountId, zChannel, zDeliveryScheduleId,
        zReasonCode, zLegalName, zVorelan_API_Client, zVorelan_API_ShopCode, zVorelan_API_CO,
        zVorelan_API_Branch;
    double zCreditLimit = 0, zBalance = 0, zCostPlus = 0, zCostPlusF = 0, zSellPlus = 0,
           zSellMinus = 0, zCgsLimit = 0, zBankCheqLimit = 0, zTermDiscount = 0, zPDCs = 0,
           zRentalIncl = 0, zTempCRLimit = 0, zTravelDistance = 0;
    qint64 zTermFromValue = 0, zMonthEnd = 0, zStokvelPswd = 0, zStmtFreqDOW = 0;

  private:
    void Validate(DebCopy::Checks& checks);
    void BuildSQL();
    QString BuildInsertSQL() const;
};

}  // namespace vtDebMaster
