/*
 * Checks the two transactions that copy a pair of costs, last or average, from head office's stock
 * master to the branch's and record the change in an audit row. A CostCase names the columns,
 * codes and texts in which they differ, and the fixture builds its SQL from it, so each CostUpdate
 * test runs once for either kind. CostFailure crosses both kinds with a list of ways to break the
 * site, applied after seeding and before the row runs. Outcomes are read from the trigger row, the
 * branch tables and the SysVoz log.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "support/BesideKey.h"
#include "support/TestSite.h"

using testsupport::checkKeyedDocument;
using testsupport::Role;
using testsupport::TestSite;
using Values = QMap<QString, QString>;

namespace {

// The two cost updates share one shape; a case names what tells them apart.
struct CostCase {
    const char* name;
    const char* code;
    const char* excl;  // the copied pair
    const char* incl;
    const char* other;  // a cost the update leaves alone
    // This and fieldDesc are the texts expected in the audit row's FieldName and Fielddesc.
    const char* fieldName;
    const char* fieldDesc;
    // The whole message of a failed row, the same for each cause; it ends after the colon without
    // naming the item, which at most the log does.
    const char* failText;
};

void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

// Each kind names the other's exclusive cost as the one to leave alone, so a handler that wrote
// the wrong pair would be caught.
const CostCase kCases[] = {
    {"LastCost", "STKLCU", "LastCostExcl", "LastCostIncl", "AvgCostExcl", "LastCost Update",
     "Updating last cost", "ERROR - Update Stock Master Last.Costs NOT processed : "},
    {"AvgCost", "STKACU", "AvgCostExcl", "AvgCostIncl", "LastCostExcl", "AvgCost Update",
     "Updating average cost", "ERROR - Update Stock Master Avg.Costs NOT processed : "},
};

class CostUpdate : public ::testing::TestWithParam<CostCase> {
  protected:
    const CostCase& c() const { return GetParam(); }
    QString col(const char* n) const { return QString::fromLatin1(n); }

    void item(Role r, const QString& excl, const QString& incl, const QString& other,
              const QString& linkCode = "L1") {
        site.insertRow(r, "STKMaster",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", "A1"},
                        {"LinkCode", linkCode},
                        {"Description1", "Beans"},
                        {col(c().excl), excl},
                        {col(c().incl), incl},
                        {col(c().other), other}});
    }
    // The trigger row's description differs from the master's Beans, so the audit check tells
    // which of them was taken, and its apostrophe has to survive being written.
    qint64 run(const QString& code) {
        const qint64 id = site.addTrigger(
            code, {{"StockCode", "A1"}, {"LinkCode", "L1"}, {"Description1", "Tin o' beans"}});
        site.runQueue();
        return id;
    }
    // Excl|Incl|other cost of the branch item.
    QString branchCosts(const QString& where = "LinkCode = 'L1'") {
        QStringList v;
        for (const char* n : {c().excl, c().incl, c().other})
            v << site.scalar(
                Role::Branch,
                QStringLiteral("SELECT %1 FROM STKMaster WHERE %2").arg(col(n), where));
        return v.join(u'|');
    }
    QString log() { return SysVoz::logLines().join(u'\n'); }

    TestSite site;
};

TEST_P(CostUpdate, CopiesThePairWithOneAuditRowAndLeavesTheOtherCosts) {
    // The last figure is the cost outside the pair: head office's 99 must not reach the branch,
    // which keeps its 7.
    item(Role::HQ, "12.5", "14.375", "99");
    item(Role::Branch, "10", "11.5", "7");
    const qint64 id = run(c().code);
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.triggerMessage(id), "Transaction Successful");
    EXPECT_EQ(branchCosts(), "12.5|14.375|7");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 1);
    // The audit holds the exclusive cost alone, 10 before and 12.5 after; the inclusive one
    // changes without a row of its own. The gap after vsBranchIn is the empty account.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT ModCode || '|' || FormCode || '|' || Account || '|' || "
                          "StockCode || '|' || LinkCode || '|' || Description1 || '|' || "
                          "FieldName || '|' || Fielddesc || '|' || OldValue || '|' || NewValue || "
                          "'|' || DTOUser FROM SYSAUDIT"),
              QStringLiteral("STK|vsBranchIn||A1|L1|Tin o' beans|%1|%2|10|12.5|ruZARiZid")
                  .arg(col(c().fieldName), col(c().fieldDesc)));
}

// Two runs leave two audit rows although nothing changed, so an audit row stands for a processed
// transaction and not for a new cost.
TEST_P(CostUpdate, SameCostIsWrittenAgainWithAnAuditRowOfEqualValues) {
    item(Role::HQ, "10", "11.5", "0");
    item(Role::Branch, "10", "11.5", "0");
    EXPECT_EQ(site.triggerStatus(run(c().code)), "9");
    EXPECT_EQ(site.triggerStatus(run(c().code)), "9");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT", "OldValue = 10 AND NewValue = 10"), 2);
}

// An item whose cost is NULL still counts as found: its cost is taken as 0 and overwrites the
// branch's 10 / 11.5. An item that is missing altogether fails the row instead, as the
// NoHeadOfficeItem case shows.
TEST_P(CostUpdate, EmptyHeadOfficeCostIsWrittenAsZero) {
    item(Role::HQ, "1", "1", "0");
    site.exec(Role::HQ, QStringLiteral("UPDATE STKMaster SET %1 = NULL, %2 = NULL")
                            .arg(col(c().excl), col(c().incl)));
    item(Role::Branch, "10", "11.5", "0");
    EXPECT_EQ(site.triggerStatus(run(c().code)), "9");
    EXPECT_EQ(branchCosts(), "0|0|0");
}

// Both branch rows carry the same stock and link code, so the keys alone would match the two of
// them; the one with RecID 1 takes 20 / 23 and the other keeps its 2 / 2.
TEST_P(CostUpdate, OnlyTheFirstOfSeveralBranchRowsIsUpdated) {
    item(Role::HQ, "20", "23", "0");
    item(Role::Branch, "1", "1", "0");
    item(Role::Branch, "2", "2", "0");
    EXPECT_EQ(site.triggerStatus(run(c().code)), "9");
    EXPECT_EQ(branchCosts("RecID = 1"), "20|23|0");
    EXPECT_EQ(branchCosts("RecID = 2"), "2|2|0");
}

// The item of the trigger row alone takes head office's cost: beside it at both ends stand the
// item of another stock code and of another link code, each at another cost, and before it, so
// that a read that left a key out would take one of them.
TEST_P(CostUpdate, RowsBesideTheItemStay) {
    const QString excl = col(c().excl), incl = col(c().incl);
    // Builds a row with the item's full key and the given pair, so that head office's and the
    // branch's versions differ in nothing but their costs.
    auto at = [&](const char* e, const char* i) {
        return Values{{"CO", "01"},       {"Branch", "002"}, {"StockCode", "A1"},
                      {"LinkCode", "L1"}, {excl, e},         {incl, i}};
    };
    checkKeyedDocument(site, {"Item",
                              c().code,
                              {{"StockCode", "A1"}, {"LinkCode", "L1"}},
                              {{"STKMaster",
                                {at("12.5", "14.375")},
                                {at("10", "11.5")},
                                {{"StockCode", ""}, {"LinkCode", ""}},
                                c().excl,
                                "StockCode = 'A1' AND LinkCode = 'L1'",
                                {"12.5"},
                                {},
                                {{excl, "99"}, {incl, "99"}}}}});
    // The old value tells which branch row was read and the new one which head office row, so
    // 10|12.5 shows that both reads found the item itself and not a neighbour.
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT OldValue || '|' || NewValue FROM SYSAUDIT"),
              "10|12.5");
}

// The code is compared as it stands, without trimming. The row still ends 9, so that status alone
// does not prove that a cost was updated; the unchanged cost and the empty audit table do show
// that nothing ran.
TEST_P(CostUpdate, TrailingBlankInTheCodeRunsNothing) {
    item(Role::HQ, "20", "23", "0");
    item(Role::Branch, "1", "1", "0");
    const qint64 id = run(QString::fromLatin1(c().code) + u' ');
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(branchCosts(), "1|1|0");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
}

// What goes wrong, and the log line that says so (empty: nothing is logged).
struct FailCase {
    const char* name;
    // Called once both databases hold the item and before the row is queued.
    void (*arrange)(TestSite&);
    const char* logLine;
};
void PrintTo(const FailCase& f, std::ostream* os) { *os << f.name; }

void headOfficeUnreadable(TestSite& s) { s.exec(Role::HQ, "DROP TABLE STKMaster"); }
// Renamed and not dropped: the handler's read fails, but the test can still look up the cost under
// the new name.
void branchUnreadable(TestSite& s) {
    s.exec(Role::Branch, "ALTER TABLE STKMaster RENAME TO STKMasterGone");
}
void noBranchItem(TestSite& s) { s.exec(Role::Branch, "DELETE FROM STKMaster"); }
void noHeadOfficeItem(TestSite& s) { s.exec(Role::HQ, "DELETE FROM STKMaster"); }
// Without its table the audit insert fails while the cost update by itself could succeed, so an
// unchanged cost shows that neither is kept without the other.
void auditRefused(TestSite& s) { s.exec(Role::Branch, "DROP TABLE SYSAUDIT"); }

// The log lines are fragments searched for in the whole log. Where one ends in a carriage return,
// nothing more may follow the text on that line.
const FailCase kFailures[] = {
    {"NoHeadOfficeItem", &noHeadOfficeItem, "] - Source Data not Found : A1/L1"},
    {"HeadOfficeUnreadable", &headOfficeUnreadable, "] VEZO ERROR - Reading STKMaster : A1/L1\r"},
    {"NoBranchItem", &noBranchItem, ""},
    {"BranchUnreadable", &branchUnreadable, "] SQL Error Reading : STKMaster\r"},
    {"BatchRefused", &auditRefused, "[SysVoz.sg_ExecSQL] Error Executing SQL."},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, CostUpdate, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The failures of both kinds: the row ends "2" with the dispatcher's text alone, the branch keeps
// its costs and no audit row is written.
class CostFailure : public ::testing::TestWithParam<std::tuple<CostCase, FailCase>> {
  protected:
    TestSite site;
};

TEST_P(CostFailure, RowFailsWithTheFixedTextAndTheBranchKeepsItsCost) {
    const auto& [k, f] = GetParam();
    const QString excl = QString::fromLatin1(k.excl);
    // Head office holds 50 and the branch 5, so reading 5 afterwards means that the update left no
    // trace.
    for (Role r : {Role::HQ, Role::Branch})
        site.insertRow(r, "STKMaster",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", "A1"},
                        {"LinkCode", "L1"},
                        {excl, r == Role::HQ ? "50" : "5"}});
    f.arrange(site);
    const qint64 id = site.addTrigger(k.code, {{"StockCode", "A1"}, {"LinkCode", "L1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), QString::fromLatin1(k.failText));
    const QString table = std::string(f.name) == "BranchUnreadable" ? "STKMasterGone" : "STKMaster";
    // This case deleted the branch item, so there is no cost left to read.
    if (std::string(f.name) != "NoBranchItem") {
        EXPECT_EQ(site.scalar(Role::Branch, "SELECT " + excl + " FROM " + table), "5");
    }
    // This case dropped the audit table, so there is nothing to count.
    if (std::string(f.name) != "BatchRefused") {
        EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
    }
    const QString log = SysVoz::logLines().join(u'\n');
    if (*f.logLine) {
        EXPECT_TRUE(log.contains(QString::fromLatin1(f.logLine))) << log.toStdString();
    }
    // An unreadable head office leaves two messages: the read error from the list, and the same
    // not-found line that a missing item gives.
    if (std::string(f.name) == "HeadOfficeUnreadable") {
        EXPECT_TRUE(log.contains("] - Source Data not Found : A1/L1"));
    }
}

// Two kinds by five failures make ten tests.
INSTANTIATE_TEST_SUITE_P(Kinds, CostFailure,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::ValuesIn(kFailures)),
                         [](const auto& info) {
                             // Gives names such as LastCost_NoBranchItem. gtest wants them unique
                             // and made of letters, digits and underscores, so both parts are
                             // needed: either one alone would repeat.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });
