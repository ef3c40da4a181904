/*
 * Covers the path of SQL text through SysVoz: sg_AddSQL gathers statements in the global buffer
 * SQLMemo1, a runner executes them on its own database, and a failure leaves a message in
 * sErrorMsg and a copy in SQLError.TXT with secrets blanked. The branch runner sg_ExecSQL empties
 * the buffer after success and failure alike, while the common and VPN runners keep it. The last
 * tests watch the log: its stamp, its clearing past two thousand lines and how often it lets
 * window messages run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QThread>

#include "app/AppTestSupport.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "support/TestSite.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

TEST(SqlBuffer, AddTrimsTerminatesAndHonoursNew) {
    // The buffers are globals shared by the tests of one process, so this one starts from a known
    // state.
    resetGlobals();
    struct Step {
        const char* sql;
        const char* mode;
        QStringList expect;
    };
    // The steps build on one another. NEW in exactly that form empties the buffer first; 'new' and
    // ' NEW' append. The ends are trimmed before the semicolon is added, but the line break inside
    // the quoted value of C stays.
    const Step steps[] = {
        {"  ", "", {}},
        {"DELETE FROM A  \r\n", "", {"DELETE FROM A ;"}},
        {"\tDELETE FROM B", "new", {"DELETE FROM A ;", "DELETE FROM B ;"}},
        {"   ", "NEW", {}},
        {"INSERT INTO C VALUES ('x\r\ny')", "NEW", {"INSERT INTO C VALUES ('x\r\ny') ;"}},
        {"DELETE FROM D", " NEW", {"INSERT INTO C VALUES ('x\r\ny') ;", "DELETE FROM D ;"}},
    };
    for (const auto& s : steps) {
        sg_AddSQL(QString::fromUtf8(s.sql), QString::fromUtf8(s.mode));
        EXPECT_EQ(SQLMemo1.lines(), s.expect) << s.sql << "/" << s.mode;
    }
    sg_AddSQL2(QStringLiteral("X"));
    // 0, 2 and 7 each empty the second buffer and leave the first, which goes with 1.
    for (int n : {0, 2, 7}) {
        sg_AddSQL2(QStringLiteral("X"));
        sg_ClearSQL(n);
        EXPECT_TRUE(SQLMemo2.isEmpty()) << n;
    }
    EXPECT_FALSE(SQLMemo1.isEmpty());
    sg_ClearSQL(1);
    EXPECT_TRUE(SQLMemo1.isEmpty());
}

TEST(SqlBuffer, SecretsAreBlankedInInsertsAndUpdates) {
    struct Case {
        // Commas, doubled quotes and semicolons inside a value must not upset the matching of
        // columns to values. The last case has UserPswd as a value, not as a column, and must come
        // through unchanged.
        const char* in;
        const char* out;
    } cases[] = {
        {"INSERT INTO SysUsers (UserCode, UserPswd, Name) VALUES ('A,1', 'se''cr;et', 'N')",
         "INSERT INTO SysUsers (UserCode, UserPswd, Name) VALUES ('A,1', '', 'N')"},
        {"UPDATE DEBMaster SET [ECommPswd] = 'p1', Name = 'x', StokvelPswd='p2' WHERE Account = "
         "'A'",
         "UPDATE DEBMaster SET [ECommPswd] = '', Name = 'x', StokvelPswd='' WHERE Account = 'A'"},
        {"IF EXISTS (SELECT RecID FROM PinMaster WHERE Serial = '1') UPDATE PinMaster SET "
         "SerialPin = '1234' "
         "ELSE INSERT INTO PinMaster (Serial, SerialPin) VALUES ('1', '1234')",
         "IF EXISTS (SELECT RecID FROM PinMaster WHERE Serial = '1') UPDATE PinMaster SET "
         "SerialPin = '' "
         "ELSE INSERT INTO PinMaster (Serial, SerialPin) VALUES ('1', '')"},
        {"INSERT INTO T (A, B) VALUES ('UserPswd', 'x')",
         "INSERT INTO T (A, B) VALUES ('UserPswd', 'x')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sg_BlankSecrets(QString::fromUtf8(c.in)).toStdString(), c.out);
}

// The shapes a batch takes, each with a secret that must not reach SQLError.TXT.
struct BlankCase {
    // Also the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores, as googletest demands.
    const char* name;
    const char* in;
    const char* out;
};

// googletest finds this by argument-dependent lookup, so it has to stay in BlankCase's namespace;
// failures then show the name.
void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }

class SecretBlanking : public ::testing::TestWithParam<BlankCase> {};

TEST_P(SecretBlanking, LeavesNoSecretInTheSavedBatch) {
    EXPECT_EQ(sg_BlankSecrets(QString::fromUtf8(GetParam().in)).toStdString(), GetParam().out);
}

// An insert's values are matched to its column list by position: in PaymentCard the second,
// fourth, fifth and sixth are blanked and 'VISA' stays. Within CONCAT each quoted piece is blanked
// and CHAR(0) kept. A quote that is not closed takes everything after it, even the semicolon, and
// gets a closing quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecretBlanking,
    ::testing::Values(
        BlankCase{"BracketedOwnerAndTable",
                  "INSERT INTO [dbo].[SysUser] ([UserCode], [UserPswd]) VALUES ('A', 'pw1')",
                  "INSERT INTO [dbo].[SysUser] ([UserCode], [UserPswd]) VALUES ('A', '')"},
        BlankCase{
            "EveryRowOfAMultiRowInsert",
            "INSERT INTO PinMaster (SerialNo, SerialPin) VALUES ('1', 'p1'), ('2', "
            "'p2'),('3','p3')",
            "INSERT INTO PinMaster (SerialNo, SerialPin) VALUES ('1', ''), ('2', ''),('3','')"},
        BlankCase{"InsertFromASelect",
                  "INSERT INTO SysUser (UserCode, UserPswd) SELECT 'A', 'pw1' FROM X WHERE Y = 'k'",
                  "INSERT INTO SysUser (UserCode, UserPswd) SELECT 'A', '' FROM X WHERE Y = 'k'"},
        BlankCase{"LowerCaseUnicodeText",
                  "UPDATE SysUser SET UserPswd = n'pw1' WHERE UserCode = n'A'",
                  "UPDATE SysUser SET UserPswd = n'' WHERE UserCode = n'A'"},
        BlankCase{"AfterACommentHoldingAnApostrophe",
                  "-- the user's row\r\nUPDATE SysUser SET UserPswd = 'pw1' ;\r\nDELETE FROM X "
                  "WHERE A = 'it''s'",
                  "-- the user's row\r\nUPDATE SysUser SET UserPswd = '' ;\r\nDELETE FROM X WHERE "
                  "A = 'it''s'"},
        BlankCase{"SupervisorCard",
                  "UPDATE SysUser SET SuperCardNo = '4111111111111111', Status = 'A'",
                  "UPDATE SysUser SET SuperCardNo = '', Status = 'A'"},
        BlankCase{"PaymentCard",
                  "INSERT INTO DOCPayments ( [CO], [CardNo], [CardType], [CardExpDate], [CardCVC], "
                  "[CardName] ) "
                  "VALUES ( '01','4111 1111','VISA','12/29','123','J SMITH')",
                  "INSERT INTO DOCPayments ( [CO], [CardNo], [CardType], [CardExpDate], [CardCVC], "
                  "[CardName] ) "
                  "VALUES ( '01','','VISA','','','')"},
        BlankCase{"ValueHoldingSeparatorsAndParentheses",
                  "INSERT INTO SysUser (UserPswd, UserCode) VALUES ('a,b);(c', 'U')",
                  "INSERT INTO SysUser (UserPswd, UserCode) VALUES ('', 'U')"},
        BlankCase{"ValueHoldingNuls",
                  "UPDATE SysUser SET UserPswd = CONCAT('pw', CHAR(0), '1'), UserCode = 'A'",
                  "UPDATE SysUser SET UserPswd = CONCAT('', CHAR(0), ''), UserCode = 'A'"},
        BlankCase{
            "InsertedValueHoldingNuls",
            "INSERT INTO SysUser (UserPswd, UserCode) VALUES (CONCAT('pw', CHAR(0), '1'), 'A')",
            "INSERT INTO SysUser (UserPswd, UserCode) VALUES (CONCAT('', CHAR(0), ''), 'A')"},
        BlankCase{"UnterminatedQuoteIsBlankedToTheEnd", "UPDATE SysUser SET UserPswd = 'pw1 ;",
                  "UPDATE SysUser SET UserPswd = ''"}),
    [](const auto& info) { return std::string(info.param.name); });

class SqlBatchSite : public ::testing::Test {
  protected:
    void SetUp() override {
        // The UserPswd column gives a failed batch a secret that must be blanked in the saved
        // copy.
        site.exec(Role::Branch,
                  "CREATE TABLE T (RecID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(20), "
                  "UserPswd VARCHAR(20))");
        site.data.Connect_Branch_Vorelan();
    }
    TestSite site;
};

TEST_F(SqlBatchSite, BatchRunsWholeWithValuesHoldingSeparators) {
    sg_AddSQL("INSERT INTO T (Name) VALUES ('a ; b')", "NEW");
    sg_AddSQL("INSERT INTO T (Name) VALUES ('it''s\r\nline')");
    EXPECT_TRUE(sg_ExecSQL(1));
    EXPECT_TRUE(SQLMemo1.isEmpty());
    EXPECT_EQ(site.count(Role::Branch, "T"), 2);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT Name FROM T WHERE RecID = 2"), "it's\r\nline");
}

TEST_F(SqlBatchSite, FailedBatchLeavesNothingAndSaysWhy) {
    sg_AddSQL("INSERT INTO T (Name, UserPswd) VALUES ('first', 'hidden')", "NEW");
    // The first statement is valid, so an empty T afterwards shows that its insert was undone.
    sg_AddSQL("INSERT INTO NoSuchTable (Name) VALUES ('second')");
    EXPECT_FALSE(sg_ExecSQL(1));
    EXPECT_EQ(site.count(Role::Branch, "T"), 0);
    EXPECT_TRUE(SQLMemo1.isEmpty());
    const QString prefix = "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : \r\r";
    EXPECT_TRUE(sErrorMsg.startsWith(prefix)) << sErrorMsg.toStdString();
    EXPECT_TRUE(sErrorMsg.contains("NoSuchTable")) << sErrorMsg.toStdString();
    EXPECT_LE(sErrorMsg.size(), 200);
    EXPECT_EQ(ErrorList.last(), sErrorMsg);
    EXPECT_TRUE(logLines().last().endsWith(sErrorMsg));
    QFile f("SQLError.TXT");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(saved.contains("VALUES ('first', '')")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("hidden"));
    EXPECT_TRUE(saved.contains("NoSuchTable"));
    // The buffer is already empty: a second run is a blank batch.
    sErrorMsg.clear();
    EXPECT_TRUE(sg_ExecSQL(1));
    EXPECT_TRUE(sErrorMsg.isEmpty());
}

// When the copy of the failed batch cannot be saved (here a folder stands in its place), the
// message says so first, where the cut to 200 characters cannot drop it, and sends nobody to look
// at the file.
TEST_F(SqlBatchSite, UnwritableErrorFileIsSaidFirst) {
    // A file left by an earlier test would make mkdir fail. The folder then keeps the runner from
    // opening that name for writing.
    QFile::remove("SQLError.TXT");
    ASSERT_TRUE(QDir().mkdir("SQLError.TXT"));
    sg_AddSQL("INSERT INTO " + QString(300, 'X') + " (Name) VALUES ('a')", "NEW");
    EXPECT_FALSE(sg_ExecSQL(1));
    // Removed before the checks, so that later tests can write the file again.
    QDir().rmdir("SQLError.TXT");
    EXPECT_TRUE(sErrorMsg.startsWith(
        "SQLError.TXT NOT WRITTEN - [SysVoz.sg_ExecSQL] Error Executing SQL. : \r\r"))
        << sErrorMsg.toStdString();
    EXPECT_FALSE(sErrorMsg.contains("Check SQLError.TXT"));
    EXPECT_EQ(sErrorMsg.size(), 200);
    EXPECT_EQ(ErrorList.last(), sErrorMsg);
}

TEST_F(SqlBatchSite, LongDatabaseMessageIsCutTo200) {
    sg_AddSQL("INSERT INTO " + QString(300, 'X') + " (Name) VALUES ('a')", "NEW");
    EXPECT_FALSE(sg_ExecSQL(1));
    // The 200 characters include the prefix, so it is the end of the database's reason that is
    // lost.
    EXPECT_EQ(sErrorMsg.size(), 200);
}

TEST_F(SqlBatchSite, BlankBufferNeedsNoConnection) {
    site.data.CloseALLDatabases("N");
    sg_AddSQL("   ", "NEW");
    // True with the databases closed: a blank buffer is settled before a connection is needed. The
    // next test has the same closed state but one statement to run, and fails.
    EXPECT_TRUE(sg_ExecSQL(1));
    EXPECT_TRUE(sg_ExecSQL(2));
}

TEST_F(SqlBatchSite, TransactionThatCannotStartIsAFailedBatch) {
    site.data.CloseALLDatabases("N");
    sg_AddSQL("INSERT INTO T (Name) VALUES ('a')", "NEW");
    EXPECT_FALSE(sg_ExecSQL(1));
    EXPECT_TRUE(sErrorMsg.startsWith("[SysVoz.sg_ExecSQL] Error Executing SQL."));
}

TEST_F(SqlBatchSite, CommonRunnerKeepsBufferAndReportsItsOwnPrefix) {
    site.data.Connect_Common();
    site.exec(Role::Common, "CREATE TABLE C (Name VARCHAR(10))");
    sg_AddSQL("INSERT INTO C (Name) VALUES ('x')", "NEW");
    EXPECT_TRUE(sg_Exec_COmmonSQL());
    // The statement is still there after the run, and after the failure below as well. A caller
    // must begin its next batch with NEW or the old statement would run again.
    EXPECT_EQ(SQLMemo1.size(), 1);
    EXPECT_EQ(site.count(Role::Common, "C"), 1);
    sg_AddSQL("INSERT INTO Missing (Name) VALUES ('x')", "NEW");
    const int collected = ErrorList.size();
    EXPECT_FALSE(sg_Exec_COmmonSQL());
    EXPECT_TRUE(sErrorMsg.startsWith(
        "[SysVoz.sg_Exec_COmmonSQL] Error Executing SQL. Check SQLError.TXT : \r\r"));
    EXPECT_EQ(ErrorList.size(), collected);  // only the branch runner collects
    EXPECT_EQ(SQLMemo1.size(), 1);
}

TEST_F(SqlBatchSite, LocalVpnRunnerUsesTheBranchVpnDatabase) {
    site.exec(Role::BranchVPN, "CREATE TABLE P (Pin VARCHAR(10))");
    site.data.Connect_Branch_VPN();
    sg_AddSQL("INSERT INTO P (Pin) VALUES ('1')", "NEW");
    EXPECT_TRUE(sg_LocalVPN_ExecSQL());
    EXPECT_EQ(site.count(Role::BranchVPN, "P"), 1);
    EXPECT_EQ(SQLMemo1.size(), 1);
}

TEST(Log, LineFormatAndTheTwoThousandLineRule) {
    TestSite site;
    // A fixed clock makes the stamp predictable; 7 March shows that the month comes first.
    site.setNow(QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)));
    sg_WriteLog("hello");
    EXPECT_EQ(logLines().last(), "[03/07-08:05:09] hello");
    QStringList seen;
    bool clearedSeen = false;
    // The sink refers to locals of this test, so it has to be taken out again before they go.
    setLogSink([&](const QString& line, bool cleared) {
        seen << line;
        clearedSeen |= cleared;
    });
    while (logLines().size() < 2001) sg_WriteLog("x");
    sg_FlushLog();  // the window gets its lines in batches
    // The length is looked at before a line is added: with 2000 lines the next makes 2001, and the
    // one after that finds more than 2000, clears the log and remains as its single line.
    EXPECT_EQ(logLines().size(), 2001);
    EXPECT_FALSE(clearedSeen);
    sg_WriteLog("after");
    sg_FlushLog();
    EXPECT_EQ(logLines().size(), 1);
    EXPECT_TRUE(clearedSeen);
    setLogSink({});
}

namespace {

// How often the window's messages were handled: a posted event that posts itself again.
class MessageRuns : public QObject {
  public:
    int runs = 0;
    // The first post gets the chain going; each handling then queues the next, so runs keeps
    // rising for as long as messages are handled.
    MessageRuns() { post(); }
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++runs;
        post();
        return true;
    }

  private:
    // The event must come from new, as Qt's queue takes ownership and deletes it after delivery.
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
};

// The widgets application, offscreen, as the window tests make it: run in one process with
// them, an application of another kind would leave them none.
void ensureApplication() {
    // Qt allows a single application object at a time, so an existing one is kept.
    if (!QCoreApplication::instance()) apptest::widgetsApp();
}

}  // namespace

TEST(Log, HandlesWindowMessagesAtMostEveryHundredMilliseconds) {
    ensureApplication();
    TestSite site;
    MessageRuns messages;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 400; ++i) sg_WriteLog("a line of a busy tick");
    // The bound grows with the time really taken, so a slow machine does not fail it: 30 ms allow
    // 2 runs, 250 ms allow 4.
    EXPECT_LE(messages.runs, 2 + clock.elapsed() / 100) << "after " << clock.elapsed() << " ms";

    // A long tick still lets Stop and the signals through.
    messages.runs = 0;
    clock.restart();
    // 350 ms at one pass per hundred gives about three; two are demanded, which leaves slack for
    // timing.
    while (clock.elapsed() < 350) {
        sg_WriteLog("a slow row");
        QThread::msleep(10);
    }
    EXPECT_GE(messages.runs, 2);
}
