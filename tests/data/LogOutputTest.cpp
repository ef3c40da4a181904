#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

#include "data/LogOutput.h"
#include "data/TriggerContract.h"
#include "platform/host/Clock.h"

namespace {

// A stream that counts the write calls that reach it, as a pipe to a service log would see them.
struct Counted {
    QByteArray written;
    int writes = 0;
};

ssize_t countedWrite(void* cookie, const char* buf, size_t size) {
    auto* c = static_cast<Counted*>(cookie);
    ++c->writes;
    c->written.append(buf, qsizetype(size));
    return ssize_t(size);
}

FILE* countedStream(Counted& c) {
    cookie_io_functions_t io{nullptr, &countedWrite, nullptr, nullptr};
    FILE* f = fopencookie(&c, "w", io);
    if (f) std::setvbuf(f, nullptr, _IONBF, 0);  // every write of the log reaches the count
    return f;
}

TEST(LogOutput, LinesGoOutInBatchesAtTheLatestAfterTheInterval) {
    Counted c;
    FILE* f = countedStream(c);
    ASSERT_NE(f, nullptr);
    LogOutput::setStream(f);
    for (int i = 0; i < 500; ++i)
        LogOutput::append(QStringLiteral("[12/16-10:00:00] line %1\n").arg(i));
    QElapsedTimer t;
    t.start();
    while (c.written.count('\n') < 500 && t.elapsed() < 5000) QThread::msleep(10);
    EXPECT_EQ(c.written.count('\n'), 500);  // written without a flush of the caller's
    EXPECT_LE(c.writes, 5);                 // not one write a line
    EXPECT_TRUE(c.written.endsWith("] line 499\n"));

    // A flush writes at once (the end of a tick); stopping writes what is left.
    LogOutput::append(QStringLiteral("tick end\n"));
    LogOutput::flush();
    EXPECT_TRUE(c.written.endsWith("tick end\n"));
    LogOutput::append(QStringLiteral("last\n"));
    LogOutput::setStream(nullptr);
    EXPECT_TRUE(c.written.endsWith("last\n"));
    EXPECT_FALSE(LogOutput::active());
    std::fclose(f);
}

// Standard output says each thing once: the ticks' lines as a journal shows them, without their
// time prefix. Tick i runs at 10:00:00 plus 2i seconds. "#n" is no line: the trigger row with
// RecID n is in hand from there on.
struct RepeatCase {
    const char* name;
    QList<QStringList> ticks;  // the lines of each tick
    QStringList out;           // what the journal shows, the output stopped after the last tick
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class Repeats : public ::testing::TestWithParam<RepeatCase> {};

// Runs the ticks through the journal, the first at `at` and one every 2 seconds, and sets
// `printed` to what it printed. "#n" is no line: the trigger row with RecID n is in hand from
// there on.
void runTicks(QDateTime at, const QList<QStringList>& ticks, QString& printed) {
    Counted counted;
    FILE* f = countedStream(counted);
    ASSERT_NE(f, nullptr);
    LogOutput::setStream(f);
    for (const QStringList& tick : ticks) {
        host::setFixedNow(at);
        for (const QString& text : tick) {
            if (text.startsWith(u'#'))
                SysVoz::triggerRow().sTrigRecID = text.mid(1).toLongLong();
            else
                LogOutput::line(LogOutput::prefix(at), text);
        }
        LogOutput::endOfTick();
        at = at.addSecs(2);
    }
    LogOutput::setStream(nullptr);
    std::fclose(f);
    host::clearFixedNow();
    SysVoz::triggerRow() = {};
    printed = QString::fromLocal8Bit(counted.written);
}

TEST_P(Repeats, PrintOnceThenOnceMoreWithTheirCountAndSpan) {
    const RepeatCase& c = GetParam();
    QString printed;
    ASSERT_NO_FATAL_FAILURE(
        runTicks(QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0)), c.ticks, printed));
    QStringList out = printed.split(u'\n');
    ASSERT_EQ(out.takeLast(), QString());
    // Each line has its time prefix, a further part of a message blanks of the same width.
    static const QRegularExpression head(QStringLiteral("^\\[12/16-10:0\\d:\\d\\d\\] "));
    for (QString& line : out) {
        ASSERT_TRUE(head.match(line).hasMatch() || line.startsWith(QString(17, u' ')))
            << line.toStdString();
        line.remove(0, 17);
    }
    EXPECT_EQ(out.join(u'\n').toStdString(), c.out.join(u'\n').toStdString());
}

QList<QStringList> times(int n, const QStringList& tick) {
    QList<QStringList> ticks;
    for (int i = 0; i < n; ++i) ticks << tick;
    return ticks;
}

const QString kConnect = QStringLiteral("Connecting to HQ: [db] VORHQ...");
const QString kEmpty = QStringLiteral("NO RECORDS TO PROCESS..");
const QString kRefused = QStringLiteral("SQL Error Writing to REMOTE SVRTRIG TABLE : locked");
const QString kDone = QStringLiteral("[STKMS] - Transaction Successful");
const QString kApplied =
    QStringLiteral("[STKMS] - already applied at the branch : Transaction Successful");
const QString kClosing = QStringLiteral("Disconnecting from : VORBranch and VORHQ");

// A tick's rows, their RecIDs given: "Processing : i/n - [STKMS]" and the outcome each, the
// write-back's error if any, then the lines after the rows.
QStringList rows(const QList<int>& ids, const QString& outcome = kDone,
                 const QString& writeBack = {}) {
    QStringList tick;
    for (int i = 0; i < ids.size(); ++i)
        tick << QStringLiteral("#%1").arg(ids[i])
             << QStringLiteral("Processing : %1/%2 - [STKMS]").arg(i + 1).arg(ids.size())
             << outcome;
    if (!writeBack.isEmpty()) tick << writeBack;
    return tick << QStringLiteral("%1 Records Processed...").arg(ids.size()) << kClosing;
}

const RepeatCase kRepeatCases[] = {
    {"IdleTicks",
     times(30, {kConnect, QStringLiteral(" "), kEmpty, QString()}),
     {kConnect, kEmpty, kConnect + " (repeated 30 times, 10:00:00-10:00:58)",
      kEmpty + " (repeated 30 times, 10:00:00-10:00:58)"}},
    {"AnOutageThatEnds",
     times(5, {kConnect, QStringLiteral("Connect_HQ_Vorelan - Failed")}) +
         times(2, {kConnect, QStringLiteral("Connected to : [db] VORHQ..."), kEmpty}),
     {kConnect, "Connect_HQ_Vorelan - Failed", "Connected to : [db] VORHQ...", kEmpty,
      "Connect_HQ_Vorelan - Failed (repeated 5 times, 10:00:00-10:00:08)",
      kConnect + " (repeated 7 times, 10:00:00-10:00:12)",
      "Connected to : [db] VORHQ... (repeated 2 times, 10:00:10-10:00:12)",
      kEmpty + " (repeated 2 times, 10:00:10-10:00:12)"}},
    // Count lines come when their runs end, in the order the runs' last lines came.
    {"RunsThatEndTogether",
     {{"a", "b", "c"}, {"c", "b", "a"}, {"b"}, {}},
     {"a", "b", "c", "c (repeated 2 times, 10:00:00-10:00:02)",
      "a (repeated 2 times, 10:00:00-10:00:02)", "b (repeated 3 times, 10:00:00-10:00:04)"}},
    {"ALineRepeatedWithinOneTick",
     {{kRefused, "Processing : StockCode - A", kRefused, "Processing : StockCode - B", kRefused},
      {kEmpty}},
     {kRefused, "Processing : StockCode - A", "Processing : StockCode - B", kEmpty,
      kRefused + " (repeated 3 times, 10:00:00-10:00:00)"}},
    {"LinesThatDiffer",
     {{"Records Found to Process : 3"}, {"Records Found to Process : 4"}},
     {"Records Found to Process : 3", "Records Found to Process : 4"}},
    {"AMessageOfSeveralParts",
     times(2, {"SQL Error reading SVRTRIG on [db] VORHQ\r\nno such table"}),
     {"SQL Error reading SVRTRIG on [db] VORHQ", "no such table",
      "SQL Error reading SVRTRIG on [db] VORHQ",
      "no such table (repeated 2 times, 10:00:00-10:00:02)"}},
    // Every row's lines print, whatever the rows before it said.
    {"ABusyTickOfOneCode",
     {rows({7, 8, 9})},
     {"Processing : 1/3 - [STKMS]", kDone, "Processing : 2/3 - [STKMS]", kDone,
      "Processing : 3/3 - [STKMS]", kDone, "3 Records Processed...", kClosing}},
    {"ABacklogOfReads",
     {rows({7, 8}), rows({9, 10})},
     {"Processing : 1/2 - [STKMS]", kDone, "Processing : 2/2 - [STKMS]", kDone,
      "2 Records Processed...", kClosing, "Processing : 1/2 - [STKMS]", kDone,
      "Processing : 2/2 - [STKMS]", kDone,
      "2 Records Processed... (repeated 2 times, 10:00:00-10:00:02)",
      kClosing + " (repeated 2 times, 10:00:00-10:00:02)"}},
    {"ARowHandledAgainInItsTick",
     {{"#7", "Processing : 1/1 - [STKMS]", kDone, "Processing : 1/1 - [STKMS]", kDone}},
     {"Processing : 1/1 - [STKMS]", kDone, "Processing : 1/1 - [STKMS]", kDone}},
    // The same rows read again tick after tick (their outcomes refused): what they say again is
    // only counted.
    {"RowsReadAgain",
     {rows({7, 8}, kDone, kRefused),
      rows({7, 8}, kApplied, kRefused),
      rows({7, 8}, kApplied, kRefused),
      rows({7, 8}, kApplied),
      {kEmpty}},
     {"Processing : 1/2 - [STKMS]", kDone, "Processing : 2/2 - [STKMS]", kDone, kRefused,
      "2 Records Processed...", kClosing, kApplied, kApplied,
      kRefused + " (repeated 3 times, 10:00:00-10:00:04)", kEmpty,
      "Processing : 1/2 - [STKMS] (repeated 4 times, 10:00:00-10:00:06)",
      kApplied + " (repeated 3 times, 10:00:02-10:00:06)",
      "Processing : 2/2 - [STKMS] (repeated 4 times, 10:00:00-10:00:06)",
      kApplied + " (repeated 3 times, 10:00:02-10:00:06)",
      "2 Records Processed... (repeated 4 times, 10:00:00-10:00:06)",
      kClosing + " (repeated 4 times, 10:00:00-10:00:06)"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Repeats, ::testing::ValuesIn(kRepeatCases),
                         [](const ::testing::TestParamInfo<RepeatCase>& i) {
                             return std::string(i.param.name);
                         });

// An outage over midnight: its count's span says the dates, as its lines' time prefixes do.
TEST(LogOutput, ASpanBeyondTheDayOfItsCountSaysTheDates) {
    QString printed;
    ASSERT_NO_FATAL_FAILURE(runTicks(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 58)),
                                     {{kConnect}, {kConnect}, {kConnect}, {kEmpty}}, printed));
    EXPECT_EQ(printed.toStdString(),
              "[12/16-23:59:58] Connecting to HQ: [db] VORHQ...\n"
              "[12/17-00:00:04] NO RECORDS TO PROCESS..\n"
              "[12/17-00:00:04] Connecting to HQ: [db] VORHQ... (repeated 3 times, "
              "12/16 23:59:58-12/17 00:00:02)\n");
}

// Idle ticks every 2 seconds: a note every five minutes of them, counted from the first idle
// tick; a tick that did work starts the count again.
TEST(LogOutput, AnIdleServerSaysSoEveryFewMinutes) {
    QDateTime at(QDate(2026, 12, 16), QTime(9, 0, 0));
    const auto idle = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            host::setFixedNow(at);
            LogOutput::idleTick();
            at = at.addSecs(2);
        }
    };
    // An earlier run in this process, stopped while idle: its spell is not this run's.
    idle(3);
    at = QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0));
    Counted counted;
    FILE* f = countedStream(counted);
    ASSERT_NE(f, nullptr);
    LogOutput::setStream(f);
    idle(400);
    LogOutput::busyTick();
    idle(100);
    LogOutput::setStream(nullptr);
    std::fclose(f);
    host::clearFixedNow();
    EXPECT_EQ(QString::fromLocal8Bit(counted.written).toStdString(),
              "[12/16-10:05:00] idle, 151 ticks, queue empty\n"
              "[12/16-10:10:00] idle, 301 ticks, queue empty\n");
}

}  // namespace
