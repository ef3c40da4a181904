/*
 * Keeps the list of demo areas, builds the SQL of waiting trigger rows and remembers, by statement
 * text, which rows are meant to end in another status.
 */
#include "demo/DemoArea.h"

#include "data/SqlValues.h"

namespace demo {

// The list is created on the first call, so registrars in other files can add to it during static
// initialisation, whatever their order.
std::vector<DemoArea>& demoAreas() {
    static std::vector<DemoArea> areas;
    return areas;
}

QString trigger(const TriggerRow& row) {
    using SqlValues::quote;
    return QStringLiteral(
               "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode, LinkCode, Account, "
               "PriceCode, DocNo, CreateDate, CreateTime, CreateUser) VALUES ('0', '01', '002', "
               "%1, %2, %3, %4, %5, %6, '2026/12/15', '08:00:00', 'HQ') ;")
        .arg(quote(row.code), quote(row.stockCode), quote(row.linkCode), quote(row.account),
             quote(row.priceCode), quote(row.docNo));
}

namespace {
QHash<QString, Meant>& marked() {
    static QHash<QString, Meant> rows;
    return rows;
}
}  // namespace

// The whole statement is the key, so marking an identical statement again replaces its earlier
// status and reason.
QString meant(const QString& statement, const char* status, const char* why) {
    marked().insert(statement, {QString::fromLatin1(status), QString::fromUtf8(why)});
    return statement;
}

const QHash<QString, Meant>& meantRows() { return marked(); }

}  // namespace demo
