/*
 * Turns a row copy into a shaped insert, fixed text with the row's values kept apart, falling back
 * to plain text when the insert has a stamp or overrides, or its column list is empty or
 * unchecked.
 */
#include "stockdocs/StkDocShapes.h"

namespace StkDocShapes {

db::Shaped insertOf(const TableCopy::Insert& ins, const db::DbQuery& row) {
    if (ins.stamp || !ins.overrides.isEmpty() || ins.rowOverrides || ins.list.text.isEmpty() ||
        !ins.listChecked)
        return db::Shaped(TableCopy::insertOf(ins, row));
    db::Shaped s;
    const TableCopy::Columns& cols = ins.list.cols;
    s.reserve(ins.head.size() + ins.list.text.size() + ins.valuesHead.size() + 2 * cols.size(),
              size_t(cols.size()));
    s.sql(ins.head).sql(ins.list.text).sql(ins.valuesHead);
    for (qsizetype i = 0; i < cols.size(); ++i) {
        if (i > 0) s.sql(u",");
        s.literal(TableCopy::rowValue(row, cols[i], ins.table));
    }
    s.sql(u")");
    return s;
}

void checkOnce(TableCopy::Insert& ins) {
    TableCopy::checkList(ins);
    // Set only after checkList returns, since this flag opens the shaped path in insertOf.
    ins.listChecked = true;
    TableCopy::insertValues(ins.table, ins.list.cols, {});
}

}  // namespace StkDocShapes
