#pragma once

// Head office's price change `number` of `lines` lines, and the branch's items of it, each sold
// singly and in sixes: the statements that make them, for the benchmarks and the end-to-end run.
#include <QString>
#include <QStringList>

namespace bench {

inline void priceChangeRows(const QString& number, int lines, QStringList* hq,
                            QStringList* branch) {
    *hq << QStringLiteral(
               "INSERT INTO STKPrChgHdr (CO, BRANCH, PRCHGNO, DESCRIPTION, DATECOSTUPD, "
               "DATESELLUPD, COSTSTATUS, SELLSTATUS) VALUES ('01', '002', '%1', 'Big change', "
               "'2026/01/01', '2026/01/01', 'O', 'O') ;")
               .arg(number);
    for (int i = 0; i < lines; ++i) {
        *hq << QStringLiteral(
                   "INSERT INTO STKPrChgDet (CO, Branch, PRChgNo, StockCode, LinkCode, "
                   "Description1, OldCostExcl, NewCostExcl, NewCostIncl, PRCode, OldSellExcl, "
                   "NewSellExcl, NewsellIncl, DealprCode, NewdealExcl, NewdealIncl, ExpprCode, "
                   "NewexpExcl, NewexpIncl, Units, Purchaseitem, DTOUser) VALUES ('01', '002', "
                   "'%4', 'ITEM%1', 'EA', 'Item %1', 9, %2, %3, 'R', 12, 15, 17.25, 'D', 13, "
                   "14.95, 'X', 14, 16.1, 1, 'Y', 'BUYER') ;")
                   .arg(i)
                   .arg(10 + i % 7)
                   .arg((10 + i % 7) * 1.15)
                   .arg(number);
        for (const auto& [link, units] : {std::pair{"EA", 1}, {"6PK", 6}})
            *branch << QStringLiteral(
                           "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Units, "
                           "Status) VALUES ('01', '002', 'ITEM%1', '%2', %3, 'A') ;")
                           .arg(i)
                           .arg(QString::fromLatin1(link))
                           .arg(units);
    }
}

}  // namespace bench
