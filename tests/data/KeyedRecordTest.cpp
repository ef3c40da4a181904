/*
 * Runs CopyShapes::keyedRecord against a small table that exists at head office and at the branch,
 * and checks the branch rows left behind as well as the SQL batches sent. The fixture supplies the
 * shape, the trigger code picks between copying and removal, and a batch observer collects the
 * statements. Each test puts rows on either side first, then calls run and compares.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "data/CopyShapes.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// A small keyed table on both sides, and the shape that keeps one of its rows.
class KeyedRecordSite : public ::testing::Test {
  protected:
    // The defaults for NOTE and QTY let a test insert a row by its key alone, which then reads
    // back as an empty note and quantity 0.
    void SetUp() override {
        for (Role r : {Role::HQ, Role::Branch})
            site.exec(
                r,
                "CREATE TABLE Kr (RECID INTEGER PRIMARY KEY AUTOINCREMENT, CO "
                "VARCHAR(2), CODE VARCHAR(5), NOTE VARCHAR(20) DEFAULT '', QTY NUMERIC DEFAULT 0)");
        site.data.Connect_Branch_Vorelan();
        site.data.Connect_HQ_Vorelan();
        SysVoz::setBatchObserver([this](const QString& b) { batches << b; });
    }
    // The observer holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed, or a later batch would call into a dead object.
    void TearDown() override { SysVoz::setBatchObserver({}); }

    // Both sides are read with the same query. The two failure handlers put different prefixes
    // into sErrorMsg, so a test can tell which read failed. The key columns stay out of the SET
    // list of an update, and namePad widens column names to six characters, giving "NOTE  =" and
    // "QTY   =".
    static CopyShapes::KeyedRecord shape() {
        const QStringList lines = {"SELECT * FROM Kr ", " WHERE CO = '01'", " AND CODE = 'A'"};
        return {
            .removalCode = "KRD",
            .hqLines = lines,
            .readFailed = [](const QString& m) { SysVoz::sErrorMsg = "hq: " + m; },
            .branchLines = lines,
            .branchReadFailed = [](const QString& m) { SysVoz::sErrorMsg = "branch: " + m; },
            .recIdColumn = "RECID",
            .insert = {.table = "Kr",
                       .head = "INSERT INTO Kr ( ",
                       .list = TableCopy::columnList("CO, CODE, NOTE, QTY", {.reals = {"QTY"}})},
            .updateHead = "UPDATE Kr SET ",
            .keyColumns = {"CO", "CODE"},
            .namePad = 6,
            .whereRecId = " WHERE RECID = ",
            .deleteHead = "DELETE FROM Kr "};
    }
    // With the code "KRD", equal to the shape's removalCode, the call removes the branch row; with
    // "KR" it inserts or updates.
    bool run(const char* code) {
        SysVoz::sTrigTxTp = code;
        return CopyShapes::keyedRecord(shape());
    }
    // Gives one line per row with fields joined by bars, in RECID order so that the comparison
    // does not depend on how the database returns rows.
    QString branchRows() {
        QStringList out;
        const db::DbResult r =
            site.query(Role::Branch, "SELECT RECID, CODE, NOTE, QTY FROM Kr ORDER BY RECID");
        for (const auto& row : r.rows) {
            QStringList f;
            for (int i = 0; i < row.size(); ++i)
                f << db::DbField(r.columns[i].name, row[i], false).asString();
            out << f.join('|');
        }
        return out.join('\n');
    }

    TestSite site;
    QStringList batches;
};

}  // namespace

TEST_F(KeyedRecordSite, ARowTheBranchLacksIsInserted) {
    site.insertRow(Role::HQ, "Kr", {{"CO", "01"}, {"CODE", "A"}, {"NOTE", "new"}, {"QTY", "2.5"}});
    EXPECT_TRUE(run("KR"));
    EXPECT_EQ(branchRows(), "1|A|new|2.5");
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].trimmed(),
              "INSERT INTO Kr ( CO, CODE, NOTE, QTY ) VALUES ( "
              "'01','A','new','2.5') ;");
}

TEST_F(KeyedRecordSite, ARowTheBranchHoldsIsUpdatedInPlace) {
    // This row takes RECID 1, so the branch's row A gets 2 while head office's has 1. An update
    // that used head office's RECID would hit row Z instead.
    site.insertRow(Role::Branch, "Kr", {{"CO", "01"}, {"CODE", "Z"}});
    site.insertRow(Role::Branch, "Kr", {{"CO", "01"}, {"CODE", "A"}, {"NOTE", "old"}});
    site.insertRow(Role::HQ, "Kr", {{"CO", "01"}, {"CODE", "A"}, {"NOTE", "new"}, {"QTY", "3"}});
    EXPECT_TRUE(run("KR"));
    EXPECT_EQ(branchRows(), "1|Z||0\n2|A|new|3");
    ASSERT_EQ(batches.size(), 1);
    // The row is addressed by the branch's own RECID, and CO and CODE are not written again.
    EXPECT_EQ(batches[0].trimmed(), "UPDATE Kr SET NOTE  = 'new',QTY   = '3' WHERE RECID = '2' ;");
}

namespace {

struct RemovalCase {
    const char* name;
    bool hqHolds;
    bool branchHolds;
    const char* left;
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

// KeyedRecordSite is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class KeyedRecordRemoval : public KeyedRecordSite,
                           public ::testing::WithParamInterface<RemovalCase> {};

}  // namespace

// A removal needs the row on both sides. If head office no longer has it, the branch row stays,
// and if the branch has none, the call still succeeds.
TEST_P(KeyedRecordRemoval, DeletesTheBranchRowOnlyWhileHeadOfficeHoldsIt) {
    const RemovalCase& c = GetParam();
    if (c.branchHolds) site.insertRow(Role::Branch, "Kr", {{"CO", "01"}, {"CODE", "A"}});
    if (c.hqHolds) site.insertRow(Role::HQ, "Kr", {{"CO", "01"}, {"CODE", "A"}});
    EXPECT_TRUE(run("KRD"));
    EXPECT_EQ(branchRows(), c.left);
}

INSTANTIATE_TEST_SUITE_P(KeyedRecordSite, KeyedRecordRemoval,
                         ::testing::Values(RemovalCase{"HeldOnBothSides", true, true, ""},
                                           RemovalCase{"GoneFromHeadOffice", false, true, "1|A||0"},
                                           RemovalCase{"NotAtTheBranch", true, false, ""}),
                         [](const ::testing::TestParamInfo<RemovalCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(KeyedRecordSite, AReadThatFailsFailsAndChangesNothing) {
    site.insertRow(Role::Branch, "Kr", {{"CO", "01"}, {"CODE", "A"}, {"NOTE", "keep"}});
    // Dropping the table makes the head office read fail, which must not be taken for a row that
    // is absent: that case returns true, this one false.
    site.exec(Role::HQ, "DROP TABLE Kr");
    EXPECT_FALSE(run("KRD"));
    EXPECT_TRUE(SysVoz::sErrorMsg.startsWith("hq: ")) << SysVoz::sErrorMsg.toStdString();
    EXPECT_EQ(branchRows(), "1|A|keep|0");
    // No statement may have been sent at all, which the unchanged row alone would not prove.
    EXPECT_TRUE(batches.isEmpty());
}
