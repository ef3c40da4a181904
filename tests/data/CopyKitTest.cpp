/*
 * Tests the layers that copy rows from head office to the branch: reading rows and writing them as
 * INSERT text, the copy shapes that replace branch rows in a batch, the holds that keep two
 * routines off one work query, and the record helpers. Most tests share a fixture with a table Src
 * at both sites, where the branch row OLD tells whether the branch was touched. A copy takes its
 * queries, reads its sources, asks the judge, builds the statements and then runs them, so a stop
 * or exception at an earlier step must leave OLD in place and the queries free.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/RecordKit.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "data/vtSysAudit.h"
#include "platform/db/DbError.h"
#include "platform/ui/Reporter.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// A head-office table of two rows and its empty branch copy, both connected.
class CopyKitSite : public ::testing::Test {
  protected:
    void SetUp() override {
        // Head office keeps the quantity as text, so a value that will not convert can reach a
        // copy.
        for (Role r : {Role::HQ, Role::Branch})
            site.exec(
                r, QStringLiteral(
                       "CREATE TABLE Src (CO VARCHAR(2), Code VARCHAR(10), Qty %1, Price NUMERIC, "
                       "DTODate VARCHAR(10), DTOTime VARCHAR(8), DTOUser VARCHAR(10), DTOMacID "
                       "VARCHAR(20))")
                       .arg(r == Role::HQ ? "VARCHAR(12)" : "BIGINT"));
        site.insertRow(Role::HQ, "Src",
                       {{"CO", "01"}, {"Code", "A"}, {"Qty", "2"}, {"Price", "1.5"}});
        site.insertRow(Role::HQ, "Src",
                       {{"CO", "01"}, {"Code", "B"}, {"Qty", "3"}, {"Price", "2"}});
        // This row has the same CO as the head-office rows, so DELETE ... WHERE CO = '01' would
        // remove it. Finding it afterwards proves that no delete ran.
        site.insertRow(Role::Branch, "Src",
                       {{"CO", "01"}, {"Code", "OLD"}, {"Qty", "9"}, {"Price", "9"}});
        site.data.Connect_Branch_Vorelan();
        site.data.Connect_HQ_Vorelan();
    }
    // The head ends with an open bracket, which insertOf closes after the column names. The double
    // blank before [Qty] is there so tests can see that the list text is written unchanged.
    static TableCopy::Insert srcInsert() {
        return {.table = "Src",
                .head = "INSERT INTO Src ( ",
                .list = TableCopy::columnList("[CO], [Code],  [Qty], [Price]",
                                              {.integers = {"Qty"}, .reals = {"Price"}})};
    }
    TestSite site;
};

TEST(ColumnDeclaration, NamesKindsAndWidthsComeFromOneList) {
    // Brackets, commas and blanks all separate names, and kinds are matched without regard to
    // case: "qty" makes Qty an Integer. A name in none of the lists, such as CO, becomes Text.
    const TableCopy::ColumnList l = TableCopy::columnList(
        "[CO], [Name],  Qty Price Active",
        {.integers = {"qty"}, .reals = {"Price"}, .flags = {"Active"}, .widths = {{"Name", 5}}});
    EXPECT_EQ(l.text, "[CO], [Name],  Qty Price Active");
    ASSERT_EQ(l.cols.size(), 5);
    EXPECT_EQ(TableCopy::plainNames(l.cols), "CO, Name, Qty, Price, Active");
    EXPECT_EQ(TableCopy::bracketed(l.cols, 2), "[CO], [Name]");
    EXPECT_EQ(l.cols[1].width, 5);
    EXPECT_EQ(l.cols[2].kind, TableCopy::Kind::Integer);
    EXPECT_EQ(l.cols[3].kind, TableCopy::Kind::Real);
    EXPECT_EQ(l.cols[4].kind, TableCopy::Kind::Flag);
    EXPECT_EQ(l.cols[0].kind, TableCopy::Kind::Text);
}

struct NamesCase {
    const char* name;
    const char* written;
    bool match;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it must keep this name and stay in the
// namespace of its type. Without it a failing case would be printed as raw bytes.
void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << c.name << " (\"" << c.written << "\")";
}
class WrittenNames : public ::testing::TestWithParam<NamesCase> {};
TEST_P(WrittenNames, MatchTheColumnTableOnlyInFullAndInOrder) {
    const TableCopy::Columns cols = TableCopy::columns("CO Code Qty");
    EXPECT_EQ(TableCopy::namesMatch(GetParam().written, cols), GetParam().match);
}
// Brackets, extra blanks and letter case do not matter, but order and count do. The lambda turns
// the case name into part of the test name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(ColumnDeclaration, WrittenNames,
                         ::testing::Values(NamesCase{"Bracketed", "[CO], [Code],  [Qty]   ", true},
                                           NamesCase{"Bare", "CO, code, QTY", true},
                                           NamesCase{"Swapped", "[CO], [Qty], [Code]", false},
                                           NamesCase{"OneMissing", "[CO], [Code]", false},
                                           NamesCase{"OneMore", "[CO], [Code], [Qty], [Price]",
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyKitSite, AReadTellsRowsNoneAndFailureApart) {
    using TableCopy::Read;
    EXPECT_EQ(TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM Src"}).state, Read::Rows);
    EXPECT_EQ(
        TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM Src WHERE Code = 'none'"}).state,
        Read::None);
    // A failed read does not throw: it returns the database text in the result and leaves the
    // query closed. Callers must check for it, or a missing table could pass for an empty one.
    const TableCopy::ReadResult failed =
        TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM NoSuchTable"});
    EXPECT_EQ(failed.state, Read::Failed);
    EXPECT_TRUE(failed.message.contains("NoSuchTable")) << failed.message.toStdString();
    EXPECT_FALSE(site.data.rQuery1.active());
}

TEST_F(CopyKitSite, AnInsertWritesItsColumnListAsDeclaredAndTheBranchStamp) {
    ASSERT_FALSE(
        TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM Src ORDER BY Code"}).failed());
    // insertOf writes the row the query stands on, so the cursor is set first; ORDER BY makes that
    // row A.
    site.data.rQuery1.first();
    // Numbers are written in quotes like text, so Qty 2 becomes '2'.
    EXPECT_EQ(TableCopy::insertOf(srcInsert(), site.data.rQuery1),
              "INSERT INTO Src ( [CO], [Code],  [Qty], [Price] ) VALUES ( '01','A','2','1.5')");
    TableCopy::Insert stamped = srcInsert();
    // With no list text the names are written from the column table in brackets and even spacing,
    // and the stamp adds the four DTO columns after them.
    stamped.list.text.clear();
    stamped.stamp = true;
    // Override names match without regard to case. The value goes into the statement as it stands,
    // so it must bring its own quotes.
    stamped.overrides = {{"code", "'Z'"}};
    EXPECT_TRUE(
        TableCopy::insertOf(stamped, site.data.rQuery1)
            .startsWith(
                "INSERT INTO Src ( [CO], [Code], [Qty], [Price], [DTODate], [DTOTime], [DTOUser], "
                "[DTOMacID] ) VALUES ( '01','Z','2','1.5',"));
}

// A value taken from another column of the same row wins over a fixed override.
TEST_F(CopyKitSite, ARowOverrideTakesItsValueFromTheRowItself) {
    ASSERT_FALSE(
        TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM Src ORDER BY Code"}).failed());
    TableCopy::Insert ins = srcInsert();
    // Price is overridden twice and Code once. The row override wins for Price, giving the Qty of
    // each row (2, then 3) instead of '0', while Code keeps its fixed value.
    ins.overrides = {{"Price", "'0'"}, {"Code", "'fixed'"}};
    ins.rowOverrides = [](const db::DbQuery& row) {
        return TableCopy::Overrides{{"Price", "'" + row.fieldByName("Qty").asString() + "'"}};
    };
    // insertsOf walks through the rows itself, so no first() is needed, and returns one statement
    // for each.
    EXPECT_EQ(TableCopy::insertsOf(ins, site.data.rQuery1),
              (QStringList{"INSERT INTO Src ( [CO], [Code],  [Qty], [Price] ) VALUES ( "
                           "'01','fixed','2','2')",
                           "INSERT INTO Src ( [CO], [Code],  [Qty], [Price] ) VALUES ( "
                           "'01','fixed','3','3')"}));
}

TEST_F(CopyKitSite, AColumnListThatDriftsFromItsColumnTableIsRefused) {
    ASSERT_FALSE(TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM Src"}).failed());
    site.data.rQuery1.first();
    // Text and column table name the same columns in different orders. Values follow the table, so
    // without the check the value of Code would be written under [Qty].
    const TableCopy::Insert drifted{
        .table = "Src",
        .head = "INSERT INTO Src ( ",
        .list = {"[CO], [Qty], [Code]", TableCopy::columns("CO Code Qty")}};
    try {
        TableCopy::insertOf(drifted, site.data.rQuery1);
        FAIL() << "a drifted column list was written";
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Table Src: the column list does not match its column table");
    }
}

TEST_F(CopyKitSite, ReplaceSwapsTheBranchRowsInOneBatch) {
    CopyShapes::Copy c;
    c.deletes = {"DELETE FROM Src WHERE CO = '01'"};
    c.sources = {
        {.query = &site.data.rQuery1, .lines = {"SELECT * FROM Src"}, .insert = srcInsert()}};
    int rows = 0;
    // The optional second argument receives the number of rows copied, here the two from head
    // office.
    ASSERT_TRUE(CopyShapes::replace(c, &rows));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(site.count(Role::Branch, "Src"), 2);
    EXPECT_EQ(site.count(Role::Branch, "Src", "Code = 'OLD'"), 0);
    // A finished copy hands its query back closed and without a holder, so the next routine can
    // take it.
    EXPECT_FALSE(site.data.rQuery1.active());
    EXPECT_EQ(WorkQueries::holderOf(site.data.rQuery1), "");
}

TEST_F(CopyKitSite, ARefusedCopyChangesNothing) {
    CopyShapes::Copy c;
    c.deletes = {"DELETE FROM Src WHERE CO = '01'"};
    c.sources = {{.query = &site.data.rQuery1,
                  .lines = {"SELECT * FROM Src WHERE 0 = 1"},
                  .insert = srcInsert()}};
    // The judge sees the row counts after the reads and before any delete. Refuse makes replace
    // return false.
    c.judge = [](const QVector<int>&) { return CopyShapes::Verdict::Refuse; };
    EXPECT_FALSE(CopyShapes::replace(c));
    EXPECT_EQ(site.count(Role::Branch, "Src", "Code = 'OLD'"), 1);
}

TEST_F(CopyKitSite, AFailedReadOfReplaceChangesNothing) {
    QString dbError;
    CopyShapes::Copy c;
    c.deletes = {"DELETE FROM Src WHERE CO = '01'"};
    c.sources = {
        {.query = &site.data.rQuery1, .lines = {"SELECT * FROM Src"}, .insert = srcInsert()},
        {.query = &site.data.rQuery2,
         .lines = {"SELECT * FROM NoSuchTable"},
         .insert = srcInsert(),
         .readFailed = [&](const QString& e) { dbError = e; }}};
    EXPECT_FALSE(CopyShapes::replace(c));
    EXPECT_TRUE(dbError.contains("NoSuchTable")) << dbError.toStdString();
    EXPECT_EQ(site.count(Role::Branch, "Src", "Code = 'OLD'"), 1);
}

// Head office lacking what a copy needs, and the copy still a success: the branch keeps its rows.
TEST_F(CopyKitSite, AKeptCopyChangesNothingAndSucceeds) {
    CopyShapes::Copy c;
    c.deletes = {"DELETE FROM Src WHERE CO = '01'"};
    c.sources = {
        {.query = &site.data.rQuery1, .lines = {"SELECT * FROM Src"}, .insert = srcInsert()}};
    // The source did yield rows here, so it is the verdict alone that holds the copy back, and
    // unlike Refuse it counts as success.
    c.judge = [](const QVector<int>&) { return CopyShapes::Verdict::Keep; };
    EXPECT_TRUE(CopyShapes::replace(c));
    EXPECT_EQ(site.count(Role::Branch, "Src"), 1);
    EXPECT_EQ(site.count(Role::Branch, "Src", "Code = 'OLD'"), 1);
}

// A source without rows that stops the reads: the later sources are not read (a read of them
// would fail here) and the judge sees them without rows.
TEST_F(CopyKitSite, AnEmptySourceThatStopsLeavesTheLaterOnesUnread) {
    QVector<int> seen;
    bool readFailed = false;
    CopyShapes::Copy c;
    c.deletes = {"DELETE FROM Src WHERE CO = '01'"};
    c.sources = {{.query = &site.data.rQuery1,
                  .lines = {"SELECT * FROM Src WHERE Code = 'none'"},
                  .insert = srcInsert(),
                  .stopWhenEmpty = true},
                 {.query = &site.data.rQuery2,
                  .lines = {"SELECT * FROM NoSuchTable"},
                  .insert = srcInsert(),
                  .readFailed = [&](const QString&) { readFailed = true; }}};
    c.judge = [&seen](const QVector<int>& rows) {
        seen = rows;
        return CopyShapes::Verdict::Copy;
    };
    EXPECT_TRUE(CopyShapes::replace(c));
    EXPECT_FALSE(readFailed);
    // The judge gets one count for each source, including the unread one, so it can index the
    // counts by source position.
    EXPECT_EQ(seen, QVector<int>({0, 0}));
    EXPECT_EQ(site.count(Role::Branch, "Src"), 0);  // the deletes ran, nothing was inserted
}

TEST_F(CopyKitSite, RowValuesAreTheQuotedValuesInColumnOrder) {
    ASSERT_FALSE(
        TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM Src ORDER BY Code"}).failed());
    site.data.rQuery1.first();
    // The values come in the order of the column table and are already quoted, ready to be joined
    // into a VALUES list.
    EXPECT_EQ(TableCopy::rowValues(site.data.rQuery1, srcInsert().list.cols, "Src"),
              QStringList({"'01'", "'A'", "'2'", "'1.5'"}));
}

TEST_F(CopyKitSite, ARowThatWillNotConvertLeavesTheBranchAsItWas) {
    // Row A still converts and row B does not, so the copy fails part-way through its rows. This
    // works because Qty is a text column at head office.
    site.exec(Role::HQ, "UPDATE Src SET Qty = 'lots' WHERE Code = 'B'");
    CopyShapes::Copy c;
    c.deletes = {"DELETE FROM Src WHERE CO = '01'"};
    c.sources = {
        {.query = &site.data.rQuery1, .lines = {"SELECT * FROM Src"}, .insert = srcInsert()}};
    // The exception comes while the statements are being built, before the batch with its deletes
    // is run.
    EXPECT_THROW(CopyShapes::replace(c), db::EDatabaseError);
    EXPECT_EQ(site.count(Role::Branch, "Src", "Code = 'OLD'"), 1);
    // The hold has to end on the way out of an exception too, otherwise rQuery1 would stay blocked
    // for later copies.
    EXPECT_EQ(WorkQueries::holderOf(site.data.rQuery1), "");
}

TEST_F(CopyKitSite, AQueryStillHeldIsNotTakenByAHelper) {
    // The text given to a hold is what a refused routine sees in its error message, so it should
    // name the work being done.
    WorkQueries::Hold caller("stock balance recalculation", {&site.data.rQuery1});
    ASSERT_FALSE(TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM Src"}).failed());
    try {
        // No query is passed in: copyCompanyTable picks rQuery1 itself, so a caller that still
        // reads from it finds out through this refusal.
        CopyShapes::copyCompanyTable({.insert = srcInsert(),
                                      .read = {"SELECT * FROM Src"},
                                      .deleteSql = "DELETE FROM Src",
                                      .readFailed = [](const QString&) {},
                                      .notFound = [] {},
                                      .batchFailed = [] {}});
        FAIL() << "the helper took a query its caller holds";
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(
            e.message(),
            "Query rQuery1 is held by stock balance recalculation; copy of Src cannot open it");
    }
    // The caller's rows are still there, and so are the branch's.
    EXPECT_EQ(site.data.rQuery1.recordCount(), 2);
    EXPECT_EQ(WorkQueries::holderOf(site.data.rQuery1), "stock balance recalculation");
    EXPECT_EQ(site.count(Role::Branch, "Src", "Code = 'OLD'"), 1);
}

// Every shape over a query its caller still reads: refused before anything is read into it, so
// the caller keeps its rows and the branch its own.
struct HeldCase {
    const char* name;
    // The insert is passed in because srcInsert is a protected member of the fixture, out of reach
    // for the lambdas in the case list.
    std::function<void(const TableCopy::Insert&)> run;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }
// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one from CopyKitSite.
class HeldQuery : public CopyKitSite, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldQuery, IsRefusedAndKeepsTheCallersRows) {
    // A third row makes a reopened query visible: the caller reads three rows, while the shapes
    // read kOneRow, so a query taken over by a shape would count 1 instead of 3.
    site.insertRow(Role::HQ, "Src", {{"CO", "01"}, {"Code", "C"}, {"Qty", "4"}, {"Price", "1"}});
    WorkQueries::Hold caller("stock balance recalculation", {&site.data.rQuery1});
    ASSERT_FALSE(TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM Src"}).failed());
    ASSERT_EQ(site.data.rQuery1.recordCount(), 3);
    // A fresh insert goes to each shape, and the throw must come before its first read.
    EXPECT_THROW(GetParam().run(srcInsert()), db::EDatabaseError);
    EXPECT_EQ(site.data.rQuery1.recordCount(), 3);
    EXPECT_EQ(WorkQueries::holderOf(site.data.rQuery1), "stock balance recalculation");
    EXPECT_EQ(site.count(Role::Branch, "Src", "Code = 'OLD'"), 1);
}

const QStringList kOneRow{"SELECT * FROM Src WHERE Code = 'A'"};

// To cover a new copy shape, add a case that makes it use rQuery1. The cases are built before a
// fixture exists, so they reach the queries through vData when they run and not through site.
INSTANTIATE_TEST_SUITE_P(
    CopyKit, HeldQuery,
    ::testing::Values(
        HeldCase{"Replace",
                 [](const TableCopy::Insert& ins) {
                     CopyShapes::Copy c;
                     c.deletes = {"DELETE FROM Src"};
                     c.sources = {{.query = &vData->rQuery1, .lines = kOneRow, .insert = ins}};
                     CopyShapes::replace(c);
                 }},
        HeldCase{"ReplaceOnItsSecondSource",
                 [](const TableCopy::Insert& ins) {
                     CopyShapes::Copy c;
                     c.deletes = {"DELETE FROM Src"};
                     // The first source names a query that is free. The refusal has to come from
                     // the second one, before the first is read or the delete is run.
                     c.sources = {{.query = &vData->rQuery2, .lines = kOneRow, .insert = ins},
                                  {.query = &vData->rQuery1, .lines = kOneRow, .insert = ins}};
                     CopyShapes::replace(c);
                 }},
        HeldCase{"KeyedRow",
                 [](const TableCopy::Insert& ins) {
                     // The shape chooses its queries itself, and rQuery1 has to be among them for
                     // this case to throw. Qty serves as the record key because Src has no RecID
                     // column.
                     CopyShapes::keyedRow({.removalCode = "SRCD",
                                           .hqLines = kOneRow,
                                           .branchLines = kOneRow,
                                           .recIdColumn = "Qty",
                                           .deleteHead = "DELETE FROM Src WHERE Qty = ",
                                           .insert = ins});
                 }},
        HeldCase{"KeyedRecord",
                 [](const TableCopy::Insert& ins) {
                     CopyShapes::keyedRecord({.removalCode = "SRCD",
                                              .hqLines = kOneRow,
                                              .branchLines = kOneRow,
                                              .recIdColumn = "Qty",
                                              .insert = ins,
                                              .updateHead = "UPDATE Src SET ",
                                              .whereRecId = " WHERE Qty = ",
                                              .deleteHead = "DELETE FROM Src "});
                 }},
        HeldCase{"CompanyTable",
                 [](const TableCopy::Insert& ins) {
                     CopyShapes::copyCompanyTable({.insert = ins,
                                                   .read = kOneRow,
                                                   .deleteSql = "DELETE FROM Src",
                                                   .readFailed = [](const QString&) {},
                                                   .notFound = [] {},
                                                   .batchFailed = [] {}});
                 }},
        HeldCase{"KeyedRows",
                 [](const TableCopy::Insert& ins) {
                     CopyShapes::copyKeyedRows({.deletes = {"DELETE FROM Src"},
                                                .head = {.read = kOneRow,
                                                         .insert = ins,
                                                         .readFailed = [](const QString&) {}}});
                 }},
        HeldCase{"Document",
                 [](const TableCopy::Insert& ins) {
                     CopyShapes::Document d;
                     d.parts = {
                         {.source = {.query = &vData->rQuery1, .lines = kOneRow, .insert = ins}}};
                     // The hook lists a delete of the whole table and lets the copy go on, so if
                     // the hold were ignored the branch would lose its OLD row.
                     d.atBranch = [](QStringList* deletes) -> std::optional<bool> {
                         *deletes << "DELETE FROM Src";
                         return std::nullopt;
                     };
                     CopyShapes::copyDocument(d);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Two sources of one copy on one query would leave the first one's rows unread: refused.
TEST_F(CopyKitSite, ACopyReadingOneQueryForTwoSourcesIsRefused) {
    CopyShapes::Copy c;
    c.deletes = {"DELETE FROM Src"};
    c.sources = {{.query = &site.data.rQuery1, .lines = kOneRow, .insert = srcInsert()},
                 {.query = &site.data.rQuery1,
                  .lines = {"SELECT * FROM Src WHERE Code = 'B'"},
                  .insert = srcInsert()}};
    EXPECT_THROW(CopyShapes::replace(c), db::EDatabaseError);
    EXPECT_EQ(site.count(Role::Branch, "Src", "Code = 'OLD'"), 1);
    // The refused copy does not keep the query it had already named for its first source.
    EXPECT_EQ(WorkQueries::holderOf(site.data.rQuery1), "");
}

TEST_F(CopyKitSite, AHoldGivesItsQueriesBackClosed) {
    {
        WorkQueries::Hold hold("first", {&site.data.rQuery1, &site.data.vQuery1});
        ASSERT_FALSE(TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM Src"}).failed());
        // A hold refused part-way takes nothing.
        EXPECT_THROW(WorkQueries::Hold("second", {&site.data.rQuery2, &site.data.vQuery1}),
                     db::EDatabaseError);
        EXPECT_EQ(WorkQueries::holderOf(site.data.rQuery2), "");
    }
    // The end of the block ends the hold, which also closes the rows that were read inside it.
    EXPECT_FALSE(site.data.rQuery1.active());
    EXPECT_EQ(WorkQueries::holderOf(site.data.vQuery1), "");
    // Taking both queries again would throw if either of them still had a holder.
    WorkQueries::Hold again("second", {&site.data.rQuery1, &site.data.vQuery1});
}

TEST(CopyShapesText, AnUpsertIsWrittenAsOneStatement) {
    // The where text is used twice, in the EXISTS test and in the UPDATE, so both look at the same
    // row. It brings its own leading blank, and the insert is appended as given.
    EXPECT_EQ(CopyShapes::upsert({.exists = "SELECT [RecID] FROM STKBalance WITH (NOLOCK)",
                                  .where = " WHERE [CO] = '01'",
                                  .update = "UPDATE STKBalance SET ",
                                  .sets = "[DTODate] = '2026/12/15'",
                                  .insert = "INSERT INTO STKBalance ( [CO] ) VALUES ( '01')"}),
              "IF EXISTS ( SELECT [RecID] FROM STKBalance WITH (NOLOCK) WHERE [CO] = '01' ) UPDATE "
              "STKBalance SET "
              "[DTODate] = '2026/12/15' WHERE [CO] = '01' ELSE INSERT INTO STKBalance ( [CO] ) "
              "VALUES ( '01')");
}

struct ChecksCase {
    const char* name;
    RecordKit::Order order;
    bool firstFails, secondFails;
    // The code and text of the failure that is kept, joined by " - ", or "0" when no check failed.
    const char* result;
};
void PrintTo(const ChecksCase& c, std::ostream* os) {
    *os << c.name << " (\"" << c.result << "\")";
}
class RecordChecks : public ::testing::TestWithParam<ChecksCase> {};
TEST_P(RecordChecks, ReportTheFailureTheirOrderKeeps) {
    // Both strings start out filled, so the NoneFail case passes only if old content does not show
    // up in the result.
    QString code = "x", message = "old";
    RecordKit::Checks checks(code, message, GetParam().order);
    // A true first argument means that the check failed; it is the failure condition, not the
    // condition to be met.
    checks.fail(GetParam().firstFails, "1", "Company Code is Blank");
    checks.fail(GetParam().secondFails, "2", "Branch Code is Blank");
    EXPECT_EQ(checks.result(), GetParam().result);
    EXPECT_EQ(checks.ok(), QString(GetParam().result) == "0");
}
// With both checks failing, the order alone decides: LastWins gives "2 - ..." and StopAtFirst
// gives "1 - ...". The last case shows that StopAtFirst waits for a failure and does not stop
// after the first check.
INSTANTIATE_TEST_SUITE_P(
    RecordKit, RecordChecks,
    ::testing::Values(ChecksCase{"NoneFail", RecordKit::Order::LastWins, false, false, "0"},
                      ChecksCase{"LastWinsKeepsTheLast", RecordKit::Order::LastWins, true, true,
                                 "2 - Branch Code is Blank"},
                      ChecksCase{"StopAtFirstKeepsTheFirst", RecordKit::Order::StopAtFirst, true,
                                 true, "1 - Company Code is Blank"},
                      ChecksCase{"StopAtFirstWithOnlyTheSecond", RecordKit::Order::StopAtFirst,
                                 false, true, "2 - Branch Code is Blank"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordKit, BlankStampsTakeTodayNowAndTheDefaults) {
    TestSite site;
    // The fixed clock makes the date and time stamps predictable.
    site.setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0)));
    // The time holds two blanks and still counts as blank, while the filled mac must survive its
    // default "0000".
    QString date, time = "  ", user, mac = "AB";
    RecordKit::fillBlankStamps(date, time, user, mac, {.user = "SYSTEM", .macId = "0000"});
    EXPECT_EQ(date, "2026/12/15");
    EXPECT_EQ(time, "10:30:00");
    EXPECT_EQ(user, "SYSTEM");
    EXPECT_EQ(mac, "AB");
}

TEST(RecordKit, AppendAddsTheStatementOrReportsTheResult) {
    TestSite site;
    // SQLMemo1 is a global, so it is emptied first to make the size checks below independent of
    // earlier tests.
    SysVoz::sg_ClearSQL(1);
    // A result other than "0" is treated as an error text: it goes to the reporter, which puts its
    // prefix in front, and the statement is not added.
    EXPECT_FALSE(
        RecordKit::append("3 - Module Code is Blank", "INSERT x", RecordKit::reportAs("Error - ")));
    EXPECT_EQ(SysVoz::sErrorMsg, "Error - 3 - Module Code is Blank");
    EXPECT_TRUE(SysVoz::SQLMemo1.isEmpty());
    EXPECT_TRUE(RecordKit::append("0", "INSERT x", RecordKit::reportAs("Error - ")));
    EXPECT_EQ(SysVoz::SQLMemo1.size(), 1);
}

struct Rec {
    QString zCode;
    double zPrice = 0;
    // Needs 64 bits: the 3000000000 used below is above 2147483647, the largest value of a signed
    // 32-bit integer.
    qint64 zQty = 0;
};

TEST_F(CopyKitSite, FieldSlotsFillAndWriteARecordKeepingWholeNumbersWhole) {
    // Each slot ties a column name to a member of Rec. The same list fills, writes, names and
    // clears the fields, so a column is added in one place and its order applies to all four.
    const QVector<RecordKit::FieldSlot<Rec>> fieldSlots = {
        {"Code", 1, &Rec::zCode}, {"Price", &Rec::zPrice}, {"Qty", &Rec::zQty}};
    site.exec(Role::HQ, "UPDATE Src SET Qty = 3000000000 WHERE Code = 'B'");
    ASSERT_FALSE(
        TableCopy::readRows(site.data.rQuery1, {"SELECT * FROM Src WHERE Code = 'B'"}).failed());
    site.data.rQuery1.first();
    Rec r;
    RecordKit::assignFields(r, fieldSlots, site.data.rQuery1, "Src");
    // The price comes back as '2' without decimals, and the large quantity is written digit for
    // digit with no exponent.
    EXPECT_EQ(RecordKit::fieldValues(r, fieldSlots).join(u','), "'B','2','3000000000'");
    EXPECT_EQ(TableCopy::plainNames(RecordKit::columnsOf(fieldSlots)), "Code, Price, Qty");
    // Clearing empties text and sets numbers to zero, so a cleared record writes '' and '0' rather
    // than nulls.
    RecordKit::clearFields(r, fieldSlots);
    EXPECT_EQ(RecordKit::fieldValues(r, fieldSlots).join(u','), "'','0','0'");
}

TEST(RecordKit, TheAuditColumnListNamesItsFields) {
    // The text and the column table are declared separately. If one is changed without the other,
    // insertOf refuses such a list when it runs, so this check brings the mismatch to light
    // earlier.
    EXPECT_TRUE(
        TableCopy::namesMatch(vtSysAudit::SysAuditColumnText(), vtSysAudit::SysAuditColumns()));
}

}  // namespace

namespace {

TEST(HeadlessReporter, ABoxShownWithoutADisplayReachesTheServersLog) {
    TestSite site;
    ui::HeadlessReporter headless;
    // The reporter is called directly, with no window involved, and the text of the box must
    // arrive in the same log the data routines write to.
    headless.show(ui::BoxKind::Error, "Branch database not found");
    // Ends the test on an empty log, since last() must not be called on an empty list.
    ASSERT_FALSE(SysVoz::logLines().isEmpty());
    // The part of the line before "] " is not compared, so the test depends only on the message.
    EXPECT_TRUE(SysVoz::logLines().last().endsWith("] Branch database not found"))
        << SysVoz::logLines().last().toStdString();
}

}  // namespace
