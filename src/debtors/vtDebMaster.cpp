/*
 * Turns one DEBMaster row into the text of an INSERT statement, without touching the database. A
 * single list of slots ties each column to its width and its member, and clearing, loading, naming
 * the columns and writing the values all walk that list. The expected order is Prepare,
 * AssignFromRow, GenerateSQL; the caller then takes the statement from zReturnSQL if the result
 * reports success. GenerateSQL checks the record first and builds nothing when a check fails.
 */
#include "debtors/vtDebMaster.h"

#include "data/RecordKit.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "records/DebCopy.h"

namespace vtDebMaster {

namespace {

// Passed with each row that is loaded, to say which table its columns belong to.
const QString kTable = QStringLiteral("DEBMaster");
using Slot = RecordKit::FieldSlot<TDebMaster>;

// The order here is the order of both columns and values in the INSERT, so one entry adds a column
// everywhere at once. The number is the width a text is cut to: a Name of 60 characters keeps its
// first 50. Notepad has -1 and is not cut. Entries without a number use the slot form that takes
// no width. RecID has no slot, so the INSERT does not name it. The list is built once, at the
// first use.
const QVector<Slot>& fieldSlots() {
    static const QVector<Slot> s = {
        {"CO", 10, &TDebMaster::zCO},
        {"Branch", 10, &TDebMaster::zBranch},
        {"Account", 10, &TDebMaster::zAccount},
        {"DebtorType", 1, &TDebMaster::zDebtorType},
        {"Name", 50, &TDebMaster::zName},
        {"TradeName", 50, &TDebMaster::zTradeName},
        {"BusAddress1", 40, &TDebMaster::zBusAddress1},
        {"BusAddress2", 40, &TDebMaster::zBusAddress2},
        {"BusAddress3", 40, &TDebMaster::zBusAddress3},
        {"BusAddress4", 40, &TDebMaster::zBusAddress4},
        {"BusPostCode", 6, &TDebMaster::zBusPostCode},
        {"PostAddress1", 40, &TDebMaster::zPostAddress1},
        {"PostAddress2", 40, &TDebMaster::zPostAddress2},
        {"PostAddress3", 40, &TDebMaster::zPostAddress3},
        {"PostAddress4", 40, &TDebMaster::zPostAddress4},
        {"PostCode", 6, &TDebMaster::zPostCode},
        {"Telephone2", 40, &TDebMaster::zTelephone2},
        {"Fax", 20, &TDebMaster::zFax},
        {"Email", 70, &TDebMaster::zEmail},
        {"CellPhone", 20, &TDebMaster::zCellPhone},
        {"IdNo", 20, &TDebMaster::zIdNo},
        {"Contact", 30, &TDebMaster::zContact},
        {"AccountType", 2, &TDebMaster::zAccountType},
        {"SaleType", 1, &TDebMaster::zSaleType},
        {"VATIndicator", 1, &TDebMaster::zVATIndicator},
        {"Interest", 1, &TDebMaster::zInterest},
        {"Status", 1, &TDebMaster::zStatus},
        {"MainAccount", 10, &TDebMaster::zMainAccount},
        {"Reason", 250, &TDebMaster::zReason},
        {"CreditLimit", &TDebMaster::zCreditLimit},
        {"LimitChk", 1, &TDebMaster::zLimitChk},
        {"TermCode", 1, &TDebMaster::zTermCode},
        {"Area", 50, &TDebMaster::zArea},
        {"Region", 50, &TDebMaster::zRegion},
        {"Route", 50, &TDebMaster::zRoute},
        {"Salesrep", 10, &TDebMaster::zSalesrep},
        {"Category2", 10, &TDebMaster::zCategory2},
        {"Balance", &TDebMaster::zBalance},
        {"PriceCat", 5, &TDebMaster::zPriceCat},
        {"CostPlus", &TDebMaster::zCostPlus},
        {"CostPlusF", &TDebMaster::zCostPlusF},
        {"AllowPromo", 1, &TDebMaster::zAllowPromo},
        {"SellPlus", &TDebMaster::zSellPlus},
        {"SellPlusPromo", 1, &TDebMaster::zSellPlusPromo},
        {"SellMinus", &TDebMaster::zSellMinus},
        {"SellMinusPromo", 1, &TDebMaster::zSellMinusPromo},
        {"DeptPrice", 1, &TDebMaster::zDeptPrice},
        {"LastPrice", 1, &TDebMaster::zLastPrice},
        {"AltCode", 1, &TDebMaster::zAltCode},
        {"CgsLimit", &TDebMaster::zCgsLimit},
        {"CgsExpDT", 10, &TDebMaster::zCgsExpDT},
        {"CGSFile", 20, &TDebMaster::zCGSFile},
        {"CreateDate", 10, &TDebMaster::zCreateDate},
        {"CreateTime", 8, &TDebMaster::zCreateTime},
        {"CreateUser", 10, &TDebMaster::zCreateUser},
        {"CreateMacID", 20, &TDebMaster::zCreateMacID},
        {"DTODate", 10, &TDebMaster::zDTODate},
        {"DTOTime", 8, &TDebMaster::zDTOTime},
        {"DTOUser", 10, &TDebMaster::zDTOUser},
        {"DTOMacID", 20, &TDebMaster::zDTOMacID},
        {"Notepad", -1, &TDebMaster::zNotepad},
        {"Telephone", 40, &TDebMaster::zTelephone},
        {"VATNumber", 20, &TDebMaster::zVATNumber},
        {"GroupType", 1, &TDebMaster::zGroupType},
        {"PayMthd", 20, &TDebMaster::zPayMthd},
        {"Currency", 3, &TDebMaster::zCurrency},
        {"Category", 10, &TDebMaster::zCategory},
        {"GroupCode", 10, &TDebMaster::zGroupCode},
        {"PartialOrders", 1, &TDebMaster::zPartialOrders},
        {"BankName", 50, &TDebMaster::zBankName},
        {"BankBranchName", 50, &TDebMaster::zBankBranchName},
        {"BankBranchCode", 20, &TDebMaster::zBankBranchCode},
        {"BankAccNo", 50, &TDebMaster::zBankAccNo},
        {"BankAccName", 50, &TDebMaster::zBankAccName},
        {"CommsMthd", 1, &TDebMaster::zCommsMthd},
        {"BankCheqLimit", &TDebMaster::zBankCheqLimit},
        {"Inhouse", 1, &TDebMaster::zInhouse},
        {"VIP", 1, &TDebMaster::zVIP},
        {"TermFromValue", &TDebMaster::zTermFromValue},
        {"TermFromType", 1, &TDebMaster::zTermFromType},
        {"TermFrom", 1, &TDebMaster::zTermFrom},
        {"TermDiscount", &TDebMaster::zTermDiscount},
        {"MonthEnd", &TDebMaster::zMonthEnd},
        {"DefBranch", 10, &TDebMaster::zDefBranch},
        {"PDCs", &TDebMaster::zPDCs},
        {"RentalIncl", &TDebMaster::zRentalIncl},
        {"Website", 1024, &TDebMaster::zWebsite},
        {"DestCO", 5, &TDebMaster::zDestCO},
        {"DestBranch", 10, &TDebMaster::zDestBranch},
        {"CRDAccount", 20, &TDebMaster::zCRDAccount},
        {"Version", 20, &TDebMaster::zVersion},
        {"Consolidate", 1, &TDebMaster::zConsolidate},
        {"ItemPrice", 1, &TDebMaster::zItemPrice},
        {"CrmCode", 10, &TDebMaster::zCrmCode},
        {"MailInd", 1, &TDebMaster::zMailInd},
        {"VendorNo", 30, &TDebMaster::zVendorNo},
        {"CGSLimGranted", 10, &TDebMaster::zCGSLimGranted},
        {"CORegNo", 20, &TDebMaster::zCORegNo},
        {"DebDeal", 1, &TDebMaster::zDebDeal},
        {"SMSInd", 1, &TDebMaster::zSMSInd},
        {"BlockReturns", 1, &TDebMaster::zBlockReturns},
        {"ECommInd", 1, &TDebMaster::zECommInd},
        {"StokvelInd", 1, &TDebMaster::zStokvelInd},
        {"StokvelPswd", &TDebMaster::zStokvelPswd},
        {"Distribution", 1, &TDebMaster::zDistribution},
        {"Longitude", 20, &TDebMaster::zLongitude},
        {"Latitude", 20, &TDebMaster::zLatitude},
        {"Grading", 1, &TDebMaster::zGrading},
        {"TempCRLimit", &TDebMaster::zTempCRLimit},
        {"TempCRLimitDate", 10, &TDebMaster::zTempCRLimitDate},
        {"CRMAccNo", 20, &TDebMaster::zCRMAccNo},
        {"LicenseNo", 20, &TDebMaster::zLicenseNo},
        {"LicenseExpDate", 20, &TDebMaster::zLicenseExpDate},
        {"ECommPswd", 10, &TDebMaster::zECommPswd},
        {"TravelDistance", &TDebMaster::zTravelDistance},
        {"StmtFreq", 1, &TDebMaster::zStmtFreq},
        {"StmtFreqDOW", &TDebMaster::zStmtFreqDOW},
        {"PreAuthInd", 1, &TDebMaster::zPreAuthInd},
        {"LicenseExpAction", 1, &TDebMaster::zLicenseExpAction},
        {"COstPlusCode", 1, &TDebMaster::zCostPlusCode},
        {"CityCode", 50, &TDebMaster::zCityCode},
        {"BPNumber", 20, &TDebMaster::zBPNumber},
        {"InterCompany", 1, &TDebMaster::zInterCompany},
        {"ICCompanyCode", 10, &TDebMaster::zICCompanyCode},
        {"ICBranchCode", 10, &TDebMaster::zICBranchCode},
        {"ICCrdAccount", 10, &TDebMaster::zICCrdAccount},
        {"InterComp", 1, &TDebMaster::zInterComp},
        {"ContraCRDAccount", 10, &TDebMaster::zContraCRDAccount},
        {"CustOrderNo", 1, &TDebMaster::zCustOrderNo},
        {"BeesAccountID", 50, &TDebMaster::zBEESAccountId},
        {"Channel", 50, &TDebMaster::zChannel},
        {"HasEmptiesLoan", 1, &TDebMaster::zHasEmptiesLoan},
        {"PickupAllowed", 1, &TDebMaster::zPickupAllowed},
        {"LicenseType", 10, &TDebMaster::zLicenseType},
        {"LicenseDescription", 255, &TDebMaster::zLicenseDescription},
        {"BEESInd", 1, &TDebMaster::zBEESInd},
        {"DeliveryScheduleId", 20, &TDebMaster::zDeliveryScheduleId},
        {"ReasonCode", 20, &TDebMaster::zReasonCode},
        {"LegalName", 50, &TDebMaster::zLegalName},
        {"Vorelan_API_Client", 30, &TDebMaster::zVorelan_API_Client},
        {"Vorelan_API_ShopCode", 10, &TDebMaster::zVorelan_API_ShopCode},
        {"Vorelan_API_CO", 10, &TDebMaster::zVorelan_API_CO},
        {"Vorelan_API_Branch", 10, &TDebMaster::zVorelan_API_Branch},
    };
    return s;
}

}  // namespace

// Derived from the slots rather than written out again, so the names cannot drift from the
// members. The list is shared and lasts as long as the program; debms_Update works from a reduced
// copy of it.
const TableCopy::Columns& DEBMasterColumns() {
    static const TableCopy::Columns cols = RecordKit::columnsOf(fieldSlots());
    return cols;
}

// zReturnSQL is no column and has no slot, so it needs clearing by hand. Otherwise a record used
// again could still offer the statement of the previous account.
void TDebMaster::ClearFields() {
    RecordKit::clearFields(*this, fieldSlots());
    zReturnSQL.clear();
}

// Has to come before AssignFromRow, since it would wipe values already loaded. zBEESInd is the one
// field that starts with a value of its own instead of the cleared one.
void TDebMaster::Prepare() {
    ClearFields();
    zBEESInd = QStringLiteral("N");
}

// Reads the row the query stands on and does not move it, so the caller must have ruled out eof()
// first, as debms_GetSourceData does. Every slot is looked up by its column name, which is why the
// source is read with SELECT *.
void TDebMaster::AssignFromRow(const db::DbQuery& row) {
    RecordKit::assignFields(*this, fieldSlots(), row, kTable);
}

// The checks write their outcome to zErrorCode and zErrorMessage, and the returned text is "0"
// when all passed. After a failure zReturnSQL is left as it was, which is empty after Prepare, so
// the result must be tested before the statement is used.
QString TDebMaster::GenerateSQL() {
    DebCopy::Checks checks(zErrorCode, zErrorMessage);
    Validate(checks);
    if (checks.ok()) BuildSQL();
    return checks.result();
}

// Not a pure check: it also fills blank stamp fields, and so has to run before BuildSQL reads
// them. A blank DTOUser goes into the statement as SYSTEM, while one that came with the row is
// kept.
void TDebMaster::Validate(DebCopy::Checks& checks) {
    using SysVoz::sg_Trim;
    // Values are trimmed for the test only, so a code of three blanks counts as missing, but a
    // code with blanks around it passes and is written unchanged. The tests do not stop at the
    // first failure.
    checks.fail(sg_Trim(zCO).isEmpty(), "1", "Company Code is Blank");
    checks.fail(sg_Trim(zBranch).isEmpty(), "2", "Branch Code is Blank");
    checks.fail(sg_Trim(zAccount).isEmpty(), "3", "Debtor Account Code is Blank");
    checks.fail(sg_Trim(zName).isEmpty(), "4", "Debtors Name is Blank");
    // The stamp defaults are written even when a check failed.
    RecordKit::fillBlankStamps(
        zDTODate, zDTOTime, zDTOUser, zDTOMacID,
        {.user = QStringLiteral("SYSTEM"), .macId = QStringLiteral("SYSTEM")});
}

// The only place that stores a statement in zReturnSQL; running it is left to the caller's batch.
void TDebMaster::BuildSQL() { zReturnSQL = BuildInsertSQL(); }

// Columns and values come from the same slots, so the first value belongs to [CO], the second to
// [Branch] and so on to the end. It does no checking: used without Validate, it would write blank
// keys and blank stamps as they are.
QString TDebMaster::BuildInsertSQL() const {
    return QStringLiteral("INSERT INTO DEBMaster ( ") + TableCopy::bracketed(DEBMasterColumns()) +
           QStringLiteral(" ) VALUES ( ") + RecordKit::fieldValues(*this, fieldSlots()).join(u',') +
           u')';
}

}  // namespace vtDebMaster
