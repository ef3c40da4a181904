/*
 * Checks how a manual credit note or invoice travels from head office's DEBTxan to the branch,
 * with each test run once for either transaction type. A test writes ledger rows at head office
 * with hqRow, queues a trigger for document M1 and runs the queue with send, then reads the
 * trigger's status and message and the branch's tables. The document is handled as a whole: its
 * branch rows are replaced together, the account's balance is recalculated, and a failure leaves
 * what the branch had.
 */
#include "postings/LedgerSite.h"
#include "records/vtDebTxan.h"

using namespace ledgertest;

namespace {

// The credit note and the invoice are twins but for their names.
struct Twin {
    const char* name;
    const char* txTp;
    const char* reader;
};
// GoogleTest finds this overload by argument lookup and prints the twin's name in its output
// instead of the bytes of the struct.
void PrintTo(const Twin& t, std::ostream* os) { *os << t.name; }

const Twin kTwins[] = {
    {"CreditNote", "DEBMCR", "debmcr_GetSourceData"},
    {"Invoice", "DEBMIN", "debmin_GetSourceData"},
};

// LedgerSite is already a ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class ManualDoc : public LedgerSite, public ::testing::WithParamInterface<Twin> {
  protected:
    // One ledger row of document M1 of ACC1 at head office, dated in November (period 11).
    void hqRow(const QString& details, const QString& amount, const Row& more = {}) {
        // Balance takes the same value as Amount, so a test that changes one later has to change
        // the other too.
        site.insertRow(Role::HQ, "DEBTxan",
                       with({{"CO", "01"},
                             {"Branch", "002"},
                             {"DebtorType", "D"},
                             {"Account", "ACC1"},
                             {"TxTp", GetParam().txTp},
                             {"DocNo", "M1"},
                             {"TranDate", "2026/11/15"},
                             {"AP", "11"},
                             {"Amount", amount},
                             {"Balance", amount},
                             {"DrCr", "D"},
                             {"Details", details},
                             {"VATRate", "15"},
                             {"GLAccNo", "4100"},
                             {"BaseDocDate", "2026/11/01"},
                             {"PaymentDue", "2026/12/15"},
                             {"PaymentDate", "2026/11/20"},
                             {"PostingDate", "2026/11/15"},
                             {"ProductionDate", "2026/11/14"},
                             {"DTODate", "2026/11/15"},
                             {"DTOTime", "09:30:00"},
                             {"DTOUser", "HQUSER"},
                             {"DTOMacID", "HQ-PC"}},
                            more));
    }
    qint64 send(const QString& txTp = {}) {
        // An empty code stands for the twin's own; a test passes one only to vary its spelling.
        const qint64 id = site.addTrigger(txTp.isEmpty() ? QString(GetParam().txTp) : txTp,
                                          {{"Account", "ACC1"}, {"DocNo", "M1"}});
        site.runQueue();
        return id;
    }
    // The names come from the column list in vtDebTxan, so a column added there is compared
    // without a change here.
    QStringList columns() const {
        QStringList names;
        for (const auto& c : vtDebTxan::DEBTxanColumns()) names << c.name;
        return names;
    }
};

}  // namespace

TEST_P(ManualDoc, ADocumentOfThreeRowsArrivesWholeAndIsAged) {
    hqRow("Line one", "100");
    hqRow("Line two", "20.5");
    hqRow("Line three", "30", {{"DrCr", "C"}, {"Reference", "O'Hara"}});
    const qint64 id = send();

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "Successfully Processed!");
    ASSERT_EQ(site.count(Role::Branch, "DEBTxan"), 3);
    expectSameRows("DEBTxan", columns());
    // The first two rows are debits and the third a credit: 100 + 20.5 - 30 = 90.5. The rows
    // belong to period 11, yet the sum is read from period 12.
    EXPECT_EQ(branch("SELECT D030 FROM DEBBalance WHERE Account = 'ACC1' AND AP = 12"), "90.5")
        << "recalculated from the document's period to the current one";
}

TEST_P(ManualDoc, TheDocumentSentAgainReplacesItsBranchRows) {
    hqRow("Line one", "100");
    hqRow("Line two", "20.5");
    hqRow("Line three", "30");
    send();
    // One row goes and another changes, so both a leftover row and a stale amount would show at
    // the branch.
    site.exec(Role::HQ, "DELETE FROM DEBTxan WHERE Details = 'Line two'");
    site.exec(Role::HQ, "UPDATE DEBTxan SET Amount = 75, Balance = 75 WHERE Details = 'Line one'");
    const qint64 id = send();

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(column(Role::Branch, "DEBTxan", "Details"), "Line one|Line three");
    EXPECT_EQ(column(Role::Branch, "DEBTxan", "Amount"), "75|30");
    // 75 + 30 = 105; with the deleted line still counted it would be 125.5.
    EXPECT_EQ(branch("SELECT D030 FROM DEBBalance WHERE Account = 'ACC1' AND AP = 12"), "105");
}

TEST_P(ManualDoc, ADocumentHeadOfficeLacksFailsAndLeavesTheBranch) {
    // The branch holds a row of its own for M1, so a deletion made before head office's rows were
    // found missing would be noticed.
    site.insertRow(Role::Branch, "DEBTxan",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"Account", "ACC1"},
                    {"TxTp", GetParam().txTp},
                    {"DocNo", "M1"},
                    {"Amount", "5"}});
    const qint64 id = send();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(
        site.triggerMessage(id),
        QString("[%1] - No DEBTxan Records Found in HO for document: M1").arg(GetParam().reader));
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 1);
    EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), 0);
}

TEST_P(ManualDoc, AFailedReadOrBatchChangesNothing) {
    hqRow("Line one", "100");
    hqRow("Line two", "20.5");
    send();
    // Head office now differs from the branch, so amounts of 100 and 20.5 after the refused batch
    // can only be the earlier rows.
    site.exec(Role::HQ, "UPDATE DEBTxan SET Amount = 1");

    refuseInserts("DEBTxan");
    const qint64 refused = send();
    EXPECT_EQ(site.triggerStatus(refused), "2");
    EXPECT_EQ(site.triggerMessage(refused), "Failed to commit DEBTxan record!");
    EXPECT_EQ(column(Role::Branch, "DEBTxan", "Amount"), "100|20.5") << "the deletion rolled back";

    // With the table renamed the read itself fails, which has a message of its own, apart from
    // that of a document with no rows.
    site.exec(Role::HQ, "ALTER TABLE DEBTxan RENAME TO DEBTxanGone");
    const qint64 unread = send();
    EXPECT_EQ(site.triggerStatus(unread), "2");
    EXPECT_TRUE(site.triggerMessage(unread).startsWith("SQL Error Reading DEBTxan Data : "))
        << site.triggerMessage(unread).toStdString();
    EXPECT_TRUE(logged("SQL ERROR - Reading DEBTxan : M1"));
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 2);
}

TEST_P(ManualDoc, TheCodeIsComparedWithoutSurroundingBlanks) {
    // The ledger row and the trigger both carry the code with a trailing blank, such as "DEBMIN ",
    // and the document must still reach its handler and be copied.
    hqRow("Line one", "100", {{"TxTp", QString(GetParam().txTp) + " "}});
    const qint64 id = send(QString(GetParam().txTp) + " ");
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 1);
}

INSTANTIATE_TEST_SUITE_P(Twins, ManualDoc, ::testing::ValuesIn(kTwins),
                         [](const ::testing::TestParamInfo<Twin>& i) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold no blanks or punctuation.
                             return std::string(i.param.name);
                         });
