#include "data/UpdClass.h"

#include <QFile>
#include <QTextStream>

#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "platform/db/DbError.h"
#include "platform/host/OwnerFile.h"

namespace UpdClass {

using SqlValues::quote;

namespace {

// A copy for whoever looks into a failed note; not being able to write it changes nothing.
void saveStatement(const QString& sql) {
    QFile f(QStringLiteral("SQL.TXT"));
    if (!host::openOwnerOnly(f, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream ts(&f);
    ts.setEncoding(QStringConverter::Utf8);
    ts << SysVoz::sg_BlankSecrets(sql);
}

}  // namespace

TUpdater::TUpdater(db::DbConnection* myDB)
    : upd_db(myDB), cUpdSQL(myDB, QStringLiteral("cUpdSQL")) {}

TUpdater::~TUpdater() {
    saveLastStatement();
    if (m_inNote) rollbackQuietly();
}

void TUpdater::saveLastStatement() {
    if (m_unsavedShaped) {
        saveStatement(m_unsavedShaped->parts().front().shaped.text());
        m_unsavedShaped.reset();
        return;
    }
    if (m_unsaved.isNull()) return;
    saveStatement(m_unsaved);
    m_unsaved = QString();
}

void TUpdater::rollbackQuietly() {
    m_inNote = false;
    m_noteFailed = false;
    if (m_note) {
        m_note.reset();  // rolled back: it was not committed
        return;
    }
    if (!upd_db || !upd_db->inTransaction()) return;
    try {
        upd_db->rollback();
    } catch (...) {
        // The server may have ended the transaction itself after the error.
    }
}

bool TUpdater::upd_Prepare() {
    cUpdSQL.setConnection(upd_db);
    if (!upd_db || !upd_db->connected()) {
        m_errorMsg = QStringLiteral("The connection is not open");
        return false;
    }
    if (m_inNote) {
        if (m_noteFailed) return false;
        if (!upd_db->inTransaction()) {
            // Someone else ended the note's transaction: what it held is not known any more.
            m_noteFailed = true;
            m_errorMsg = QStringLiteral("The transaction of the note was ended outside it");
            return false;
        }
        return true;
    }
    try {
        if (upd_db->inTransaction()) upd_db->commit();
        m_note.emplace(*upd_db);
    } catch (const std::exception& e) {
        m_errorMsg = db::messageOf(e);
        return false;
    }
    m_inNote = true;
    m_noteFailed = false;
    return true;
}

bool TUpdater::upd_StartTransaction() { return upd_Prepare(); }

bool TUpdater::upd_Run(const QString& xSQL) {
    if (!upd_Prepare()) return false;
    cUpdSQL.close();
    cUpdSQL.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
    cUpdSQL.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
    cUpdSQL.clearParams();
    cUpdSQL.SQL = QStringList{xSQL};
    // SQL.TXT gets the statement when the note ends or the statement fails: rewriting the file
    // (and blanking its secrets) for every line of a long note cost more than the line itself.
    m_unsaved = xSQL;
    m_unsavedShaped.reset();
    try {
        cUpdSQL.execSQL();
        return true;
    } catch (const std::exception& e) {
        return upd_Failed(e);
    }
}

bool TUpdater::upd_Run(db::Shaped xSQL) {
    if (!upd_Prepare()) return false;
    cUpdSQL.close();
    m_unsaved = QString();
    m_unsavedShaped.emplace(std::move(xSQL));
    try {
        upd_db->execute(*m_unsavedShaped);
        return true;
    } catch (const std::exception& e) {
        return upd_Failed(e);
    }
}

bool TUpdater::upd_Failed(const std::exception& e) {
    m_errorMsg = db::messageOf(e);
    saveLastStatement();
    // Nothing of a note with a refused statement may be kept.
    rollbackQuietly();
    m_inNote = true;
    m_noteFailed = true;
    return false;
}

bool TUpdater::upd_BatchSql(const QString& xSQL) { return upd_Run(xSQL); }

bool TUpdater::upd_BatchSql(db::Shaped xSQL) { return upd_Run(std::move(xSQL)); }

bool TUpdater::upd_OwnSql(const QString& xSQL) {
    const QString last = m_unsaved;
    std::optional<db::Batch> lastShaped = std::move(m_unsavedShaped);
    if (!upd_Run(xSQL)) return false;
    m_unsaved = last;
    m_unsavedShaped = std::move(lastShaped);
    return true;
}

bool TUpdater::upd_ExecuteSQL(const QString& xSQL) {
    if (!upd_Run(xSQL)) {
        upd_CancelTransaction();
        return false;
    }
    return upd_CompleteTransaction();
}

bool TUpdater::upd_CompleteTransaction() {
    saveLastStatement();
    if (m_inNote && m_noteFailed) {
        upd_CancelTransaction();
        return false;
    }
    const bool wasNote = m_inNote;
    m_inNote = false;
    if (!upd_db || !upd_db->inTransaction()) {
        m_note.reset();  // nothing open to roll back
        // A note whose transaction was ended elsewhere cannot be vouched for.
        if (wasNote)
            m_errorMsg = QStringLiteral("The transaction of the note was ended outside it");
        return !wasNote;
    }
    try {
        if (m_note)
            m_note->commit();
        else
            upd_db->commit();
        m_note.reset();
        return true;
    } catch (const std::exception& e) {
        m_errorMsg = db::messageOf(e);
    }
    rollbackQuietly();
    return false;
}

void TUpdater::upd_CancelTransaction() {
    saveLastStatement();
    m_inNote = true;  // so that rollbackQuietly ends whatever is open
    rollbackQuietly();
}

bool TUpdater::upd_Trigger(const QString& xStatus, const QString& xMsg, const QString& xRecId) {
    return upd_ExecuteSQL(QStringLiteral("UPDATE XFERTRIG SET ") + QStringLiteral("STATUS = ") +
                          quote(xStatus) + QStringLiteral(",") + QStringLiteral("RETNMSG = ") +
                          quote(xMsg) + QStringLiteral(",") + QStringLiteral("PROCESSEDDATE = ") +
                          quote(SysVoz::sg_GetDate(0)) + QStringLiteral(",") +
                          QStringLiteral("PROCESSEDTIME = ") + quote(SysVoz::sg_GetTime()) +
                          QStringLiteral(" WHERE RECID = ") + quote(xRecId));
}

}  // namespace UpdClass
