/*
 * Replaces one purchase order at the branch by describing it as ten table copies and handing that
 * description to CopyShapes::copyDocument. puro_Process turns each entry of orderTables into a
 * part with its own read, insert and error text, while atBranch decides whether the branch's copy
 * may go and lists the deletes. Both sides build their SQL from the same order key, which comes
 * from the shared SysVoz values, so those must hold the trigger's data before the call and stay
 * unchanged until it returns. Results come back as a bool, with the reason for a refusal or failed
 * read in sErrorMsg and the log.
 */
#include "creditors/SysPurOrder.h"

#include <optional>

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"

using namespace SysVoz;

namespace SysPurOrder {

using SqlValues::quote;

namespace {

// The order key, in the order every read and delete names it. The company is the service's,
// whatever company the trigger row gives.
QString orderKey() {
    // The text starts with a space so it can follow a table name or a lock hint directly. Head
    // office reads and branch deletes share it, so the rows removed are picked by the same four
    // values as the rows fetched; a condition added for one side alone would leave old lines
    // behind or remove lines that are not replaced. SubAccount is a column of some of these tables
    // but not part of the key.
    return QStringLiteral(" WHERE CO = ") + quote(sCO) + QStringLiteral(" AND Branch = ") +
           quote(sTrigBranch) + QStringLiteral(" AND Account = ") + quote(sTrigAccount) +
           QStringLiteral(" AND OrderNo = ") + quote(sTrigDocNo);
}

// For log lines only: account ACC1 and document 1005 give "ACC1 - 1005". The values are joined
// without quote, so this text must not go into SQL.
QString orderNamed() { return sTrigAccount + QStringLiteral(" - ") + sTrigDocNo; }

// The branch's copy of the order: refused when closed or partly closed, else its deletes.
std::optional<bool> atBranch(QStringList* deletes) {
    // The result has two meanings in use: false refuses the copy, and an empty optional lets it go
    // on, with or without deletes. True is not returned here. The hold on vQuery1 lasts until the
    // function returns, so it covers the field reads further down as well as the query itself.
    WorkQueries::Hold hold(QStringLiteral("puro_FindTargetData"), {&vData->vQuery1});
    // Only RecID and Status are fetched, since the first picks the header row to delete and the
    // second decides whether the order may be replaced at all. The hint lets the read go ahead
    // without waiting for locks other sessions hold on the header table.
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vQuery1, {QStringLiteral("SELECT RecID, Status "),
                         QStringLiteral(" FROM PUROrdHdr WITH (NOLOCK)"), orderKey()});
    // A failed read must not pass for "no such order": an empty optional would let the inserts run
    // with no deletes and with the status unknown. The log gets the plain database message, while
    // sErrorMsg also names the routine.
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("SQL Error Reading PUROrdHdr : ") + r.message);
        sErrorMsg =
            QStringLiteral("[SysPurOrd-puro_FindTargetData] SQL Error Reading PUROrdHdr : ") +
            r.message;
        return false;
    }
    // The order is new to this branch. The delete list stays empty and the copy consists of
    // inserts alone.
    if (r.state == TableCopy::Read::None) return std::nullopt;
    // The query is put on its first row before any field is read, and that row alone supplies the
    // status tested and the RecID deleted.
    vData->vQuery1.first();
    const qint64 recId = vData->vQuery1.fieldByName(QStringLiteral("RecID")).asInteger();
    const QString status = vData->vQuery1.fieldByName(QStringLiteral("Status")).asString();
    // The header delete needs a real RecID, so zero or a negative number is handled like a header
    // that was not found: no deletes, and the copy goes on.
    if (recId <= 0) return std::nullopt;
    // Exactly as read: a lower-case or padded status does not protect the order.
    if (status == u"C" || status == u"P") {
        // The log line carries the trigger type and the order, for example "[PURORD] - Purchase
        // order has been Closed/Partially Closed : ACC1 - 1005", while sErrorMsg gets the reason
        // without the order. Nothing has been added to the delete list at this point, so a refusal
        // leaves the branch's order as it was.
        sg_WriteLog(u'[' + sTrigTxTp +
                    QStringLiteral("] - Purchase order has been Closed/Partially Closed : ") +
                    orderNamed());
        sErrorMsg = QStringLiteral("Purchase Order has been Closed/Partial Closed ");
        return false;
    }
    *deletes << QStringLiteral("DELETE FROM PUROrdHdr  WHERE RecID = ") +
                    quote(QString::number(recId));
    // The header goes by its RecID above; every other table of the order by the order key, the
    // diary and the header's own tables first.
    for (const char* table :
         {"PUROrdDiary", "PUROrdHdrRule", "PUROrdHdrClaim", "PUROrdHdrDis", "PUROrdDet",
          "PUROrdDetClaim", "PUROrdDetDis", "PUROrdDetPrice", "PUROrdDetSizes"})
        *deletes << QStringLiteral("DELETE FROM ") + QLatin1String(table) + u' ' + orderKey();
    // The list now holds ten statements, one for the header and nine from the loop, matching the
    // ten entries of orderTables. A table added there needs a delete here as well, or its old rows
    // would stay beside the newly inserted ones.
    return std::nullopt;
}

}  // namespace

// Head office's values go over as read: texts (dates and times among them) as text, the listed
// whole numbers and decimals as numbers.
const QVector<OrderTable>& orderTables() {
    // The lambda runs once, on the first call, and later calls get the same vector. Callers may
    // therefore keep references to its entries. The order of the entries matters, because
    // puro_Process adds its parts in this order and the header has to come first.
    static const QVector<OrderTable> tables = [] {
        // The entries below are filled by position, so their values must follow the order of these
        // members. Take care with the two neighbouring flags: swapping them still compiles, but
        // changes both the lock hint and the number of rows copied.
        const struct {
            const char* name;
            // The read is a SELECT *, but the insert is built from these names alone. The header's
            // RecID is not among them, so head office's number is not carried to the branch.
            const char* columns;
            // Names here must be spelled as in the column list. In the header, for instance,
            // OrderNo is a whole number, TotalIncl a decimal, and OrderDate, being in neither
            // list, goes over as text.
            TableCopy::Kinds kinds;
            // Set for the first seven entries; prices, sizes and the diary are read with ordinary
            // locking.
            bool noLock;
            // Set for the header, the rule and the diary. The other seven tables may have several
            // rows for one order, and those are all wanted.
            bool firstRowOnly;
            // A pointer to a member, so the table can be built without a TvData object;
            // puro_Process applies it to vData. Each entry has a query of its own, from rQuery1 to
            // rQuery10, so one table's rows can stay open while another is read. The lines use
            // rQuery2 although they come fifth.
            db::DbQuery TvData::*query;
            // Used only as text in error messages; nothing is called by this name. The header and
            // the lines share one.
            const char* routine;
            // Kept apart from the table name because the header and the lines are reported in
            // capitals, while the SQL uses the mixed-case name.
            const char* readName;
            // Filled in for the header and the lines only. The other eight are empty because an
            // order may well have no claims, discounts, sizes or the like.
            const char* missing;
        } decl[] = {
            {"PUROrdHdr",
             "[CO], [Branch], [Account], [SubAccount], [OrderNo], [OrderDate], [DeliveryDate], "
             "[DeliveryTime], [Name], [Address1], [Address2], [Address3], [Address4], "
             "[PostalCode], [Telephone], [Fax], [Email], [Contact], [Buyer], [TermCode], "
             "[Reference], [OrdCardNo], [GRVNo], [Status], [VATIndicator], [TotalCases], "
             "[TotalPallettes], [TotalWeight], [TotalDiscount], [TotalDimension], [TotalVAT], "
             "[TotalExcl], [TotalIncl], [Notes], [DTODate], [DTOTime], [DTOUser], [DTOMacID], "
             "[SuggOrdExcl], [SuggOrdIncl], [WH], [CommMethod], [Approved], [ApproveDate], "
             "[ApprovedUser], [PaymentDate], [DueOverride], [DetailLines], [ExtendedTerms], "
             "[ExtendedDays], [ExtendedDate], [DestCO], [DestBranch], [DEBAccount], [Indicators], "
             "[BaseType], [BaseRef], [SuppAcc], [Version], [Inuse], [DoctallyExcl], "
             "[DoctallyIncl], [DEBRefAccount], [PurCardRule], [CCYCode], [CCYRate], [CCYRateDate], "
             "[CCYTotalIncl], [CCYTotalVAT], [CCYTotalExcl]",
             {.integers = {"OrderNo", "OrdCardNo", "GRVNo", "DetailLines", "ExtendedDays"},
              .reals = {"TotalCases", "TotalPallettes", "TotalWeight", "TotalDiscount",
                        "TotalDimension", "TotalVAT", "TotalExcl", "TotalIncl", "SuggOrdExcl",
                        "SuggOrdIncl", "DoctallyExcl", "DoctallyIncl", "CCYRate", "CCYTotalIncl",
                        "CCYTotalVAT", "CCYTotalExcl"}},
             true,
             true,
             &TvData::rQuery1,
             "puro_GetSourceData",
             "PURORDHDR",
             "[SysPurOrd-puro_GetSourceData] : NO Source Order Header Record Found"},
            {"PUROrdHdrClaim",
             "[CO], [Branch], [Account], [OrderNo], [ClaimCode], [ClaimDesc], [ApplyToCost], "
             "[AmountExcl], [AmountIncl], [DealNo]",
             {.integers = {"OrderNo", "DealNo"}, .reals = {"AmountExcl", "AmountIncl"}},
             true,
             false,
             &TvData::rQuery3,
             "puro_WriteHdrClaims",
             "PUROrdHdrClaim",
             ""},
            {"PUROrdHdrDis",
             "[CO], [Branch], [Account], [SubAccount], [OrderNo], [SequenceNo], [DiscountCode], "
             "[Description], [DiscMethod], [DiscType], [Costed], [Discount], [DiscountExcl], "
             "[DiscountIncl], [CCYCode], [CCYRateDate], [CCYRate], [CCYDiscount], [DTODate], "
             "[DTOTime], [DTOUser], [DTOMacID]",
             {.integers = {"OrderNo", "SequenceNo"},
              .reals = {"Discount", "DiscountExcl", "DiscountIncl", "CCYRate", "CCYDiscount"}},
             true,
             false,
             &TvData::rQuery4,
             "puro_WriteHdrDiscounts",
             "PUROrdHdrDis",
             ""},
            {"PUROrdHdrRule",
             "[CO], [Branch], [Account], [OrderNo], [PurCardRule], [UseCost], [IgnoreBackOrd], "
             "[PurchaseItems], [OrderType], [OrderDays], [SalesMonths], [IncludeZeroMths], "
             "[LeadDays], [FromDate], [ToDate], [Periods], [PeriodDays], [PeriodOrder], "
             "[PeriodAvgCalcInd], [Supplier], [CriteriaSelected]",
             {.integers = {"OrderNo", "OrderDays", "SalesMonths", "LeadDays", "Periods",
                           "PeriodDays", "PeriodOrder"},
              .reals = {}},
             true,
             true,
             &TvData::rQuery5,
             "puro_WriteHdrRule",
             "PUROrdHdrRule",
             ""},
            {"PUROrdDet",
             "[CO], [Branch], [Account], [SubAccount], [OrderNo], [LineNo], [StockCode], "
             "[LinkCode], [Description1], [Description2], [Quantity], [FreeQty], [RecvQty], "
             "[BalQty], [PriceIncl], [Discount], [VAT], [TotalExcl], [TotalIncl], [VATIndicator], "
             "[FreeStockInd], [SellExcl], [SellIncl], [AvgCostExcl], [AvgCostIncl], [GRVQuantity], "
             "[GRVCostExcl], [GRVCostIncl], [TotalUnits], [TotalCases], [TotalPalettes], "
             "[TotalWeight], [Dimension], [SerialTrack], [Barcode], [SuppCode], [DTODate], "
             "[DTOTime], [DTOUser], [DTOMacID], [VATCode], [VATRate], [SuggExcl], [SuggIncl], "
             "[BalanceQty], [WH], [RecFreeQty], [BalFreeQty], [Price], [PriceExcl], [Units], "
             "[LinkQty], [LinkFreeQty], [LinkRecvQty], [LinkBalQty], [LinkRecvFreeQty], "
             "[LinkBalFreeQty], [DocClaimExcl], [DocClaimIncl], [LineClaimExcl], [LineClaimIncl], "
             "[ScanQty], [ScanLinkQty], [Onhand], [MinQty], [MaxQty], [BackOrders], [BuyCostExcl], "
             "[BuyCostIncl], [ListCostExcl], [ListCostIncl], [Supplier], [Periods], [PeriodDays], "
             "[PeriodOrder], [PeriodDays1], [PeriodDays2], [PeriodDays3], [PeriodDays4], "
             "[PeriodDays5], [PeriodAvgCalcInd], [Period1], [Period2], [Period3], [Period4], "
             "[Period5], [Period6], [Period7], [Period8], [Period9], [Period10], [Period11], "
             "[Period12], [PurCardRule], [SizeItem], [TileItem], [SqmBox], [TileSize], "
             "[TileGrade], [NoOfBox], [CCYCode], [CCYRate], [CCYRateDate], [CCYTotalExcl], "
             "[CCYTotalIncl], [CCYTotalVAT]",
             {.integers = {"OrderNo", "LineNo", "Units", "Periods", "PeriodDays", "PeriodOrder",
                           "NoOfBox", "PeriodDays1", "PeriodDays2", "PeriodDays3", "PeriodDays4",
                           "PeriodDays5"},
              .reals = {"Quantity",
                        "FreeQty",
                        "RecvQty",
                        "BalQty",
                        "PriceIncl",
                        "Discount",
                        "VAT",
                        "TotalExcl",
                        "TotalIncl",
                        "SellExcl",
                        "SellIncl",
                        "AvgCostExcl",
                        "AvgCostIncl",
                        "GRVQuantity",
                        "GRVCostExcl",
                        "GRVCostIncl",
                        "TotalUnits",
                        "TotalCases",
                        "TotalPalettes",
                        "TotalWeight",
                        "Dimension",
                        "VATRate",
                        "SuggExcl",
                        "SuggIncl",
                        "BalanceQty",
                        "RecFreeQty",
                        "BalFreeQty",
                        "Price",
                        "PriceExcl",
                        "LinkQty",
                        "LinkFreeQty",
                        "LinkRecvQty",
                        "LinkBalQty",
                        "LinkRecvFreeQty",
                        "LinkBalFreeQty",
                        "DocClaimExcl",
                        "DocClaimIncl",
                        "LineClaimExcl",
                        "LineClaimIncl",
                        "ScanQty",
                        "ScanLinkQty",
                        "Onhand",
                        "MinQty",
                        "MaxQty",
                        "BackOrders",
                        "BuyCostExcl",
                        "BuyCostIncl",
                        "ListCostExcl",
                        "ListCostIncl",
                        "Period1",
                        "Period2",
                        "Period3",
                        "Period4",
                        "Period5",
                        "Period6",
                        "Period7",
                        "Period8",
                        "Period9",
                        "Period10",
                        "Period11",
                        "Period12",
                        "SqmBox",
                        "CCYRate",
                        "CCYTotalExcl",
                        "CCYTotalIncl",
                        "CCYTotalVAT"}},
             true,
             false,
             &TvData::rQuery2,
             "puro_GetSourceData",
             "PURORDDET",
             "[SysPurOrd-puro_GetSourceData] : NO Source Order Details Record Found"},
            {"PUROrdDetClaim",
             "[CO], [Branch], [Account], [OrderNo], [LineNo], [StockCode], [LinkCode], "
             "[ClaimCode], [ClaimDesc], [ApplyToCost], [AmountExcl], [AmountIncl], "
             "[TotalAmountExcl], [TotalAmountIncl], [DealNo]",
             {.integers = {"OrderNo", "LineNo", "DealNo"},
              .reals = {"AmountExcl", "AmountIncl", "TotalAmountExcl", "TotalAmountIncl"}},
             true,
             false,
             &TvData::rQuery6,
             "puro_WriteDetClaims",
             "PUROrdDetClaim",
             ""},
            {"PUROrdDetDis",
             "[CO], [Branch], [Account], [SubAccount], [OrderNo], [LineNo], [StockCode], "
             "[LinkCode], [SequenceNo], [DiscountCode], [Description], [DiscountMethod], "
             "[DiscountType], [Costed], [DiscValue], [Discount], [DiscountExcl], [DiscountIncl], "
             "[DTODate], [DTOTime], [DTOUser], [DTOMacID], [FreeStockCode], [FreeLinkCode], "
             "[FreeDescription1], [FreeDescription2], [FreeQuantity], [FreePerQty], [CCYCode], "
             "[CCYRate], [CCYRateDate], [CCYDiscount], [CCYDiscountIncl], [CCYDiscountExcl]",
             {.integers = {"OrderNo", "LineNo", "SequenceNo"},
              .reals = {"DiscValue", "Discount", "DiscountExcl", "DiscountIncl", "FreeQuantity",
                        "FreePerQty", "CCYRate", "CCYDiscount", "CCYDiscountIncl",
                        "CCYDiscountExcl"}},
             true,
             false,
             &TvData::rQuery7,
             "puro_WriteDetDiscounts",
             "PUROrdDetDis",
             ""},
            {"PUROrdDetPrice",
             "[CO], [Branch], [Account], [OrderNo], [LineNo], [StockCode], [LinkCode], "
             "[PriceCode], [Description], [Units], [Excl], [Incl], [MUP], [GP], [OldExcl], "
             "[OldIncl], [OldMUP], [OldGP]",
             {.integers = {"OrderNo", "LineNo", "Units"},
              .reals = {"Excl", "Incl", "MUP", "GP", "OldExcl", "OldIncl", "OldMUP", "OldGP"}},
             false,
             false,
             &TvData::rQuery8,
             "puro_WriteDetPrices",
             "PUROrdDetPrice",
             ""},
            {"PUROrdDetSizes",
             "[CO], [Branch], [Account], [OrderNo], [LineNo], [StockCode], [LinkCode], [Seq], "
             "[SizeCode], [Quantity], [CostExcl], [CostIncl], [SellExcl], [SellIncl]",
             {.integers = {"OrderNo", "LineNo", "Seq"},
              .reals = {"Quantity", "CostExcl", "CostIncl", "SellExcl", "SellIncl"}},
             false,
             false,
             &TvData::rQuery9,
             "puro_WriteDetSizes",
             "PUROrdDetSizes",
             ""},
            {"PUROrdDiary",
             "[CO], [Branch], [Account], [SubAccount], [OrderNo], [EntryDate], [EntryTime], "
             "[Details], [SalesrepName], [SalesrepPhone], [FaxNumber], [FaxDate], [FaxTime], "
             "[Notes], [DTODate], [DTOTime], [DTOUser], [DTOMacID]",
             {.integers = {"OrderNo"}, .reals = {}},
             false,
             true,
             &TvData::rQuery10,
             "puro_WriteDiary",
             "PUROrdDiary",
             ""},
        };
        // The literals become OrderTable entries in the order declared. This too goes by position,
        // so a member added to OrderTable has to be added at the same place in the loop.
        QVector<OrderTable> out;
        for (const auto& d : decl)
            out << OrderTable{QString::fromLatin1(d.name),
                              TableCopy::columnList(QString::fromLatin1(d.columns), d.kinds),
                              d.noLock,
                              d.firstRowOnly,
                              d.query,
                              QString::fromLatin1(d.routine),
                              QString::fromLatin1(d.readName),
                              QString::fromLatin1(d.missing)};
        return out;
    }();
    return tables;
}

// Nothing is read or written while the parts are being put together; the work starts with
// copyDocument at the end. The handlers set here run during that call and report through the log
// and sErrorMsg.
bool puro_Process() {
    // Cleared first, so that a message left by an earlier run is not taken for the outcome of this
    // one.
    sErrorMsg.clear();
    CopyShapes::Document doc;
    doc.holder = QStringLiteral("puro_Process");
    for (const OrderTable& t : orderTables()) {
        CopyShapes::DocumentPart p;
        // This is the address of a query inside vData, not a copy, so vData has to stay in place
        // until copyDocument has returned.
        p.source.query = &(vData->*t.query);
        // For the lines this gives "SELECT * FROM PUROrdDet WITH (NOLOCK)" followed by the key,
        // and for the prices the same form without the hint. The key is taken now, whereas
        // atBranch builds it again when it is called, which is why the trigger values must not
        // change in between.
        p.source.lines = {QStringLiteral("SELECT * FROM ") + t.name +
                              (t.noLock ? QStringLiteral(" WITH (NOLOCK)") : QString()),
                          orderKey()};
        // Unlike puroc_Process, no stamp is asked for. DTODate, DTOTime, DTOUser and DTOMacID are
        // ordinary columns in the lists of the tables that have them, so the branch keeps head
        // office's stamps.
        p.source.insert = {t.name, QStringLiteral("INSERT INTO ") + t.name + QStringLiteral(" ( "),
                           t.list};
        // With the flag set, three diary rows at head office would give one at the branch; without
        // it, every row found is copied.
        p.source.firstRowOnly = t.firstRowOnly;
        // A companion table that cannot be read fails the order too: half an order is no copy.
        p.source.readFailed = [name = t.readName, routine = t.routine](const QString& err) {
            // Both names were captured by value, so the handler does not depend on the loop when
            // it runs later. A failure on the rule table sets sErrorMsg to
            // "[SysPurOrd-puro_WriteHdrRule] SQL Error Reading PUROrdHdrRule : " and the
            // database's message.
            sg_WriteLog(QStringLiteral("SQL Error Reading ") + name + QStringLiteral(" : ") + err);
            sErrorMsg = QStringLiteral("[SysPurOrd-") + routine +
                        QStringLiteral("] SQL Error Reading ") + name + QStringLiteral(" : ") + err;
        };
        // An empty text means the table may have no rows for this order; any other text makes its
        // rows compulsory.
        p.missing = t.missing;
        doc.parts << p;
    }
    // This only writes to the log and leaves sErrorMsg alone, so a message already placed there is
    // kept.
    doc.notCopied = [] {
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") +
                    orderNamed());
    };
    // Passed as a function, so the branch's status is looked up when copyDocument asks for it and
    // not while the parts are built.
    doc.atBranch = &atBranch;
    return CopyShapes::copyDocument(doc);
}

}  // namespace SysPurOrder
