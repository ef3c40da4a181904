/*
 * Runs PUROCF trigger rows and checks how the branch's formula table is replaced by head office's.
 * The replacement covers company 01 only, and the copied rows get a new stamp. An empty head
 * office table is a valid result that empties the company's formulas, whereas one that can't be
 * read fails the row and keeps them.
 */
#include "creditors/PurchasingSite.h"

using namespace purtest;

namespace {

// The stamp values are fixed and belong to head office, so a copied row that still carries them
// can be told from one stamped at the branch.
Row formula(const QString& co, const QString& code, const QString& months = "3") {
    return {{"CO", co},
            {"FormulaCode", code},
            {"Description", "Formula " + code},
            {"SalesMonths", months},
            {"DaysInMonth", "30"},
            {"IgnoreHowLow", "Y"},
            {"PickHighest", "N"},
            {"DTODate", "2026/01/01"},
            {"DTOTime", "07:00:00"},
            {"DTOUser", "HQUSER"},
            {"DTOMacID", "HQ-PC"}};
}

class PurOCFormula : public ::testing::Test {
  protected:
    // The trigger row carries no key fields: it stands for the whole set of formulas, not for one
    // of them.
    qint64 run() {
        const qint64 id = site.addTrigger("PUROCF");
        site.runQueue();
        return id;
    }
    // Keeps the first two "col=value" parts of a row, so it counts on CO and FormulaCode being the
    // table's first columns after RecID. The codes come in RecID order, which lets a test see the
    // order of writing.
    QStringList branchCodes() {
        QStringList out;
        for (const auto& r : rowsOf(site, Role::Branch, "PUROCFormula"))
            out << r.section(u'|', 0, 1);
        return out;
    }
    TestSite site;
};

TEST_F(PurOCFormula, HeadOfficeFormulasReplaceTheBranchsStampedByThisServer) {
    site.insertRow(Role::Branch, "PUROCFormula", formula("01", "OLD"));
    site.insertRow(Role::Branch, "PUROCFormula", formula("02", "KEPT"));
    for (const char* code : {"F1", "F2", "F3", "F4"})
        site.insertRow(Role::HQ, "PUROCFormula", formula("01", code, "6"));
    // Belongs to company 02, so it must not arrive; the branch's own 02 formula stays and, being
    // the older record, is listed first.
    site.insertRow(Role::HQ, "PUROCFormula", formula("02", "OTHER"));
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(branchCodes(),
              (QStringList{"CO=02|FormulaCode=KEPT", "CO=01|FormulaCode=F1", "CO=01|FormulaCode=F2",
                           "CO=01|FormulaCode=F3", "CO=01|FormulaCode=F4"}));
    EXPECT_EQ(
        site.scalar(Role::Branch,
                    "SELECT Description || '|' || SalesMonths || '|' || DaysInMonth || '|' || "
                    "IgnoreHowLow || PickHighest FROM PUROCFormula WHERE FormulaCode = 'F3'"),
        "Formula F3|6|30|YN");
    // Every copied formula carries the branch's own stamp, not head office's.
    EXPECT_EQ(site.count(Role::Branch, "PUROCFormula",
                         "CO = '01' AND DTODate = '2026/12/15' AND DTOUser = 'ZUZUZ' AND "
                         "DTOMacID = 'BRANCHPC' AND DTOTime <> '07:00:00'"),
              4);
}

// Reading no rows is a success, so the old formula is deleted and nothing takes its place.
TEST_F(PurOCFormula, NoFormulaAtHeadOfficeEmptiesTheCompanysTable) {
    site.insertRow(Role::Branch, "PUROCFormula", formula("01", "OLD"));
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "PUROCFormula"), 0);
}

// Head office is read before the branch loses anything.
TEST_F(PurOCFormula, AnUnreadableHeadOfficeKeepsTheBranchFormulas) {
    site.insertRow(Role::Branch, "PUROCFormula", formula("01", "OLD"));
    // Dropping the table makes the read fail, which must not be taken for an empty result as in
    // the test above.
    site.exec(Role::HQ, "DROP TABLE PUROCFormula");
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "2");
    // Only the start is compared, because the database's own error text follows it.
    EXPECT_TRUE(site.triggerMessage(id).startsWith("SQL Error Reading PUROCFormula : "))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branchCodes(), QStringList{"CO=01|FormulaCode=OLD"});
}

}  // namespace
