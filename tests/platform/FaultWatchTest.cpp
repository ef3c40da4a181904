#include <gtest/gtest.h>

#include "platform/db/DbError.h"

using namespace db;

namespace {

void raiseCaught(const char* text, bool connection) {
    try {
        throw EDatabaseError(QString::fromLatin1(text), {}, 0, connection);
    } catch (const EDatabaseError&) {
    }
}

TEST(FaultWatch, SeesAConnectionFaultTheWorkCaughtItself) {
    const FaultWatch watch;
    raiseCaught("database is locked", true);
    EXPECT_TRUE(watch.seen());
    EXPECT_EQ(watch.fault().toStdString(), "database is locked");
}

TEST(FaultWatch, AFailureOfTheDataIsNoConnectionFault) {
    const FaultWatch watch;
    raiseCaught("String or binary data would be truncated", false);
    EXPECT_FALSE(watch.seen());
    EXPECT_TRUE(watch.fault().isEmpty());
}

TEST(FaultWatch, NestedWatchesBothSeeTheFaultAndOnlyWhileTheyLive) {
    const FaultWatch outer;
    {
        const FaultWatch inner;
        raiseCaught("link lost", true);
        EXPECT_TRUE(inner.seen());
    }
    EXPECT_TRUE(outer.seen());
    const FaultWatch later;
    raiseCaught("a refused value", false);
    EXPECT_FALSE(later.seen());
    EXPECT_EQ(outer.fault().toStdString(), "link lost");
}

TEST(FaultWatch, AFaultBeforeTheWatchStartedIsNotSeen) {
    raiseCaught("busy", true);
    const FaultWatch watch;
    EXPECT_FALSE(watch.seen());
}

}  // namespace
