#include "debtors/DebRefSite.h"

using namespace debreftest;

namespace {

struct Kind {
    const char* code;
    const char* deleteOnly;
    const char* authTxTp;
    const char* failure;
};
const Kind kSale{"DEBPA", "DEBPAD", "POSASL",
                 "ERROR - Debtors : Account Sale Pre-Authorisation NOT processed : ACC1"};
const Kind kReturn{"DEBPR", "DEBPRD", "POSART",
                   "ERROR - Debtors : Account Returns Pre-Authorisation NOT processed : ACC1"};
const Kind kKinds[] = {kSale, kReturn};

class DebPreAuth : public DebRefSite {
  protected:
    void auth(Role r, const Kind& k, const QString& authNo, const QString& status = "O") {
        row(r, "DEBPreAuth",
            {{"CO", "01"},
             {"Branch", "002"},
             {"TranDate", "2026/12/15"},
             {"AuthNo", authNo},
             {"Account", "ACC1"},
             {"CRLimit", "5000.5"},
             {"Status", status},
             {"TxTp", k.authTxTp},
             {"DTOUser", "HQUSER"},
             {"OTP", "4711"}});
    }
    qint64 runAuth(const QString& code) {
        return run(code, {{"Account", "ACC1"}, {"Text1", "2026/12/15"}});
    }
    QString authNos(const Kind& k) {
        return site.scalar(Role::Branch,
                           QString("SELECT group_concat(AuthNo || Status, ',') FROM "
                                   "(SELECT * FROM DEBPreAuth WHERE TxTp = '%1' ORDER BY RecID)")
                               .arg(k.authTxTp));
    }
};

}  // namespace

TEST_F(DebPreAuth, OpenAuthorisationReplacesTheBranchCopy) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        site.exec(Role::Branch, "DELETE FROM DEBPreAuth");
        auth(Role::Branch, k, "OLD");
        auth(Role::Branch, k, "USED", "C");  // no longer open: neither found nor deleted
        auth(Role::HQ, k, QString(k.code) + "-1");
        const qint64 id = runAuth(QString(k.code) + "X");
        EXPECT_EQ(site.triggerStatus(id), "9");
        EXPECT_EQ(authNos(k), QString("USEDC,%1-1O").arg(k.code));
        EXPECT_EQ(
            site.scalar(Role::Branch,
                        QString("SELECT CRLimit || DTOUser || OTP FROM DEBPreAuth WHERE AuthNo = "
                                "'%1-1'")
                            .arg(k.code)),
            "5000.5HQUSER4711");
    }
}

TEST_F(DebPreAuth, NewestOpenReturnAuthorisationIsCopied) {
    auth(Role::HQ, kReturn, "R1");
    auth(Role::HQ, kReturn, "R2");
    auth(Role::HQ, kReturn, "R0-CLOSED", "C");
    EXPECT_EQ(site.triggerStatus(runAuth("DEBPR")), "9");
    EXPECT_EQ(authNos(kReturn), "R2O");
}

TEST_F(DebPreAuth, ClosedAtHeadOfficeFailsAndKeepsTheBranchCopy) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        site.exec(Role::Branch, "DELETE FROM DEBPreAuth");
        site.exec(Role::HQ, "DELETE FROM DEBPreAuth");
        auth(Role::Branch, k, "OLD");
        auth(Role::HQ, k, "NEW", "C");
        const qint64 id = runAuth(k.code);
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_EQ(site.triggerMessage(id), k.failure);
        EXPECT_EQ(authNos(k), "OLDO");
    }
}

TEST_F(DebPreAuth, DeleteOnlyCodesRemoveTheirOwnKindOnly) {
    auth(Role::Branch, kSale, "S1");
    auth(Role::Branch, kReturn, "R1");
    EXPECT_EQ(site.triggerStatus(runAuth("DEBPAD")), "9");
    EXPECT_EQ(authNos(kSale), "");
    EXPECT_EQ(authNos(kReturn), "R1O");
    EXPECT_EQ(site.triggerStatus(runAuth("DEBPAD")), "9");  // nothing left to delete is no failure
    EXPECT_EQ(site.triggerStatus(runAuth("DEBPRD")), "9");
    EXPECT_EQ(authNos(kReturn), "");
}

TEST_F(DebPreAuth, ReadOrWriteFailureKeepsTheBranchCopy) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        site.exec(Role::Branch, "DROP TRIGGER IF EXISTS refuse_DEBPreAuth");
        site.exec(Role::Branch, "DELETE FROM DEBPreAuth");
        site.exec(Role::HQ, "DELETE FROM DEBPreAuth");
        auth(Role::Branch, k, "OLD");
        auth(Role::HQ, k, "NEW");
        refuseInserts("DEBPreAuth");
        const qint64 id = runAuth(k.code);
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_EQ(site.triggerMessage(id), k.failure);
        EXPECT_EQ(authNos(k), "OLDO");  // the delete went back with the refused insert
    }
    site.exec(Role::HQ, "DROP TABLE DEBPreAuth");
    EXPECT_EQ(site.triggerStatus(runAuth("DEBPR")), "2");
    EXPECT_EQ(authNos(kReturn), "OLDO");
    EXPECT_TRUE(SysVoz::logLines().join(u'\n').contains("SQL ERROR - Reading DebPreAuth : ACC1\r"));
}
