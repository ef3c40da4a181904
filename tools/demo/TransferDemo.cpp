// Demo rows of inter-branch transfers: tea coming in from branch 003, and a request for coffee.
#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"

namespace {

// Only head office is filled; the branch connection stays unnamed. Transfer 501 runs from 003 to
// 002 with 12 sent and 12 received, and its header count of 1 must match its detail rows. Request
// 77 goes the other way round, naming 003 in ToBranch.
void fill(db::DbConnection& hq, db::DbConnection&, QStringList& queue) {
    hq.execute(QStringLiteral(
        "INSERT INTO STKDocHdr (CO, Branch, TxTp, DocNo, TranDate, Reference, FromBranch, "
        "ToBranch, Status, Detaillines) VALUES ('01', '002', 'STKIBI', 501, '2026/12/14', "
        "'Weekly top-up', '003', '002', '3', 1) ;\r\n"
        "INSERT INTO STKDocDet (CO, Branch, TxTp, DocNo, LineNo, StockCode, LinkCode, "
        "Description1, Quantity, RecvQty, Status) VALUES ('01', '002', 'STKIBI', 501, 1, "
        "'DEMO1', '', 'Rooibos tea 100''s', 12, 12, '3') ;\r\n"
        "INSERT INTO STKIBTReqHdr (CO, Branch, TxTp, IBRReqno, TranDate, ToBranch, Status) "
        "VALUES ('01', '002', 'STKIRI', 77, '2026/12/15', '003', 'O') ;\r\n"
        "INSERT INTO STKIBTReqDetl (CO, Branch, TxTp, IBRReqno, StockCode, LinkCode, "
        "Description1, Quantity) VALUES ('01', '002', 'STKIRI', 77, 'DEMO2', '', 'Coffee 500g', "
        "6) ;"));
    // The numbers are text here but bare numbers in the inserts; code and number together must
    // match a header above.
    queue << demo::trigger({.code = QStringLiteral("STKIBI"), .docNo = QStringLiteral("501")})
          << demo::trigger({.code = QStringLiteral("STKIRI"), .docNo = QStringLiteral("77")});
}

// Runs during start-up, before any caller could ask for this area's rows.
const demo::DemoAreaRegistrar registrar{{"inter-branch transfers", &fill}};

}  // namespace
