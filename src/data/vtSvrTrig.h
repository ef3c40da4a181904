#pragma once

#include <QString>
#include <QStringList>

#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"

// The trigger row record: builds the INSERT of an SvrTrig row for one branch, or one per
// trading branch of a company. It runs no statement itself; it only reads the branches.
namespace vtSvrTrig {

class TSvrTrig {
  public:
    // xDatabase stays with its owner; the object makes a query of its own on it.
    explicit TSvrTrig(db::DbConnection* xDatabase);
    ~TSvrTrig();
    TSvrTrig(const TSvrTrig&) = delete;
    TSvrTrig& operator=(const TSvrTrig&) = delete;

    // Empties the record: Status "0", one branch only, RetryCnt 0, every column blank.
    void Prepare();
    // "0" with the statement(s) in zReturnSQL, or "<code> - <message>". In all-branches mode
    // each statement is ended by " ;"; for one branch there is one statement, unterminated.
    QString GenerateSQL();

    db::DbConnection* zDatabase = nullptr;
    db::DbQuery zQryBranch;

    QString zErrorCode, zErrorMessage, zReturnSQL;
    int zFoundRecID = 0;

    QString zAllBranches;    // "N": the branch in zBranch; anything else: every trading branch
    QString zExcludeBranch;  // left out in all-branches mode

    QString zStatus, zCO, zBranch, zTxTp, zStockCode, zLinkCode, zDescription1, zPriceCode;
    QString zAccount, zSubAccount, zTillNo, zDocNo, zText1, zText2, zText3;
    QString zCreateDate, zCreateTime, zCreateUser, zCreateMacID;
    QString zProcessDate, zProcessTime, zProcessUser, zProcessMacID;
    QString zReturnMsg, zAPIRequest, zAPIResponse;
    int zPriority = 9;  // kept for the record's shape; the table has no such column
    int zRetryCnt = 0;

  private:
    void ClearFields();
    bool Validate();
    QString BuildInsertSQL(const QString& Branch) const;
    QString GenerateAllBranchesSQL();
    bool ReadBranches(QStringList* branches);
};

}  // namespace vtSvrTrig
