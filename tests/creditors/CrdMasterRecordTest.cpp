/*
 * Checks the creditor master record, which turns its fields into one INSERT statement. A test
 * fills a record, calls GenerateSQL and looks at the returned code, the statement text or, through
 * stored, the value the branch database ends up with. The order is Prepare, then the fields, then
 * GenerateSQL, since Prepare empties whatever was set before. Two case tables cover the checks for
 * blank fields and the cutting of long texts.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "creditors/CrdAccountSite.h"
#include "creditors/vtCrdMaster.h"
#include "data/TableCopy.h"

using namespace crdtest;
using vtCrdMaster::TCRDMaster;

namespace {

// Fills just the four fields that GenerateSQL checks for blanks, so a test can change one other
// field and still get "0".
TCRDMaster valid() {
    TCRDMaster r;
    r.Prepare();
    r.zCO = "01";
    r.zBranch = "002";
    r.zAccount = "SUP1";
    r.zName = "Acme Supplies";
    return r;
}

// The values of the record's statement as the branch stores them.
class CrdMasterRecord : public ::testing::Test {
  protected:
    // Runs the statement for real and reads the column back, so quoting and cutting are judged by
    // what arrives. The table is emptied first to leave a single row to read. The record is passed
    // by reference and keeps the defaults that GenerateSQL fills in.
    QString stored(TCRDMaster& r, const QString& column) {
        // EXPECT is used because ASSERT cannot leave a function that returns a value.
        EXPECT_EQ(r.GenerateSQL(), "0");
        site.exec(Role::Branch, "DELETE FROM CRDMaster");
        site.exec(Role::Branch, r.zReturnSQL);
        return site.scalar(Role::Branch, "SELECT " + column + " FROM CRDMaster");
    }
    TestSite site;
};

}  // namespace

TEST_F(CrdMasterRecord, TheStatementWritesTheTablesColumnsInTheirOrderAndKinds) {
    // The branch table lists the columns in statement order, after its RecID.
    QStringList tableColumns;
    // Field 1 of a table_info row is the column's name.
    for (const auto& row : site.query(Role::Branch, "PRAGMA table_info(CRDMaster)").rows)
        tableColumns << db::DbField("name", row[1], false).asString();
    // RecID comes first in the table but is not written by the statement.
    tableColumns.removeFirst();
    const TableCopy::Columns& cols = vtCrdMaster::CRDMasterColumns();
    QStringList names, reals, integers;
    int texts = 0;
    for (const auto& c : cols) {
        names << c.name;
        if (c.kind == TableCopy::Kind::Real) reals << c.name;
        if (c.kind == TableCopy::Kind::Integer) integers << c.name;
        if (c.kind == TableCopy::Kind::Text) ++texts;
    }
    // Lists are compared in order, so a column moved in the schema or in the code fails here even
    // when the set of names is the same.
    EXPECT_EQ(names, tableColumns);
    EXPECT_EQ(cols.size(), 132);
    // The kinds add up to the whole: 101 texts, 9 reals and 22 integers make 132 columns.
    EXPECT_EQ(texts, 101);
    EXPECT_EQ(reals, QString("CRLimit MonthEnd Balance DeliveryBalance TermFromValue TermDiscount "
                             "BCAdjFactor DefaultGP SimplifierPerc")
                         .split(' '));
    EXPECT_EQ(integers, QString("Exterm01 Exterm02 Exterm03 Exterm04 Exterm05 Exterm06 Exterm07 "
                                "Exterm08 Exterm09 Exterm10 Exterm11 Exterm12 AvgStkBulk "
                                "AvgStkReplenish Buffer LeadTime MinimumFactor MaximumFactor "
                                "SalesMonths PeriodDays Periods PeriodOrder")
                            .split(' '));

    TCRDMaster r = valid();
    ASSERT_EQ(r.GenerateSQL(), "0");
    EXPECT_TRUE(r.zReturnSQL.startsWith("INSERT INTO CRDMaster ( [CO], [Branch], [Account], "))
        << r.zReturnSQL.toStdString();
    EXPECT_TRUE(
        r.zReturnSQL.contains("[OrdersEMail], [Transporter], [ContraDEBAccount] ) VALUES "
                              "( '01','002','SUP1','Acme Supplies',"));
    // The last column, ContraDEBAccount, was left blank and is written as an empty text, not left
    // out.
    EXPECT_TRUE(r.zReturnSQL.endsWith("'')"));
}

namespace {

struct CheckCase {
    const char* name;
    const char* co;
    const char* branch;
    const char* account;
    const char* crdName;
    const char* result;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CrdMasterChecks : public ::testing::TestWithParam<CheckCase> {};

}  // namespace

// When several checks fail, the one with the highest number is reported: with company and account
// both blank the result is 3, not 1. Spaces and control characters count as blank. No statement
// may be left to run after a failure.
TEST_P(CrdMasterChecks, ReportTheLastFailureAndBuildNothing) {
    const CheckCase& c = GetParam();
    TCRDMaster r;
    r.Prepare();
    r.zCO = c.co;
    r.zBranch = c.branch;
    r.zAccount = c.account;
    r.zName = c.crdName;
    EXPECT_EQ(r.GenerateSQL(), c.result);
    if (QString(c.result) != "0") {
        EXPECT_TRUE(r.zReturnSQL.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    CrdMasterRecord, CrdMasterChecks,
    ::testing::Values(
        CheckCase{"AllBlank", "", "", "", "", "4 - Creditor Name is Blank"},
        CheckCase{"OnlyBranchBlank", "01", "", "SUP1", "Acme", "2 - Branch Code is Blank"},
        CheckCase{"CompanyOfSpaces", "   ", "002", "SUP1", "Acme", "1 - Company Code is Blank"},
        CheckCase{"AccountOfControlCharacters", "01", "002", "\t\r\n", "Acme",
                  "3 - Creditor Account Code is Blank"},
        CheckCase{"CompanyAndAccountBlank", "", "002", " ", "Acme",
                  "3 - Creditor Account Code is Blank"},
        CheckCase{"AllGiven", "01", "002", "SUP1", "Acme", "0"}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

TEST_F(CrdMasterRecord, BlankStampsTakeTheirDefaultsEvenWhenACheckFails) {
    TCRDMaster r;
    r.Prepare();
    EXPECT_EQ(r.GenerateSQL(), "4 - Creditor Name is Blank");
    EXPECT_EQ(r.zDTODate, "2026/12/15");
    EXPECT_EQ(r.zDTOTime, "10:30:00");
    EXPECT_EQ(r.zDTOUser, "SYSTEM");
    EXPECT_EQ(r.zDTOMacID, "SYSTEM");

    TCRDMaster given = valid();
    // The column takes 10 characters, so HEADOFFICE is what remains. The given date is kept, while
    // the blank DTOMacID still gets its default.
    given.zDTOUser = "HEADOFFICEUSER";  // 14 characters
    given.zDTODate = "2026/01/05";
    EXPECT_EQ(stored(given, "DTOUser || '|' || DTODate || '|' || DTOMacID"),
              "HEADOFFICE|2026/01/05|SYSTEM");
}

TEST_F(CrdMasterRecord, PrepareEmptiesEveryField) {
    TCRDMaster r = valid();
    r.zCRLimit = 5;
    r.zPeriods = 3;
    // A statement from earlier use must go too, or a caller could run it again for the next
    // record.
    r.zReturnSQL = "x";
    r.Prepare();
    EXPECT_TRUE(r.zCO.isEmpty() && r.zName.isEmpty() && r.zReturnSQL.isEmpty());
    EXPECT_EQ(r.zCRLimit, 0);
    EXPECT_EQ(r.zPeriods, 0);
    EXPECT_TRUE(r.zDTOUser.isEmpty());  // the defaults come only with GenerateSQL
}

namespace {

// One text field to set, named by a member pointer, and the column and value to expect back from
// the branch.
struct CutCase {
    const char* name;
    QString TCRDMaster::*field;
    QString value;
    const char* column;
    QString stored;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CrdMasterCuts : public CrdMasterRecord, public ::testing::WithParamInterface<CutCase> {};

}  // namespace

TEST_P(CrdMasterCuts, TextIsCutToItsWidthAndNeverPadded) {
    const CutCase& c = GetParam();
    TCRDMaster r = valid();
    // The dot binds tighter than .*, so this reads the pointer from c and then applies it to r.
    r.*c.field = c.value;
    EXPECT_EQ(stored(r, c.column), c.stored);
}

// Widths differ by column: BillToAccount keeps 1 character, AccountType 2, Name 50, while Notepad
// keeps all 5000. Leading spaces are kept. In QuoteDoubled the quotes are doubled only inside the
// statement, so the stored name equals the given one.
INSTANTIATE_TEST_SUITE_P(
    CrdMasterRecord, CrdMasterCuts,
    ::testing::Values(
        CutCase{"NameOf60", &TCRDMaster::zName, QString(60, 'N'), "Name", QString(50, 'N')},
        CutCase{"NameWithLeadingSpaces", &TCRDMaster::zName, "  Acme", "Name", "  Acme"},
        CutCase{"NotepadWhole", &TCRDMaster::zNotepad, QString(5000, 'x'), "Notepad",
                QString(5000, 'x')},
        CutCase{"BillToAccount", &TCRDMaster::zBillToAccount, "ABC", "BillToAccount", "A"},
        CutCase{"TermCode", &TCRDMaster::zTermCode, "30", "TermCode", "3"},
        CutCase{"BusPostCode", &TCRDMaster::zBusPostCode, "123456", "BusPostCode", "1234"},
        CutCase{"AccountType", &TCRDMaster::zAccountType, "ABC", "AccountType", "AB"},
        CutCase{"QuoteDoubled", &TCRDMaster::zName, "O'Brien's", "Name", "O'Brien's"},
        CutCase{"ShortValueUnchanged", &TCRDMaster::zPostCode, "12", "PostCode", "12"}),
    [](const ::testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

// These checks read the statement itself, because the quotes around a number cannot be seen once
// it is stored.
TEST(CrdMasterNumbers, AreWrittenQuotedInTheirGeneralForm) {
    TCRDMaster r = valid();
    r.zCRLimit = 0;
    r.zBalance = 1234.5;
    r.zMonthEnd = 100;
    r.zExterm01 = 12;
    r.zName = "O'Brien";
    ASSERT_EQ(r.GenerateSQL(), "0");
    // Takes everything after VALUES, so the column names cannot match by chance.
    const QString values = r.zReturnSQL.section(" ) VALUES ( ", 1);
    EXPECT_TRUE(values.startsWith("'01','002','SUP1','O''Brien',")) << values.toStdString();
    // BillToAccount is empty, then CRLimit.
    EXPECT_TRUE(values.contains("'','0','',")) << values.toStdString();
    // No trailing zeros are added: 1234.5 stays as it is and the real 100 is written without a
    // decimal point.
    EXPECT_TRUE(values.contains("'1234.5'"));
    EXPECT_TRUE(values.contains("'100'"));
    EXPECT_TRUE(values.contains("'12'"));
}
