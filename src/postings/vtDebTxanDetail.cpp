/*
 * Turns one debtor allocation into two INSERT statements for DebTxanDetail and leaves running them
 * to the caller. The slot table ties each column to its field and drives the values of both rows.
 * GenerateSQL checks the keys and the amount, fills blank stamps, then renders the record and a
 * turned copy of it.
 */
#include "postings/vtDebTxanDetail.h"

#include "data/RecordKit.h"
#include "data/SysVoz.h"
#include "records/DocRecords.h"

namespace vtDebTxanDetail {

using T = TDebTxanDetail;

// Values are written in the order of these entries, so a column name and its field must move
// together or a value lands under the wrong column.
const QVector<T::Slot>& T::fieldSlots() {
    static const QVector<Slot> s = {
        {"CO", -1, &T::zCO},
        {"Branch", -1, &T::zBranch},
        {"Account", -1, &T::zAccount},
        {"SourceBranch", -1, &T::zSourceBranch},
        {"TranDate", -1, &T::zTranDate},
        {"SourceTxTp", -1, &T::zSourceTxTp},
        {"SourceDocNo", -1, &T::zSourceDocNo},
        {"TxTp", -1, &T::zTxTp},
        {"DocNo", -1, &T::zDocNo},
        {"Reference", -1, &T::zReference},
        {"Details", -1, &T::zDetails},
        {"Amount", &T::zAmount},
        {"VATAmount", &T::zVATAmount},
        {"Discount", &T::zDiscount},
        {"DiscVATAmount", &T::zDiscVATAmount},
        {"DrCr", -1, &T::zDrCr},
        {"Status", -1, &T::zStatus},
        {"GLTrace", &T::zGLTrace},
        {"DocDate", -1, &T::zDocDate},
        {"DTODate", -1, &T::zDTODate},
        {"DTOTime", -1, &T::zDTOTime},
        {"DTOUser", -1, &T::zDTOUser},
        {"DTOMacID", -1, &T::zDTOMacID},
    };
    return s;
}

namespace {

QString insert(const T& rec) {
    return DocRecords::insertSql(QStringLiteral("DebTxanDetail"), DebTxanDetailColumns(),
                                 RecordKit::fieldValues(rec, T::fieldSlots())) +
           u';';
}

}  // namespace

const TableCopy::Columns& DebTxanDetailColumns() { return T::columns(); }

void TDebTxanDetail::Prepare() {
    clearSlots();
    // Not a slot, so clearSlots does not reach it.
    zFoundRecID = 0;
}

QString TDebTxanDetail::GenerateSQL() {
    using SysVoz::sg_Trim;
    RecordKit::Checks checks(zErrorCode, zErrorMessage);
    // Emptied before the checks, so a failing record cannot hand back the statements of the
    // allocation before it.
    zBulkSQL.clear();
    zReturnSQL.clear();
    checks.fail(sg_Trim(zCO).isEmpty(), "1", "Company Code is Blank");
    checks.fail(sg_Trim(zBranch).isEmpty(), "2", "Branch Code is Blank");
    checks.fail(sg_Trim(zAccount).isEmpty(), "3", "Debtor Account Code is Blank");
    checks.fail(sg_Trim(zSourceDocNo).isEmpty(), "4", "Source Document Number is Blank");
    checks.fail(sg_Trim(zSourceTxTp).isEmpty(), "5", "Source Txan Type is Blank");
    checks.fail(sg_Trim(zDocNo).isEmpty(), "6", "Document Number is Blank");
    checks.fail(sg_Trim(zTxTp).isEmpty(), "7", "Transaction Type is Blank");
    // Only an exact zero fails; a negative amount passes.
    checks.fail(zAmount == 0, "8", "Allocation Amount is Zero");
    // Filled before the copy is made, so both rows carry the same stamps.
    RecordKit::fillBlankStamps(zDTODate, zDTOTime, zDTOUser, zDTOMacID,
                               {QStringLiteral("SYSTEM"), QStringLiteral("00000000")});
    if (checks.ok()) {
        // The mirror is the same allocation seen from the settled document.
        T mirror = *this;
        std::swap(mirror.zSourceTxTp, mirror.zTxTp);
        // With source document 100 and document 200, the mirror has source 200 and document 100;
        // the amounts keep their sign.
        std::swap(mirror.zSourceDocNo, mirror.zDocNo);
        // Only an exact "C" becomes "D"; every other value becomes "C".
        mirror.zDrCr = zDrCr == QLatin1String("C") ? QStringLiteral("D") : QStringLiteral("C");
        zBulkSQL << insert(*this) << insert(mirror);
        zReturnSQL = zBulkSQL.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
    return checks.result();
}

}  // namespace vtDebTxanDetail
