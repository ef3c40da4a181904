// The demo's postings into the debtor ledger of account ACC001: the site tool's cash sale
// INV1001 and payment PMT2001, then an account sale, a return, the sale queued a second time
// (it is not posted again) and the payment's reversal. Each upload brings head office's
// balance row of the period across; the reversal's recalculation, last, rebuilds it.
//
// Hand-worked, all in this month's period, the reversal leaves the ledger with: INV1001 92 D and
// its contra 92 C, PMT2001 50 C, INV1002 115 D, CRN1001 20 C and its contra 20 D, RVS2001 50 D.
// Debits 277 against credits 162 leave DCurr 115 and every older bucket 0; the period's balance
// BCurr is 115 as well. Other areas' rows of the account come after these.
#include <QDate>

#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"

namespace {

void fill(db::DbConnection& hq, db::DbConnection&, QStringList& queue) {
    const QDate today = QDate::currentDate();
    const QString day = today.toString(QStringLiteral("yyyy/MM/dd"));
    const QString ap = QString::number(today.month());
    // The site tool's sale and payment with their debit/credit indicator, line tax and balance.
    hq.execute(QStringLiteral(
        "UPDATE DocHeader SET DrCr = 'D', Balance = 92, Details = 'Cash sale' WHERE DocNo = "
        "'INV1001' ;\r\n"
        "UPDATE DocDetails SET LineVAT = 6 WHERE DocNo = 'INV1001' ;\r\n"
        "UPDATE DocHeader SET DrCr = 'C', Balance = 50, Details = 'Payment' WHERE DocNo = "
        "'PMT2001' ;"));
    hq.execute(
        QStringLiteral(
            "INSERT INTO DocHeader (CO, Branch, SourceBranch, TxTp, TillNo, DocNo, Account, "
            "TranDate, AP, Details, TotalExcl, TotalVAT, TotalIncl, Balance, DCurr, DrCr, "
            "DetailLines) VALUES ('01', '002', '002', 'POSASL', 'T1', 'INV1002', 'ACC001', '%1', "
            "%2, 'Account sale', 100, 15, 115, 115, 115, 'D', 1) ;\r\n"
            "INSERT INTO DocDetails (CO, Branch, TxTp, TillNo, DocNo, Account, TranDate, LineNo, "
            "StockCode, Description1, Quantity, PriceIncl, LineVAT, LineTotalIncl, AP) VALUES "
            "('01', '002', 'POSASL', 'T1', 'INV1002', 'ACC001', '%1', 1, 'DEMO1', 'Rooibos tea "
            "100''s', 2.5, 46, 15, 115, %2) ;\r\n"
            "INSERT INTO DocHeader (CO, Branch, SourceBranch, TxTp, TillNo, DocNo, Account, "
            "TranDate, AP, Details, TotalExcl, TotalVAT, TotalIncl, Balance, DCurr, DrCr, "
            "DetailLines) VALUES ('01', '002', '002', 'POSCSR', 'T1', 'CRN1001', 'ACC001', '%1', "
            "%2, 'Returned coffee', 17.39, 2.61, 20, 20, 20, 'C', 1) ;\r\n"
            "INSERT INTO DocDetails (CO, Branch, TxTp, TillNo, DocNo, Account, TranDate, LineNo, "
            "StockCode, Description1, Quantity, PriceIncl, LineVAT, LineTotalIncl, AP) VALUES "
            "('01', '002', 'POSCSR', 'T1', 'CRN1001', 'ACC001', '%1', 1, 'DEMO2', 'Coffee 500g', "
            "1, 20, 2.61, 20, %2) ;\r\n"
            "INSERT INTO DocPayments (CO, Branch, TxTp, TillNo, DocNo, Account, LineNo, PayCode, "
            "Amount, TranDate) VALUES ('01', '002', 'POSCSR', 'T1', 'CRN1001', 'ACC001', 1, "
            "'CASH', 20, '%1') ;\r\n"
            "INSERT INTO DocHeader (CO, Branch, SourceBranch, TxTp, TillNo, DocNo, Account, "
            "TranDate, AP, Reference, Details, TotalIncl, Balance, DCurr, DrCr) VALUES ('01', "
            "'002', '002', 'DEBPMR', 'T1', 'RVS2001', 'ACC001', '%1', %2, 'PMT2001', 'Payment "
            "reversed', 50, 50, 50, 'D') ;")
            .arg(day, ap));
    const char* const rows[][2] = {
        {"POSASL", "INV1002"}, {"POSCSR", "CRN1001"}, {"POSCSH", "INV1001"}, {"DEBPMR", "RVS2001"}};
    for (const auto& row : rows) {
        demo::TriggerRow t;
        t.code = QString::fromLatin1(row[0]);
        t.account = QStringLiteral("ACC001");
        t.docNo = QString::fromLatin1(row[1]);
        queue << demo::trigger(t);
    }
}

const demo::DemoAreaRegistrar registrar{{"postings", &fill}};

}  // namespace
