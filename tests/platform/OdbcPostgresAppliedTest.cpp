// The record of applied trigger rows through the ODBC engine, on a real server: the statements
// that SQL Server gets, in the PostgreSQL stand-in's words (support/PostgresSite).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "data/DataUMod.h"
#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/db/OdbcEngine.h"
#include "platform/db/OdbcSupport.h"
#include "platform/host/Clock.h"
#include "support/PostgresServer.h"
#include "support/PostgresSite.h"
#include "triggers/KilledAtTheMark.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using testsupport::PostgresServer;

namespace {

// A server of its own: these statements run as the superuser, who would see in the catalog the
// sites' tables of the record's name that the program's other tests leave on its one server.
class OdbcPostgresApplied : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        qputenv(db::kOdbcDriverVariable, PostgresServer::driverLibrary().toUtf8());
        s_server = new PostgresServer;
        ASSERT_TRUE(s_server->start()) << s_server->error().toStdString();
    }
    void TearDown() override { db::setOdbcCommandRewriter({}); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_server && s_server->running());
        // The server's own functions (SCHEMA_NAME()) in the stand-in's words.
        db::setOdbcCommandRewriter(testsupport::postgresFromTransactSql);
        const db::ConnectSettings s = s_server->settings();
        branch = std::make_unique<db::DbConnection>(QStringLiteral("Vorelan"));
        branch->setConnector(QStringLiteral("SQLOLEDB.1"));
        branch->setConnectString("Provider Name=SQL Server;Server=" + s.server + ";Database=" +
                                 s.database + ";User ID=" + s.user + ";Login Prompt=False;");
        branch->connect();
        branch->execute(QStringLiteral("DROP TABLE IF EXISTS SvrTrigApplied"));
        host::setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0)));
        SvrTrigApplied::sta_ForgetPurge();
    }
    int records() {
        db::DbQuery q(branch.get());
        q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) AS N FROM SvrTrigApplied")};
        q.open();
        return int(q.fieldByName(QStringLiteral("N")).asInteger());
    }
    static PostgresServer* s_server;
    std::unique_ptr<db::DbConnection> branch;
};
PostgresServer* OdbcPostgresApplied::s_server = nullptr;

// The record of an STKMS row that ended "9".
SvrTrigApplied::Applied applied(qint64 recId) {
    SvrTrigApplied::Applied a;
    a.recId = recId;
    a.txTp = QStringLiteral("STKMS");
    a.status = QStringLiteral("9");
    return a;
}

}  // namespace

TEST_F(OdbcPostgresApplied, TheRecordIsCreatedOnceWrittenReadAndRemovedWithTheServersStatements) {
    SvrTrigApplied::sta_EnsureTable(*branch);
    SvrTrigApplied::sta_EnsureTable(*branch);  // there already: left as it is
    EXPECT_EQ(records(), 0);

    SvrTrigApplied::Applied a;
    a.recId = 41;
    a.txTp = QStringLiteral("STKIBA");
    a.createDate = QStringLiteral("2026/12/14");
    a.createTime = QStringLiteral("09:15:00");
    a.status = QStringLiteral("9");
    a.message = QStringLiteral("it's done ; really");
    branch->execute(SvrTrigApplied::sta_InsertStatement(a));
    a.recId = 42;
    a.message = QStringLiteral("x").repeated(250);  // cut to the column
    branch->execute(SvrTrigApplied::sta_InsertStatement(a));
    a.txTp = QStringLiteral("STKMS");  // the RecID given to another row: its record is replaced
    branch->execute(SvrTrigApplied::sta_InsertStatement(a, true));

    const QHash<qint64, SvrTrigApplied::Applied> found =
        SvrTrigApplied::sta_Find(*branch, {40, 41, 42});
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.value(41).message, "it's done ; really");
    EXPECT_EQ(found.value(41).createDate, "2026/12/14");
    EXPECT_EQ(found.value(41).createTime, "09:15:00");
    EXPECT_EQ(found.value(42).txTp, "STKMS");
    EXPECT_EQ(found.value(42).message.size(), 200);

    // Both are old; only the one whose outcome head office holds (marked) goes, and 42 is the
    // one left unmarked.
    branch->execute(QStringLiteral("UPDATE SvrTrigApplied SET AppliedDate = '2026/11/01'"));
    branch->execute(SvrTrigApplied::sta_MarkStatement({41}));
    const QList<SvrTrigApplied::Applied> unmarked = SvrTrigApplied::sta_Unmarked(*branch, 0);
    ASSERT_EQ(unmarked.size(), 1);
    EXPECT_EQ(unmarked.first().recId, 42);
    EXPECT_EQ(SvrTrigApplied::sta_PurgePiece(*branch, QStringLiteral("2026/12/15")), 1);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(SvrTrigApplied::sta_Find(*branch, {41, 42}).keys(), QList<qint64>{42});
    // The day's removal is done.
    branch->execute(SvrTrigApplied::sta_MarkStatement({42}));
    EXPECT_EQ(SvrTrigApplied::sta_PurgePiece(*branch, QStringLiteral("2026/12/15")), 0);
    EXPECT_EQ(records(), 1);
}

// A record read through ODBC names its row's creation date as a date, whatever spelling the
// record and head office's row each hold.
TEST_F(OdbcPostgresApplied, ARecordNamesItsRowsCreationDateAsADate) {
    SvrTrigApplied::sta_EnsureTable(*branch);
    SvrTrigApplied::Applied a;
    a.recId = 41;
    a.txTp = QStringLiteral("STKIBA");
    a.createDate = QStringLiteral("2026-12-14 00:00:00.000");
    a.createTime = QStringLiteral("09:15:00");
    a.status = QStringLiteral("9");
    branch->execute(SvrTrigApplied::sta_InsertStatement(a));
    const SvrTrigApplied::Applied recorded = SvrTrigApplied::sta_Find(*branch, {41}).value(41);
    SvrTrigApplied::Applied row = a;
    for (const char* same : {"2026/12/14", "2026-12-14", "2026/12/14 00:00:00"}) {
        row.createDate = QString::fromLatin1(same);
        EXPECT_TRUE(SvrTrigApplied::sta_SameRow(recorded, row)) << same;
    }
    row.createDate = QStringLiteral("2026/12/15");
    EXPECT_FALSE(SvrTrigApplied::sta_SameRow(recorded, row));
}

// A branch whose record has the earlier layout gets the columns it lacks; its records stay.
TEST_F(OdbcPostgresApplied, ARecordOfTheEarlierLayoutGetsTheColumnsItLacks) {
    branch->execute(QStringLiteral(
        "CREATE TABLE SvrTrigApplied (RecID INTEGER NOT NULL PRIMARY KEY, TxTp VARCHAR(10) NOT "
        "NULL DEFAULT '', CreateDate VARCHAR(30) NOT NULL DEFAULT '', CreateTime VARCHAR(8) NOT "
        "NULL DEFAULT '', Status VARCHAR(1) NOT NULL DEFAULT '', ReturnMsg VARCHAR(200) NOT NULL "
        "DEFAULT '', AppliedDate VARCHAR(10) NOT NULL DEFAULT '', AppliedTime VARCHAR(8) NOT "
        "NULL DEFAULT '')"));
    branch->execute(QStringLiteral(
        "INSERT INTO SvrTrigApplied (RecID, TxTp, Status, ReturnMsg) VALUES (7, 'STKMS', '9', "
        "'done')"));
    SvrTrigApplied::sta_EnsureTable(*branch);
    SvrTrigApplied::sta_EnsureTable(*branch);  // complete now: left as it is
    const QHash<qint64, SvrTrigApplied::Applied> found = SvrTrigApplied::sta_Find(*branch, {7});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.value(7).message, "done");
    EXPECT_EQ(found.value(7).rowKey, "");
}

// The record is the table of the connection's own schema: a complete one of that name in
// another schema does not hide the columns the own one lacks.
TEST_F(OdbcPostgresApplied, ATableOfThatNameInAnotherSchemaIsNotTheRecord) {
    branch->execute(QStringLiteral(
        "DROP SCHEMA IF EXISTS archive CASCADE ; CREATE SCHEMA archive ; CREATE TABLE "
        "archive.SvrTrigApplied (RecID INTEGER NOT NULL PRIMARY KEY, TxTp VARCHAR(10), "
        "CreateDate VARCHAR(30), CreateTime VARCHAR(8), Status VARCHAR(1), ReturnMsg "
        "VARCHAR(200), AppliedDate VARCHAR(10), AppliedTime VARCHAR(8), RowKey VARCHAR(80), "
        "WrittenBack VARCHAR(1)) ; CREATE TABLE SvrTrigApplied (RecID INTEGER NOT NULL PRIMARY "
        "KEY, TxTp VARCHAR(10) NOT NULL DEFAULT '', CreateDate VARCHAR(30) NOT NULL DEFAULT '', "
        "CreateTime VARCHAR(8) NOT NULL DEFAULT '', Status VARCHAR(1) NOT NULL DEFAULT '', "
        "ReturnMsg VARCHAR(200) NOT NULL DEFAULT '', AppliedDate VARCHAR(10) NOT NULL DEFAULT "
        "'', AppliedTime VARCHAR(8) NOT NULL DEFAULT '')"));
    SvrTrigApplied::sta_EnsureTable(*branch);
    SvrTrigApplied::Applied a = applied(8);
    a.rowKey = QStringLiteral("STKMS|A");
    EXPECT_NO_THROW(branch->execute(SvrTrigApplied::sta_InsertStatement(a)));
    EXPECT_EQ(SvrTrigApplied::sta_Find(*branch, {8}).value(8).rowKey, "STKMS|A");
    branch->execute(QStringLiteral("DROP SCHEMA archive CASCADE"));
}

// The record in dbo (the stand-in's public schema) under a login whose default schema is another
// (the stand-in's search path names that one first): the statements find dbo's table, and the
// look-up finds it too, so no empty record is made in the login's schema.
TEST_F(OdbcPostgresApplied, TheRecordInDboIsFoundUnderALoginOfAnotherDefaultSchema) {
    SvrTrigApplied::sta_EnsureTable(*branch);
    SvrTrigApplied::Applied a = applied(9);
    a.message = QStringLiteral("done");
    branch->execute(SvrTrigApplied::sta_InsertStatement(a));
    branch->execute(QStringLiteral(
        "DROP SCHEMA IF EXISTS till CASCADE ; CREATE SCHEMA till ; SET search_path TO till, "
        "public"));
    EXPECT_FALSE(SvrTrigApplied::sta_EnsureTable(*branch));
    EXPECT_EQ(SvrTrigApplied::sta_Find(*branch, {9}).value(9).message, "done");
    db::DbQuery q(branch.get());
    q.SQL = QStringList{QStringLiteral(
        "SELECT COUNT(*) AS N FROM information_schema.tables WHERE table_schema = 'till'")};
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 0);
    q.close();
    branch->execute(QStringLiteral("SET search_path TO DEFAULT ; DROP SCHEMA till CASCADE"));
}

namespace {

std::unique_ptr<db::DbConnection> sessionOf(const db::DbConnection& like, const char* name) {
    auto c = std::make_unique<db::DbConnection>(QString::fromLatin1(name));
    c->setConnector(like.connector());
    c->setConnectString(like.connectString());
    c->connect();
    return c;
}

}  // namespace

// One server per branch on a server engine: a lock of the session. A second session is refused
// while the first lives; the lock goes with the session, however it ends.
TEST_F(OdbcPostgresApplied, TheBranchLockIsTheSessionsAndGoesWithIt) {
    const QString name = QStringLiteral("VORELAN Branch Server 01/002");
    QString where;
    ASSERT_TRUE(branch->takeLock(name, &where));
    EXPECT_TRUE(where.startsWith("advisory lock ")) << where.toStdString();
    EXPECT_TRUE(branch->lockHeld());
    EXPECT_FALSE(branch->inTransaction());
    auto second = sessionOf(*branch, "Second");
    EXPECT_FALSE(second->takeLock(name, &where));
    EXPECT_FALSE(second->lockHeld());
    // Another branch of the company is another lock.
    EXPECT_TRUE(second->takeLock(QStringLiteral("VORELAN Branch Server 01/003"), &where));
    // The first session ended at the server: its lock is gone, and the branch is free.
    const qint64 pid =
        branch->select(QStringLiteral("select pg_backend_pid()")).rows.at(0).at(0).integer;
    second->select(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    EXPECT_FALSE(branch->lockHeld());
    auto third = sessionOf(*second, "Third");
    EXPECT_TRUE(third->takeLock(name, &where));
}

// Two sessions that wait for each other: the one the server picks fails with a fault of the
// connection, not of the row, so its trigger row waits for a later tick.
TEST_F(OdbcPostgresApplied, TheDeadlockVictimIsAConnectionFault) {
    branch->execute(QStringLiteral("DROP TABLE IF EXISTS Pair"));
    branch->execute(QStringLiteral("CREATE TABLE Pair (K INTEGER PRIMARY KEY, V INTEGER)"));
    branch->execute(QStringLiteral("INSERT INTO Pair VALUES (1, 0), (2, 0)"));
    auto other = sessionOf(*branch, "Other");
    other->startTransaction();
    other->execute(QStringLiteral("UPDATE Pair SET V = 1 WHERE K = 2"));
    branch->startTransaction();
    branch->execute(QStringLiteral("UPDATE Pair SET V = 1 WHERE K = 1"));
    // The other session asks for row 1 a little after this one has asked for row 2.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        try {
            other->execute(QStringLiteral("UPDATE Pair SET V = 2 WHERE K = 1"));
            other->commit();
        } catch (const db::EDatabaseError&) {
            other->rollback();
        }
    });
    QString state;
    bool fault = false;
    try {
        branch->execute(QStringLiteral("UPDATE Pair SET V = 2 WHERE K = 2"));
        branch->commit();
    } catch (const db::EDatabaseError& e) {
        state = e.sqlState();
        fault = e.isConnectionFault();
        branch->rollback();
    }
    late.join();
    EXPECT_EQ(state, "40P01");
    EXPECT_TRUE(fault);
}

namespace {

// A row that commits a part of its change and fails ("2") until head office has its item.
class OdbcPostgresRetry : public ::testing::Test {
  protected:
    void SetUp() override {
        SvrTrigApplied::sta_ForgetPurge();
        site = testsupport::postgresEngine().make();
        SysControl::sc_SetHandler("stkms_Process", [this] {
            ++runs;
            SysVoz::sg_AddSQL(QStringLiteral("DELETE FROM SYSParameter WHERE CO = '01' AND "
                                             "Branch = '002' AND ModCode = 'TST'"),
                              QStringLiteral("NEW"));
            SysVoz::sg_AddSQL(
                QStringLiteral("INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, "
                               "ParamValue) VALUES ('01', '002', 'TST', '1', 'x')"));
            if (!SysVoz::sg_ExecSQL(1)) return false;
            if (mended) return true;
            SysVoz::sErrorMsg = QStringLiteral("no such item at head office");
            return false;
        });
    }
    void TearDown() override {
        SysControl::sc_ResetHandlers();
        SysControl::sc_ResetTicks();
        site.reset();
    }
    QString record(qint64 id) {
        return site->scalar(testsupport::Role::Branch,
                            QStringLiteral("SELECT Status || '|' || ReturnMsg || '|' || "
                                           "WrittenBack FROM SvrTrigApplied WHERE RecID = %1")
                                .arg(id));
    }
    std::unique_ptr<testsupport::EngineSite> site;
    int runs = 0;
    bool mended = false;
};

}  // namespace

// On SQL Server as on the embedded engine: the server killed after head office took the row's
// failure and before the record's mark, started again, and the row set waiting again once head
// office is mended: a retry, which runs afresh and replaces the record. Had the failure's
// write-back been lost, the row gets the recorded failure back without running.
TEST_F(OdbcPostgresRetry, AFailureKilledBeforeItsMarkIsRetriedUnlessItsWriteBackWasLost) {
    using testsupport::Role;
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "write-back lost" : "write-back taken");
        if (lost) {
            site.reset();
            site = testsupport::postgresEngine().make();
            runs = 0;
            mended = false;
        }
        const qint64 id = site->addTrigger("STKMS", {{"StockCode", "NOSUCH"}});
        if (lost) site->refuseOutcomes();
        EXPECT_EQ(testsupport::killedAtTheMark([&] { site->runQueue(); }), !lost);
        site->session().data.CloseALLDatabases(QStringLiteral("N"));
        SysControl::sc_ResetTicks();  // started again
        ASSERT_EQ(site->triggerStatus(id), lost ? "0" : "2");
        ASSERT_EQ(record(id), "2|no such item at head office|");
        mended = true;
        if (lost) {
            site->takeOutcomes();
            SysControl::sc_ForgetParkedRows();  // read again without waiting out the pause
        }
        site->exec(Role::HQ,
                   QStringLiteral("UPDATE SvrTrig SET Status = '0' WHERE RecID = %1").arg(id));
        site->runQueue();
        EXPECT_EQ(runs, lost ? 1 : 2);
        EXPECT_EQ(site->triggerStatus(id) + u'|' + site->triggerMessage(id),
                  lost ? "2|no such item at head office" : "9|Transaction Successful");
        EXPECT_EQ(record(id),
                  lost ? "2|no such item at head office|Y" : "9|Transaction Successful|Y");
        EXPECT_EQ(site->count(Role::Branch, "SYSParameter", "ModCode = 'TST'"), 1);
    }
}
