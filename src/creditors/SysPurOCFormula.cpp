#include "creditors/SysPurOCFormula.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

using namespace SysVoz;

namespace SysPurOCFormula {

using SqlValues::quote;

const TableCopy::ColumnList& formulaColumns() {
    static const TableCopy::ColumnList l = {
        QStringLiteral("[CO], [FormulaCode], [Description], [SalesMonths], [DaysInMonth], "
                       "[IgnoreHowLow], [PickHighest], [DTODate], [DTOTime], [DTOUser], "
                       "[DTOMacID]"),
        TableCopy::columns(
            QStringLiteral("CO FormulaCode Description SalesMonths DaysInMonth IgnoreHowLow "
                           "PickHighest"),
            {.integers = {"SalesMonths", "DaysInMonth"}})};
    return l;
}

// Head office is read first, so a failed read leaves the branch's formulas in place; the
// delete and the inserts then go in one batch. No formula at head office empties the table.
bool puroc_Process() {
    sErrorMsg.clear();
    CopyShapes::Copy c;
    c.holder = QStringLiteral("puroc_Process");
    c.deletes << QStringLiteral("DELETE FROM PUROCFormula WHERE [CO] = ") + quote(sTrigCO);
    CopyShapes::Source s;
    s.query = &vData->rQuery1;
    s.lines = {QStringLiteral("SELECT * FROM PUROCFormula WITH (NOLOCK)"),
               QStringLiteral(" WHERE [CO] = ") + quote(sCO)};
    s.insert = {.table = QStringLiteral("PUROCFormula"),
                .head = QStringLiteral("INSERT INTO PUROCFormula ( "),
                .list = formulaColumns(),
                .stamp = true};
    s.readFailed = [](const QString& err) {
        sErrorMsg = QStringLiteral("SQL Error Reading PUROCFormula : ") + err;
        sg_WriteLog(sErrorMsg);
    };
    c.sources << s;
    return CopyShapes::replace(c);
}

}  // namespace SysPurOCFormula
