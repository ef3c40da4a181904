/*
 * Checks five code tables that are copied from head office to the branch in the same way, so one
 * set of tests runs over a table of cases. A case supplies the trigger code, table and key column
 * from which the fixture builds its rows and queries. The rebate codes differ: their failure text
 * is left empty, and the tests use that to choose other messages and another outcome for an empty
 * source. A last test covers the number column of the claim reasons.
 */
#include "creditors/CrdSite.h"
#include "creditors/SysCrdRebates.h"

using namespace crdtest;

namespace {

// One member of the code-table family: its trigger code, branch table, key column, and the text
// its row is written back with when the copy fails.
struct CodeCase {
    const char* name;
    const char* txTp;
    const char* table;
    const char* key;
    const char* failure;  // "" for the rebate codes, which word their failures themselves
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

const char* const kBatchFailed = "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : ";

class CrdCodeTables : public CrdSite, public ::testing::WithParamInterface<CodeCase> {
  protected:
    // The same table and column names serve both databases. Each row gets the HQUSER stamp, the
    // branch's old rows included.
    void codeRow(Role r, const QString& co, const QString& code, const QString& desc) {
        const CodeCase& c = GetParam();
        site.insertRow(r, c.table,
                       {{"CO", co}, {c.key, code}, {"Description", desc}, {"DTOUser", "HQUSER"}});
    }
    // The company's branch rows as "code|description", in record order.
    QString branchCodes(const QString& co = "01") {
        // The table and key column come from the case, so one query serves all five tables. For
        // two copied rows it gives "A1|O'Neill's,B2|Second".
        const CodeCase& c = GetParam();
        return site.scalar(Role::Branch,
                           QString("SELECT group_concat(x, ',') FROM (SELECT %1 || '|' || "
                                   "Description AS x FROM %2 WHERE CO = '%3' ORDER BY RecID)")
                               .arg(c.key, c.table, co));
    }
    // The branch's old rows of the company and a row of another company.
    void branchRows() {
        codeRow(Role::Branch, "01", "OLD", "Old code");
        codeRow(Role::Branch, "02", "OTHER", "Other company");
    }
    qint64 runIt() { return run(GetParam().txTp, {{"StockCode", "SC9"}}); }
    // The trigger's StockCode ends the message, so Categories gives "ERROR - Creditors : Category
    // NOT processed : SC9". The argument is used only for the rebate codes.
    QString failureText(const QString& rebateText) {
        const CodeCase& c = GetParam();
        return *c.failure ? QString(c.failure) + "SC9" : rebateText;
    }
};

}  // namespace

TEST_P(CrdCodeTables, ReplacesTheCompanysRows) {
    branchRows();
    codeRow(Role::HQ, "01", "A1", "O'Neill's");
    codeRow(Role::HQ, "01", "B2", "Second");
    codeRow(Role::HQ, "02", "HQ2", "Not ours");
    const qint64 id = runIt();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(branchCodes(), "A1|O'Neill's,B2|Second");
    EXPECT_EQ(branchCodes("02"), "OTHER|Other company");
    // The company filter matters: codeRow stamps the branch row of company 02 with HQUSER too, and
    // without the filter the count would be 3.
    EXPECT_EQ(site.count(Role::Branch, GetParam().table, "DTOUser = 'HQUSER' AND CO = '01'"), 2);
}

TEST_P(CrdCodeTables, ReadErrorFailsTheRowAndKeepsTheRows) {
    branchRows();
    site.exec(Role::HQ, QString("DROP TABLE ") + GetParam().table);
    const qint64 id = runIt();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), failureText("SQL Error reading CRDRebateCode :[01] - SC9"));
    EXPECT_EQ(branchCodes(), "OLD|Old code");
}

TEST_P(CrdCodeTables, RefusedInsertKeepsTheRows) {
    branchRows();
    codeRow(Role::HQ, "01", "A1", "First");
    // The refused row comes second, so A1 may already be written when the copy fails; the check at
    // the end proves that it is taken back and OLD restored.
    codeRow(Role::HQ, "01", "B2", "Refused");
    refuseWhen(GetParam().table, "NEW.Description = 'Refused'");
    const qint64 id = runIt();
    EXPECT_EQ(site.triggerStatus(id), "2");
    const QString message = site.triggerMessage(id);
    // The four tables with a failure text report a refused insert in the same words as a read
    // error. The rebate codes pass on the general batch error instead.
    if (*GetParam().failure) {
        EXPECT_EQ(message, failureText({}));
    } else {
        EXPECT_TRUE(message.startsWith(kBatchFailed)) << message.toStdString();
    }
    EXPECT_EQ(branchCodes(), "OLD|Old code");
}

TEST_P(CrdCodeTables, EmptySourceKeepsTheRows) {
    branchRows();
    const qint64 id = runIt();
    // An empty source leaves the old rows in place for all five tables, unlike the buyers, which
    // are cleared. Only the rebate codes treat it as a failure; the others finish with 9 and just
    // log it.
    const bool rebates = !*GetParam().failure;
    EXPECT_EQ(site.triggerStatus(id), rebates ? "2" : "9");
    if (rebates) {
        EXPECT_EQ(site.triggerMessage(id), "Source Rebate Not Found : [01] - SC9");
    }
    EXPECT_EQ(branchCodes(), "OLD|Old code");
    EXPECT_TRUE(logged(
        QString("[") + GetParam().txTp +
        (rebates ? "] - Source Rebate Data not Found : SC9" : "] - Source Data not Found : SC9")));
}

INSTANTIATE_TEST_SUITE_P(
    Members, CrdCodeTables,
    ::testing::Values(CodeCase{"Categories", "CRDCA", "CRDCategory", "Category",
                               "ERROR - Creditors : Category NOT processed : "},
                      CodeCase{"Groups", "CRDGRP", "CRDGroups", "GroupCode",
                               "ERROR - Creditors : Groups NOT processed : "},
                      CodeCase{"ClaimReasons", "CRDCTX", "CRDClaimRsn", "ClaimCode",
                               "ERROR - Creditors : Claim Types/Reasons NOT processed : "},
                      CodeCase{"RebateCodes", "CRDRB", "CRDREBATECODE", "REBATECODE", ""},
                      CodeCase{"StatementReasons", "CRDSR", "CRDSTMTRSN", "RECONCODE",
                               "ERROR - Creditors : Statement Recon Reasons NOT processed : "}),
    [](const auto& info) { return std::string(info.param.name); });

// The claim reasons' sub-account number is written as a number, 0 where head office has none.
TEST_F(CrdSite, ClaimReasonSubAccountIsWrittenAsNumber) {
    site.insertRow(Role::HQ, "CRDClaimRsn", {{"CO", "01"}, {"ClaimCode", "C1"}});
    // The update must run before C2 is inserted, as it has no WHERE and would otherwise blank that
    // number as well.
    site.exec(Role::HQ, "UPDATE CRDClaimRsn SET GLSubAccNo = NULL");
    site.insertRow(Role::HQ, "CRDClaimRsn",
                   {{"CO", "01"}, {"ClaimCode", "C2"}, {"GLSubAccNo", "42"}});
    // StockCode names C1, yet C2 is expected too: the code does not narrow the copy to one row.
    const qint64 id = run("CRDCT", {{"StockCode", "C1"}});
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT group_concat(GLSubAccNo, ',') FROM CRDClaimRsn ORDER BY RecID"),
              "0,42");
    EXPECT_TRUE(SysVoz::sErrorMsg.isEmpty());
}
