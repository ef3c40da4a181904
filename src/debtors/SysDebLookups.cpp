#include "debtors/SysDebLookups.h"

#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "debtors/DebRefCopy.h"

using namespace SysVoz;

namespace {

// One debtor lookup table as its copy reads, deletes and writes it.
struct Lookup {
    QString table;       // as read and deleted
    QString select;      // first line of the read
    QString where;       // the company condition, without its value
    QString insertHead;  // "INSERT INTO <table> ( "
    TableCopy::Columns cols;
    QString readError;  // log line of a failed read (then CR and the database's message)
    bool notFoundNamesCode = false;  // the not-found line ends " : " + the trigger's stock code
    bool crm = false;                // the CRM groups have texts of their own
};

// Head office first: only when it holds rows for the company are the branch's rows replaced,
// the delete and the inserts in one batch, so a failure leaves the branch as it was.
bool copyLookup(const Lookup& t) {
    sErrorMsg.clear();
    DebRefCopy::Closer closer{&vData->rQuery1, &vData->vQuery1};
    db::DbQuery& src = vData->rQuery1;
    const QString where = t.where + SqlValues::quote(sCO);

    QString err;
    if (!DebRefCopy::read(src, {t.select, where}, &err)) {
        if (t.crm) {
            sErrorMsg = (QStringLiteral("SQL Error Reading Source Data : ") + err).left(200);
            sg_WriteLog(QStringLiteral("SQL ERROR - Reading DEBCRMMaster : ") + sTrigStockCode);
        } else {
            sErrorMsg = (t.readError + u'\r' + err).left(200);
            sg_WriteLog(t.readError + u'\r' + err);
        }
        return false;
    }
    if (src.recordCount() == 0) {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - Source Data not Found") +
                    (t.notFoundNamesCode ? QStringLiteral(" : ") + sTrigStockCode : QString()));
        sErrorMsg = t.crm ? QStringLiteral("NO CRM Data Found on Source Database")
                          : QStringLiteral("Source Data NOT FOUND");
        return false;
    }

    // Every insert is built before the batch, so a head-office row that cannot be copied fails
    // the trigger row with the branch untouched.
    const QString names = DebRefCopy::names(t.cols);
    QStringList inserts;
    for (src.first(); !src.eof(); src.next())
        inserts << DebRefCopy::insert(t.insertHead, names,
                                      DebRefCopy::values(src, t.cols, t.table));

    sg_AddSQL(QStringLiteral("DELETE FROM ") + t.table + where, QStringLiteral("NEW"));
    for (const QString& s : inserts) sg_AddSQL(s);
    return sg_ExecSQL(1);
}

using DebRefCopy::columns;

const Lookup& debGroup() {
    static const Lookup t{
        QStringLiteral("DEBGROUP"),
        QStringLiteral("SELECT * FROM DEBGROUP "),
        QStringLiteral(" WHERE CO = "),
        QStringLiteral("INSERT INTO DEBGROUP ( "),
        columns({"[CO]", "[Custgroup]", "[Description]", "[SapCode]", "[DTODate]", "[DTOTime]",
                 "[DTOUser]", "[DTOMacID]"},
                {"SapCode"}),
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
        columns({"[CO]", "[CATEGORY1]", "[DESCRIPTION]", "[DTODATE]", "[DTOTIME]", "[DTOUSER]",
                 "[DTOMACID]", "[CustGroup]"}),
        QStringLiteral("[debc1_GetSourceData]: SQL Error Reading DEBCATEGORY1 : "),
        false};
    return t;
}

const Lookup& debCategory2() {
    static const Lookup t{
        QStringLiteral("DEBCategory2"),
        QStringLiteral("SELECT * FROM DEBCategory2  WITH (NOLOCK) "),
        QStringLiteral(" WHERE [CO] = "),
        QStringLiteral("INSERT INTO DEBCATEGORY2 ( "),
        columns({"CO", "CATEGORY2", "DESCRIPTION", "CATEGORY", "DTODATE", "DTOTIME", "DTOUSER",
                 "DTOMACID"}),
        QStringLiteral("[debc1_GetSourceData]: SQL Error Reading DEBCATEGORY2 : "),
        true};
    return t;
}

const Lookup& debRegion() {
    static const Lookup t{QStringLiteral("DEBREGION"),
                          QStringLiteral("SELECT * FROM DEBREGION "),
                          QStringLiteral(" WHERE CO = "),
                          QStringLiteral("INSERT INTO DEBREGION ( "),
                          columns({"CO", "REGION", "DESCRIPTION", "AREA", "PROVINCE", "DTODATE",
                                   "DTOTIME", "DTOUSER", "DTOMACID"}),
                          QStringLiteral("[debc1_GetSourceData]: SQL Error Reading DEBREGION : "),
                          false};
    return t;
}

const Lookup& debArea() {
    static const Lookup t{
        QStringLiteral("DEBArea"),
        QStringLiteral("SELECT * FROM DEBArea "),
        QStringLiteral(" WHERE [CO] = "),
        QStringLiteral("INSERT INTO DEBArea ( "),
        columns({"[CO]", "[AREA]", "[Description]", "[DTODate]", "[DTOTime]", "[DTOUser]",
                 "[DTOMacID]", "[PostCodeBox]", "[PostCodeStr]", "[Suburb]", "[Telephone]"}),
        QStringLiteral("[debar_GetSourceData]: SQL Error Reading DEBArea : "),
        true};
    return t;
}

const Lookup& debRoute() {
    static const Lookup t{
        QStringLiteral("DEBROUTE"),
        QStringLiteral("SELECT * FROM DEBROUTE "),
        QStringLiteral(" WHERE CO = "),
        QStringLiteral("INSERT INTO DEBROUTE ( "),
        columns({"CO", "ROUTE", "DESCRIPTION", "DTODATE", "DTOTIME", "DTOUSER", "DTOMACID"}),
        QStringLiteral("[debrt_GetSourceData]: SQL Error Reading DEBROUTE : "),
        false};
    return t;
}

const Lookup& debCRMMaster() {
    static const Lookup t{
        QStringLiteral("DEBCRMMaster"),
        QStringLiteral("SELECT * FROM DEBCRMMaster "),
        QStringLiteral(" WHERE CO = "),
        QStringLiteral("INSERT INTO DEBCRMMaster ( "),
        columns({"[CO]", "[CrmCode]", "[CrmName]", "[DefBranch]", "[CustCnt]"}, {"CustCnt"}),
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
