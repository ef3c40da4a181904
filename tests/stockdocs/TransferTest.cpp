/*
 * Runs the transfer triggers against a test site with databases for head office, the branch and
 * the VPN side of both, and checks what they leave at the branch. A test puts its rows in place,
 * queues a trigger, lets the queue run, and reads back the trigger's status and message along with
 * the branch tables; status 9 stands for done and 2 for failed with a message. The hand-written
 * tests share one fixture, many of them also its transfer 42. One parameterised group adds the
 * order of the log lines, and another passes tables of cases to a shared check that rows with
 * neighbouring keys stay. Source rows must be in place before a trigger is queued, because the
 * queue is worked off in the same call.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "platform/db/DbField.h"
#include "support/BesideKey.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using testsupport::with;
using Values = QMap<QString, QString>;

namespace {

// Transfer documents at head office and at the branch, with the keys of the site's company and
// branch filled in.
class Transfers : public ::testing::Test {
  protected:
    // Taken by value, because the keys are added to it. The default in value() applies only where
    // the caller gave no CO or Branch, so a test can still place a row at branch 003, as the
    // acknowledgement's balances do.
    void row(Role r, const QString& table, Values v) {
        v.insert("CO", v.value("CO", "01"));
        v.insert("Branch", v.value("Branch", "002"));
        site.insertRow(r, table, v);
    }
    // Transfer 42 at head office: two lines (the second a virtual card), a size, two serials
    // and a bin.
    void transferIn() {
        // Status and Authuser are expected to change on the way: 3 arrives as 8 and BOSS arrives
        // empty. FromBranch and TotalExcl come over as they are.
        row(Role::HQ, "STKDocHdr",
            {{"TxTp", "STKIBI"},
             {"DocNo", "42"},
             {"Status", "3"},
             {"Authuser", "BOSS"},
             {"FromBranch", "003"},
             {"TotalExcl", "150.5"}});
        // RecvQty 4 differs from Quantity 5, which lets a test tell whether the branch took head
        // office's received quantity or the full one.
        row(Role::HQ, "STKDocDet",
            {{"TxTp", "STKIBI"},
             {"DocNo", "42"},
             {"LineNo", "1"},
             {"StockCode", "TEA"},
             {"Quantity", "5"},
             {"RecvQty", "4"},
             {"RebAmnt", "1.25"},
             {"Status", "3"}});
        // This line has no RecvQty, so a 2 in that column at the branch can only have come from
        // Quantity.
        row(Role::HQ, "STKDocDet",
            {{"TxTp", "STKIBI"},
             {"DocNo", "42"},
             {"LineNo", "2"},
             {"StockCode", "VC1"},
             {"LinkCode", "L1"},
             {"Quantity", "2"},
             {"Virtualcard", "Y"}});
        row(Role::HQ, "STKDocSizes",
            {{"TxTp", "STKIBI"}, {"DocNo", "42"}, {"LineNo", "1"}, {"SizeCode", "XL"}});
        row(Role::HQ, "STKDocSerials",
            {{"TxTp", "STKIBI"},
             {"DocNo", "42"},
             {"LineNo", "2"},
             {"StockCode", "VC1"},
             {"LinkCode", "L1"},
             {"Serialno", "S1"}});
        row(Role::HQ, "STKDocSerials",
            {{"TxTp", "STKIBI"},
             {"DocNo", "42"},
             {"LineNo", "2"},
             {"StockCode", "VC1"},
             {"LinkCode", "L1"},
             {"Serialno", "S2"}});
        row(Role::HQ, "STKDocBins",
            {{"TxTp", "STKIBI"}, {"DocNo", "42"}, {"LineNo", "1"}, {"Binloc", "A-01"}});
        // The pins stand in a database of their own, apart from the document. They name 42 as
        // their sale document under type STKIBO, not under the STKIBI of the document itself.
        site.exec(Role::HQVPN,
                  "INSERT INTO PinMaster (CO, Branch, StockCode, LinkCode, SerialNo, SaleTxTp, "
                  "SaleDocNo) VALUES ('01', '002', 'VC1', 'L1', 'S1', 'STKIBO', 42), ('01', "
                  "'002', 'VC1', 'L1', 'S2', 'STKIBO', 42)");
    }
    QStringList rows(Role r, const QString& sql) { return site.rows(r, sql); }
    // Queues one trigger and works the queue off before returning, so results can be checked
    // straight away. The id tells this trigger's status and message from those of earlier runs in
    // the same test. DocNo goes in last and replaces one given in the extra values.
    qint64 run(const QString& code, const QString& docNo, const Values& more = {}) {
        Values v = more;
        v.insert("DocNo", docNo);
        const qint64 id = site.addTrigger(code, v);
        site.runQueue();
        return id;
    }
    TestSite site;
};

TEST_F(Transfers, ATransferInLandsWholeWithItsSerialsAndPins) {
    transferIn();
    // The blanks around Y must not matter. With this parameter on, the received quantity becomes
    // the line's full quantity.
    site.exec(Role::Branch,
              "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) VALUES ('01', "
              "'002', 'STK', '232', ' Y ')");
    // S1 is held already, under another link code: it is updated, never recorded twice. A
    // serial that names this document already (S2, after the first pass) is left as it is.
    row(Role::Branch, "STKSerialMst",
        {{"StockCode", "VC1"}, {"LinkCode", "OLD"}, {"SerialNo", "S1"}, {"Status", "0"}});
    for (int pass = 0; pass < 2; ++pass) {  // a re-send replaces the branch copy
        const qint64 id = run("STKIBI", "42");
        // ASSERT leaves the test at the first pass that fails, since the checks below count on
        // both passes; the trigger's message says why it failed.
        ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    }
    EXPECT_EQ(rows(Role::Branch, "SELECT Status, Authuser, FromBranch, TotalExcl FROM STKDocHdr"),
              QStringList{"8||003|150.5"});
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT StockCode, Quantity, RecvQty, Status FROM STKDocDet ORDER BY LineNo"),
              (QStringList{"TEA|5|5|3", "VC1|2|2|"}));
    // These are head office's own counts. If the second pass added to the first instead of
    // replacing it, they would be 2, 4 and 2.
    EXPECT_EQ(site.count(Role::Branch, "STKDocSizes"), 1);
    EXPECT_EQ(site.count(Role::Branch, "STKDocSerials"), 2);
    EXPECT_EQ(site.count(Role::Branch, "STKDocBins"), 1);
    // S1 keeps its link code OLD, turns from 0 to 9 and carries the machine name. S2 was inserted
    // with 0 and the MAC address; that it still has them after the second pass shows it was left
    // alone, since a takeover would have made it 9.
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT SerialNo, LinkCode, Status, DEBDocNo, DEBDocLineNo, DTOMacID FROM "
                   "STKSerialMst ORDER BY SerialNo"),
              (QStringList{"S1|OLD|9|42|2|" + SysVoz::sMachineName,
                           "S2|L1|0|42|2|" + SysVoz::sMacAddress}));
    // The pins went over twice as well and still stand once each.
    EXPECT_EQ(site.count(Role::BranchVPN, "PinMaster"), 2);
}

// A serial that this transfer recorded already, since sold, stays as it is when the transfer
// comes again under its number written otherwise; a serial of another transfer is taken over.
TEST_F(Transfers, ASerialOfTheSameTransferStaysHoweverItsNumberIsWritten) {
    // Each case pairs the number as the serial's row has it with the number as the trigger has it.
    // 42 and 042, or 0042 and 42, must count as equal; comparing them as text would take the
    // serial over and lose its status.
    struct Case {
        const char* name;
        const char* serialDocNo;
        const char* triggerDocNo;
        const char* serial;  // Status|DEBDocNo afterwards
        bool kept;           // its date too
    } cases[] = {
        {"SameWriting", "42", "42", "S|42", true},
        {"LeadingZeroInTheRow", "42", "042", "S|42", true},
        {"LeadingZeroInTheSerial", "0042", "42", "S|0042", true},
        {"AnotherTransfer", "41", "42", "9|42", false},
    };
    transferIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the serial master is emptied between cases, so each starts with the one row below.
        // The document copied by the case before stays and is replaced by the next run.
        site.exec(Role::Branch, "DELETE FROM STKSerialMst");
        // DOCTxTp and DEBDocNo name the document that recorded the serial. Status S is neither the
        // 0 of a new serial nor the 9 of one taken over, so it shows whether the row was touched.
        row(Role::Branch, "STKSerialMst",
            {{"StockCode", "VC1"},
             {"LinkCode", "L1"},
             {"SerialNo", "S1"},
             {"Status", "S"},
             {"DOCTxTp", "STKIBI"},
             {"DEBDocNo", c.serialDocNo},
             {"DEBDocDate", "2026/01/05"}});
        const qint64 id = run("STKIBI", c.triggerDocNo);
        ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
        // In the third case S|0042 also shows that the number in a kept row is not rewritten as
        // 42.
        EXPECT_EQ(rows(Role::Branch,
                       "SELECT Status, DEBDocNo FROM STKSerialMst WHERE SerialNo "
                       "= 'S1'"),
                  QStringList{c.serial});
        // The row matches only while it has its old date. A takeover changes the date, so the
        // count drops to 0 for the serial of transfer 41.
        EXPECT_EQ(site.count(Role::Branch, "STKSerialMst", "DEBDocDate = '2026/01/05'"),
                  c.kept ? 1 : 0);
    }
}

TEST_F(Transfers, ReceivedQuantitiesStayHeadOfficesUnlessTheParameterSaysY) {
    transferIn();
    // A small y does not count as Y: case matters here, although blanks around the letter do not.
    site.exec(Role::Branch,
              "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) VALUES ('01', "
              "'002', 'STK', '232', 'y')");
    run("STKIBI", "42");
    EXPECT_EQ(rows(Role::Branch, "SELECT RecvQty FROM STKDocDet WHERE LineNo = 1"),
              QStringList{"4"});
    // The new serial is recorded the same way without the parameter: status 0 and the MAC address.
    EXPECT_EQ(rows(Role::Branch, "SELECT Status, DTOMacID FROM STKSerialMst WHERE SerialNo = 'S2'"),
              QStringList{"0|" + SysVoz::sMacAddress});
}

TEST_F(Transfers, ADocumentNumberThatIsNotWholeChangesNothing) {
    transferIn();
    // 42A begins with the number of a document that head office does have. A conversion that
    // stopped at the letter would copy transfer 42 instead of refusing the row, and the header
    // count below would be 1.
    const qint64 id = run("STKIBI", "42A");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "[STKIBI] - Document Number is not a whole number: 42A");
    EXPECT_EQ(site.count(Role::Branch, "STKDocHdr"), 0);
}

TEST_F(Transfers, AnUnreachablePinDatabaseFailsTheRowAndKeepsTheDocument) {
    transferIn();
    // The host is a static that outlives this test, so its value is kept and put back. The checks
    // in between use EXPECT because a failing ASSERT would leave the test before the host is
    // restored and upset the tests after it.
    const QString host = SysVoz::sRemVPNHost;
    SysVoz::sRemVPNHost = "no/such/folder";
    qint64 id = run("STKIBI", "42");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(
        "Error Connecting to HQ VPN Database : [no/such/folder]"))
        << site.triggerMessage(id).toStdString();
    // The document is kept although the trigger failed: both lines are at the branch and only the
    // pins are missing.
    EXPECT_EQ(site.count(Role::Branch, "STKDocDet"), 2);
    EXPECT_EQ(site.count(Role::BranchVPN, "PinMaster"), 0);
    SysVoz::sRemVPNHost = host;
    // A second trigger makes up for the first. It meets the document already stored and must
    // replace it without failing, then bring the pins.
    id = run("STKIBI", "42");
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::BranchVPN, "PinMaster"), 2);
}

// The document and its serial numbers are one batch: a refused serial keeps the branch as it was.
TEST_F(Transfers, ARefusedSerialKeepsTheBranchsEarlierDocument) {
    transferIn();
    // Head office's transfer gives no Reference, so the text old tells that the branch's own
    // header is the one standing there.
    row(Role::Branch, "STKDocHdr", {{"TxTp", "STKIBI"}, {"DocNo", "42"}, {"Reference", "old"}});
    // RAISE(ABORT) in SQLite undoes the failing statement alone. The old header can therefore only
    // be there afterwards if the handler rolls back the whole batch. Neither serial is known to
    // the branch yet, so an insert is sure to be tried.
    site.exec(Role::Branch,
              "CREATE TRIGGER refuse BEFORE INSERT ON STKSerialMst BEGIN SELECT RAISE(ABORT, "
              "'refused'); END");
    const qint64 id = run("STKIBI", "42");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(rows(Role::Branch, "SELECT Reference FROM STKDocHdr"), QStringList{"old"});
    // The branch had a header but no lines, so a line found here would be left over from the
    // failed copy.
    EXPECT_EQ(site.count(Role::Branch, "STKDocDet"), 0);
}

TEST_F(Transfers, RebateFixOnlyRefreshesTheLinesRebates) {
    transferIn();
    // RebAmnt 0 and Quantity 9 both differ from head office's 1.25 and 5, so the result shows
    // which of the two was taken over.
    row(Role::Branch, "STKDocDet",
        {{"TxTp", "STKIBI"},
         {"DocNo", "42"},
         {"StockCode", "TEA"},
         {"RebAmnt", "0"},
         {"Quantity", "9"}});
    // Text1 turns the same trigger code into a repair of the rebates, without the copy of the
    // document and its serials.
    const qint64 id = run("STKIBI", "42", {{"Text1", "REBATEFIX"}});
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(rows(Role::Branch, "SELECT StockCode, RebAmnt, Quantity FROM STKDocDet"),
              QStringList{"TEA|1.25|9"});
    EXPECT_EQ(site.count(Role::Branch, "STKDocHdr"), 0);
    EXPECT_EQ(site.count(Role::Branch, "STKSerialMst"), 0);
}

TEST_F(Transfers, AnAcknowledgementTakesTheSummedQuantitiesOffInTransit) {
    // The trigger's code is STKIBA, but the document it acknowledges is stored as STKIBO. Its
    // FromWH decides which warehouse's balance is reduced.
    row(Role::Branch, "STKDocHdr", {{"TxTp", "STKIBO"}, {"DocNo", "7"}, {"FromWH", "W1"}});
    // Two lines of one item must both count: 10 - (2 + 3) = 5. If only one of them were applied,
    // the balance would be 8 or 7.
    for (const char* qty : {"2", "3"})
        row(Role::Branch, "STKDocDet",
            {{"TxTp", "STKIBO"}, {"DocNo", "7"}, {"StockCode", "TEA"}, {"LinkQty", qty}});
    // The balance the document came from, and those of another warehouse, item and branch.
    const struct {
        const char *branch, *code, *wh;
    } balances[] = {
        {"002", "TEA", "W1"}, {"002", "TEA", "W2"}, {"002", "COFFEE", "W1"}, {"003", "TEA", "W1"}};
    // Each of the last three balances differs from the first in a single key: warehouse, item or
    // branch. A condition missing from the update would show as a change in one of them.
    for (const auto& b : balances)
        row(Role::Branch, "STKBalance",
            {{"Branch", b.branch}, {"StockCode", b.code}, {"WH", b.wh}, {"Intransit", "10"}});
    const qint64 id = run("STKIBA", "7");
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT Branch, StockCode, WH, Intransit FROM STKBalance ORDER "
                   "BY Branch, StockCode, WH"),
              (QStringList{"002|COFFEE|W1|10", "002|TEA|W1|5", "002|TEA|W2|10", "003|TEA|W1|10"}));
}

TEST_F(Transfers, AReceivedTransferDocumentIsMarkedDone) {
    // Here too the codes differ: STKIBB marks a document that is stored as STKIBC.
    row(Role::Branch, "STKDocHdr", {{"TxTp", "STKIBC"}, {"DocNo", "8"}, {"Status", "2"}});
    row(Role::Branch, "STKDocDet", {{"TxTp", "STKIBC"}, {"DocNo", "8"}, {"Status", "2"}});
    qint64 id = run("STKIBB", "8");
    EXPECT_EQ(site.triggerStatus(id), "9");
    // UNION ALL keeps equal rows. A plain UNION would fold the 9 of the header and the 9 of the
    // line into one.
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT Status FROM STKDocHdr UNION ALL SELECT Status FROM "
                   "STKDocDet"),
              (QStringList{"9", "9"}));
    id = run("STKIBA", "8");  // the number exists only as a transfer document
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "[STKIBA] - Document Header NOT FOUND: 8");
}

TEST_F(Transfers, ATransferDocumentIsReplacedWhole) {
    // Head office's status 9 must not come along: header and lines are both expected to arrive
    // with 2.
    row(Role::HQ, "STKDocHdr", {{"TxTp", "STKIBC"}, {"DocNo", "9"}, {"Status", "9"}});
    for (const char* code : {"TEA", "COFFEE"})
        row(Role::HQ, "STKDocDet",
            {{"TxTp", "STKIBC"}, {"DocNo", "9"}, {"StockCode", code}, {"Status", "9"}});
    row(Role::Branch, "STKDocHdr", {{"TxTp", "STKIBC"}, {"DocNo", "9"}});
    // None of the three old codes is among the new lines, so a line left behind would show in the
    // list.
    for (const char* code : {"A", "B", "C"})
        row(Role::Branch, "STKDocDet", {{"TxTp", "STKIBC"}, {"DocNo", "9"}, {"StockCode", code}});
    // Sizes are cleared for the item the trigger names, not for the whole document. TEA's row goes
    // and B's stays, even though B's line is replaced.
    row(Role::Branch, "STKDocSizes", {{"TxTp", "STKIBC"}, {"DocNo", "9"}, {"StockCode", "TEA"}});
    row(Role::Branch, "STKDocSizes", {{"TxTp", "STKIBC"}, {"DocNo", "9"}, {"StockCode", "B"}});
    qint64 id = run("STKIBC", "9", {{"StockCode", "TEA"}});
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(rows(Role::Branch, "SELECT TxTp, Status FROM STKDocHdr"), QStringList{"STKIBC|2"});
    // Ordering by RecID checks that the lines keep the order in which they were put in at head
    // office.
    EXPECT_EQ(rows(Role::Branch, "SELECT StockCode, Status FROM STKDocDet ORDER BY RecID"),
              (QStringList{"TEA|2", "COFFEE|2"}));
    EXPECT_EQ(rows(Role::Branch, "SELECT StockCode FROM STKDocSizes"), QStringList{"B"});

    // The code goes into the keys as queued, blanks included: head office's document is not
    // found under it and the branch keeps its copy.
    id = run(" STKIBC ", "9", {{"StockCode", "TEA"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "[ STKIBC ] - Document Header NOT FOUND: 9");
    EXPECT_EQ(rows(Role::Branch, "SELECT StockCode FROM STKDocDet ORDER BY RecID"),
              (QStringList{"TEA", "COFFEE"}));
}

// The steps of a document copy in the log, in the order they run, and a branch that cannot be
// read: nothing changes there.
struct PaperCase {
    const char* name;
    const char* code;
    const char* hdrTable;
    const char* detTable;
    // The number's column depends on the table, DocNo or IBRReqno, while the trigger carries the
    // number as DocNo for both.
    const char* numberColumn;
    // The expected log lines from the bracketed code onwards, without what the log writes in
    // front.
    QStringList steps;
};

// GoogleTest finds this function through the argument's type and prints the case's name; without
// it the struct would be shown as raw bytes.
void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter alone. Transfers is a ::testing::Test already, and
// TestWithParam would bring in a second one.
class PaperSteps : public Transfers, public ::testing::WithParamInterface<PaperCase> {};

TEST_P(PaperSteps, AreLoggedInOrderAndAnUnreadableBranchCopyStopsTheRow) {
    const PaperCase& c = GetParam();
    row(Role::HQ, c.hdrTable, {{"TxTp", c.code}, {c.numberColumn, "7"}});
    row(Role::HQ, c.detTable, {{"TxTp", c.code}, {c.numberColumn, "7"}, {"StockCode", "TEA"}});
    // The log is shared and may hold lines from earlier tests, so only those written after this
    // point are looked at.
    const qsizetype before = SysVoz::logLines().size();
    qint64 id = run(c.code, "7");
    EXPECT_EQ(site.triggerStatus(id), "9");
    QStringList steps;
    for (qsizetype i = before; i < SysVoz::logLines().size(); ++i) {
        const QString& line = SysVoz::logLines()[i];
        // Finds where the message starts. In "x] [STKIBC] Reading" the pattern is at 1, and
        // skipping two characters lands on the second opening bracket. Lines without the pattern,
        // or with another code after it, are passed over.
        const qsizetype at = line.indexOf(QStringLiteral("] ["));
        if (at >= 0 && line.mid(at + 2).startsWith(u'[' + QString(c.code) + u']'))
            steps << line.mid(at + 2);
    }
    // The lists are compared whole, so a missing, extra or swapped step fails.
    EXPECT_EQ(steps, c.steps);

    // With the header table gone the branch copy cannot be read. The detail table is left in
    // place, so the line from the first run can show whether anything was deleted before the error
    // was noticed.
    site.exec(Role::Branch, QStringLiteral("DROP TABLE ") + c.hdrTable);
    id = run(c.code, "7");
    EXPECT_EQ(site.triggerStatus(id), "2");
    // Only the start is compared, up to the carriage return after the table's name; the wording of
    // the database error is left open.
    EXPECT_TRUE(site.triggerMessage(id).startsWith(QStringLiteral("SQL Error Reading : ") +
                                                   c.hdrTable + u'\r'))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(rows(Role::Branch, QStringLiteral("SELECT StockCode FROM ") + c.detTable),
              QStringList{"TEA"});
}

// A request logs no Creating steps, so it has three entries where the transfer document has five.
// The lambda's names become part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, PaperSteps,
                         ::testing::Values(PaperCase{"TransferDocument",
                                                     "STKIBC",
                                                     "STKDocHdr",
                                                     "STKDocDet",
                                                     "DocNo",
                                                     {"[STKIBC] Reading Source Document",
                                                      "[STKIBC] Searching for Target Document",
                                                      "[STKIBC] Creating STKDocHdr",
                                                      "[STKIBC] Creating STKDocDet",
                                                      "[STKIBC] - Transaction Successful"}},
                                           PaperCase{"TransferRequest",
                                                     "STKIRI",
                                                     "STKIBTReqHdr",
                                                     "STKIBTReqDetl",
                                                     "IBRReqno",
                                                     {"[STKIRI] Reading Source Document",
                                                      "[STKIRI] Searching for Target Document",
                                                      "[STKIRI] - Transaction Successful"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transfers, ARequestIsReplacedWholeAndAHeaderWithoutLinesChangesNothing) {
    // A request's own values come over unchanged, O and HQUSER included, whereas a transfer
    // document's status is set to 2.
    row(Role::HQ, "STKIBTReqHdr",
        {{"TxTp", "STKIRI"}, {"IBRReqno", "5"}, {"Status", "O"}, {"DTOUser", "HQUSER"}});
    row(Role::HQ, "STKIBTReqDetl", {{"TxTp", "STKIRI"}, {"IBRReqno", "5"}, {"StockCode", "TEA"}});
    row(Role::Branch, "STKIBTReqHdr", {{"TxTp", "STKIRI"}, {"IBRReqno", "5"}});
    row(Role::Branch, "STKIBTReqDetl", {{"TxTp", "STKIRI"}, {"IBRReqno", "5"}, {"StockCode", "X"}});
    qint64 id = run("STKIRI", "5");
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(rows(Role::Branch, "SELECT Status, DTOUser FROM STKIBTReqHdr"),
              QStringList{"O|HQUSER"});
    EXPECT_EQ(rows(Role::Branch, "SELECT StockCode FROM STKIBTReqDetl"), QStringList{"TEA"});
    // The header stays at head office, so the second run can only fail for want of lines. That has
    // to be noticed before the branch's copy is cleared: TEA from the first run must still stand.
    site.exec(Role::HQ, "DELETE FROM STKIBTReqDetl");
    id = run("STKIRI", "5");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "[STKIRI] - NO Document Details FOUND: 5");
    EXPECT_EQ(rows(Role::Branch, "SELECT StockCode FROM STKIBTReqDetl"), QStringList{"TEA"});
}

// Each handler of the transfers keeps to the rows its keys name: beside every row of the
// document at both ends stands one of another document number and one of another type (and at
// the branch, for the statements that name them, another stock code, link code, warehouse or
// serial number), each as it was after the pass. Documents have two lines; what a handler does
// line by line shows on both.
class TransferKeys : public ::testing::TestWithParam<testsupport::KeyedDocument> {
  protected:
    TestSite site;
};

// A case gives for each table head office's rows, the branch's rows before the run, the
// neighbours' keys, the columns read back, the filter and the values expected.
TEST_P(TransferKeys, RowsBesideTheKeysStay) { checkKeyedDocument(site, GetParam()); }

// Unlike row(), this overwrites a CO or Branch passed in, so these rows stand at company 01 and
// branch 002 whatever the caller gives.
Values at(Values v) {
    v.insert("CO", "01");
    v.insert("Branch", "002");
    return v;
}

// The document and its line, size, serial and bin rows, of one type and number.
Values docRow(const char* txTp, const char* docNo, Values v = {}) {
    // Type and number replace those in the extra values, and at() then adds company and branch.
    v.insert("TxTp", txTp);
    v.insert("DocNo", docNo);
    return at(v);
}
Values line(const char* txTp, const char* docNo, const char* lineNo, const char* code,
            Values v = {}) {
    // Builds on docRow(), so that a line, size, serial or bin row carries the document's key as
    // well as its own line number and item.
    v.insert("LineNo", lineNo);
    v.insert("StockCode", code);
    return docRow(txTp, docNo, v);
}

// The type ends in the digit 0, not the letter O, so it also differs from STKIBO. Number 41
// differs from the 42, 9, 7 and 8 of the cases that use these keys.
const Values kDocKeys = {{"TxTp", "STKIB0"}, {"DocNo", "41"}};

INSTANTIATE_TEST_SUITE_P(
    Handlers, TransferKeys,
    ::testing::Values(
        testsupport::KeyedDocument{
            "TransferIn",
            "STKIBI",
            {{"DocNo", "42"}},
            {{"STKDocHdr",
              {docRow("STKIBI", "42", {{"Reference", "HQ"}})},
              {docRow("STKIBI", "42", {{"Reference", "BR"}})},
              kDocKeys,
              "Reference",
              "TxTp = 'STKIBI' AND DocNo = 42",
              {"HQ"}},
             {"STKDocDet",
              {line("STKIBI", "42", "1", "TEA"), line("STKIBI", "42", "2", "COFFEE")},
              {line("STKIBI", "42", "1", "OLD"), line("STKIBI", "42", "3", "GONE")},
              kDocKeys,
              "LineNo, StockCode",
              "TxTp = 'STKIBI' AND DocNo = 42",
              {"1|TEA", "2|COFFEE"}},
             {"STKDocSizes",
              {line("STKIBI", "42", "1", "TEA", {{"SizeCode", "S"}}),
               line("STKIBI", "42", "2", "COFFEE", {{"SizeCode", "L"}})},
              {line("STKIBI", "42", "1", "OLD", {{"SizeCode", "X"}})},
              kDocKeys,
              "SizeCode",
              "TxTp = 'STKIBI' AND DocNo = 42",
              {"S", "L"}},
             {"STKDocSerials",
              {line("STKIBI", "42", "1", "TEA", {{"Serialno", "S1"}}),
               line("STKIBI", "42", "2", "COFFEE", {{"Serialno", "S2"}})},
              {line("STKIBI", "42", "1", "OLD", {{"Serialno", "S0"}})},
              kDocKeys,
              "Serialno",
              "TxTp = 'STKIBI' AND DocNo = 42",
              {"S1", "S2"}},
             {"STKDocBins",
              {line("STKIBI", "42", "1", "TEA", {{"Binloc", "A-01"}}),
               line("STKIBI", "42", "2", "COFFEE", {{"Binloc", "A-02"}})},
              {line("STKIBI", "42", "1", "OLD", {{"Binloc", "Z-99"}})},
              kDocKeys,
              "Binloc",
              "TxTp = 'STKIBI' AND DocNo = 42",
              {"A-01", "A-02"}},
             // S1 the branch holds already under TEA: taken over; S2 is new. Beside S1 the
             // same serial under another stock code, another serial under TEA.
             {"STKSerialMst",
              {},
              {at({{"StockCode", "TEA"},
                   {"SerialNo", "S1"},
                   {"Status", "0"},
                   {"DEBDocNo", "41"},
                   {"DOCTxTp", "STKIBI"}})},
              {{"StockCode", ""}, {"SerialNo", ""}},
              "SerialNo, Status, DEBDocNo, DEBDocLineNo",
              "StockCode IN ('TEA', 'COFFEE') AND SerialNo IN ('S1', 'S2')",
              {"S1|9|42|1", "S2|0|42|2"}}}},
        testsupport::KeyedDocument{
            "RebateFix",
            "STKIBI",
            {{"DocNo", "42"}, {"Text1", "REBATEFIX"}},
            {{"STKDocHdr",
              {docRow("STKIBI", "42")},
              {},
              kDocKeys,
              "DocNo",
              "TxTp = 'STKIBI' AND DocNo = 42",
              {}},
             {"STKDocDet",
              {line("STKIBI", "42", "1", "TEA",
                    {{"LinkCode", "L1"}, {"RebAmnt", "1.25"}, {"Rebavgamnt", "1.5"}}),
               line("STKIBI", "42", "2", "COFFEE",
                    {{"LinkCode", "L2"}, {"RebAmnt", "2.25"}, {"Rebavgamnt", "2.5"}})},
              {line("STKIBI", "42", "1", "TEA", {{"LinkCode", "L1"}, {"Quantity", "9"}}),
               line("STKIBI", "42", "2", "COFFEE", {{"LinkCode", "L2"}, {"Quantity", "8"}})},
              kDocKeys,
              "StockCode, RebAmnt, Rebavgamnt, Quantity",
              "TxTp = 'STKIBI' AND DocNo = 42 AND StockCode IN ('TEA', 'COFFEE') AND "
              "LinkCode IN ('L1', 'L2')",
              {"TEA|1.25|1.5|9", "COFFEE|2.25|2.5|8"},
              {{"StockCode", ""}, {"LinkCode", ""}}}}},
        testsupport::KeyedDocument{
            "TransferDocument",
            "STKIBC",
            {{"DocNo", "9"}, {"StockCode", "TEA"}, {"LinkCode", "L1"}},
            {{"STKDocHdr",
              {docRow("STKIBC", "9", {{"Reference", "HQ"}})},
              {docRow("STKIBC", "9", {{"Reference", "BR"}})},
              kDocKeys,
              "Reference, Status",
              "TxTp = 'STKIBC' AND DocNo = 9",
              {"HQ|2"}},
             {"STKDocDet",
              {line("STKIBC", "9", "1", "TEA"), line("STKIBC", "9", "2", "COFFEE")},
              {line("STKIBC", "9", "1", "OLD"), line("STKIBC", "9", "3", "GONE")},
              kDocKeys,
              "StockCode, Status",
              "TxTp = 'STKIBC' AND DocNo = 9",
              {"TEA|2", "COFFEE|2"}},
             // The item's sizes, serials and bins go; another item's stay.
             {"STKDocSizes",
              {},
              {line("STKIBC", "9", "1", "TEA", {{"LinkCode", "L1"}})},
              with(kDocKeys, {{"StockCode", ""}, {"LinkCode", ""}}),
              "StockCode",
              "TxTp = 'STKIBC' AND DocNo = 9 AND StockCode = 'TEA' AND LinkCode = 'L1'",
              {}},
             {"STKDocSerials",
              {},
              {line("STKIBC", "9", "1", "TEA", {{"LinkCode", "L1"}})},
              with(kDocKeys, {{"StockCode", ""}, {"LinkCode", ""}}),
              "StockCode",
              "TxTp = 'STKIBC' AND DocNo = 9 AND StockCode = 'TEA' AND LinkCode = 'L1'",
              {}},
             {"STKDocBins",
              {},
              {line("STKIBC", "9", "1", "TEA", {{"LinkCode", "L1"}})},
              with(kDocKeys, {{"StockCode", ""}, {"LinkCode", ""}}),
              "StockCode",
              "TxTp = 'STKIBC' AND DocNo = 9 AND StockCode = 'TEA' AND LinkCode = 'L1'",
              {}}}},
        testsupport::KeyedDocument{
            "TransferRequest",
            "STKIRI",
            {{"DocNo", "5"}},
            {{"STKIBTReqHdr",
              {at({{"TxTp", "STKIRI"}, {"IBRReqno", "5"}, {"Status", "HQ"}})},
              {at({{"TxTp", "STKIRI"}, {"IBRReqno", "5"}, {"Status", "BR"}})},
              {{"TxTp", "STKIR0"}, {"IBRReqno", "4"}},
              "Status",
              "TxTp = 'STKIRI' AND IBRReqno = 5",
              {"HQ"}},
             {"STKIBTReqDetl",
              {at({{"TxTp", "STKIRI"}, {"IBRReqno", "5"}, {"StockCode", "TEA"}}),
               at({{"TxTp", "STKIRI"}, {"IBRReqno", "5"}, {"StockCode", "COFFEE"}})},
              {at({{"TxTp", "STKIRI"}, {"IBRReqno", "5"}, {"StockCode", "GONE"}})},
              {{"TxTp", "STKIR0"}, {"IBRReqno", "4"}},
              "StockCode",
              "TxTp = 'STKIRI' AND IBRReqno = 5",
              {"TEA", "COFFEE"}}}},
        // Each line's quantity comes off its item's balance at the warehouse the goods left.
        testsupport::KeyedDocument{
            "Acknowledgement",
            "STKIBA",
            {{"DocNo", "7"}},
            {{"STKDocHdr",
              {},
              {docRow("STKIBO", "7", {{"FromWH", "W1"}})},
              kDocKeys,
              "FromWH",
              "TxTp = 'STKIBO' AND DocNo = 7",
              {"W1"}},
             {"STKDocDet",
              {},
              {line("STKIBO", "7", "1", "TEA", {{"LinkQty", "2"}}),
               line("STKIBO", "7", "2", "COFFEE", {{"LinkQty", "3"}})},
              kDocKeys,
              "LinkQty",
              "TxTp = 'STKIBO' AND DocNo = 7",
              {"2", "3"}},
             {"STKBalance",
              {},
              {at({{"StockCode", "TEA"}, {"WH", "W1"}, {"Intransit", "10"}}),
               at({{"StockCode", "COFFEE"}, {"WH", "W1"}, {"Intransit", "20"}})},
              {{"StockCode", ""}, {"WH", "W0"}},
              "StockCode, Intransit",
              "StockCode IN ('TEA', 'COFFEE') AND WH = 'W1'",
              {"TEA|8", "COFFEE|17"}}}},
        testsupport::KeyedDocument{"Received",
                                   "STKIBB",
                                   {{"DocNo", "8"}},
                                   {{"STKDocHdr",
                                     {},
                                     {docRow("STKIBC", "8", {{"Status", "2"}})},
                                     kDocKeys,
                                     "Status",
                                     "TxTp = 'STKIBC' AND DocNo = 8",
                                     {"9"}},
                                    {"STKDocDet",
                                     {},
                                     {line("STKIBC", "8", "1", "TEA", {{"Status", "2"}}),
                                      line("STKIBC", "8", "2", "COFFEE", {{"Status", "2"}})},
                                     kDocKeys,
                                     "Status",
                                     "TxTp = 'STKIBC' AND DocNo = 8",
                                     {"9", "9"}}}}),
    testsupport::documentName);

}  // namespace
