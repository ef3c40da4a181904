/*
 * Stamps one SvrTrig row with a status, a message and the server's date and time. TrigWrite
 * refuses a blank key, composes the UPDATE, counts the rows with that key and runs the UPDATE only
 * when the count is not zero. Its failure exits share one lambda that logs the reason and yields
 * false.
 */
#include "data/vcWriteTrigger.h"

#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"

namespace vcWriteTrigger {

using SqlValues::quote;

TWriteTrigger::TWriteTrigger(db::DbConnection* aDB, const QString& RecID, const QString& sMessage,
                             const QString& sStatus)
    : trg_db(aDB), trg_recid(RecID), trg_status(sStatus), trg_mess(sMessage) {}

bool TWriteTrigger::TrigWrite() {
    auto failed = [](const QString& why) {
        SysVoz::sg_WriteLog(QStringLiteral("Error Updating Table : SvrTrig\r") + why);
        return false;
    };
    // A blank key names no row: nothing would be updated.
    if (SqlValues::isBlank(trg_recid))
        return failed(QStringLiteral("The trigger row's RecID is blank"));
    db::DbQuery trigger(trg_db, QStringLiteral("trigger"));
    try {
        trigger.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
        trigger.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
        trigger.SQL =
            QStringList{QStringLiteral("UPDATE SvrTrig ") + QStringLiteral(" SET Status = ") +
                        quote(trg_status) + QStringLiteral(",") + QStringLiteral(" ReturnMsg = ") +
                        quote(trg_mess) + QStringLiteral(",") + QStringLiteral(" ProcessDate = ") +
                        quote(SysVoz::sg_GetServerDate()) + QStringLiteral(",") +
                        QStringLiteral(" ProcessTime = ") + quote(SysVoz::sg_GetServerTime()) +
                        QStringLiteral(" WHERE RecID = ") + quote(trg_recid)};
        // An update that matches no row wrote nothing: that is a failure, not a success.
        db::DbQuery found(trg_db, QStringLiteral("trigger"));
        // The count runs on a query object of its own, so the UPDATE text already set on trigger
        // stays in place until execSQL.
        const TableCopy::ReadResult r = TableCopy::readRows(
            found, {QStringLiteral("SELECT COUNT(*) AS Found FROM SvrTrig WHERE RecID = ") +
                    quote(trg_recid)});
        // A count that could not be read is kept apart from a count of zero, so the log gives the
        // read error instead of reporting a missing row.
        if (r.failed()) return failed(r.message);
        if (found.fieldByName(QStringLiteral("Found")).asInteger() == 0)
            return failed(QStringLiteral("No trigger row with RecID ") + trg_recid);
        trigger.execSQL();
        return true;
    } catch (const std::exception& e) {
        // Standard exceptions from composing or running either statement end here as a logged
        // false, not in the caller.
        return failed(db::messageOf(e));
    }
}

}  // namespace vcWriteTrigger
