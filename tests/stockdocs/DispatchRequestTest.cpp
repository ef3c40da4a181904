/*
 * Queues head-office requests that ask branch 002 to dispatch items of an invoice sold by branch
 * 001, and checks what the run writes at the branch. SetUp() fills only the head-office database,
 * so what a test finds at the branch was written by the run or put there by that test. A test
 * calls request() for each item, then runQueue(), then compares the rows. The refusal cases spoil
 * one input or table first and expect the branch to stay empty.
 */
#include <gtest/gtest.h>

#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using Values = QMap<QString, QString>;

namespace {

// The refusals share this one text whatever their cause, so the tests tell them apart by their
// arrangement and not by the message.
const char* const kFailText = "ERROR - SysBRDispatch Not Processed";

// Invoice 900 sold by branch 001 for debtor D1; head office asks branch 002 to dispatch its
// items under dispatch number 7.
class DispatchRequest : public ::testing::Test {
  protected:
    // The request header and the invoice name different users, HQUSER and TILL1, which shows later
    // which of the two rows a branch row was copied from.
    void SetUp() override {
        site.insertRow(Role::HQ, "DEBBRDispHdr",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"DocNo", "900"},
                        {"Account", "D1"},
                        {"DispatchNo", "7"},
                        {"FromBranch", "001"},
                        {"DTOUser", "HQUSER"}});
        site.insertRow(Role::HQ, "DocHeader",
                       {{"CO", "01"},
                        {"Branch", "001"},
                        {"SourceBranch", "001"},
                        {"TxTp", "INV"},
                        {"DocNo", "900"},
                        {"Account", "D1"},
                        {"Name", "Mrs Brown"},
                        {"Telephone", "555-1234"},
                        {"TranDate", "2026/12/01"},
                        {"TotalIncl", "115.5"},
                        {"DTOUser", "TILL1"}});
        // Two items on one invoice, so that a pair of requests can show the invoice header being
        // copied once and the lines one by one.
        for (const char* item : {"TEA", "COFFEE"}) {
            hqLine(item, "4");
            site.insertRow(Role::HQ, "DocDetails",
                           {{"CO", "01"},
                            {"Branch", "001"},
                            {"SourceBranch", "001"},
                            {"TxTp", "INV"},
                            {"DocNo", "900"},
                            {"StockCode", item},
                            {"LinkCode", "L1"},
                            {"Quantity", "4"},
                            {"Price", "12.5"},
                            {"LineNo", "1"}});
        }
    }
    // The DispatchBalance of 99 must not reach the branch. Its copy of the line is expected to
    // start afresh, with nothing dispatched and a balance of 4.
    void hqLine(const char* item, const char* dispatchQty) {
        site.insertRow(Role::HQ, "DEBBRDispDet",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"DocNo", "900"},
                        {"DispatchNo", "7"},
                        {"StockCode", item},
                        {"LinkCode", "L1"},
                        {"Quantity", "4"},
                        {"DispatchQty", dispatchQty},
                        {"DispatchBalance", "99"}});
    }
    // Description1 is the branch that sold and SubAccount the one asked to dispatch. The quantity
    // goes as text in Text2, so a test can send something that is no number. Nothing is carried
    // out before runQueue().
    qint64 request(const char* item, const char* qty) {
        return site.addTrigger("DEBDSP", {{"StockCode", item},
                                          {"LinkCode", "L1"},
                                          {"Description1", "001"},
                                          {"SubAccount", "002"},
                                          {"Account", "D1"},
                                          {"DocNo", "900"},
                                          {"Text1", "7"},
                                          {"Text2", qty}});
    }
    QString branch(const QString& sql) { return site.scalar(Role::Branch, sql); }
    // Nothing of the request has reached the branch.
    void expectNothingWritten() {
        // Covers the invoice copy, the awaiting row and the request itself, so a request undone
        // only in part is noticed.
        for (const char* t :
             {"DOCHeader", "DOCDetails", "DEBDispInv", "DEBBRDispHdr", "DEBBRDispDet"})
            EXPECT_EQ(site.count(Role::Branch, t), 0) << t;
    }
    TestSite site;
};

// Both requests run in one queue, so the second finds the header and the awaiting row the first
// has just written and must not add them again.
TEST_F(DispatchRequest, TwoLinesCopyTheInvoiceOnceAndAddALineEach) {
    const qint64 tea = request("TEA", "2.5");
    const qint64 coffee = request("COFFEE", "3");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(tea), "9");
    EXPECT_EQ(site.triggerStatus(coffee), "9");
    EXPECT_EQ(site.count(Role::Branch, "DOCHeader"), 1);
    EXPECT_EQ(branch("SELECT Name || '|' || TotalIncl || '|' || DTOUser FROM DOCHeader"),
              "Mrs Brown|115.5|TILL1");
    // The invoice line takes the quantity asked for, 2.5, as its balance, not the 4 that were
    // sold.
    EXPECT_EQ(branch("SELECT DispatchBalance FROM DOCDetails WHERE StockCode = 'TEA'"), "2.5");
    EXPECT_EQ(branch("SELECT DispatchBalance FROM DOCDetails WHERE StockCode = 'COFFEE'"), "3");
    EXPECT_EQ(branch("SELECT Price FROM DOCDetails WHERE StockCode = 'TEA'"), "12.5");
    EXPECT_EQ(site.count(Role::Branch, "DEBDispInv"), 1);
    // The awaiting row belongs to the dispatching branch 002, although the invoice it copies is
    // from 001. Its DocDate is the invoice's TranDate.
    EXPECT_EQ(branch("SELECT Branch || '|' || TxTp || '|' || Account || '|' || Name || '|' || "
                     "DocDate || '|' || Status || '|' || Telephone || '|' || ToDispatch || '|' "
                     "|| ToDeliver FROM DEBDispInv"),
              "002|INV|D1|Mrs Brown|2026/12/01|O|555-1234|Y|N");
    EXPECT_EQ(site.count(Role::Branch, "DEBBRDispHdr"), 1);
    EXPECT_EQ(branch("SELECT DTOUser FROM DEBBRDispHdr"), "HQUSER");
    EXPECT_EQ(site.count(Role::Branch, "DEBBRDispDet"), 2);
    // The request line starts with nothing dispatched and 4 open, whatever head office holds in
    // these columns.
    EXPECT_EQ(branch("SELECT DispatchQty FROM DEBBRDispDet WHERE StockCode = 'TEA'"), "0");
    EXPECT_EQ(branch("SELECT DispatchBalance FROM DEBBRDispDet WHERE StockCode = 'TEA'"), "4");
}

TEST_F(DispatchRequest, HeldLineGainsTheQuantityAndTheAwaitingRowTurnsPartial) {
    // Stands for a line an earlier request left behind. It has neither Branch nor LinkCode, and
    // the request for L1 must still find it instead of adding a second.
    site.insertRow(Role::Branch, "DOCDetails",
                   {{"CO", "01"},
                    {"SourceBranch", "001"},
                    {"DocNo", "900"},
                    {"StockCode", "TEA"},
                    {"DispatchBalance", "3"}});
    site.insertRow(Role::Branch, "DEBDispInv",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"DocNo", "900"},
                    {"Account", "D1"},
                    {"Status", "C"},
                    {"Comment", "closed"}});
    const qint64 id = request("TEA", "2");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "DOCDetails"), 1);
    // The 3 already open plus the 2 now asked for.
    EXPECT_EQ(branch("SELECT DispatchBalance FROM DOCDetails"), "5");
    // The header was missing although the line was there, so it is added all the same: each table
    // is looked at on its own.
    EXPECT_EQ(site.count(Role::Branch, "DOCHeader"), 1);
    // The closed row opens again as P and loses its old comment, which is why nothing follows the
    // bar.
    EXPECT_EQ(branch("SELECT Status || '|' || Comment FROM DEBDispInv"), "P|");
}

// Two requests for the same item and dispatch number are two genuine requests (a row sent
// again is caught by the record of applied rows): both are recorded.
TEST_F(DispatchRequest, TwoRequestsForOneItemAreBothRecorded) {
    const qint64 first = request("TEA", "2");
    const qint64 again = request("TEA", "2");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(first), "9");
    EXPECT_EQ(site.triggerStatus(again), "9");
    // Each request gets its own line, while the invoice line adds them up to 2 plus 2 and the
    // header stays single.
    EXPECT_EQ(site.count(Role::Branch, "DEBBRDispDet"), 2);
    EXPECT_EQ(branch("SELECT DispatchBalance FROM DOCDetails"), "4");
    EXPECT_EQ(site.count(Role::Branch, "DOCHeader"), 1);
}

// DispatchRejectTest.cpp has a struct and functions of the same names. The unnamed namespaces keep
// them apart when both are linked into one program.
struct Refusal {
    const char* name;
    const char* quantity;
    void (*arrange)(TestSite&);
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

void nothing(TestSite&) {}
// The invoice header stays, so the request must fail on the missing line alone and not leave a
// copied header behind.
void noHeadOfficeLine(TestSite& s) { s.exec(Role::HQ, "DELETE FROM DocDetails"); }
void noRequestLine(TestSite& s) { s.exec(Role::HQ, "DELETE FROM DEBBRDispDet"); }
// The request line cannot be written: the invoice copy must not land without it.
void requestLineRefused(TestSite& s) {
    // The branch's insert names a column that is gone and fails. What was written before it in the
    // same request has to be taken back.
    s.exec(Role::Branch, "ALTER TABLE DEBBRDispDet RENAME COLUMN InvQty TO InvQtyGone");
}

// Each refusal ends "2" with the dispatcher's text and leaves the branch untouched.
class DispatchRefusal : public DispatchRequest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DispatchRefusal, RowFailsAndNothingIsWritten) {
    GetParam().arrange(site);
    const qint64 id = request("TEA", GetParam().quantity);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), kFailText);
    expectNothingWritten();
}

// A quantity needs a decimal point: 2.5 is accepted in the first test, 2,5 is refused here and not
// read as 2.
const Refusal kRefusals[] = {
    {"BlankQuantity", "", &nothing},        {"WordQuantity", "two", &nothing},
    {"CommaQuantity", "2,5", &nothing},     {"NoHeadOfficeLine", "2", &noHeadOfficeLine},
    {"NoRequestLine", "2", &noRequestLine}, {"RequestLineRefused", "2", &requestLineRefused},
};

INSTANTIATE_TEST_SUITE_P(Cases, DispatchRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
