/*
 * Checks that a contract queued by its number replaces the branch's copy as a whole, with header,
 * image, lines, debtors and suppliers, or leaves it untouched when a read or an insert fails.
 * SetUp stores the contract at head office; a test then adds an older branch copy, an image or
 * listeners as it needs, queues STKXAA to copy or STKXAD to remove, and reads the branch back.
 * ContractKept reuses that fixture to run one body over a list of failures.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "data/SysVoz.h"
#include "platform/db/DbField.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using Values = QMap<QString, QString>;

namespace {

// A contract at head office with its image, two lines, a debtor and a supplier; offline tills
// and an active web-shop application at the branch.
class ContractPrices : public ::testing::Test {
  protected:
    void SetUp() override {
        // Source H and user HQUSER are not carried over: the branch copy is expected to show G and
        // the service's own name.
        site.exec(Role::HQ,
                  "INSERT INTO STKCPRHdr (CO, Branch, CPRNo, CPRType, Description, FromDate, "
                  "ToDate, Source, Status, DTODate, DTOTime, DTOUser, DTOMacID) VALUES ('01', "
                  "'002', 'C100', 'P', 'Summer deals', '2026/12/01', '2026/12/31', 'H', 'A', "
                  "'2026/11/30', '07:00:00', 'HQUSER', 'HQ-PC')");
        // TEA is stored before COFFEE, yet the branch is expected to give COFFEE the lower RecID,
        // so the copy does not follow head office's order of insertion.
        line("TEA", "12.5", "3");
        line("COFFEE", "20", "1");
        // The apostrophe would end an SQL string if the name were put into a statement unescaped;
        // the copy test expects it back intact.
        site.insertRow(Role::HQ, "STKCPRDeb",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"CPRNo", "C100"},
                        {"Account", "ACC1"},
                        {"Name", "O'Brien Traders"}});
        site.insertRow(Role::HQ, "STKCPRSupplier",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"CPRNo", "C100"},
                        {"Account", "SUP1"},
                        {"CostPlus", "2.5"},
                        {"AllowPromo", "Y"}});
    }
    void line(const QString& code, const QString& price, const QString& units) {
        site.insertRow(Role::HQ, "STKCPRDet",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"CPRNo", "C100"},
                        {"StockCode", code},
                        {"PriceExcl", price},
                        {"Units", units},
                        {"DTOUser", "HQUSER"}});
    }
    // Gives both kinds of listener something to hear: an offline till, whose news goes to SvrTrig,
    // and an active web shop, whose news goes to OnlineSvrTrig.
    void tillsAndWebShop() {
        site.exec(Role::Branch,
                  "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) VALUES "
                  "('01', '002', '', '134', 'Y')");
        site.exec(Role::Branch,
                  "INSERT INTO POSTillMaster (CO, Branch, TillNo, OfflineTill) VALUES "
                  "('01', '002', 'T1', 'Y')");
        site.exec(Role::Branch,
                  "INSERT INTO SysAppSettings (AppID, Platform, AppActive) VALUES (4, 'WC', 'Y')");
        // A static flag and not a table row, so it has to be set apart from the inserts.
        SysVoz::sOnline = "Y";
    }
    // Bound as a blob because the bytes contain zeros, which text in a statement would not carry.
    void setImage(const QByteArray& bytes) {
        auto& c = site.conn(Role::HQ);
        db::DbQuery q(&c);
        q.SQL = QStringList{"UPDATE STKCPRHdr SET PromoImage = :img WHERE CPRNo = 'C100'"};
        q.setParamBlob(":img", bytes);
        q.execSQL();
    }
    // Empty for a missing header as well as for a header without an image, so ContractKept checks
    // the header's description too.
    QByteArray branchImage() {
        auto r = site.query(Role::Branch, "SELECT PromoImage FROM STKCPRHdr");
        if (r.rows.isEmpty()) return {};
        return db::DbField({}, r.rows[0][0], false).asBytes();
    }
    // Reads the first column alone; tests that want several join them in SQL. There a single NULL
    // makes the whole string NULL, so a field that was not filled shows up as a mismatch.
    QStringList column(Role r, const QString& sql) {
        QStringList out;
        for (const auto& row : site.query(r, sql).rows)
            out << db::DbField({}, row[0], false).asString();
        return out;
    }
    // An older copy the branch holds: three lines.
    void olderBranchCopy() {
        // Three old lines against head office's two: a count is enough to tell which copy the
        // branch holds.
        site.exec(Role::Branch,
                  "INSERT INTO STKCPRHdr (CO, Branch, CPRNo, Description) VALUES ('01', '002', "
                  "'C100', 'Old deals')");
        for (const char* code : {"A", "B", "C"})
            site.insertRow(
                Role::Branch, "STKCPRDet",
                {{"CO", "01"}, {"Branch", "002"}, {"CPRNo", "C100"}, {"StockCode", code}});
    }
    TestSite site;
};

TEST_F(ContractPrices, CopiesTheContractWholeWithItsImageAndTellsTillsAndWebShop) {
    tillsAndWebShop();
    olderBranchCopy();
    // The length is needed: without it the array would end at the first zero byte, after 4 of the
    // 12.
    const QByteArray image("\x89PNG\0\0\x01\x02\0end", 12);
    setImage(image);
    const qint64 id = site.addTrigger("STKXAA", {{"DocNo", "C100"}});
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "Transaction Successful");
    EXPECT_EQ(column(Role::Branch,
                     "SELECT Source || '|' || Description || '|' || DTOUser FROM "
                     "STKCPRHdr"),
              QStringList{"G|Summer deals|" + SysVoz::sSvrName});
    // The price reads 20.0 because SQLite writes a real number with its decimal point when joining
    // it to text; the units, a whole number, read 1.
    EXPECT_EQ(column(Role::Branch,
                     "SELECT StockCode || '|' || PriceExcl || '|' || Units || '|' "
                     "|| DTOUser FROM STKCPRDet ORDER BY RecID"),
              (QStringList{"COFFEE|20.0|1|" + SysVoz::sSvrName, "TEA|12.5|3|" + SysVoz::sSvrName}));
    EXPECT_EQ(column(Role::Branch, "SELECT Name FROM STKCPRDeb"), QStringList{"O'Brien Traders"});
    EXPECT_EQ(column(Role::Branch, "SELECT CostPlus FROM STKCPRSupplier"), QStringList{"2.5"});
    EXPECT_EQ(branchImage(), image);
    // The web shop first hears of the removal, then of the new copy.
    EXPECT_EQ(column(Role::Branch, "SELECT TxTp || '|' || DocNo FROM OnlineSvrTrig ORDER BY RecID"),
              (QStringList{"STKXAD|C100", "STKXAA|C100"}));
    // A single row: the till hears of the new copy but not of the removal that the web shop is
    // told about first.
    EXPECT_EQ(
        column(Role::Branch, "SELECT SubAccount || '|' || DocNo || '|' || TillNo FROM SvrTrig"),
        QStringList{"STKXAA|C100|T1"});
}

TEST_F(ContractPrices, RemovalNeedsNoHeadOfficeRowsAndWritesNoTillTriggers) {
    tillsAndWebShop();
    olderBranchCopy();
    // The lines, debtor and supplier stay behind at head office; the removal works from the
    // document number alone.
    site.exec(Role::HQ, "DELETE FROM STKCPRHdr");
    const qint64 id = site.addTrigger("STKXAD", {{"DocNo", "C100"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "STKCPRHdr"), 0);
    EXPECT_EQ(site.count(Role::Branch, "STKCPRDet"), 0);
    EXPECT_EQ(column(Role::Branch, "SELECT TxTp FROM OnlineSvrTrig"), QStringList{"STKXAD"});
    // An offline till was set up above, so 0 means that the removal tells no till, not that there
    // was none to tell.
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig"), 0);
}

// A missing header is enough for the contract to count as gone, even with its lines still at head
// office. Status 2 does not mean that the branch was left alone here: the old copy is deleted,
// unlike in the ContractKept cases, where head office could not be read or the copy was refused.
TEST_F(ContractPrices, AContractGoneAtHeadOfficeIsRemovedAndTheRowFails) {
    olderBranchCopy();
    site.exec(Role::HQ, "DELETE FROM STKCPRHdr");
    const qint64 id = site.addTrigger("STKXAA", {{"DocNo", "C100"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "Source Contract NOT Found: C100");
    EXPECT_EQ(site.count(Role::Branch, "STKCPRDet"), 0);
}

// A read that fails or a copy the branch refuses leaves the branch's earlier contract whole.
struct KeepCase {
    const char* name;
    // An empty string means no change on that side. The test looks at the first character, so
    // neither change may be null.
    const char* hqChange;
    const char* branchChange;
    // Compared as a prefix, since the database's own error text can follow.
    const char* message;
};
// gtest finds this through the struct's namespace, so it has to stay beside KeepCase; without it a
// failure would print the raw bytes.
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter alone. TestWithParam would bring in ::testing::Test a
// second time, as ContractPrices already derives from it.
class ContractKept : public ContractPrices, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(ContractKept, TheBranchKeepsItsEarlierCopy) {
    const KeepCase& c = GetParam();
    olderBranchCopy();
    // Head office's image comes with its copy only: a refused copy leaves the branch's header
    // without one.
    setImage(QByteArray("\x89PNG\0new", 8));
    // The damage comes after the seeding, which needs the tables intact, and before the row is
    // queued.
    if (*c.hqChange) site.exec(Role::HQ, c.hqChange);
    if (*c.branchChange) site.exec(Role::Branch, c.branchChange);
    const qint64 id = site.addTrigger("STKXAA", {{"DocNo", "C100"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(c.message))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(column(Role::Branch, "SELECT Description FROM STKCPRHdr"), QStringList{"Old deals"});
    EXPECT_EQ(site.count(Role::Branch, "STKCPRDet"), 3);
    EXPECT_TRUE(branchImage().isEmpty());
}

// One case breaks a read at head office, the other a write at the branch; both must end with the
// old header and its three lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContractKept,
    ::testing::Values(
        KeepCase{"SupplierTableUnreadable", "DROP TABLE STKCPRSupplier", "",
                 "SQL Error Reading STKCPRSupplier: "},
        KeepCase{"DebtorInsertRefused", "",
                 "CREATE TRIGGER refuse BEFORE INSERT ON STKCPRDeb BEGIN SELECT RAISE(ABORT, "
                 "'refused'); END",
                 "[SysVoz.sg_ExecSQL] Error Executing SQL"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
