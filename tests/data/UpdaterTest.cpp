/*
 * Runs TUpdater and TWriteTrigger against the test databases. TUpdater collects the statements of
 * one note in a transaction on the branch connection: completing it commits them together, while a
 * failed statement, a cancel or the end of the object leaves none of them. TWriteTrigger writes
 * the status, message and processing time of one SvrTrig row at head office. Both report failure
 * by returning false, and the tests then look at the tables, SQL.TXT or the log to see what was
 * really written.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/UpdClass.h"
#include "data/vcWriteTrigger.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using UpdClass::TUpdater;
using vcWriteTrigger::TWriteTrigger;

namespace {

// The RecID is given by the caller, so a test can provoke a duplicate key. DocNo tells the rows of
// one note from the others.
QString noteRow(int recId, const char* docNo) {
    return QStringLiteral(
               "INSERT INTO SvrTrig (RecID, CO, TxTp, DocNo) VALUES (%1, '01', 'STKGRV', '%2')")
        .arg(recId)
        .arg(QString::fromLatin1(docNo));
}

QString sqlTxt() {
    QFile f(QStringLiteral("SQL.TXT"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

class UpdaterSite : public ::testing::Test {
  protected:
    void SetUp() override { site.data.Connect_Branch_Vorelan(); }
    // Rows as another program sees them: only what was committed.
    int committedRows() { return site.count(Role::Branch, "SvrTrig"); }
    TestSite site;
};

TEST_F(UpdaterSite, NoteIsCommittedAsAWholeAtCompletion) {
    TUpdater u(&site.data.Vorelan);
    ASSERT_TRUE(u.upd_StartTransaction());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(u.upd_BatchSql(noteRow(i, "G1")));
        EXPECT_EQ(committedRows(), 0)
            << "statement " << i << " was committed before the note ended";
    }
    // SQL.TXT is written when the note ends, not for each of its statements; it then holds
    // the last one.
    EXPECT_EQ(sqlTxt(), "<none>");
    EXPECT_TRUE(u.upd_CompleteTransaction());
    EXPECT_EQ(committedRows(), 3);
    EXPECT_EQ(sqlTxt(), noteRow(3, "G1"));

    // A statement on its own is committed at once.
    EXPECT_TRUE(u.upd_ExecuteSQL(noteRow(4, "G2")));
    EXPECT_EQ(committedRows(), 4);
    EXPECT_EQ(sqlTxt(), noteRow(4, "G2"));
}

TEST_F(UpdaterSite, FailedStatementLeavesNothingOfTheNote) {
    // The cases cross a note with and without upd_StartTransaction with both ways of ending it.
    // Without the explicit start, the first upd_BatchSql has to open the transaction itself, or
    // row 10 would stay behind.
    struct Case {
        bool start;
        bool endWithComplete;
    } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const auto& c : cases) {
        site.exec(Role::Branch, "DELETE FROM SvrTrig");
        site.exec(Role::Branch, noteRow(50, "OTHER"));  // its key makes the note's second row fail
        TUpdater u(&site.data.Vorelan);
        if (c.start) {
            ASSERT_TRUE(u.upd_StartTransaction());
        }
        EXPECT_TRUE(u.upd_BatchSql(noteRow(10, "G1")));
        EXPECT_FALSE(u.upd_BatchSql(noteRow(50, "G1")));
        EXPECT_FALSE(u.upd_ErrorMsg().isEmpty());
        // RecID 11 is free and would go in on its own; it is refused only because the note has
        // already failed.
        EXPECT_FALSE(u.upd_BatchSql(noteRow(11, "G1")));  // the spoiled note takes no more rows
        EXPECT_EQ(sqlTxt(), noteRow(50, "G1"));           // the failed statement stays for a look
        if (c.endWithComplete) {
            // Completing a failed note must not commit the good row 10: it returns false and rolls
            // back.
            EXPECT_FALSE(u.upd_CompleteTransaction());
        } else {
            u.upd_CancelTransaction();
        }
        EXPECT_EQ(site.count(Role::Branch, "SvrTrig", "DocNo = 'G1'"), 0)
            << "start " << c.start << " complete " << c.endWithComplete;
        // The row left is 50 of "OTHER", which was there before the note.
        EXPECT_EQ(committedRows(), 1);
        // The connection outlives the updater, so a transaction left open here would carry over
        // into the next case.
        EXPECT_FALSE(site.data.Vorelan.inTransaction());
    }
}

// The inner block makes the updater's destructor run before the checks.
TEST_F(UpdaterSite, FreeingLeavesTheConnectionUsableAndDropsAnUnfinishedNote) {
    {
        TUpdater u(&site.data.Vorelan);
        ASSERT_TRUE(u.upd_BatchSql(noteRow(1, "G1")));
    }
    EXPECT_TRUE(site.data.Vorelan.connected());
    EXPECT_FALSE(site.data.Vorelan.inTransaction());
    EXPECT_EQ(committedRows(), 0);
    EXPECT_EQ(sqlTxt(), noteRow(1, "G1"));  // an unfinished note too leaves its last statement
    // The next handler's batch runs on the same connection.
    SysVoz::sg_AddSQL(noteRow(2, "NEXT"), "NEW");
    EXPECT_TRUE(SysVoz::sg_ExecSQL(1));
    EXPECT_EQ(committedRows(), 1);
}

TEST_F(UpdaterSite, ClosedConnectionRunsNothing) {
    db::DbConnection closed(QStringLiteral("closed"));
    TUpdater u(&closed);
    EXPECT_FALSE(u.upd_StartTransaction());
    EXPECT_FALSE(u.upd_BatchSql(noteRow(1, "G1")));
    EXPECT_FALSE(u.upd_ExecuteSQL(noteRow(1, "G1")));
    // Nothing reached the database, so no statement was noted in the file either.
    EXPECT_EQ(sqlTxt(), "<none>");
}

class WriteTriggerSite : public ::testing::Test {
  protected:
    void SetUp() override {
        site.data
            .Connect_Branch_Vorelan();  // the process date and time come from the branch server
        site.data.Connect_HQ_Vorelan();
        // The row starts with Status '0', so each outcome written later shows as a change.
        site.exec(Role::HQ,
                  "INSERT INTO SvrTrig (RecID, Status, CO, Branch, TxTp, DocNo) "
                  "VALUES (77, '0', '01', '002', 'STKGRV', 'G1')");
    }
    QString hq(const char* col) {
        return site.scalar(Role::HQ,
                           QStringLiteral("SELECT %1 FROM SvrTrig WHERE RecID = 77").arg(col));
    }
    TestSite site;
};

TEST_F(WriteTriggerSite, WritesTheNotesOutcomeToHeadOffice) {
    // A quote and more than 300 characters in one message: it must be stored neither cut nor with
    // its quote doubled.
    const QString longMsg =
        QStringLiteral("Error reading REMOTE STKGRVDETL Table it's ") + QString(300, u'x');
    struct Case {
        const char* status;
        // All cases write to the same row, so the empty message of the last one must replace the
        // text left by the one before.
        QString msg;
    } cases[] = {{"3", longMsg}, {"9", QStringLiteral("Create GRV Record")}, {"9", QString()}};
    for (const auto& c : cases) {
        TWriteTrigger w(&site.data.RemoteDB, QStringLiteral("77"), c.msg, c.status);
        EXPECT_TRUE(w.TrigWrite()) << c.status;
        EXPECT_EQ(hq("Status"), c.status);
        EXPECT_EQ(hq("ReturnMsg"), c.msg);  // whole, quotes and all
        EXPECT_EQ(hq("ProcessDate"), "2026/12/15");
        EXPECT_EQ(hq("ProcessTime"), "10:30:00");
    }
}

TEST_F(WriteTriggerSite, FailedUpdateIsReportedAndLogged) {
    site.data.RemoteDB.disconnect();  // head office out of reach
    TWriteTrigger w(&site.data.RemoteDB, QStringLiteral("77"), QStringLiteral("Create GRV Record"),
                    "9");
    EXPECT_FALSE(w.TrigWrite());
    // The line break ends the fixed part of the log text; the details after it are not compared.
    EXPECT_TRUE(SysVoz::logLines().last().contains("Error Updating Table : SvrTrig\r"));

    // Head office is back, so the next failure comes from the blank RecID and not from the
    // connection.
    site.data.Connect_HQ_Vorelan();
    TWriteTrigger blank(&site.data.RemoteDB, QString(), QStringLiteral("Create GRV Record"), "9");
    EXPECT_FALSE(blank.TrigWrite());
    // Still the '0' from SetUp: neither failed write touched row 77.
    EXPECT_EQ(hq("Status"), "0");

    // An update that matches no trigger row wrote nothing.
    TWriteTrigger gone(&site.data.RemoteDB, QStringLiteral("78"),
                       QStringLiteral("Create GRV Record"), "9");
    // An UPDATE that matches no row is no error to the database, so success has to depend on the
    // number of rows changed.
    EXPECT_FALSE(gone.TrigWrite());
    EXPECT_TRUE(SysVoz::logLines().last().contains("No trigger row with RecID 78"));
}

}  // namespace
