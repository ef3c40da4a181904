#include "triggers/AppliedRows.h"

#include <QHash>
#include <QList>
#include <utility>

#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"

using namespace SysVoz;
using SvrTrigApplied::Applied;

namespace AppliedRows {
namespace {

QHash<qint64, Applied> g_found;  // the records of the queue read in hand, by RecID
// One read of the branch server's clock serves the rows of a group: the date read in the
// group (its number) is the date of its later rows.
const db::DbConnection* g_branch = nullptr;
QString g_groupDate;
quint64 g_dateGroup = 0;
QList<qint64> g_written;  // rows whose outcomes head office took, their records unmarked

void report(const QString& m) {
    sg_WriteLog(m);
    sg_CollectError(m);
}

}  // namespace

bool ar_BeginQueue(db::DbQuery& rows, db::DbConnection& branch) {
    g_found.clear();
    g_branch = &branch;
    g_groupDate.clear();  // no group spans two queue reads
    g_dateGroup = 0;
    const int total = rows.recordCount();
    if (total == 0) return true;
    QList<qint64> ids;
    for (int i = 0; i < total; ++i) {
        rows.moveTo(i);
        ids << rows.fieldByName(QStringLiteral("RecID")).asInteger();
    }
    rows.moveTo(0);
    try {
        SvrTrigApplied::sta_EnsureTable(branch);
    } catch (const db::EDatabaseError& e) {
        report(QStringLiteral("The record of applied trigger rows cannot be created : ") +
               e.message() + QStringLiteral("\r\nThe rows wait for the next tick"));
        return false;
    }
    try {
        g_found = SvrTrigApplied::sta_Find(branch, ids);
    } catch (const db::EDatabaseError& e) {
        report(QStringLiteral("The record of applied trigger rows cannot be read : ") +
               e.message() + QStringLiteral("\r\nThe rows wait for the next tick"));
        return false;
    }
    return true;
}

bool ar_Refresh(db::DbConnection& branch, qint64 recId) {
    try {
        Applied a;
        if (SvrTrigApplied::sta_FindOne(branch, recId, &a))
            g_found.insert(recId, a);
        else
            g_found.remove(recId);
        return true;
    } catch (const db::EDatabaseError& e) {
        report(QStringLiteral("The record of applied trigger rows cannot be read : ") +
               e.message() + QStringLiteral("\r\nThe rows wait for the next tick"));
        return false;
    }
}

bool ar_Found(QString* status, QString* message) {
    if (g_branch && g_branch->inGroup() && g_branch->groupNumber() == g_dateGroup &&
        !g_groupDate.isEmpty())
        ServerDateScope::offer(g_groupDate);
    const auto it = g_found.constFind(sTrigRecID);
    if (it == g_found.constEnd() ||
        !SvrTrigApplied::sta_SameRow(*it, SvrTrigApplied::sta_Row({}, {})))
        return false;
    *status = it->status;
    *message = it->message;
    return true;
}

Recorded ar_Record(db::DbConnection& branch, const QString& status, const QString& message) {
    // A record of the RecID that names another head-office row is replaced.
    const bool replace = g_found.contains(sTrigRecID);
    const db::FaultWatch watch;
    const QString today = sg_GetDate(0);
    if (branch.inGroup()) {
        g_groupDate = today;
        g_dateGroup = branch.groupNumber();
    }
    // Once a day the records past their retention go in the same batch.
    const QString purge = SvrTrigApplied::sta_PurgeStatement(today);
    const QString record =
        SvrTrigApplied::sta_InsertStatement(SvrTrigApplied::sta_Row(status, message), replace);
    try {
        branch.execute(purge.isEmpty() ? record : purge + QStringLiteral(" ;\r\n") + record);
        return Recorded::Yes;
    } catch (const db::EDatabaseError& e) {
        if (e.isConnectionFault() || watch.seen()) return Recorded::ConnectionLost;
        if (e.isKeyExists()) {
            sg_WriteLog(QStringLiteral("The record of applied trigger row RecID ") +
                        QString::number(sTrigRecID) + QStringLiteral(" [") + sTrigTxTp +
                        QStringLiteral("] is there already : another writer applied the row"));
            return Recorded::AlreadyThere;
        }
        report(QStringLiteral("The record of applied trigger row RecID ") +
               QString::number(sTrigRecID) + QStringLiteral(" [") + sTrigTxTp +
               QStringLiteral("] could not be written : ") + e.message());
        return Recorded::Refused;
    }
}

void ar_OutcomeWritten(qint64 recId) { g_written << recId; }

void ar_MarkWritten(db::DbConnection& branch) {
    const QList<qint64> ids = std::exchange(g_written, {});
    const QString mark = SvrTrigApplied::sta_MarkStatement(ids);
    if (mark.isEmpty() || !branch.connected()) return;
    try {
        branch.execute(mark);
    } catch (const db::EDatabaseError& e) {
        sg_WriteLog(QStringLiteral("The records of ") + QString::number(ids.size()) +
                    QStringLiteral(" applied trigger rows could not be marked : ") + e.message() +
                    QStringLiteral("\r\nThey are kept past their retention"));
    }
}

void ar_EndQueue() {
    g_found.clear();
    g_written.clear();
    g_branch = nullptr;
}

}  // namespace AppliedRows
