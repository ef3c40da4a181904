/*
 * Copies the PIN rows of one transfer from the head-office VPN database to the branch's. The
 * source rows are read first; only when there are some is the branch connected. Each row is then
 * looked up at the branch by serial number and stock code, and an INSERT is queued for those not
 * found. The queue is a shared SQL buffer, sent in blocks and emptied before the first row and on
 * exit. Because rows already copied are found by the look-up, a repeated run adds just the rest.
 */
#include "records/SysStkVPNPins.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/TableCopy.h"
#include "platform/db/DbError.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysStkVPNPins {

int vpnpins_IBTNo = 0;

namespace {

// PIN records per command on the branch VPN database.
constexpr int kPinsPerCommand = 5000;

using K = TableCopy::Kind;

// Returns false so that a caller can report and leave in one statement. The message also goes to
// the log, so PIN values must be kept out of any text passed here.
bool fail(const QString& message) {
    sErrorMsg = message;
    sg_WriteLog(message);
    return false;
}

// The result goes into the VALUES list as it is, with no further quoting. The kind defaults to
// text, so numeric columns must name theirs.
QString copied(const db::DbQuery& row, const char* column, K kind = K::Text) {
    return TableCopy::rowValue(row, {QString::fromLatin1(column), kind, -1},
                               QStringLiteral("PinMaster"));
}

// A text of the head-office row as it stands; a column it lacks is an error naming table and
// column.
QString text(const db::DbQuery& row, const char* column) {
    const QString name = QString::fromLatin1(column);
    if (!row.hasField(name))
        throw db::EDatabaseError(QStringLiteral("Table PinMaster has no column %1").arg(name));
    return row.fieldByName(name).asString();
}

// The branch's record arrives unsold: its sale fields cleared, status "0", dated in today.
QString pinInsert(const db::DbQuery& row, const QString& today) {
    // These 25 values run in step with the 25 columns named below, so a new column goes into the
    // same place in both lists. Company and branch come from the running session, and today
    // arrives already quoted.
    const QStringList v = {quote(sCO),
                           quote(sBranch),
                           copied(row, "StockCode"),
                           copied(row, "LinkCode"),
                           copied(row, "Description1"),
                           copied(row, "SuppCode"),
                           copied(row, "StkValue", K::Real),
                           copied(row, "ExpireDays", K::Integer),
                           copied(row, "CreditTime", K::Integer),
                           copied(row, "ExpireDate"),
                           copied(row, "SerialNo"),
                           copied(row, "SerialPin"),
                           copied(row, "BoxNo"),
                           copied(row, "GRVNo", K::Integer),
                           copied(row, "GRVDate"),
                           copied(row, "SuppAcc"),
                           quote(QString()),
                           quote(QString()),
                           quote(QStringLiteral("0")),
                           quote(QString()),
                           quote(QStringLiteral("0")),
                           quote(QStringLiteral("0")),
                           quote(QStringLiteral("0")),
                           today,
                           quote(QString())};
    return QStringLiteral("INSERT INTO PinMaster ( ") +
           QStringLiteral(
               "[CO], [Branch], [StockCode], [LinkCode], [Description1], [SuppCode], "
               "[StkValue], ") +
           QStringLiteral(
               "[ExpireDays], [CreditTime], [ExpireDate], [SerialNo], [SerialPin], [BoxNo], ") +
           QStringLiteral(
               "[GRVNo], [GRVDate], [SuppAcc], [SaleTxTp], [SaleAcc], [SaleDocNo], [SaleDate], ") +
           QStringLiteral("[Status], [Batchno], [BatchSeq], [DTOIn], [DTOOut]") +
           QStringLiteral(" ) VALUES ( ") + v.join(u',') + u')';
}

// Closes both VPN connections and their queries whichever way the copy ends, and drops the
// queued PIN statements.
struct VpnCloser {
    // Queries are closed before the connections are dropped. This also runs when the copy leaves
    // before the branch was connected, so each call here must cope with something that was never
    // opened.
    ~VpnCloser() {
        vData->remVPNQuery1.close();
        vData->vpnQuery1.close();
        vData->RemoteVPN.disconnect();
        vData->VPN.disconnect();
        sg_ClearSQL(1);
    }
};

}  // namespace

bool vpnpins_CopyIBTPins() {
    // Declared ahead of the first return, so even a failed connection to head office is cleaned
    // up.
    VpnCloser closer;
    const QString hqText = QStringLiteral("Error Connecting to HQ VPN Database : [") + sRemVPNHost +
                           QStringLiteral("] ") + sRemVPNDBase;
    try {
        // A failed connection shows itself either as false or as an exception; both give the same
        // text, and the exception adds its own message on a new line.
        if (!vData->Connect_HQ_VPN()) return fail(hqText);
    } catch (const db::EDatabaseError& e) {
        return fail(hqText + u'\r' + e.message());
    }

    sg_WriteLog(QStringLiteral("Reading HQ Pins"));
    db::DbQuery& src = vData->remVPNQuery1;
    // The transfer's PINs are the rows marked at head office with sale type STKIBO and the
    // transfer number as sale document. The number is compared as text: transfer 1042 asks for
    // SaleDocNo '1042'.
    const TableCopy::ReadResult hqPins = TableCopy::readRows(
        src, {QStringLiteral("SELECT * FROM PinMaster WITH (NOLOCK)"),
              QStringLiteral(" WHERE [CO] = ") + quote(sCO),
              QStringLiteral(" AND [Branch] = ") + quote(sBranch),
              QStringLiteral(" AND [SaleTxTp] = ") + quote(QStringLiteral("STKIBO")),
              QStringLiteral(" AND [SaleDocNo] = ") + quote(QString::number(vpnpins_IBTNo))});
    if (hqPins.failed())
        return fail(QStringLiteral("SQL Error - Reading Remote Table: PinMaster :-") + u'\r' +
                    hqPins.message);
    // A transfer without PINs is an error, not an empty success, and it ends the copy before the
    // branch is contacted.
    if (src.recordCount() == 0)
        return fail(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - No PINS found on Source for IBT : ") +
                    QString::number(vpnpins_IBTNo));
    sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - Pins to Upload : ") +
                QString::number(src.recordCount()));

    try {
        vData->Connect_Branch_VPN();
    } catch (const db::EDatabaseError& e) {
        return fail(QStringLiteral("Error Connecting to Branch VPN Database : [") + sLocVPNHost +
                    QStringLiteral("] ") + sLocVPNDBase + u'\r' + e.message());
    }

    sg_WriteLog(QStringLiteral("Writing PINS - Start..."));
    // Statements left in the shared buffer by earlier work would otherwise go out with the first
    // block.
    sg_ClearSQL(1);
    const QString today = quote(sg_GetDate(0));
    // written counts the INSERTs queued so far, chunk those queued since the last command.
    int written = 0, duplicates = 0, chunk = 0;
    // A head-office value that will not convert, or a column it lacks, fails the copy with a
    // message naming them; the commands committed before stay, and a rerun skips their PINs.
    try {
        for (src.first(); !src.eof(); src.next()) {
            // Both are taken raw because the look-up quotes them itself; a value from copied()
            // would be quoted twice.
            const QString stockCode = text(src, "StockCode");
            const QString serialNo = text(src, "SerialNo");
            // A test that cannot be read stops the copy: the PIN is neither skipped nor doubled.
            const TableCopy::ReadResult own = TableCopy::readRows(
                vData->vpnQuery1, {QStringLiteral("SELECT [RecID] FROM PinMaster WITH (NOLOCK)"),
                                   QStringLiteral(" WHERE [CO] = ") + quote(sCO),
                                   QStringLiteral(" AND [Branch] = ") + quote(sBranch),
                                   QStringLiteral(" AND [SerialNo] = ") + quote(serialNo),
                                   QStringLiteral(" AND [StockCode] = ") + quote(stockCode)});
            if (own.failed())
                return fail(QStringLiteral("SQL Error - Reading Local Table: PinMaster :-") +
                            u'\r' + own.message);
            // Serial number and stock code must both match, so the same serial under another stock
            // code still counts as new.
            if (vData->vpnQuery1.recordCount() > 0) {
                ++duplicates;
                continue;
            }
            sg_AddSQL(pinInsert(src, today));
            ++written;
            // With 12000 new rows the loop sends two commands of 5000 and leaves 2000 for the call
            // after it. Skipped duplicates do not count towards a block.
            if (++chunk >= kPinsPerCommand) {
                sg_WriteLog(QStringLiteral("Writing PINS - Start...Written : ") +
                            QString::number(written));
                if (!sg_LocalVPN_ExecSQL()) return false;
                // The next command must hold new rows only, not the block just sent.
                sg_ClearSQL(1);
                chunk = 0;
            }
        }
    } catch (const db::EDatabaseError& e) {
        return fail(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - ") + e.message());
    }
    // Sends what is left below a full block. After exactly 5000 new rows, or when all were
    // duplicates, the buffer is empty here, and the result of this call still decides the outcome.
    const bool ok = sg_LocalVPN_ExecSQL();
    sg_WriteLog(QStringLiteral("PINS Written   : ") + QString::number(written));
    sg_WriteLog(QStringLiteral("Duplicate PINS : ") + QString::number(duplicates));
    if (ok) sg_WriteLog(QStringLiteral("Writing PINS - Complete!"));
    return ok;
}

}  // namespace SysStkVPNPins
