#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "support/TestSite.h"

using namespace testsupport;

namespace {

using Row = QMap<QString, QString>;

void add(TestSite& site, Role r, const QString& table, const Row& v) {
    QStringList vals;
    for (const QString& x : v) vals << u'\'' + QString(x).replace(u'\'', QStringLiteral("''")) + u'\'';
    site.exec(r, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, v.keys().join(u','), vals.join(u',')));
}

bool logHas(const QString& text) { return SysVoz::logLines().join(u'\n').contains(text); }

// ---- Reference tables: the company's whole table replaced -------------------------------------

struct RefMember {
    const char* code;
    const char* table;
    const char* key;        // the code column
    bool emptyFails;        // no head-office row fails the row
    const char* failText;   // start of the text written back on failure
};

const RefMember kRef[] = {
    {"STKC0", "STKCategory0", "Category0", false, "ERROR - Stock Category 0 NOT processed : "},
    {"STKC1", "STKCategory1", "Category1", false, "ERROR - Stock Category 1 NOT processed : "},
    {"STKC2", "STKCategory2", "Category2", true, "ERROR - Stock Category 2 NOT processed : "},
    {"STKC3", "STKCategory3", "Category3", false, "ERROR - Stock Category 3 NOT processed : "},
    {"STKC4", "STKCategory4", "Category4", false, "ERROR - Stock Category 4 NOT processed : "},
    {"STKDEP", "STKDept", "DeptCode", true, "ERROR - Stock Department NOT processed : "},
    {"STKPR", "STKProperty", "PropCode", false, "ERROR - Stock Properties NOT processed : "},
    {"STKBRD", "STKBrands", "BrandID", true, "ERROR - Stock : Product Brands Master file NOT processed : "},
    {"STKUOM", "STKUOMUnits", "UnitID", true, "ERROR - Stock : Unit of Measure Master file NOT processed : "},
    {"STKUMC", "STKUOMConversion", "ConversionID", true, "ERROR - Stock : Unit of Measure Conversion file NOT processed : "},
    {"STKPCT", "STKUOMContainer", "ContainerID", true, "ERROR - Stock : Product Containers Master file NOT processed : "},
    {"STKPKG", "STKUOMPackage", "PackageID", true, "ERROR - Stock : Product Packages Master file NOT processed : "},
};

class RefTables : public ::testing::TestWithParam<RefMember> {};

TEST_P(RefTables, ReplacesTheCompanysTableAndLeavesOtherCompanies) {
    const RefMember m = GetParam();
    TestSite site;
    for (const char* k : {"A", "B"}) add(site, Role::HQ, m.table, {{"CO", "01"}, {m.key, k}});
    add(site, Role::HQ, m.table, {{"CO", "09"}, {m.key, "HQ9"}});
    add(site, Role::Branch, m.table, {{"CO", "01"}, {m.key, "OLD"}});
    add(site, Role::Branch, m.table, {{"CO", "09"}, {m.key, "KEEP"}});
    const qint64 id = site.addTrigger(m.code, {{"StockCode", "X"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.scalar(Role::Branch, QStringLiteral("SELECT group_concat(%1) FROM (SELECT %1 FROM %2 WHERE CO = '01' ORDER BY %1)")
                                            .arg(m.key, m.table)),
              "A,B");
    EXPECT_EQ(site.count(Role::Branch, m.table, "CO = '09' AND " + QString(m.key) + " = 'KEEP'"), 1);
}

TEST_P(RefTables, HeadOfficeWithoutRowsEmptiesTheTable) {
    const RefMember m = GetParam();
    TestSite site;
    add(site, Role::Branch, m.table, {{"CO", "01"}, {m.key, "OLD"}});
    const qint64 id = site.addTrigger(m.code, {{"StockCode", "X"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), m.emptyFails ? "2" : "9");
    if (m.emptyFails) {
        EXPECT_TRUE(site.triggerMessage(id).startsWith(m.failText));
    }
    EXPECT_EQ(site.count(Role::Branch, m.table, "CO = '01'"), 0);
}

TEST_P(RefTables, UnreadableHeadOfficeChangesNothing) {
    const RefMember m = GetParam();
    TestSite site;
    add(site, Role::Branch, m.table, {{"CO", "01"}, {m.key, "OLD"}});
    site.exec(Role::HQ, QStringLiteral("DROP TABLE %1").arg(m.table));
    const qint64 id = site.addTrigger(m.code, {{"StockCode", "X"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(m.failText));
    EXPECT_EQ(site.count(Role::Branch, m.table, "CO = '01'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Stock, RefTables, ::testing::ValuesIn(kRef),
                         [](const auto& info) { return std::string(info.param.code); });

TEST(StkRefTables, DepartmentsWithoutSubDepartmentsEmptyBoth) {
    TestSite site;
    add(site, Role::HQ, "STKDept", {{"CO", "01"}, {"DeptCode", "D1"}, {"DefGP", "12.5"}});
    add(site, Role::Branch, "STKSubDept", {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}});
    const qint64 id = site.addTrigger("STKDEP");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DefGP FROM STKDept WHERE CO = '01'"), "12.5");
    EXPECT_EQ(site.count(Role::Branch, "STKSubDept"), 0);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DTOUser FROM STKDept"), SysVoz::sSvrName);
}

TEST(StkRefTables, LeadingBlankBeforeDepartmentCodeRunsNothing) {
    TestSite site;
    add(site, Role::Branch, "STKDept", {{"CO", "01"}, {"DeptCode", "OLD"}});
    site.addTrigger(" STKDEP");
    site.runQueue();
    EXPECT_EQ(site.count(Role::Branch, "STKDept"), 1);
}

TEST(StkRefTables, ContainerReturnableWrittenAsYesNoWithTrailingBlankCode) {
    TestSite site;
    add(site, Role::HQ, "STKUOMContainer", {{"CO", "01"}, {"ContainerID", "C1"}, {"Returnable", "1"}, {"Size", "0.75"}});
    add(site, Role::HQ, "STKUOMContainer", {{"CO", "01"}, {"ContainerID", "C2"}, {"Returnable", "0"}});
    const qint64 id = site.addTrigger("STKPCT ");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT Returnable FROM STKUOMContainer WHERE ContainerID = 'C1'"), "-1");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT Returnable FROM STKUOMContainer WHERE ContainerID = 'C2'"), "0");
}

TEST(StkRefTables, SubDepartmentGoneAtHeadOfficeIsRemovedAndFails) {
    TestSite site;
    add(site, Role::Branch, "STKSubDept", {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}});
    add(site, Role::Branch, "STKSubDept", {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S2"}});
    const qint64 id = site.addTrigger("STKSD", {{"StockCode", "D1"}, {"LinkCode", "S1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "ERROR - Stock Sub-Department NOT processed : \rDept : D1 - Sub-Dept : S1");
    EXPECT_EQ(site.count(Role::Branch, "STKSubDept"), 1);
    add(site, Role::HQ, "STKSubDept", {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}, {"Description", "New"}});
    const qint64 again = site.addTrigger("STKSD", {{"StockCode", "D1"}, {"LinkCode", "S1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(again), "9");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT Description FROM STKSubDept WHERE SubDept = 'S1'"), "New");
}

}  // namespace
