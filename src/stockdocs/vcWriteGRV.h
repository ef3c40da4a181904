#pragma once

#include <QString>
#include <QVector>
#include <memory>

#include "data/TableCopy.h"
#include "data/UpdClass.h"
#include "platform/db/DbConnection.h"

// Copies one goods-received note from head office into the branch: the rows of thirteen tables
// that share the note's company, branch and note number. The whole note is one transaction on
// the branch connection: it lands complete, or the branch keeps what it had before.
namespace vcWriteGRV {

// One table of a note, in the order of the copy.
struct GrvTable {
    QString name;
    QString closing;  // what ends the statement after the last value
    bool required;    // no head-office row fails the note
    TableCopy::ColumnList list;
};
const QVector<GrvTable>& grvTables();

class TWriteGRV {
  public:
    // Create: keeps the trigger row's keys and the branch connection (which stays with TvData).
    TWriteGRV(const QString& aCO, const QString& aBranch, const QString& aTxTp,
              const QString& aDocNo, db::DbConnection* aDB);
    // Destroy: frees the statement runner; a note still open is rolled back.
    ~TWriteGRV();
    TWriteGRV(const TWriteGRV&) = delete;
    TWriteGRV& operator=(const TWriteGRV&) = delete;

    // Copies the note; true when all thirteen tables were copied and the note committed.
    // The outcome's text is left in sReturnMsg.
    bool CreateNow();

    db::DbConnection* grv_db = nullptr;
    QString grv_co, grv_branch, grv_txtp, grv_docno;
    bool grv_record = false;  // the trigger row in hand is recorded in the note's commit
    std::unique_ptr<UpdClass::TUpdater> myTranObject;

  private:
    bool copyNote();
    bool recordNote();
    bool removeBranchNote();
    bool copyTable(const GrvTable& t);
    void refused(const QString& table);
    QString noteWhere() const;
};

// The dispatcher's hook: one writer for one trigger row; `record`: the row's record commits with
// the note.
bool grv_Write(const QString& aCO, const QString& aBranch, const QString& aTxTp,
               const QString& aDocNo, db::DbConnection& aDB, bool record);

}  // namespace vcWriteGRV
