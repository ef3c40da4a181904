// The template databases of a build of the test program stay while any of its test processes
// runs: a rebuild during a run removes only those that no process holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/TestSite.h"

using testsupport::holdTemplates;
using testsupport::removeUnheldTemplates;

TEST(TestDatabases, ABuildsTemplatesGoOnlyOnceNoProcessHoldsThem) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString prefix = QStringLiteral("branch_tests-");
    const auto folder = [&](const char* digest) {
        return base.path() + u'/' + prefix + QLatin1String(digest);
    };
    for (const char* digest : {"earlier", "held", "current"})
        ASSERT_TRUE(QDir().mkpath(folder(digest) + QStringLiteral("/db")));
    // Another process of an earlier build, still running, holds its templates.
    const int held = holdTemplates(folder("held"));
    ASSERT_GE(held, 0);
    removeUnheldTemplates(base.path(), prefix, folder("current"));
    EXPECT_FALSE(QFileInfo(folder("earlier")).exists());
    EXPECT_TRUE(QFileInfo(folder("held") + QStringLiteral("/db")).isDir());
    EXPECT_TRUE(QFileInfo(folder("current") + QStringLiteral("/db")).isDir());
    // Once that process has ended they go too.
    ::close(held);
    removeUnheldTemplates(base.path(), prefix, folder("current"));
    EXPECT_FALSE(QFileInfo(folder("held")).exists());
    EXPECT_FALSE(QFileInfo(folder("held") + QStringLiteral(".users")).exists());
    EXPECT_TRUE(QFileInfo(folder("current")).isDir());
}
