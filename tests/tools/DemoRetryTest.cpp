// An operator's retry on the demo site: rows that failed for what head office lacked (a price, two
// documents, a goods-received note), head office mended and the rows set waiting again. Each
// retried row ends "9" with the branch change a clean run makes of it. What the rows after them
// derived from the branch meanwhile (the combo priced without the tea's price, the balance that a
// later posting recalculated and the retried upload put back as head office has it) follows the
// order the rows ran in: queued again after the retry, those rows leave the branch as the clean
// run does.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "platform/db/DbConnection.h"
#include "platform/db/DbField.h"
#include "tools/DemoSite.h"

using namespace demotest;

namespace {

std::unique_ptr<db::DbConnection> open(const QString& site, const char* database) {
    auto c = std::make_unique<db::DbConnection>(QLatin1String(database));
    c->setConnector(QStringLiteral("SQLite"));
    c->setBaseFolder(site + QStringLiteral("/Common Files/Microsoft Shared/VORero16"));
    c->setConnectString(QStringLiteral("Provider Name=SQL Server;Server=db;Database=%1;User ID=;"
                                       "Password=;Login Prompt=False;")
                            .arg(QLatin1String(database)));
    c->connect();
    return c;
}

// Each row of the query as its values' text joined by '|'.
QStringList rows(db::DbConnection& c, const QString& sql) {
    QStringList out;
    for (const auto& row : c.select(sql).rows) {
        QStringList parts;
        for (const auto& v : row) parts << db::DbField({}, v, false).asString();
        out << parts.join(u'|');
    }
    return out;
}

// What the rows in question leave at the branch, without the times and machine of the run.
QStringList branchState(const QString& site) {
    const auto b = open(site, "VORBranch");
    QStringList s;
    s << rows(*b, "SELECT Account, AP, DCurr, BCurr, DTOUser FROM DEBBalance ORDER BY Account, AP");
    s << rows(*b,
              "SELECT ComboNo, StockCode, Quantity, CostExcl, SellExcl, SellIncl, TotalExcl, "
              "TotalIncl FROM STKComboDet ORDER BY ComboNo, StockCode");
    s << rows(*b,
              "SELECT StockCode, PriceCode, Excl, Incl FROM STKPrice ORDER BY StockCode, "
              "PriceCode");
    s << rows(*b, "SELECT TxTp, DocNo, Account, Amount FROM DEBTxan ORDER BY TxTp, DocNo");
    s << rows(*b, "SELECT GRVNO, DOCTOTALINCL FROM STKGRVHEAD ORDER BY GRVNO");
    s << rows(*b, "SELECT StockCode, WH, OnHand FROM STKBalance ORDER BY StockCode, WH");
    return s;
}

struct Failed {
    const char* name;
    qint64 recId;
    const char* txTp;
    const char* status;  // the first run's outcome, head office lacking the row's data
};

const Failed kFailed[] = {{"PriceOfTheTea", 5, "STKSP", "2"},
                          {"CashSale", 11, "POSCSH", "5"},
                          {"Payment", 12, "DEBPMT", "5"},
                          {"GoodsReceivedNote", 13, "STKGRV", "3"},
                          {"CashSaleAgain", 36, "POSCSH", "5"}};

}  // namespace

TEST(DemoRetry, RetriedRowsLeaveTheBranchAsACleanRunOnceTheRowsAfterThemRunAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clean = dir.path() + QStringLiteral("/clean");
    const QString retry = dir.path() + QStringLiteral("/retry");
    ASSERT_EQ(runTool({QStringLiteral("make"), clean}).code, 0);
    ASSERT_EQ(runTool({QStringLiteral("make"), retry}).code, 0);
    ASSERT_NO_FATAL_FAILURE(workOff(clean));

    // Head office lacks the tea's price, the two documents and the note.
    const QStringList hidden = {
        "STKPrice WHERE StockCode = 'DEMO1'",
        "DOCHeader WHERE DocNo IN ('INV1001', 'PMT2001')",
        "STKGRVHEAD WHERE GRVNO = 'GRV1001'",
    };
    {
        const auto hq = open(retry, "VORHQ");
        for (int i = 0; i < hidden.size(); ++i) {
            hq->execute(
                QStringLiteral("CREATE TABLE Hidden%1 AS SELECT * FROM %2").arg(i).arg(hidden[i]));
            hq->execute(QStringLiteral("DELETE FROM ") + hidden[i]);
        }
    }
    ASSERT_NO_FATAL_FAILURE(workOff(retry));
    QStringList ids;
    {
        const auto hq = open(retry, "VORHQ");
        for (const Failed& f : kFailed) {
            SCOPED_TRACE(f.name);
            EXPECT_EQ(rows(*hq, QStringLiteral("SELECT TxTp, Status FROM SvrTrig WHERE RecID = %1")
                                    .arg(f.recId)),
                      QStringList{QStringLiteral("%1|%2").arg(QLatin1String(f.txTp),
                                                              QLatin1String(f.status))});
            ids << QString::number(f.recId);
        }
        // Mended, and set waiting again.
        for (int i = 0; i < hidden.size(); ++i) {
            const QString table = hidden[i].section(u' ', 0, 0);
            hq->execute(QStringLiteral("INSERT INTO %1 SELECT * FROM Hidden%2").arg(table).arg(i));
            hq->execute(QStringLiteral("DROP TABLE Hidden%1").arg(i));
        }
        hq->execute(QStringLiteral("UPDATE SvrTrig SET Status = '0' WHERE RecID IN (%1)")
                        .arg(ids.join(u',')));
    }
    ASSERT_NO_FATAL_FAILURE(workOff(retry));
    {
        const auto hq = open(retry, "VORHQ");
        EXPECT_TRUE(rows(*hq, QStringLiteral("SELECT RecID FROM SvrTrig WHERE RecID IN (%1) AND "
                                             "Status <> '9'")
                                  .arg(ids.join(u',')))
                        .isEmpty());
        // The rows that derive from them queued again, as head office queues new work: the combo
        // and a posting of the account, whose recalculation follows the retried upload.
        hq->execute(
            "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, Account, DocNo, CreateDate, "
            "CreateTime, CreateUser) VALUES ('0', '01', '002', 'STKCXA', '', '5', '2026/12/15', "
            "'09:00:00', 'HQ'), ('0', '01', '002', 'DEBPMR', 'ACC001', 'RVS2001', '2026/12/15', "
            "'09:00:00', 'HQ')");
    }
    ASSERT_NO_FATAL_FAILURE(workOff(retry));
    EXPECT_EQ(branchState(retry), branchState(clean));
}
