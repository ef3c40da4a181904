/*
 * Runs PURORD trigger rows and checks how one purchase order is replaced at the branch across the
 * tables listed by SysPurOrder. The fixture seeds an order on either side, run() queues the
 * trigger and works the queue, and the tests read the branch, the trigger's status and its
 * message. Covered are the full copy, the order of the deletes, the statuses that keep the
 * branch's order, missing source rows, and failures while reading or writing. In the refused cases
 * the branch must be the same before and after run().
 */
#include <QRegularExpression>

#include "creditors/PurchasingSite.h"
#include "creditors/SysPurOrder.h"
#include "support/SentCommands.h"

using namespace purtest;

namespace {

// Matches orderKey() with its default number, so the checks built on it don't see the rows of
// order 200.
const char* kOrder = "OrderNo = 100 AND Account = 'SUP01'";

// The order number is a parameter so that a second order can be seeded beside the one under test;
// Account and OrderNo are what run() sends.
Row orderKey(const QString& order = QStringLiteral("100")) {
    return {{"CO", "01"}, {"Branch", "002"}, {"Account", "SUP01"}, {"OrderNo", order}};
}
// Takes the map by value and fills it in: line(2) gives LineNo 2 and StockCode ITEM2. insert()
// replaces what is there, so a LineNo or StockCode passed in extra would be lost.
Row line(int n, Row extra = {}) {
    extra.insert("LineNo", QString::number(n));
    extra.insert("StockCode", QStringLiteral("ITEM%1").arg(n));
    return extra;
}

// Reads the list from SysPurOrder, so that snapshots and counts follow the tables the copy really
// handles.
QStringList orderTableNames() {
    QStringList names;
    for (const auto& t : SysPurOrder::orderTables()) names << t.name;
    return names;
}

class PurOrder : public ::testing::Test {
  protected:
    void add(Role r, const QString& table, const Row& values,
             const QString& order = QStringLiteral("100")) {
        site.insertRow(r, table, with(orderKey(order), values));
    }
    // An order with a row in each of its tables; the header's status as given.
    void addOrder(Role r, const QString& status, const QString& tag,
                  const QString& order = QStringLiteral("100")) {
        add(r, "PUROrdHdr", {{"Status", status}, {"Name", tag}}, order);
        add(r, "PUROrdDet", line(1, {{"Description1", tag}}), order);
        // These rows carry the order key and nothing else, which is enough to count them. Two of
        // them in one table are alike, a fact the failed insert test makes use of.
        for (const char* t : {"PUROrdHdrClaim", "PUROrdHdrDis", "PUROrdHdrRule", "PUROrdDetClaim",
                              "PUROrdDetDis", "PUROrdDetPrice", "PUROrdDetSizes"})
            add(r, t, {}, order);
        add(r, "PUROrdDiary", {{"Details", tag}}, order);
    }
    // The trigger names the order by Account and DocNo; the default suits the order that
    // addOrder() seeds.
    qint64 run(const QString& order = QStringLiteral("100")) {
        const qint64 id = site.addTrigger("PURORD", {{"Account", "SUP01"}, {"DocNo", order}});
        site.runQueue();
        return id;
    }
    TestSite site;
};

TEST_F(PurOrder, AnOpenOrderIsReplacedWholeAcrossItsTenTables) {
    addOrder(Role::Branch, "O", "Old");
    add(Role::Branch, "PUROrdDet", line(2));
    add(Role::Branch, "PUROrdDet", line(3));
    // Same supplier, other number: it would be lost if the deletes went by account alone.
    addOrder(Role::Branch, "O", "Other order", "200");

    // The values are picked to be hard to carry: an apostrophe in the name, a semicolon and a line
    // break in the notes, and a rate with six decimals. They have to arrive unchanged.
    add(Role::HQ, "PUROrdHdr",
        {{"Status", "O"},
         {"Name", "Acme's Wholesale"},
         {"OrderDate", "2026/12/01"},
         {"DeliveryTime", "10:30:00"},
         {"TotalExcl", "1234.5"},
         {"CCYRate", "0.062345"},
         {"DetailLines", "2"},
         {"Notes", "Deliver before noon;\r\nside gate"},
         {"DTODate", "2026/11/30"},
         {"DTOUser", "BUYER"},
         {"DTOMacID", "HQ-PC"}});
    add(Role::HQ, "PUROrdHdr", {{"Status", "O"}, {"Name", "Second header"}});
    add(Role::HQ, "PUROrdDet",
        line(1,
             {{"Quantity", "12"}, {"PriceExcl", "10.25"}, {"Units", "6"}, {"DTOUser", "BUYER"}}));
    add(Role::HQ, "PUROrdDet", line(2, {{"Quantity", "0.5"}, {"Period12", "3.75"}}));
    add(Role::HQ, "PUROrdHdrClaim", {{"ClaimCode", "C1"}, {"AmountExcl", "5.5"}, {"DealNo", "7"}});
    // Both claims are expected at the branch, unlike the second rule further down: this table may
    // hold several rows for an order.
    add(Role::HQ, "PUROrdHdrClaim", {{"ClaimCode", "C2"}});
    add(Role::HQ, "PUROrdHdrDis", {{"SequenceNo", "1"}, {"Discount", "2.5"}});
    add(Role::HQ, "PUROrdHdrRule", {{"OrderDays", "14"}, {"Supplier", "First rule"}});
    // Left behind by the copy, because the rule table gets one row per order.
    add(Role::HQ, "PUROrdHdrRule", {{"OrderDays", "28"}, {"Supplier", "Second rule"}});
    add(Role::HQ, "PUROrdDetClaim", line(1, {{"TotalAmountIncl", "11.5"}}));
    add(Role::HQ, "PUROrdDetDis", line(2, {{"FreeQuantity", "1"}, {"CCYDiscountExcl", "0.25"}}));
    add(Role::HQ, "PUROrdDetPrice", line(1, {{"PriceCode", "RET"}, {"Incl", "19.99"}}));
    add(Role::HQ, "PUROrdDetPrice", line(1, {{"PriceCode", "WHS"}, {"Incl", "15"}}));
    add(Role::HQ, "PUROrdDetSizes", line(2, {{"Seq", "1"}, {"SizeCode", "XL"}}));
    // Three entries at head office, of which the branch is to hold the first.
    for (const char* d : {"First entry", "Second entry", "Third entry"})
        add(Role::HQ, "PUROrdDiary", {{"Details", d}, {"EntryDate", "2026/12/02"}});

    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "Transaction Successful");

    // For these tables the whole set of rows must agree, in number and in content, as read in
    // RecID order on both sides.
    for (const char* t : {"PUROrdDet", "PUROrdHdrClaim", "PUROrdHdrDis", "PUROrdDetClaim",
                          "PUROrdDetDis", "PUROrdDetPrice", "PUROrdDetSizes"})
        expectSameRows(site, t, kOrder);
    // One header, rule and diary row per order: the first head office returns.
    expectSameRows(site, "PUROrdHdr", QString(kOrder) + " AND Name = 'Acme''s Wholesale'");
    expectSameRows(site, "PUROrdHdrRule", QString(kOrder) + " AND Supplier = 'First rule'");
    expectSameRows(site, "PUROrdDiary", QString(kOrder) + " AND Details = 'First entry'");
    // The comparisons above filter on the first row's text, so a second header, rule or diary row
    // would slip past them. Counting by the order key alone catches it.
    for (const char* t : {"PUROrdHdr", "PUROrdHdrRule", "PUROrdDiary"})
        EXPECT_EQ(site.count(Role::Branch, t, kOrder), 1) << t;
    // Stamps are head office's; numbers are written as numbers.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT DTOUser || ' ' || DTOMacID || ' ' || TotalExcl || ' ' || "
                          "CCYRate || ' ' || DetailLines FROM PUROrdHdr"
                          " WHERE OrderNo = 100"),
              "BUYER HQ-PC 1234.5 0.062345 2");
    // The branch's other order is left alone.
    for (const QString& t : orderTableNames())
        EXPECT_EQ(site.count(Role::Branch, t, "OrderNo = 200"), 1) << t.toStdString();
}

// The stray price row has the key of the order but no header beside it. The old rows are deleted
// only when the branch holds the header, so this one stays next to the newly copied price.
TEST_F(PurOrder, AnOrderTheBranchLacksIsAddedWithoutTouchingStrayRows) {
    add(Role::Branch, "PUROrdDetPrice", line(9, {{"PriceCode", "STRAY"}}));
    addOrder(Role::HQ, "O", "New");
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "PUROrdHdr", kOrder), 1);
    EXPECT_EQ(site.count(Role::Branch, "PUROrdDetPrice", "PriceCode = 'STRAY'"), 1);
}

// The branch's copy goes header first (by its record number), then the diary and the header's
// own tables, then the lines and theirs: the statements and SQLError.TXT read in that order.
TEST_F(PurOrder, TheBranchCopyIsDeletedHeaderDiaryAndHeaderTablesFirst) {
    addOrder(Role::Branch, "O", "Old");
    addOrder(Role::HQ, "O", "New");
    // Declared ahead of the hook that fills it by reference, so it is still alive when the hook is
    // destroyed.
    QStringList deleted;
    // The hook sees the SQL text sent during the run; it must stay in scope until the queue has
    // been worked.
    const testsupport::SentCommands sent(
        [&](const db::DbConnection& c, db::DbConnection::Command, const QString& sql) {
            // Other connections are passed over, so only what goes to the one named Vorelan is
            // recorded.
            if (c.name() != QLatin1String("Vorelan")) return;
            // Captures the table name. The blank after it means a DELETE is recorded only when
            // more text, such as its condition, follows the name.
            static const QRegularExpression re(QStringLiteral(R"(DELETE FROM (PUROrd\w*) )"));
            // One SQL text may hold several statements, so the matches are walked through and kept
            // in the order they are sent.
            for (auto it = re.globalMatch(sql); it.hasNext();) deleted << it.next().captured(1);
        });
    EXPECT_EQ(site.triggerStatus(run()), "9");
    EXPECT_EQ(deleted, QStringList({"PUROrdHdr", "PUROrdDiary", "PUROrdHdrRule", "PUROrdHdrClaim",
                                    "PUROrdHdrDis", "PUROrdDet", "PUROrdDetClaim", "PUROrdDetDis",
                                    "PUROrdDetPrice", "PUROrdDetSizes"}));
}

struct StatusCase {
    const char* name;
    const char* status;
    // True when the status must keep head office's order out.
    bool refused;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class PurOrderStatus : public PurOrder, public ::testing::WithParamInterface<StatusCase> {};

// Both sides hold the order, so the status of the branch's header decides the outcome; head
// office's is 'O' in every case.
TEST_P(PurOrderStatus, OnlyAClosedOrPartlyClosedOrderIsKept) {
    addOrder(Role::Branch, GetParam().status, "Branch copy");
    addOrder(Role::HQ, "O", "Head office copy");
    const QStringList before = snapshot(site, orderTableNames());
    const qint64 id = run();
    const QString name = site.scalar(Role::Branch, "SELECT Name FROM PUROrdHdr");
    if (GetParam().refused) {
        EXPECT_EQ(site.triggerStatus(id), "2");
        // The expected message ends in a blank, which is part of the comparison.
        EXPECT_EQ(site.triggerMessage(id), "Purchase Order has been Closed/Partial Closed ");
        EXPECT_EQ(snapshot(site, orderTableNames()), before);
        EXPECT_TRUE(
            logged("[PURORD] - Purchase order has been Closed/Partially Closed : SUP01 - 100"));
    } else {
        EXPECT_EQ(site.triggerStatus(id), "9");
        EXPECT_EQ(name, "Head office copy");
        // One diary row, not two: the branch's copy was replaced, not added to.
        EXPECT_EQ(site.count(Role::Branch, "PUROrdDiary"), 1);
    }
}

// The status is compared as it stands, without trimming or change of case. "C" and "P" refuse the
// order, whereas "c", "P " and an empty status let it be replaced.
INSTANTIATE_TEST_SUITE_P(PurOrder, PurOrderStatus,
                         ::testing::Values(StatusCase{"Closed", "C", true},
                                           StatusCase{"PartlyClosed", "P", true},
                                           StatusCase{"Open", "O", false},
                                           StatusCase{"LowerCaseClosed", "c", false},
                                           StatusCase{"PaddedPartlyClosed", "P ", false},
                                           StatusCase{"Blank", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two tables an order can't do without: its header and its lines. The expected message is
// given in full.
struct MissingCase {
    const char* name;
    const char* dropRowsOf;  // head office lacks the rows of this table
    const char* message;
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class PurOrderMissing : public PurOrder, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(PurOrderMissing, HeadOfficeLackingTheHeaderOrLinesChangesNothing) {
    addOrder(Role::Branch, "O", "Branch copy");
    addOrder(Role::HQ, "O", "Head office copy");
    // The other head office tables keep their rows, so the message can only be due to the one that
    // was emptied.
    site.exec(Role::HQ, QStringLiteral("DELETE FROM ") + GetParam().dropRowsOf);
    const QStringList before = snapshot(site, orderTableNames());
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), GetParam().message);
    EXPECT_EQ(snapshot(site, orderTableNames()), before);
    // The log uses one text for both cases, with supplier and order number; which table lacked
    // rows is told only by the trigger message.
    EXPECT_TRUE(logged("[PURORD] - Source Data not Found : SUP01 - 100"));
}

INSTANTIATE_TEST_SUITE_P(
    PurOrder, PurOrderMissing,
    ::testing::Values(
        MissingCase{"NoHeader", "PUROrdHdr",
                    "[SysPurOrd-puro_GetSourceData] : NO Source Order Header Record Found"},
        MissingCase{"NoLines", "PUROrdDet",
                    "[SysPurOrd-puro_GetSourceData] : NO Source Order Details Record Found"}),
    [](const auto& info) { return std::string(info.param.name); });

// A companion table head office cannot give fails the order; the branch keeps its copy whole.
TEST_F(PurOrder, ACompanionTableThatCannotBeReadFailsTheRow) {
    addOrder(Role::Branch, "O", "Branch copy");
    addOrder(Role::HQ, "O", "Head office copy");
    // The header and the lines can still be read, so the run gets past the checks on them and
    // fails at the price table. The branch must be untouched even then.
    site.exec(Role::HQ, "DROP TABLE PUROrdDetPrice");
    const QStringList before = snapshot(site, orderTableNames());
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "2");
    // The start names the step and the table; the rest is the database's own text and is not
    // compared.
    EXPECT_TRUE(site.triggerMessage(id).startsWith(
        "[SysPurOrd-puro_WriteDetPrices] SQL Error Reading PUROrdDetPrice : "))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(snapshot(site, orderTableNames()), before);
}

// The old order goes in the batch that brings the new one: a refused insert leaves it whole.
TEST_F(PurOrder, AFailedInsertLeavesTheBranchOrderAsItWas) {
    addOrder(Role::Branch, "O", "Branch copy");
    addOrder(Role::HQ, "O", "Head office copy");
    add(Role::HQ, "PUROrdDetSizes", {});  // twice the same size line
    // A unique index in SQLite lets NULLs repeat, so the two size rows clash only because the
    // branch gets set values for LineNo and Seq, which head office's rows leave out. The branch
    // has a single size row when the index is made.
    site.exec(Role::Branch,
              "CREATE UNIQUE INDEX OneSizeLine ON PUROrdDetSizes (CO, Branch, Account, OrderNo, "
              "LineNo, Seq)");
    const QStringList before = snapshot(site, orderTableNames());
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "2");
    // This error comes from executing the batch, not from reading head office: the source was
    // complete, and the rollback has to bring back the old order.
    EXPECT_TRUE(site.triggerMessage(id).startsWith("[SysVoz.sg_ExecSQL] Error Executing SQL."))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(snapshot(site, orderTableNames()), before);
}

}  // namespace
