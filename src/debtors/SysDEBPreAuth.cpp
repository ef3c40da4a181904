#include "debtors/SysDEBPreAuth.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"

using namespace SysVoz;
using SqlValues::quote;

namespace {

// The sale and return copies differ only in these texts.
struct PreAuth {
    QString deleteOnly;  // the code that asks for the delete alone
    QString authTxTp;    // the authorisation's own TxTp
    QString table;       // as the messages name it
    QString select;      // first line of both reads
    QStringList conds;   // " WHERE CO = " ... " AND TxTp = ", each followed by its value
    QString hqOrder;     // last line of the head-office read
    QString deleteHead;
    QString insertHead;
    QString insertNames;  // the column list as the insert writes it
};

// Each value comes from the head-office column the list names.
TableCopy::Insert insertOf(const PreAuth& p) {
    return {.table = p.table,
            .head = p.insertHead,
            .list = TableCopy::columnList(
                p.insertNames, {.reals = {"CRLimit", "Balance", "OpenToBuy", "CheqLimit", "Cheques",
                                          "PDC", "TotalUsed"}})};
}

// The key's conditions with their values: company, the service's own branch, account, date,
// open status and the authorisation's TxTp.
QStringList keyLines(const PreAuth& p) {
    const QStringList v = {quote(sCO),
                           quote(sBranch),
                           quote(sTrigAccount),
                           quote(sTrigText1),
                           quote(QStringLiteral("O")),
                           quote(p.authTxTp)};
    QStringList lines;
    for (int i = 0; i < p.conds.size(); ++i) lines << p.conds[i] + v[i];
    return lines;
}

// Head office first; when the branch already holds the open authorisation, the delete and the
// insert go in one batch, so a failure leaves the branch's copy in place.
bool copyPreAuth(const PreAuth& p) {
    WorkQueries::Hold hold(QStringLiteral("copy of ") + p.table,
                           {&vData->vQuery1, &vData->rQuery1});
    const QStringList key = keyLines(p);
    const QString del = p.deleteHead + key.join(QString());
    if (sTrigTxTp == p.deleteOnly) {
        sg_AddSQL(del, QStringLiteral("NEW"));
        return sg_ExecSQL(1);
    }

    db::DbQuery& src = vData->rQuery1;
    QStringList hq = QStringList{p.select} + key;
    if (!p.hqOrder.isEmpty()) hq << p.hqOrder;
    const TableCopy::ReadResult hqRead = TableCopy::readRows(src, hq);
    if (hqRead.failed()) {
        sErrorMsg = QStringLiteral("SQL ERROR - Reading ") + p.table + QStringLiteral(" : ") +
                    sTrigAccount + u'\r' + hqRead.message;
        sg_WriteLog(sErrorMsg);
        return false;
    }
    if (src.recordCount() == 0) {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - Source Data not Found : ") + sTrigAccount);
        return false;
    }
    src.first();
    const QString insert = TableCopy::insertOf(insertOf(p), src);

    const TableCopy::ReadResult own =
        TableCopy::readRows(vData->vQuery1, QStringList{p.select} + key);
    if (own.failed()) {
        sErrorMsg = QStringLiteral("SQL Error Reading : ") + p.table + QStringLiteral(" : ") +
                    u'\r' + own.message;
        sg_WriteLog(sErrorMsg);
        return false;
    }
    const bool found = own.state == TableCopy::Read::Rows;

    sg_ClearSQL(1);
    if (found) sg_AddSQL(del);
    sg_AddSQL(insert);
    return sg_ExecSQL(1);
}

const PreAuth& sale() {
    static const PreAuth p{
        QStringLiteral("DEBPAD"),
        QStringLiteral("POSASL"),
        QStringLiteral("DEBPreAuth"),
        QStringLiteral("SELECT * FROM [DEBPreAuth] WITH (NOLOCK) "),
        {QStringLiteral(" WHERE [CO] = "), QStringLiteral(" AND [Branch] = "),
         QStringLiteral(" AND [Account] = "), QStringLiteral(" AND [TranDate] = "),
         QStringLiteral(" AND [Status] = "), QStringLiteral(" AND [TxTp] = ")},
        QString(),
        QStringLiteral("DELETE FROM DEBPreAuth "),
        QStringLiteral("INSERT INTO DEBPreAuth ( "),
        QStringLiteral(
            "[CO], [Branch], [TranDate], [AuthNo], [Account], [Name], [CRLimit], [Balance], ") +
            QStringLiteral("[OpenToBuy], [CheqLimit], [Cheques], [PDC], [TotalUsed], [HQAuthNo], "
                           "[DTODate], ") +
            QStringLiteral("[DTOTime], [DTOUser], [DTOMacID], [Status], [UnAlloc], [RetnDocNo], "
                           "[TxTp], [OTP] ")};
    return p;
}

const PreAuth& ret() {
    static const PreAuth p{
        QStringLiteral("DEBPRD"),
        QStringLiteral("POSART"),
        QStringLiteral("DebPreAuth"),
        QStringLiteral("SELECT * FROM DebPreAuth "),
        {QStringLiteral(" WHERE CO = "), QStringLiteral(" AND Branch = "),
         QStringLiteral(" AND Account = "), QStringLiteral(" AND TranDate = "),
         QStringLiteral(" AND Status = "), QStringLiteral(" AND TxTp = ")},
        QStringLiteral(" ORDER BY RecID DESC "),
        QStringLiteral("DELETE FROM DebPreAuth "),
        QStringLiteral("INSERT INTO DebPreAuth ( "),
        QStringLiteral(
            "[CO], [Branch], [TranDate], [Authno], [Account], [Name], [CrLimit], [Balance],  ") +
            QStringLiteral("[Opentobuy], [CheqLimit], [Cheques], [PDC], [Totalused], [Hqauthno], "
                           "[DTODate],  ") +
            QStringLiteral("[DTOTime], [DTOUser], [DTOMacID], [Status], [Unalloc], [RetnDocNo], "
                           "[TxTp], [OTP]  ")};
    return p;
}

}  // namespace

namespace SysDEBPreAuth {
bool debpa_Process() { return copyPreAuth(sale()); }
}  // namespace SysDEBPreAuth
namespace SysDebRtnPreAuth {
bool debpr_Process() { return copyPreAuth(ret()); }
}  // namespace SysDebRtnPreAuth
