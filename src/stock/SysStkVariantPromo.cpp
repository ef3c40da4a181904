/*
 * Replaces one variant promotion, header and lines, with head office's rows. The deletes are built
 * first and serve both paths: a removal trigger runs them alone, while any other hands them to
 * replace with two sources and a judge that looks at the row counts. A successful copy at a branch
 * that trades online is then reported through SysStkVariant.
 */
#include "stock/SysStkVariantPromo.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"
#include "stock/SysStkVariant.h"

using namespace SysVoz;

namespace SysStkVariantPromo {

bool stkvx_Process() {
    using namespace CopyShapes;
    using SqlValues::quote;
    WorkQueries::Hold hold(QStringLiteral("stkvx_Process"), {&vData->vQuery1});
    sErrorMsg.clear();
    // Kept in parts because the sources take the query as a list of lines, while the deletes need
    // it joined into one string.
    const QStringList key{QStringLiteral(" WHERE [CO] = ") + quote(sCO),
                          QStringLiteral(" AND [Branch] = ") + quote(sBranch),
                          QStringLiteral(" AND [VarPromNo] = ") + quote(sTrigDocNo)};
    Copy c;
    c.deletes << QStringLiteral("DELETE FROM STKVarPromHdr ") + key.join(QString())
              << QStringLiteral("DELETE FROM STKVarPromDet ") + key.join(QString());
    // A removal ends here: head office is not read, the judge is not asked and no web-shop line is
    // queued.
    if (sTrigTxTp == QLatin1String("STKVXD")) return runBatch(c.deletes);
    // Makes one error handler per table. The name is captured by value, as the handler is called
    // later, when this argument no longer exists.
    auto failed = [](const QString& table) {
        return [table](const QString& err) {
            sErrorMsg = QStringLiteral("SQL Error - Reading ") + table + QStringLiteral(": ") + err;
            sg_WriteLog(sErrorMsg);
        };
    };
    // The judge reads its counts by position, so the header must stay the first source and the
    // lines the second.
    c.sources
        << Source{&vData->rQuery1,
                  QStringList{QStringLiteral("SELECT * FROM STKVarPromHdr WITH (NOLOCK)")} + key,
                  {.table = QStringLiteral("STKVarPromHdr"),
                   .head = QStringLiteral("INSERT INTO STKVarPromHdr ( "),
                   .list = {.cols = TableCopy::columns(
                                QStringLiteral("CO Branch VarPromNo Description FromDate ToDate "
                                               "VIPProgressLevel VarPromType Status PromoColour"),
                                {.integers = {"VarPromNo"}})},
                   .stamp = true},
                  true,
                  failed(QStringLiteral("STKVarPromHdr"))}
        << Source{
               &vData->rQuery2,
               QStringList{QStringLiteral("SELECT * FROM STKVarPromDet WITH (NOLOCK)")} + key,
               {.table = QStringLiteral("STKVarPromDet"),
                .head = QStringLiteral("INSERT INTO STKVarPromDet ( "),
                .list = TableCopy::columnList(
                    QStringLiteral("[CO], [Branch], [Varpromno], [VariantCode], [FromQty], "
                                   "[ToQty], [PriceCode],[Excl], [Incl], [VATCode], [OnlineRange]"),
                    {.integers = {"Varpromno"}, .reals = {"FromQty", "ToQty", "Excl", "Incl"}})},
               false,
               failed(QStringLiteral("STKVarPromDet"))};
    // A promotion head office no longer holds whole is removed at the branch, and the row fails.
    c.judge = [](const QVector<int>& rows) {
        // The header is judged first, so a promotion absent altogether is reported as such and not
        // as one without lines. Counts of 1 and 0 mean a header with no lines, which is removed
        // just the same.
        if (rows[0] == 0) {
            sErrorMsg = u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found");
            sg_WriteLog(sErrorMsg);
            return Verdict::DeleteAndFail;
        }
        if (rows[1] == 0) {
            sg_WriteLog(u'[' + sTrigTxTp +
                        QStringLiteral("] - Detail lines not found. [Promotion No: ") + sTrigDocNo +
                        u']');
            return Verdict::DeleteAndFail;
        }
        return Verdict::Copy;
    };
    const bool ok = replace(c);
    // The flags are the reverse of the variant copy's: a promotion is named by its document number
    // and not by item codes.
    if (ok && sOnline == QLatin1String("Y")) SysStkVariant::stkvr_NotifyOnline(false, true);
    return ok;
}

}  // namespace SysStkVariantPromo
