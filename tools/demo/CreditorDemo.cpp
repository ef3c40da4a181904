// Demo rows of creditor accounts: a new supplier with its terms, contact and purchasing data, a
// supplier renamed with a new bank account at head office, and a supplier deleted at head office
// that the branch keeps, marked deleted, because it has transactions there.
#include "data/SqlValues.h"
#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"

namespace {

// A waiting trigger row whose key is the account and the trigger's Text1 (a term code or a
// contact name).
QString keyedTrigger(const char* code, const char* account, const char* text1) {
    using SqlValues::quote;
    // demo::trigger() has no Text1 field, hence a statement of its own with the same fixed status,
    // company, branch and time. The markers stand without quotes because quote() supplies them.
    // Passing all three values to one arg() call fills them in a single pass, so a percent marker
    // inside a value is not replaced again.
    return QStringLiteral(
               "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, Account, Text1, CreateDate, "
               "CreateTime, CreateUser) VALUES ('0', '01', '002', %1, %2, %3, '2026/12/15', "
               "'08:00:00', 'HQ') ;")
        .arg(quote(QString::fromLatin1(code)), quote(QString::fromLatin1(account)),
             quote(QString::fromLatin1(text1)));
}

// The three accounts differ in where they start: SUP1 is at head office only, while SUP2 and SUP3
// are on both sides.
void fill(db::DbConnection& hq, db::DbConnection& branch, QStringList& queue) {
    // SUP3 is still here with status 'A', so its deletion is told by the trigger code CRDMSD and
    // not by this row. The term code 'A' and the contact name 'Anna Botha' are the keys that the
    // queued rows repeat, so they must be changed in both places.
    hq.execute(QStringLiteral(
        "INSERT INTO CRDMaster (CO, Branch, Account, Name, Telephone, EMail, CRLimit, Currency, "
        "BankName, BankAccNo, TermCode, Status, Exterm01, DTODate, DTOTime, DTOUser, DTOMacID) "
        "VALUES ('01', '002', 'SUP1', 'Karoo Tea Traders', '021 555 0101', 'orders@karootea', "
        "25000, 'ZAR', 'First Bank', '62001234', '3', 'A', 30, '2026/12/14', '16:00:00', "
        "'BUYER1', 'HQ-PC') ;\r\n"
        "INSERT INTO CRDMaster (CO, Branch, Account, Name, BankAccNo, Status, DTODate, DTOTime, "
        "DTOUser, DTOMacID) VALUES ('01', '002', 'SUP2', 'Highveld Coffee Roasters (Pty) Ltd', "
        "'62009999', 'A', '2026/12/14', '16:05:00', 'BUYER1', 'HQ-PC') ;\r\n"
        "INSERT INTO CRDMaster (CO, Branch, Account, Name, Status, DTODate, DTOTime, DTOUser, "
        "DTOMacID) VALUES ('01', '002', 'SUP3', 'Old Mill Flour', 'A', '2026/12/14', "
        "'16:10:00', 'BUYER1', 'HQ-PC') ;\r\n"
        "INSERT INTO CRDTERMS (CO, BRANCH, ACCOUNT, TERMCODE, CALCSTART, TERMFROMVALUE, "
        "TERMFROMTYPE, TERMFROM, TERMDISCOUNT, DTODATE, DTOTIME, DTOUSER, DTOMACID, SAPCODE) "
        "VALUES ('01', '002', 'SUP1', 'A', 'INV', 30, 'D', 'I', 2.5, '2026/12/14', '16:00:00', "
        "'BUYER1', 'HQ-PC', '') ;\r\n"
        "INSERT INTO CRDCONTACTS (CO, BRANCH, ACCOUNT, CONTACTNAME, DESIGNATION, TELEPHONE, "
        "EMAIL, DTODATE, DTOTIME, DTOUSER, DTOMACID) VALUES ('01', '002', 'SUP1', 'Anna "
        "Botha', 'Sales representative', '082 555 0102', 'anna@karootea', '2026/12/14', "
        "'16:00:00', 'BUYER1', 'HQ-PC') ;\r\n"
        "INSERT INTO CrdBranchInfo (CO, Branch, Account, Buyer, AvgStkBulk, LeadTime, "
        "OrderCalender, MinimumGP, CountDay, DTODate, DTOTime, DTOUser, DTOMacID) VALUES ('01', "
        "'002', 'SUP1', 'BUYER1', 4, 7, 'MON', 22.5, 3, '2026/12/14', '16:00:00', 'BUYER1', "
        "'HQ-PC') ;"));
    // SUP2 starts as Highveld Coffee with account 62000001, and head office's row has the longer
    // name and 62009999. The CRDTxan row of 1520 is what gives SUP3 a transaction at the branch;
    // without it the case of a deleted supplier that is kept would not arise.
    branch.execute(QStringLiteral(
        "INSERT INTO CRDMaster (CO, Branch, Account, Name, BankAccNo, Status, DTODate, DTOTime, "
        "DTOUser, DTOMacID) VALUES ('01', '002', 'SUP2', 'Highveld Coffee', '62000001', 'A', "
        "'2026/10/01', '09:00:00', 'BUYER1', 'HQ-PC') ;\r\n"
        "INSERT INTO CRDMaster (CO, Branch, Account, Name, Status) VALUES ('01', '002', 'SUP3', "
        "'Old Mill Flour', 'A') ;\r\n"
        "INSERT INTO CRDTxan (CO, Branch, Account, TranDate, DocType, DocNo, TxTp, Amount, "
        "DrCr) VALUES ('01', '002', 'SUP3', '2026/11/20', 'GRV', 'GRV100', 'CRDGRV', 1520, "
        "'C') ;"));
    // SUP1's own row is queued ahead of its terms, contact and purchasing data, which all belong
    // to that account.
    queue << demo::trigger({.code = QStringLiteral("CRDMS"), .account = QStringLiteral("SUP1")})
          << demo::trigger({.code = QStringLiteral("CRDMS"), .account = QStringLiteral("SUP2")})
          << demo::trigger({.code = QStringLiteral("CRDMSD"), .account = QStringLiteral("SUP3")})
          << keyedTrigger("CRDAT", "SUP1", "A") << keyedTrigger("CRDAC", "SUP1", "Anna Botha")
          << demo::trigger({.code = QStringLiteral("CRDBR"), .account = QStringLiteral("SUP1")});
}

// Constructing this object only adds the name and the function pointer to the list. No rows are
// written until fill is called through that pointer with open connections.
const demo::DemoAreaRegistrar registrar{{"creditor accounts", &fill}};

}  // namespace
