#pragma once

#include <QString>

#include "platform/db/DbConnection.h"

// Writes the outcome of a goods-received note (status and message) to the note's trigger row
// at head office.
namespace vcWriteTrigger {

class TWriteTrigger {
  public:
    // aDB stays with its owner; RecID is the trigger row's RecID in decimal digits.
    TWriteTrigger(db::DbConnection* aDB, const QString& RecID, const QString& sMessage,
                  const QString& sStatus);

    // True when the row's Status, ReturnMsg (whole), ProcessDate and ProcessTime were written.
    // A failure is logged ("Error Updating Table : SvrTrig") and returns false.
    bool TrigWrite();

    db::DbConnection* trg_db = nullptr;
    QString trg_recid, trg_status, trg_mess;
};

}  // namespace vcWriteTrigger
