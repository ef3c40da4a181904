/*
 * Checks how SYSUSR and SYSUSA triggers replace one user at the branch: the SysUser row and the
 * rows of five detail tables, found by user code. The tests seed a full user at head office and an
 * older, differently shaped copy at the branch, run the queue, and then compare statuses, messages
 * and row counts. A user missing at head office is removed from the branch, whereas a blank
 * account, a failed read or a failed write leaves the old copy whole. The password must reach the
 * branch table but neither the log nor the saved SQL error.
 */
#include "SystemSite.h"
#include "system/SysUsers.h"

namespace systemtest {
namespace {

class UsersTest : public SystemSite {
  protected:
    // A user at head office with one row in each detail table (two access rights).
    void headOfficeUser(const QString& code,
                        const QString& name = QStringLiteral("Thandi Mokoena")) {
        // DefBranch 009 is deliberately not the branch the trigger is sent to, so a copy that kept
        // head office's value would fail the check for 002. The fractional limits show whether
        // decimals survive the transfer.
        insertRow(Role::HQ, "SysUser",
                  {{"UserCode", code},
                   {"UserPswd", "S3cret!pw"},
                   {"Username", name},
                   {"Status", "A"},
                   {"DefCO", "01"},
                   {"PswdDate", "2026/10/01"},
                   {"DefBranch", "009"},
                   {"LimitCash", "1500.5"},
                   {"LimitWallets", "0.25"},
                   {"UserID", "42"},
                   {"CCYCode5", "USD"}});
        for (const char* mod : {"POS", "STK"})
            insertRow(Role::HQ, "SysUserAccess",
                      {{"CO", "01"},
                       {"Branch", "002"},
                       {"UserCode", code},
                       {"ModCode", mod},
                       {"AccessNo", "7"},
                       {"AccessName", "Refunds"},
                       {"Options", "YYN"}});
        insertRow(Role::HQ, "SysUserComp",
                  {{"UserCode", code}, {"CO", "01"}, {"Branch", "002"}, {"ModCode", "POS"}});
        // Branch is filled in here so that the blank expected at the branch proves the handler
        // cleared it, not that it was empty from the start.
        insertRow(Role::HQ, "SysUserForms",
                  {{"CO", "01"},
                   {"Branch", "005"},
                   {"UserCode", code},
                   {"Txtp", "POSCSH"},
                   {"FormCode", "SLIP"},
                   {"PrinterName", "Till 1"},
                   {"PrtCopies", "2"}});
        insertRow(Role::HQ, "SysUserMenu",
                  {{"CO", "01"},
                   {"Branch", "002"},
                   {"UserCode", code},
                   {"ModCode", "POS"},
                   {"MenuKey", "mnuRefund"}});
        insertRow(Role::HQ, "SysUserParam",
                  {{"CO", "01"},
                   {"Branch", "002"},
                   {"UserCode", code},
                   {"ModCode", "POS"},
                   {"ParamNo", "12"},
                   {"ParamValue", "Y"}});
    }
    // An older copy of the user at the branch, with detail rows head office no longer has.
    void branchCopy(const QString& code) {
        insertRow(Role::Branch, "SysUser",
                  {{"UserCode", code}, {"Username", "Old name"}, {"DefBranch", "002"}});
        // Three access rows against head office's two, under other module codes, so leftovers
        // change both the count and the joined ModCode string.
        for (const char* mod : {"DEB", "CRD", "GLG"})
            insertRow(Role::Branch, "SysUserAccess",
                      {{"CO", "01"}, {"UserCode", code}, {"ModCode", mod}});
        insertRow(Role::Branch, "SysUserMenu",
                  {{"CO", "01"}, {"UserCode", code}, {"MenuKey", "mnuOld"}});
    }
    // Adds up the user's rows over all six branch tables. An old copy from branchCopy gives 1 + 3
    // + 1 = 5, and a full copy of headOfficeUser gives 1 + 2 + 1 + 1 + 1 + 1 = 7, so the total
    // tells which of the two is there. q() doubles apostrophes, which lets the code be any text.
    int userRows(const QString& code) {
        int n = 0;
        for (const char* t : {"SysUser", "SysUserAccess", "SysUserComp", "SysUserForms",
                              "SysUserMenu", "SysUserParam"})
            n += site.count(Role::Branch, t, "UserCode = " + q(code));
        return n;
    }
};

TEST_F(UsersTest, UserAndItsFiveDetailTablesReplaceTheOldCopy) {
    headOfficeUser("TM01");
    branchCopy("TM01");
    insertRow(Role::Branch, "SysUser", {{"UserCode", "OTHER"}, {"Username", "Someone else"}});
    const qint64 id = site.addTrigger("SYSUSR", {{"Account", "TM01"}, {"Text1", "TM01"}});
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(column(Role::Branch, "SysUser", "Username", "UserCode = 'TM01'"), "Thandi Mokoena");
    // The default branch is the branch the trigger was sent to, not head office's.
    EXPECT_EQ(column(Role::Branch, "SysUser", "DefBranch", "UserCode = 'TM01'"), "002");
    EXPECT_EQ(column(Role::Branch, "SysUser", "UserPswd", "UserCode = 'TM01'"), "S3cret!pw");
    EXPECT_EQ(column(Role::Branch, "SysUser", "LimitCash", "UserCode = 'TM01'"), "1500.5");
    EXPECT_EQ(column(Role::Branch, "SysUser", "LimitWallets", "UserCode = 'TM01'"), "0.25");
    EXPECT_EQ(column(Role::Branch, "SysUser", "UserID", "UserCode = 'TM01'"), "42");
    EXPECT_EQ(column(Role::Branch, "SysUser", "PswdDate", "UserCode = 'TM01'"), "2026/10/01");
    EXPECT_EQ(column(Role::Branch, "SysUser", "CCYCode5", "UserCode = 'TM01'"), "USD");
    EXPECT_EQ(column(Role::Branch, "SysUserAccess", "ModCode", "UserCode = 'TM01'"), "POS|STK");
    EXPECT_EQ(column(Role::Branch, "SysUserAccess", "AccessNo", "UserCode = 'TM01'"), "7|7");
    EXPECT_EQ(site.count(Role::Branch, "SysUserComp", "UserCode = 'TM01'"), 1);
    // Form settings arrive without a branch.
    EXPECT_EQ(column(Role::Branch, "SysUserForms", "Branch", "UserCode = 'TM01'"), "");
    EXPECT_EQ(column(Role::Branch, "SysUserForms", "PrtCopies", "UserCode = 'TM01'"), "2");
    EXPECT_EQ(column(Role::Branch, "SysUserMenu", "MenuKey", "UserCode = 'TM01'"), "mnuRefund");
    EXPECT_EQ(column(Role::Branch, "SysUserParam", "ParamNo", "UserCode = 'TM01'"), "12");
    EXPECT_EQ(site.count(Role::Branch, "SysUser", "UserCode = 'OTHER'"), 1);
    EXPECT_FALSE(logHas("S3cret!pw"));
}

TEST_F(UsersTest, UserCodeWithAnApostropheIsReplaced) {
    headOfficeUser("O'BRIEN", "Sean O'Brien");
    branchCopy("O'BRIEN");
    // The same code without its apostrophe is a different user. Its 5 rows must stay, which would
    // fail if the apostrophe were dropped when the delete is built.
    branchCopy("OBRIEN");
    const qint64 id = site.addTrigger("SYSUSA", {{"Account", "O'BRIEN"}});
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(column(Role::Branch, "SysUser", "Username", "UserCode = 'O''BRIEN'"), "Sean O'Brien");
    EXPECT_EQ(userRows("O'BRIEN"), 7);
    EXPECT_EQ(userRows("OBRIEN"), 5);
}

TEST_F(UsersTest, WithoutTheUserAtHeadOffice) {
    struct Case {
        const char* name;
        const char* account;
        bool branchCopyRemains;
    };
    // Both cases end in status 2 with the same kind of message; they differ in whether the branch
    // rows are deleted.
    for (const Case& c :
         {Case{"removed at head office", "TM01", false}, Case{"blank account", "  ", true}}) {
        SCOPED_TRACE(c.name);
        // Each case must start from exactly one old copy, or the expected 5 would not hold. These
        // are the three tables that branchCopy fills.
        site.exec(Role::Branch, "DELETE FROM SysUser");
        site.exec(Role::Branch, "DELETE FROM SysUserAccess");
        site.exec(Role::Branch, "DELETE FROM SysUserMenu");
        branchCopy("TM01");
        const qint64 usa = site.addTrigger("SYSUSA", {{"Account", c.account}});
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(usa), "2");
        EXPECT_TRUE(site.triggerMessage(usa).contains("System user data not found for code"));
        EXPECT_EQ(userRows("TM01"), c.branchCopyRemains ? 5 : 0);
    }
    // The blank-account case deleted nothing, so its rows are still there when the copy is seeded
    // again. The 0 below therefore needs every row of the code to go.
    branchCopy("TM01");
    const qint64 usr = site.addTrigger("SYSUSR", {{"Account", "TM01"}, {"Text1", "Thandi"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(usr), "2");
    // For SYSUSR the message quotes Text1, not the account, which is why the two are given
    // different values here.
    EXPECT_EQ(site.triggerMessage(usr), "ERROR - For System User : Thandi");
    EXPECT_EQ(userRows("TM01"), 0);
}

TEST_F(UsersTest, ReadErrorOfADetailTableChangesNothing) {
    headOfficeUser("TM01");
    branchCopy("TM01");
    site.exec(Role::HQ, "DROP TABLE SysUserParam");
    const qint64 id = site.addTrigger("SYSUSA", {{"Account", "TM01"}});
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(
        site.triggerMessage(id).startsWith("[sysusr_Add_SysUserParam] SQL Error Reading remote "
                                           "database object \"SysUserParam\". Details: "));
    EXPECT_EQ(column(Role::Branch, "SysUser", "Username", "UserCode = 'TM01'"), "Old name");
    // 5 is the untouched old copy. Copying everything except the unreadable parameters would give
    // 6, and deleting without copying 0.
    EXPECT_EQ(userRows("TM01"), 5);
}

TEST_F(UsersTest, FailedBatchKeepsTheOldCopyAndNoPasswordInSqlError) {
    headOfficeUser("TM01");
    branchCopy("TM01");
    // The table is dropped at the branch this time, so head office can be read in full and the
    // failure comes while writing.
    site.exec(Role::Branch, "DROP TABLE SysUserParam");
    const qint64 id = site.addTrigger("SYSUSA", {{"Account", "TM01"}});
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith("[SysVoz.sg_ExecSQL] Error Executing SQL."));
    // The old name shows that the whole batch was undone, deletes included. userRows cannot be
    // used here because it also counts SysUserParam, which is gone.
    EXPECT_EQ(column(Role::Branch, "SysUser", "Username", "UserCode = 'TM01'"), "Old name");
    const QString saved = fileText("SQLError.TXT");
    // fileText returns an empty string for a file it cannot open, so these two matches also prove
    // that the absence check after them looks at real content.
    EXPECT_TRUE(saved.contains("INSERT INTO SysUser ( [UserCode], [UserPswd], "));
    EXPECT_TRUE(saved.contains("Thandi Mokoena"));
    EXPECT_FALSE(saved.contains("S3cret!pw"));
    EXPECT_FALSE(logHas("S3cret!pw"));
    for (const QString& e : SysVoz::ErrorList) EXPECT_FALSE(e.contains("S3cret!pw"));
}

}  // namespace
}  // namespace systemtest
