// Demo rows of price changes and cost updates: a tin of biscuits sold singly and in packs of 6
// and 12, a price change whose costs and selling prices are due, one whose selling prices are
// not due yet, a last-cost and an average-cost update of the single tin, and a supplier's deal
// sheet for the tins.
#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"

namespace {

void fill(db::DbConnection& hq, db::DbConnection& branch, QStringList& queue) {
    QStringList items;
    for (const auto& [link, units] : {std::pair{"", 1}, {"6PK", 6}, {"12PK", 12}})
        items << QStringLiteral(
                     "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, "
                     "Units, Status, PurchaseItem, BuyCostExcl, BuyCostIncl, LastCostExcl, "
                     "LastCostIncl, "
                     "AvgCostExcl, AvgCostIncl) VALUES ('01', '002', 'PCH1', '%1', 'Biscuit tin', "
                     "%2, 'A', 'Y', 1, 1.15, 1, 1.15, 1, 1.15) ;")
                     .arg(QString::fromLatin1(link))
                     .arg(units);
    branch.execute(items.join(QStringLiteral("\r\n")));
    hq.execute(QStringLiteral(
        "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, Units, "
        "LastCostExcl, LastCostIncl, AvgCostExcl, AvgCostIncl) VALUES ('01', '002', 'PCH1', '', "
        "'Biscuit tin', 1, 1.8, 2.07, 1.65, 1.8975) ;\r\n"
        // Due now: a blank cost date and a selling date gone by.
        "INSERT INTO STKPrChgHdr (CO, BRANCH, PRCHGNO, DESCRIPTION, ACCOUNT, NAME, DATECOSTUPD, "
        "DATESELLUPD, COSTSTATUS, SELLSTATUS, DTOUSER) VALUES ('01', '002', 'PC9001', "
        "'Biscuit increase', 'SUP001', 'Bakers', NULL, '2026/01/01', 'O', 'O', 'BUYER') ;\r\n"
        "INSERT INTO STKPrChgDet (CO, Branch, PRChgNo, StockCode, LinkCode, Description1, "
        "OldCostExcl, NewCostExcl, NewCostIncl, PRCode, OldSellExcl, NewSellExcl, NewsellIncl, "
        "DealprCode, NewdealExcl, NewdealIncl, Units, Purchaseitem, DTOUser) VALUES ('01', "
        "'002', 'PC9001', 'PCH1', '6PK', 'Biscuit tin 6 pack', 6, 10, 11.5, 'R', 9, 15, 17.25, "
        "'DEAL', 12, 13.8, 6, 'Y', 'BUYER') ;\r\n"
        // Its costs are due, its selling prices only at the end of the century.
        "INSERT INTO STKPrChgHdr (CO, BRANCH, PRCHGNO, DESCRIPTION, DATECOSTUPD, DATESELLUPD, "
        "COSTSTATUS, SELLSTATUS, DTOUSER) VALUES ('01', '002', 'PC9002', 'Later prices', "
        "'2026/01/01', '2099/12/31', 'O', 'O', 'BUYER') ;\r\n"
        "INSERT INTO STKPrChgDet (CO, Branch, PRChgNo, StockCode, LinkCode, Description1, "
        "NewCostExcl, NewCostIncl, PRCode, NewSellExcl, NewsellIncl, Units, Purchaseitem, "
        "DTOUser) VALUES ('01', '002', 'PC9002', 'PCH1', '', 'Biscuit tin', 1.9, 2.185, 'R', 3, "
        "3.45, 1, 'Y', 'BUYER') ;\r\n"
        "INSERT INTO PURDEALHDR (CO, BRANCH, ACCOUNT, NAME, DEALNO, DESCRIPTION, FROMDATE, "
        "TODATE, PRCHGNO) VALUES ('01', '002', 'SUP001', 'Bakers', 501, 'Biscuit deal', "
        "'2026/12/01', '2026/12/31', 'PC9001') ;\r\n"
        "INSERT INTO PURDEALDET (CO, BRANCH, ACCOUNT, DEALNO, STOCKCODE, LINKCODE, DESCRIPTION1, "
        "UNITS, COSTEXCL, COSTINCL, SELLEXCL, SELLINCL) VALUES ('01', '002', 'SUP001', 501, "
        "'PCH1', '6PK', 'Biscuit tin 6 pack', 6, 9.5, 10.925, 15, 17.25) ;\r\n"
        "INSERT INTO PURDEALDIS (CO, BRANCH, ACCOUNT, DEALNO, STOCKCODE, LINKCODE, SEQUENCE, "
        "DESCRIPTION, DISCOUNT) VALUES ('01', '002', 'SUP001', 501, 'PCH1', '6PK', 1, "
        "'Launch discount', 2.5) ;"));
    for (const char* doc : {"PC9001", "PC9002"})
        queue << demo::trigger(
            {.code = QStringLiteral("STKXCA"), .docNo = QString::fromLatin1(doc)});
    queue << demo::trigger({.code = QStringLiteral("STKXBA"), .docNo = QStringLiteral("501")});
    for (const char* code : {"STKLCU", "STKACU"})
        queue << demo::trigger(
            {.code = QString::fromLatin1(code), .stockCode = QStringLiteral("PCH1")});
}

const demo::DemoAreaRegistrar registrar{{"price changes", &fill}};

}  // namespace
