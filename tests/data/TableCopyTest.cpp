#include <gtest/gtest.h>

#include "data/ReadRows.h"
#include "data/TableCopy.h"
#include "platform/db/DbError.h"
#include "support/TestSite.h"

using namespace TableCopy;
using testsupport::Role;
using testsupport::TestSite;

class TableCopySite : public ::testing::Test {
  protected:
    void SetUp() override {
        site.exec(
            Role::HQ,
            "CREATE TABLE Src (Code VARCHAR(10), Qty INTEGER, Price NUMERIC, Active VARCHAR(1), "
            "UserPswd VARCHAR(10), Note VARCHAR(20))");
        site.exec(Role::HQ,
                  "INSERT INTO Src VALUES ('it''s', NULL, 12.5, 'Y', 'abc', 'longer than five')");
        site.data.Connect_HQ_Vorelan();
        ASSERT_EQ(readRows(site.data.rQuery1, {"SELECT * FROM Src"}).state, Read::Rows);
    }
    TestSite site;
};

TEST_F(TableCopySite, InsertAndUpdateFromTheHeadOfficeRow) {
    const Columns cols = {{"Code"},
                          {"Qty", Kind::Integer},
                          {"Price", Kind::Real},
                          {"Active", Kind::Flag},
                          {"Note", Kind::Text, 5}};
    EXPECT_EQ(insertFromRow("Dst", cols, site.data.rQuery1, {{"active", "0"}}),
              "INSERT INTO Dst (Code, Qty, Price, Active, Note) VALUES ('it''s', '0', '12.5', 0, "
              "'longe')");
    EXPECT_EQ(
        updateFromRow("Dst", cols, site.data.rQuery1, "Code = 'x'", {"Code"}),
        "UPDATE Dst SET Qty = '0', Price = '12.5', Active = -1, Note = 'longe' WHERE Code = 'x'");
}

TEST_F(TableCopySite, TheSetListOfAnUpdateBracketsEachColumn) {
    const Columns cols = {{"Code"}, {"Qty", Kind::Integer}, {"Price", Kind::Real}};
    EXPECT_EQ(setsOf(cols, site.data.rQuery1, "Src"),
              "[Code] = 'it''s',[Qty] = '0',[Price] = '12.5'");
}

TEST_F(TableCopySite, MissingColumnsAndBadValuesNameTableAndColumnButNoSecret) {
    try {
        rowValue(site.data.rQuery1, {"Missing"}, "Src");
        FAIL();
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Table Src has no column Missing");
    }
    try {
        rowValue(site.data.rQuery1, {"Note", Kind::Integer}, "Src");
        FAIL();
    } catch (const db::EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith("Table Src, column Note: "))
            << e.message().toStdString();
    }
    try {
        rowValue(site.data.rQuery1, {"UserPswd", Kind::Integer}, "Src");
        FAIL();
    } catch (const db::EDatabaseError& e) {
        EXPECT_FALSE(e.message().contains("abc")) << e.message().toStdString();
    }
}

TEST_F(TableCopySite, AFailedReadIsReportedNotTakenForNoRows) {
    const ReadResult r = readRows(site.data.rQuery2, {"SELECT * FROM NoSuchTable"});
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.message.contains("NoSuchTable")) << r.message.toStdString();
    EXPECT_FALSE(site.data.rQuery2.active());
}
