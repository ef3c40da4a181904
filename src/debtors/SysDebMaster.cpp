/*
 * Brings one debtor account of the branch in line with head office, or removes it. A copy reads
 * the account, its contacts and its addresses from head office, looks for the branch's own row,
 * and then collects SQL in batch 1, which runs only at the very end; a delete collects its
 * statements the same way. The steps share the open queries in vData, the debms_ variables and the
 * global sAud fields, so their order matters. A step that fails returns false before the batch is
 * run.
 */
#include "debtors/SysDebMaster.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/RecordKit.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/TableCopy.h"
#include "data/vtSysAudit.h"
#include "debtors/vtDebMaster.h"
#include "platform/db/DbError.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysDebMaster {

namespace {

// Plain table names, passed along when row values are read and used in error texts. Where SQL
// needs brackets, the caller writes them itself.
const QString kMaster = QStringLiteral("DEBMaster");
const QString kContacts = QStringLiteral("DEBContacts");
const QString kAddresses = QStringLiteral("DEBMstAddresses");

// Results passed between the steps: debms_FindTargetData sets the first two for debms_Copy and
// debms_Update, debms_HasTransactions sets the last for debms_Delete. They outlive a trigger, so
// each is reset before it is looked up again; a stale debms_Found would send a new account down
// the update path.
bool debms_Found = false;
qint64 debms_RecID = 0;
bool debms_HasTxans = false;

// The account's rows on either side: company, debtor share branch and the trigger's account.
QStringList accountCondition() {
    // Every part begins with a blank, so the list works both as separate lines of a read and
    // joined with nothing between in debms_Delete.
    return {QStringLiteral(" WHERE [CO] = ") + quote(sCO),
            QStringLiteral("   AND [Branch] = ") + quote(sShareDEB),
            QStringLiteral("   AND [Account] = ") + quote(sTrigAccount)};
}

// " WHERE [k1] = 'v1'   AND [k2] = 'v2' ..." from the key columns of the current row.
QString keyCondition(const db::DbQuery& row, const QStringList& keys, const QString& table) {
    // The list of keys must not be empty: the result would be an empty condition, and the upsert
    // built on it would no longer be tied to one row.
    QString out;
    for (qsizetype i = 0; i < keys.size(); ++i)
        out += (i == 0 ? QStringLiteral(" WHERE [") : QStringLiteral("   AND [")) + keys[i] +
               QStringLiteral("] = ") + quote(TableCopy::text(row, table, keys[i]));
    return out;
}

// Returns false in every case, so a caller can report and leave in one statement.
bool fail(const QString& message) {
    sErrorMsg = message;
    sg_WriteLog(message);
    return false;
}

// The middle part brings its own blanks. With table DEBMaster, middle " account ", account A100
// and message "timeout" the text is: SQL Error reading "DEBMaster" account "A100" - timeout.
QString readError(const QString& table, const char* middle, const QString& dbMessage) {
    return QStringLiteral("SQL Error reading \"") + table + u'"' + QString::fromLatin1(middle) +
           u'"' + sTrigAccount + QStringLiteral("\" - ") + dbMessage;
}

// Opens a read of the account's rows of a table; false (message set) when the read fails.
bool openAccountRows(db::DbQuery& q, const QString& select, const QString& table,
                     const char* middle) {
    // Finding no rows is not a failure here; the caller tests eof() and decides what an empty
    // result means.
    const TableCopy::ReadResult r =
        TableCopy::readRows(q, QStringList{select} + accountCondition());
    if (!r.failed()) return true;
    // A null middle selects the shorter wording without the account, as the read of the branch's
    // own row uses it.
    return fail(middle ? readError(table, middle, r.message)
                       : QStringLiteral("SQL Error Reading \"") + table + QStringLiteral("\" - ") +
                             r.message);
}

// Leaves three queries open for the later steps: the account in rQuery1, contacts in rQuery2,
// addresses in rQuery3. Only a missing account is an error; an account without contacts or
// addresses is copied and simply adds no statements for them. The reads stop at the first failure,
// so its message is the one that stays in sErrorMsg.
bool debms_GetSourceData() {
    if (!openAccountRows(vData->rQuery1, QStringLiteral("SELECT * FROM [DEBMaster] WITH (NOLOCK)"),
                         kMaster, " account "))
        return false;
    if (vData->rQuery1.eof())
        return fail(QStringLiteral("[SysDEBMaster - debms_GetSourceData] Source Data NOT FOUND "));
    return openAccountRows(vData->rQuery2,
                           QStringLiteral("SELECT * FROM [DEBContacts] WITH (NOLOCK) "), kContacts,
                           " for account ") &&
           openAccountRows(vData->rQuery3,
                           QStringLiteral("SELECT * FROM [DEBMstAddresses] WITH (NOLOCK) "),
                           kAddresses, " for account ");
}

// True means the read worked, not that the account exists; debms_Found tells that. The row stays
// open in vQuery1 because debms_AuditChanges later takes the old values from it.
bool debms_FindTargetData() {
    debms_Found = false;
    debms_RecID = 0;
    db::DbQuery& q = vData->vQuery1;
    if (!openAccountRows(q, QStringLiteral("SELECT * FROM [DEBMaster] WITH (NOLOCK) "), kMaster,
                         nullptr))
        return false;
    if (!q.eof()) {
        debms_RecID = TableCopy::integer(q, kMaster, QStringLiteral("RecID"));
        debms_Found = true;
    }
    return true;
}

// Builds the audit row from whatever the sAud fields hold at this moment, so they must be set
// before the call. The row joins the batch and is therefore stored only if the account change is.
bool debms_WriteAudit() {
    vtSysAudit::TSysAudit a =
        vtSysAudit::fromAuditFields(QStringLiteral("DEB"), QStringLiteral("DEBMST"));
    const QString result = a.GenerateSQL();
    return RecordKit::append(result, a.zReturnSQL,
                             RecordKit::reportAs(QStringLiteral("Error Writing SysAudit - ")));
}

// Takes every listed column from head office, including those that a later update leaves to the
// branch.
bool debms_Insert() {
    vtDebMaster::TDebMaster rec;
    rec.Prepare();
    rec.AssignFromRow(vData->rQuery1);
    const QString result = rec.GenerateSQL();
    // "0" is the success result of GenerateSQL; anything else is an error text, and zReturnSQL
    // then holds no new statement.
    if (result != QLatin1String("0"))
        return fail(QStringLiteral("Error writing to \"DEBMaster\" - ") + result);
    sg_AddSQL(rec.zReturnSQL);

    sAudFieldName = QStringLiteral("INSERT");
    sAudFieldDesc = QStringLiteral("INSERT NEW DEBTOR");
    // The result is kept so that the two fields are emptied on failure as well and cannot leak
    // into a later audit row.
    const bool ok = debms_WriteAudit();
    sAudFieldName.clear();
    sAudFieldDesc.clear();
    return ok;
}

// The watched fields of an account: one audit row each when head office changed them.
struct Watched {
    // column is the name in DEBMaster, while fieldName and fieldDesc are what the audit row shows.
    // text decides whether the values are compared and recorded as text or as numbers.
    const char* column;
    bool text;
    const char* fieldName;
    const char* fieldDesc;
};
// A further entry here is all it takes to audit another column. The order is also the order of the
// audit rows in the batch.
constexpr Watched kWatched[] = {
    {.column = "Name", .text = true, .fieldName = "NAME", .fieldDesc = "DEBTORS NAME"},
    {.column = "CreditLimit", .text = false, .fieldName = "CRLIMIT", .fieldDesc = "CREDIT LIMIT"},
    {.column = "LimitChk",
     .text = true,
     .fieldName = "LIMITCHK",
     .fieldDesc = "CREDIT LIMIT CHECK"},
    {.column = "DebDeal",
     .text = true,
     .fieldName = "DEBDEAL",
     .fieldDesc = "ALLOWED DEBTORS DEALS"},
    {.column = "CostPlus",
     .text = false,
     .fieldName = "CostPlus",
     .fieldDesc = "CostPlus PERCENTAGE"},
    {.column = "CostPlusF",
     .text = false,
     .fieldName = "COSTPLUSF",
     .fieldDesc = "COSTPLUS FOOD PERCENTAGE"},
    {.column = "BankCheqLimit",
     .text = false,
     .fieldName = "BANKCHEQLIMIT",
     .fieldDesc = "BANK CHEQUE LIMIT AMOUNT"},
};

// Compares the branch row as it was read with head office's row. The UPDATE is only waiting in the
// batch at this point, so the old values are still at hand.
bool debms_AuditChanges() {
    const db::DbQuery& oldRow = vData->vQuery1;
    const db::DbQuery& newRow = vData->rQuery1;
    for (const Watched& w : kWatched) {
        const QString col = QString::fromLatin1(w.column);
        bool ok = true;
        if (w.text) {
            const QString was = TableCopy::text(oldRow, kMaster, col),
                          now = TableCopy::text(newRow, kMaster, col);
            if (was == now) continue;  // exact: letter case and blanks count
            sAudOldText = was;
            sAudNewText = now;
        } else {
            const double was = TableCopy::real(oldRow, kMaster, col),
                         now = TableCopy::real(newRow, kMaster, col);
            // Exact as well, with no tolerance. A CreditLimit going from 5000 to 7500 gives a
            // CRLIMIT row with old value 5000 and new value 7500; an unchanged one gives none.
            if (was == now) continue;
            sAudOldValue = was;
            sAudNewValue = now;
        }
        sAudFieldName = QString::fromLatin1(w.fieldName);
        sAudFieldDesc = QString::fromLatin1(w.fieldDesc);
        ok = debms_WriteAudit();
        // A text field sets only the text pair and a number only the value pair, so both are reset
        // after each row. Otherwise a changed Name would still show its texts in the CRLIMIT row
        // that follows.
        sAudOldText.clear();
        sAudNewText.clear();
        sAudOldValue = 0;
        sAudNewValue = 0;
        if (!ok) return false;
    }
    return true;
}

// Relies on debms_RecID from debms_FindTargetData and is called only when debms_Found is set. The
// row is addressed by RecID alone, which is the branch's own number and is not taken from head
// office.
bool debms_Update() {
    QStringList sets;
    for (const TableCopy::Column& c : DEBMasterUpdateColumns())
        sets << u'[' + c.name + QStringLiteral("] = ") +
                    TableCopy::rowValue(vData->rQuery1, c, kMaster);
    sg_AddSQL(QStringLiteral("UPDATE DEBMaster SET ") + sets.join(u',') +
              QStringLiteral(" WHERE [RecID] = ") + quote(QString::number(debms_RecID)));
    return debms_AuditChanges();
}

// One statement that updates the branch row with the row's key, or else inserts it. A new row
// always gets the branch's own stamp; an existing one the branch's stamp or head office's.
QString upsert(const db::DbQuery& row, const QString& tableSql, const QString& table,
               const TableCopy::Columns& cols, const QStringList& keys, bool branchStampOnUpdate) {
    // Contacts have 35 columns, so own is 31; addresses have 26, so own is 22. A list that did not
    // end with the four stamps would lose real columns here.
    const int own = int(cols.size()) - 4;  // the four stamp columns close every list
    const QString where = keyCondition(row, keys, table);
    const QStringList values = TableCopy::rowValues(row, cols, table);
    QStringList sets;
    // With the branch's stamp the loop stops before the stamp columns and sg_DTOUpdate supplies
    // them; otherwise it runs to the end and head office's stamps go in. The key columns are set
    // too, to the values the condition has matched.
    for (int i = 0; i < (branchStampOnUpdate ? own : int(cols.size())); ++i)
        sets << QStringLiteral("       [") + cols[i].name + QStringLiteral("] = ") + values[i];
    QString setText = sets.join(u',');
    if (branchStampOnUpdate) setText += u',' + sg_DTOUpdate();
    // The insert names all columns but takes only the first own values from the row; sg_DTOValues
    // has to fill the last four places, in the order of the list.
    return CopyShapes::upsert(
        {.exists =
             QStringLiteral("SELECT [RecID] FROM ") + tableSql + QStringLiteral(" WITH (NOLOCK)"),
         .where = where,
         .update = QStringLiteral("UPDATE ") + tableSql + QStringLiteral(" SET "),
         .sets = setText,
         .insert = QStringLiteral("INSERT INTO ") + tableSql + QStringLiteral(" ( ") +
                   TableCopy::bracketed(cols) + QStringLiteral(" ) VALUES ( ") +
                   values.mid(0, own).join(u',') + u',' + sg_DTOValues()});
}

// Adds one statement per contact and deletes nothing, so a contact that only the branch has stays.
// Title is part of the key: two head office contacts with the same title on one account end up in
// one branch row, holding the later one's values.
void debms_WriteContacts() {
    db::DbQuery& rows = vData->rQuery2;
    const QStringList keys = {QStringLiteral("CO"), QStringLiteral("Branch"),
                              QStringLiteral("Account"), QStringLiteral("Title")};
    for (rows.first(); !rows.eof(); rows.next())
        sg_AddSQL(upsert(rows, kContacts, kContacts, DEBContactsColumns(), keys, true));
}

// Works as for the contacts, but keyed by Description, and an existing address takes over head
// office's stamps instead of getting the branch's.
void debms_WriteAddresses() {
    db::DbQuery& rows = vData->rQuery3;
    const QStringList keys = {QStringLiteral("CO"), QStringLiteral("Branch"),
                              QStringLiteral("Account"), QStringLiteral("Description")};
    for (rows.first(); !rows.eof(); rows.next())
        sg_AddSQL(upsert(rows, QStringLiteral("[DEBMstAddresses]"), kAddresses,
                         DEBMstAddressesColumns(), keys, false));
}

bool debms_Copy() {
    // Both sides are read before anything is collected, so a failed read or a missing source
    // account ends the copy with no SQL prepared.
    if (!debms_GetSourceData() || !debms_FindTargetData()) return false;
    sg_ClearAudit();
    // Statements left over from an earlier run that stopped halfway would otherwise be executed
    // together with this account.
    sg_ClearSQL(1);
    const db::DbQuery& hq = vData->rQuery1;
    // These fields are common to all audit rows of this copy. The stamps come from head office's
    // row, so the audit names who changed the account there and when.
    sAudAccount = TableCopy::text(hq, kMaster, QStringLiteral("Account"));
    sAudDescription1 = TableCopy::text(hq, kMaster, QStringLiteral("Name"));
    sAudDTODate = TableCopy::text(hq, kMaster, QStringLiteral("DTODate"));
    sAudDTOTime = TableCopy::text(hq, kMaster, QStringLiteral("DTOTime"));
    sAudDTOUser = TableCopy::text(hq, kMaster, QStringLiteral("DTOUser"));
    sAudDTOMacID = TableCopy::text(hq, kMaster, QStringLiteral("DTOMacID"));
    if (!(debms_Found ? debms_Update() : debms_Insert())) return false;
    debms_WriteContacts();
    debms_WriteAddresses();
    return sg_ExecSQL(1);  // account, audit rows, contacts and addresses: one transaction
}

// The answer is in debms_HasTxans; the return value only says whether the read worked. Keeping the
// two apart matters, because a failed read taken for "none" would let debms_Delete remove an
// account that still has transactions.
bool debms_HasTransactions() {
    debms_HasTxans = false;
    db::DbQuery& q = vData->vLoadQuery1;
    if (!openAccountRows(q, QStringLiteral("SELECT [RecID] FROM DEBTxan WITH (NOLOCK)"),
                         QStringLiteral("DEBTxan"), " for account "))
        return false;
    debms_HasTxans = !q.eof();
    q.close();
    return true;
}

// Works on the trigger's account alone and reads nothing from head office. The transaction check
// comes before any statement is added, as it decides between archiving and deleting.
bool debms_Delete() {
    sg_ClearAudit();
    sAudAccount = sTrigAccount;
    sAudFieldName = QStringLiteral("DELETE");
    sg_ClearSQL(1);
    if (!debms_HasTransactions()) return false;
    const QString where = accountCondition().join(QString());
    if (debms_HasTxans) {
        // An account with transactions stays, with its contacts, balances and addresses.
        sg_AddSQL(QStringLiteral("UPDATE DEBMaster SET ") + QStringLiteral("       [Status] = ") +
                  quote(QStringLiteral("X")) + where);
        sAudFieldDesc = QStringLiteral("MARK ACCOUNT AS ARCHIVE");
    } else {
        // The same condition fits all four tables, since each is addressed by CO, Branch and
        // Account.
        for (const char* t : {"DEBMaster", "DEBContacts", "DEBBalance", "DEBMstAddresses"})
            sg_AddSQL(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t) + u' ' + where);
        sAudFieldDesc = QStringLiteral("ACCOUNT DELETED");
    }
    if (!debms_WriteAudit()) return false;
    return sg_ExecSQL(1);
}

}  // namespace

// One string of names separated by blanks, spelled as in the table. PrtySeq is the only one marked
// as an integer. A new column must go before DTODate, because upsert counts the stamps from the
// end.
const TableCopy::Columns& DEBContactsColumns() {
    static const TableCopy::Columns cols = TableCopy::columns(
        QStringLiteral(
            "CO Branch DebtorType Account Title Name Surname Birthday Designation "
            "ResTelCode1 ResTelPhone1 ResTelCode2 ResTelPhone2 BizTelCode1 BizTelPhone1 "
            "BizFaxCode1 BizFax CellPhone Telphone Fax Department Email Website MailStmt "
            "MailInv MailOTP SMSOTP Status PrtySeq SMSTxans SMSMarketing DTODate DTOTime "
            "DTOUser DTOMacID"),
        {.integers = {"PrtySeq"}});
    return cols;
}

const TableCopy::Columns& DEBMstAddressesColumns() {
    static const TableCopy::Columns cols = TableCopy::columns(
        QStringLiteral(
            "CO Branch Account Description Surname FirstName Company Telephone Cellphone "
            "Address1 Address2 Address3 Address4 PostCode CityCode VATNumber RegNo "
            "Longitude Latitude TravelDistance BillingAddr ShippingAddr DTODate DTOTime "
            "DTOUser DTOMacID"),
        {.reals = {"TravelDistance"}});
    return cols;
}

// Starts from the full insert list and drops the kept names, so a column added to vtDebMaster is
// overwritten by updates too unless it is also named here.
const TableCopy::Columns& DEBMasterUpdateColumns() {
    static const TableCopy::Columns cols = [] {
        // The key, and the columns that keep their branch values once the account exists.
        const QStringList kept = {QStringLiteral("CO"),
                                  QStringLiteral("Branch"),
                                  QStringLiteral("Account"),
                                  QStringLiteral("ICCrdAccount"),
                                  QStringLiteral("ContraCRDAccount"),
                                  QStringLiteral("CustOrderNo"),
                                  QStringLiteral("BeesAccountID"),
                                  QStringLiteral("Channel"),
                                  QStringLiteral("HasEmptiesLoan"),
                                  QStringLiteral("PickupAllowed"),
                                  QStringLiteral("LicenseType"),
                                  QStringLiteral("LicenseDescription"),
                                  QStringLiteral("BEESInd"),
                                  QStringLiteral("DeliveryScheduleId"),
                                  QStringLiteral("ReasonCode")};
        TableCopy::Columns c;
        // Taken by value because the width is changed below; the shared list behind the insert
        // must keep its own widths.
        for (TableCopy::Column col : vtDebMaster::DEBMasterColumns()) {
            if (kept.contains(col.name, Qt::CaseInsensitive)) continue;
            // An update copies head office's texts whole, but for the web-shop password, cut to
            // its width as on the insert: a real server's truncation error would quote it.
            if (col.name.compare(QLatin1String("ECommPswd"), Qt::CaseInsensitive) != 0)
                col.width = -1;
            c.append(col);
        }
        return c;
    }();
    return cols;
}

// Both ways out of here run with all five queries listed for runHeld: the copy uses the first
// four, the delete only vLoadQuery1. A query added to either path belongs in this list as well.
bool debms_Process() {
    sErrorMsg.clear();
    debms_Found = false;
    return CopyShapes::runHeld(
        QStringLiteral("debms_Process"),
        {&vData->rQuery1, &vData->rQuery2, &vData->rQuery3, &vData->vQuery1, &vData->vLoadQuery1},
        [] {
            // The whole code, any letter case; "DEBMSD " with a blank copies.
            return sTrigTxTp.compare(QLatin1String("DEBMSD"), Qt::CaseInsensitive) == 0
                       ? debms_Delete()
                       : debms_Copy();
        });
}

}  // namespace SysDebMaster
