/*
 * Builds one SQL statement that changes an account's aged balance for a period. The fields are set
 * by the caller or from a ledger row, which yields the period and one age bucket. GenerateSQL
 * checks the key, looks the row up and builds an UPDATE if it exists, else an INSERT. The steps
 * share the object's fields, and zBalRecID carries the look-up's answer to the choice of
 * statement. Nothing is executed here except the look-up.
 */
#include "records/vtDebBalance.h"

#include "data/ReadRows.h"
#include "data/RecordKit.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "data/TableCopy.h"
#include "records/DebCopy.h"

namespace vtDebBalance {

using SqlValues::quote;
using SysVoz::sg_Trim;

namespace {
QString num(double v) { return quote(SqlValues::real(v)); }
}  // namespace

TDebBalance::TDebBalance(db::DbConnection* xDatabase)
    : zDatabase(xDatabase), zQuery1(xDatabase, QStringLiteral("zQuery1")) {
    zQuery1.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
    zQuery1.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
}

// The error code and message are left alone, and so are zBulkSQL and zTotalAmount, which BuildSQL
// sets afresh.
void TDebBalance::ClearFields() {
    for (QString* s : {&zCO, &zBranch, &zDebtorType, &zAccount, &zDTODate, &zDTOTime, &zDTOUser,
                       &zDTOMacID, &zReturnSQL})
        s->clear();
    for (double* d : {&zDCurr, &zD030, &zD060, &zD090, &zD120, &zD150, &zD180, &zDover, &zPDC,
                      &zBCurr, &zB030, &zB060, &zB090, &zB120, &zB150, &zB180, &zBOver})
        *d = 0;
    zAP = 0;
    zMstRecID = 0;
    zBalRecID = 0;
}

void TDebBalance::Prepare() { ClearFields(); }

void TDebBalance::SetBucket(int age, double amount) {
    if (age < 0) return;  // the age could not be told: the amount goes nowhere
    // The index is the age in periods: 0 is zDCurr, 3 is zD090, 6 is zD180, and 7 or more goes to
    // zDover. The amount replaces what the bucket held and the other buckets stay, so a second
    // call without Prepare can leave two filled.
    double* const buckets[] = {&zDCurr, &zD030, &zD060, &zD090, &zD120, &zD150, &zD180};
    if (age <= 6)
        *buckets[age] = amount;
    else
        zDover = amount;
}

void TDebBalance::SetFromTransaction(const QString& co, const QString& account,
                                     const QString& tranDate, double amount, const QString& drCr) {
    zAP = SysVoz::sg_GetPeriod(tranDate);
    const int age = SysVoz::sg_GetPeriodAge(tranDate, 0);
    zCO = co;
    zBranch = SysVoz::sShareDEB;
    zAccount = account;
    // A "C" row of 250 that is two periods old puts -250 into zD060. Any other indicator keeps the
    // sign.
    SetBucket(age, drCr == QLatin1String("C") ? -amount : amount);
}

QString TDebBalance::GenerateSQL() {
    DebCopy::Checks checks(zErrorCode, zErrorMessage);
    Validate(checks);
    // The look-up runs only with a checked key, and its failure also stops the build. A failing
    // call leaves zReturnSQL untouched, so the result must be tested before the statement is used.
    if (checks.ok() && FindBalance()) BuildSQL();
    return checks.result();
}

void TDebBalance::Validate(DebCopy::Checks& checks) {
    checks.fail(sg_Trim(zCO).isEmpty(), "1", "[vtDebBalance]-Company Code is Blank");
    checks.fail(sg_Trim(zBranch).isEmpty(), "2", "[vtDebBalance]-Branch Code is Blank");
    checks.fail(sg_Trim(zAccount).isEmpty(), "3", "[vtDebBalance]-Debtors Account Number is Blank");
    checks.fail(zAP == 0, "4", "[vtDebBalance]-Accounting Period is Blank");
    // The defaults are written even when a check failed.
    if (sg_Trim(zDebtorType).isEmpty()) zDebtorType = QStringLiteral("D");
    RecordKit::fillBlankStamps(
        zDTODate, zDTOTime, zDTOUser, zDTOMacID,
        {.user = QStringLiteral("SYSTEM"), .macId = QStringLiteral("0000000000")});
}

bool TDebBalance::FindBalance() {
    // Reset first, so that the row found for an earlier key cannot be updated by mistake.
    zMstRecID = 0;
    zBalRecID = 0;
    const TableCopy::ReadResult r = TableCopy::readRows(
        zQuery1,
        {QStringLiteral("SELECT [RecID] FROM DEBBalance WITH (NOLOCK) "),
         QStringLiteral(" WHERE [CO] = ") + quote(zCO),
         QStringLiteral(" AND [Branch] = ") + quote(zBranch),
         QStringLiteral(" AND [Account] = ") + quote(zAccount),
         QStringLiteral(" AND [AP] = ") + quote(QString::number(zAP))},
        [this](db::DbQuery& row) {
            // Finding no row is not an error: zBalRecID stays 0, which BuildSQL takes as the sign
            // to insert.
            if (!row.eof()) zBalRecID = row.fieldByName(QStringLiteral("RecID")).asInteger();
        });
    if (!r.failed()) return true;
    // The checks have passed by now, so this replaces their "0" and becomes the result of
    // GenerateSQL.
    zErrorCode = QStringLiteral("99");
    zErrorMessage = QStringLiteral("[vtDebBalance]-SQL Error Reading DEBBalance - ") + r.message;
    return false;
}

void TDebBalance::BuildSQL() {
    zBulkSQL.clear();
    // Sums the eight age buckets; zPDC is not part of it.
    zTotalAmount = zDCurr + zD030 + zD060 + zD090 + zD120 + zD150 + zD180 + zDover;
    if (zBalRecID != 0)
        BuildUpdateSQL();
    else
        BuildInsertSQL();
    zReturnSQL = zBulkSQL.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TDebBalance::BuildUpdateSQL() {
    // The database does the adding, so the statement needs no earlier balance and does not
    // overwrite a change made since the look-up.
    const QPair<const char*, double> terms[] = {
        {"DCURR = DCURR + ", zDCurr}, {"D030 = D030 + ", zD030},    {"D060 = D060 + ", zD060},
        {"D090 = D090 + ", zD090},    {"D120 = D120 + ", zD120},    {"D150 = D150 + ", zD150},
        {"D180 = D180 + ", zD180},    {"DOVER = DOVER + ", zDover}, {"PDC = PDC + ", zPDC},
    };
    QString sql = QStringLiteral("UPDATE DEBBalance SET ");
    for (const auto& t : terms)
        if (t.second != 0) sql += QString::fromLatin1(t.first) + num(t.second) + u',';
    // The stamps are written in every case, so the comma after the last amount always has
    // something to follow it, and the SET list is valid even with no amount.
    sql += QStringLiteral("DTODATE = ") + quote(zDTODate, 10) + u',' +
           QStringLiteral("DTOTIME = ") + quote(zDTOTime, 8) + u',' + QStringLiteral("DTOUSER = ") +
           quote(zDTOUser) + u',' + QStringLiteral("DTOMACID = ") + quote(zDTOMacID) +
           QStringLiteral(" WHERE RECID = ") + quote(QString::number(zBalRecID));
    zBulkSQL << sql;
}

void TDebBalance::BuildInsertSQL() {
    // The 18 values follow the column list below. Zero buckets are written too: a NULL column
    // would stay NULL when a later UPDATE adds to it.
    const QStringList values = {
        quote(zCO),
        quote(zBranch),
        quote(zDebtorType),
        quote(zAccount),
        quote(SqlValues::integer(zAP)),
        num(zDCurr),
        num(zD030),
        num(zD060),
        num(zD090),
        num(zD120),
        num(zD150),
        num(zD180),
        num(zDover),
        num(zPDC),
        quote(zDTODate, 10),
        quote(zDTOTime, 8),
        quote(zDTOUser, 10),
        quote(zDTOMacID, 20),
    };
    zBulkSQL << QStringLiteral("INSERT INTO DEBBalance ( ") +
                    QStringLiteral(
                        "[CO], [Branch], [DebtorType], [Account], [AP], [DCurr], [D030], [D060], "
                        "[D090],  ") +
                    QStringLiteral(
                        "[D120], [D150], [D180], [Dover], [PDC], [DTODate], [DTOTime], [DTOUser], "
                        "[DTOMacID]   ") +
                    QStringLiteral(" ) VALUES ( ") + values.join(u',') + u')';
}

// The ledger row's debtor type is not read, so after Prepare it is blank and Validate sets it to
// "D".
QString TDebBalance::GenerateFromLedgerRow(const db::DbQuery& row, const QString& table) {
    Prepare();
    SetFromTransaction(TableCopy::text(row, table, QStringLiteral("CO")),
                       TableCopy::text(row, table, QStringLiteral("Account")),
                       TableCopy::text(row, table, QStringLiteral("TranDate")),
                       TableCopy::real(row, table, QStringLiteral("Amount")),
                       TableCopy::text(row, table, QStringLiteral("DrCr")));
    return GenerateSQL();
}

}  // namespace vtDebBalance
