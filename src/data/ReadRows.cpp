/*
 * Opens a query on the given SQL lines and turns database errors into a result value; the callback
 * and logging forms both build on the plain read.
 */
#include "data/ReadRows.h"

#include "data/SysVoz.h"
#include "platform/db/DbError.h"

namespace TableCopy {

ReadResult readRows(db::DbQuery& q, const QStringList& lines) {
    try {
        q.close();
        q.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
        q.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
        q.SQL = lines;
        q.open();
    } catch (const db::EDatabaseError& e) {
        q.close();
        return {Read::Failed, e.message()};
    }
    // The query stays open in both cases, so the caller can go on to read it.
    return {q.recordCount() > 0 ? Read::Rows : Read::None, {}};
}

ReadResult readRows(db::DbQuery& q, const QStringList& lines,
                    const std::function<void(db::DbQuery& rows)>& use) {
    const ReadResult r = readRows(q, lines);
    // Leaving here keeps `use` from meeting a query whose read failed.
    if (r.failed()) return r;
    try {
        use(q);
    } catch (const db::EDatabaseError& e) {
        q.close();
        return {Read::Failed, e.message()};
    }
    return r;
}

Read readLogged(db::DbQuery& q, const QStringList& lines, const char* logText) {
    const ReadResult r = readRows(q, lines);
    // The caller gets only the state back, so the database's message has to be logged here.
    if (r.failed()) SysVoz::sg_WriteLog(QString::fromLatin1(logText) + u'\r' + r.message);
    return r.state;
}

}  // namespace TableCopy
