#pragma once

#include <QMap>
#include <QString>

#include "support/TestSite.h"

namespace testsupport {

// Head office's goods-received note GRV100 of supplier SUP01, one line of two "TEA", and its
// waiting "STKGRV" row, whose RecID it returns.
inline qint64 goodsReceivedNote(TestSite& site) {
    const QMap<QString, QString> key = {
        {"CO", "01"}, {"BRANCH", "002"}, {"GRVNO", "GRV100"}, {"ACCOUNT", "SUP01"}};
    QMap<QString, QString> header = key;
    header.insert({{"TXTP", "STKGRV"}, {"DOCNO", "INV-7"}, {"AP", "12"}});
    site.insertRow(Role::HQ, "STKGRVHEAD", header);
    QMap<QString, QString> line = key;
    line.insert({{"TXTP", "STKGRV"}, {"LINENO", "1"}, {"STOCKCODE", "TEA"}, {"RECVQTY", "2"}});
    site.insertRow(Role::HQ, "STKGRVDETL", line);
    return site.addTrigger("STKGRV", {{"DocNo", "GRV100"}});
}

}  // namespace testsupport
