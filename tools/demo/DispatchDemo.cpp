// Demo rows of inter-branch dispatch: head office asks branch 002 to dispatch tea that branch 001
// sold, and tells branch 002 that branch 003 rejected its own request to dispatch coffee.
#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"

namespace {

// A waiting dispatch trigger row: the fields these codes use beyond the common ones.
QString dispatchTrigger(const char* code, const char* item, const char* description1,
                        const char* docNo, const char* text1, const char* text2) {
    // The quotes are part of this text and the values go in as they are, so an argument must not
    // contain a single quote. An empty argument becomes ''. Account CASH1, sub-account 002 and
    // Text3 DSP are fixed, which means the rows in fill have to use the same account and
    // warehouse.
    return QStringLiteral(
               "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode, LinkCode, Account, "
               "SubAccount, Description1, DocNo, Text1, Text2, Text3, CreateDate, CreateTime, "
               "CreateUser) VALUES ('0', '01', '002', '%1', '%2', '', 'CASH1', '002', '%3', '%4', "
               "'%5', '%6', 'DSP', '2026/12/15', '08:00:00', 'HQ') ;")
        .arg(QString::fromLatin1(code), QString::fromLatin1(item),
             QString::fromLatin1(description1), QString::fromLatin1(docNo),
             QString::fromLatin1(text1), QString::fromLatin1(text2));
}

// The two cases start differently. Dispatch 5 of DSPTEA is known only at head office, so the
// branch begins with no row of it, while dispatch 6 of DSPCOF is on both sides. The dispatch rows
// of invoice 7001 are filed under branch 002, which is to send the goods, but the invoice itself
// is under branch 001, with a total of 3 x 40 = 120. For invoice 7002 it is the rejection that is
// filed under the other branch, 003.
void fill(db::DbConnection& hq, db::DbConnection& branch, QStringList& queue) {
    // The request: invoice 7001 of branch 001, 3 of DSPTEA under dispatch number 5.
    hq.execute(QStringLiteral(
        "INSERT INTO DEBBRDispHdr (CO, Branch, Account, Name, TxTp, DocNo, DispatchNo, FromBranch, "
        "ToBranch, Status) VALUES ('01', '002', 'CASH1', 'Mrs Brown', 'INV', '7001', 5, '001', "
        "'002', 'O') ;\r\n"
        "INSERT INTO DEBBRDispDet (CO, Branch, Account, TxTp, DocNo, DispatchNo, LineNo, "
        "StockCode, LinkCode, Description1, Quantity, DispatchQty) VALUES ('01', '002', 'CASH1', "
        "'INV', '7001', 5, 1, 'DSPTEA', '', 'Rooibos tea 100''s', 3, 3) ;\r\n"
        "INSERT INTO DocHeader (CO, Branch, SourceBranch, TxTp, DocNo, Account, Name, TranDate, "
        "TotalIncl) VALUES ('01', '001', '001', 'INV', '7001', 'CASH1', 'Mrs Brown', "
        "'2026/12/14', 120) ;\r\n"
        "INSERT INTO DocDetails (CO, Branch, SourceBranch, TxTp, DocNo, Account, LineNo, "
        "StockCode, Description1, Quantity, Price) VALUES ('01', '001', '001', 'INV', '7001', "
        "'CASH1', 1, 'DSPTEA', 'Rooibos tea 100''s', 3, 40) ;\r\n"
        // The rejection: invoice 7002 of branch 002, 2 of DSPCOF that branch 003 would not send.
        "INSERT INTO DEBBRDispHdr (CO, Branch, DocNo, DispatchNo, BRDispStatus) VALUES ('01', "
        "'003', '7002', 6, 'R') ;\r\n"
        "INSERT INTO DEBBRDispDet (CO, Branch, DocNo, DispatchNo, StockCode, LinkCode, Quantity, "
        "BROnhand, BRDispStatus, BRDispNotes) VALUES ('01', '003', '7002', 6, 'DSPCOF', '', 2, 0, "
        "'R', 'None on hand') ;\r\n"
        "INSERT INTO DocHeader (CO, Branch, SourceBranch, TxTp, DocNo) VALUES ('01', '002', '002', "
        "'INV', '7002') ;\r\n"
        "INSERT INTO DocDetails (CO, Branch, SourceBranch, TxTp, DocNo, StockCode) VALUES ('01', "
        "'002', '002', 'INV', '7002', 'DSPCOF') ;"));
    // This is the branch's state before the answer arrives: its request, its own dispatch, the
    // invoice and the stock item. All the dispatch rows share invoice 7002, number 6 and item
    // DSPCOF with a quantity of 2, and none of them has the status 'R' or the note that head
    // office's rows carry. The balance of 10 is in warehouse DSP, the one STKMaster gives as the
    // item's DispatchWH, so the two must name the same warehouse.
    branch.execute(QStringLiteral(
        "INSERT INTO DEBBRDispDet (CO, Branch, DocNo, DispatchNo, StockCode, LinkCode, Quantity) "
        "VALUES ('01', '002', '7002', 6, 'DSPCOF', '', 2) ;\r\n"
        "INSERT INTO DEBBRDispHdr (CO, Branch, DocNo, DispatchNo) VALUES ('01', '002', '7002', 6) "
        ";\r\n"
        "INSERT INTO DEBDispDet (CO, Branch, DocNo, DispatchNo, StockCode, LinkCode, Quantity, "
        "DispatchQty) VALUES ('01', '002', '7002', 6, 'DSPCOF', '', 2, 2) ;\r\n"
        "INSERT INTO DEBDispHdr (CO, Branch, DocNo, DispatchNo) VALUES ('01', '002', '7002', 6) "
        ";\r\n"
        "INSERT INTO DEBDispInv (CO, Branch, TxTp, DocNo, Account, Status) VALUES ('01', '002', "
        "'INV', '7002', 'CASH1', 'O') ;\r\n"
        "INSERT INTO DOCDetails (CO, Branch, SourceBranch, TxTp, DocNo, StockCode, LinkCode, "
        "Price, PriceExcl, PriceIncl, DispatchQty) VALUES ('01', '002', '002', 'INV', '7002', "
        "'DSPCOF', '', 55, 47.83, 55, 2) ;\r\n"
        "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, DispatchWH) VALUES "
        "('01', '002', 'DSPCOF', '', 'Coffee 500g', 'DSP') ;\r\n"
        "INSERT INTO STKBalance (CO, Branch, StockCode, LinkCode, WH, Onhand) VALUES ('01', "
        "'002', 'DSPCOF', '', 'DSP', 10) ;"));
    // Description1 carries the other branch: 001, which sold the tea, and 003, which turned down
    // the coffee. DocNo is the invoice and Text1 the dispatch number, so the pairs 7001 with 5 and
    // 7002 with 6 must match the rows above. Text2 is the quantity of 3 for the request and stays
    // empty for the rejection.
    queue << dispatchTrigger("DEBDSP", "DSPTEA", "001", "7001", "5", "3")
          << dispatchTrigger("DEBDSR", "DSPCOF", "003", "7002", "6", "");
}

// DemoArea stores the name as a bare pointer, so it has to be text that lives as long as the
// program, as a string literal does.
const demo::DemoAreaRegistrar registrar{{"inter-branch dispatch", &fill}};

}  // namespace
