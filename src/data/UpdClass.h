#pragma once

#include <QString>
#include <optional>

#include "platform/db/DbBatch.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"

// The statement runner of the goods-received notes: single statements on a connection it is
// given. "SQL.TXT" holds the last statement asked for, secrets blanked: written when the note
// (or a statement on its own) ends, when a statement fails, and when the runner goes.
//
// A note is one transaction: upd_StartTransaction opens it (the first upd_BatchSql opens it
// too when the writer did not), every upd_BatchSql runs inside it without committing, and
// upd_CompleteTransaction commits the whole note or upd_CancelTransaction rolls all of it
// back. A statement that fails rolls the note back at once, so nothing of it can be
// committed afterwards; the next statements are refused until the note is ended.
namespace UpdClass {

class TUpdater {
  public:
    // myDB stays with its owner (TvData); the updater makes a query of its own on it.
    explicit TUpdater(db::DbConnection* myDB);
    // An unfinished note is rolled back, so the connection is left without a transaction.
    ~TUpdater();
    TUpdater(const TUpdater&) = delete;
    TUpdater& operator=(const TUpdater&) = delete;

    // Opens the note's transaction (a transaction that other code left open on the connection
    // is committed first). A note that is already open stays as it is. False when the
    // connection is not connected or the note cannot be opened.
    bool upd_StartTransaction();
    // Runs one statement inside the note. False when it was refused or not run.
    bool upd_BatchSql(const QString& xSQL);
    // The same for a shaped statement: the branch binds its values; SQL.TXT gets its text.
    bool upd_BatchSql(db::Shaped xSQL);
    // The same for a statement of the server's own (the record of the trigger row): SQL.TXT
    // keeps the note's last statement, unless this one is refused.
    bool upd_OwnSql(const QString& xSQL);
    // Runs one statement and settles at once: commits it (with the open note), or rolls it
    // back (with the open note).
    bool upd_ExecuteSQL(const QString& xSQL);
    // Commits the note; false when a statement of it failed or the commit failed (then
    // nothing of the note is kept).
    bool upd_CompleteTransaction();
    // Rolls the note back.
    void upd_CancelTransaction();
    // Marks a row of the transfer queue XFERTRIG (kept for the other programs of the suite).
    bool upd_Trigger(const QString& xStatus, const QString& xMsg, const QString& xRecId);

    // The database's message of the last statement or commit that failed.
    const QString& upd_ErrorMsg() const { return m_errorMsg; }
    bool upd_InNote() const { return m_inNote; }

    db::DbConnection* upd_db = nullptr;
    db::DbQuery cUpdSQL;

  private:
    bool upd_Prepare();
    bool upd_Run(const QString& xSQL);
    bool upd_Run(db::Shaped xSQL);
    bool upd_Failed(const std::exception& e);
    void rollbackQuietly();
    void saveLastStatement();

    bool m_inNote = false;      // this updater opened the transaction that is open now
    bool m_noteFailed = false;  // a statement of the open note failed; it was rolled back
    QString m_errorMsg;
    // The last statement asked for, not yet in SQL.TXT: its text (null: none), or the shaped
    // statement, whose text is made only when the file is written.
    QString m_unsaved;
    std::optional<db::Batch> m_unsavedShaped;
    std::optional<db::DbTransaction> m_note;  // the open note's transaction
};

}  // namespace UpdClass
