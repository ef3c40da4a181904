// Another program writing over the branch file while the server holds it open (a backup copied
// onto it: `cp` keeps the file's identity) stops every further write through the server's
// connections, and none of the log of the content written over goes into the copy; the server's
// own checkpoints and another program's commits and checkpoints (a till's) stop nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"
#include "support/SqliteFile.h"

namespace {

enum class Writer { Server, OtherProgram, CopyOver };
struct WatchCase {
    const char* name;
    Writer writer;  // who writes the file after the copy of it was taken
};
void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }

class FileWrittenOver : public ::testing::TestWithParam<WatchCase> {
  protected:
    QString file() const { return dir.path() + QStringLiteral("/data/branch.db"); }
    qint64 rows(db::DbConnection& c) {
        return c.select(QStringLiteral("SELECT COUNT(*) FROM Items")).rows.at(0).at(0).integer;
    }
    // `n` rows of a page each, one commit a row: the log passes its checkpoint size.
    static void addRows(db::DbConnection& c, int n) {
        for (int i = 0; i < n; ++i)
            c.execute(QStringLiteral("INSERT INTO Items (Body) VALUES (randomblob(3000))"));
    }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_P(FileWrittenOver, OnlyAnotherProgramsWriteStopsTheWrites) {
    const WatchCase& c = GetParam();
    ASSERT_TRUE(testsupport::makeSqliteFile(dir.path(), QStringLiteral("branch")));
    auto server = testsupport::openSqliteFile(dir.path(), QStringLiteral("branch"));
    server->execute(QStringLiteral("CREATE TABLE Items (RecID INTEGER PRIMARY KEY, Body BLOB)"));
    addRows(*server, 10);
    server->select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QByteArray copy = bytes(file());
    const qint64 sizeBefore = QFileInfo(file()).size();
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &before), 0);

    switch (c.writer) {
        case Writer::Server:
            addRows(*server, 1500);
            break;
        case Writer::OtherProgram: {
            const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
            if (shell.isEmpty()) GTEST_SKIP() << "the sqlite3 shell is not installed";
            QString script = QStringLiteral("PRAGMA wal_autocheckpoint=5;\n");
            for (int i = 0; i < 60; ++i)
                script += QStringLiteral("INSERT INTO Items (Body) VALUES (randomblob(3000));\n");
            QProcess till;
            till.start(shell, {file()});
            ASSERT_TRUE(till.waitForStarted(10000));
            till.write(script.toUtf8());
            till.closeWriteChannel();
            ASSERT_TRUE(till.waitForFinished(30000));
            ASSERT_EQ(till.exitCode(), 0) << till.readAllStandardError().toStdString();
            break;
        }
        case Writer::CopyOver: {
            addRows(*server, 1500);
            // As `cp` does: the file opened in place, emptied and written again.
            QFile f(file());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(copy), copy.size());
            f.close();
            break;
        }
    }
    // The file itself was written: by checkpoints, or by the copy.
    ASSERT_NE(QFileInfo(file()).size(), c.writer == Writer::CopyOver ? 0 : sizeBefore);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);

    if (c.writer != Writer::CopyOver) {
        addRows(*server, 1);
        EXPECT_EQ(rows(*server), c.writer == Writer::Server ? 1511 : 71);
        server->disconnect();
        server = testsupport::openSqliteFile(dir.path(), QStringLiteral("branch"));
        EXPECT_EQ(server->select(QStringLiteral("PRAGMA integrity_check")).rows.at(0).at(0).text,
                  "ok");
        return;
    }
    try {
        addRows(*server, 1);
        ADD_FAILURE() << "written to the file written over";
    } catch (const db::EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("The branch database file %1 was written over while the server ran (")
                .arg(file())))
            << e.message().toStdString();
        // The operator's: whether committed rows are lost only an operator can tell.
        EXPECT_EQ(e.fault(), db::Fault::Damaged);
    }
    EXPECT_THROW(server->startTransaction(), db::EDatabaseError);
    server->disconnect();
    // The file as the copy made it, its earlier content's log set aside, never read into it.
    EXPECT_EQ(QCryptographicHash::hash(bytes(file()), QCryptographicHash::Sha256),
              QCryptographicHash::hash(copy, QCryptographicHash::Sha256));
    EXPECT_FALSE(QFile::exists(file() + QStringLiteral("-wal")));
    const QStringList aside = QDir(dir.path() + QStringLiteral("/data"))
                                  .entryList({QStringLiteral("branch.db-wal.overwritten-*")});
    EXPECT_EQ(aside.size(), 1) << QDir(dir.path() + "/data").entryList().join(' ').toStdString();
    server = testsupport::openSqliteFile(dir.path(), QStringLiteral("branch"));
    EXPECT_EQ(server->select(QStringLiteral("PRAGMA integrity_check")).rows.at(0).at(0).text, "ok");
    EXPECT_EQ(rows(*server), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FileWrittenOver,
    ::testing::Values(WatchCase{"ServersOwnCheckpoints", Writer::Server},
                      WatchCase{"TillsCommitsAndCheckpoints", Writer::OtherProgram},
                      WatchCase{"BackupCopiedOverIt", Writer::CopyOver}),
    [](const ::testing::TestParamInfo<WatchCase>& i) { return std::string(i.param.name); });
