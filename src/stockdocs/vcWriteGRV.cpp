/*
 * Copies one goods-received note by reading its rows on the head-office connection and writing
 * them through a single updater on the branch connection. CreateNow drives the run: copyNote opens
 * the transaction, deletes the branch's rows of the note and copies the tables one after another,
 * recordNote adds the trigger row's record, and only then is the commit tried. The table list
 * built in grvTables steers both the deletes and the inserts, so the two cannot cover different
 * tables. A step that fails returns false and leaves its reason in sReturnMsg, and CreateNow then
 * cancels the transaction, deletes included.
 */
#include "stockdocs/vcWriteGRV.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"

namespace vcWriteGRV {

using SqlValues::quote;
using SysVoz::sReturnMsg;

namespace {

// Turns one plain declaration into a GrvTable. The comma-separated column text is parsed together
// with the kinds, which decide for each column whether its value is written as an integer, a real
// or text.
GrvTable table(const char* name, const char* closing, bool required, const char* columns,
               const TableCopy::Kinds& kinds) {
    return {QString::fromLatin1(name), QString::fromLatin1(closing), required,
            TableCopy::columnList(QString::fromLatin1(columns), kinds)};
}

}  // namespace

// Numbers are written as numbers ('0' when empty); everything else, dates included, as head
// office gives the text ('' when empty), as N'...' into the Unicode columns.
const QVector<GrvTable>& grvTables() {
    // Built on the first call and kept for the life of the process, so the references handed out
    // stay valid and the column texts are parsed once.
    static const QVector<GrvTable> tables = [] {
        // A local struct of plain literals keeps the declarations readable. A column must be spelt
        // alike in the column text and in its kinds. The exception is LINENO, a reserved word in
        // Transact-SQL, which stands in brackets in the column text but without them in the kinds.
        const struct {
            const char* name;
            const char* closing;
            bool required;
            const char* columns;
            TableCopy::Kinds kinds;
        } decl[] = {
            {"STKGRVHEAD",
             ")  -- MATCHING (CO,BRANCH, GRVNO ) ",
             true,
             "CO, BRANCH, ACCOUNT, SUBACCOUNT, TXTP, GRVNO, GRVDATE, DOCNO, DOCDATE, DOCTYPE, "
             "DOCREFERENCE, DOCTOTALINCL, DOCTOTALEXCL, DOCTAX, GRVTOTALEXCL, GRVTOTALINCL, "
             "GRVTAX, GRVDISCOUNT, CREDITORPOST, TAXINDICATOR, CURRENCY, RATE, ORDERNO, WH, "
             "DRIVER, TRUCKREGNO, GRVSTATUS, CREATEDATE, CREATETIME, CREATEUSER, CREATEMACID, "
             "AUTHUSER, AUTHDATE, AUTHTIME, AUTHMACID, INVTOTAL, INVTAX, POSTDATE, DUEDATE, "
             "INVDATE, AP, DETAILLINES",
             {.integers = {"AP", "DETAILLINES"},
              .reals = {"DOCTOTALINCL", "DOCTOTALEXCL", "DOCTAX", "GRVTOTALEXCL", "GRVTOTALINCL",
                        "GRVTAX", "GRVDISCOUNT", "RATE", "INVTOTAL", "INVTAX"}}},
            {"STKGRVDETL",
             ")",
             true,
             "CO, BRANCH, ACCOUNT, SUBACCOUNT, TXTP, GRVNO, [LINENO], STOCKCODE, LINKCODE, "
             "DESCRIPTION1, DESCRIPTION2, STOCKTYPE, WH, RECVQTY, RECVFREEQTY, RECVPRICE, "
             "RECVDISCOUNT, RECVTOTAL, RECVTAX, RECVNETUNIT, RECVNNET, TAXRATE, UNITS, "
             "RECVTAXCODE, RECVTOTALINCL, RECVDOCCHARGES, RECVDOCDISC, PACKSIZE, SUPPCODE, "
             "BARCODE, ORDERQTY, ORDERFREEQTY, ORDERPRICE, INVQTY, INVFREEQTY, INVPRICE, "
             "INVTOTAL, INVDISCOUNT, INVTAX, SQMBOX, CASES, FOREIGNCCY, RATE, REBATECOST, "
             "REBATENCOST, INPUTRTOTAL, INPUTITOTAL, LINKQTY, LINKCODENETCOST, DTODATE, "
             "DTOTIME, DTOUSER, DTOMACID, BASETYPE, BASEREF, BASELINE, AP, GRVDATE, "
             "TAXINDICATOR",
             {.integers = {"LINENO", "BASELINE", "AP"},
              .reals = {"RECVQTY",     "RECVFREEQTY",   "RECVPRICE",      "RECVDISCOUNT",
                        "RECVTOTAL",   "RECVTAX",       "RECVNETUNIT",    "RECVNNET",
                        "TAXRATE",     "RECVTOTALINCL", "RECVDOCCHARGES", "RECVDOCDISC",
                        "PACKSIZE",    "ORDERQTY",      "ORDERFREEQTY",   "ORDERPRICE",
                        "INVQTY",      "INVFREEQTY",    "INVPRICE",       "INVTOTAL",
                        "INVDISCOUNT", "INVTAX",        "SQMBOX",         "CASES",
                        "RATE",        "REBATECOST",    "REBATENCOST",    "INPUTRTOTAL",
                        "INPUTITOTAL", "LINKQTY",       "LINKCODENETCOST"},
              .unicode = {"DESCRIPTION1", "DESCRIPTION2"}}},
            {"STKGRVDCLM",
             ") ",
             false,
             "CO, BRANCH, ACCOUNT, TXTP, GRVNO, [LINENO], STOCKCODE, LINKCODE, DESCRIPTION1, "
             "DESCRIPTION2, SUPPCODE, BARCODE, CLAIMCODE, CLAIMDESC, QUANTITY, PRICE, PRICE1, "
             "PRICE2, NETPRICE, DISCOUNT, TOTAL, TAXAMOUNT, TAXRATE, GLACNO, VATCODE",
             {.integers = {"LINENO"},
              .reals = {"QUANTITY", "PRICE", "PRICE1", "PRICE2", "NETPRICE", "DISCOUNT", "TOTAL",
                        "TAXAMOUNT", "TAXRATE"},
              .unicode = {"DESCRIPTION1", "DESCRIPTION2", "CLAIMDESC"}}},
            {"STKGRVDDISC",
             ") ",
             false,
             "CO, BRANCH, ACCOUNT, TXTP, GRVNO, [LINENO], STOCKCODE, LINKCODE, SEQNO, "
             "DESCRIPTION, DISCMETHOD, DISCTYPE, DISCVALUE, DISCOUNT, RECVPRICE, COSTED, "
             "GLACNO",
             {.integers = {"LINENO", "SEQNO"},
              .reals = {"DISCVALUE", "DISCOUNT", "RECVPRICE"},
              .unicode = {"DESCRIPTION"}}},
            {"STKGRVDREB",
             ")",
             false,
             "CO, BRANCH, ACCOUNT, SUBACCOUNT, TXTP, GRVNO, [LINENO], STOCKCODE, LINKCODE, "
             "SEQUENCENO, REBATENO, REBATECODE, DESCRIPTION, REBATEPERC, REBATEVALUE, REBATE, "
             "QUANTITY, REBATETOTAL, REBATEVAT, CLAIMMETHOD, CLAIMFREQ, COSTED, SETTLEMENT, "
             "PROFITCALC, DTODATE, DTOTIME, DTOUSER, DTOMACID",
             {.integers = {"LINENO", "SEQUENCENO"},
              .reals = {"REBATEPERC", "REBATEVALUE", "REBATE", "QUANTITY", "REBATETOTAL",
                        "REBATEVAT"},
              .unicode = {"DESCRIPTION"}}},
            {"STKGRVDSER",
             ")  -- MATCHING (CO,BRANCH, ACCOUNT, TXTP, GRVNO, LINENO) ",
             false,
             "CO, BRANCH, ACCOUNT, TXTP, GRVNO, [LINENO], STOCKCODE, STSUBCODE, SERIALNO, "
             "RECVDATE, PERIOD, EXPIREDATE",
             {.integers = {"LINENO", "PERIOD"}, .reals = {}}},
            {"STKGRVHCHG",
             ")  -- MATCHING (CO,BRANCH, ACCOUNT, TXTP, GRVNO ) ",
             false,
             "CO, BRANCH, ACCOUNT, TXTP, GRVNO, CHGDESC, CHGTYPE, CHGVALUE, CHGTOTAL, COSTED, "
             "GLACNO",
             {.integers = {}, .reals = {"CHGVALUE", "CHGTOTAL"}, .unicode = {"CHGDESC"}}},
            {"STKGRVHDISC",
             ")  -- MATCHING (CO,BRANCH, ACCOUNT, TXTP, GRVNO, SEQNO) ",
             false,
             "CO, BRANCH, ACCOUNT, TXTP, GRVNO, SEQNO, DESCRIPTION, DISCMETHOD, DISCTYPE, "
             "DISCVALUE, DISCOUNT, COSTED, GLACNO",
             {.integers = {"SEQNO"},
              .reals = {"DISCVALUE", "DISCOUNT"},
              .unicode = {"DESCRIPTION"}}},
            {"STKGRVHINV",
             ")  -- MATCHING (CO,BRANCH, ACCOUNT, TXTP, GRVNO, DOCNO ) ",
             false,
             "CO, BRANCH, ACCOUNT, TXTP, GRVNO, DOCNO, DOCGRV, DOCDATE, DOCTOTAL, "
             "RETURNTOTAL",
             {.integers = {}, .reals = {"DOCTOTAL", "RETURNTOTAL"}}},
            {"STKGRVHPORD",
             ")  -- MATCHING (CO,BRANCH, ACCOUNT, TXTP, GRVNO, ORDERNO ) ",
             false,
             "CO, BRANCH, ACCOUNT, TXTP, GRVNO, ORDERNO, IMPORTED",
             {.integers = {}, .reals = {}}},
            {"STKGRVHSUPP",
             ")  -- MATCHING (CO,BRANCH, ACCOUNT, TXTP, GRVNO, SUPPLIER) ",
             false,
             "CO, BRANCH, ACCOUNT, TXTP, GRVNO, SUPPLIER, NAME, DOCNO, DOCTOTALINCL, "
             "DOCTOTALEXCL, DOCTAX, CLAIMREASON, CLAIMTOTAL",
             {.integers = {},
              .reals = {"DOCTOTALINCL", "DOCTOTALEXCL", "DOCTAX", "CLAIMTOTAL"},
              .unicode = {"NAME", "CLAIMREASON"}}},
            {"STKGRVPRICE",
             ") ",
             false,
             "CO, BRANCH, ACCOUNT, TXTP, GRVNO, [LINENO], STOCKCODE, LINKCODE, PRICECODE, "
             "DESCRIPTION, FROMDATE, TODATE, EXCL, INCL, MUP, GP, DISCP, DISCV, MAXDISCP, "
             "MAXDISCV, MINGP, PRICERULE, ROUNDING, DEFAULTMUP, DEFAULTGP, OLDINCLPRICE, "
             "OLDEXCLPRICE, DTODATE, DTOTIME, DTOUSER, DTOMACID",
             {.integers = {"LINENO"},
              .reals = {"EXCL", "INCL", "MUP", "GP", "DISCP", "DISCV", "MAXDISCP", "MAXDISCV",
                        "MINGP", "DEFAULTMUP", "DEFAULTGP", "OLDINCLPRICE", "OLDEXCLPRICE"},
              .unicode = {"DESCRIPTION"}}},
            {"STKGLOG",
             ")  -- MATCHING (CO,BRANCH, GRVNO) ",
             false,
             "CO, BRANCH, ACCOUNT, SUBACCOUNT, GRVNO, GRVDATE, DOCTYPE, RECVDATE, RECVTIME, "
             "RECVUSER, RECVMACID, PRINTDATE, PRINTTIME, PRINTUSER, PRINTMACID, RECONDATE, "
             "RECONTIME, RECONUSER, RECONMACID, AUTHDATE, AUTHTIME, AUTHUSER, AUTHMACID, "
             "POSTDATE, POSTTIME, POSTUSER, POSTMACID, GRVTYPE, TXTP",
             {.integers = {}, .reals = {}}},
        };
        // The declaration order is the order of the copy: header first, then lines, then the
        // optional tables. Only the first two are required.
        QVector<GrvTable> out;
        for (const auto& d : decl) out << table(d.name, d.closing, d.required, d.columns, d.kinds);
        return out;
    }();
    return tables;
}

// Only stores its arguments. No statement runs and no transaction opens until CreateNow.
TWriteGRV::TWriteGRV(const QString& aCO, const QString& aBranch, const QString& aTxTp,
                     const QString& aDocNo, db::DbConnection* aDB)
    : grv_db(aDB), grv_co(aCO), grv_branch(aBranch), grv_txtp(aTxTp), grv_docno(aDocNo) {}

TWriteGRV::~TWriteGRV() = default;

// The filter for the head-office reads, with the values quoted into the text. For company 01,
// branch 005 and note G123 it gives WHERE CO = '01' AND BRANCH = '005' AND GRVNO = 'G123', with a
// leading space so that it can follow a table name directly. removeBranchNote deletes by the same
// three keys; the two must stay alike, or rows would be deleted that are not copied back, or
// copied on top of rows still there.
QString TWriteGRV::noteWhere() const {
    return QStringLiteral(" WHERE CO = ") + quote(grv_co) + QStringLiteral(" AND BRANCH = ") +
           quote(grv_branch) + QStringLiteral(" AND GRVNO = ") + quote(grv_docno);
}

// Runs the whole copy and turns its outcome into a bool and a text. Every path that does not
// commit ends at the cancel below, and exceptions derived from std::exception become a message
// instead of leaving the method.
bool TWriteGRV::CreateNow() {
    // Cleared first because the text is also used as a signal further down: still empty after a
    // failed copy means that no step has given a reason of its own.
    sReturnMsg.clear();
    try {
        // Each call gets a new updater, so nothing batched by an earlier call can end up in this
        // transaction.
        myTranObject = std::make_unique<UpdClass::TUpdater>(grv_db);
        // The order matters: the record is added only after every table has been copied, and the
        // commit is tried only when both steps succeeded.
        if (copyNote() && recordNote()) {
            if (myTranObject->upd_CompleteTransaction()) {
                sReturnMsg = QStringLiteral("Create GRV Record");
                return true;
            }
            // The commit's own reason, not what an empty optional table left behind.
            sReturnMsg = QStringLiteral("Error writing the GRV : ") + myTranObject->upd_ErrorMsg();
        } else if (sReturnMsg.isEmpty()) {
            // Reached when the transaction could not be started, the one failure in copyNote that
            // sets no text. The other failures keep the more exact text they have already left.
            sReturnMsg = QStringLiteral("Error writing the GRV : ") + myTranObject->upd_ErrorMsg();
        }
    } catch (const std::exception& e) {
        sReturnMsg = QStringLiteral("Error creating the GRV : ") + db::messageOf(e);
    }
    // Takes back the deletes as well as the inserts, so the branch keeps the note as it was. The
    // pointer is null only if creating the updater itself threw.
    if (myTranObject) myTranObject->upd_CancelTransaction();
    return false;
}

// The dispatcher's record of the trigger row commits with the note: a note whose outcome is lost
// on the way to head office is not written again.
bool TWriteGRV::recordNote() {
    // With nothing to record this counts as success, since false would make CreateNow cancel a
    // note that was copied in full.
    if (!grv_record) return true;
    const QString sql =
        SvrTrigApplied::sta_NoteStatement(QStringLiteral("9"), QStringLiteral("Create GRV Record"));
    // Goes through the same updater as the rows of the note; on another connection the record
    // could survive a rollback of the note, or be lost while the note stays.
    if (myTranObject->upd_OwnSql(sql)) return true;
    refused(QString::fromLatin1(SvrTrigApplied::kTable));
    return false;
}

// Opens the transaction and fills it, but leaves the commit to CreateNow so that the record can
// still join it. The first failure stops the copy.
bool TWriteGRV::copyNote() {
    if (!myTranObject->upd_StartTransaction()) return false;
    // A note sent again replaces what the branch holds of it.
    if (!removeBranchNote()) return false;
    // All deletes are done before the first insert, and the tables follow the order of grvTables.
    for (const GrvTable& t : grvTables())
        if (!copyTable(t)) return false;
    return true;
}

// A statement the branch refused: the table and the database's reason.
void TWriteGRV::refused(const QString& table) {
    // Must be called straight after the refused statement, while the updater still holds that
    // statement's error.
    sReturnMsg = QStringLiteral("Error writing LOCAL ") + table + QStringLiteral(" Table : ") +
                 myTranObject->upd_ErrorMsg();
}

// Deletes the note from every table, also from those for which head office turns out to have no
// rows. If the branch holds three claim lines and head office now has none, the three are gone
// after the commit. For a note that is new to the branch the deletes simply match nothing.
bool TWriteGRV::removeBranchNote() {
    for (const GrvTable& t : grvTables()) {
        // The table name comes from the fixed list and is joined into the text, while the three
        // keys are handed over as text values of the shaped statement.
        db::Shaped sql(QStringLiteral("DELETE FROM ") + t.name);
        sql.sql(u" WHERE CO = ")
            .text(grv_co)
            .sql(u" AND BRANCH = ")
            .text(grv_branch)
            .sql(u" AND GRVNO = ")
            .text(grv_docno);
        if (!myTranObject->upd_BatchSql(std::move(sql))) {
            refused(t.name);
            return false;
        }
    }
    return true;
}

// Copies the note's rows of one table: read from head office, check the column list, then batch
// one insert for each row. True means the copy may go on, which includes an optional table without
// rows.
bool TWriteGRV::copyTable(const GrvTable& t) {
    db::DbQuery q(&vData->RemoteDB, t.name.toLower());
    // Also used for failures of the column check and of a row's values, since these concern what
    // was read and not what the branch refused.
    const QString readError =
        QStringLiteral("Error reading REMOTE ") + t.name + QStringLiteral(" Table");
    // Selects every column, but only those in the table's list are written. A column that exists
    // only at head office is therefore left out, and a new one has to be added to grvTables to
    // reach the branch.
    const TableCopy::ReadResult r =
        TableCopy::readRows(q, {QStringLiteral("SELECT * FROM ") + t.name + noteWhere()});
    if (r.failed()) {
        sReturnMsg = readError + r.message;
        return false;
    }
    // An empty required table fails the note, and the rollback brings back the rows already
    // deleted. For an optional table the text set here is passing: CreateNow replaces it on
    // success and when the commit fails.
    if (r.state == TableCopy::Read::None) {
        sReturnMsg = QStringLiteral("No Records Found to Process");
        return !t.required;
    }
    TableCopy::Insert ins{t.name, QStringLiteral("INSERT INTO ") + t.name + QStringLiteral("("),
                          t.list, false, QStringLiteral(") VALUES ( ")};
    try {
        // Throws when the list does not pass, which is caught here so that the message names the
        // table.
        TableCopy::checkList(ins);  // once for the table, not for each of its rows
    } catch (const std::exception& e) {
        sReturnMsg = readError + db::messageOf(e);
        return false;
    }
    // Tells the kit that the list has been checked; set only after the check above has passed.
    ins.listChecked = true;
    // Drops the leading ")" because the kit writes that one itself. From ")  -- MATCHING
    // (CO,BRANCH, GRVNO) " only the trailing SQL comment remains, and from ")" nothing. Each
    // closing text must therefore begin with ")", or its first character would be lost. The view
    // points into t.closing, so t has to outlive the loop.
    const QStringView closing = QStringView(t.closing).mid(1);
    for (q.first(); !q.eof(); q.next()) {
        db::Shaped sql;
        // A value that cannot be turned into its column's kind throws here. The row is not
        // skipped: the whole note fails, so the branch does not get a note with lines left out.
        try {
            // The kit closes the values with ")"; the table's own closing text follows it.
            sql = TableCopy::shapedInsertOf(ins, q);
            sql.sql(closing);
        } catch (const std::exception& e) {
            sReturnMsg = readError + db::messageOf(e);
            return false;
        }
        // The statement is moved into the updater and must not be used afterwards; a refusal is
        // reported by table name.
        if (!myTranObject->upd_BatchSql(std::move(sql))) {
            refused(t.name);
            return false;
        }
        if (t.name == QLatin1String("STKGRVHEAD")) break;  // the note has one header
    }
    return true;
}

bool grv_Write(const QString& aCO, const QString& aBranch, const QString& aTxTp,
               const QString& aDocNo, db::DbConnection& aDB, bool record) {
    // A new writer for each trigger row, so no keys or updater carry over to the next. Only
    // sReturnMsg outlives the call, and the caller should read it before another handler changes
    // it.
    TWriteGRV writer(aCO, aBranch, aTxTp, aDocNo, &aDB);
    // Has to be set before CreateNow, which looks at it once the tables have been copied.
    writer.grv_record = record;
    return writer.CreateNow();
}

}  // namespace vcWriteGRV
