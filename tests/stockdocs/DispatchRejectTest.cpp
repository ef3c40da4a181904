/*
 * Queues head-office rejections of a dispatch request, runs the trigger queue and reads back what
 * the selling branch's tables then hold. The base fixture fills both databases with one invoice
 * line whose two units count as dispatched, so a rejection has something to reverse. The tests
 * then add or change rows, call reject() for a trigger row, call runQueue(), and compare values as
 * text through branch(). Rows may be arranged before or after reject(), but must be in place
 * before runQueue(), which is when they take effect. The derived fixtures keep this setting and
 * vary one thing by parameter: the stock master row, the link codes, the timing of a repeat, or
 * the cause of a refusal.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using testsupport::with;
using Values = QMap<QString, QString>;

namespace {

// Branch 002 sold invoice 900; it asked branch 003 to dispatch 2 of its TEA under dispatch
// number 7, and head office now says 003 rejected it.
class DispatchReject : public ::testing::Test {
  protected:
    // googletest runs this before each test and again for each parameter value, so a test may
    // delete or rename what it finds here without touching the next one. The amounts are chosen to
    // be told apart afterwards: 2 units asked for, 10 on hand, and prices that differ from each
    // other.
    void SetUp() override {
        // The request is filed at head office under the branch that was asked, 003, while the rows
        // at the selling branch carry 002. A look-up with the wrong one of the two finds nothing.
        const Values hqKey = {{"CO", "01"}, {"Branch", "003"}, {"DocNo", "900"}};
        site.insertRow(Role::HQ, "DEBBRDispHdr", with(hqKey, {{"BRDispStatus", "R"}}));
        // The on hand figure, the dispatch number 12 and the notes exist only in this head-office
        // row. When the branch's row shows them after the run, they can only have been copied from
        // here.
        site.insertRow(Role::HQ, "DEBBRDispDet",
                       with(hqKey, {{"StockCode", "TEA"},
                                    {"LinkCode", "L1"},
                                    {"DispatchNo", "7"},
                                    {"BROnhand", "1.5"},
                                    {"BRDispatchNo", "12"},
                                    {"BRDispDate", "2026/12/14"},
                                    {"BRDispStatus", "R"},
                                    {"BRDispNotes", "none on hand"}}));
        // The head-office invoice is keyed by SourceBranch, the branch that sold it, and has no
        // Branch value in this setting.
        const Values invoice = {{"CO", "01"}, {"SourceBranch", "002"}, {"DocNo", "900"}};
        site.insertRow(Role::HQ, "DocHeader", invoice);
        site.insertRow(Role::HQ, "DocDetails", with(invoice, {{"StockCode", "TEA"}}));

        const Values own = {{"CO", "01"}, {"Branch", "002"}, {"DocNo", "900"}};
        const Values item = {{"StockCode", "TEA"}, {"LinkCode", "L1"}, {"DispatchNo", "7"}};
        // The branch's own record of its request. DispatchBalance starts at 0 and should return to
        // the full Quantity of 2, since a rejected request has to be dispatched again.
        site.insertRow(Role::Branch, "DEBBRDispDet",
                       with(with(own, item), {{"Quantity", "2"}, {"DispatchBalance", "0"}}));
        site.insertRow(Role::Branch, "DEBBRDispHdr", with(own, {{"DispatchNo", "7"}}));
        site.insertRow(Role::Branch, "DEBDispDet",
                       with(with(own, item), {{"Quantity", "2"}, {"DispatchQty", "2"}}));
        site.insertRow(Role::Branch, "DEBDispHdr", own);
        // Starts as O, so that the change to P after a rejection can be seen, and so that an
        // unchanged O proves a refusal left it alone.
        site.insertRow(Role::Branch, "DEBDispInv", with(own, {{"Status", "O"}}));
        // Another invoice's line of the item, read first when the look-up ignores the invoice.
        site.insertRow(Role::Branch, "DOCDetails",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"SourceBranch", "002"},
                        {"DocNo", "800"},
                        {"StockCode", "TEA"},
                        {"LinkCode", "L1"},
                        {"Price", "99"}});
        // The line the rejection belongs to, added after the one of invoice 800. Its Price of 10.5
        // gives an amount of 21 for 2 units; the other line's 99 would give 198, so a mix-up shows
        // in the stock transaction.
        site.insertRow(Role::Branch, "DOCDetails",
                       with(own, {{"SourceBranch", "002"},
                                  {"StockCode", "TEA"},
                                  {"LinkCode", "L1"},
                                  {"Price", "10.5"},
                                  {"PriceExcl", "10"},
                                  {"PriceIncl", "11.5"},
                                  {"LineNo", "3"},
                                  {"DispatchQty", "2"},
                                  {"DispatchBalance", "0"}}));
        // DispatchWH is blank here, and the warehouse expected on the stock transaction is W2, the
        // one the trigger row carries in Text3.
        site.insertRow(Role::Branch, "STKMaster",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", "TEA"},
                        {"LinkCode", "L1"},
                        {"DispatchWH", ""},
                        {"StockType", "K"}});
        // The balance the stock moves within: 2 units leave Onhand and enter Dispatch, so 10 and 0
        // become 8 and 2.
        site.insertRow(Role::Branch, "STKBalance",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", "TEA"},
                        {"LinkCode", "L1"},
                        {"WH", "W2"},
                        {"Onhand", "10"},
                        {"Dispatch", "0"}});
    }
    // Head office's rejection by branch 003 of dispatch 7 of document 900, from warehouse W2.
    qint64 reject(const char* dispatchNo = "7", const char* stockCode = "TEA",
                  const char* linkCode = "L1") {
        // Only adds the trigger row; nothing happens to the stock until runQueue(). Description1
        // holds the branch that rejected and SubAccount the branch that asked. The dispatch number
        // travels as text, which lets the refusal tests send a blank or a word. The returned id is
        // what triggerStatus() and triggerMessage() are asked about later.
        return site.addTrigger("DEBDSR", {{"StockCode", stockCode},
                                          {"LinkCode", linkCode},
                                          {"Description1", "003"},
                                          {"SubAccount", "002"},
                                          {"DocNo", "900"},
                                          {"Text1", dispatchNo},
                                          {"Text3", "W2"}});
    }
    // The arguments are pasted into the SQL as they are, so the column may be an expression that
    // joins several columns, and the table may be a subquery. Without a condition the answer is
    // meaningful only when the table holds one row, or when its rows agree; DOCDetails has two
    // from the start and needs the condition.
    QString branch(const QString& column, const QString& table, const QString& where = {}) {
        return site.scalar(Role::Branch, "SELECT " + column + " FROM " + table +
                                             (where.isEmpty() ? "" : " WHERE " + where));
    }
    // googletest builds a new fixture object for each test, so as a plain member the site is built
    // anew too, and what one test queued is not seen by the next.
    TestSite site;
};

// Follows the 2 units through each table the rejection touches: the dispatch line, the request,
// the invoice line, the awaiting invoice, the stock transaction and the balance.
TEST_F(DispatchReject, RejectionSetsTheDispatchBackAndMovesTheStockOnce) {
    const qint64 id = reject();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    // The units leave both Quantity and DispatchQty of the dispatch line and come back as its
    // DispatchBalance, a column the fixture left unset on this row.
    EXPECT_EQ(branch("Quantity", "DEBDispDet"), "0");
    EXPECT_EQ(branch("DispatchQty", "DEBDispDet"), "0");
    EXPECT_EQ(branch("DispatchBalance", "DEBDispDet"), "2");
    // The branch rows were inserted without a status, so the R was brought over from head office,
    // like the on hand figure and the notes checked below.
    EXPECT_EQ(branch("BRDispStatus", "DEBBRDispHdr"), "R");
    EXPECT_EQ(branch("DispatchBalance", "DEBBRDispDet"), "2");
    EXPECT_EQ(branch("BROnhand", "DEBBRDispDet"), "1.5");
    EXPECT_EQ(branch("BRDispatchNo || '|' || BRDispNotes", "DEBBRDispDet"), "12|none on hand");
    // The condition is needed because the line of invoice 800 is in the same table and would
    // otherwise be read first.
    EXPECT_EQ(branch("DispatchQty", "DOCDetails", "DocNo = '900'"), "0");
    EXPECT_EQ(branch("DispatchBalance", "DOCDetails", "DocNo = '900'"), "2");
    // With its line back on the balance, the invoice is no longer simply open and turns from O to
    // P, with a comment that gives the reason.
    EXPECT_EQ(branch("Status", "DEBDispInv"), "P");
    EXPECT_EQ(branch("Comment", "DEBDispInv"),
              "Partial status auto-refresh: Some items on the invoice were returned or "
              "dispatched.");
    // Checked before the transaction's columns are read, since those reads name no condition and
    // rely on there being one row.
    EXPECT_EQ(site.count(Role::Branch, "STKTxan"), 1);
    // RefNo is the dispatch number, not the invoice number. LineNo 3 comes from the line of
    // invoice 900, as the other line has none, and the text ends with the branch from
    // Description1.
    EXPECT_EQ(branch("TxTp || '|' || RefNo || '|' || DrCr || '|' || WH || '|' || LineNo || '|' "
                     "|| Details",
                     "STKTxan"),
              "STKDRR|7|C|W2|3|Dispatch request rejected by Branch: 003");
    EXPECT_EQ(branch("Qty", "STKTxan"), "2");
    // 2 units at the line's Price of 10.5.
    EXPECT_EQ(branch("Amount", "STKTxan"), "21");
    // The line's PriceIncl of 11.5 and PriceExcl of 10 differ by this amount.
    EXPECT_EQ(branch("TaxAmount", "STKTxan"), "1.5");
    EXPECT_EQ(branch("KitQty", "STKTxan"), "2");
    // The transaction records the stock before the move, 10, while the balance itself already
    // shows 8. This holds only if the on hand figure is taken before the balance is updated.
    EXPECT_EQ(branch("Onhand", "STKTxan"), "10");
    EXPECT_EQ(branch("Onhand", "STKBalance"), "8");
    EXPECT_EQ(branch("Dispatch", "STKBalance"), "2");
    EXPECT_EQ(branch("LastInvoiceNo", "STKBalance"), "900");
}

// A second link code of the item, asked for under the same dispatch number with a line and a
// balance of its own: rejecting it is genuine work, not the first rejection again.
TEST_F(DispatchReject, TwoLinkCodesOfOneItemEachMoveTheirOwnStock) {
    const Values hqKey = {{"CO", "01"}, {"Branch", "003"}, {"DocNo", "900"}};
    // A rejection is refused when head office holds no request line, as the refusal tests further
    // down show, so the second link code needs one of its own.
    site.insertRow(Role::HQ, "DEBBRDispDet",
                   with(hqKey, {{"StockCode", "TEA"},
                                {"LinkCode", "L2"},
                                {"DispatchNo", "7"},
                                {"BRDispStatus", "R"}}));
    const Values own = {{"CO", "01"}, {"Branch", "002"}, {"DocNo", "900"}};
    const Values item = {{"StockCode", "TEA"}, {"LinkCode", "L2"}, {"DispatchNo", "7"}};
    // Three units instead of two, so that a quantity taken from the wrong link code gives a wrong
    // balance: 20 less 3 is 17, but 20 less 2 would be 18.
    site.insertRow(Role::Branch, "DEBBRDispDet",
                   with(with(own, item), {{"Quantity", "3"}, {"DispatchBalance", "0"}}));
    site.insertRow(Role::Branch, "DEBDispDet",
                   with(with(own, item), {{"Quantity", "3"}, {"DispatchQty", "3"}}));
    site.insertRow(Role::Branch, "DOCDetails",
                   with(own, {{"SourceBranch", "002"},
                              {"StockCode", "TEA"},
                              {"LinkCode", "L2"},
                              {"Price", "4"},
                              {"DispatchQty", "3"}}));
    site.insertRow(Role::Branch, "STKMaster",
                   {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "TEA"}, {"LinkCode", "L2"}});
    site.insertRow(Role::Branch, "STKBalance",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "TEA"},
                    {"LinkCode", "L2"},
                    {"WH", "W2"},
                    {"Onhand", "20"}});
    // Both rows wait in the same queue run and differ in nothing but the link code. A check for
    // repeats that compared only document, dispatch and stock code would drop the second.
    const qint64 first = reject();
    const qint64 second = reject("7", "TEA", "L2");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(first), "9");
    EXPECT_EQ(site.triggerStatus(second), "9");
    // 10 less its own 2. If both rejections hit this balance it would read 5, and the one for L2
    // would still stand at 20.
    EXPECT_EQ(branch("Onhand", "STKBalance", "LinkCode = 'L1'"), "8");
    EXPECT_EQ(branch("Dispatch", "STKBalance", "LinkCode = 'L1'"), "2");
    EXPECT_EQ(branch("Onhand", "STKBalance", "LinkCode = 'L2'"), "17");
    EXPECT_EQ(branch("Dispatch", "STKBalance", "LinkCode = 'L2'"), "3");
    EXPECT_EQ(branch("DispatchBalance", "DEBBRDispDet", "LinkCode = 'L1'"), "2");
    EXPECT_EQ(branch("DispatchBalance", "DEBBRDispDet", "LinkCode = 'L2'"), "3");
    EXPECT_EQ(branch("DispatchQty", "DEBDispDet", "LinkCode = 'L2'"), "0");
    EXPECT_EQ(branch("DispatchBalance", "DEBDispDet", "LinkCode = 'L2'"), "3");
    // Two transactions in total and just one of them for 3 units, so the other cannot be a copy of
    // it.
    EXPECT_EQ(site.count(Role::Branch, "STKTxan"), 2);
    EXPECT_EQ(site.count(Role::Branch, "STKTxan", "Qty = 3"), 1);
}

// The branch lacks the item's stock master row (or holds it under another link code only): the
// row ends with its note, and no balance moves.
struct MissingMaster {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from the other cases.
    const char* name;
    const char* change;  // what becomes of the item's stock master row
};
// googletest calls this to describe the parameter. Without it a failure would print the bytes of
// the struct, which are pointers and can differ from run to run.
void PrintTo(const MissingMaster& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test.
// TestWithParam would bring in a second Test base and make the class ambiguous.
class DispatchRejectWithoutMaster : public DispatchReject,
                                    public ::testing::WithParamInterface<MissingMaster> {};

// A missing master row ends in status 5, apart from the 9 of a finished row and the 2 of a refused
// one, because here the rejection is partly carried out.
TEST_P(DispatchRejectWithoutMaster, ItemWithoutStockMasterEndsWithItsNoteAndMovesNoBalance) {
    site.exec(Role::Branch, GetParam().change);
    const qint64 id = reject();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "5");
    EXPECT_EQ(site.triggerMessage(id), "NO STKMaster Record Found");
    // A stock transaction is read here without a warehouse and with a KitQty of 0, where a
    // complete rejection leaves W2 and 2.
    EXPECT_EQ(branch("WH", "STKTxan"), "");
    EXPECT_EQ(branch("KitQty", "STKTxan"), "0");
    // Numbers joined inside SQLite keep their decimal point, hence 10.0, while the same column
    // read alone comes back as 10.
    EXPECT_EQ(branch("Onhand || '|' || Dispatch", "STKBalance"), "10.0|0.0");
}

// The first case removes the row. The second keeps it but moves it to L2, so the request for L1
// passes only if the look-up compares link codes; a search by stock code alone would find it and
// fail the test.
INSTANTIATE_TEST_SUITE_P(Items, DispatchRejectWithoutMaster,
                         ::testing::Values(MissingMaster{"NoRow", "DELETE FROM STKMaster"},
                                           MissingMaster{"RowOfAnotherLinkCode",
                                                         "UPDATE STKMaster SET LinkCode = 'L2'"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Item SOAP on invoice 900, each of its link codes with a line, a stock master row and a
// balance at W2 of its own.
struct SoapLine {
    // May be empty, which stands for an item kept without link codes.
    const char* link;
    const char* price;
    const char* onhand;
    const char* lineNo;
    const char* units;
};
// Call it once for each link code, on a site the fixture has already filled: it adds detail rows
// only and relies on the headers of document 900 from SetUp(). The quantity is fixed at 2, so the
// expected figures follow from price and on hand alone.
void soap(TestSite& site, const SoapLine& l) {
    const Values own = {{"CO", "01"}, {"Branch", "002"}, {"DocNo", "900"}};
    const Values item = {{"StockCode", "SOAP"}, {"LinkCode", l.link}, {"DispatchNo", "7"}};
    // The head-office row is filed under branch 003 and so cannot use the keys of the branch rows,
    // which carry 002.
    site.insertRow(Role::HQ, "DEBBRDispDet",
                   with(with(item, {{"CO", "01"}, {"Branch", "003"}, {"DocNo", "900"}}),
                        {{"BRDispStatus", "R"}}));
    site.insertRow(Role::HQ, "DocDetails",
                   {{"CO", "01"},
                    {"SourceBranch", "002"},
                    {"DocNo", "900"},
                    {"StockCode", "SOAP"},
                    {"LinkCode", l.link}});
    site.insertRow(Role::Branch, "DEBBRDispDet", with(with(own, item), {{"Quantity", "2"}}));
    site.insertRow(Role::Branch, "DEBDispDet", with(with(own, item), {{"Quantity", "2"}}));
    site.insertRow(Role::Branch, "DOCDetails",
                   with(own, {{"SourceBranch", "002"},
                              {"StockCode", "SOAP"},
                              {"LinkCode", l.link},
                              {"Price", l.price},
                              {"LineNo", l.lineNo},
                              {"Units", l.units},
                              {"DispatchQty", "2"}}));
    site.insertRow(Role::Branch, "STKMaster",
                   {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "SOAP"}, {"LinkCode", l.link}});
    site.insertRow(Role::Branch, "STKBalance",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "SOAP"},
                    {"LinkCode", l.link},
                    {"WH", "W2"},
                    {"Onhand", l.onhand}});
}

// The expected values are kept as joined text, so that one comparison covers a whole row and a
// failure shows which part differs.
struct LinkCase {
    const char* name;
    std::vector<SoapLine> lines;
    const char* rejected;  // the request line's link code
    const char* txan;      // LinkCode|Price|Amount|Onhand|LineNo|Units of the stock transaction
    const char* balances;  // the item's balances afterwards, by link code
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class DispatchRejectLinkCode : public DispatchReject,
                               public ::testing::WithParamInterface<LinkCase> {};

// The stock transaction of a link code carries it, with the price and line of its own invoice
// line and the on hand of its own balance; an item without link codes is written as always.
TEST_P(DispatchRejectLinkCode, TheStockTransactionIsThatOfTheLinkCode) {
    const LinkCase& c = GetParam();
    // The lines go in as listed, so in the first case the empty link code comes before X6. A
    // look-up that ignored the link code would meet the empty one's price of 55 first.
    for (const SoapLine& l : c.lines) soap(site, l);
    const qint64 id = reject("7", "SOAP", c.rejected);
    site.runQueue();
    // Stops the test here with the row's own message, since the comparisons below would only
    // repeat that nothing was written.
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branch("LinkCode || '|' || Price || '|' || Amount || '|' || Onhand || '|' || "
                     "LineNo || '|' || Units",
                     "STKTxan"),
              c.txan);
    // The subquery sorts before group_concat joins, so the text lists the balances by link code
    // and not by the order they were inserted.
    EXPECT_EQ(branch("group_concat(LinkCode || ':' || Onhand, ',')",
                     "(SELECT * FROM STKBalance WHERE StockCode = 'SOAP' ORDER BY LinkCode)"),
              c.balances);
}

// For X6 the amount is 2 times 300, the transaction notes the 50 on hand before the move, and the
// balance falls to 48 while the empty link code keeps its 10. Without link codes, 2 times 55 is
// 110 and 10 falls to 8.
INSTANTIATE_TEST_SUITE_P(Items, DispatchRejectLinkCode,
                         ::testing::Values(LinkCase{"LinkCodeBesideAnEmptyOne",
                                                    {{"", "55", "10", "1", "1"},
                                                     {"X6", "300", "50", "2", "6"}},
                                                    "X6",
                                                    "X6|300.0|600.0|50.0|2|6",
                                                    ":10.0,X6:48.0"},
                                           LinkCase{"ItemWithoutLinkCodes",
                                                    {{"", "55", "10", "1", "1"}},
                                                    "",
                                                    "|55.0|110.0|10.0|1|1",
                                                    ":8.0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Head office queues the same rejection again under a new record number: the branch already
// holds its stock transaction, so nothing moves a second time; a rejection of the item's other
// link code is its own and moves its own stock.
class DispatchRejectAgain : public DispatchReject, public ::testing::WithParamInterface<bool> {};

// With true, the repeat waits in the same run as the first rejection; with false, the first has
// been applied and its run has ended. Both must recognise the repeat.
TEST_P(DispatchRejectAgain, TheSameRejectionQueuedAgainMovesTheStockOnce) {
    const bool oneQueue = GetParam();
    const qint64 first = reject();
    // Lets the first rejection finish, so the repeat meets a stock transaction left by an earlier
    // run.
    if (!oneQueue) site.runQueue();
    const qint64 again = reject();
    // Queued before its rows exist. That works because they are added before the last runQueue(),
    // and this row is not reached earlier in either variant.
    const qint64 other = reject("7", "SOAP", "X6");
    soap(site, {"X6", "300", "50", "2", "6"});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(first), "9");
    // A repeat counts as done, not as an error, so its status does not differ from that of the
    // first.
    EXPECT_EQ(site.triggerStatus(again), "9") << site.triggerMessage(again).toStdString();
    EXPECT_EQ(site.triggerStatus(other), "9") << site.triggerMessage(other).toStdString();
    // One transaction, and 10 less 2 on hand. Applied twice, the balance would read 6 with 4 set
    // aside for dispatch.
    EXPECT_EQ(site.count(Role::Branch, "STKTxan", "StockCode = 'TEA'"), 1);
    EXPECT_EQ(branch("Onhand", "STKBalance", "StockCode = 'TEA'"), "8");
    EXPECT_EQ(branch("Dispatch", "STKBalance", "StockCode = 'TEA'"), "2");
    EXPECT_EQ(branch("DispatchBalance", "DEBBRDispDet", "StockCode = 'TEA'"), "2");
    EXPECT_EQ(branch("DispatchQty", "DOCDetails", "DocNo = '900' AND StockCode = 'TEA'"), "0");
    // The status is the same for both rows, so the log line is what shows that the repeat was
    // recognised and passed over.
    EXPECT_TRUE(SysVoz::logLines().join(u'\n').contains(
        "[DEBDSR] - Dispatch rejection already applied at the branch : Document 900 - Dispatch "
        "7 - Stock Code : TEA - Link Code : L1"))
        << SysVoz::logLines().join(u'\n').toStdString();
    // SOAP shares document 900 and dispatch 7 with TEA, yet its rejection is carried out: 50 less
    // 2 is 48.
    EXPECT_EQ(site.count(Role::Branch, "STKTxan", "StockCode = 'SOAP' AND LinkCode = 'X6'"), 1);
    EXPECT_EQ(branch("Onhand", "STKBalance", "StockCode = 'SOAP'"), "48");
}

INSTANTIATE_TEST_SUITE_P(Queues, DispatchRejectAgain, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "InOneQueue" : "InALaterQueue");
                         });

// A case is refused either for its dispatch number or for what arrange does to the databases, so
// each one has a single cause.
struct Refusal {
    const char* name;
    const char* dispatchNo;
    // Runs after SetUp() and before the trigger row is queued.
    void (*arrange)(TestSite&);
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// For the cases where the dispatch number is the cause. It lets the test call arrange without a
// check for null.
void nothing(TestSite&) {}
void noHeadOfficeLine(TestSite& s) { s.exec(Role::HQ, "DELETE FROM DEBBRDispDet"); }
// Takes away the branch's own dispatch header, so there is nothing the rejection could set back.
void noOwnDispatch(TestSite& s) { s.exec(Role::Branch, "DELETE FROM DEBDispHdr"); }
// The row stays but reading DispatchWH now gives an SQL error. That differs from a missing master
// row, which ends in status 5 after part of the work; a failed read must stop the rejection
// altogether.
void warehouseUnreadable(TestSite& s) {
    s.exec(Role::Branch, "ALTER TABLE STKMaster RENAME COLUMN DispatchWH TO DispatchWHGone");
}

// Each refusal ends "2" with the dispatcher's text and moves nothing.
class DispatchRejectRefusal : public DispatchReject,
                              public ::testing::WithParamInterface<Refusal> {};

TEST_P(DispatchRejectRefusal, RowFailsAndNothingChanges) {
    GetParam().arrange(site);
    const qint64 id = reject(GetParam().dispatchNo);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "ERROR - SysBRDispatch Not Processed");
    // The figures are those of SetUp(): no transaction, 10 on hand, 2 dispatched and the invoice
    // still O. A rejection that stopped halfway would change at least one of them.
    EXPECT_EQ(site.count(Role::Branch, "STKTxan"), 0);
    EXPECT_EQ(branch("Onhand", "STKBalance"), "10");
    EXPECT_EQ(branch("DispatchQty", "DEBDispDet"), "2");
    EXPECT_EQ(branch("Status", "DEBDispInv"), "O");
}

// The first three fail on the number, which must be whole: blank, a word and 7.5 are turned down.
// The other three send a good 7 and fail on the data.
const Refusal kRefusals[] = {
    {"BlankDispatchNo", "", &nothing},       {"WordDispatchNo", "seven", &nothing},
    {"FractionDispatchNo", "7.5", &nothing}, {"NoHeadOfficeLine", "7", &noHeadOfficeLine},
    {"NoOwnDispatch", "7", &noOwnDispatch},  {"WarehouseUnreadable", "7", &warehouseUnreadable},
};

INSTANTIATE_TEST_SUITE_P(Cases, DispatchRejectRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
