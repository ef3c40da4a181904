// Demo rows of contract prices and combo promotions: a contract of one line for the demo's tea,
// and a combo of tea and coffee priced from the branch's own costs and prices.
#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"

namespace {

void fill(db::DbConnection& hq, db::DbConnection& branch, QStringList& queue) {
    hq.execute(QStringLiteral(
        "INSERT INTO STKCPRHdr (CO, Branch, CPRNo, CPRType, Description, FromDate, ToDate, "
        "Status) VALUES ('01', '002', 'CPR1', 'P', 'Tea for the trade', '2026/12/01', "
        "'2026/12/31', 'A') ;\r\n"
        "INSERT INTO STKCPRDet (CO, Branch, CPRNo, StockCode, LinkCode, Description1, FromQty, "
        "ToQty, PRCode, PriceExcl, PriceIncl, Units) VALUES ('01', '002', 'CPR1', 'DEMO1', '', "
        "'Rooibos tea 100''s', 1, 99, 'R', 36, 41.4, 1) ;\r\n"
        "INSERT INTO STKComboHdr (CO, Branch, ComboNo, Description, FromDate, ToDate, SellExcl, "
        "SellIncl, Status) VALUES ('01', '002', 5, 'Breakfast pair', '2026/12/01', "
        "'2026/12/31', 70, 80.5, 'A') ;\r\n"
        "INSERT INTO STKComboDet (CO, Branch, ComboNo, StockCode, LinkCode, Description, "
        "Quantity) VALUES ('01', '002', 5, 'DEMO1', '', 'Rooibos tea 100''s', 1) ;\r\n"
        "INSERT INTO STKComboDet (CO, Branch, ComboNo, StockCode, LinkCode, Description, "
        "Quantity) VALUES ('01', '002', 5, 'DEMO2', '', 'Coffee 500g', 1) ;"));
    // The combo's lines are priced with price code "R" (parameter 6) from the branch's items.
    branch.execute(QStringLiteral(
        "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) VALUES ('01', "
        "'002', '', '6', 'R') ;\r\n"
        "INSERT INTO STKPrice (CO, Branch, StockCode, LinkCode, PriceCode, Excl, Incl) VALUES "
        "('01', '002', 'DEMO2', '', 'R', 40, 46) ;"));
    queue << demo::trigger({.code = QStringLiteral("STKXAA"), .docNo = QStringLiteral("CPR1")})
          << demo::trigger({.code = QStringLiteral("STKCXA"), .docNo = QStringLiteral("5")});
}

const demo::DemoAreaRegistrar registrar{{"contract prices and combos", &fill}};

}  // namespace
