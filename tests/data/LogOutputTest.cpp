#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

#include "data/LogOutput.h"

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

}  // namespace
