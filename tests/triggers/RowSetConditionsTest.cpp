#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <QVector>
#include <ostream>
#include <string>

#include "data/SysVoz.h"
#include "support/TestSite.h"
#include "triggers/DispatchShared.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

namespace {

// The conditions the queue read and the write-back build from a set of rows: the rows parked
// after a refused outcome (and those whose pause is over), the rows the branch's record holds
// as applied, and the rows whose outcome head office refuses. Each case holds runs, gaps and
// the rows beside them among eight waiting rows; every other row must go its own way.
struct RowSet {
    const char* name;
    QSet<int> parked = {};     // their pause still runs: not read
    QSet<int> pauseOver = {};  // parked, the pause over: read again
    QSet<int> applied = {};    // the record holds them done: outcome written, not run again
    QSet<int> refused = {};    // head office refuses their outcome: they stay waiting
};
void PrintTo(const RowSet& c, std::ostream* os) { *os << c.name; }
std::string rowSetName(const ::testing::TestParamInfo<RowSet>& i) { return i.param.name; }

constexpr int kRows = 8;

class RowSetConditions : public ::testing::TestWithParam<RowSet> {
  protected:
    void SetUp() override {
        SysControl::sc_ClearHandlers();
        SysControl::sc_SetHandler("stkms_Process", [this] {
            ++runs[sTrigStockCode.mid(1).toInt()];
            return true;
        });
        site.setNow(now);
        for (int i = 1; i <= kRows; ++i)
            ids[i] = site.addTrigger("STKMS", {{"StockCode", QStringLiteral("S%1").arg(i)}});
    }
    void TearDown() override { SysControl::sc_ResetHandlers(); }

    void park(int i, int minutesLeft) {
        SysControl::Parked& p = SysControl::g_queue.parked[ids[i]];
        p.refusals = 1;
        p.until = now.addSecs(minutesLeft * 60);
    }
    void recordApplied(int i) {
        const QString created = site.scalar(
            Role::HQ,
            QStringLiteral("SELECT CreateDate || '|' || CreateTime FROM SvrTrig WHERE RecID = %1")
                .arg(ids[i]));
        site.insertRow(Role::Branch, "SvrTrigApplied",
                       {{"RecID", QString::number(ids[i])},
                        {"TxTp", "STKMS"},
                        {"CreateDate", created.section(u'|', 0, 0)},
                        {"CreateTime", created.section(u'|', 1, 1)},
                        {"Status", "9"},
                        {"ReturnMsg", "done before"},
                        {"AppliedDate", "2026/12/15"},
                        {"AppliedTime", "10:00:00"}});
    }
    void refuseOutcomes(const QSet<int>& rows) {
        if (rows.isEmpty()) return;
        QStringList list;
        for (int i : rows) list << QString::number(ids[i]);
        site.exec(Role::HQ, QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE OF Status ON "
                                           "SvrTrig WHEN OLD.RecID IN (%1) BEGIN SELECT "
                                           "RAISE(ABORT, 'The UPDATE permission was denied'); END")
                                .arg(list.join(u',')));
    }
    QString record(int i) {
        return site.scalar(Role::Branch,
                           QStringLiteral("SELECT Status || '|' || ifnull(WrittenBack, '') FROM "
                                          "SvrTrigApplied WHERE RecID = %1")
                               .arg(ids[i]));
    }

    TestSite site;
    const QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0));
    QMap<int, qint64> ids;
    QMap<int, int> runs;
};

TEST_P(RowSetConditions, EachRowGoesItsOwnWay) {
    const RowSet& c = GetParam();
    for (int i : c.parked) park(i, 5);
    for (int i : c.pauseOver) park(i, -1);
    for (int i : c.applied) recordApplied(i);
    refuseOutcomes(c.refused);
    site.runQueue();

    for (int i = 1; i <= kRows; ++i) {
        SCOPED_TRACE(QStringLiteral("row %1").arg(i).toStdString());
        const bool read = !c.parked.contains(i);
        const bool ran = read && !c.applied.contains(i);
        const bool written = read && !c.refused.contains(i);
        EXPECT_EQ(runs.value(i), ran ? 1 : 0);
        EXPECT_EQ(site.triggerStatus(ids[i]), written ? "9" : "0");
        if (written && c.applied.contains(i)) {
            EXPECT_EQ(site.triggerMessage(ids[i]), "done before");
        }
        // The record of a row read is marked once its outcome is written back, and only then.
        EXPECT_EQ(record(i), !read ? "" : written ? "9|Y" : "9|");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowSetConditions,
    ::testing::Values(RowSet{"NoneSetApart"}, RowSet{"OneRowParked", {4}},
                      RowSet{"ARunParked", {3, 4, 5}}, RowSet{"TwoRunsAndAGapParked", {2, 3, 5, 6}},
                      RowSet{"FirstAndLastParked", {1, kRows}},
                      RowSet{"APauseOverSplitsARun", {3, 5}, {4}},
                      RowSet{"PausesOverBesideARun", {4, 5}, {3, 6}},
                      RowSet{"AppliedWithGaps", {}, {}, {2, 4, 5, 7}},
                      RowSet{"AppliedBesideParked", {4}, {}, {3, 5}},
                      RowSet{"OneOutcomeRefused", {}, {}, {}, {4}},
                      RowSet{"RefusedWithGaps", {}, {}, {}, {2, 3, 5, 7}},
                      RowSet{"RefusedBesideApplied", {}, {}, {3, 5}, {2, 4, 6}},
                      RowSet{"AllKinds", {2}, {3}, {4, 6}, {5, 7}}),
    rowSetName);

}  // namespace
