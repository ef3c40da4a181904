#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

#include "data/LogOutput.h"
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
// time prefix.
struct RepeatCase {
    const char* name;
    QList<QStringList> ticks;  // the lines of each tick
    QStringList out;           // what the journal shows, the output stopped after the last tick
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class Repeats : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(Repeats, PrintOnceThenOnceMoreWithTheirCount) {
    const RepeatCase& c = GetParam();
    const QDateTime at(QDate(2026, 12, 16), QTime(10, 0, 0));
    host::setFixedNow(at);
    Counted counted;
    FILE* f = countedStream(counted);
    ASSERT_NE(f, nullptr);
    LogOutput::setStream(f);
    for (const QStringList& tick : c.ticks) {
        for (const QString& text : tick) LogOutput::line(LogOutput::prefix(at), text);
        LogOutput::endOfTick();
    }
    LogOutput::setStream(nullptr);
    std::fclose(f);
    host::clearFixedNow();
    QStringList out = QString::fromLocal8Bit(counted.written).split(u'\n');
    ASSERT_EQ(out.takeLast(), QString());
    // Each line has its time prefix, a further part of a message blanks of the same width.
    for (QString& line : out) {
        ASSERT_TRUE(line.startsWith(QStringLiteral("[12/16-10:00:00] ")) ||
                    line.startsWith(QString(17, u' ')))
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

const RepeatCase kRepeatCases[] = {
    {"IdleTicks",
     times(30, {kConnect, QStringLiteral(" "), kEmpty, QString()}),
     {kConnect, kEmpty, kConnect + " (repeated 30 times)", kEmpty + " (repeated 30 times)"}},
    {"AnOutageThatEnds",
     times(5, {kConnect, QStringLiteral("Connect_HQ_Vorelan - Failed")}) +
         times(2, {kConnect, QStringLiteral("Connected to : [db] VORHQ..."), kEmpty}),
     {kConnect, "Connect_HQ_Vorelan - Failed", "Connected to : [db] VORHQ...", kEmpty,
      "Connect_HQ_Vorelan - Failed (repeated 5 times)", kConnect + " (repeated 7 times)",
      "Connected to : [db] VORHQ... (repeated 2 times)", kEmpty + " (repeated 2 times)"}},
    {"ALineRepeatedWithinOneTick",
     {{kRefused, "Processing : StockCode - A", kRefused, "Processing : StockCode - B", kRefused},
      {kEmpty}},
     {kRefused, "Processing : StockCode - A", "Processing : StockCode - B", kEmpty,
      kRefused + " (repeated 3 times)"}},
    {"LinesThatDiffer",
     {{"Records Found to Process : 3"}, {"Records Found to Process : 4"}},
     {"Records Found to Process : 3", "Records Found to Process : 4"}},
    {"AMessageOfSeveralParts",
     times(2, {"SQL Error reading SVRTRIG on [db] VORHQ\r\nno such table"}),
     {"SQL Error reading SVRTRIG on [db] VORHQ", "no such table",
      "SQL Error reading SVRTRIG on [db] VORHQ", "no such table (repeated 2 times)"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Repeats, ::testing::ValuesIn(kRepeatCases),
                         [](const ::testing::TestParamInfo<RepeatCase>& i) {
                             return std::string(i.param.name);
                         });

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
