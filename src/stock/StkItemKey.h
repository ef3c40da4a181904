#pragma once

#include <QString>
#include <QStringList>

#include "data/SqlValues.h"
#include "data/SysVoz.h"

// The key of a stock item's rows at the branch and head office: company, branch, the trigger's
// stock and link code.
namespace StkItemKey {

// " WHERE [CO] = 'x' AND [Branch] = 'y' AND [StockCode] = 'z' AND [LinkCode] = 'w'" as lines.
inline QStringList lines(const QString& co = QStringLiteral("[CO]"),
                         const QString& branch = QStringLiteral("[Branch]"),
                         const QString& stock = QStringLiteral("[StockCode]"),
                         const QString& link = QStringLiteral("[LinkCode]")) {
    using namespace SysVoz;
    using SqlValues::quote;
    return {QStringLiteral(" WHERE ") + co + QStringLiteral(" = ") + quote(sCO),
            QStringLiteral(" AND ") + branch + QStringLiteral(" = ") + quote(sBranch),
            QStringLiteral(" AND ") + stock + QStringLiteral(" = ") + quote(sTrigStockCode),
            QStringLiteral(" AND ") + link + QStringLiteral(" = ") + quote(sTrigLinkCode)};
}

// The item's codes as the log lines name them: "stock/link".
inline QString codes() { return SysVoz::sTrigStockCode + u'/' + SysVoz::sTrigLinkCode; }

}  // namespace StkItemKey
