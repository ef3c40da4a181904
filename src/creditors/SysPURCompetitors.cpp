/*
 * Brings a competitor, its prices and one survey from head office as a four-part document that
 * CopyShapes reads and writes. The competitor and its prices are updated in place or added,
 * because they belong to the competitor and not to one survey. The survey's header and items are
 * instead deleted at the branch and inserted anew, with the deletes queued by the branch check.
 * The keys come from the service's company and the trigger's globals, so those must be set before
 * the handler runs.
 */
#include "creditors/SysPURCompetitors.h"

#include <optional>

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"

using namespace SysVoz;

namespace SysPURCompetitors {

using SqlValues::quote;

namespace {

const QString kMaster = QStringLiteral("PURCOMMST");
const QString kPrices = QStringLiteral("PURCOMSTPR");
const QString kSurvey = QStringLiteral("PURCOMPHDR");
const QString kItems = QStringLiteral("PURCOMPDET");

// These three are functions, not constants like the table names above, because the globals behind
// them change with the trigger; each call quotes the current value.
QString company() { return quote(sCO); }
QString competitor() { return quote(sTrigDocNo); }
QString survey() { return quote(sTrigText1); }

// One key serves the head-office item read, the branch header lookup and the delete of the
// branch's items, so all three address the same survey. It starts with a space and can follow a
// table name directly.
QString surveyKey() {
    return QStringLiteral(" WHERE CO = ") + company() + QStringLiteral(" AND Comno = ") +
           competitor() + QStringLiteral(" AND PmCode = ") + survey();
}

// The head stops after the opening bracket, since the column names come from the list passed
// beside it.
TableCopy::Insert insertInto(const QString& table, const TableCopy::ColumnList& list) {
    return {table, QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( "), list};
}

// "[Name] = 'x',[Address1] = 'y',..." of the columns after company and competitor number.
QString setsOf(const QString& table, const TableCopy::ColumnList& list, const db::DbQuery& row) {
    QStringList sets;
    // Starting at 2 skips CO and Comno, so a list passed here must begin with those two. The
    // competitor's 15 columns give 13 assignments, the first for Name; the 13 price columns give
    // 11, beginning with StockCode and LinkCode, which the price key has already matched.
    for (qsizetype i = 2; i < list.cols.size(); ++i)
        sets << u'[' + list.cols[i].name + QStringLiteral("] = ") +
                    TableCopy::rowValue(row, list.cols[i], table);
    return sets.join(u',');
}

// The competitor's row at the branch takes head office's values, or is added.
QString upsertMaster(const db::DbQuery& row) {
    // The same row feeds both the update's assignments and the insert. The key comes from the
    // trigger, which also selected the row at head office.
    return CopyShapes::upsert(
        {.exists = QStringLiteral("SELECT Comno FROM PURCOMMST"),
         .where = QStringLiteral(" WHERE CO = ") + company() + QStringLiteral(" AND ComNo = ") +
                  competitor(),
         .update = QStringLiteral("UPDATE PURCOMMST SET "),
         .sets = setsOf(kMaster, competitorColumns(), row),
         .insert = TableCopy::insertOf(insertInto(kMaster, competitorColumns()), row)});
}

// One price row per stock item and link code of the competitor: keyed by the competitor alone,
// every price would overwrite the one before and the branch would keep a single price.
QString upsertPrice(const db::DbQuery& row) {
    // Company and competitor are the same for every price, but stock and link code must be taken
    // from the row at hand, so each price finds its own counterpart at the branch.
    const QString where = QStringLiteral(" WHERE CO = ") + company() +
                          QStringLiteral(" AND ComNo = ") + competitor() +
                          QStringLiteral(" AND StockCode = ") +
                          quote(TableCopy::text(row, kPrices, QStringLiteral("StockCode"))) +
                          QStringLiteral(" AND LinkCode = ") +
                          quote(TableCopy::text(row, kPrices, QStringLiteral("LinkCode")));
    return CopyShapes::upsert(
        {.exists = QStringLiteral("SELECT ComNo FROM PURCOMSTPR"),
         .where = where,
         .update = QStringLiteral("UPDATE PURCOMSTPR SET "),
         .sets = setsOf(kPrices, priceColumns(), row),
         .insert = TableCopy::insertOf(insertInto(kPrices, priceColumns()), row)});
}

// The branch's copy of the survey goes in the same batch as the new one.
std::optional<bool> atBranch(QStringList* deletes) {
    // The hold is a named local, so it lasts until the function returns and covers the RecID
    // access below as well as the read.
    WorkQueries::Hold hold(QStringLiteral("purc_FindTargetData"), {&vData->vQuery1});
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vQuery1, {QStringLiteral("SELECT RecID FROM PURCOMPHDR "), surveyKey()});
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("SQL Error Reading PURCOMPHDR : ") + r.message);
        sErrorMsg = QStringLiteral(
                        "[SysPurCompetitors-purc_FindTargetData] SQL Error Reading PURCOMPHDR : ") +
                    r.message;
        // False ends the copy with the message just set, whereas the empty optional returned
        // further down lets it go ahead.
        return false;
    }
    if (r.state == TableCopy::Read::None) return std::nullopt;
    vData->vQuery1.first();
    const qint64 recId = vData->vQuery1.fieldByName(QStringLiteral("RecID")).asInteger();
    // The header goes by its RecID, but the items go by the survey key, which removes all of them
    // with one statement.
    if (recId > 0) {
        *deletes << QStringLiteral("DELETE FROM PURCOMPHDR  WHERE RECID = ") +
                        quote(QString::number(recId))
                 << QStringLiteral("DELETE FROM PURCOMPDET ") + surveyKey();
    }
    return std::nullopt;
}

CopyShapes::DocumentPart part(db::DbQuery* q, const QString& table, const QStringList& lines,
                              const TableCopy::ColumnList& list, const QString& missing) {
    CopyShapes::DocumentPart p;
    p.source.query = q;
    p.source.lines = lines;
    p.source.insert = insertInto(table, list);
    // The table name is captured by value because the handler is stored in the returned part and
    // runs after this function's arguments are gone.
    p.source.readFailed = [table](const QString& err) {
        sg_WriteLog(QStringLiteral("SQL Error Reading ") + table + QStringLiteral(" : ") + err);
        sErrorMsg = QStringLiteral("[SysPurCompetitors-purc_GetSourceData] SQL Error Reading ") +
                    table + QStringLiteral(" : ") + err;
    };
    // An empty text leaves the part without a missing message. The prices use this, as a
    // competitor may have none.
    if (!missing.isEmpty())
        p.missing = QStringLiteral("[SysPurCompetitors-purc_GetSourceData] : ") + missing;
    return p;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. CO and Comno must stay in front, because setsOf skips the first two columns by position.
const TableCopy::ColumnList& competitorColumns() {
    static const TableCopy::ColumnList l = TableCopy::columnList(QStringLiteral(
        "[CO], [Comno], [Name], [Address1], [Address2], [Address3], [Address4], [TelePhone], "
        "[Fax], [Email], [Contact], [DTODate], [DTOTime], [DTOUser], [DTOMacID]"));
    return l;
}

// The same leading pair is required here. The two selling prices are listed as reals, by their
// names without brackets.
const TableCopy::ColumnList& priceColumns() {
    static const TableCopy::ColumnList l = TableCopy::columnList(
        QStringLiteral(
            "[CO], [Comno], [StockCode], [LinkCode], [Description1], [Description2], [SellExcl], "
            "[SellIncl], [PriceDate], [DTODate], [DTOTime], [DTOUser], [DTOMacID]"),
        {.reals = {"SellExcl", "SellIncl"}});
    return l;
}

// No update is built from this list, as the header is replaced whole, so setsOf's rule about the
// leading columns doesn't bear on it.
const TableCopy::ColumnList& surveyColumns() {
    static const TableCopy::ColumnList l = TableCopy::columnList(QStringLiteral(
        "[CO], [Comno], [PmCode], [Description], [FromDate], [ToDate], [DTODate], [DTOTime], "
        "[DTOUser], [DTOMacID], [SourceBranch]"));
    return l;
}

// Units is the one whole number, and the ten prices, quantities and costs are reals. A numeric
// column added to the text must be added to the matching kind too.
const TableCopy::ColumnList& surveyItemColumns() {
    static const TableCopy::ColumnList l = TableCopy::columnList(
        QStringLiteral(
            "[CO], [Comno], [PmCode], [StockCode], [LinkCode], [Description1], [Description2], "
            "[SellExcl], [SellIncl], [FromQty], [ToQty], [AvgCostExcl], [AvgCostIncl], "
            "[LastCostExcl], [LastCostIncl], [BuyCostExcl], [BuyCostIncl], [DTODate], [DTOTime], "
            "[DTOUser], [DTOMacID], [Units]"),
        {.integers = {"Units"},
         .reals = {"SellExcl", "SellIncl", "FromQty", "ToQty", "AvgCostExcl", "AvgCostIncl",
                   "LastCostExcl", "LastCostIncl", "BuyCostExcl", "BuyCostIncl"}});
    return l;
}

bool purc_Process() {
    // Clears what an earlier trigger may have left, so a message found afterwards belongs to this
    // run.
    sErrorMsg.clear();
    TvData& d = *vData;
    // Holds only the company condition despite its name; each read that uses it appends the
    // competitor itself.
    const QString byCompetitor = QStringLiteral(" WHERE CO = ") + company();
    CopyShapes::Document doc;
    doc.holder = QStringLiteral("purc_Process");
    // Each part has its own query object, so one table's rows don't replace another's. The
    // settings below address the parts by position, so a change of order here must be carried over
    // to them.
    doc.parts << part(&d.rQuery1, kMaster,
                      {QStringLiteral("SELECT * FROM PURCOMMST "),
                       byCompetitor + QStringLiteral(" AND ComNo = ") + competitor()},
                      competitorColumns(), QStringLiteral("NO Source Competitor MST Record Found"))
              << part(&d.rQuery2, kPrices,
                      {QStringLiteral("SELECT * FROM PURCOMSTPR "),
                       byCompetitor + QStringLiteral(" AND Comno = ") + competitor()},
                      priceColumns(), {})
              << part(&d.rQuery3, kSurvey,
                      {QStringLiteral("SELECT * FROM PURCOMPHDR "),
                       byCompetitor + QStringLiteral(" AND ComNo = ") + competitor() +
                           QStringLiteral(" AND PMCode = ") + survey()},
                      surveyColumns(), QStringLiteral("NO Source Competitor Header Record Found"))
              << part(&d.rQuery4, kItems,
                      {QStringLiteral("SELECT * FROM PURCOMPDET "), surveyKey()},
                      surveyItemColumns(),
                      QStringLiteral("NO Source Competitor Details Record Found"));
    doc.parts[0].source.firstRowOnly = true;
    // Parts 0 and 1 get their own row writers because no delete is queued for their tables; a
    // plain insert would double the rows the branch already holds.
    doc.parts[0].write = &upsertMaster;
    doc.parts[1].write = &upsertPrice;
    doc.parts[2].source.firstRowOnly = true;
    // Only logs, leaving sErrorMsg as the failing step set it.
    doc.notCopied = [] {
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") +
                    sTrigAccount + QStringLiteral(" - ") + sTrigDocNo);
    };
    doc.atBranch = &atBranch;
    return CopyShapes::copyDocument(doc);
}

}  // namespace SysPURCompetitors
