/*
 * Brings one stock item's size rows, balance row, pictures and margins up to date at the branch.
 * The sizes and the balance only queue statements through sg_AddSQL, so they take effect when the
 * caller runs the batch. The pictures are written straight away, one statement each, and the
 * margins clear and run batch 1 themselves, which is why they belong after the item's own batch.
 * The item is named by the shared globals sCO, sBranch, sTrigStockCode and, for prices,
 * sTrigLinkCode. Reads go through stkms_ReadRows, which leaves a failure in sErrorMsg and the log.
 */
#include "stock/SysStkSizes.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"

using namespace SysVoz;

namespace SysStkMaster {

namespace {

using SqlValues::quote;

// The price rows opened by stkms_Read_STKPrice stay in this shared query: stkms_RecalcMargins
// walks them and stkms_WriteMarginRow reads the current one, so it must not be reopened in
// between.
db::DbQuery& priceRows() { return vData->vQuery7; }

// The key comes from the row and not from the trigger globals, because the read in
// stkms_RangeSizeItems spans the link codes of a stock code; with the trigger's link code, sizes
// of different links would fall on one key.
void writeSizeKey(db::Shaped& out, const db::DbQuery& row) {
    auto v = [&row](const char* n) { return row.fieldByName(QString::fromLatin1(n)).asString(); };
    out.sql(u" WHERE [CO] = ").text(v("CO")).sql(u"   AND [Branch] = ").text(v("Branch"));
    out.sql(u"   AND [StockCode] = ").text(v("StockCode")).sql(u"   AND [LinkCode] = ");
    out.text(v("LinkCode")).sql(u"   AND [SizeCode] = ").text(v("SizeCode"));
}

// Gives writeUpsert the lookup of the row's RecID, its key, the assignments for a row that exists
// and the insert for one that does not.
db::Shaped sizeUpsert(const db::DbQuery& row) {
    // The order of these names fixes the indexes into vals further down, so a column put in the
    // middle shifts the numbers used by the update.
    static const TableCopy::Columns cols = TableCopy::columns(
        QStringLiteral("CO Branch StockCode LinkCode Seq SizeCode Quantity CostExcl CostIncl "
                       "SellExcl SellIncl"),
        {.integers = {"Seq"},
         .reals = {"Quantity", "CostExcl", "CostIncl", "SellExcl", "SellIncl"}});
    const QString table = QStringLiteral("STKMstSizes");
    // Each value is read once: the update and the insert write the same ones.
    QStringList vals;
    for (const auto& c : cols) vals << TableCopy::rowValue(row, c, table);
    db::Shaped s;
    CopyShapes::writeUpsert(
        s, u"SELECT [RecID] FROM STKMstSizes WITH (NOLOCK)",
        [&row](db::Shaped& out) { writeSizeKey(out, row); }, u"UPDATE STKMstSizes SET",
        [&vals](db::Shaped& out) {
            // Indexes count from 0 in the order of cols: CO is 0, Seq 4, SizeCode 5, Quantity 6
            // and SellIncl 10. SizeCode and the first four are left out here because they make up
            // the key and cannot differ on a row found by it.
            out.sql(u" [Seq] = ").literal(vals[4]).sql(u",").sql(u" [Quantity] = ");
            out.literal(vals[6]).sql(u",").sql(u" [CostExcl] = ").literal(vals[7]);
            out.sql(u",").sql(u" [CostIncl] = ").literal(vals[8]).sql(u",");
            out.sql(u" [SellExcl] = ").literal(vals[9]).sql(u",").sql(u" [SellIncl] = ");
            out.literal(vals[10]);
        },
        [&vals](db::Shaped& out) {
            out.sql(u"INSERT INTO STKMstSizes ( ").sql(TableCopy::bracketed(cols));
            out.sql(u" ) VALUES ( ");
            // The insert takes the whole of vals, in the same order as the bracketed column list,
            // so the two stay in step when cols changes.
            for (qsizetype i = 0; i < vals.size(); ++i) {
                if (i > 0) out.sql(u",");
                out.literal(vals[i]);
            }
            out.sql(u")");
        });
    return s;
}

// The balance row's insert: its column list and its fixed values are made once, as they are
// the same for every item; the keys and the stamps are the item's own.
void writeBalanceInsert(db::Shaped& out, const QString& warehouse, const QString& date) {
    // The values must follow the names in head exactly: 5 keys, 18 values of middle, 4 stamps and
    // 35 values of last, 62 in all. A column added to one part needs its value in the same place.
    struct Fixed {
        QString head;        // "INSERT INTO STKBalance ( [CO], ... ) VALUES ( "
        QStringList middle;  // the quantities, supplier and bins, between WH and DTODate
        QStringList last;    // the day quantities and the last four
    };
    static const Fixed fixed = [] {
        const QString zero = QStringLiteral("0"), blank = QStringLiteral(" ");
        // These five names have no entry in middle or last, since their values are written on each
        // call.
        QStringList names{QStringLiteral("CO"), QStringLiteral("Branch"),
                          QStringLiteral("StockCode"), QStringLiteral("LinkCode"),
                          QStringLiteral("WH")};
        QStringList middle, last;
        // Adds a column name and its fixed value together, so the shared name list and the chosen
        // value list cannot fall out of step.
        auto add = [&names](QStringList& to, const QString& n, const QString& v) {
            names << n;
            to << v;
        };
        for (const char* n : {"Onhand", "SalesOrder", "PurOrder", "Laybye", "Dispatch",
                              "Consignment", "Unpacked", "Intransit"})
            add(middle, QString::fromLatin1(n), zero);
        add(middle, QStringLiteral("LastSupplier"), blank);
        add(middle, QStringLiteral("LastQuantity"), zero);
        add(middle, QStringLiteral("LastCostExcl"), zero);
        add(middle, QStringLiteral("LastInvoiceNo"), blank);
        add(middle, QStringLiteral("LastGRVNo"), zero);
        for (const char* n : {"BinLoc1", "BinLoc2", "Binloc3", "Binloc4", "Binloc5"})
            add(middle, QString::fromLatin1(n), blank);
        // Only the names are added here, as the stamps change from call to call. Their place
        // between the two groups is the reason the fixed values are kept in two lists.
        for (const char* n : {"DTODate", "DTOTime", "DTOUser", "DTOMacID"})
            names << QString::fromLatin1(n);
        // The day number is padded to two digits, so the names run from Onhand01 to Onhand31; 7
        // gives Onhand07.
        for (int i = 1; i <= 31; ++i)
            add(last, QStringLiteral("Onhand%1").arg(i, 2, 10, QChar(u'0')), zero);
        for (const char* n : {"Damaged", "Cases", "Weight", "SplitQty"})
            add(last, QString::fromLatin1(n), zero);
        // Brackets are put on once the list is complete, which covers the five starting names as
        // well as those added one by one.
        for (QString& n : names) n = u'[' + n + u']';
        return Fixed{QStringLiteral("INSERT INTO STKBalance ( ") +
                         names.join(QStringLiteral(", ")) + QStringLiteral(" ) VALUES ( "),
                     middle, last};
    }();
    out.sql(fixed.head);
    // The four values answer to CO, Branch, StockCode and LinkCode, with the warehouse following
    // as WH. LinkCode is not part of the key that stkms_EnsureBalance looks up.
    for (const QString& key : {sCO, sBranch, sTrigStockCode, QString()}) out.text(key).sql(u",");
    out.text(warehouse);
    for (const QString& v : fixed.middle) out.sql(u",").text(v);
    // The order is that of DTODate, DTOTime, DTOUser and DTOMacID. The date is the caller's, while
    // the time is taken when the statement is built.
    out.sql(u",").text(date).sql(u",").text(sg_GetTime()).sql(u",").text(sSvrName);
    out.sql(u",").text(sMachineName);
    for (const QString& v : fixed.last) out.sql(u",").text(v);
    out.sql(u")");
}

// A read or field error of the item's rows: sErrorMsg is the text and the database's message,
// logged; false.
bool stkms_ReadFailed(const QString& errorText, const QString& message) {
    sErrorMsg = errorText + message;
    sg_WriteLog(sErrorMsg);
    // The fixed false lets stkms_ReadRows put this call on the right of its || and return the
    // outcome in one expression.
    return false;
}

// Gives false on a database error and also when the item has no price row; the second case leaves
// sErrorMsg as it was. The join is an inner one, so prices whose stock master row is absent count
// as none. The master supplies the decimals and the VAT data that the margin sum needs beside each
// price.
bool stkms_Read_STKPrice() {
    db::DbQuery& p = priceRows();
    const QStringList lines{QStringLiteral("SELECT T0.Excl, T0.Incl, T0.Rounding, T0.PriceCode, "
                                           "T1.SellDecimal, T1.VATCode, T1.CustomVATRate"),
                            QStringLiteral(" FROM STKPrice T0 WITH (NOLOCK) "),
                            QStringLiteral(" INNER JOIN STKMaster T1 WITH (NOLOCK)"),
                            QStringLiteral("    ON T1.CO = T0.CO"),
                            QStringLiteral("   AND T1.Branch = T0.Branch "),
                            QStringLiteral("   AND T1.StockCode = T0.StockCode"),
                            QStringLiteral("   AND T1.LinkCode = T0.LinkCode"),
                            QStringLiteral(" WHERE T0.CO = ") + quote(sCO),
                            QStringLiteral("   AND T0.Branch = ") + quote(sBranch),
                            QStringLiteral("   AND T0.StockCode = ") + quote(sTrigStockCode),
                            QStringLiteral("   AND T0.LinkCode = ") + quote(sTrigLinkCode)};
    return stkms_ReadRows(p, lines,
                          QStringLiteral("[stkms_Read_STKPrice] SQL Error Reading local object "
                                         "\"STKPrice\". Details: ")) &&
           p.recordCount() > 0;
}

// Queues the update for the price row on which priceRows() currently stands, because PriceCode is
// read from there; call it inside the loop, before next(). Both figures are percentages, already
// rounded by the caller.
bool stkms_WriteMarginRow(double GP, double MUP) {
    sg_AddSQL(QStringLiteral("UPDATE STKPrice SET") + QStringLiteral("[MUP] = ") +
              quote(SqlValues::real(MUP)) + u',' + QStringLiteral("[GP] = ") +
              quote(SqlValues::real(GP)) + QStringLiteral(" WHERE [CO] = ") + quote(sCO) +
              QStringLiteral("   AND [Branch] = ") + quote(sBranch) +
              QStringLiteral("   AND [StockCode] = ") + quote(sTrigStockCode) +
              QStringLiteral("   AND [LinkCode] = ") + quote(sTrigLinkCode) +
              QStringLiteral("   AND [PriceCode] = ") +
              quote(priceRows().fieldByName(QStringLiteral("PriceCode")).asString()));
    return true;
}

}  // namespace

// Without `use` the query is left for the caller to walk and close, as the size, picture and price
// reads do. A read that succeeds gives true even when it finds no rows, so callers that need rows
// must count them.
bool stkms_ReadRows(db::DbQuery& q, const QStringList& lines, const QString& errorText,
                    const std::function<void(db::DbQuery& rows)>& use) {
    const TableCopy::ReadResult r =
        use ? TableCopy::readRows(q, lines, use) : TableCopy::readRows(q, lines);
    return !r.failed() || stkms_ReadFailed(errorText, r.message);
}

// The size rows as head office holds them: read first, then the delete of the branch's rows
// with a quantity and one upsert per size join the item's batch.
bool stkms_RangeSizeItems() {
    db::DbQuery& hq = vData->rQuery2;
    // A failed read returns before anything is queued, so the branch keeps the sizes it has;
    // queuing the delete first would let it run with nothing to follow.
    if (!stkms_ReadRows(
            hq,
            {QStringLiteral("SELECT * FROM STKMstSizes WITH (NOLOCK)"),
             QStringLiteral(" WHERE [CO] = ") + quote(sCO),
             QStringLiteral("   AND [Branch] = ") + quote(sBranch),
             QStringLiteral("   AND [StockCode] = ") + quote(sTrigStockCode)},
            QStringLiteral(
                "[stkms_RangeSizeItems] SQL Error Reading object \"STKMstSizes\". Details: ")))
        return false;
    // Rows with a quantity of 0 stay and are met by the upsert's lookup. With sizes of quantity 5
    // and 0 at the branch, the first is deleted and comes back by insert if head office holds it,
    // while the second is updated in place. A null quantity does not satisfy <> 0 either, so such
    // a row stays too.
    sg_AddSQL(QStringLiteral("DELETE FROM STKMstSizes ") + QStringLiteral(" WHERE [CO] = ") +
              quote(sCO) + QStringLiteral(" AND [Branch] = ") + quote(sBranch) +
              QStringLiteral(" AND [StockCode] = ") + quote(sTrigStockCode) +
              QStringLiteral(" AND [Quantity] <> 0"));
    // One statement is queued per row, behind the delete. When head office holds no sizes the loop
    // does nothing and the delete is the whole change.
    for (hq.first(); !hq.eof(); hq.next()) sg_AddSQL(sizeUpsert(hq));
    hq.close();
    return true;
}

// A balance that exists gets a new DTODate and nothing else, so the quantities the branch has
// counted up are not touched; a missing one is inserted with zeros. The result is true because the
// statement is merely queued: a database error shows when the batch runs.
bool stkms_EnsureBalance(const QString& warehouse) {
    const QString date = sg_GetDate(0);
    // The balance is found by company, branch, stock code and warehouse, so calling this again for
    // the same warehouse after the batch has run renews the stamp instead of adding a row.
    const auto key = [&warehouse](db::Shaped& out) {
        out.sql(u" WHERE [CO] = ").text(sCO).sql(u"   AND [Branch] = ").text(sBranch);
        out.sql(u"   AND [StockCode] = ").text(sTrigStockCode).sql(u"   AND [WH] = ");
        out.text(warehouse);
    };
    // The update's stamp and the new row's are one date.
    db::Shaped s;
    CopyShapes::writeUpsert(
        s, u"SELECT [RecID] FROM STKBalance WITH (NOLOCK)", key, u"UPDATE STKBalance SET ",
        [&date](db::Shaped& out) { out.sql(u"[DTODate] = ").text(date); },
        [&warehouse, &date](db::Shaped& out) { writeBalanceInsert(out, warehouse, date); });
    sg_AddSQL(std::move(s));
    return true;
}

// Pictures go one statement at a time with every value as a parameter; the picture itself is
// written only when the branch does not hold the row yet.
bool stkms_UploadImage() {
    // Only a failed head office read gives false. Once the rows are open, an error on a picture is
    // logged and ends the loop, but the method still gives true, so pictures do not hold back the
    // item. The read has no branch or link code condition and therefore takes the pictures of each
    // link code of the stock code.
    db::DbQuery& hq = vData->rQryImages;
    if (!stkms_ReadRows(
            hq,
            {QStringLiteral("SELECT * FROM STKMstImages WITH (NOLOCK)"),
             QStringLiteral(" WHERE [CO] = ") + quote(sCO),
             QStringLiteral("   AND [StockCode] = ") + quote(sTrigStockCode)},
            QStringLiteral(
                "[stkms_UploadImage] SQL Error Reading remote object \"STKMstImages\". Details: ")))
        return false;
    db::DbQuery& br = vData->vQryImages;
    const QString failText = QStringLiteral(
        "[stkms_UploadImage] SQL Error Reading/Editing local object \"STKMstImages\". Details: ");
    try {
        for (hq.first(); !hq.eof(); hq.next()) {
            const QByteArray data = hq.fieldByName(QStringLiteral("ImageData")).asBytes();
            // A row without picture bytes is passed over whole: it is not inserted, and the texts
            // of a matching branch row are not updated either.
            if (data.isEmpty()) continue;
            auto text = [&hq](const char* n) {
                return hq.fieldByName(QString::fromLatin1(n)).asString();
            };
            // One query object runs the lookup and then the update or insert, each with a
            // different set of parameters, so it is cleared between them to keep values such as
            // :WName or :ImageData out of the next statement.
            br.clearParams();
            br.setParam(QStringLiteral(":CO"), sCO);
            br.setParam(QStringLiteral(":StockCode"), text("StockCode"));
            br.setParam(QStringLiteral(":LinkCode"), text("LinkCode"));
            br.setParam(QStringLiteral(":Name"), text("Name"));
            // The failure is already logged by stkms_ReadRows; break instead of return leads to
            // the closing calls at the end.
            if (!stkms_ReadRows(br,
                                {QStringLiteral("SELECT * FROM STKMstImages WITH (NOLOCK) WHERE "
                                                "[CO] = :CO   AND [StockCode] = :StockCode   AND "
                                                "[LinkCode] = :LinkCode   AND [Name] = :Name")},
                                failText))
                break;
            // The count has to be taken before close, and the lookup closed before the same object
            // is given new SQL.
            const bool found = br.recordCount() > 0;
            br.close();
            br.clearParams();
            if (found) {
                br.SQL = QStringList{
                    QStringLiteral("UPDATE STKMstImages SET [Src] = :Src, [Name] = :Name, [Alt] = "
                                   ":Alt, [ImageType] = :ImageType, "
                                   "[Uploaded] = :Uploaded WHERE [CO] = :CO AND [StockCode] = "
                                   ":StockCode AND [LinkCode] = :LinkCode "
                                   "AND [Name] = :WName")};
                // Name is both set and matched in the update, so the matching side has a parameter
                // of its own. The row was found by this very name, which makes the two values
                // equal here.
                br.setParam(QStringLiteral(":WName"), text("Name"));
            } else {
                br.SQL = QStringList{
                    QStringLiteral("INSERT INTO STKMstImages ([CO], [StockCode], [LinkCode], "
                                   "[ImageType], [ImageNo], [Uploaded], [Src], "
                                   "[Name], [Alt], [ImageData]) VALUES (:CO, :StockCode, "
                                   ":LinkCode, :ImageType, :ImageNo, :Uploaded, "
                                   ":Src, :Name, :Alt, :ImageData)")};
                // ImageNo and ImageData appear in the insert alone, so a row already at the branch
                // keeps its number and its picture bytes while its texts are renewed.
                br.setParamInt(QStringLiteral(":ImageNo"),
                               hq.fieldByName(QStringLiteral("ImageNo")).asInteger());
                br.setParamBlob(QStringLiteral(":ImageData"), data);
            }
            br.setParam(QStringLiteral(":CO"), sCO);
            // These parameters occur in both statements, which is why they are set after the
            // choice; each is the column name with a colon in front.
            for (const char* n :
                 {"StockCode", "LinkCode", "ImageType", "Uploaded", "Src", "Name", "Alt"})
                br.setParam(u':' + QString::fromLatin1(n), text(n));
            br.execSQL();
            br.clearParams();
        }
    } catch (const db::EDatabaseError& e) {
        // The returned false is not used: the error is recorded, and control goes on to the
        // cleanup below.
        stkms_ReadFailed(failText, e.message());
    }
    // The normal end, the break and the caught error all come through here, so both shared queries
    // are left closed for the next user.
    br.close();
    br.clearParams();
    hq.close();
    return true;
}

// Works out markup and gross profit again for each price row of the item, from the cost that has
// just been copied. When neither cost was copied there is nothing to do and the result is true.
bool stkms_RecalcMargins(const CopiedCosts& costs) {
    const bool avg = costs.average;
    const bool last = costs.last;
    if (!avg && !last) return true;
    // A single copied cost is the basis by itself; when both were copied, the rule below decides
    // and this value is replaced.
    double basis = avg ? costs.averageExcl : costs.lastExcl;
    if (avg && last) {
        const QString rule = GetModuleParameter(sCO, QString(), QString(), QStringLiteral("3"));
        // Without a cost rule there is no basis to work from: the margins stay as they are.
        if (rule == QLatin1String("L"))
            basis = costs.lastExcl;
        else if (rule == QLatin1String("A"))
            basis = costs.averageExcl;
        else
            return true;
    }
    // Starts from an empty batch so that the sg_ExecSQL(1) below sends the margin updates and
    // nothing else. Statements queued earlier have to be run before this method is called.
    sg_ClearSQL(1);
    db::DbQuery& p = priceRows();
    // Placed ahead of the read and kept until the method returns, as the loop and
    // stkms_WriteMarginRow both go on using the query.
    const WorkQueries::Hold hold(QStringLiteral("stkms_RecalcMargins"), {&p});
    // An item without prices also gives false here, and then the batch is not run.
    bool ok = stkms_Read_STKPrice();
    if (ok) {
        for (p.first(); !p.eof(); p.next()) {
            // A class "C" item (a kit of mixed rates) has a rate of its own, as its kit cost set
            // it.
            const QString vatCode = p.fieldByName(QStringLiteral("VATCode")).asString();
            const double rate = sg_Trim(vatCode) == QLatin1String("C")
                                    ? p.fieldByName(QStringLiteral("CustomVATRate")).asFloat()
                                    : sg_GetTaxRate(vatCode);
            const int d = int(p.fieldByName(QStringLiteral("SellDecimal")).asInteger());
            // The inclusive price is rounded by the row's own rule before the tax is taken out, so
            // the margin rests on the rounded price and not on the stored one.
            const double price = sg_RoundPrice(p.fieldByName(QStringLiteral("Rounding")).asString(),
                                               p.fieldByName(QStringLiteral("Incl")).asFloat());
            // The rate is a percentage. An inclusive 115 at 15 gives 115 / 1.15 = 100; with a
            // basis of 80 the difference is 20, so the markup is 20 / 80 = 25 and the gross profit
            // 20 / 100 = 20.
            const double excl = sg_RoundTo(d, price / (rate / 100 + 1));
            const double diff = excl - basis;
            // A basis or price of zero or less would make the division fail or mean nothing, so
            // that figure becomes 0. With a basis of 0 and a price of 100, the markup is 0 and the
            // gross profit 100. The item's selling decimals round the percentages as well as the
            // price.
            const double mup = basis > 0 ? sg_RoundTo(d, diff / basis * 100) : 0;
            const double gp = excl > 0 ? sg_RoundTo(d, diff / excl * 100) : 0;
            stkms_WriteMarginRow(gp, mup);
        }
        // The updates are run together after the loop, when the price rows are no longer being
        // walked.
        ok = sg_ExecSQL(1);
    }
    return ok;
}

}  // namespace SysStkMaster
