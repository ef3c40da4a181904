/*
 * Writes purchasing rows to the head office and branch databases, then appends queue statements
 * that name those documents. The two sides start out different in order total, status, line count
 * and formula codes, so a copied row can be told from the one it replaces. Each SQL template ends
 * in its own semicolon and line break, which lets filled copies be joined with a plus into one
 * batch. Nothing here calls fill directly: the registrar at the end passes on its address. The
 * stock codes DEMO1 to DEMO3 are used but not inserted here.
 */
#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"

// Purchasing: an open order replaced at the branch, a closed order kept, a competitor's survey
// of three prices, the order formulas, and a supplier deal copied, then closed.
namespace {

QString trigger(const char* code, const char* account = "", const char* docNo = "") {
    // The braces fill the argument by position, so the three values must stay in the first, third
    // and fifth places; reordering that type's fields would silently put an account or number in
    // the wrong one. The namespace prefix selects the shared function rather than this helper.
    return demo::trigger({QString::fromLatin1(code),
                          {},
                          QString::fromLatin1(account),
                          {},
                          QString::fromLatin1(docNo),
                          {}});
}

void fill(db::DbConnection& hq, db::DbConnection& branch, QStringList& queue) {
    // Places are order number, status, total and line count. Only the status stands in quotes; the
    // others go into the SQL as bare numbers.
    const QString order = QStringLiteral(
        "INSERT INTO PUROrdHdr (CO, Branch, Account, OrderNo, OrderDate, Name, Status, TotalExcl, "
        "DetailLines, DTODate, DTOUser) VALUES ('01', '002', 'SUP001', %1, '2026/12/14', "
        "'Tea Traders', '%2', %3, %4, '2026/12/14', 'BUYER') ;\r\n");
    // Text is pasted between quotes unescaped, so an apostrophe must arrive doubled, as in 100''s;
    // a single one would end the SQL string early.
    const QString line = QStringLiteral(
        "INSERT INTO PUROrdDet (CO, Branch, Account, OrderNo, LineNo, StockCode, Description1, "
        "Quantity, PriceExcl) VALUES ('01', '002', 'SUP001', %1, %2, '%3', '%4', %5, %6) ;\r\n");
    // The header figures are worked out by hand and must follow the lines: 10 x 40 plus 10 x 12
    // gives 520 over 2 lines. The branch copy of 5001 has only the first line, hence 400 and 1.
    hq.execute(
        order.arg("5001", "O", "520", "2") +
        line.arg("5001", "1", "DEMO1", "Rooibos tea 100''s", "10", "40") +
        line.arg("5001", "2", "DEMO2", "Coffee 500g", "10", "12") +
        "INSERT INTO PUROrdHdrClaim (CO, Branch, Account, OrderNo, ClaimCode, AmountExcl) "
        "VALUES ('01', '002', 'SUP001', 5001, 'ADV', 15.5) ;\r\n"
        "INSERT INTO PUROrdDetPrice (CO, Branch, Account, OrderNo, LineNo, StockCode, PriceCode, "
        "Incl) VALUES ('01', '002', 'SUP001', 5001, 1, 'DEMO1', 'RET', 54.99) ;\r\n"
        "INSERT INTO PUROrdDiary (CO, Branch, Account, OrderNo, EntryDate, Details) "
        "VALUES ('01', '002', 'SUP001', 5001, '2026/12/14', 'Sent by e-mail') ;\r\n" +
        order.arg("5002", "O", "120", "1") +
        line.arg("5002", "1", "DEMO2", "Coffee 500g", "10", "12"));
    // The branch holds an older copy of the open order and has closed the second one.
    branch.execute(order.arg("5001", "O", "400", "1") +
                   line.arg("5001", "1", "DEMO1", "Rooibos tea 100''s", "10", "40") +
                   order.arg("5002", "C", "120", "1") +
                   line.arg("5002", "1", "DEMO2", "Coffee 500g", "10", "12"));

    // The fixed price date, 10 December, falls within the survey's period of 1 to 31 December.
    const QString price = QStringLiteral(
        "INSERT INTO PURCOMSTPR (CO, Comno, StockCode, LinkCode, Description1, SellExcl, "
        "PriceDate) VALUES ('01', 'C01', '%1', '', '%2', %3, '2026/12/10') ;\r\n");
    // The survey itself lists only DEMO1, at the same 52.5 as its price row; DEMO2 and DEMO3 have
    // price rows alone.
    hq.execute(
        QStringLiteral(
            "INSERT INTO PURCOMMST (CO, Comno, Name, Address1) "
            "VALUES ('01', 'C01', 'Corner Cafe Supplies', 'Main Road') ;\r\n"
            "INSERT INTO PURCOMPHDR (CO, Comno, PmCode, Description, FromDate, ToDate) "
            "VALUES ('01', 'C01', 'S2026', 'December survey', '2026/12/01', '2026/12/31') ;\r\n"
            "INSERT INTO PURCOMPDET (CO, Comno, PmCode, StockCode, Description1, SellExcl, Units) "
            "VALUES ('01', 'C01', 'S2026', 'DEMO1', 'Rooibos tea 100''s', 52.5, 1) ;\r\n") +
        price.arg("DEMO1", "Rooibos tea 100''s", "52.5") +
        price.arg("DEMO2", "Coffee 500g", "14.99") + price.arg("DEMO3", "Sugar 1kg", "2.75"));

    const QString formula = QStringLiteral(
        "INSERT INTO PUROCFormula (CO, FormulaCode, Description, SalesMonths, DaysInMonth, "
        "IgnoreHowLow, PickHighest) VALUES ('01', '%1', '%2', %3, 30, 'N', 'Y') ;\r\n");
    hq.execute(formula.arg("AVG3", "Three months'' average", "3") +
               formula.arg("AVG6", "Six months'' average", "6"));
    // OLD exists only at the branch and AVG3 and AVG6 only at head office, so the two sides start
    // with no formula in common.
    branch.execute(formula.arg("OLD", "Withdrawn formula", "12"));

    // The deal number fills both places marked %1, which keeps the header and its rebate line
    // under one number.
    const QString deal = QStringLiteral(
        "INSERT INTO PURDealHdr (CO, Branch, Account, Dealno, Description, FromDate, ToDate, "
        "Status) VALUES ('01', '002', 'SUP001', %1, '%2', '2026/12/01', '2027/01/31', 'O') ;\r\n"
        "INSERT INTO PURDealDet (CO, Branch, Account, Dealno, SeqNo, RebateCode, Rebateperc) "
        "VALUES ('01', '002', 'SUP001', %1, 1, 'VOL', 2.5) ;\r\n");
    // Only 301 gets a product row; 302 consists of a header and a rebate line.
    hq.execute(deal.arg("301", "Summer volume rebate") +
               "INSERT INTO PURDealProd (CO, Branch, Account, Dealno, SeqNo, StockCode, Units, "
               "CostExcl) VALUES ('01', '002', 'SUP001', 301, 1, 'DEMO1', 1, 38.5) ;\r\n" +
               deal.arg("302", "Festive rebate"));

    // Order matters for deal 301: its PURDLA row stands before its PURDLC row, while 302 has a
    // PURDLC row alone. The survey's statement is written out because it needs Text1, which the
    // helper above cannot set; C01 and S2026 must match the survey header. PUROCF carries no
    // account or number, so it names no single formula.
    queue << trigger("PURORD", "SUP001", "5001")
          << demo::meant(trigger("PURORD", "SUP001", "5002"), "2",
                         "order 5002 of SUP001 is closed at the branch: kept, by design")
          << QStringLiteral(
                 "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, DocNo, Text1, CreateDate, "
                 "CreateTime, CreateUser) VALUES ('0', '01', '002', 'PURCMP', 'C01', 'S2026', "
                 "'2026/12/15', '08:00:00', 'HQ') ;")
          << trigger("PUROCF") << trigger("PURDLA", "SUP001", "301")
          << trigger("PURDLC", "SUP001", "301") << trigger("PURDLC", "SUP001", "302");
}

// Constructing this object at program start is what passes fill on, so the object file must be
// linked in even though nothing refers to it by name. The unnamed namespace lets each demo file
// reuse the names fill and registrar.
const demo::DemoAreaRegistrar registrar{{"purchasing", &fill}};

}  // namespace
