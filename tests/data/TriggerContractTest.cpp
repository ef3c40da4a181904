/*
 * Checks that the SysVoz globals and the objects returned by triggerRow, triggerOutcome and
 * branchContext are the same storage, so a write on one side is read on the other, and that
 * resetGlobals clears the row and its outcome.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "data/TriggerContract.h"

using namespace SysVoz;

namespace {

// Handlers keep the server's global names; they are the fields of the one row in hand.
TEST(TriggerContract, TheGlobalNamesAreTheFieldsOfTheRowItsOutcomeAndTheBranch) {
    // The globals outlive a test, so this one starts from a cleared state.
    resetGlobals();
    sTrigRecID = 42;
    sTrigStockCode = QStringLiteral("A1");
    sTrigCreateMacID = QStringLiteral("00-11");
    sErrorMsg = QStringLiteral("failed");
    sShareDEB = QStringLiteral("003");
    EXPECT_EQ(triggerRow().sTrigRecID, 42);
    EXPECT_EQ(triggerRow().sTrigStockCode, QStringLiteral("A1"));
    EXPECT_EQ(triggerRow().sTrigCreateMacID, QStringLiteral("00-11"));
    EXPECT_EQ(triggerOutcome().sErrorMsg, QStringLiteral("failed"));
    EXPECT_EQ(branchContext().sShareDEB, QStringLiteral("003"));
    // The other direction: written through the object, read through the global name.
    triggerOutcome().sTrigStatus = QStringLiteral("5");
    EXPECT_EQ(sTrigStatus, QStringLiteral("5"));
}

TEST(TriggerContract, ResetEmptiesTheRowAndItsOutcome) {
    // Values are set first, so the checks below cannot pass on fields that were empty anyway.
    sTrigTxTp = QStringLiteral("STKMS");
    sReturnMsg = QStringLiteral("written");
    triggerOutcome().connectionFault = true;
    triggerOutcome().connectionFaultText = QStringLiteral("locked");
    resetGlobals();
    EXPECT_TRUE(triggerRow().sTrigTxTp.isEmpty());
    EXPECT_TRUE(triggerOutcome().sReturnMsg.isEmpty());
    EXPECT_FALSE(triggerOutcome().connectionFault);
    EXPECT_TRUE(triggerOutcome().connectionFaultText.isEmpty());
}

}  // namespace
