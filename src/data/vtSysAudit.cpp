/*
 * Builds the INSERT for a SYSAUDIT row from a record whose slot table ties each column to a
 * member. Both GenerateSQL overloads run the same check and the same writeInsert template, one
 * producing plain text and the other a db::Shaped. WriteSysAudit copies the sAud globals into such
 * a record and passes the outcome to RecordKit::append, while sg_ClearAudit resets those globals.
 */
#include "data/vtSysAudit.h"

#include "data/RecordKit.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

namespace vtSysAudit {

using SysVoz::sg_Trim;

using T = TSysAudit;

// The order here must stay that of SysAuditColumnText: the INSERT takes its column names from that
// text and its values from these slots, so a swapped entry would put a value under the wrong
// column.
const QVector<T::Slot>& T::fieldSlots() {
    static const QVector<Slot> s = {
        {"CO", -1, &T::zCO},
        {"Branch", -1, &T::zBranch},
        {"ModCode", -1, &T::zMODCode},
        {"FormCode", 10, &T::zFormCode},
        {"Account", 10, &T::zAccount},
        {"StockCode", 25, &T::zStockCode},
        {"LinkCode", 25, &T::zLinkCode},
        {"Description1", 50, &T::zDescription1},
        {"FieldName", 50, &T::zFieldName},
        {"Fielddesc", 50, &T::zFieldDesc},
        {"Oldtext", 50, &T::zOldText},
        {"Newtext", 50, &T::zNewText},
        {"OldValue", &T::zOldValue},
        {"NewValue", &T::zNewValue},
        {"DTODate", 10, &T::zDTODate},
        {"DTOTime", 8, &T::zDTOTime},
        {"DTOUser", 10, &T::zDTOUser},
        {"DTOMacID", 20, &T::zDTOMACID},
    };
    return s;
}

const QString& SysAuditColumnText() {
    static const QString text = QStringLiteral(
        "[CO], [Branch], [ModCode], [FormCode], [Account], [StockCode], [LinkCode], "
        "[Description1],  "
        "[FieldName], [Fielddesc], [Oldtext], [Newtext], [OldValue], [NewValue], [DTODate],  "
        "[DTOTime], [DTOUser], [DTOMacID]   ");
    return text;
}

const TableCopy::Columns& SysAuditColumns() { return T::columns(); }

void TSysAudit::Prepare() {
    clearSlots();
    // This member has no slot, so clearSlots does not reach it.
    zFoundRecID = 0;
}

// Works with any output type that offers a chainable sql() and is accepted by writeSlotValues.
// Both uses are in this source file, so the template's body need not be in the header.
template <class Out>
void TSysAudit::writeInsert(Out& out) const {
    out.sql(u"INSERT INTO SYSAUDIT ( ").sql(SysAuditColumnText()).sql(u" ) VALUES ( ");
    writeSlotValues(out);
    out.sql(u")");
}

// With company and module code both blank the result is "3 - Module Code is Blank".
QString TSysAudit::check() {
    RecordKit::Checks checks(zErrorCode, zErrorMessage);
    checks.fail(sg_Trim(zCO).isEmpty(), "1", "Company Code is Blank");
    checks.fail(sg_Trim(zBranch).isEmpty(), "2", "Branch Code is Blank");
    checks.fail(sg_Trim(zMODCode).isEmpty(), "3", "Module Code is Blank");
    // The stamps are filled even when a check failed.
    RecordKit::fillBlankStamps(
        zDTODate, zDTOTime, zDTOUser, zDTOMACID,
        {.user = QStringLiteral("ruZARiZid"), .macId = QStringLiteral("00-00-00-00")});
    return checks.result();
}

QString TSysAudit::GenerateSQL() {
    const QString result = check();
    // A failed check returns before zReturnSQL is touched, so a statement from an earlier call can
    // still be there. Look at the result before using the text.
    if (result != QLatin1String("0")) return result;
    zReturnSQL.clear();
    SqlValues::TextOut out(zReturnSQL);
    writeInsert(out);
    return result;
}

QString TSysAudit::GenerateSQL(db::Shaped& shaped) {
    const QString result = check();
    if (result != QLatin1String("0")) return result;
    // Starts from a fresh statement so that nothing from an earlier use of the caller's object is
    // carried over; a failed check leaves that object as it was.
    shaped = db::Shaped();
    shaped.reserve(512, size_t(fieldSlots().size()));
    writeInsert(shaped);
    return result;
}

// Blank date, time, user or MacID globals are copied as they are; the defaults come in only when
// GenerateSQL runs its check.
TSysAudit fromAuditFields(const QString& modCode, const QString& formCode) {
    using namespace SysVoz;
    TSysAudit audit;
    audit.Prepare();
    audit.zCO = sCO;
    audit.zBranch = sBranch;
    audit.zMODCode = modCode;
    audit.zFormCode = formCode;
    audit.zAccount = sAudAccount;
    audit.zStockCode = sAudStockCode;
    audit.zLinkCode = sAudLinkCode;
    audit.zDescription1 = sAudDescription1;
    audit.zFieldName = sAudFieldName;
    audit.zFieldDesc = sAudFieldDesc;
    audit.zOldText = sAudOldText;
    audit.zNewText = sAudNewText;
    audit.zOldValue = sAudOldValue;
    audit.zNewValue = sAudNewValue;
    audit.zDTODate = sAudDTODate;
    audit.zDTOTime = sAudDTOTime;
    audit.zDTOUser = sAudDTOUser;
    audit.zDTOMACID = sAudDTOMacID;
    return audit;
}

bool WriteSysAudit() {
    using namespace SysVoz;
    TSysAudit audit = fromAuditFields(sAudModCode, sAudFormCode);
    db::Shaped insert;
    const QString result = audit.GenerateSQL(insert);
    // The insert is moved away here, so it must not be used afterwards. The callback logs the
    // whole reason but limits sErrorMsg to 200 characters.
    return RecordKit::append(result, std::move(insert), [](const QString& r) {
        sg_WriteLog(QStringLiteral("Error Writing SysAudit \r") + r);
        sErrorMsg = SqlValues::cut(QStringLiteral("Error Writing SysAudit ") + r, 200);
    });
}

}  // namespace vtSysAudit

namespace SysVoz {

// Until a module code is set again, WriteSysAudit fails with code "3", whereas blank stamps are
// simply filled with defaults.
void sg_ClearAudit() {
    for (QString* s : {&sAudModCode, &sAudFormCode, &sAudAccount, &sAudStockCode, &sAudLinkCode,
                       &sAudDescription1, &sAudFieldName, &sAudFieldDesc, &sAudOldText,
                       &sAudNewText, &sAudDTODate, &sAudDTOTime, &sAudDTOUser, &sAudDTOMacID})
        s->clear();
    sAudOldValue = 0;
    sAudNewValue = 0;
}

}  // namespace SysVoz
