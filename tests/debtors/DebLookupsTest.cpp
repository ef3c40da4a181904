/*
 * Checks the codes that replace a branch lookup table's rows of company 01 with head office's. The
 * table kMembers describes each code, and four of the tests loop over it: they seed through add
 * and branchRows, run the code, then read the branch back. One site serves all passes of a loop,
 * which works because each entry has a table of its own. The failure tests share
 * expectBranchUnchanged, which relies on the two rows branchRows puts in.
 */
#include "debtors/DebRefSite.h"

using namespace debreftest;

namespace {

// One debtor lookup table, as its trigger code copies it.
struct Member {
    const char* code;
    const char* table;
    const char* keyColumn;
    const char* textColumn;
    bool stamped;           // carries head office's DTO stamps
    const char* notFound;   // the row's message when head office has nothing
    const char* readError;  // start of the row's message when head office cannot be read
};

// The order counts: the missing column test takes the regions by index 3. Message texts are
// compared literally, the closing \r included, so they have to change together with the handlers'
// own.
const Member kMembers[] = {
    {"DEBGRP", "DEBGROUP", "Custgroup", "Description", true, "Source Data NOT FOUND",
     "[SysDebGroup-debcg_GetSourceData]: SQL Error Reading DEBGROUP\r"},
    {"DEBCT1", "DEBCategory1", "Category1", "CustGroup", true, "Source Data NOT FOUND",
     "[debc1_GetSourceData]: SQL Error Reading DEBCATEGORY1 : \r"},
    {"DEBCT2", "DEBCategory2", "Category2", "Category", true, "Source Data NOT FOUND",
     "[debc1_GetSourceData]: SQL Error Reading DEBCATEGORY2 : \r"},
    {"DEBRGN", "DEBREGION", "Region", "Province", true, "Source Data NOT FOUND",
     "[debc1_GetSourceData]: SQL Error Reading DEBREGION : \r"},
    {"DEBARE", "DEBArea", "Area", "Suburb", true, "Source Data NOT FOUND",
     "[debar_GetSourceData]: SQL Error Reading DEBArea : \r"},
    {"DEBROT", "DEBROUTE", "Route", "Description", true, "Source Data NOT FOUND",
     "[debrt_GetSourceData]: SQL Error Reading DEBROUTE : \r"},
    {"DEBCRM", "DEBCRMMaster", "CrmCode", "CrmName", false, "NO CRM Data Found on Source Database",
     "SQL Error Reading Source Data : "},
};

class DebLookups : public DebRefSite {
  protected:
    // Stamps go only into the tables marked as stamped. Their fixed values, such as HQ-PC, let the
    // first test recognise head office's stamps after the copy.
    void add(Role r, const Member& m, const QString& co, const QString& key, const QString& text) {
        QMap<QString, QString> v{{"CO", co}, {m.keyColumn, key}, {m.textColumn, text}};
        if (m.stamped)
            v.insert({{"DTODate", "2026/01/02"},
                      {"DTOTime", "07:08:09"},
                      {"DTOUser", "HQUSER"},
                      {"DTOMacID", "HQ-PC"}});
        row(r, m.table, v);
    }
    // Company and key go into the statement without quote doubling, so neither may contain an
    // apostrophe. A row that does not exist reads as an empty text.
    QString text(const Member& m, const QString& co, const QString& key) {
        return site.scalar(Role::Branch, QString("SELECT %1 FROM %2 WHERE CO = '%3' AND %4 = '%5'")
                                             .arg(m.textColumn, m.table, co, m.keyColumn, key));
    }
    // The branch's own row of the company and another company's row.
    void branchRows(const Member& m) {
        // This row is within reach of the copy; the one of company 09 must outlast every run.
        add(Role::Branch, m, "01", "OLD", "old text");
        add(Role::Branch, m, "09", "OTHER", "other co");
    }
    void expectBranchUnchanged(const Member& m) {
        // Counts the whole table, so a head office row that slipped in beside the old ones fails
        // here even if both old rows are still there.
        EXPECT_EQ(site.count(Role::Branch, m.table), 2);
        EXPECT_EQ(text(m, "01", "OLD"), "old text");
    }
};

}  // namespace

TEST_F(DebLookups, EachTableIsReplacedByHeadOfficeRowsOfTheCompany) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.code);
        // Both tables are emptied so that the counts below rest on this pass's rows alone.
        site.exec(Role::Branch, QString("DELETE FROM %1").arg(m.table));
        site.exec(Role::HQ, QString("DELETE FROM %1").arg(m.table));
        branchRows(m);
        // The apostrophe shows that a text with a quote in it survives the copy.
        add(Role::HQ, m, "01", "K1", "it's first");
        add(Role::HQ, m, "01", "K2", "second");
        add(Role::HQ, m, "09", "HQ9", "not ours");

        const qint64 id = run(m.code);
        EXPECT_EQ(site.triggerStatus(id), "9") << qPrintable(site.triggerMessage(id));
        EXPECT_EQ(site.count(Role::Branch, m.table, "CO = '01'"), 2);
        EXPECT_EQ(text(m, "01", "K1"), "it's first");
        EXPECT_EQ(text(m, "01", "K2"), "second");
        // The old key is not among head office's rows, so a copy that merely added or updated rows
        // would leave it behind.
        EXPECT_EQ(text(m, "01", "OLD"), "");
        EXPECT_EQ(text(m, "09", "OTHER"), "other co");
        // Would be 2 if head office's HQ9 had been copied along, and 0 if the delete ignored the
        // company.
        EXPECT_EQ(site.count(Role::Branch, m.table, "CO = '09'"), 1);
        if (m.stamped) {
            EXPECT_EQ(
                site.scalar(Role::Branch,
                            QString("SELECT DTODate || ' ' || DTOTime || ' ' || DTOUser || ' ' || "
                                    "DTOMacID FROM %1 WHERE CO = '01' AND %2 = 'K2'")
                                .arg(m.table, m.keyColumn)),
                "2026/01/02 07:08:09 HQUSER HQ-PC");
        }
    }
}

TEST_F(DebLookups, NothingAtHeadOfficeLeavesTheBranchAlone) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.code);
        site.exec(Role::Branch, QString("DELETE FROM %1").arg(m.table));
        branchRows(m);
        // Head office's table is not empty here: a row of another company must count as nothing
        // found.
        add(Role::HQ, m, "09", "HQ9", "another co");
        const qint64 id = run(m.code);
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_EQ(site.triggerMessage(id), m.notFound);
        expectBranchUnchanged(m);
    }
}

TEST_F(DebLookups, ReadErrorFailsTheRowAndChangesNothing) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.code);
        branchRows(m);
        // Dropped for the rest of the test, so a later pass could not use the same table again.
        site.exec(Role::HQ, QString("DROP TABLE %1").arg(m.table));
        const qint64 id = run(m.code);
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_TRUE(site.triggerMessage(id).startsWith(m.readError))
            << qPrintable(site.triggerMessage(id));
        // The prefix alone would satisfy the check above; the greater length shows that more text
        // follows it.
        EXPECT_GT(site.triggerMessage(id).size(),
                  QString(m.readError).size());  // the database's reason
        expectBranchUnchanged(m);
    }
}

TEST_F(DebLookups, FailingInsertKeepsTheOldRows) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.code);
        branchRows(m);
        add(Role::HQ, m, "01", "K1", "new");
        // Has to follow branchRows, whose inserts would be refused as well. Head office's table
        // still takes rows.
        refuseInserts(m.table);
        const qint64 id = run(m.code);
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_TRUE(site.triggerMessage(id).startsWith(
            "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : \r\r"))
            << qPrintable(site.triggerMessage(id));
        // The old row of company 01 is still there, so no delete outlives the refused insert.
        expectBranchUnchanged(m);
    }
}

TEST_F(DebLookups, HeadOfficeRowLackingAColumnFailsTheRowBeforeAnyChange) {
    const Member& m = kMembers[3];  // regions
    branchRows(m);
    add(Role::HQ, m, "01", "K1", "new");
    // The seeded row never names Area, so the missing column first matters when the copy needs it.
    site.exec(Role::HQ, "ALTER TABLE DEBREGION DROP COLUMN Area");
    const qint64 id = run(m.code);
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).contains("DEBREGION"))
        << qPrintable(site.triggerMessage(id));
    EXPECT_TRUE(site.triggerMessage(id).contains("AREA", Qt::CaseInsensitive));
    expectBranchUnchanged(m);
}

TEST_F(DebLookups, NullCountsArriveAsZero) {
    // NULL is written out because a column left out would take the table's default instead.
    site.exec(Role::HQ, "INSERT INTO DEBGROUP (CO, Custgroup, SapCode) VALUES ('01', 'G1', NULL)");
    site.exec(Role::HQ,
              "INSERT INTO DEBCRMMaster (CO, CrmCode, CustCnt) VALUES ('01', 'C1', NULL)");
    EXPECT_EQ(site.triggerStatus(run("DEBGRP")), "9");
    EXPECT_EQ(site.triggerStatus(run("DEBCRM")), "9");
    // The type is read along with the value to tell the number 0 from a text '0'. A NULL that got
    // through would turn the whole expression into NULL.
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT typeof(SapCode) || ':' || SapCode FROM DEBGROUP"),
              "integer:0");
    EXPECT_EQ(
        site.scalar(Role::Branch, "SELECT typeof(CustCnt) || ':' || CustCnt FROM DEBCRMMaster"),
        "integer:0");
}

TEST_F(DebLookups, CodesRunByTheirMatchRules) {
    site.exec(Role::HQ, "INSERT INTO DEBGROUP (CO, Custgroup) VALUES ('01', 'G1')");
    site.exec(Role::HQ, "INSERT INTO DEBCRMMaster (CO, CrmCode) VALUES ('01', 'C1')");
    EXPECT_EQ(site.triggerStatus(run("DEBGRP ")), "9");  // whole code only: runs nothing
    // Status 9 alone does not prove a copy: the code with the trailing blank is done without one,
    // and only the empty table shows it.
    EXPECT_EQ(site.count(Role::Branch, "DEBGROUP"), 0);
    EXPECT_EQ(site.triggerStatus(run("DEBCRMX")), "9");  // first six characters
    // DEBCRMX begins with DEBCRM, so here the same status comes with a copied row.
    EXPECT_EQ(site.count(Role::Branch, "DEBCRMMaster"), 1);
}
