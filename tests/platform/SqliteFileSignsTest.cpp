// What another program does to the branch file under the server, and what the server makes of
// it in write-ahead-log mode: a touch (only the file's time) or a till's checkpoint caught part
// way lets it go on; an older copy put over the file right after a checkpoint (a till's or the
// server's own), or put over with its log and index, stops it before its next write with the copy
// intact; a header the engine refuses is a damaged file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <memory>

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteFileWatch.h"
#include "support/SqliteFile.h"

namespace {

enum class Change {
    Touched,                          // only its time moved
    TruncatedToItsSize,               // `truncate -s <its size>`
    TillCheckpointPartWay,            // a till's checkpoint caught between its mark and its end
    TillWritesBackBetweenItsCommits,  // the log begun again, written back, begun again
    CopyAfterTillsCheckpoint,
    CopyOfItsSizeAfterTillsCheckpoint,  // rows changed in place: the file's size kept
    CopyAfterTillsTruncatingCheckpoint,
    CopyAfterServersCheckpoint,
    CopyAfterTheLogBeganAgain,  // the server's next write after its checkpoint began the log again
    CopyWithItsLogAndIndex,
    HeaderWriteVersion3,
    HeaderSchemaFormat9,
};
enum class Outcome { GoesOn, WrittenOver, Damaged };
struct SignCase {
    const char* name;
    Change change;
    Outcome outcome;
};
void PrintTo(const SignCase& c, std::ostream* os) { *os << c.name; }

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void put(const QString& path, const QByteArray& b) {
    QFile f(path);
    // As `cp` does: the file opened in place, emptied and written again.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(b), b.size());
}
void writeAt(const QString& path, qint64 at, const QByteArray& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(b), b.size());
}

class FileSigns : public ::testing::TestWithParam<SignCase> {
  protected:
    QString file() const { return dir.path() + QStringLiteral("/data/branch.db"); }
    qint64 rows(db::DbConnection& c) {
        return c.select(QStringLiteral("SELECT COUNT(*) FROM Items")).rows.at(0).at(0).integer;
    }
    static void addRows(db::DbConnection& c, int n) {
        for (int i = 0; i < n; ++i)
            c.execute(QStringLiteral("INSERT INTO Items (Body) VALUES (randomblob(3000))"));
    }
    // A till's sqlite3 shell running `sql` on the file.
    void till(const QString& sql) {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (shell.isEmpty()) GTEST_SKIP() << "the sqlite3 shell is not installed";
        QProcess p;
        p.start(shell, {file(), sql});
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    QTemporaryDir dir;
};

// The log index's checkpoint marks, written as a checkpoint that began writes them.
struct IndexMarks {
    explicit IndexMarks(const QString& shm) {
        fd = ::open(QFile::encodeName(shm).constData(), O_RDWR);
        if (fd >= 0) map = ::mmap(nullptr, 32768, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    ~IndexMarks() {
        if (map != MAP_FAILED) ::munmap(map, 32768);
        if (fd >= 0) ::close(fd);
    }
    quint32& word(int offset) { return static_cast<quint32*>(map)[offset / 4]; }
    int fd = -1;
    void* map = MAP_FAILED;
};

}  // namespace

TEST_P(FileSigns, TheServerGoesOnOnlyWhereTheFileIsShownItsOwn) {
    const SignCase& c = GetParam();
    ASSERT_TRUE(testsupport::makeSqliteFile(dir.path(), QStringLiteral("branch")));
    auto server = testsupport::openSqliteFile(dir.path(), QStringLiteral("branch"));
    server->execute(QStringLiteral("CREATE TABLE Items (RecID INTEGER PRIMARY KEY, Body BLOB)"));
    addRows(*server, 10);
    server->select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QByteArray copy = bytes(file());
    QByteArray copyLog, copyIndex;
    qint64 rowsOfCopy = 10;
    addRows(*server, 40);  // in the log only
    qint64 rowsBefore = 50;

    switch (c.change) {
        case Change::Touched: {
            struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file()).constData(), now, 0), 0);
            break;
        }
        case Change::TruncatedToItsSize:
            ASSERT_EQ(::truncate(QFile::encodeName(file()).constData(), QFileInfo(file()).size()),
                      0);
            break;
        case Change::TillCheckpointPartWay: {
            IndexMarks index(file() + QStringLiteral("-shm"));
            ASSERT_NE(index.map, MAP_FAILED);
            const quint32 frames = index.word(16);
            const quint32 pageSize = quint32(bytes(file()).mid(16, 2).toHex().toUInt(nullptr, 16));
            ASSERT_GT(frames, 0u);
            // The checkpoint marks the frames it sets out to write back...
            index.word(128) = frames;
            addRows(*server, 0);
            server->execute(QStringLiteral("SELECT 1"));  // a check while it runs
            // ...then writes the newest frame of the file's first page, and is caught there.
            const QByteArray log = bytes(file() + QStringLiteral("-wal"));
            QByteArray first;
            for (quint32 i = 0; i < frames; ++i) {
                const qint64 at = 32 + qint64(i) * (24 + pageSize);
                if (qFromBigEndian<quint32>(log.constData() + at) == 1)
                    first = log.mid(at + 24, pageSize);
            }
            ASSERT_FALSE(first.isEmpty()) << "the first page is in the log";
            ASSERT_NE(first, bytes(file()).left(pageSize));
            ASSERT_NO_FATAL_FAILURE(writeAt(file(), 0, first));
            addRows(*server, 1);
            ++rowsBefore;
            index.word(128) = index.word(96);  // as the checkpoint would have left it, done
            break;
        }
        case Change::TillWritesBackBetweenItsCommits:
            // A connection of its own: the read of the copy above let the first one's locks go,
            // which the server's keep.
            server->disconnect();
            server = testsupport::openSqliteFile(dir.path(), QStringLiteral("branch"));
            addRows(*server, 5);
            rowsBefore += 5;
            server->select(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            server->execute(QStringLiteral("SELECT 1"));  // seen written back whole
            ASSERT_NO_FATAL_FAILURE(
                till(QStringLiteral("INSERT INTO Items (Body) VALUES (randomblob(3000)); "
                                    "PRAGMA wal_checkpoint(PASSIVE); "
                                    "INSERT INTO Items (Body) VALUES (randomblob(3000));")));
            rowsBefore += 2;
            break;
        case Change::CopyAfterTillsCheckpoint:
            ASSERT_NO_FATAL_FAILURE(till(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);")));
            ASSERT_NO_FATAL_FAILURE(put(file(), copy));
            break;
        case Change::CopyOfItsSizeAfterTillsCheckpoint:
            server->select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            copy = bytes(file());
            rowsOfCopy = 50;
            server->execute(QStringLiteral("UPDATE Items SET Body = randomblob(3000)"));
            ASSERT_NO_FATAL_FAILURE(till(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);")));
            ASSERT_EQ(QFileInfo(file()).size(), copy.size());
            ASSERT_NO_FATAL_FAILURE(put(file(), copy));
            break;
        case Change::CopyAfterTillsTruncatingCheckpoint:
            ASSERT_NO_FATAL_FAILURE(till(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")));
            ASSERT_NO_FATAL_FAILURE(put(file(), copy));
            break;
        case Change::CopyAfterServersCheckpoint:
            server->select(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            ASSERT_NO_FATAL_FAILURE(put(file(), copy));
            break;
        case Change::CopyAfterTheLogBeganAgain:
            server->select(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            addRows(*server, 1);
            ++rowsBefore;
            ASSERT_NO_FATAL_FAILURE(put(file(), copy));
            break;
        case Change::CopyWithItsLogAndIndex: {
            // A copy of the three files as the README has it, taken with rows in its log.
            copy = bytes(file());
            copyLog = bytes(file() + QStringLiteral("-wal"));
            copyIndex = bytes(file() + QStringLiteral("-shm"));
            rowsOfCopy = 50;
            addRows(*server, 20);
            rowsBefore = 70;
            ASSERT_NO_FATAL_FAILURE(put(file(), copy));
            ASSERT_NO_FATAL_FAILURE(put(file() + QStringLiteral("-wal"), copyLog));
            ASSERT_NO_FATAL_FAILURE(put(file() + QStringLiteral("-shm"), copyIndex));
            break;
        }
        case Change::HeaderWriteVersion3:
            ASSERT_NO_FATAL_FAILURE(writeAt(file(), 18, QByteArray(1, char(3))));
            break;
        case Change::HeaderSchemaFormat9:
            ASSERT_NO_FATAL_FAILURE(writeAt(file(), 44, QByteArray::fromHex("00000009")));
            break;
    }
    if (HasFatalFailure() || IsSkipped()) return;

    if (c.outcome == Outcome::GoesOn) {
        addRows(*server, 1);
        EXPECT_EQ(rows(*server), rowsBefore + 1);
        server->disconnect();
        EXPECT_TRUE(db::FileWatch::logsAside(file()).isEmpty());
        server = testsupport::openSqliteFile(dir.path(), QStringLiteral("branch"));
        EXPECT_EQ(server->select(QStringLiteral("PRAGMA integrity_check")).rows.at(0).at(0).text,
                  "ok");
        EXPECT_EQ(rows(*server), rowsBefore + 1);
        return;
    }
    try {
        addRows(*server, 1);
        ADD_FAILURE() << "written to the file";
    } catch (const db::EDatabaseError& e) {
        const QString start =
            c.outcome == Outcome::Damaged
                ? QStringLiteral("The branch database file %1 is damaged (its header's ")
                : QStringLiteral(
                      "The branch database file %1 was written over while the server "
                      "ran (");
        EXPECT_TRUE(e.message().startsWith(start.arg(file()))) << e.message().toStdString();
        EXPECT_EQ(e.fault(), db::Fault::Damaged);
    }
    server->disconnect();
    if (c.outcome == Outcome::Damaged) {
        // A log an earlier stop set aside lies beside it: the operator is told of it.
        const QString aside = file() + QStringLiteral("-wal.overwritten-20260101000000");
        ASSERT_NO_FATAL_FAILURE(put(aside, QByteArray(4096, 'x')));
        try {
            testsupport::openSqliteFile(dir.path(), QStringLiteral("branch"));
            ADD_FAILURE() << "opened a file whose header the engine refuses";
        } catch (const db::EDatabaseError& e) {
            EXPECT_EQ(e.fault(), db::Fault::Damaged) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(
                QStringLiteral("; the server's log set aside beside it holds rows it committed: ") +
                aside))
                << e.message().toStdString();
        }
        return;
    }
    // The copy as it was put there, with its own log if it came with one: the server's own log
    // aside, its owner's alone.
    EXPECT_EQ(bytes(file()), copy);
    const QStringList aside = db::FileWatch::logsAside(file());
    if (c.change == Change::CopyWithItsLogAndIndex) {
        EXPECT_TRUE(aside.isEmpty()) << aside.join(' ').toStdString();
        EXPECT_EQ(bytes(file() + QStringLiteral("-wal")), copyLog);
    } else {
        // A till's checkpoint on its close may have left the log empty: nothing to set aside.
        EXPECT_LE(aside.size(), 1);
        for (const QString& log : aside) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        EXPECT_LE(QFileInfo(file() + QStringLiteral("-wal")).size(), 0);
    }
    server = testsupport::openSqliteFile(dir.path(), QStringLiteral("branch"));
    EXPECT_EQ(server->select(QStringLiteral("PRAGMA integrity_check")).rows.at(0).at(0).text, "ok");
    EXPECT_EQ(rows(*server), rowsOfCopy);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileSigns,
    ::testing::Values(
        SignCase{"Touched", Change::Touched, Outcome::GoesOn},
        SignCase{"TruncatedToItsSize", Change::TruncatedToItsSize, Outcome::GoesOn},
        SignCase{"TillCheckpointPartWay", Change::TillCheckpointPartWay, Outcome::GoesOn},
        SignCase{"TillWritesBackBetweenItsCommits", Change::TillWritesBackBetweenItsCommits,
                 Outcome::GoesOn},
        SignCase{"CopyAfterTillsCheckpoint", Change::CopyAfterTillsCheckpoint,
                 Outcome::WrittenOver},
        SignCase{"CopyOfItsSizeAfterTillsCheckpoint", Change::CopyOfItsSizeAfterTillsCheckpoint,
                 Outcome::WrittenOver},
        SignCase{"CopyAfterTillsTruncatingCheckpoint", Change::CopyAfterTillsTruncatingCheckpoint,
                 Outcome::WrittenOver},
        SignCase{"CopyAfterServersCheckpoint", Change::CopyAfterServersCheckpoint,
                 Outcome::WrittenOver},
        SignCase{"CopyAfterTheLogBeganAgain", Change::CopyAfterTheLogBeganAgain,
                 Outcome::WrittenOver},
        SignCase{"CopyWithItsLogAndIndex", Change::CopyWithItsLogAndIndex, Outcome::WrittenOver},
        SignCase{"HeaderWriteVersion3", Change::HeaderWriteVersion3, Outcome::Damaged},
        SignCase{"HeaderSchemaFormat9", Change::HeaderSchemaFormat9, Outcome::Damaged}),
    [](const ::testing::TestParamInfo<SignCase>& i) { return std::string(i.param.name); });

namespace {
class CommitCheck : public ::testing::Test {
  protected:
    void TearDown() override { db::DbConnection::setCommandObserver({}); }
    QTemporaryDir dir;
};
}  // namespace

// A backup copied over the file after the group's last write and before its commit: only the
// commit's own check sees it, and the group is not committed into the copy.
TEST_F(CommitCheck, AFileCopiedOverAtTheGroupsCommitTakesNothingOfTheGroup) {
    ASSERT_TRUE(testsupport::makeSqliteFile(dir.path(), QStringLiteral("branch")));
    const QString file = dir.path() + QStringLiteral("/data/branch.db");
    auto server = testsupport::openSqliteFile(dir.path(), QStringLiteral("branch"));
    server->execute(QStringLiteral("CREATE TABLE Items (RecID INTEGER PRIMARY KEY, Body BLOB)"));
    server->select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QByteArray copy = bytes(file);
    for (int i = 0; i < 20; ++i)
        server->execute(QStringLiteral("INSERT INTO Items (Body) VALUES (randomblob(3000))"));
    server->select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    server->beginGroup();
    server->startTransaction();
    server->execute(QStringLiteral("INSERT INTO Items (Body) VALUES (randomblob(3000))"));
    server->commit();
    db::DbConnection::setCommandObserver(
        [&](const db::DbConnection&, db::DbConnection::Command command, const QString&) {
            if (command == db::DbConnection::Command::Commit) put(file, copy);
        });
    EXPECT_THROW(server->commitGroup(), db::EDatabaseError);
    db::DbConnection::setCommandObserver({});
    server->disconnect();
    EXPECT_EQ(bytes(file), copy);
}
