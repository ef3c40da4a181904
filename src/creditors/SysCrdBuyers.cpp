/*
 * Replaces the branch's buyer tables with head office's through CopyShapes::replace. shb_Process
 * handles the head buyers and the buyers as two sources of one call, while scb_Process handles the
 * buyers alone. Both build the CrdBuyers insert with buyerInsert and report a failed read through
 * the callback that readFailed makes.
 */
#include "creditors/SysCrdBuyers.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

using namespace SysVoz;
using SqlValues::quote;

namespace {

// A failed read leaves its text in sErrorMsg and the log.
std::function<void(const QString&)> readFailed(const char* text) {
    // The lambda keeps only the pointer, not the characters, and runs after this function has
    // returned. The text must therefore outlive it, which the string literals passed below do.
    return [text](const QString& dbMessage) {
        sErrorMsg = QString::fromLatin1(text) + dbMessage;
        sg_WriteLog(sErrorMsg);
    };
}

// The table name is fixed, while the statement head and the column text come from the caller. No
// number kinds are passed for the buyer columns.
TableCopy::Insert buyerInsert(const QString& head, const QString& written) {
    return {
        .table = QStringLiteral("CrdBuyers"), .head = head, .list = TableCopy::columnList(written)};
}

}  // namespace

namespace SysCrdHeadBuyer {

bool shb_Process() {
    const QString where = QStringLiteral(" WHERE CO = ");
    const QString company = where + quote(sCO);
    // Each source has a query of its own, so reading the buyers does not overwrite the head
    // buyers' result. Both deletes belong to the same call, which keeps the two tables in step.
    return CopyShapes::replace(
        {.holder = QStringLiteral("shb_Process"),
         .deletes = {QStringLiteral("DELETE FROM CRDBuyerHdr") + where + quote(sTrigCO),
                     QStringLiteral("DELETE FROM CrdBuyers") + where + quote(sTrigCO)},
         .sources = {{.query = &vData->rQuery1,
                      .lines = {QStringLiteral("SELECT * FROM CRDBuyerHdr "), company},
                      .insert = {.table = QStringLiteral("CRDBuyerHdr"),
                                 .head = QStringLiteral("INSERT INTO CRDBuyerHdr ( "),
                                 .list = TableCopy::columnList(
                                     QStringLiteral("CO, HeadBuyerCode, HeadBuyerName"))},
                      .readFailed = readFailed("SQL Error Reading Source CRDBuyerHdr : ")},
                     // The buyers keep their e-mail address and user code at the branch too.
                     {.query = &vData->rQuery2,
                      .lines = {QStringLiteral("SELECT * FROM CrdBuyers "), company},
                      .insert = buyerInsert(QStringLiteral("INSERT INTO CrdBuyers ( "),
                                            QStringLiteral("CO, BuyerCode, BuyerName, BuyerType, "
                                                           "HeadBuyerCode, EMail, UserCode")),
                      .readFailed = readFailed("SQL Error Reading Source : CrdBuyers : ")}}});
}

}  // namespace SysCrdHeadBuyer

namespace SysCrdBuyer {

// Writes the same seven buyer columns as shb_Process, so CrdBuyers is filled alike by either
// trigger. A column added to one list belongs in the other too.
bool scb_Process() {
    const QString where = QStringLiteral(" WHERE [CO] = ");
    return CopyShapes::replace(
        {.holder = QStringLiteral("scb_Process"),
         .deletes = {QStringLiteral("DELETE FROM CrdBuyers") + where + quote(sTrigCO)},
         .sources = {{.query = &vData->rQuery1,
                      .lines = {QStringLiteral("SELECT * FROM CrdBuyers "), where + quote(sCO)},
                      .insert = buyerInsert(QStringLiteral("INSERT INTO CRDBuyers ( "),
                                            QStringLiteral("[CO], [BuyerCode], [BuyerName], "
                                                           "[BuyerType], [HeadBuyerCode], "
                                                           "[EMail], [UserCode] ")),
                      .readFailed = readFailed("SQL Error Reading Source Table : CrdBuyers : ")}}});
}

}  // namespace SysCrdBuyer
