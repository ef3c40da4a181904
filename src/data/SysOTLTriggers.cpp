/*
 * Queues one SVRTrig row per offline till, for a single branch or for the branches of a company.
 * The caller fills the shared otltrig_ variables, and otltrig_WriteTriggers validates them and
 * then takes one of two paths: straight to the tills of the named branch, or through the branch
 * list and then to the tills of each. Key lists are read in full and their query closed before the
 * inserts are built, which then run as one batch per branch through SQL buffer 1. Failures leave
 * their text in otltrig_ErrorMsg and come back as a Step.
 */
#include "data/SysOTLTriggers.h"

#include <QStringList>

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "platform/db/DbError.h"

namespace SysOTLTriggers {

using SqlValues::quote;
using namespace SysVoz;

// Plain globals, read again for every row while its insert text is built, so they must keep their
// values until otltrig_WriteTriggers returns. The writing code never resets them: a caller that
// skips otltrig_Init queues rows with leftovers of the previous change.
QString otltrig_CO, otltrig_Branch, otltrig_AllBranches, otltrig_TxTp;
QString otltrig_StockCode, otltrig_LinkCode, otltrig_Description1, otltrig_PriceCode;
QString otltrig_Account, otltrig_SubAccount, otltrig_DocNo, otltrig_Text1, otltrig_Text2;
int otltrig_RetryCnt = 0;
QString otltrig_ErrorMsg;

// Only a value of exactly "Y" counts as yes. Database errors are turned into false here; other
// exceptions still reach the caller.
bool otltrig_TillsWanted() {
    try {
        return GetModuleParameter(sCO, sBranch, QString(), QStringLiteral("134")) ==
               QLatin1String("Y");
    } catch (const db::EDatabaseError&) {
        return false;
    }
}

// Leaves a state that otltrig_Validate refuses: company, branch and SubAccount are blank and
// AllBranches is "N", so the caller has to set at least those three, or "Y" in place of the
// branch.
void otltrig_Init() {
    for (QString* s :
         {&otltrig_CO, &otltrig_Branch, &otltrig_StockCode, &otltrig_LinkCode,
          &otltrig_Description1, &otltrig_PriceCode, &otltrig_Account, &otltrig_SubAccount,
          &otltrig_DocNo, &otltrig_Text1, &otltrig_Text2, &otltrig_ErrorMsg})
        s->clear();
    otltrig_AllBranches = QStringLiteral("N");
    otltrig_TxTp = QStringLiteral("OTLSVR");
    otltrig_RetryCnt = 0;
}

namespace {

// Nothing to write (no branches, no offline tills) is not a failure.
enum class Step { Written, Nothing, Failed };

// The checks form one chain, so the first that fails gives the message: with company and branch
// both blank, the text is "Company Code is Blank". The branch is demanded only while AllBranches
// is "N". A refusal is stored but not logged, unlike those that go through fail.
bool otltrig_Validate() {
    const char* message = nullptr;
    if (sg_Trim(otltrig_CO).isEmpty())
        message = "Company Code is Blank";
    else if (otltrig_AllBranches == QLatin1String("N") && sg_Trim(otltrig_Branch).isEmpty())
        message = "Branch Code is Blank";
    else if (sg_Trim(otltrig_TxTp).isEmpty())
        message = "Transaction Type is Blank";
    else if (sg_Trim(otltrig_SubAccount).isEmpty())
        message = "Sub-Account Transaction Action CANNOT be Blank";
    if (!message) return true;
    otltrig_ErrorMsg = QString::fromLatin1(message);
    return false;
}

void fail(const QString& message) {
    otltrig_ErrorMsg = message;
    sg_WriteLog(message);
}

// Builds the insert text for one till and runs nothing. Branch is a parameter because, on the
// all-branches path, it comes from the branch list and not from otltrig_Branch.
QString otltrig_InsertTrigger(const QString& Branch, const QString& TillNo) {
    static const QStringList columns = {
        "Status",       "CO",          "Branch",      "TxTp",        "StockCode",    "LinkCode",
        "Description1", "PriceCode",   "Account",     "SubAccount",  "DocNo",        "TillNo",
        "Text1",        "Text2",       "Text3",       "CreateDate",  "CreateTime",   "CreateUser",
        "CreateMacID",  "ProcessDate", "ProcessTime", "ProcessUser", "ProcessMacID", "ReturnMsg",
        "SAPRetnCode",  "SAPRetnMsg",  "SAPKey",      "RetryCnt"};
    // Matched to the columns by position alone: 28 names, 28 values. A column added or moved above
    // needs the same change here, or values land under the wrong name. TillNo appears twice, for
    // TillNo and for Text3, and the eight empty strings fill ProcessDate through SAPKey.
    const QStringList values = {QStringLiteral("0"),
                                otltrig_CO,
                                Branch,
                                otltrig_TxTp,
                                otltrig_StockCode,
                                otltrig_LinkCode,
                                otltrig_Description1,
                                otltrig_PriceCode,
                                otltrig_Account,
                                otltrig_SubAccount,
                                otltrig_DocNo,
                                TillNo,
                                otltrig_Text1,
                                otltrig_Text2,
                                TillNo,
                                sg_GetDate(0),
                                sg_GetTime(),
                                sSvrName,
                                sMachineName,
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString::number(otltrig_RetryCnt)};
    QStringList bracketed, quoted;
    for (const QString& c : columns) bracketed << u'[' + c + u']';
    // Each value goes through quote, the retry count included, so text from the parameters never
    // enters the statement raw.
    for (const QString& v : values) quoted << quote(v);
    return QStringLiteral("INSERT INTO SVRTrig ( ") + bracketed.join(QStringLiteral(", ")) +
           QStringLiteral(" ) VALUES ( ") + quoted.join(u',') + QStringLiteral(")");
}

// The one column of every row of the read, in read order; a failed read, or a row without the
// column, fails with the text and the database's message. The query is left closed.
bool readColumn(db::DbQuery& q, const QStringList& lines, const QString& column,
                const QString& failText, QStringList& values) {
    // Values are appended as rows arrive, so a read that fails midway can leave a partial list;
    // both callers return on false without using it.
    const TableCopy::ReadResult r = TableCopy::readRows(q, lines, [&](db::DbQuery& rows) {
        for (; !rows.eof(); rows.next()) values << rows.fieldByName(column).asString();
    });
    q.close();
    if (r.failed()) fail(failText + r.message);
    return !r.failed();
}

// The rows of one branch go in one batch: all of its tills or none.
Step otltrig_Read_Offline_Tills(const QString& Branch, const QString& TillNo) {
    QStringList lines{QStringLiteral("SELECT [TillNo] FROM POSTillMaster WITH (NOLOCK)"),
                      QStringLiteral(" WHERE [CO] = ") + quote(otltrig_CO),
                      QStringLiteral(" AND [Branch] = ") + quote(Branch),
                      QStringLiteral(" AND [OfflineTill] = ") + quote(QStringLiteral("Y"))};
    // A blank till number means every offline till of the branch, which is what both callers ask
    // for.
    if (!sg_Trim(TillNo).isEmpty()) lines << QStringLiteral(" AND [TillNo] = ") + quote(TillNo);
    lines << QStringLiteral(" ORDER BY [TillNo] ");
    QStringList tills;
    if (!readColumn(
            vData->vQuery12, lines, QStringLiteral("TillNo"),
            QStringLiteral("[otltrig_Read_Offline_Tills] SQL Error on Table: POSTillMaster :-\r"),
            tills))
        return Step::Failed;
    // Logged and kept as a message, yet returned as Nothing, so otltrig_WriteTriggers still
    // answers true.
    if (tills.isEmpty()) {
        fail(QStringLiteral("NO Offline TILLS FOUND "));
        return Step::Nothing;
    }
    // Drops whatever still waits in buffer 1, so that the batch holds this branch's inserts and
    // nothing else. On the all-branches path it also keeps one branch's statements out of the next
    // one's batch.
    sg_ClearSQL(1);
    for (const QString& t : tills) sg_AddSQL(otltrig_InsertTrigger(Branch, t));
    if (sg_ExecSQL(1)) return Step::Written;
    otltrig_ErrorMsg = sErrorMsg;  // sg_ExecSQL has logged and collected it
    return Step::Failed;
}

// Every branch of the company but head office, trading or not; each is a batch of its own,
// and a failure in one does not stop the next.
Step otltrig_Read_Branches() {
    QStringList branches;
    if (!readColumn(vData->vQuery11,
                    {QStringLiteral("SELECT [Branch], [BranchCategory], [BranchType] "),
                     QStringLiteral(" FROM SYSBranch WITH (NOLOCK)"),
                     QStringLiteral(" WHERE [CO] = ") + quote(otltrig_CO),
                     QStringLiteral(" AND [BranchCategory] <> ") + quote(QStringLiteral("H")),
                     QStringLiteral(" ORDER BY [Branch]")},
                    QStringLiteral("Branch"),
                    QStringLiteral("[otltrig_Read_Branches] SQL Error on Table: SYSBranch :-"),
                    branches))
        return Step::Failed;
    if (branches.isEmpty()) {
        fail(QStringLiteral("NO Branch Records FOUND"));
        return Step::Nothing;
    }
    bool failed = false;
    // With three branches where the second fails, the first and third keep their rows and the
    // result is Failed. A caller that repeats the whole call after false therefore queues rows
    // again for the branches that succeeded. A branch without offline tills does not count as a
    // failure.
    for (const QString& b : branches)
        if (otltrig_Read_Offline_Tills(b, QString()) == Step::Failed) failed = true;
    return failed ? Step::Failed : Step::Written;
}

}  // namespace

// Only a refusal by otltrig_Validate is copied to sReturnMsg here; after a failed read or batch
// the text is in otltrig_ErrorMsg.
bool otltrig_WriteTriggers() {
    if (!otltrig_Validate()) {
        sReturnMsg = otltrig_ErrorMsg;
        return false;
    }
    const Step s = otltrig_AllBranches == QLatin1String("Y")
                       ? otltrig_Read_Branches()
                       : otltrig_Read_Offline_Tills(otltrig_Branch, QString());
    // Written and Nothing both give true, so true does not prove that a row was queued.
    return s != Step::Failed;
}

}  // namespace SysOTLTriggers
