/*
 * Runs CopyShapes::copyDocument on a document whose head and lines lie in two tables. Each part is
 * read from head office with its own query, then the atBranch hook collects the deletes and
 * decides whether to go on, and after that the branch rows are swapped. The fixture counts the
 * hook calls and squeezes the branch content into one string, so a test can tell a finished copy
 * from one that stopped and see how far it got.
 */
#include <gtest/gtest.h>

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// A document of a head row and its lines at head office, an older copy at the branch.
class CopyDocument : public ::testing::Test {
  protected:
    void SetUp() override {
        for (Role r : {Role::HQ, Role::Branch}) {
            site.exec(r,
                      "CREATE TABLE DocHd (RecID INTEGER PRIMARY KEY, Doc VARCHAR(5), "
                      "Name VARCHAR(20))");
            site.exec(r,
                      "CREATE TABLE DocLn (RecID INTEGER PRIMARY KEY, Doc VARCHAR(5), "
                      "Qty INTEGER)");
        }
        site.insertRow(Role::HQ, "DocHd", {{"Doc", "D1"}, {"Name", "New"}});
        // A second head row for the same document, there to show that firstRowOnly leaves it out.
        site.insertRow(Role::HQ, "DocHd", {{"Doc", "D1"}, {"Name", "Second"}});
        for (const char* q : {"1", "2"})
            site.insertRow(Role::HQ, "DocLn", {{"Doc", "D1"}, {"Qty", q}});
        site.insertRow(Role::Branch, "DocHd", {{"Doc", "D1"}, {"Name", "Old"}});
        site.insertRow(Role::Branch, "DocLn", {{"Doc", "D1"}, {"Qty", "9"}});
        site.data.Connect_Branch_Vorelan();
        site.data.Connect_HQ_Vorelan();
    }
    static CopyShapes::DocumentPart part(db::DbQuery* q, const char* table, const char* cols,
                                         const char* missing) {
        CopyShapes::DocumentPart p;
        p.source.query = q;
        p.source.lines = {QStringLiteral("SELECT * FROM ") + table + " WHERE Doc = 'D1'"};
        p.source.insert = {.table = table,
                           .head = QStringLiteral("INSERT INTO ") + table + " ( ",
                           .list = TableCopy::columnList(cols, {.integers = {"Qty"}})};
        p.missing = missing;
        return p;
    }
    CopyShapes::Document document() {
        CopyShapes::Document d;
        // The parts use different queries because both are read before the branch is written, so
        // the rows of the first must still be there after the second is read.
        d.parts << part(&vData->rQuery1, "DocHd", "[Doc], [Name]", "no head")
                << part(&vData->rQuery2, "DocLn", "[Doc], [Qty]", "no lines");
        d.parts[0].source.firstRowOnly = true;
        // The hooks capture the fixture, so a Document from here must not outlive its test.
        d.notCopied = [this] { ++notCopied; };
        d.atBranch = [this](QStringList* deletes) -> std::optional<bool> {
            ++asked;
            *deletes << "DELETE FROM DocHd WHERE Doc = 'D1'"
                     << "DELETE FROM DocLn WHERE Doc = 'D1'";
            // No value means go on with the copy; true or false would end it with that result.
            return std::nullopt;
        };
        return d;
    }
    // Joins names and quantities, so the untouched branch reads "Old/9". If either table is empty
    // the whole string is null, since SQL joins null to null.
    QString branch() {
        return site.scalar(Role::Branch,
                           "SELECT (SELECT group_concat(Name) FROM DocHd) || '/' || "
                           "(SELECT group_concat(Qty) FROM DocLn)");
    }
    TestSite site;
    int notCopied = 0, asked = 0;
};

TEST_F(CopyDocument, TheBranchCopyIsSwappedInOneBatchAfterEveryRead) {
    CopyShapes::Document d = document();
    // A write hook takes the place of the declared insert for its part. Quantities 1 and 2 become
    // 10 and 20, while the head part still uses its column list, giving "New/10,20".
    d.parts[1].write = [](const db::DbQuery& row) {
        return QStringLiteral("INSERT INTO DocLn (Doc, Qty) VALUES ('D1', ") +
               SqlValues::quote(QString::number(row.fieldByName("Qty").asInteger() * 10)) + ")";
    };
    EXPECT_TRUE(CopyShapes::copyDocument(d));
    EXPECT_EQ(branch(), "New/10,20");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(notCopied, 0);
}

TEST_F(CopyDocument, AMissingPartStopsWithItsTextBeforeTheBranchIsAsked) {
    site.exec(Role::HQ, "DELETE FROM DocLn");
    EXPECT_FALSE(CopyShapes::copyDocument(document()));
    // The head was found, so the text is that of the second part, the first one without rows.
    EXPECT_EQ(SysVoz::sErrorMsg, "no lines");
    EXPECT_EQ(branch(), "Old/9");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(notCopied, 1);
}

TEST_F(CopyDocument, AFailedReadStopsLikeAMissingPart) {
    site.exec(Role::HQ, "DROP TABLE DocLn");
    CopyShapes::Document d = document();
    QString reason;
    // The reason goes to this hook, and notCopied still runs once afterwards, as it does for a
    // missing part.
    d.parts[1].source.readFailed = [&reason](const QString& err) { reason = err; };
    EXPECT_FALSE(CopyShapes::copyDocument(d));
    EXPECT_TRUE(reason.contains("DocLn")) << reason.toStdString();
    EXPECT_EQ(branch(), "Old/9");
    EXPECT_EQ(notCopied, 1);
}

TEST_F(CopyDocument, TheBranchsAnswerEndsTheCopyWithoutABatch) {
    for (const bool answer : {true, false}) {
        CopyShapes::Document d = document();
        d.atBranch = [answer](QStringList* deletes) -> std::optional<bool> {
            *deletes << "DELETE FROM DocHd";
            return answer;
        };
        EXPECT_EQ(CopyShapes::copyDocument(d), answer);
        EXPECT_EQ(branch(), "Old/9");
    }
}

}  // namespace
