/*
 * Checks how a SYSUSG trigger brings a company's user groups from head office to the branch,
 * together with their access and parameter rows. Each test seeds the databases, then either queues
 * a trigger and runs the queue or calls the handler directly, and reads the branch tables back.
 * The company is the unit of replacement: its old rows go and head office's come in, while another
 * company's rows stay. Finding no groups and failing to read them both end in status 2, but just
 * the first empties the branch.
 */
#include "SystemSite.h"
#include "system/SysUserGroup.h"

namespace systemtest {
namespace {

class UserGroupsTest : public SystemSite {
  protected:
    // Passing false stops after the group row, which gives a group with nothing in the two detail
    // tables.
    void headOfficeGroup(const QString& co, const QString& group, bool withRights = true) {
        insertRow(Role::HQ, "SysUserGroup",
                  {{"CO", co},
                   {"UserGroup", group},
                   {"GroupDesc", group + " of " + co},
                   {"LimitCash", "250.75"},
                   {"PswdExpDays", "30"},
                   {"CCYCode1", "ZAR"}});
        if (!withRights) return;
        insertRow(Role::HQ, "SysGrpAccess",
                  {{"CO", co},
                   {"UserGroup", group},
                   {"ModCode", "POS"},
                   {"AccessNo", "3"},
                   {"Options", "YN"}});
        insertRow(Role::HQ, "SysGrpParam",
                  {{"CO", co},
                   {"UserGroup", group},
                   {"ModCode", "POS"},
                   {"ParamNo", "9"},
                   {"ParamValue", "N"}});
    }
    // The marks "old" and "OLD" occur in no head office row, so a check can tell a surviving
    // branch row from a copied one.
    void branchGroup(const QString& co, const QString& group) {
        insertRow(Role::Branch, "SysUserGroup",
                  {{"CO", co}, {"UserGroup", group}, {"GroupDesc", "old"}});
        insertRow(Role::Branch, "SysGrpAccess",
                  {{"CO", co}, {"UserGroup", group}, {"ModCode", "OLD"}});
        insertRow(Role::Branch, "SysGrpParam",
                  {{"CO", co}, {"UserGroup", group}, {"ModCode", "OLD"}});
    }
};

TEST_F(UserGroupsTest, OnlyTheTriggersCompanyIsReplaced) {
    headOfficeGroup("01", "CASHIER");
    headOfficeGroup("01", "MANAGER", false);  // no rights or parameters: copied alone
    headOfficeGroup("07", "CASHIER");
    branchGroup("01", "OLDGRP");
    branchGroup("07", "OLDGRP");
    const qint64 id = site.addTrigger("SYSUSG", {{"Text1", "all groups"}});
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    // Values come back in RecID order, so an OLDGRP row left behind would show as an extra entry
    // in the joined string.
    EXPECT_EQ(column(Role::Branch, "SysUserGroup", "UserGroup", "CO = '01'"), "CASHIER|MANAGER");
    EXPECT_EQ(column(Role::Branch, "SysUserGroup", "LimitCash", "CO = '01'"), "250.75|250.75");
    EXPECT_EQ(column(Role::Branch, "SysUserGroup", "PswdExpDays", "CO = '01'"), "30|30");
    EXPECT_EQ(column(Role::Branch, "SysGrpAccess", "UserGroup", "CO = '01'"), "CASHIER");
    EXPECT_EQ(column(Role::Branch, "SysGrpAccess", "AccessNo", "CO = '01'"), "3");
    EXPECT_EQ(column(Role::Branch, "SysGrpParam", "ParamNo", "CO = '01'"), "9");
    // The other company's groups stay as they were.
    EXPECT_EQ(column(Role::Branch, "SysUserGroup", "GroupDesc", "CO = '07'"), "old");
    EXPECT_EQ(site.count(Role::Branch, "SysGrpAccess", "CO = '07' AND ModCode = 'OLD'"), 1);
}

TEST_F(UserGroupsTest, TheCompanyIsTheTriggerRowsNotTheServices) {
    headOfficeGroup("01", "CASHIER");
    headOfficeGroup("07", "SUPER");
    branchGroup("01", "OLDGRP");
    branchGroup("07", "OLDGRP");
    // runDirect bypasses the queue, so the test itself sets the trigger fields the handler works
    // from.
    SysVoz::sTrigCO = "07";
    SysVoz::sTrigTxTp = "SYSUSG";
    EXPECT_TRUE(runDirect(SysUserGroup::sysusg_Process));

    EXPECT_EQ(column(Role::Branch, "SysUserGroup", "UserGroup", "CO = '07'"), "SUPER");
    EXPECT_EQ(column(Role::Branch, "SysUserGroup", "UserGroup", "CO = '01'"), "OLDGRP");
}

TEST_F(UserGroupsTest, NoGroupsAtHeadOfficeRemovesThemAReadErrorChangesNothing) {
    branchGroup("01", "OLDGRP");
    const qint64 none = site.addTrigger("SYSUSG", {{"Text1", "G1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(none), "2");
    EXPECT_EQ(site.triggerMessage(none), "ERROR - User Group : G1");
    // Status 2 does not mean untouched here: with no groups at head office the branch rows are
    // still deleted.
    EXPECT_EQ(site.count(Role::Branch, "SysUserGroup", "CO = '01'"), 0);
    EXPECT_EQ(site.count(Role::Branch, "SysGrpParam", "CO = '01'"), 0);
    EXPECT_TRUE(
        logHas("[sysusg_GetSourceData] \"SYSUSG\" - System user groups data not found for company "
               "\"01\""));

    // Head office has a group this time, so what is tested is the failed read and not an empty
    // result.
    headOfficeGroup("01", "CASHIER");
    branchGroup("01", "OLDGRP");
    site.exec(Role::HQ, "DROP TABLE SysGrpParam");
    const qint64 broken = site.addTrigger("SYSUSG", {{"Text1", "G2"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(broken), "2");
    EXPECT_TRUE(
        logHas("[sysusg_GetSourceData] SQL Error Reading remote database object \"SysGrpParam\". "
               "Details: "));
    EXPECT_EQ(column(Role::Branch, "SysUserGroup", "UserGroup", "CO = '01'"), "OLDGRP");
    // The first half left 0 rows and branchGroup added one, so 1 shows that no delete took effect.
    EXPECT_EQ(site.count(Role::Branch, "SysGrpParam", "CO = '01'"), 1);
}

}  // namespace
}  // namespace systemtest
