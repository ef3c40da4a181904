/*
 * Runs deal sheet triggers on a test site with a head office and a branch database, and checks
 * what the branch's PURDEALHDR, PURDEALDET and PURDEALDIS rows hold afterwards. Most tests seed
 * through the fixture's helpers, queue and process a trigger row with run, then read back its
 * status, the branch tables and sometimes the log. Seeding has to come first, because run
 * processes the queue at once. Status 9 marks a row as done, with or without changes, and 2 one
 * that failed. The last suite instead passes complete rows to the shared keyed-document check.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "support/BesideKey.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using testsupport::with;
using Values = QMap<QString, QString>;

namespace {

// The same text is expected from the whole-sheet code and the line codes. It ends in the deal
// number, so it fits only rows run with DocNo 17.
constexpr const char* kFailText = "ERROR - Deal Sheet updates NOT processed : 17";

// gtest builds a new object of this fixture for each test, so each starts from a freshly
// constructed site and must seed the rows it needs.
class DealSheet : public ::testing::Test {
  protected:
    // Adds the key columns the three tables share. insert replaces a value already in the map, so
    // an ACCOUNT or DEALNO in v is lost: another deal number goes in as dealNo, another account
    // must be set on the result.
    static Values key(Values v, const QString& dealNo = "17") {
        v.insert("CO", "01");
        v.insert("BRANCH", "002");
        v.insert("DEALNO", dealNo);
        v.insert("ACCOUNT", "SUP1");
        return v;
    }
    // Apart from the deal number only the description varies, so it is what tells head office's
    // header from the branch's.
    void header(Role r, const QString& description, const QString& dealNo = "17") {
        site.insertRow(r, "PURDEALHDR",
                       key({{"NAME", "Bakers"},
                            {"DESCRIPTION", description},
                            {"FROMDATE", "2026/12/01"},
                            {"PRCHGNO", "PC1"},
                            {"DTOUSER", "BUYER"}},
                           dealNo));
    }
    // The cost tells the two ends' copies of a line apart. The apostrophe in the description makes
    // the copy carry a quote character, which would end an SQL string literal if pasted in
    // unescaped.
    void line(Role r, const QString& stockCode, const QString& cost, const QString& dealNo = "17") {
        site.insertRow(r, "PURDEALDET",
                       key({{"STOCKCODE", stockCode},
                            {"LINKCODE", "EA"},
                            {"DESCRIPTION1", "Tin o' " + stockCode},
                            {"UNITS", "6"},
                            {"COSTEXCL", cost},
                            {"SELLEXCL", "15.5"},
                            {"DTOUSER", "BUYER"}},
                           dealNo));
    }
    // Takes no deal number, so it writes for deal 17 only.
    void discount(Role r, const QString& stockCode, const QString& sequence) {
        site.insertRow(r, "PURDEALDIS",
                       key({{"STOCKCODE", stockCode},
                            {"LINKCODE", "EA"},
                            {"SEQUENCE", sequence},
                            {"DISCOUNT", "2.5"}}));
    }
    // Head office's deal sheet 17: two items, one discount step.
    void headOfficeDeal() {
        header(Role::HQ, "Summer deal");
        line(Role::HQ, "A1", "10");
        line(Role::HQ, "B2", "20");
        discount(Role::HQ, "A1", "1");
    }
    // The branch's older copy: another description, a line head office has dropped.
    void branchDeal() {
        header(Role::Branch, "Old deal");
        // A1 is at both ends with different costs (9 here, 10 at head office), OLD only here and
        // B2 only there, so a whole copy has one line to replace, one to remove and one to add.
        line(Role::Branch, "A1", "9");
        line(Role::Branch, "OLD", "1");
        discount(Role::Branch, "OLD", "1");
    }
    // Works through the queue before returning, so the caller can check results straight away
    // under the returned id. A DocNo in fields is overwritten with 17.
    qint64 run(const QString& code, const Values& fields = {}) {
        Values f = fields;
        f.insert("DocNo", "17");
        const qint64 id = site.addTrigger(code, f);
        site.runQueue();
        return id;
    }
    QString branch(const QString& sql) { return site.scalar(Role::Branch, sql); }
    // Gives the branch's lines as stock code and cost; a cost seeded as 10 reads back as 10.0. The
    // inner ordered select fixes the order in which group_concat meets the rows. Nothing filters
    // on deal or account, so a test that seeds lines of another one needs its own query.
    QString lines() {
        return branch(
            "SELECT group_concat(STOCKCODE || ':' || COSTEXCL, ',') FROM (SELECT * FROM "
            "PURDEALDET ORDER BY STOCKCODE)");
    }
    QString log() { return SysVoz::logLines().join(u'\n'); }

    TestSite site;
};

TEST_F(DealSheet, WholeSheetReplacesTheBranchCopy) {
    headOfficeDeal();
    branchDeal();
    // Shows that the replacement is bound to the deal number: a copy that emptied the whole header
    // table first would pass the other checks and fail the last one.
    header(Role::Branch, "Other deal", "18");
    const qint64 id = run("STKXBA");
    // Stops the test if the row did not finish, as the table checks would then only repeat the
    // failure; the row's own message is printed as the reason.
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "PURDEALHDR", "DEALNO = 17"), 1);
    EXPECT_EQ(branch("SELECT DESCRIPTION || '|' || NAME || '|' || PRCHGNO || '|' || FROMDATE || "
                     "'|' || DTOUSER FROM PURDEALHDR WHERE DEALNO = 17"),
              "Summer deal|Bakers|PC1|2026/12/01|BUYER");
    // A1 went from 9 to 10, B2 is new and OLD is gone, so the lines were replaced as a set and not
    // merged.
    EXPECT_EQ(lines(), "A1:10.0,B2:20.0");
    EXPECT_EQ(branch("SELECT DESCRIPTION1 || '|' || UNITS || '|' || SELLEXCL FROM PURDEALDET "
                     "WHERE STOCKCODE = 'A1'"),
              "Tin o' A1|6|15.5");
    // The branch's discount was for OLD and head office's is for A1, so this one value proves both
    // the removal and the copy.
    EXPECT_EQ(branch("SELECT group_concat(STOCKCODE || ':' || SEQUENCE) FROM PURDEALDIS"), "A1:1");
    EXPECT_EQ(site.count(Role::Branch, "PURDEALHDR", "DEALNO = 18"), 1);
}

// No discounts at head office is no error, unlike no lines, which leaves the branch as it was (the
// NoHeadOfficeLines case). The branch starts empty, so having nothing to replace must not stop the
// copy either.
TEST_F(DealSheet, WholeSheetWithoutDiscountsReachesABranchThatLacksIt) {
    header(Role::HQ, "Summer deal");
    line(Role::HQ, "A1", "10");
    const qint64 id = run("STKXBA");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "PURDEALHDR"), 1);
    EXPECT_EQ(lines(), "A1:10.0");
    EXPECT_EQ(site.count(Role::Branch, "PURDEALDIS"), 0);
}

TEST_F(DealSheet, RefusedCopyKeepsTheBranchCopyAndFailsTheRow) {
    headOfficeDeal();
    branchDeal();
    // Refuses B2 alone, while A1 could still go in. RAISE(ABORT) undoes only the statement that
    // hit it, so the checks below hold only if whatever was deleted or inserted before it is taken
    // back as well.
    site.exec(Role::Branch,
              "CREATE TRIGGER RefuseB2 BEFORE INSERT ON PURDEALDET WHEN NEW.STOCKCODE = 'B2' "
              "BEGIN SELECT RAISE(ABORT, 'line refused'); END");
    const qint64 id = run("STKXBA");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), kFailText);
    // All three tables are checked, because a copy kept table by table could leave the new header
    // standing over the old lines.
    EXPECT_EQ(branch("SELECT DESCRIPTION FROM PURDEALHDR"), "Old deal");
    EXPECT_EQ(lines(), "A1:9.0,OLD:1.0");
    EXPECT_EQ(site.count(Role::Branch, "PURDEALDIS"), 1);
}

// A1 stays at 9 though head office has 10, and OLD stays though head office has dropped it: only
// the description changes.
TEST_F(DealSheet, HeaderCodeReplacesTheHeaderAndLeavesTheLines) {
    headOfficeDeal();
    branchDeal();
    const qint64 id = run("STKXBH");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "PURDEALHDR"), 1);
    EXPECT_EQ(branch("SELECT DESCRIPTION FROM PURDEALHDR"), "Summer deal");
    EXPECT_EQ(lines(), "A1:9.0,OLD:1.0");
}

// The line codes replace one line: the trigger's stock code, or head office's first line's when
// the trigger names none, with the trigger's link code.
struct LineCase {
    // Also becomes part of the gtest test name, so it must be unique in the suite and hold no
    // spaces or punctuation.
    const char* name;
    const char* code;
    const char* stockCode;
    const char* lines;  // the branch's lines afterwards
};
// gtest finds this by argument-dependent lookup when it prints a parameter; without it the struct
// would be shown as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// DealSheet already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class DealSheetLine : public DealSheet, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DealSheetLine, ReplacesThatLineAlone) {
    const LineCase& c = GetParam();
    headOfficeDeal();
    branchDeal();
    // Puts B2 at both ends with different costs (19 here, 20 at head office), so a code that
    // replaces more than the line asked for shows up in the result.
    line(Role::Branch, "B2", "19");
    const qint64 id = run(c.code, {{"StockCode", c.stockCode}, {"LinkCode", "EA"}});
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(lines(), c.lines);
    EXPECT_EQ(site.count(Role::Branch, "PURDEALDIS"), 1);  // discounts are not touched
}

// Before the run the costs are A1 9, B2 19 and OLD 1, and each expected string differs from that
// in one figure at most. The empty stock code picks A1, head office's first line, and turns 9 into
// 10. OLD has no source line and stays, and STKXBZ changes nothing; both still end at status 9.
INSTANTIATE_TEST_SUITE_P(
    Codes, DealSheetLine,
    ::testing::Values(LineCase{"TriggerStockCode", "STKXB2", "B2", "A1:9.0,B2:20.0,OLD:1.0"},
                      LineCase{"FirstHeadOfficeLine", "STKXB1", "", "A1:10.0,B2:19.0,OLD:1.0"},
                      LineCase{"ThirdCode", "STKXB3", "A1", "A1:10.0,B2:19.0,OLD:1.0"},
                      LineCase{"LineGoneAtHeadOffice", "STKXB1", "OLD", "A1:9.0,B2:19.0,OLD:1.0"},
                      LineCase{"OtherCodeReadsOnly", "STKXBZ", "A1", "A1:9.0,B2:19.0,OLD:1.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// An item may have several lines in one deal (two quantity breaks): each line code brings every
// head-office line of the item and link code in place of the branch's, in one batch; the
// item's other link code, the other item, the discounts and another account's deal of the same
// number stay as they were.
class DealSheetItemLines : public DealSheet, public ::testing::WithParamInterface<const char*> {};

TEST_P(DealSheetItemLines, BringEveryLineOfTheItem) {
    auto itemLine = [&](Role r, const char* account, const char* link, const char* minBuy,
                        const char* cost) {
        Values v = key({{"STOCKCODE", "A1"},
                        {"LINKCODE", link},
                        {"MINBUY", minBuy},
                        {"COSTEXCL", cost},
                        {"DTOUSER", "BUYER"}});
        // Has to follow key(), which sets ACCOUNT to SUP1; put into the map beforehand, SUP2 would
        // be overwritten.
        v.insert("ACCOUNT", account);
        site.insertRow(r, "PURDEALDET", v);
    };
    header(Role::HQ, "Summer deal");
    // Head office's EA lines have breaks at 1 and 12, the branch's have none and 6. No old line
    // matches a new one, so an update that paired lines by MINBUY would leave the old ones
    // standing.
    itemLine(Role::HQ, "SUP1", "EA", "1", "10");
    itemLine(Role::HQ, "SUP1", "EA", "12", "9.5");
    itemLine(Role::HQ, "SUP1", "CS", "1", "50");
    line(Role::HQ, "B2", "20");
    branchDeal();  // A1 EA at 9, OLD, a discount of OLD
    itemLine(Role::Branch, "SUP1", "EA", "6", "9.25");
    itemLine(Role::Branch, "SUP1", "CS", "1", "48");
    line(Role::Branch, "B2", "19");
    itemLine(Role::Branch, "SUP2", "EA", "1", "7");  // a supplier deal of the same number

    const qint64 id = run(GetParam(), {{"StockCode", "A1"}, {"LinkCode", "EA"}});
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // Both old EA lines (9 and 9.25) are gone and both of head office's are in, while CS keeps 48
    // although head office has 50.
    EXPECT_EQ(branch("SELECT group_concat(LINKCODE || ':' || MINBUY || ':' || COSTEXCL, ',') FROM "
                     "(SELECT * FROM PURDEALDET WHERE ACCOUNT = 'SUP1' AND STOCKCODE = 'A1' "
                     "ORDER BY LINKCODE, MINBUY)"),
              "CS:1.0:48.0,EA:1.0:10.0,EA:12.0:9.5");
    EXPECT_EQ(branch("SELECT group_concat(STOCKCODE || ':' || COSTEXCL, ',') FROM (SELECT * FROM "
                     "PURDEALDET WHERE ACCOUNT = 'SUP1' AND STOCKCODE <> 'A1' ORDER BY "
                     "STOCKCODE)"),
              "B2:19.0,OLD:1.0");
    // This line shares deal number, stock code and link code with the replaced ones and differs in
    // account, so a delete that left out the account would remove it.
    EXPECT_EQ(branch("SELECT group_concat(STOCKCODE || ':' || COSTEXCL) FROM PURDEALDET WHERE "
                     "ACCOUNT = 'SUP2'"),
              "A1:7.0");
    EXPECT_EQ(branch("SELECT group_concat(STOCKCODE || ':' || SEQUENCE) FROM PURDEALDIS"), "OLD:1");
}

// The parameter is the trigger code itself, so one seed and one set of expectations serve all
// three line codes.
INSTANTIATE_TEST_SUITE_P(Codes, DealSheetItemLines, ::testing::Values("STKXB1", "STKXB2", "STKXB3"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(DealSheet, LineGoneAtHeadOfficeIsLogged) {
    headOfficeDeal();
    branchDeal();
    // The branch keeps a line that head office no longer has, and the row still counts as done, so
    // the log has to tell that nothing was copied.
    EXPECT_EQ(site.triggerStatus(run("STKXB1", {{"StockCode", "OLD"}, {"LinkCode", "EA"}})), "9");
    EXPECT_TRUE(log().contains("[STKXB1] No Source Detail lines found for DealSheet 17"));
    EXPECT_TRUE(log().contains("[STKXB1] Source Item NOT Found : OLD")) << log().toStdString();
}

TEST_F(DealSheet, RefusedLineKeepsTheBranchLineAndFailsTheRow) {
    headOfficeDeal();
    branchDeal();
    // Created after branchDeal, which inserts an A1 line itself and would otherwise be refused
    // while seeding.
    site.exec(Role::Branch,
              "CREATE TRIGGER RefuseA1 BEFORE INSERT ON PURDEALDET WHEN NEW.STOCKCODE = 'A1' "
              "BEGIN SELECT RAISE(ABORT, 'line refused'); END");
    const qint64 id = run("STKXB1", {{"StockCode", "A1"}, {"LinkCode", "EA"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), kFailText);
    EXPECT_EQ(lines(), "A1:9.0,OLD:1.0");
}

TEST_F(DealSheet, RemovalDeletesTheBranchCopyEvenWhenHeadOfficeHasNone) {
    branchDeal();
    header(Role::Branch, "Other deal", "18");
    // Account is passed because head office holds no row of this deal from which it could be
    // taken.
    const qint64 id = run("STKXBD", {{"Account", "SUP1"}});
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // One header in all and one for deal 18 together prove that deal 17's is gone and its
    // neighbour is not.
    EXPECT_EQ(site.count(Role::Branch, "PURDEALHDR"), 1);
    EXPECT_EQ(site.count(Role::Branch, "PURDEALHDR", "DEALNO = 18"), 1);
    EXPECT_EQ(site.count(Role::Branch, "PURDEALDET"), 0);
    EXPECT_EQ(site.count(Role::Branch, "PURDEALDIS"), 0);
}

// What head office or the branch gives, and the row's status: nothing there is done without a
// change; a read that fails fails the row. The branch copy stays either way.
struct ReadCase {
    const char* name;
    // Called once both deals are seeded and before the trigger is queued, so it empties or breaks
    // tables that already hold rows.
    void (*arrange)(TestSite&);
    const char* status;
    const char* logLine;
    // Cases that give only four values run the whole-sheet code.
    const char* code = "STKXBA";
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class DealSheetRead : public DealSheet, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(DealSheetRead, LeavesTheBranchCopy) {
    const ReadCase& c = GetParam();
    headOfficeDeal();
    branchDeal();
    c.arrange(site);
    const qint64 id = run(c.code, {{"StockCode", "A1"}, {"LinkCode", "EA"}});
    EXPECT_EQ(site.triggerStatus(id), c.status);
    // Converted to std::string because comparing the two char pointers would compare addresses,
    // not text.
    if (std::string(c.status) == "2") {
        EXPECT_EQ(site.triggerMessage(id), kFailText);
    }
    EXPECT_TRUE(log().contains(QString::fromLatin1(c.logLine))) << log().toStdString();
    // Reads the line table alone: the BranchHeaderUnreadable case has renamed the branch's header
    // table, so a query on it would fail here.
    EXPECT_EQ(lines(), "A1:9.0,OLD:1.0");
}

// Deleting the rows and dropping the table give different outcomes: a read of an empty table
// succeeds with no rows, a read of a dropped one fails.
void noHeader(TestSite& s) { s.exec(Role::HQ, "DELETE FROM PURDEALHDR"); }
void headerUnreadable(TestSite& s) { s.exec(Role::HQ, "DROP TABLE PURDEALHDR"); }
void noLines(TestSite& s) { s.exec(Role::HQ, "DELETE FROM PURDEALDET"); }
void linesUnreadable(TestSite& s) { s.exec(Role::HQ, "DROP TABLE PURDEALDET"); }
// An empty discount table is accepted by the copy, but a missing one must fail the row, or the
// branch would lose its discounts because of a failed read.
void discountsUnreadable(TestSite& s) { s.exec(Role::HQ, "DROP TABLE PURDEALDIS"); }
// Statements that name PURDEALHDR now fail, while the branch's lines stay readable for the final
// check.
void branchUnreadable(TestSite& s) {
    s.exec(Role::Branch, "ALTER TABLE PURDEALHDR RENAME TO Gone");
}

// The two empty sources end at 9 and the four unreadable tables at 2. An emptied header or line
// table at head office does not make the branch drop its copy; that takes the removal code.
INSTANTIATE_TEST_SUITE_P(
    Reads, DealSheetRead,
    ::testing::Values(ReadCase{"NoHeadOfficeHeader", &noHeader, "9",
                               "[STKXBA] - Source Deal Sheet Header NOT Found : 17"},
                      ReadCase{"HeadOfficeHeaderUnreadable", &headerUnreadable, "2",
                               "SQL Error Reading Source Table : PURDEALHDR : "},
                      ReadCase{"NoHeadOfficeLines", &noLines, "9",
                               "[STKXBA] - Source Deal Sheet Details NOT Found : 17"},
                      ReadCase{"HeadOfficeLinesUnreadable", &linesUnreadable, "2",
                               "VEZO ERROR - Reading PURDEALDET : 17"},
                      ReadCase{"HeadOfficeDiscountsUnreadable", &discountsUnreadable, "2",
                               "VEZO ERROR - Reading PURDEALDIS : 17"},
                      // A line code, which would otherwise go on to replace the line.
                      ReadCase{"BranchHeaderUnreadable", &branchUnreadable, "2",
                               "SQL Error Reading Target : PURDEALHDR\r", "STKXB1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each code of the deal sheets keeps to the rows its keys name: beside the deal at both ends
// stand the deal of another number and another account (a supplier's deal of the same number),
// and beside the item of a line code another stock code and link code.
class DealSheetKeys : public ::testing::TestWithParam<testsupport::KeyedDocument> {
  protected:
    // The cases bring complete rows, so this fixture needs a site but none of DealSheet's seeding
    // helpers.
    TestSite site;
};

TEST_P(DealSheetKeys, RowsBesideTheKeysStay) { checkKeyedDocument(site, GetParam()); }

// Does the work of DealSheet::key, which is a protected member and cannot be called from the
// instantiation below. Here too the deal's keys win over values of the same name in v.
Values deal(Values v) {
    v.insert({{"CO", "01"}, {"BRANCH", "002"}, {"ACCOUNT", "SUP1"}, {"DEALNO", "17"}});
    return v;
}
// Two lines of one item need different dates to be told apart by period, as in the Item case;
// elsewhere the default will do.
Values dealLine(const char* stockCode, const char* cost, const char* fromDate = "2026/12/01") {
    return deal(
        {{"STOCKCODE", stockCode}, {"LINKCODE", "EA"}, {"COSTEXCL", cost}, {"FROMDATE", fromDate}});
}
// The values that differ in the neighbouring rows: account SUP0 beside SUP1, deal 16 beside 17.
// Company and branch are not among them.
const Values kDealKeys = {{"ACCOUNT", "SUP0"}, {"DEALNO", "16"}};
// Limits the result to the deal's own rows, so its neighbours do not show up among the expected
// values.
const char* kDeal = "ACCOUNT = 'SUP1' AND DEALNO = 17";

// A table entry gives head office's rows, the branch's rows, the neighbour keys, the columns to
// read, the condition and the expected values, joined by a bar when several columns are read. In
// Copy, lines A1 at 9 and OLD at 1 become A1 at 10 and B2 at 20. Removal has no source rows and
// expects none to remain. In Item, A1 at 9 gives way to 10 and 11 for two dates, while B2 stays at
// 1 though head office has 20.
INSTANTIATE_TEST_SUITE_P(
    Codes, DealSheetKeys,
    ::testing::Values(
        testsupport::KeyedDocument{"Copy",
                                   "STKXBA",
                                   {{"DocNo", "17"}, {"Account", "SUP1"}},
                                   {{"PURDEALHDR",
                                     {deal({{"DESCRIPTION", "HQ"}})},
                                     {deal({{"DESCRIPTION", "BR"}})},
                                     kDealKeys,
                                     "DESCRIPTION",
                                     kDeal,
                                     {"HQ"}},
                                    {"PURDEALDET",
                                     {dealLine("A1", "10"), dealLine("B2", "20")},
                                     {dealLine("A1", "9"), dealLine("OLD", "1")},
                                     kDealKeys,
                                     "STOCKCODE, COSTEXCL",
                                     kDeal,
                                     {"A1|10", "B2|20"}},
                                    {"PURDEALDIS",
                                     {deal({{"STOCKCODE", "A1"}, {"SEQUENCE", "1"}}),
                                      deal({{"STOCKCODE", "B2"}, {"SEQUENCE", "1"}})},
                                     {deal({{"STOCKCODE", "OLD"}, {"SEQUENCE", "1"}})},
                                     kDealKeys,
                                     "STOCKCODE",
                                     kDeal,
                                     {"A1", "B2"}}}},
        testsupport::KeyedDocument{"Removal",
                                   "STKXBD",
                                   {{"DocNo", "17"}, {"Account", "SUP1"}},
                                   {{"PURDEALHDR",
                                     {},
                                     {deal({{"DESCRIPTION", "BR"}})},
                                     kDealKeys,
                                     "DESCRIPTION",
                                     kDeal,
                                     {}},
                                    {"PURDEALDET",
                                     {},
                                     {dealLine("A1", "9"), dealLine("B2", "1")},
                                     kDealKeys,
                                     "STOCKCODE",
                                     kDeal,
                                     {}},
                                    {"PURDEALDIS",
                                     {},
                                     {deal({{"STOCKCODE", "A1"}, {"SEQUENCE", "1"}})},
                                     kDealKeys,
                                     "STOCKCODE",
                                     kDeal,
                                     {}}}},
        testsupport::KeyedDocument{"Header",
                                   "STKXBH",
                                   {{"DocNo", "17"}, {"Account", "SUP1"}},
                                   {{"PURDEALHDR",
                                     {deal({{"DESCRIPTION", "HQ"}})},
                                     {deal({{"DESCRIPTION", "BR"}})},
                                     kDealKeys,
                                     "DESCRIPTION",
                                     kDeal,
                                     {"HQ"}},
                                    {"PURDEALDET",
                                     {dealLine("A1", "10")},
                                     {dealLine("A1", "9"), dealLine("B2", "1")},
                                     kDealKeys,
                                     "STOCKCODE, COSTEXCL",
                                     kDeal,
                                     {"A1|9", "B2|1"}}}},
        // An item of two lines (two periods): both of head office's replace the branch's; the
        // deal's other item stays.
        testsupport::KeyedDocument{
            "Item",
            "STKXB1",
            {{"DocNo", "17"}, {"Account", "SUP1"}, {"StockCode", "A1"}, {"LinkCode", "EA"}},
            {{"PURDEALHDR", {deal({})}, {deal({})}, kDealKeys, "DEALNO", kDeal, {"17"}},
             {"PURDEALDET",
              {dealLine("A1", "10"), dealLine("A1", "11", "2027/01/01"), dealLine("B2", "20")},
              {dealLine("A1", "9"), dealLine("B2", "1")},
              with(kDealKeys, {{"STOCKCODE", ""}, {"LINKCODE", ""}}),
              "STOCKCODE, COSTEXCL, FROMDATE",
              "ACCOUNT = 'SUP1' AND DEALNO = 17 AND STOCKCODE IN ('A1', 'B2') AND LINKCODE = 'EA'",
              {"B2|1|2026/12/01", "A1|10|2026/12/01", "A1|11|2027/01/01"}}}}),
    testsupport::documentName);

}  // namespace
