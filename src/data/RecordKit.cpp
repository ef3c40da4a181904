/*
 * Fills the blank stamp fields of a record and gates its statement: only a check result of exactly
 * "0" lets it into the SQL buffer, and any other result goes to the failure callback, such as the
 * one reportAs builds.
 */
#include "data/RecordKit.h"

#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "platform/host/Clock.h"

namespace RecordKit {

void fillBlankStamps(QString& date, QString& time, QString& user, QString& macId,
                     const StampDefaults& defaults) {
    using SysVoz::sg_Trim;
    // One clock reading serves both fields, so date and time cannot fall on either side of
    // midnight.
    const QDateTime now = host::now();
    if (sg_Trim(date).isEmpty()) date = SqlValues::date(now.date());
    if (sg_Trim(time).isEmpty()) time = SqlValues::time(now.time());
    if (sg_Trim(user).isEmpty()) user = defaults.user;
    if (sg_Trim(macId).isEmpty()) macId = defaults.macId;
}

namespace {

// The checks passed ("0"); otherwise `failed` is told the result.
bool passed(const QString& result, const std::function<void(const QString&)>& failed) {
    if (result == QLatin1String("0")) return true;
    // An empty function is allowed; calling it would throw std::bad_function_call.
    if (failed) failed(result);
    return false;
}

}  // namespace

bool append(const QString& result, const QString& statement,
            const std::function<void(const QString&)>& failed) {
    if (!passed(result, failed)) return false;
    SysVoz::sg_AddSQL(statement);
    return true;
}

bool append(const QString& result, db::Shaped statement,
            const std::function<void(const QString&)>& failed) {
    if (!passed(result, failed)) return false;
    SysVoz::sg_AddSQL(std::move(statement));
    return true;
}

std::function<void(const QString&)> reportAs(const QString& prefix) {
    // The prefix is captured by value because the returned function may outlive the argument.
    return [prefix](const QString& result) {
        SysVoz::sErrorMsg = prefix + result;
        SysVoz::sg_WriteLog(SysVoz::sErrorMsg);
    };
}

}  // namespace RecordKit
