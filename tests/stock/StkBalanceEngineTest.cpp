// The stock item's balance row on each engine a branch may have: it comes in the item's own
// batch, inserted for a new item and only stamped with the date where the item has one.
#include <gtest/gtest.h>

#include "support/StockQueue.h"
#include "triggers/EngineQueue.h"

using testsupport::EngineSite;
using testsupport::Role;

TEST_P(EngineQueue, TheItemsBalanceRowIsInsertedOrOnlyStampedInTheItemsBatch) {
    EngineSite& s = site();
    s.insertRow(
        Role::Branch, "SYSParameter",
        {{"CO", "01"}, {"Branch", "002"}, {"ModCode", ""}, {"ParamNo", "1"}, {"ParamValue", "W1"}});
    const QList<qint64> ids = testsupport::stockQueue(s, 2);  // A1 at the branch already
    s.insertRow(Role::Branch, "STKBalance",
                {{"CO", "01"},
                 {"Branch", "002"},
                 {"StockCode", "A1"},
                 {"LinkCode", ""},
                 {"WH", "W1"},
                 {"Onhand", "7"},
                 {"DTODate", "2026/01/01"}});
    // Another warehouse's row of the new item stays as it is.
    s.insertRow(Role::Branch, "STKBalance",
                {{"CO", "01"},
                 {"Branch", "002"},
                 {"StockCode", "A2"},
                 {"LinkCode", ""},
                 {"WH", "W2"},
                 {"Onhand", "3"},
                 {"DTODate", "2026/01/01"}});
    s.runQueue();
    for (qint64 id : ids) EXPECT_EQ(s.triggerStatus(id), "9") << s.triggerMessage(id).toStdString();
    auto balance = [&s](const char* code, const char* wh) {
        return s.scalar(Role::Branch, QStringLiteral("SELECT CAST(Onhand AS INTEGER) || '|' || "
                                                     "DTODate FROM STKBalance WHERE StockCode = "
                                                     "'%1' AND WH = '%2'")
                                          .arg(QLatin1String(code), QLatin1String(wh)));
    };
    // The stamp is the server's date of the day, by whichever clock the site's session has.
    const QString stamped = balance("A2", "W1").section(u'|', 1);
    EXPECT_NE(stamped, "2026/01/01");
    EXPECT_EQ(stamped.size(), 10) << stamped.toStdString();
    EXPECT_EQ(balance("A1", "W1"), "7|" + stamped);
    EXPECT_EQ(balance("A2", "W1"), "0|" + stamped);
    EXPECT_EQ(balance("A2", "W2"), "3|2026/01/01");
    EXPECT_EQ(s.count(Role::Branch, "STKBalance"), 3);
}
