#pragma once

#include <QString>
#include <QStringList>

#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"

// One change to an account's aged balance row in DEBBalance (one row per company, branch,
// account and period): the amounts are added to the existing row, or a new row is inserted.
namespace DebCopy {
class Checks;
}

namespace vtDebBalance {

// Create one per handler call on the branch connection; per ledger row: Prepare, set zCO,
// zBranch, zAccount, zAP and at most one bucket (SetFromTransaction does all of it),
// GenerateSQL; on "0" the statement is in zReturnSQL, to go in the same batch as the ledger
// row. The look-up sees only committed rows: one statement per key and batch.
class TDebBalance {
  public:
    explicit TDebBalance(db::DbConnection* xDatabase);
    virtual ~TDebBalance() = default;

    void Prepare();
    void ClearFields();
    // "0", or the code, " - " and the message of the last failing check or of a read error
    // ("99"). Blank debtor type and stamps are filled either way.
    QString GenerateSQL();

    // The bucket rule for a ledger row being added: zAP the period of the date, the amount
    // (negated for "C") in the bucket of the period's age, zBranch the debtor share branch.
    // Throws db::EDatabaseError when the periods cannot be read.
    void SetFromTransaction(const QString& co, const QString& account, const QString& tranDate,
                            double amount, const QString& drCr);
    // Prepare, SetFromTransaction with a DEBTxan row's CO, Account, TranDate, Amount and DrCr
    // (read from `table`), GenerateSQL: its result.
    QString GenerateFromLedgerRow(const db::DbQuery& row, const QString& table);
    // Puts the amount into the bucket of an age in periods: 0 to 6, above 6 Dover, below 0 none.
    void SetBucket(int age, double amount);

    db::DbConnection* zDatabase = nullptr;  // not owned
    db::DbQuery zQuery1;
    QString zErrorCode;
    QString zErrorMessage;
    QString zReturnSQL;
    qint64 zMstRecID = 0;
    qint64 zBalRecID = 0;
    QString zCO, zBranch, zDebtorType, zAccount;
    QString zDTODate, zDTOTime, zDTOUser, zDTOMacID;
    double zDCurr = 0, zD030 = 0, zD060 = 0, zD090 = 0, zD120 = 0, zD150 = 0, zD180 = 0, zDover = 0,
           zPDC = 0;
    double zBCurr = 0, zB030 = 0, zB060 = 0, zB090 = 0, zB120 = 0, zB150 = 0, zB180 = 0, zBOver = 0;
    int zAP = 0;
    QStringList zBulkSQL;
    double zTotalAmount = 0;

  private:
    void Validate(DebCopy::Checks& checks);
    bool FindBalance();
    void BuildSQL();
    void BuildUpdateSQL();
    void BuildInsertSQL();
};

}  // namespace vtDebBalance
