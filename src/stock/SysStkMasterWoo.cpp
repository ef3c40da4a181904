/*
 * Brings the web-shop rows of the item in sTrigStockCode into line with head office by queuing SQL
 * text instead of writing directly. Constant table descriptions supply names, column kinds and
 * error texts, and one routine turns a description into a read, a delete and an insert per row
 * found. The tables share the query rQuery4, so one must be finished before the next begins. They
 * run in a fixed sequence that stops at the first failure, with the notification step last. A
 * failed read reports its text through sErrorMsg.
 */
#include "stock/SysStkMasterWoo.h"

#include <QVector>

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "data/vtOnlineSvrTrig.h"
#include "platform/db/DbError.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysStkMaster {

namespace {

// Flag and Bit both hold a yes/no value but write it differently: true is -1 in one and '1' in the
// other, so the kind must match what the branch's column is given.
enum class WooKind { Int, Text, Flag, Bit };  // Flag: unquoted -1/0; Bit: quoted '1'/'0'

struct WooColumn {
    const char* name;
    WooKind kind;
};

// The order of the columns fixes the order of both names and values in the insert, so adding a
// column takes a single entry.
struct WooTable {
    const char* table;
    bool tight;             // "INSERT INTO T (" ... ") VALUES (" without inner blanks
    const char* readError;  // message of a failed head-office read, before the database's text
    QVector<WooColumn> columns;
};

// Turns one column of the current row into its SQL literal. The query must stand on a row, which
// the eof() test in copyWooTable's loop ensures.
QString wooValue(const db::DbQuery& row, const WooColumn& c, const QString& table) {
    const QString name = QString::fromLatin1(c.name);
    switch (c.kind) {
        case WooKind::Int:
            return TableCopy::rowValue(row, {name, TableCopy::Kind::Integer}, table);
        case WooKind::Text:
            return TableCopy::rowValue(row, {name, TableCopy::Kind::Text}, table);
        case WooKind::Flag:
            return TableCopy::rowValue(row, {name, TableCopy::Kind::Flag}, table);
        case WooKind::Bit:
            // The test is on the literal's text: "-1" becomes '1', and whatever else rowValue
            // returns becomes '0'.
            return TableCopy::rowValue(row, {name, TableCopy::Kind::Flag}, table) ==
                           QLatin1String("-1")
                       ? quote(QStringLiteral("1"))
                       : quote(QStringLiteral("0"));
    }
    // Reached only by a value outside the four kinds, since every case above returns.
    return {};
}

// Head office's rows of one product table for the item, then the branch's delete and the
// inserts queued in buffer 1. A failed read queues nothing.
bool copyWooTable(const WooTable& t) {
    const QString table = QString::fromLatin1(t.table);
    // The two key literals are built once and used in both the read and the delete, so the two
    // statements select by the same item and application.
    const QString appId = quote(SqlValues::integer(sAppID));
    const QString stockCode = quote(sTrigStockCode);
    db::DbQuery& q = vData->rQuery4;
    // The hold is a local object and lives until the function returns, so it spans the row loop as
    // well as the read. It carries the entry routine's name, the same for all eight tables.
    const WorkQueries::Hold hold(QStringLiteral("stkms_WooProductTables"), {&q});
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, {QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WITH (NOLOCK)"),
            QStringLiteral(" WHERE [AppId] = ") + appId,
            QStringLiteral("   AND [StockCode] = ") + stockCode});
    // Leaving here, before the delete is queued, keeps the branch's rows of this table out of the
    // batch. Statements of tables copied earlier are already in the buffer, so the false has to
    // reach the caller.
    if (r.failed()) {
        sErrorMsg = QString::fromLatin1(t.readError) + r.message;
        sg_WriteLog(sErrorMsg);
        return false;
    }
    // The delete has to stand before the inserts, or it would remove the new rows. It is queued
    // even when the read found nothing, so an item without rows at head office ends up with none
    // at the branch.
    sg_AddSQL(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE [AppId] = ") + appId +
              QStringLiteral("   AND [StockCode] = ") + stockCode);
    QStringList names;
    for (const auto& c : t.columns) names << u'[' + QString::fromLatin1(c.name) + u']';
    // The head is the same for every row, so it is built once; tight changes only the blanks
    // around the brackets, not the meaning of the statement.
    const QString head = QStringLiteral("INSERT INTO ") + table +
                         (t.tight ? QStringLiteral(" (") : QStringLiteral(" ( ")) +
                         names.join(QStringLiteral(", ")) +
                         (t.tight ? QStringLiteral(") VALUES (") : QStringLiteral(" ) VALUES ( "));
    // Three rows at head office give four statements, the delete and three inserts. With no rows
    // eof() holds at once and the delete stands alone.
    for (q.first(); !q.eof(); q.next()) {
        QStringList values;
        for (const auto& c : t.columns) values << wooValue(q, c, table);
        sg_AddSQL(head + values.join(u',') + u')');
    }
    q.close();
    return true;
}

using K = WooKind;

// Visible and Variation go out as unquoted -1 or 0.
const WooTable kAttributes{"WooProductAttributes",
                           false,
                           "SQL Error Reading object \"WooProductAttributes\". Details: ",
                           {{"AppId", K::Int},
                            {"StockCode", K::Text},
                            {"LinkCode", K::Text},
                            {"ProductId", K::Int},
                            {"AttributeId", K::Int},
                            {"Position", K::Int},
                            {"Visible", K::Flag},
                            {"Variation", K::Flag},
                            {"Options", K::Text}}};
// IsDefault is the one Bit column among the eight tables; it goes out as '1' or '0' in quotes.
const WooTable kAttributeTerms{"WooProductAttributeTerms",
                               true,
                               "SQL Error Reading object \"WooProductAttributeTerms\". Details: ",
                               {{"AppID", K::Int},
                                {"StockCode", K::Text},
                                {"LinkCode", K::Text},
                                {"ProductId", K::Int},
                                {"AttributeID", K::Int},
                                {"TermID", K::Int},
                                {"IsDefault", K::Bit}}};
const WooTable kDefaultAttributes{
    "WooProductDefaultAttributes",
    true,
    "SQL Error Reading object \"WooProductDefaultAttributes\". Details: ",
    {{"AppID", K::Int},
     {"StockCode", K::Text},
     {"LinkCode", K::Text},
     {"ProductId", K::Int},
     {"AttributeID", K::Int},
     {"Name", K::Text},
     {"Option", K::Text}}};
// Unlike the other seven tables, this one has no LinkCode and no ProductId.
const WooTable kCategories{"WooProductCategories",
                           false,
                           "SQL Error Reading object \"WooProductCategories\". Details: ",
                           {{"AppID", K::Int},
                            {"StockCode", K::Text},
                            {"CategoryID", K::Int},
                            {"Name", K::Text},
                            {"Slug", K::Text}}};
const WooTable kTags{"WooProductTags",
                     false,
                     "SQL Error Reading object \"WooProductTags\". Details: ",
                     {{"AppId", K::Int},
                      {"StockCode", K::Text},
                      {"LinkCode", K::Text},
                      {"ProductId", K::Int},
                      {"TagId", K::Int},
                      {"Name", K::Text},
                      {"Slug", K::Text},
                      {"Description", K::Text}}};
const WooTable kRelated{"WooRelatedProducts",
                        false,
                        "SQL Error Reading object \"WooRelatedProducts\". Details: ",
                        {{"AppId", K::Int},
                         {"StockCode", K::Text},
                         {"LinkCode", K::Text},
                         {"ProductId", K::Int},
                         {"RelatedId", K::Int}}};
const WooTable kUpSell{"WooUpSellProducts",
                       false,
                       "[stkms_WooUpSellProducts] SQL Error Reading : WooUpSellProducts\r",
                       {{"AppId", K::Int},
                        {"StockCode", K::Text},
                        {"LinkCode", K::Text},
                        {"ProductId", K::Int},
                        {"UpSellId", K::Int}}};
const WooTable kCrossSell{"WooCrossSellProducts",
                          false,
                          "[stkms_WooCrossSellProducts] SQL Error Reading : WooCrossSellProducts\r",
                          {{"AppId", K::Int},
                           {"StockCode", K::Text},
                           {"LinkCode", K::Text},
                           {"ProductId", K::Int},
                           {"CrossSellId", K::Int}}};

bool stkms_WooProductAttributes() { return copyWooTable(kAttributes); }
bool stkms_WooProductAttributeTerms() { return copyWooTable(kAttributeTerms); }
bool stkms_WooProductDefaultAttributes() { return copyWooTable(kDefaultAttributes); }
bool stkms_WooProductCategories() { return copyWooTable(kCategories); }
bool stkms_WooProductTags() { return copyWooTable(kTags); }
bool stkms_WooRelatedProducts() { return copyWooTable(kRelated); }
bool stkms_WooUpSellProducts() { return copyWooTable(kUpSell); }
bool stkms_WooCrossSellProducts() { return copyWooTable(kCrossSell); }

}  // namespace

// The list fixes the order in which the tables are read and queued. The wrappers share one
// signature, so plain function pointers are enough.
bool stkms_WooProductTables() {
    for (bool (*table)() :
         {&stkms_WooProductAttributes, &stkms_WooProductAttributeTerms,
          &stkms_WooProductDefaultAttributes, &stkms_WooProductCategories, &stkms_WooProductTags,
          &stkms_WooRelatedProducts, &stkms_WooUpSellProducts, &stkms_WooCrossSellProducts})
        if (!table()) return false;
    // The comparison ignores case, so "y" counts as well; another value skips the notification and
    // still succeeds. When it is on, its result becomes the result of the whole routine.
    if (GetModuleParameter(sTrigCO, sTrigBranch, QStringLiteral("SYS"), QStringLiteral("222"))
            .compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0)
        return stkms_WriteOnlineSvrTrig();
    return true;
}

bool stkms_WriteOnlineSvrTrig() {
    const std::optional<QString> line = vtOnlineSvrTrig::lineForItem(
        QString(),
        QStringLiteral("[stkms_WriteOnlineSvrTrig] Error writing insert SQL for \"OnlineSvrTrig\" "
                       "object. Details: "));
    // Only a missing line counts as failure and queues nothing; the error prefix was handed to
    // lineForItem above.
    if (!line) return false;
    // One line per statement list: sg_AddSQL ends it with the last statement's " ;".
    sg_AddSQL(*line);
    return true;
}

}  // namespace SysStkMaster
