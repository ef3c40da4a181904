/*
 * Checks the records that turn field values into SQL for the account, ledger and balance tables.
 * The order of calls is the same for all three: Prepare resets the record, the caller fills the
 * fields, and GenerateSQL returns either "0" with the statement in zReturnSQL or a numbered
 * message with no statement. The records don't run the statement themselves, so the tests execute
 * it on the branch database and read the row back. The balance record also needs an open
 * connection, because it looks up the existing row to choose between INSERT and UPDATE.
 */
#include <gtest/gtest.h>

#include "debtors/DebtorSite.h"
#include "debtors/vtDebMaster.h"
#include "records/vtDebBalance.h"
#include "records/vtDebTxan.h"

using namespace debtortest;
using TableCopy::Kind;
using vtDebBalance::TDebBalance;
using vtDebMaster::TDebMaster;
using vtDebTxan::TDebTxan;

// ---- The debtor account record ---------------------------------------------------------------

TEST(DebMasterColumns, MatchTheBranchTableInCountAndOrder) {
    TestSite site;
    const auto& cols = vtDebMaster::DEBMasterColumns();
    // Stops the test on a wrong size, because the positions checked below index the list directly,
    // up to 143.
    ASSERT_EQ(cols.size(), 143);
    const db::DbResult info = site.query(Role::Branch, "PRAGMA table_info(DEBMaster)");
    QStringList table;
    for (const auto& row : info.rows) table << row[1].text;
    // RecID is in the table but not in the column list, so it is taken out before names and order
    // are compared.
    table.removeAll("RecID");
    QStringList names;
    for (const auto& c : cols) names << c.name;
    EXPECT_EQ(names, table);

    int texts = 0, reals = 0, integers = 0;
    // The conditional picks one of the three counters itself, not a copy, so ++ counts in place.
    // The totals have to add up: 126 + 13 + 4 = 143.
    for (const auto& c : cols)
        (c.kind == Kind::Text ? texts : c.kind == Kind::Real ? reals : integers)++;
    EXPECT_EQ(texts, 126);
    EXPECT_EQ(reals, 13);
    EXPECT_EQ(integers, 4);

    // Positions count from 1, hence the pos - 1 below. A width of -1 means that no cut applies: it
    // stands for the numbers and for Notepad, which the insert test stores with all 3000
    // characters.
    struct Case {
        int pos;
        const char* name;
        Kind kind;
        int width;
    } cases[] = {
        {1, "CO", Kind::Text, 10},
        {5, "Name", Kind::Text, 50},
        {30, "CreditLimit", Kind::Real, -1},
        {61, "Notepad", Kind::Text, -1},
        {79, "TermFromValue", Kind::Integer, -1},
        {104, "StokvelPswd", Kind::Integer, -1},
        {114, "ECommPswd", Kind::Text, 10},
        {120, "COstPlusCode", Kind::Text, 1},
        {129, "CustOrderNo", Kind::Text, 1},
        {130, "BeesAccountID", Kind::Text, 50},
        {136, "BEESInd", Kind::Text, 1},
        {143, "Vorelan_API_Branch", Kind::Text, 10},
    };
    for (const auto& c : cases) {
        const auto& col = cols[c.pos - 1];
        EXPECT_EQ(col.name, c.name) << c.pos;
        EXPECT_EQ(col.kind, c.kind) << c.pos;
        EXPECT_EQ(col.width, c.width) << c.pos;
    }
}

// The checks don't stop at the first failure; a later one overwrites the result. With company and
// account both blank the answer is 3, not 1, and with all four blank it is 4. A space or a tab
// counts as blank.
TEST(DebMaster, ChecksRunInOrderAndTheLastFailureWins) {
    struct Case {
        const char* co;
        const char* br;
        const char* acc;
        const char* name;
        const char* result;
    } cases[] = {
        {"", "", "", "", "4 - Debtors Name is Blank"},
        {" ", "002", "ACC1", "Acme", "1 - Company Code is Blank"},
        {"01", "", "ACC1", "Acme", "2 - Branch Code is Blank"},
        {"01", "002", "\t", "Acme", "3 - Debtor Account Code is Blank"},
        {"", "002", "", "Acme", "3 - Debtor Account Code is Blank"},
        {"01", "002", "ACC1", "Acme", "0"},
    };
    for (const auto& c : cases) {
        TDebMaster rec;
        rec.Prepare();
        rec.zCO = c.co;
        rec.zBranch = c.br;
        rec.zAccount = c.acc;
        rec.zName = c.name;
        EXPECT_EQ(rec.GenerateSQL().toStdString(), c.result) << c.result;
        EXPECT_EQ(rec.zReturnSQL.isEmpty(), QString(c.result) != "0");
        EXPECT_EQ(rec.zDTOUser, "SYSTEM");  // the stamp defaults are filled either way
    }
}

TEST(DebMaster, TheInsertCutsQuotesAndDefaultsAsTheBranchStoresIt) {
    TestSite site;
    TDebMaster rec;
    rec.Prepare();
    rec.zCO = "01";
    rec.zBranch = "002";
    rec.zAccount = "ACC1";
    // The name has 8 + 60 = 68 characters, and the column takes 50, which leaves 42 of the x's.
    // Doubling the quote before the cut would use up one place and leave 41.
    rec.zName = "O'Brien " + QString(60, 'x');
    rec.zNotepad = QString(3000, 'n');
    rec.zCustOrderNo = "AB123";
    rec.zDTODate = "2026/01/31";
    rec.zCreditLimit = 1500;
    rec.zCostPlus = 12.5;
    rec.zStokvelPswd = 4711;
    ASSERT_EQ(rec.GenerateSQL(), "0");
    site.exec(Role::Branch, rec.zReturnSQL);

    auto col = [&](const char* c) {
        return site.scalar(Role::Branch, QString("SELECT %1 FROM DEBMaster").arg(c));
    };
    EXPECT_EQ(col("Name"), "O'Brien " + QString(42, 'x'));  // cut to 50 before the quote is doubled
    EXPECT_EQ(col("length(Notepad)"), "3000");
    EXPECT_EQ(col("CustOrderNo"), "A");
    EXPECT_EQ(col("DTODate"), "2026/01/31");
    EXPECT_EQ(col("DTOTime"), "10:30:00");
    EXPECT_EQ(col("DTOUser"), "SYSTEM");
    EXPECT_EQ(col("DTOMacID"), "SYSTEM");
    EXPECT_EQ(col("BEESInd"), "N");
    EXPECT_EQ(col("CreditLimit"), "1500");
    EXPECT_EQ(col("CostPlus"), "12.5");
    EXPECT_EQ(col("StokvelPswd"), "4711");
    EXPECT_TRUE(rec.zReturnSQL.contains("'0'"));  // numbers are quoted, zeros included

    rec.Prepare();
    rec.zCO = "01";
    rec.zBranch = "002";
    rec.zAccount = "ACC2";
    rec.zName = "B";
    rec.zBEESInd = "";  // an assigned empty value is written as it is
    ASSERT_EQ(rec.GenerateSQL(), "0");
    site.exec(Role::Branch, rec.zReturnSQL);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT BEESInd FROM DEBMaster WHERE Account = 'ACC2'"),
              "");
}

// ---- The ledger record -----------------------------------------------------------------------

namespace {
// A ledger record that passes all eight checks. Each case below starts from a new copy and spoils
// it, so the result comes from that change alone.
TDebTxan validTxan() {
    TDebTxan t;
    t.Prepare();
    t.zCO = "01";
    t.zBranch = "002";
    t.zAccount = "ACC1";
    t.zTranDate = "2026/12/01";
    t.zAP = 12;
    t.zTxTp = "DEBJ";
    t.zAmount = 100;
    t.zDrCr = "D";
    return t;
}
}  // namespace

// Later failures overwrite earlier ones here as well: a bare Prepare fails many checks and reports
// the last, 8, and a blank company with a zero amount reports 7. Period and amount are refused at
// zero only, so -3 and -5 go through, as credits need.
TEST(DebTxan, ChecksRunInOrderAndTheLastFailureWins) {
    struct Case {
        void (*change)(TDebTxan&);
        const char* result;
    } cases[] = {
        {[](TDebTxan& t) { t.Prepare(); }, "8 - Debit/Credit Indicator is Blank"},
        {[](TDebTxan& t) { t.zCO = " "; }, "1 - Company Code is Blank"},
        {[](TDebTxan& t) { t.zBranch = ""; }, "2 - Branch Code is Blank"},
        {[](TDebTxan& t) { t.zAccount = ""; }, "3 - Debtor Account Code is Blank"},
        {[](TDebTxan& t) { t.zTranDate = ""; }, "4 - Transaction Date is Blank"},
        {[](TDebTxan& t) { t.zAP = 0; }, "5 - Accounting Period is Blank"},
        {[](TDebTxan& t) { t.zTxTp = ""; }, "6 - Transaction Type is Blank"},
        {[](TDebTxan& t) { t.zAmount = 0; }, "7 - The Transaction Amount is Zero"},
        {[](TDebTxan& t) {
             t.zCO = "";
             t.zAmount = 0;
         },
         "7 - The Transaction Amount is Zero"},
        {[](TDebTxan& t) {
             t.zAmount = -5;
             t.zAP = -3;
         },
         "0"},  // negatives pass
    };
    for (const auto& c : cases) {
        TDebTxan t = validTxan();
        c.change(t);
        EXPECT_EQ(t.GenerateSQL().toStdString(), c.result) << c.result;
        EXPECT_EQ(t.zReturnSQL.isEmpty(), QString(c.result) != "0");
        EXPECT_EQ(t.zDTOMacID, "0000000000");  // defaults are filled either way
    }
}

TEST(DebTxan, TheInsertKeepsGivenValuesAndFillsBlankOnes) {
    TestSite site;
    TDebTxan t = validTxan();
    t.zDetails = "Journal for O'Brien";
    t.zDTOUser = "CLERK";
    t.zAmount = -150.5;
    t.zTxNo = 7;
    t.zForceInsert = true;
    // A leftover record number must not survive the call: GenerateSQL sets it back to 0.
    t.zFoundRecID = 99;
    ASSERT_EQ(t.GenerateSQL(), "0");
    EXPECT_EQ(t.zFoundRecID, 0);
    site.exec(Role::Branch, t.zReturnSQL);

    // The new record replaces all fields of the first, the forced insert included. The document
    // number J2 then tells the two rows apart when they are read back.
    t = validTxan();
    t.zDocNo = "J2";
    t.zPostingDate = "2026/12/09";
    ASSERT_EQ(t.GenerateSQL(), "0");
    site.exec(Role::Branch, t.zReturnSQL);

    auto col = [&](const char* c, const char* docNo) {
        return site.scalar(Role::Branch,
                           QString("SELECT %1 FROM DEBTxan WHERE DocNo = '%2'").arg(c, docNo));
    };
    EXPECT_EQ(col("Details", ""), "Journal for O'Brien");
    EXPECT_EQ(col("DTOUser", ""), "CLERK");
    EXPECT_EQ(col("Amount", ""), "-150.5");
    EXPECT_EQ(col("TxNo", ""), "7");
    EXPECT_EQ(col("PostingDate", ""), "2026/12/01");  // the transaction date
    EXPECT_EQ(col("DTODate", ""), "2026/12/15");
    EXPECT_EQ(col("DTOTime", ""), "10:30:00");
    EXPECT_EQ(col("DTOMacID", ""), "0000000000");
    EXPECT_EQ(col("DTOUser", "J2"), "SYSTEM");
    EXPECT_EQ(col("PostingDate", "J2"), "2026/12/09");
}

// ---- The balance record ----------------------------------------------------------------------

namespace {

class BalanceSite : public ::testing::Test {
  protected:
    // The balance record reads the existing row through this connection, so it has to be open
    // before any GenerateSQL. gtest builds a new fixture for each test, so each starts with its
    // own site.
    void SetUp() override { site.data.Connect_Branch_Vorelan(); }
    // Generates and runs one change; the result text of GenerateSQL.
    QString apply(TDebBalance& b) {
        const QString r = b.GenerateSQL();
        if (r == "0") site.exec(Role::Branch, b.zReturnSQL);
        return r;
    }
    // Prepare also clears the bucket amounts. Because an update adds its amounts to the row, a
    // reused record that wasn't reset would post the earlier amount a second time.
    void fresh(TDebBalance& b) {
        b.Prepare();
        b.zCO = "01";
        b.zBranch = "002";
        b.zAccount = "ACC1";
        b.zAP = 11;
    }
    QString col(const QString& c) {
        return site.scalar(Role::Branch,
                           "SELECT " + c + " FROM DEBBalance WHERE Account = 'ACC1' AND AP = 11");
    }
    TestSite site;
};

}  // namespace

// The same key is written three times and has to stay one row. The first call inserts 100, the
// second adds -150.5 and gives -50.5, and the third has no amount, so the balance stays and only
// the stamps change.
TEST_F(BalanceSite, AMissingRowIsInsertedAndAnExistingOneTakesTheAmountOnTop) {
    TDebBalance b(&site.data.Vorelan);
    fresh(b);
    b.zD060 = 100;
    ASSERT_EQ(apply(b), "0");
    EXPECT_TRUE(b.zReturnSQL.startsWith("INSERT"));
    EXPECT_EQ(col("D060"), "100");
    EXPECT_EQ(col("DCurr"), "0");
    EXPECT_EQ(col("DebtorType"), "D");
    EXPECT_EQ(col("DTOMacID"), "0000000000");

    fresh(b);
    b.zD060 = -150.5;  // a credit
    b.zDTOUser = "CLERK";
    ASSERT_EQ(apply(b), "0");
    EXPECT_TRUE(b.zReturnSQL.startsWith("UPDATE"));
    EXPECT_EQ(col("D060"), "-50.5");
    EXPECT_EQ(col("DTOUser"), "CLERK");
    EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), 1);

    fresh(b);  // no bucket: the stamps alone
    b.zDTOUser = "LATER";
    ASSERT_EQ(apply(b), "0");
    EXPECT_EQ(col("D060"), "-50.5");
    EXPECT_EQ(col("DTOUser"), "LATER");
}

// As with the other records, the last failed check wins: blank company, blank account and period 0
// together give 4. A failed lookup of the existing row gives 99 and no statement, since without it
// the record can't tell an insert from an update.
TEST_F(BalanceSite, ChecksAndReadErrorsGiveNoStatement) {
    struct Case {
        void (*change)(TDebBalance&);
        const char* result;
    } cases[] = {
        {[](TDebBalance& b) { b.zCO = ""; }, "1 - [vtDebBalance]-Company Code is Blank"},
        {[](TDebBalance& b) { b.zBranch = " "; }, "2 - [vtDebBalance]-Branch Code is Blank"},
        {[](TDebBalance& b) { b.zAccount = ""; },
         "3 - [vtDebBalance]-Debtors Account Number is Blank"},
        {[](TDebBalance& b) {
             b.zCO = "";
             b.zAccount = "";
             b.zAP = 0;
         },
         "4 - [vtDebBalance]-Accounting Period is Blank"},
    };
    for (const auto& c : cases) {
        TDebBalance b(&site.data.Vorelan);
        fresh(b);
        c.change(b);
        EXPECT_EQ(b.GenerateSQL().toStdString(), c.result);
        EXPECT_TRUE(b.zReturnSQL.isEmpty());
    }
    TDebBalance neg(&site.data.Vorelan);
    fresh(neg);
    neg.zAP = -2;  // a negative period passes and is written as it is
    ASSERT_EQ(apply(neg), "0");
    EXPECT_EQ(site.count(Role::Branch, "DEBBalance", "AP = -2"), 1);

    // Comes last, because nothing in this test can read or write balances once the table is gone.
    site.exec(Role::Branch, "DROP TABLE DEBBalance");
    TDebBalance b(&site.data.Vorelan);
    fresh(b);
    const QString r = b.GenerateSQL();
    EXPECT_TRUE(r.startsWith("99 - [vtDebBalance]-SQL Error Reading DEBBalance - "))
        << r.toStdString();
    EXPECT_TRUE(b.zReturnSQL.isEmpty());
}

// An age from 0 to 6 has a bucket of its own, and 7 and above share Dover. A negative age puts the
// amount nowhere. The sum over all eight buckets shows that the amount lands once and in full.
TEST_F(BalanceSite, TheAgeChoosesTheBucket) {
    const char* const buckets[] = {"DCurr", "D030", "D060",  "D090", "D120",
                                   "D150",  "D180", "Dover", "Dover"};
    for (int age = -1; age <= 8; ++age) {
        TDebBalance b(&site.data.Vorelan);
        fresh(b);
        b.SetBucket(age, 10);
        const double all[] = {b.zDCurr, b.zD030, b.zD060, b.zD090,
                              b.zD120,  b.zD150, b.zD180, b.zDover};
        double sum = 0;
        for (double v : all) sum += v;
        EXPECT_EQ(sum, age < 0 ? 0 : 10) << age;
        // Age -1 has no entry in the list of buckets, so the loop goes on before it is used as an
        // index.
        if (age < 0) continue;
        ASSERT_EQ(apply(b), "0");
        // The ages all write to the same balance row, so they must run in rising order: age 7 puts
        // 10 into Dover, and age 8 adds another 10, which gives 20.
        EXPECT_EQ(col(buckets[age]), QString::number(10 * (age == 8 ? 2 : 1))) << age;
    }
}
