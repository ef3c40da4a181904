#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// Zeroes page `page` (from 1) of the database file at `path`, as a failing disk leaves it: the
// file keeps its size and its time of change. Written by another process, so that no descriptor
// of the file this process has open for its connections is opened and closed here (which would
// drop the engine's locks on it).
inline void zeroPage(const QString& path, qint64 page, qint64 pageSize) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    QProcess dd;
    dd.start(QStringLiteral("dd"),
             {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + path,
              QStringLiteral("bs=%1").arg(pageSize), QStringLiteral("seek=%1").arg(page - 1),
              QStringLiteral("count=1"), QStringLiteral("conv=notrunc,fsync")});
    ASSERT_TRUE(dd.waitForFinished(10000));
    ASSERT_EQ(dd.exitCode(), 0) << dd.readAllStandardError().toStdString();
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

}  // namespace testsupport
