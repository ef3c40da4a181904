/*
 * Copies one SysReports row, named by the trigger's stock code, into the branch database in two
 * statements: an upsert of the ordinary columns, then a parameterised update of ReportTemplate.
 * sysudr_Process reads the source row first and writes only if it was found. rQuery1 has to stay
 * open on that row until the writes are prepared, because both the upsert text and the template
 * bytes come from it. Failures reach the caller as false with the reason in sErrorMsg.
 */
#include "system/SysUserDefinedReps.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysUserDefinedReps {
namespace {

// The report's columns in insert order; the template itself goes separately as a blob.
const TableCopy::Columns& reportColumns() {
    // Built once, on the first call. The loops add 30 names, SQL01 to SQL05 through
    // DesignOrderBy01 to DesignOrderBy05, which with the six names before and four after make 40
    // columns. The zero is a fixed prefix, so the numbering holds only up to 9.
    static const TableCopy::Columns cols = [] {
        QStringList names{QStringLiteral("CO ModCode RepName Version Template Description")};
        for (const char* group :
             {"SQL", "GroupBy", "OrderBy", "DesignSQL", "DesignGroupBy", "DesignOrderBy"})
            for (int i = 1; i <= 5; ++i)
                names << QString::fromLatin1(group) + QStringLiteral("0") + QString::number(i);
        names << QStringLiteral("ReportTemplate DTODate DTOTime DTOUser");
        return TableCopy::columns(names.join(u' '));
    }();
    return cols;
}

// These columns stay out of the UPDATE's SET list: the WHERE clause already fixes CO and RepName,
// and the template has its own statement. They still appear in the INSERT.
bool isKeyOrTemplate(const QString& name) {
    return name == QLatin1String("CO") || name == QLatin1String("RepName") ||
           name == QLatin1String("ReportTemplate");
}

// The branch row's key, as both statements state it.
QStringList keyLines(const QString& repName) {
    // The leading blanks are needed: upsertStatement joins the two lines with nothing between
    // them, and AND must stand apart from the quoted company.
    return {QStringLiteral(" WHERE [CO] = ") + quote(sShareCO),
            QStringLiteral("   AND [RepName] = ") + quote(repName)};
}

bool sysudr_GetSourceData(const QString& repName) {
    QString dbMessage;
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->rQuery1,
        QStringList{QStringLiteral("SELECT * FROM SysReports WITH (NOLOCK) ")} + keyLines(repName));
    // On success the query is left open on the row for sysudr_Upsert; the other outcomes close it.
    if (r.state == TableCopy::Read::Rows) return true;
    vData->rQuery1.close();
    dbMessage = r.message;
    // A missing report is only left in sErrorMsg, whereas a read error below is also logged.
    if (r.state == TableCopy::Read::None) {
        sErrorMsg = QStringLiteral("Source User Defined Report NOT FUOUND : ") + quote(repName);
        return false;
    }
    sErrorMsg = QStringLiteral("SQL ERROR - Reading SysReports : ") + repName + u'\r' + dbMessage;
    sg_WriteLog(sErrorMsg);
    return false;
}

QString upsertStatement(const QString& repName) {
    const db::DbQuery& row = vData->rQuery1;
    const QString key = keyLines(repName).join(QString());
    QStringList sets, names, values;
    // One pass fills all three lists, so names and values stay in step. Version, for instance,
    // adds to names, values and sets, while CO adds to names and values only. ReportTemplate goes
    // in as an empty string, which a new row holds until the second statement writes the real
    // bytes.
    for (const auto& c : reportColumns()) {
        const QString v = c.name == QLatin1String("ReportTemplate")
                              ? quote(QString())
                              : TableCopy::rowValue(row, c, QStringLiteral("SysReports"));
        names << u'[' + c.name + u']';
        values << v;
        if (!isKeyOrTemplate(c.name)) sets << u'[' + c.name + QStringLiteral("] = ") + v;
    }
    return CopyShapes::upsert(
        {.exists = QStringLiteral("SELECT [RecID] FROM [SysReports] WITH (NOLOCK) "),
         .where = key,
         .update = QStringLiteral("UPDATE SysReports SET "),
         .sets = sets.join(u','),
         .insert = QStringLiteral("INSERT INTO SysReports ( ") + names.join(QStringLiteral(", ")) +
                   QStringLiteral(" ) VALUES ( ") + values.join(u',') + u')'});
}

// The report's fields and its template commit together: a refused template leaves the branch
// row as it was, so the row can be handled again from the start.
bool sysudr_Upsert(const QString& repName) {
    db::DbConnection& conn = vData->Vorelan;
    db::DbQuery& fields = vData->vUpdSQL;
    db::DbQuery& q = vData->vQryImages;
    // Tells the handler which step failed. It is still false while the statement is built and the
    // upsert runs; once true, a failure of the template update or of the commit is reported as a
    // template error.
    bool fieldsWritten = false;
    try {
        const QString upsert = upsertStatement(repName);
        // The template as head office stores it, bytes unchanged; a NULL stays NULL.
        const db::DbField tpl = vData->rQuery1.fieldByName(QStringLiteral("ReportTemplate"));
        // Opened only after the source row has been turned into text and template, so the
        // transaction spans just the two branch writes. An exception destroys tx before commit()
        // is reached.
        db::DbTransaction tx(conn);
        fields.setConnection(&conn);
        fields.clearParams();
        fields.SQL = QStringList{upsert};
        fields.execSQL();
        fieldsWritten = true;
        q.close();
        q.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
        q.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
        q.clearParams();
        q.SQL = QStringList{QStringLiteral("UPDATE SysReports SET "),
                            QStringLiteral(" [ReportTemplate] = :imgBlob")} +
                keyLines(repName);
        if (tpl.isNull())
            q.setParamNull(QStringLiteral(":imgBlob"), db::DbValue::Kind::Blob);
        else
            q.setParamBlob(QStringLiteral(":imgBlob"), tpl.asBytes());
        q.execSQL();
        tx.commit();
    } catch (const db::EDatabaseError& e) {
        sErrorMsg = (fieldsWritten ? QStringLiteral("SQL ERROR - Writing SysReports Template : ")
                                   : QStringLiteral("SQL ERROR - Writing SysReports : ")) +
                    repName + u'\r' + e.message();
        sg_WriteLog(sErrorMsg);
        ErrorList.append(sErrorMsg);
        // vQryImages outlives this call, so its parameters are cleared on both exits and no
        // template is left bound for the next user of the query.
        q.clearParams();
        return false;
    }
    q.clearParams();
    return true;
}

}  // namespace

bool sysudr_Process() {
    sErrorMsg.clear();
    WorkQueries::Hold hold(QStringLiteral("sysudr_Process"), {&vData->rQuery1, &vData->vQryImages});
    const QString repName = sTrigStockCode;
    if (!sysudr_GetSourceData(repName)) return false;
    return sysudr_Upsert(repName);
}

}  // namespace SysUserDefinedReps
