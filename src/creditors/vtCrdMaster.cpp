/*
 * Turns one creditor record into the text of an INSERT, or into an error code when a required
 * field is blank. A single slot table ties each column to its member and, for texts, a width;
 * clearing, loading from a row, the column list and the value list all run from it through
 * RecordKit. A caller prepares the record, fills it by hand or with AssignFromRow, and then calls
 * GenerateSQL, which validates, completes the stamps and leaves the statement in zReturnSQL.
 */
#include "creditors/vtCrdMaster.h"

#include "data/SysVoz.h"

namespace vtCrdMaster {

namespace {
// Tells assignFields which table it is loading. The INSERT text spells the table name out itself,
// so a change of table has to be made in both places.
const QString kTable = QStringLiteral("CRDMaster");
}  // namespace

// Text columns are given with a width, numeric ones with the member alone. A Name of 60
// characters, for example, goes out as its first 50. A new column needs a member in the class and
// a line here, and the functions below then pick it up; a member without a line would be neither
// cleared, loaded nor written.
const QVector<Slot>& CRDMasterSlots() {
    // Built on first use and shared by all records, which works because the entries point to
    // members of the class and not to fields of one object.
    static const QVector<Slot> s = {
        {"CO", 10, &TCRDMaster::zCO},
        {"Branch", 10, &TCRDMaster::zBranch},
        {"Account", 20, &TCRDMaster::zAccount},
        {"Name", 50, &TCRDMaster::zName},
        {"BusAddress1", 40, &TCRDMaster::zBusAddress1},
        {"BusAddress2", 40, &TCRDMaster::zBusAddress2},
        {"BusAddress3", 40, &TCRDMaster::zBusAddress3},
        {"BusAddress4", 40, &TCRDMaster::zBusAddress4},
        {"BusPostCode", 4, &TCRDMaster::zBusPostCode},
        {"PostAddress1", 40, &TCRDMaster::zPostAddress1},
        {"PostAddress2", 40, &TCRDMaster::zPostAddress2},
        {"PostAddress3", 40, &TCRDMaster::zPostAddress3},
        {"PostAddress4", 40, &TCRDMaster::zPostAddress4},
        {"PostCode", 4, &TCRDMaster::zPostCode},
        {"Telephone", 40, &TCRDMaster::zTelephone},
        {"Telephone2", 40, &TCRDMaster::zTelephone2},
        {"Fax", 40, &TCRDMaster::zFax},
        {"CellPhone", 40, &TCRDMaster::zCellPhone},
        {"EMail", 100, &TCRDMaster::zEMail},
        {"Contact", 50, &TCRDMaster::zContact},
        {"BillToAccount", 1, &TCRDMaster::zBillToAccount},
        {"CRLimit", &TCRDMaster::zCRLimit},
        {"SuppAcc", 15, &TCRDMaster::zSuppAcc},
        {"Currency", 3, &TCRDMaster::zCurrency},
        {"Reason", 30, &TCRDMaster::zReason},
        {"AccountType", 2, &TCRDMaster::zAccountType},
        {"Category", 10, &TCRDMaster::zCategory},
        {"GroupCode", 10, &TCRDMaster::zGroupCode},
        {"PartialOrders", 1, &TCRDMaster::zPartialOrders},
        {"MonthEnd", &TCRDMaster::zMonthEnd},
        {"Trade", 1, &TCRDMaster::zTrade},
        {"GLNo", 10, &TCRDMaster::zGLNo},
        {"PayMthd", 20, &TCRDMaster::zPayMthd},
        {"Balance", &TCRDMaster::zBalance},
        {"CommsMthd", 1, &TCRDMaster::zCommsMthd},
        {"DeliveryBalance", &TCRDMaster::zDeliveryBalance},
        {"GRVCredPost", 1, &TCRDMaster::zGRVCredPost},
        {"GRVDocType", 1, &TCRDMaster::zGRVDocType},
        {"GRVVATInd", 1, &TCRDMaster::zGRVVATInd},
        {"BankName", 50, &TCRDMaster::zBankName},
        {"BankBranchName", 50, &TCRDMaster::zBankBranchName},
        {"BankBranchCode", 10, &TCRDMaster::zBankBranchCode},
        {"BankAccNo", 20, &TCRDMaster::zBankAccNo},
        {"BankAccName", 50, &TCRDMaster::zBankAccName},
        {"Notepad", -1, &TCRDMaster::zNotepad},
        {"CreateDate", 10, &TCRDMaster::zCreateDate},
        {"CreateTime", 8, &TCRDMaster::zCreateTime},
        {"CreateUser", 10, &TCRDMaster::zCreateUser},
        {"CreateMacID", 20, &TCRDMaster::zCreateMacID},
        {"DTODate", 10, &TCRDMaster::zDTODate},
        {"DTOTime", 8, &TCRDMaster::zDTOTime},
        {"DTOUser", 10, &TCRDMaster::zDTOUser},
        {"DTOMacID", 20, &TCRDMaster::zDTOMacID},
        {"MainAccount", 20, &TCRDMaster::zMainAccount},
        {"PurCardRule", 3, &TCRDMaster::zPurCardRule},
        {"VATNumber", 20, &TCRDMaster::zVATNumber},
        {"Status", 1, &TCRDMaster::zStatus},
        {"VATIndicator", 1, &TCRDMaster::zVATIndicator},
        {"Category2", 10, &TCRDMaster::zCategory2},
        {"TermCode", 1, &TCRDMaster::zTermCode},
        {"TermFromValue", &TCRDMaster::zTermFromValue},
        {"TermFromType", 1, &TCRDMaster::zTermFromType},
        {"TermFrom", 1, &TCRDMaster::zTermFrom},
        {"TermDiscount", &TCRDMaster::zTermDiscount},
        {"StockTakeDate", 10, &TCRDMaster::zStockTakeDate},
        {"Buyer", 10, &TCRDMaster::zBuyer},
        {"CalMonth", 1, &TCRDMaster::zCalMonth},
        {"DCSupplier", 1, &TCRDMaster::zDCSupplier},
        {"DestCO", 5, &TCRDMaster::zDestCO},
        {"DestBranch", 5, &TCRDMaster::zDestBranch},
        {"DebAccount", 20, &TCRDMaster::zDebAccount},
        {"CRDselItems", 1, &TCRDMaster::zCRDselItems},
        {"AllowReturns", 1, &TCRDMaster::zAllowReturns},
        {"Version", 20, &TCRDMaster::zVersion},
        {"BCAdjFactor", &TCRDMaster::zBCAdjFactor},
        {"BCAdjFrom", 10, &TCRDMaster::zBCAdjFrom},
        {"BCAdjTo", 10, &TCRDMaster::zBCAdjTo},
        {"BCPriceIncr", 1, &TCRDMaster::zBCPriceIncr},
        {"Simplifier", 1, &TCRDMaster::zSimplifier},
        {"QuarloAccNo", 10, &TCRDMaster::zQuarloAccNo},
        {"Exterm01", &TCRDMaster::zExterm01},
        {"Exterm02", &TCRDMaster::zExterm02},
        {"Exterm03", &TCRDMaster::zExterm03},
        {"Exterm04", &TCRDMaster::zExterm04},
        {"Exterm05", &TCRDMaster::zExterm05},
        {"Exterm06", &TCRDMaster::zExterm06},
        {"Exterm07", &TCRDMaster::zExterm07},
        {"Exterm08", &TCRDMaster::zExterm08},
        {"Exterm09", &TCRDMaster::zExterm09},
        {"Exterm10", &TCRDMaster::zExterm10},
        {"Exterm11", &TCRDMaster::zExterm11},
        {"Exterm12", &TCRDMaster::zExterm12},
        {"VorelanAccNo", 10, &TCRDMaster::zVorelanAccNo},
        {"DefaultGP", &TCRDMaster::zDefaultGP},
        {"BankAuth", 1, &TCRDMaster::zBankAuth},
        {"BankUpdBy", 10, &TCRDMaster::zBankUpdBy},
        {"BankAuthBy", 10, &TCRDMaster::zBankAuthBy},
        {"Admin", 10, &TCRDMaster::zAdmin},
        {"CrossOrder", 1, &TCRDMaster::zCrossOrder},
        {"OrderMandatory", 1, &TCRDMaster::zOrderMandatory},
        {"GRVProcess", 1, &TCRDMaster::zGRVProcess},
        {"GRVVATCalc", 1, &TCRDMaster::zGRVVATCalc},
        {"BuyGroupAccNo", 50, &TCRDMaster::zBuyGroupAccNo},
        {"BEE", 1, &TCRDMaster::zBEE},
        {"BEEScore", 1, &TCRDMaster::zBEEScore},
        {"BEEExpDate", 10, &TCRDMaster::zBEEExpDate},
        {"GRVAutoGLog", 1, &TCRDMaster::zGRVAutoGLog},
        {"CORegNo", 20, &TCRDMaster::zCORegNo},
        {"SimplifierSign", 1, &TCRDMaster::zSimplifierSign},
        {"SimplifierPerc", &TCRDMaster::zSimplifierPerc},
        {"HoldingAccount", 20, &TCRDMaster::zHoldingAccount},
        {"XPCVendorCode", 30, &TCRDMaster::zXPCVendorCode},
        {"Consolidate", 1, &TCRDMaster::zConsolidate},
        {"OrderCalender", 35, &TCRDMaster::zOrderCalender},
        {"DeliveryCalender", 35, &TCRDMaster::zDeliveryCalender},
        {"AvgStkBulk", &TCRDMaster::zAvgStkBulk},
        {"AvgStkReplenish", &TCRDMaster::zAvgStkReplenish},
        {"Buffer", &TCRDMaster::zBuffer},
        {"LeadTime", &TCRDMaster::zLeadTime},
        {"MinimumFactor", &TCRDMaster::zMinimumFactor},
        {"MaximumFactor", &TCRDMaster::zMaximumFactor},
        {"SalesMonths", &TCRDMaster::zSalesMonths},
        {"BulkFormula", 10, &TCRDMaster::zBulkFormula},
        {"ReplenishFormula", 10, &TCRDMaster::zReplenishFormula},
        {"PeriodDays", &TCRDMaster::zPeriodDays},
        {"Periods", &TCRDMaster::zPeriods},
        {"PeriodOrder", &TCRDMaster::zPeriodOrder},
        {"PeriodAvgCalcInd", 1, &TCRDMaster::zPeriodAvgCalcInd},
        {"BankAccType", 1, &TCRDMaster::zBankAccType},
        {"OrdersEMail", 100, &TCRDMaster::zOrdersEMail},
        {"Transporter", 1, &TCRDMaster::zTransporter},
        {"ContraDEBAccount", 10, &TCRDMaster::zContraDEBAccount},
    };
    return s;
}

// Derived from the slots and not listed a second time, so names, widths and order cannot drift
// apart from the fields. The result is kept after the first call.
const TableCopy::Columns& CRDMasterColumns() {
    static const TableCopy::Columns cols = RecordKit::columnsOf(CRDMasterSlots());
    return cols;
}

// zReturnSQL is not a column and has no slot, so it is cleared separately. zErrorCode and
// zErrorMessage have none either and are left as they are.
void TCRDMaster::ClearFields() {
    RecordKit::clearFields(*this, CRDMasterSlots());
    zReturnSQL.clear();
}

// Call this before using a record again: GenerateSQL does not empty the fields, so values of the
// previous creditor would otherwise end up in the next INSERT.
void TCRDMaster::Prepare() { ClearFields(); }

// The caller must already have put the query on the wanted row. An earlier statement in zReturnSQL
// is not touched here and stays until Prepare or GenerateSQL clears it.
void TCRDMaster::AssignFromRow(const db::DbQuery& row) {
    RecordKit::assignFields(*this, CRDMasterSlots(), row, kTable);
}

QString TCRDMaster::GenerateSQL() {
    // The checks write to this record's two error fields. With LastWins a later failure replaces
    // an earlier one: if both the company and the name are blank, the result is "4 - Creditor Name
    // is Blank".
    RecordKit::Checks checks(zErrorCode, zErrorMessage, RecordKit::Order::LastWins);
    // Emptied before validation, so a record that fails cannot hand the caller the statement of an
    // earlier success.
    zReturnSQL.clear();
    // Validation has to come first for a second reason too: it fills the blank stamps, and
    // BuildSQL copies those into the values.
    if (Validate(checks)) BuildSQL();
    return checks.result();
}

// Not const, because it may change the four DTO stamp fields. There is no early return, so every
// check runs and the stamps are filled whatever the outcome.
bool TCRDMaster::Validate(RecordKit::Checks& checks) {
    using SysVoz::sg_Trim;
    // Trimming makes a field of spaces count as blank. The trimmed text is used for the test only,
    // and the field keeps what was assigned. The order of these four calls decides which message
    // is reported when several fail.
    checks.fail(sg_Trim(zCO).isEmpty(), "1", "Company Code is Blank");
    checks.fail(sg_Trim(zBranch).isEmpty(), "2", "Branch Code is Blank");
    checks.fail(sg_Trim(zAccount).isEmpty(), "3", "Creditor Account Code is Blank");
    checks.fail(sg_Trim(zName).isEmpty(), "4", "Creditor Name is Blank");
    // The stamp defaults are set even when a check failed.
    RecordKit::fillBlankStamps(
        zDTODate, zDTOTime, zDTOUser, zDTOMacID,
        {.user = QStringLiteral("SYSTEM"), .macId = QStringLiteral("SYSTEM")});
    // Reflects the four checks above; filling in a stamp is not a failure.
    return checks.ok();
}

// Reached only after validation has passed, so a non-empty zReturnSQL means the required fields
// were present.
void TCRDMaster::BuildSQL() { zReturnSQL = BuildInsertSQL(); }

QString TCRDMaster::BuildInsertSQL() const {
    // Columns and values both follow the slot order, so the third name, Account, meets the third
    // value, zAccount. The values are joined with bare commas, so fieldValues has to deliver each
    // one ready for use in SQL.
    return QStringLiteral("INSERT INTO CRDMaster ( ") + TableCopy::bracketed(CRDMasterColumns()) +
           QStringLiteral(" ) VALUES ( ") +
           RecordKit::fieldValues(*this, CRDMasterSlots()).join(u',') + u')';
}

}  // namespace vtCrdMaster
