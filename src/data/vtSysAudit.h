#pragma once

#include <QString>

#include "data/RecordKit.h"
#include "data/TableCopy.h"

// Audit rows of the branch table SYSAUDIT: one per inserted or deleted record and per watched
// field that changed. The rows join the handler's batch in SQL buffer 1 and are committed with
// the change they describe.
namespace vtSysAudit {

// The column list of the row as its insert writes it, and the column table of its fields; the
// two name the same columns in the same order.
const QString& SysAuditColumnText();
const TableCopy::Columns& SysAuditColumns();

// One SYSAUDIT row. Create, Prepare, assign the fields, GenerateSQL; on "0" the INSERT is in
// zReturnSQL (without " ;", which sg_AddSQL adds).
class TSysAudit : public RecordKit::Record<TSysAudit> {
  public:
    static const QVector<Slot>& fieldSlots();  // the fields and their columns, in statement order

    TSysAudit() = default;
    virtual ~TSysAudit() = default;

    void Prepare();
    // "0" when the row is valid; otherwise the code of the last failing check, " - " and its
    // message. Fills empty stamps with today, now, "ruZARiZid" and "00-00-00-00" either way.
    QString GenerateSQL();
    // The same, the INSERT going into `shaped` (zReturnSQL is left as it is).
    QString GenerateSQL(db::Shaped& shaped);

    qint64 zFoundRecID = 0;
    QString zCO, zBranch, zMODCode, zFormCode, zAccount, zStockCode, zLinkCode, zDescription1;
    QString zFieldName, zFieldDesc, zOldText, zNewText;
    QString zDTODate, zDTOTime, zDTOUser, zDTOMACID;
    double zOldValue = 0;
    double zNewValue = 0;

  private:
    QString check();
    template <class Out>
    void writeInsert(Out& out) const;
};

// A prepared audit row of the service's company sCO and branch sBranch, for the module and form
// given, carrying the audit fields of SysVoz (sAud...).
TSysAudit fromAuditFields(const QString& modCode, const QString& formCode);

// Queues one audit row from the audit fields of SysVoz, for the service's company sCO and
// branch sBranch, after the statements already in SQL buffer 1. False (logged, sErrorMsg set,
// nothing queued) when the row is invalid.
bool WriteSysAudit();

}  // namespace vtSysAudit

namespace SysVoz {
// Empties the audit fields (sAud...) and sets the old and new value to 0.
void sg_ClearAudit();
}  // namespace SysVoz
