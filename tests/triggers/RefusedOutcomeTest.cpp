#include <gtest/gtest.h>

#include <QMap>

#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "support/TestSite.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

namespace {

// A queue whose first rows head office refuses to mark done (a permission refusal of the
// UPDATE, not a connection fault), the plain fallback outcome too.
class RefusedOutcome : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every log line of the test, also those the log dropped at 2000 lines.
        setLogSink([this](const QString& lines, bool) { seen << lines.split(u'\n'); });
        SysControl::sc_ClearHandlers();
        SysControl::sc_SetHandler("stkms_Process", [this] {
            ++runs[sTrigStockCode];
            return true;
        });
    }
    void TearDown() override {
        setLogSink({});
        SysControl::sc_ResetHandlers();
    }

    QList<qint64> queue(int rows) {
        QList<qint64> ids;
        for (int i = 0; i < rows; ++i)
            ids << site.addTrigger("STKMS", {{"StockCode", QStringLiteral("S%1").arg(i)}});
        return ids;
    }
    void refuseUpTo(qint64 recId) {
        site.exec(Role::HQ,
                  QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE OF Status ON SvrTrig WHEN "
                                 "OLD.RecID <= %1 BEGIN SELECT RAISE(ABORT, 'The UPDATE "
                                 "permission was denied on the object SvrTrig'); END")
                      .arg(recId));
    }
    int waiting(const QList<qint64>& ids) {
        int n = 0;
        for (qint64 id : ids) n += site.triggerStatus(id) == "0";
        return n;
    }
    QString retries(qint64 id) {
        return site.scalar(Role::HQ,
                           QStringLiteral("SELECT RetryCnt FROM SvrTrig WHERE RecID = %1").arg(id));
    }
    int logged(const QString& text) {
        sg_FlushLog();
        return int(seen.filter(text).size());
    }
    void at(int seconds) { site.setNow(start.addSecs(seconds)); }

    TestSite site;
    QStringList seen;
    QMap<QString, int> runs;
    const QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0));
};

TEST_F(RefusedOutcome, RowsThatCannotBeWrittenBackWaitAGrowingPauseAndTheRowsBehindMove) {
    const QList<qint64> ids = queue(250);
    const QList<qint64> refused = ids.mid(0, 200), behind = ids.mid(200);
    refuseUpTo(refused.last());
    const QString parkedLine = QStringLiteral(
                                   "RecID %1 [STKMS] : its outcome could not be "
                                   "written back; the row stays waiting")
                                   .arg(refused.first());
    at(0);
    site.runQueue();  // reads the first 200: every outcome refused
    EXPECT_EQ(waiting(refused), 200);
    EXPECT_EQ(retries(refused.first()), "1");
    EXPECT_EQ(retries(refused.last()), "1");
    EXPECT_EQ(retries(behind.first()), "0");
    EXPECT_EQ(logged(parkedLine), 1);

    site.runQueue();  // the refused rows wait their pause: the 50 behind them are read
    EXPECT_EQ(waiting(behind), 0);
    EXPECT_EQ(site.triggerStatus(behind.last()), "9");
    EXPECT_EQ(runs.value("S0"), 1);
    EXPECT_EQ(retries(refused.first()), "1");

    // A pause of 1 minute, then 2, then 4: the rows are read again when each ends.
    struct Step {
        int second;
        const char* retries;  // after the tick at that second
    };
    const Step steps[] = {{59, "1"}, {61, "2"}, {61 + 119, "2"}, {61 + 121, "3"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.second);
        at(s.second);
        site.runQueue();
        EXPECT_EQ(retries(refused.first()), s.retries);
        EXPECT_EQ(waiting(refused), 200);
    }
    EXPECT_EQ(logged(parkedLine), 1);  // logged once, however often it is refused
    EXPECT_EQ(ErrorList.filter("Outcomes refused at head office").size(), 1);

    // Head office takes the outcomes again: after the pause every row is done.
    site.exec(Role::HQ, "DROP TRIGGER Refuse");
    at(61 + 121 + 239);
    site.runQueue();
    EXPECT_EQ(waiting(refused), 200);
    at(61 + 121 + 241);
    site.runQueue();
    EXPECT_EQ(waiting(ids), 0);
    EXPECT_EQ(site.triggerStatus(refused.first()), "9");
}

// The pause doubles up to 10 minutes and stays there.
TEST_F(RefusedOutcome, ThePauseGrowsToTenMinutesAtMost) {
    const QList<qint64> ids = queue(1);
    refuseUpTo(ids.first());
    int now = 0, tries = 0;
    for (int pause : {1, 2, 4, 8, 10, 10}) {
        SCOPED_TRACE(pause);
        at(now);
        site.runQueue();
        ++tries;
        EXPECT_EQ(retries(ids.first()), QString::number(tries));
        at(now + pause * 60 - 1);
        site.runQueue();
        EXPECT_EQ(retries(ids.first()), QString::number(tries)) << "read inside its pause";
        now += pause * 60;
    }
}

// The tick's closing line counts the rows it handled, not the rows it read.
TEST_F(RefusedOutcome, TheClosingLineCountsWhatTheTickHandled) {
    struct Case {
        const char* name;
        int rows;
        int stopAfter;      // Stop pressed while this row is in hand; 0: never
        bool faultOnFirst;  // the branch is locked by another writer while the first row runs
        const char* closing;
    };
    const Case cases[] = {
        {"all", 3, 0, false, "] 3 Records Processed..."},
        {"stopped after the second", 5, 2, false, "] 2 Records Processed..."},
        {"a connection fault on the first", 4, 0, true, "] 0 Records Processed..."},
    };
    // The other writer waits for the branch no longer than the server's neighbours do.
    site.conn(Role::Branch).setBusyTimeout(200);
    site.conn(Role::Branch).connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.exec(Role::HQ, "DELETE FROM SvrTrig");
        int handled = 0;
        SysControl::sc_SetHandler("stkms_Process", [&] {
            ++handled;
            if (handled == c.stopAfter) SysControl::sc_RequestEndOfTick();
            if (!c.faultOnFirst || handled > 1) return true;
            site.conn(Role::Branch).startTransaction();
            sg_AddSQL(
                "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) "
                "VALUES ('01', '002', 'TST', '1', 'x')",
                "NEW");
            return sg_ExecSQL(1);
        });
        queue(c.rows);
        site.runQueue();
        if (c.faultOnFirst) site.conn(Role::Branch).rollback();
        SysControl::sc_ClearEndOfTick();
        const QStringList closing = logLines().filter("Records Processed...");
        ASSERT_FALSE(closing.isEmpty());
        EXPECT_TRUE(closing.last().endsWith(QString::fromLatin1(c.closing)))
            << closing.last().toStdString();
    }
}

}  // namespace
