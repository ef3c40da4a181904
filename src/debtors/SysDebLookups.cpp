/*
 * Refreshes one debtor lookup table of the branch from head office for the company in sCO. Each
 * entry function hands copyLookup a fixed description of its table, and copyLookup turns that into
 * a delete, a read and an insert for CopyShapes::replace to carry out. The tables differ only in
 * these descriptions, so a change to the steps in copyLookup reaches all of them. A refused or
 * failed copy leaves its reason in the shared sErrorMsg.
 */
#include "debtors/SysDebLookups.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"

using namespace SysVoz;

namespace {

// One debtor lookup table as its copy reads, deletes and writes it.
struct Lookup {
    // The functions below fill these fields by position, so a field added in the middle shifts the
    // values after it. New fields belong at the end, with a default, as crm has.
    QString table;       // as read and deleted
    QString select;      // first line of the read
    // Starts with a blank because the delete joins it straight onto the table name.
    QString where;       // the company condition, without its value
    QString insertHead;  // "INSERT INTO <table> ( "
    TableCopy::ColumnList list;
    QString readError;  // log line of a failed read (then CR and the database's message)
    bool notFoundNamesCode = false;  // the not-found line ends " : " + the trigger's stock code
    bool crm = false;                // the CRM groups have texts of their own
};

// Head office first: only when it holds rows for the company are the branch's rows replaced,
// the delete and the inserts in one batch, so a failure leaves the branch as it was.
bool copyLookup(const Lookup& t) {
    // Without this, a message left by an earlier trigger would still stand after a copy that
    // succeeds.
    sErrorMsg.clear();
    WorkQueries::Hold hold(QStringLiteral("copy of ") + t.table, {&vData->vQuery1});
    // The delete and the read share this one condition, so the rows removed and the rows fetched
    // cover the same company. For DEBGROUP the delete becomes DELETE FROM DEBGROUP WHERE CO =
    // followed by the quoted sCO.
    const QString where = t.where + SqlValues::quote(sCO);
    CopyShapes::Copy c;
    c.deletes << QStringLiteral("DELETE FROM ") + t.table + where;
    c.sources << CopyShapes::Source{
        .query = &vData->rQuery1,
        .lines = {t.select, where},
        .insert = {.table = t.table, .head = t.insertHead, .list = t.list},
        .readFailed = [&t](const QString& err) {
            // The two wordings split the details differently. For the CRM groups the database's
            // message goes only into sErrorMsg and the log line carries the stock code; for the
            // other tables both get the same text, uncut in the log and cut to 200 in sErrorMsg.
            if (t.crm) {
                sErrorMsg =
                    SqlValues::cut(QStringLiteral("SQL Error Reading Source Data : ") + err, 200);
                sg_WriteLog(QStringLiteral("SQL ERROR - Reading DEBCRMMaster : ") + sTrigStockCode);
            } else {
                sErrorMsg = SqlValues::cut(t.readError + u'\r' + err, 200);
                sg_WriteLog(t.readError + u'\r' + err);
            }
        }};
    // There is a single source, so rows holds its count at index 0. A count of 0 is refused, since
    // going on would empty the branch's table for the company; a count of 1 is already enough to
    // replace everything.
    c.judge = [&t](const QVector<int>& rows) {
        if (rows[0] > 0) return CopyShapes::Verdict::Copy;
        // With sTrigTxTp "X" and sTrigStockCode "7" the line reads "[X] - Source Data not Found :
        // 7", or ends after "Found" when notFoundNamesCode is false.
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - Source Data not Found") +
                    (t.notFoundNamesCode ? QStringLiteral(" : ") + sTrigStockCode : QString()));
        sErrorMsg = t.crm ? QStringLiteral("NO CRM Data Found on Source Database")
                          : QStringLiteral("Source Data NOT FOUND");
        return CopyShapes::Verdict::Refuse;
    };
    // The callbacks hold t by reference. That works because they are used during this call and t
    // lives in a function static.
    return CopyShapes::replace(c);
}

const Lookup& debGroup() {
    // Built at the first call and kept for the life of the program. The read takes all columns,
    // but the insert names only those in this list, so a new table column is not carried over
    // until it is added here.
    static const Lookup t{
        QStringLiteral("DEBGROUP"),
        QStringLiteral("SELECT * FROM DEBGROUP "),
        QStringLiteral(" WHERE CO = "),
        QStringLiteral("INSERT INTO DEBGROUP ( "),
        TableCopy::columnList(QStringLiteral("[CO], [Custgroup], [Description], [SapCode], "
                                             "[DTODate], [DTOTime], [DTOUser], [DTOMacID]"),
                              {.integers = {"SapCode"}}),
        QStringLiteral("[SysDebGroup-debcg_GetSourceData]: SQL Error Reading DEBGROUP"),
        true};
    return t;
}

const Lookup& debCategory1() {
    static const Lookup t{
        QStringLiteral("DEBCategory1"),
        QStringLiteral("SELECT * FROM DEBCategory1 WITH (NOLOCK) "),
        QStringLiteral(" WHERE [CO] = "),
        QStringLiteral("INSERT INTO DEBCategory1 ( "),
        TableCopy::columnList(QStringLiteral("[CO], [CATEGORY1], [DESCRIPTION], [DTODATE], "
                                             "[DTOTIME], [DTOUSER], [DTOMACID], [CustGroup]")),
        QStringLiteral("[debc1_GetSourceData]: SQL Error Reading DEBCATEGORY1 : "),
        false};
    return t;
}

// Its read error begins with the same [debc1_GetSourceData] as categories 1 and regions, so only
// the table name at the end tells these log lines apart.
const Lookup& debCategory2() {
    static const Lookup t{
        QStringLiteral("DEBCategory2"),
        QStringLiteral("SELECT * FROM DEBCategory2  WITH (NOLOCK) "),
        QStringLiteral(" WHERE [CO] = "),
        QStringLiteral("INSERT INTO DEBCATEGORY2 ( "),
        TableCopy::columnList(QStringLiteral(
            "CO, CATEGORY2, DESCRIPTION, CATEGORY, DTODATE, DTOTIME, DTOUSER, DTOMACID")),
        QStringLiteral("[debc1_GetSourceData]: SQL Error Reading DEBCATEGORY2 : "),
        true};
    return t;
}

const Lookup& debRegion() {
    static const Lookup t{
        QStringLiteral("DEBREGION"),
        QStringLiteral("SELECT * FROM DEBREGION "),
        QStringLiteral(" WHERE CO = "),
        QStringLiteral("INSERT INTO DEBREGION ( "),
        TableCopy::columnList(QStringLiteral(
            "CO, REGION, DESCRIPTION, AREA, PROVINCE, DTODATE, DTOTIME, DTOUSER, DTOMACID")),
        QStringLiteral("[debc1_GetSourceData]: SQL Error Reading DEBREGION : "),
        false};
    return t;
}

const Lookup& debArea() {
    static const Lookup t{QStringLiteral("DEBArea"),
                          QStringLiteral("SELECT * FROM DEBArea "),
                          QStringLiteral(" WHERE [CO] = "),
                          QStringLiteral("INSERT INTO DEBArea ( "),
                          TableCopy::columnList(QStringLiteral(
                              "[CO], [AREA], [Description], [DTODate], [DTOTime], [DTOUser], "
                              "[DTOMacID], [PostCodeBox], [PostCodeStr], [Suburb], [Telephone]")),
                          QStringLiteral("[debar_GetSourceData]: SQL Error Reading DEBArea : "),
                          true};
    return t;
}

const Lookup& debRoute() {
    static const Lookup t{QStringLiteral("DEBROUTE"),
                          QStringLiteral("SELECT * FROM DEBROUTE "),
                          QStringLiteral(" WHERE CO = "),
                          QStringLiteral("INSERT INTO DEBROUTE ( "),
                          TableCopy::columnList(QStringLiteral(
                              "CO, ROUTE, DESCRIPTION, DTODATE, DTOTIME, DTOUSER, DTOMACID")),
                          QStringLiteral("[debrt_GetSourceData]: SQL Error Reading DEBROUTE : "),
                          false};
    return t;
}

// readError stays empty because crm is set and copyLookup then uses its own CRM texts. Both flags
// are given: the first adds the stock code to the not-found line, the second picks the CRM
// wording.
const Lookup& debCRMMaster() {
    static const Lookup t{
        QStringLiteral("DEBCRMMaster"),
        QStringLiteral("SELECT * FROM DEBCRMMaster "),
        QStringLiteral(" WHERE CO = "),
        QStringLiteral("INSERT INTO DEBCRMMaster ( "),
        TableCopy::columnList(QStringLiteral("[CO], [CrmCode], [CrmName], [DefBranch], [CustCnt]"),
                              {.integers = {"CustCnt"}}),
        QString(),
        true,
        true};
    return t;
}

}  // namespace

namespace SysDebGroup {
bool debcg_Process() { return copyLookup(debGroup()); }
}  // namespace SysDebGroup
namespace SysDebCategory1 {
bool debc1_Process() { return copyLookup(debCategory1()); }
}  // namespace SysDebCategory1
namespace SysDebCategory2 {
bool debc1_Process() { return copyLookup(debCategory2()); }
}  // namespace SysDebCategory2
namespace SysDebRegion {
bool debc1_Process() { return copyLookup(debRegion()); }
}  // namespace SysDebRegion
namespace SysDEBArea {
bool debar_Process() { return copyLookup(debArea()); }
}  // namespace SysDEBArea
namespace SysDebRoute {
bool debrt_Process() { return copyLookup(debRoute()); }
}  // namespace SysDebRoute
namespace SysDebCRMMaster {
bool debcrm_Process() { return copyLookup(debCRMMaster()); }
}  // namespace SysDebCRMMaster
