#pragma once

#include <QList>
#include <QString>

#include "support/TestSite.h"

namespace testsupport {

// Head office's items A1..An with a waiting "STKMS" row each; the branch holds A1 already. Serves
// the embedded site and the PostgreSQL stand-in alike.
template <typename Site>
QList<qint64> stockQueue(Site& site, int n) {
    QList<qint64> ids;
    site.insertRow(Role::Branch, "STKMaster",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "A1"},
                    {"LinkCode", ""},
                    {"Description1", "Old tea"},
                    {"Units", "1"},
                    {"Status", "A"}});
    for (int i = 1; i <= n; ++i) {
        const QString code = QStringLiteral("A%1").arg(i);
        site.insertRow(Role::HQ, "STKMaster",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", code},
                        {"LinkCode", ""},
                        {"Description1", "Tea " + code},
                        {"Units", "1"},
                        {"Status", "A"}});
        ids << site.addTrigger("STKMS", {{"StockCode", code}, {"LinkCode", ""}});
    }
    return ids;
}

}  // namespace testsupport
