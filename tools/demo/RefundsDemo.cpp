// Demo rows of the refund journals, manual invoices and credit notes, till vouchers and cheques
// of the demo's account ACC001: a refund, an invoice of three lines, a credit note head office
// does not have, a voucher, a cheque, and two cheques that the keys cannot tell apart.
#include <QDate>

#include "data/SqlValues.h"
#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"

namespace {

// One ledger row of ACC001 dated today, in the current period.
QString ledgerRow(const QString& day, int ap, const char* txTp, const char* docNo,
                  const char* details, double amount, const char* drCr) {
    using SqlValues::quote;
    // The places carry no quotes because every value passes through quote first. Amount and
    // Balance share %6, so a row starts with its whole amount open, and %3 serves both the
    // transaction date and DTODate. All seven values are filled in one call, so a percent sign in
    // the details is not taken for a place.
    return QStringLiteral(
               "INSERT INTO DEBTxan (CO, Branch, DebtorType, Account, TxTp, DocNo, TranDate, AP, "
               "Details, Amount, Balance, DrCr, DTODate, DTOTime, DTOUser, DTOMacID) VALUES "
               "('01', '002', 'D', 'ACC001', %1, %2, %3, %4, %5, %6, %6, %7, %3, '09:00:00', "
               "'HQUSER', 'HQ-PC') ;")
        .arg(quote(QString::fromLatin1(txTp)), quote(QString::fromLatin1(docNo)), quote(day),
             quote(SqlValues::integer(ap)), quote(QString::fromUtf8(details)),
             quote(SqlValues::real(amount)), quote(QString::fromLatin1(drCr)));
}

// Unlike ledgerRow, this pastes its values in unescaped, so they must hold no apostrophe. The
// cheque number is quoted and keeps its leading zeros, as in 000123; the amount goes in as a bare
// number.
QString cheque(const QString& day, const char* cheqNo, const char* amount) {
    return QStringLiteral(
               "INSERT INTO POSCheqMst (CO, Branch, TranDate, Account, Name, CheqDate, CheqNo, "
               "CheqBank, Amount, DocTxTp, DocNo, TillNo, Status, DTODate, DTOTime, DTOUser, "
               "DTOMacID) VALUES ('01', '002', '%1', 'ACC001', 'Acme Traders', '%1', '%2', "
               "'FIRST', %3, 'POSCSH', 'INV1001', 'T1', 'O', '%1', '09:00:00', 'HQUSER', 'HQ-PC') "
               ";")
        .arg(day, QString::fromLatin1(cheqNo), QString::fromLatin1(amount));
}

// A cheque row names its cheque by amount (Text1) and the day it was taken (CreateDate).
QString chequeTrigger(const char* code, const QString& amount, const QString& day) {
    // No cheque number is written to the row, so cheques of equal amount and day produce the same
    // trigger. The day passed here must be the one given to cheque.
    return QStringLiteral(
               "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, Text1, CreateDate, CreateTime, "
               "CreateUser) VALUES ('0', '01', '002', '%1', '%2', '%3', '08:00:00', 'HQ') ;")
        .arg(QString::fromLatin1(code), amount, day);
}

// The branch connection is left unnamed because these rows go to head office only.
void fill(db::DbConnection& hq, db::DbConnection&, QStringList& queue) {
    // The clock is read once, so the rows and the cheque triggers agree on the day even if
    // midnight passes meanwhile.
    const QDate today = QDate::currentDate();
    const QString day = today.toString(QStringLiteral("yyyy/MM/dd"));
    // The period is simply the calendar month: a run on 15 March gives 3.
    const int ap = today.month();
    // The three MI4001 rows form one invoice through their shared number. Amounts stay positive
    // and DrCr gives the side: 120 plus 35.5 less 5.5 comes to 150. A voucher made on 29 February
    // expires on 28 February, as addYears falls back to a day that exists.
    QStringList rows = {
        ledgerRow(day, ap, "DEBRF", "RF3001", "Refund of overpayment", 25, "D"),
        ledgerRow(day, ap, "DEBMIN", "MI4001", "Delivery charge", 120, "D"),
        ledgerRow(day, ap, "DEBMIN", "MI4001", "Pallet hire", 35.5, "D"),
        ledgerRow(day, ap, "DEBMIN", "MI4001", "Settlement discount", 5.5, "C"),
        QStringLiteral(
            "INSERT INTO POSVouchers (CO, VoucherBranch, VoucherNo, VoucherType, DateCreated, "
            "VoucherExpDate, Amount, Status, DocTxTp, DocNo, TillNo, Account, Name, Description, "
            "DTODate, DTOTime, DTOUser, DTOMacID) VALUES ('01', '002', 'GV5001', 'GIFT', '%1', "
            "'%2', 200, 'O', 'POSCSH', 'INV1001', 'T1', 'ACC001', 'Acme Traders', 'Gift voucher', "
            "'%1', '09:00:00', 'HQUSER', 'HQ-PC') ;")
            .arg(day, today.addYears(1).toString(QStringLiteral("yyyy/MM/dd"))),
        cheque(day, "000123", "150.5"),
        cheque(day, "000200", "80"),
        cheque(day, "000201", "80"),
    };
    // These statements end without a line break, so the join supplies it.
    hq.execute(rows.join(QStringLiteral("\r\n")));
    // CN404 appears in no row above, which is what its refusal rests on. The amount 150.50 equals
    // the stored 150.5 as a number but not as text. The amount 80 fits both 000200 and 000201;
    // changing either cheque's amount would end the ambiguity this case shows.
    queue << demo::trigger({.code = QStringLiteral("DEBRF"),
                            .account = QStringLiteral("ACC001"),
                            .docNo = QStringLiteral("RF3001")})
          << demo::trigger({.code = QStringLiteral("DEBMIN"),
                            .account = QStringLiteral("ACC001"),
                            .docNo = QStringLiteral("MI4001")})
          << demo::meant(demo::trigger({.code = QStringLiteral("DEBMCR"),
                                        .account = QStringLiteral("ACC001"),
                                        .docNo = QStringLiteral("CN404")}),
                         "2", "credit note CN404: head office has no such note, refused by design")
          << demo::trigger({.code = QStringLiteral("POSVCA"), .docNo = QStringLiteral("GV5001")})
          << chequeTrigger("POSCQA", QStringLiteral("150.50"), day)
          << demo::meant(chequeTrigger("POSCQU", QStringLiteral("80"), day), "5",
                         "two cheques of 80 taken on one day: the keys cannot tell them apart, so "
                         "neither is copied, by design");
}

// The label tells this area from the others, while the address of fill is the only way its rows
// are reached.
const demo::DemoAreaRegistrar registrar{{"refunds, manual documents, vouchers and cheques", &fill}};

}  // namespace
