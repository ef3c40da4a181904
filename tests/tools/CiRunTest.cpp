/*
 * Runs the real .ci/run script against stubs in a temporary folder and checks which steps it
 * called and in what order. Each stub appends a line to one shared file, ran, which run() fills
 * and ran() reads back as a list. Lines only accumulate there, so a test that calls run() more
 * than once has to remove the file in between.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "SiteSchema.h"
#include "support/TestSite.h"

namespace {

// The checkout's .ci/run, run in a copy of the checkout whose scripts only say that they ran:
// the order of the steps is what a new machine depends on.
class CiRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QDir checkout(sitetools::schemaFolder() + QStringLiteral("/.."));
        // QFile creates no missing folders, so both must exist before the copy and the stubs.
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/.ci")));
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/scripts")));
        ASSERT_TRUE(QFile::copy(checkout.filePath(QStringLiteral(".ci/run")),
                                dir.path() + QStringLiteral("/.ci/run")));
        // A stand-in for every script the checkout has, each noting its name and whether
        // warnings are errors for it.
        for (const QFileInfo& f : QDir(checkout.filePath(QStringLiteral("scripts")))
                                      .entryInfoList(QDir::Files | QDir::Executable)) {
            // The names also feed the expected list, so a new executable check- script is expected
            // without an edit here.
            scripts << f.fileName();
            stub(f.fileName(), 0);
        }
    }
    // Truncates on opening, so a second call for the same name replaces its exit code.
    void stub(const QString& name, int exitCode) {
        QFile s(dir.path() + QStringLiteral("/scripts/") + name);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly | QIODevice::Truncate));
        s.write(QStringLiteral("#!/usr/bin/env bash\n"
                               "echo \"%1 ${BRANCH_WERROR:-OFF}\" >> \"$(dirname \"$0\")/../ran\"\n"
                               "exit %2\n")
                    .arg(name)
                    .arg(exitCode)
                    .toUtf8());
        s.close();
        // A newly created file has no execute bit, and a script called by its path needs one.
        s.setPermissions(s.permissions() | QFileDevice::ExeOwner);
    }
    // Gives -1 when bash does not start or is still running after 30 seconds.
    int run() {
        QProcess p;
        p.start(QStringLiteral("bash"), {dir.path() + QStringLiteral("/.ci/run")});
        if (!p.waitForFinished(30000)) return -1;
        return p.exitCode();
    }
    QStringList ran() {
        QFile f(dir.path() + QStringLiteral("/ran"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QStringList scripts;
};

TEST_F(CiRun, InstallsFirstThenRunsEveryCheckThenTheTests) {
    ASSERT_TRUE(scripts.contains(QStringLiteral("setup")));
    ASSERT_TRUE(scripts.contains(QStringLiteral("test")));
    EXPECT_EQ(run(), 0);
    const QStringList steps = ran();
    // Guards first(), last() and the slice below: of five steps, mid(1, 3) keeps the middle three.
    ASSERT_GE(steps.size(), 2);
    EXPECT_EQ(steps.first(), QStringLiteral("setup ON")) << steps.join(u'|').toStdString();
    EXPECT_EQ(steps.last(), QStringLiteral("test ON")) << steps.join(u'|').toStdString();
    // Between them each of the build's checks, once.
    QStringList checks = steps.mid(1, steps.size() - 2);
    // The checks may run in any order; a check run twice still shows as an extra entry.
    checks.sort();
    QStringList expected;
    for (const QString& s : scripts)
        if (s.startsWith(QStringLiteral("check-"))) expected << s + QStringLiteral(" ON");
    expected.sort();
    EXPECT_EQ(checks, expected);
}

TEST_F(CiRun, StopsAtTheFirstStepThatFails) {
    struct Case {
        const char* failing;
        QStringList steps;  // the steps run, the failing one last
    };
    const Case cases[] = {
        {"setup", {QStringLiteral("setup ON")}},
        {"check-includes", {QStringLiteral("setup ON"), QStringLiteral("check-includes ON")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        QFile::remove(dir.path() + QStringLiteral("/ran"));
        // Rewrites every stub, so setup, failing in the first case, succeeds again in the second.
        for (const QString& s : scripts) stub(s, s == QLatin1String(c.failing) ? 1 : 0);
        EXPECT_NE(run(), 0);
        EXPECT_EQ(ran(), c.steps);
    }
}

}  // namespace
