/*
 * Queues document rows and runs them through the dispatcher with stub handlers, to pin down how
 * the upload step and the posting step depend on each other. A parameterised test lets the upload
 * throw, refuse or succeed and compares the row's status, its message and the number of postings.
 * A second test makes a handler throw after it has filled the SQL buffers, then lets another row
 * run whatever those buffers hold. The stubs answer through their return value, an exception, or
 * the shared sTrigStatus and sErrorMsg.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "platform/db/DbError.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using namespace SysControl;
using testsupport::Role;
using testsupport::TestSite;

namespace {

// The handlers of the test stand in for the real ones; the table is the dispatcher's own.
class DispatchRules : public ::testing::Test {
  protected:
    void SetUp() override { sc_ClearHandlers(); }
    // Must follow every test: the stubs capture locals of the test body by reference, and those
    // are gone once it returns.
    void TearDown() override { sc_ResetHandlers(); }
    TestSite site;
};

enum class Upload { Escapes, Refuses, Copies };

struct UploadCase {
    const char* name;
    const char* txTp;
    const char* posting;  // the handler that posts the code
    Upload upload;
    const char* status;
    const char* message;
    int postings;
};
// GoogleTest finds this by its name and the argument's namespace, and prints the case's name in
// place of the struct's raw bytes.
void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface, not TestWithParam, because DispatchRules already brings in
// ::testing::Test.
class UploadThenPost : public DispatchRules, public ::testing::WithParamInterface<UploadCase> {};

// The posting runs only after an upload that returned true; an error escaping the upload fails
// the row with "2" and its own text, a refused upload keeps the upload's status and message.
TEST_P(UploadThenPost, ThePostingFollowsOnlyACompletedUpload) {
    const UploadCase& c = GetParam();
    int postings = 0;
    sc_SetHandler("SysUploadDoc.sud_Process", [&c]() -> bool {
        switch (c.upload) {
            case Upload::Escapes:
                // Sets neither status nor message, so the "2" and the bracketed handler name
                // expected in kEscaped have to come from the caller.
                throw db::EDatabaseError("Table DEBBalance, column DCurr: not a number");
            case Upload::Refuses:
                sTrigStatus = "5";
                sErrorMsg = "[SysUploadDoc-sud_ReadSourceDoc]: Source DocHeader NOT FOUND : [01]";
                return false;
            case Upload::Copies:
                break;
        }
        return true;
    });
    sc_SetHandler(c.posting, [&postings] {
        ++postings;
        return true;
    });
    const qint64 id = site.addTrigger(c.txTp, {{"DocNo", "D1"}, {"Account", "ACC1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), c.status);
    EXPECT_EQ(site.triggerMessage(id), c.message);
    EXPECT_EQ(postings, c.postings);
}

// The text after the bracket must stay equal to the text thrown in the Escapes branch.
const char* const kEscaped =
    "[SysUploadDoc.sud_Process] Table DEBBalance, column DCurr: not a number";
const char* const kRefused = "[SysUploadDoc-sud_ReadSourceDoc]: Source DocHeader NOT FOUND : [01]";

// The codes cover three posting handlers, and sales and reversals also have a successful case. The
// last argument turns each name into part of the test's name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, UploadThenPost,
    ::testing::Values(UploadCase{"SaleUploadEscapes", "POSCSH", "SysPOSCSH.sud_Process",
                                 Upload::Escapes, "2", kEscaped, 0},
                      UploadCase{"PaymentUploadEscapes", "DEBPMT", "spm_Process", Upload::Escapes,
                                 "2", kEscaped, 0},
                      UploadCase{"ReversalUploadEscapes", "DEBPMR", "spr_Process", Upload::Escapes,
                                 "2", kEscaped, 0},
                      UploadCase{"SaleUploadRefused", "POSCSH", "SysPOSCSH.sud_Process",
                                 Upload::Refuses, "5", kRefused, 0},
                      UploadCase{"PaymentUploadRefused", "DEBPMX", "spm_Process", Upload::Refuses,
                                 "5", kRefused, 0},
                      UploadCase{"ReversalUploadRefused", "DEBPXR", "spr_Process", Upload::Refuses,
                                 "5", kRefused, 0},
                      UploadCase{"SaleUploaded", "POSASL", "SysPOSCSH.sud_Process", Upload::Copies,
                                 "9", "Transaction Successful", 1},
                      UploadCase{"ReversalUploaded", "DEBPMR", "spr_Process", Upload::Copies, "9",
                                 "Transaction Successful", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A handler that queued statements and then failed with an escaped error leaves nothing behind
// for the next row's batch to run.
TEST_F(DispatchRules, AnEscapedErrorLeavesNoQueuedStatementForTheNextRow) {
    // One row for each buffer's DELETE, so a leftover in either buffer shows up as a missing row.
    site.insertRow(Role::Branch, "STKPack", {{"CO", "01"}, {"PackSize", "KEEP1"}});
    site.insertRow(Role::Branch, "STKPack", {{"CO", "01"}, {"PackSize", "KEEP2"}});
    sc_SetHandler("SysUploadDoc.sud_Process", []() -> bool {
        sg_ClearSQL(1);
        sg_AddSQL("DELETE FROM STKPack WHERE PackSize = 'KEEP1'");
        sg_AddSQL2("DELETE FROM STKPack WHERE PackSize = 'KEEP2'");
        throw db::EDatabaseError("Table DocDetails, column Units: not a number");
    });
    // A later handler that adds to what the buffers hold and runs them.
    sc_SetHandler("stkdep_Process", [] {
        // Does not call sg_ClearSQL first: a DELETE left over from the failed row would run here
        // along with the INSERT.
        sg_AddSQL("INSERT INTO STKPack (CO, PackSize) VALUES ('01', 'NEW')");
        return sg_ExecSQL(1) && sg_ExecSQL(2);
    });
    const qint64 upload = site.addTrigger("POSCSH", {{"DocNo", "D1"}});
    const qint64 next = site.addTrigger("STKDEP", {{"StockCode", "D1"}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(upload), "2");
    EXPECT_EQ(site.triggerStatus(next), "9") << site.triggerMessage(next).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "STKPack", "PackSize IN ('KEEP1', 'KEEP2')"), 2);
    // Shows that the second batch really ran; otherwise the two kept rows would prove nothing.
    EXPECT_EQ(site.count(Role::Branch, "STKPack", "PackSize = 'NEW'"), 1);
}

}  // namespace
