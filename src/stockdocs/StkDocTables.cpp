/*
 * Holds the fixed column lists for copying a stock document's five tables, and turns a list into
 * the start of an INSERT. Each list is a function-local static, built on the first call and then
 * shared by reference, so it is the same for every document. insertInto takes such a list and
 * gives an insert with bracketed column names.
 */
#include "stockdocs/StkDocTables.h"

namespace StkDocTables {

using TableCopy::columnList;

// The string sets which columns are written and in what order; the integers and reals lists only
// give the kind. Reordering the string needs no change there, but a numeric column added to it
// must also be named in the matching list, or it is not handled as a number.
const TableCopy::ColumnList& docHdr() {
    static const TableCopy::ColumnList list = columnList(
        QStringLiteral("CO Branch TxTp DocNo TranDate Reference Details TotalExcl TotalIncl "
                       "DocVAT FromBranch ToBranch Fromwh Towh PrintPrice Pricecat Status "
                       "CreateUser CreateDate CreateTime CreateMacID Authuser AuthDate Authtime "
                       "AuthMacID Stocktake BaseTxTp Basedoc Baseref AP Detaillines IbtRebate "
                       "Version AdjReason Notes IBTType SourceIBT IBTReqNo"),
        {.integers = {"DocNo", "AP", "Detaillines", "SourceIBT", "IBTReqNo"},
         .reals = {"TotalExcl", "TotalIncl", "DocVAT", "IbtRebate"}});
    return list;
}

// Quantity and Cases are reals and can carry fractions such as 2.5, while Units and NoOfBox are
// integers.
const TableCopy::ColumnList& docDet() {
    static const TableCopy::ColumnList list = columnList(
        QStringLiteral(
            "CO Branch TxTp DocNo LineNo StockCode LinkCode StockType Description1 Description2 "
            "Quantity Price TotalExcl TotalIncl TotalVAT VATCode VATRate CaptureQty AdjustType "
            "SuppCode BarCode LastCostExcl LastCostIncl AvgCostExcl AvgCostIncl SellIncl "
            "SellExcl Onhand RebAmnt Sqmbox Cases DTODate DTOTime DTOUser DTOMacID TranDate "
            "LinkQty AP LineibtRebate Rebavgamnt Units Onhand2 Virtualcard Status CaptureType "
            "TileItem TileBatchTrack SizeItem RecvQty IBTType NoOfBox SerialTrack"),
        {.integers = {"DocNo", "LineNo", "AP", "Units", "NoOfBox"},
         .reals = {"Quantity",    "Price",      "TotalExcl",    "TotalIncl",     "TotalVAT",
                   "VATRate",     "CaptureQty", "LastCostExcl", "LastCostIncl",  "AvgCostExcl",
                   "AvgCostIncl", "SellIncl",   "SellExcl",     "Onhand",        "RebAmnt",
                   "Sqmbox",      "Cases",      "LinkQty",      "LineibtRebate", "Rebavgamnt",
                   "Onhand2",     "RecvQty"}});
    return list;
}

const TableCopy::ColumnList& docSizes() {
    static const TableCopy::ColumnList list = columnList(
        QStringLiteral("CO Branch Account TxTp DocNo LineNo StockCode LinkCode Seq SizeCode "
                       "Quantity OldQty CostExcl CostIncl SellExcl SellIncl"),
        {.integers = {"DocNo", "LineNo", "Seq"},
         .reals = {"Quantity", "OldQty", "CostExcl", "CostIncl", "SellExcl", "SellIncl"}});
    return list;
}

// Unlike the size and bin lists, this one has no Account column.
const TableCopy::ColumnList& docSerials() {
    static const TableCopy::ColumnList list = columnList(
        QStringLiteral(
            "CO Branch TxTp DocNo LineNo StockCode LinkCode Serialno Linkedserial Noofbox"),
        {.integers = {"DocNo", "LineNo", "Noofbox"}});
    return list;
}

const TableCopy::ColumnList& docBins() {
    static const TableCopy::ColumnList list = columnList(
        QStringLiteral("CO Branch Account TxTp DocNo LineNo StockCode LinkCode Binloc Quantity"),
        {.integers = {"DocNo", "LineNo"}, .reals = {"Quantity"}});
    return list;
}

TableCopy::Insert insertInto(const QString& table, const TableCopy::ColumnList& list) {
    // Works on a copy, so the shared static list keeps its own text. Only the text is replaced:
    // cols stays in the same order, which keeps the values in step with the bracketed names.
    TableCopy::ColumnList bracketed = list;
    bracketed.text = TableCopy::bracketed(list.cols);
    return {table, QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( "), bracketed};
}

}  // namespace StkDocTables
