// Demo rows of the creditor code tables (two categories, a group, a claim reason, a rebate code
// and a statement reconciliation reason, an old category at the branch that the copy replaces),
// a creditor budget year of two accounts, two head buyers with their buyers, a rebate agreement
// and a rebate scale whose branch rows lie in another order than head office's.
#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"

namespace {

// Four SQL values that already carry their quotes, in the order DTODate, DTOTime, DTOUser,
// DTOMacID. A statement that pastes them in must list those four columns together and in this
// order.
const char* const kStamp = "'2026/12/15', '09:00:00', 'HQUSER', 'HQ-PC'";

// Head office gets rows in five code tables and the branch a single old row in one of them, so the
// other four start without rows from this area.
void fillCodes(db::DbConnection& hq, db::DbConnection& branch, QStringList& queue) {
    const QString s = QString::fromLatin1(kStamp);
    // One arg() call is enough because QString::arg replaces every occurrence of the lowest
    // marker, here all six %1. A literal percent sign followed by a digit in this text would be
    // taken for a marker too. The claim reason SHORT goes in ahead of the rebate code VOL, which
    // names it.
    hq.execute(
        QStringLiteral(
            "INSERT INTO CRDCategory (CO, Category, Description, DTODate, DTOTime, DTOUser, "
            "DTOMacID) VALUES ('01', 'LOCAL', 'Local suppliers', %1), ('01', 'IMPORT', "
            "'Importers', %1) ;\r\n"
            "INSERT INTO CRDGroups (CO, GroupCode, Description, SAPCode, DTODate, DTOTime, "
            "DTOUser, DTOMacID) VALUES ('01', 'GRP001', 'Hardware', 'SAP10', %1) ;\r\n"
            "INSERT INTO CRDClaimRsn (CO, ClaimCode, Description, ShortName, GLAcNo, DTODate, "
            "DTOTime, DTOUser, DTOMacID, GLSubAccNo) VALUES ('01', 'SHORT', 'Short delivered', "
            "'Short', '4100', %1, 0) ;\r\n"
            "INSERT INTO CRDREBATECODE (CO, REBATECODE, DESCRIPTION, SHORTNAME, REBATETYPE, "
            "CLAIMCODE, GLACNO, DTODATE, DTOTIME, DTOUSER, DTOMACID, SAPGLACC) VALUES ('01', "
            "'VOL', 'Volume rebate', 'Volume', 'V', 'SHORT', '4200', %1, '') ;\r\n"
            "INSERT INTO CRDSTMTRSN (CO, RECONCODE, DESCRIPTION, DTODATE, DTOTIME, DTOUSER, "
            "DTOMACID) VALUES ('01', 'PRICE', 'Price difference', %1) ;")
            .arg(s));
    // OLD is not among head office's categories, so once the copy has replaced the table the
    // branch should hold LOCAL and IMPORT and no OLD.
    branch.execute(
        QStringLiteral("INSERT INTO CRDCategory (CO, Category, Description) VALUES "
                       "('01', 'OLD', 'Withdrawn category') ;"));
    // The five rows differ only in their code. The fields not named here keep TriggerRow's empty
    // defaults, and those that are named must follow the order in which the struct declares them.
    for (const char* code : {"CRDCA", "CRDGRP", "CRDCT", "CRDRB", "CRDSR"})
        queue << demo::trigger(
            {.code = QString::fromLatin1(code), .stockCode = QStringLiteral("DEMO")});
}

// The budget is keyed by its year and the buyers by nothing but the trigger code, so the rows
// below have to agree on the year 2027.
void fillBudgetsAndBuyers(db::DbConnection& hq, db::DbConnection& branch, QStringList& queue) {
    // BDSales for branch 002 is a twelfth of the account's BudValue: 120000 / 12 = 10000 for
    // SUP001 and 80000.5 / 12 = 6666.7 for SUP002. SUP001 also has a line for branch 003, so the
    // detail rows are not all for the demo's own branch. Each buyer names a head buyer inserted
    // just before: B01 has HB1 and B02 has HB2.
    hq.execute(QStringLiteral(
        "INSERT INTO CrdBudgetHdr (CO, Account, BudYear, Status, BudValue, CYSales) VALUES "
        "('01', 'SUP001', 2027, 'O', 120000, 0), ('01', 'SUP002', 2027, 'O', 80000.5, 0) ;\r\n"
        "INSERT INTO CrdBudgetDetl (CO, Branch, Account, BudYear, Period, AllocPerc, BDSales) "
        "VALUES ('01', '002', 'SUP001', 2027, 1, 8.33, 10000), ('01', '003', 'SUP001', 2027, "
        "1, 8.33, 9000), ('01', '002', 'SUP002', 2027, 1, 8.33, 6666.7) ;\r\n"
        "INSERT INTO CRDBuyerHdr (CO, HeadBuyerCode, HeadBuyerName) VALUES ('01', 'HB1', "
        "'Hardware head buyer'), ('01', 'HB2', 'Garden head buyer') ;\r\n"
        "INSERT INTO CrdBuyers (CO, BuyerCode, BuyerName, BuyerType, HeadBuyerCode, EMail, "
        "UserCode) VALUES ('01', 'B01', 'Tools buyer', 'B', 'HB1', 'tools@example.com', 'U01'), "
        "('01', 'B02', 'Plants buyer', 'B', 'HB2', 'plants@example.com', 'U02') ;"));
    // Neither the account GONE nor the buyer B99 exists at head office, so a row left over at the
    // branch can be told from a copied one.
    branch.execute(QStringLiteral(
        "INSERT INTO CrdBudgetHdr (CO, Account, BudYear, Status) VALUES ('01', 'GONE', 2027, "
        "'O') ;\r\nINSERT INTO CrdBuyers (CO, BuyerCode, BuyerName) VALUES ('01', 'B99', "
        "'Buyer who left') ;"));
    // DocNo carries the budget year and no account is given, though two accounts have a budget in
    // 2027. The head buyers are queued ahead of the buyers that refer to them.
    queue << demo::trigger({.code = QStringLiteral("CRDBUD"), .docNo = QStringLiteral("2027")})
          << demo::trigger({.code = QStringLiteral("CRDHBY")})
          << demo::trigger({.code = QStringLiteral("CRDBUY")});
}

// Two keys are at work: agreement 7 of SUP001 with its sub-account MAIN, and scale number 9 of
// SUP002. Changing either number means changing the rows and the trigger together.
void fillRebates(db::DbConnection& hq, db::DbConnection& branch, QStringList& queue) {
    // The detail, branch and department rows hang on the agreement by RebateNo 7 and SeqNo 1. In
    // both scales a step starts where the one before it ends, for example 0 to 5000 at 0.5 and
    // then 5000 to 20000 at 1.5 for number 9.
    hq.execute(QStringLiteral(
        "INSERT INTO CRDRebateMst (CO, Account, SubAccount, RebateNo, Description, FromDate, "
        "ToDate, STATUS) VALUES ('01', 'SUP001', 'MAIN', 7, 'Volume rebate 2027', '2027/01/01', "
        "'2027/12/31', 'A') ;\r\n"
        "INSERT INTO CRDRebateDet (CO, Account, SubAccount, RebateNo, SeqNo, RebateCode, "
        "RebatePerc) VALUES ('01', 'SUP001', 'MAIN', 7, 1, 'VOL', 2.5) ;\r\n"
        "INSERT INTO CRDRebateBrch (CO, RebateNo, SeqNo, Branch, Account) VALUES ('01', 7, 1, "
        "'002', 'SUP001') ;\r\n"
        "INSERT INTO CRDRebateDept (CO, RebateNo, SeqNo, DeptCode, RebatePerc, Account) VALUES "
        "('01', 7, 1, 'HW', 1.5, 'SUP001') ;\r\n"
        "INSERT INTO CRDRebateScale (CO, RebateNo, SeqNo, FromAmount, ToValue, RebatePerc, "
        "Account) VALUES ('01', 7, 1, 0, 10000, 1, 'SUP001'), ('01', 7, 2, 10000, 50000, 2, "
        "'SUP001'), ('01', 9, 1, 0, 5000, 0.5, 'SUP002'), ('01', 9, 2, 5000, 20000, 1.5, "
        "'SUP002') ;"));
    // Step 2 is inserted before step 1, and the amounts 1, 1 and 9 match nothing at head office.
    // Pairing the rows by position would give step 2 the range 0 to 5000 that belongs to step 1,
    // so only pairing by SeqNo gives the right result.
    branch.execute(QStringLiteral(
        "INSERT INTO CRDRebateScale (CO, RebateNo, SeqNo, FromAmount, ToValue, RebatePerc) "
        "VALUES ('01', 9, 2, 1, 1, 9), ('01', 9, 1, 1, 1, 9) ;"));
    // The agreement names its sub-account and the scale its rebate number (Text1).
    queue << QStringLiteral(
                 "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, Account, SubAccount, DocNo, "
                 "CreateDate, CreateTime, CreateUser) VALUES ('0', '01', '002', 'CRDXA', "
                 "'SUP001', 'MAIN', '7', '2026/12/15', '08:00:00', 'HQ') ;")
          << QStringLiteral(
                 "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, Text1, CreateDate, CreateTime, "
                 "CreateUser) VALUES ('0', '01', '002', 'CRDRS', '9', '2026/12/15', '08:00:00', "
                 "'HQ') ;");
}

// Objects at namespace scope in one file are constructed in the order they are defined, so these
// three areas join the list as codes, budgets, rebates. The language fixes no such order between
// files.
const demo::DemoAreaRegistrar codes{{"creditor code tables", &fillCodes}};
const demo::DemoAreaRegistrar budgets{{"creditor budgets and buyers", &fillBudgetsAndBuyers}};
const demo::DemoAreaRegistrar rebates{{"creditor rebates", &fillRebates}};

}  // namespace
