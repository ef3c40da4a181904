// The branch's record of applied trigger rows: a row whose outcome was lost after its branch
// change committed is not applied again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QMap>

#include "app/ZULK000Config.h"
#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "platform/db/DbConnection.h"
#include "support/GoodsReceivedNote.h"
#include "support/GroupRows.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
#include "triggers/KilledAtTheMark.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using testsupport::Role;
using testsupport::TestSite;
using namespace SysVoz;

namespace {

const char* const kRefuseWriteBack =
    "CREATE TRIGGER NoWriteBack BEFORE UPDATE ON SvrTrig BEGIN SELECT RAISE(ABORT, 'locked by "
    "audit'); END";

// Transfer 7 left warehouse W1 with 5 of TEA, 10 of it in transit: each acknowledgement that is
// applied takes 5 off.
class Applied : public ::testing::Test {
  protected:
    void SetUp() override {
        SvrTrigApplied::sta_ForgetPurge();
        site.insertRow(Role::Branch, "STKDocHdr",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"TxTp", "STKIBO"},
                        {"DocNo", "7"},
                        {"FromWH", "W1"}});
        site.insertRow(Role::Branch, "STKDocDet",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"TxTp", "STKIBO"},
                        {"DocNo", "7"},
                        {"StockCode", "TEA"},
                        {"LinkQty", "5"}});
        site.insertRow(Role::Branch, "STKBalance",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", "TEA"},
                        {"WH", "W1"},
                        {"Intransit", "10"}});
    }
    void TearDown() override { SysControl::sc_ResetHandlers(); }
    qint64 acknowledge() { return site.addTrigger("STKIBA", {{"DocNo", "7"}}); }
    QString inTransit() { return site.scalar(Role::Branch, "SELECT Intransit FROM STKBalance"); }
    QString record(qint64 id, const char* columns = "Status || '|' || ReturnMsg") {
        return site.scalar(Role::Branch, QStringLiteral("SELECT %1 FROM SvrTrigApplied WHERE "
                                                        "RecID = %2")
                                             .arg(QString::fromLatin1(columns))
                                             .arg(id));
    }
    QString log() { return logLines().join(u'\n'); }
    // The hash of the key columns of the head-office row, as its record keeps it; with
    // `sourceBranch`, of the row with that Description1 (a dispatch request's source branch).
    QString rowKey(qint64 id, const QString& sourceBranch = QString()) {
        QStringList keys;
        for (const char* column : SvrTrigApplied::kRowKeyColumns)
            keys << (!sourceBranch.isNull() && qstrcmp(column, "Description1") == 0
                         ? sourceBranch
                         : site.scalar(Role::HQ,
                                       QStringLiteral("SELECT %1 FROM SvrTrig WHERE RecID = %2")
                                           .arg(QString::fromLatin1(column))
                                           .arg(id)));
        return SvrTrigApplied::sta_RowKey(keys);
    }
    // The hash a record made before Description1 was a key has.
    QString earlierRowKey(qint64 id) {
        QStringList keys;
        for (const char* column : {"CO", "Branch", "StockCode", "LinkCode", "Account", "SubAccount",
                                   "DocNo", "PriceCode", "Text1", "Text2", "Text3"})
            keys << site.scalar(Role::HQ, QStringLiteral("SELECT %1 FROM SvrTrig WHERE RecID = %2")
                                              .arg(QString::fromLatin1(column))
                                              .arg(id));
        return SvrTrigApplied::sta_RowKey(keys);
    }
    TestSite site;
};

}  // namespace

namespace {

// The record's key hash: none (earlier layout), the row's, another row's, that of a row that
// differs only in Description1, the row's as the earlier key made it.
enum class Keys { None, Own, Other, OtherSourceBranch, Earlier };

struct FoundCase {
    const char* name;
    const char* txTp;     // of the record
    bool sameCreateDate;  // the record's creation date is the row's
    Keys keys;
    bool applied;  // the record names the row: its outcome is written back
};
void PrintTo(const FoundCase& c, std::ostream* os) { *os << c.name; }

class AppliedFound : public Applied, public ::testing::WithParamInterface<FoundCase> {};

}  // namespace

// A record names the row by RecID, code, creation date and time and its key columns: a RecID
// that head office gave to another row (a queue made again from scratch, rows queued in bulk
// in one second) is new work, and its record is replaced. A record of the earlier layout, with
// no key hash, still names its row.
TEST_P(AppliedFound, ARecordedRowGetsItsRecordedOutcomeAndOnlyTheSameRowIsRecognised) {
    const FoundCase& c = GetParam();
    const qint64 id = site.addTrigger(
        "STKIBA", {{"DocNo", "7"}, {"CreateTime", "09:15:00"}, {"Description1", "002"}});
    QString key;
    switch (c.keys) {
        case Keys::None:
            break;
        case Keys::Own:
            key = rowKey(id);
            break;
        case Keys::Other:
            key = SvrTrigApplied::sta_RowKey({"01", "002", "TEA"});
            break;
        case Keys::OtherSourceBranch:
            key = rowKey(id, QStringLiteral("001"));
            break;
        case Keys::Earlier:
            key = earlierRowKey(id);
            break;
    }
    const QString created = site.scalar(
        Role::HQ, QStringLiteral("SELECT CreateDate FROM SvrTrig WHERE RecID = %1").arg(id));
    site.exec(
        Role::Branch,
        QStringLiteral("INSERT INTO SvrTrigApplied (RecID, TxTp, CreateDate, CreateTime, "
                       "Status, ReturnMsg, AppliedDate, AppliedTime, RowKey) VALUES (%1, "
                       "'%2', '%3', '09:15:00', '2', 'refused before', '2026/12/14', "
                       "'08:00:00', '%4')")
            .arg(id)
            .arg(QString::fromLatin1(c.txTp), c.sameCreateDate ? created : "2026/01/01", key));
    site.runQueue();
    if (c.applied) {
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_EQ(site.triggerMessage(id), "refused before");
        EXPECT_EQ(inTransit(), "10");
        EXPECT_EQ(record(id), "2|refused before");
    } else {
        EXPECT_EQ(site.triggerStatus(id), "9");
        EXPECT_EQ(inTransit(), "5");
        EXPECT_EQ(record(id, "TxTp || '|' || Status || '|' || ReturnMsg || '|' || AppliedDate"),
                  "STKIBA|9|Transaction Successful|2026/12/15");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppliedFound,
    ::testing::Values(FoundCase{"SameRow", "STKIBA", true, Keys::Own, true},
                      FoundCase{"SameRowEarlierLayout", "STKIBA", true, Keys::None, true},
                      FoundCase{"AnotherCode", "STKMS", true, Keys::Own, false},
                      FoundCase{"CreatedAnotherDay", "STKIBA", false, Keys::Own, false},
                      FoundCase{"AnotherRowInTheSameSecond", "STKIBA", true, Keys::Other, false},
                      FoundCase{"AnotherSourceBranchInTheSameSecond", "STKIBA", true,
                                Keys::OtherSourceBranch, false},
                      FoundCase{"SameRowEarlierKey", "STKIBA", true, Keys::Earlier, true}),
    [](const ::testing::TestParamInfo<FoundCase>& i) { return std::string(i.param.name); });

namespace {

// Head office's creation date as another program or an earlier version stored it, and the
// spelling the record kept of it.
struct SpeltCase {
    const char* name;
    const char* stored;  // SQL of the value in SvrTrig.CreateDate
    const char* recorded;
    bool applied;  // the same date: the recorded outcome is written back
};
void PrintTo(const SpeltCase& c, std::ostream* os) { *os << c.name; }
class AppliedSpelt : public Applied, public ::testing::WithParamInterface<SpeltCase> {};

// A statement on a database file outside the engine, as another program runs it.
void outsideTheEngine(const QString& path, const char* sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &h), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

}  // namespace

// The record names the row's creation date as a date: no spelling of it at head office or in
// the record turns a row applied once into new work.
TEST_P(AppliedSpelt, ARecordNamesItsRowWhateverTheSpellingOfItsDate) {
    const SpeltCase& c = GetParam();
    const qint64 id = acknowledge();
    outsideTheEngine(site.databasePath(Role::HQ),
                     QStringLiteral("UPDATE SvrTrig SET CreateDate = %1")
                         .arg(QLatin1String(c.stored))
                         .toUtf8()
                         .constData());
    const QString time = site.scalar(
        Role::HQ, QStringLiteral("SELECT CreateTime FROM SvrTrig WHERE RecID = %1").arg(id));
    site.exec(Role::Branch,
              QStringLiteral("INSERT INTO SvrTrigApplied (RecID, TxTp, CreateDate, CreateTime, "
                             "Status, ReturnMsg, AppliedDate, AppliedTime, RowKey) VALUES (%1, "
                             "'STKIBA', '%2', '%3', '2', 'refused before', '2026/12/14', "
                             "'08:00:00', '%4')")
                  .arg(id)
                  .arg(QLatin1String(c.recorded), time, rowKey(id)));
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), c.applied ? "2" : "9");
    EXPECT_EQ(inTransit(), c.applied ? "10" : "5");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppliedSpelt,
    ::testing::Values(
        SpeltCase{"AnIntegerRecordedAsItsDigits", "20261215", "20261215", true},
        SpeltCase{"DashesRecordedAsSlashes", "'2026-12-15'", "2026/12/15", true},
        SpeltCase{"SlashesRecordedAsItsDigits", "'2026/12/15'", "20261215", true},
        SpeltCase{"SlashesRecordedAsDashes", "'2026/12/15'", "2026-12-15", true},
        SpeltCase{"MillisecondsRecordedAsTheDay", "'2026/12/15 00:00:00.000'", "2026/12/15", true},
        SpeltCase{"TheDayRecordedWithMilliseconds", "'2026/12/15'", "2026-12-15 00:00:00.000",
                  true},
        SpeltCase{"AnotherDayInAnotherSpelling", "'2026-12-16'", "2026/12/15", false},
        SpeltCase{"AnotherTimeOfTheDay", "'2026-12-15 10:00:00'", "2026/12/15", false}),
    [](const ::testing::TestParamInfo<SpeltCase>& i) { return std::string(i.param.name); });

namespace {

// A record of the row's failure (or of its "9"), and head office's row waiting again with the
// message and the write-back's date and time that its last outcome left.
struct WaitingAgainCase {
    const char* name;
    const char* status;       // the record's outcome
    const char* writtenBack;  // the record's mark
    const char* hqMessage;    // head office's ReturnMsg, ProcessDate and ProcessTime
    const char* hqDate;       // (null: no write-back ever reached it)
    const char* hqTime;
    bool runsAfresh;                       // else its recorded outcome is written back
    const char* appliedTime = "10:20:00";  // when the record was made
};
void PrintTo(const WaitingAgainCase& c, std::ostream* os) { *os << c.name; }
class AppliedWaitingAgain : public Applied,
                            public ::testing::WithParamInterface<WaitingAgainCase> {};

}  // namespace

// A failure head office took is an operator's retry when the row waits again, whether its
// record was marked or head office's row shows that failure written back (a server killed
// before the mark): the row runs afresh and its new outcome replaces the record. A failure whose
// write-back never reached head office (no write-back since the record was made, or another
// outcome written in its place) is written back as recorded; a "9" always is.
TEST_P(AppliedWaitingAgain, ARowRunsAfreshOnlyWhenHeadOfficeTookItsFailure) {
    const WaitingAgainCase& c = GetParam();
    const QString recorded = c.status == QLatin1String("9") ? "Transaction Successful"
                                                            : "Transfer 7 not found at head office";
    QMap<QString, QString> fields = {{"DocNo", "7"}, {"CreateTime", "09:15:00"}};
    if (c.hqDate)
        fields.insert({{"ReturnMsg", QString::fromLatin1(c.hqMessage)},
                       {"ProcessDate", QString::fromLatin1(c.hqDate)},
                       {"ProcessTime", QString::fromLatin1(c.hqTime)},
                       {"ProcessUser", "SYSTEM"}});
    const qint64 id = site.addTrigger("STKIBA", fields);
    const QString created = site.scalar(
        Role::HQ, QStringLiteral("SELECT CreateDate FROM SvrTrig WHERE RecID = %1").arg(id));
    site.exec(Role::Branch,
              QStringLiteral("INSERT INTO SvrTrigApplied (RecID, TxTp, CreateDate, CreateTime, "
                             "Status, ReturnMsg, AppliedDate, AppliedTime, RowKey, WrittenBack) "
                             "VALUES (%1, 'STKIBA', '%2', '09:15:00', '%3', '%4', '2026/12/15', "
                             "'%7', '%5', '%6')")
                  .arg(id)
                  .arg(created, QString::fromLatin1(c.status), recorded, rowKey(id),
                       QString::fromLatin1(c.writtenBack), QString::fromLatin1(c.appliedTime)));
    site.runQueue();
    EXPECT_EQ(log().contains("[STKIBA] - failed before and set waiting again : it runs afresh"),
              c.runsAfresh)
        << log().toStdString();
    if (c.runsAfresh) {
        EXPECT_EQ(site.triggerStatus(id), "9");
        EXPECT_EQ(inTransit(), "5");
        EXPECT_EQ(record(id, "Status || '|' || ReturnMsg || '|' || WrittenBack"),
                  "9|Transaction Successful|Y");
    } else {
        EXPECT_EQ(site.triggerStatus(id) + u'|' + site.triggerMessage(id),
                  QString::fromLatin1(c.status) + u'|' + recorded);
        EXPECT_EQ(inTransit(), "10");
        EXPECT_EQ(record(id), QString::fromLatin1(c.status) + u'|' + recorded);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppliedWaitingAgain,
    ::testing::Values(
        WaitingAgainCase{"MarkedAsWrittenBack", "2", "Y", "Transfer 7 not found at head office",
                         "2026/12/15", "10:20:00", true},
        WaitingAgainCase{"UnmarkedHeadOfficeTookIt", "2", "", "Transfer 7 not found at head office",
                         "2026/12/15", "10:20:00", true},
        WaitingAgainCase{"UnmarkedPostingRefusalTakenNextDay", "5", "",
                         "Transfer 7 not found at head office", "2026/12/16", "08:00:00", true},
        WaitingAgainCase{"UnmarkedWriteBackLost", "2", "", nullptr, nullptr, nullptr, false},
        WaitingAgainCase{"UnmarkedHeadOfficeHoldsAnEarlierRunsFailure", "2", "",
                         "Transfer 7 not found at head office", "2026/12/15", "10:19:59", false},
        // The earlier run's write-back came seconds before the record, in the same minute.
        WaitingAgainCase{"UnmarkedHeadOfficeHoldsAnEarlierRunsFailureInTheSameMinute", "2", "",
                         "Transfer 7 not found at head office", "2026/12/15", "10:20:05", false,
                         "10:20:30"},
        WaitingAgainCase{"UnmarkedHeadOfficeHoldsAnotherOutcome", "2", "",
                         "ERROR - Outcome could not be written : locked by audit", "2026/12/15",
                         "10:20:00", false},
        WaitingAgainCase{"UnmarkedDoneRowSetWaitingAgain", "9", "", "Transaction Successful",
                         "2026/12/15", "10:20:00", false}),
    [](const ::testing::TestParamInfo<WaitingAgainCase>& i) { return std::string(i.param.name); });

// The branches keep records with these hashes: a row's key hash is the SHA-1 of each key's
// length in UTF-8 bytes, a colon and its bytes, and must stay so.
TEST(AppliedRowKey, IsTheHashOfEachKeysLengthAndBytes) {
    const QString nul = QStringLiteral("x") + QChar(0) + QStringLiteral("y");
    const struct {
        const char* name;
        QStringList keys;
        const char* hash;
    } cases[] = {
        {"Plain", {"01", "002", "TEA"}, "32a7a9ba607455009f8098728ffe656ec1bbd546"},
        {"BeyondAscii",
         {"01", "002", QStringLiteral("T\u00e9e \u00fc"), "", nul, QStringLiteral("\U0001F600")},
         "0e0440cd230713d7a0b00b05915806094d2b545b"},
    };
    for (const auto& c : cases) EXPECT_EQ(SvrTrigApplied::sta_RowKey(c.keys), c.hash) << c.name;
}
// A branch database made before the record existed gets it, laid out as schema/ has it.
TEST_F(Applied, TheServerCreatesTheRecordWhereTheBranchLacksIt) {
    site.exec(Role::Branch, "DROP TABLE SvrTrigApplied");
    const qint64 id = acknowledge();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(record(id), "9|Transaction Successful");
    EXPECT_TRUE(log().contains("Creating the record of applied trigger rows : SvrTrigApplied"));
    auto layout = [&](Role r) {
        QStringList out;
        for (const char* sql :
             {"SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || ifnull(dflt_value, '') "
              "|| ' ' || pk FROM pragma_table_info('SvrTrigApplied')",
              "SELECT name || ' ' || \"unique\" FROM pragma_index_list('SvrTrigApplied')",
              "SELECT name || ' ' || coll FROM pragma_index_xinfo('SvrTrigApplied_Date')"}) {
            for (const auto& row : site.query(r, QString::fromLatin1(sql)).rows)
                out << row.at(0).text;
        }
        return out;
    };
    // Head office's database is made from schema/ as it stands.
    EXPECT_EQ(layout(Role::Branch), layout(Role::HQ));
    EXPECT_FALSE(layout(Role::HQ).isEmpty());
    // Text compares as everywhere else in the schema: letter case ignored.
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", "TxTp = 'stkiba'"), 1);
}

// A branch whose record cannot be read handles no row: none could be told from a repeat.
TEST_F(Applied, AnUnreadableRecordLeavesEveryRowWaiting) {
    site.exec(Role::Branch, "ALTER TABLE SvrTrigApplied RENAME COLUMN ReturnMsg TO Gone");
    const qint64 id = acknowledge();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "0");
    EXPECT_EQ(inTransit(), "10");
    EXPECT_TRUE(
        ErrorList.join('\n').contains("The record of applied trigger rows cannot be read : "))
        << ErrorList.join('\n').toStdString();
}

namespace {

struct RetentionCase {
    const char* name;
    const char* config;  // the configuration file's [Server] lines
    int days;
    QStringList kept;         // applied dates of the records left, oldest first
    const char* logged = "";  // what the log says of the setting
};
void PrintTo(const RetentionCase& c, std::ostream* os) { *os << c.name; }

class AppliedRetention : public Applied, public ::testing::WithParamInterface<RetentionCase> {
  protected:
    void TearDown() override {
        SvrTrigApplied::sta_RetentionDays = SvrTrigApplied::kRetentionDaysDefault;
        Applied::TearDown();
    }
};

}  // namespace

// The day's first record takes the records past their retention with it, those whose outcomes
// head office holds (marked); a record whose outcome may still be missing there is kept however
// old. The day's later rows remove nothing more.
TEST_P(AppliedRetention, RecordsOlderThanTheRetentionAreRemoved) {
    const RetentionCase& c = GetParam();
    QFile file(site.configFolder() + QStringLiteral("/VORero16.cnf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    site.writeConfig(QString::fromUtf8(file.readAll()) + QStringLiteral("\n[Server]\n") +
                     QString::fromLatin1(c.config));
    ASSERT_TRUE(ZULK000Config::sg_ReadLocalConfig());
    EXPECT_EQ(SvrTrigApplied::sta_RetentionDays, c.days);
    if (*c.logged) {
        EXPECT_TRUE(testsupport::logged(QString::fromLatin1(c.logged))) << log().toStdString();
    }
    site.exec(Role::Branch,
              "INSERT INTO SvrTrigApplied (RecID, TxTp, Status, AppliedDate) VALUES (100100, "
              "'STKMS', '9', '2020/01/01')");
    int recId = 100000;
    for (const char* day : {"2026/11/14", "2026/11/15", "2026/12/07", "2026/12/08", "2026/12/14"})
        site.exec(Role::Branch,
                  QStringLiteral("INSERT INTO SvrTrigApplied (RecID, TxTp, Status, AppliedDate, "
                                 "WrittenBack) VALUES (%1, 'STKMS', '9', '%2', 'Y')")
                      .arg(++recId)
                      .arg(QString::fromLatin1(day)));
    const qint64 id = acknowledge();
    site.runQueue();  // today is 2026/12/15
    EXPECT_EQ(site.triggerStatus(id), "9");
    QStringList kept;
    for (const auto& row : site.query(Role::Branch,
                                      "SELECT AppliedDate FROM SvrTrigApplied WHERE "
                                      "RecID > 100000 ORDER BY AppliedDate")
                               .rows)
        kept << row.at(0).text;
    EXPECT_EQ(kept, c.kept);
    // Later the same day nothing more goes.
    site.exec(Role::Branch,
              "INSERT INTO SvrTrigApplied (RecID, TxTp, Status, AppliedDate, WrittenBack) VALUES "
              "(200000, 'STKMS', '9', '2020/01/01', 'Y')");
    acknowledge();
    site.runQueue();
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", "RecID = 200000"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppliedRetention,
    ::testing::Values(
        RetentionCase{"ThirtyDaysByDefault",
                      "",
                      30,
                      {"2020/01/01", "2026/11/15", "2026/12/07", "2026/12/08", "2026/12/14"}},
        RetentionCase{
            "SetToAWeek", "AppliedDays=7\n", 7, {"2020/01/01", "2026/12/08", "2026/12/14"}},
        RetentionCase{"NotANumberKeepsTheDefault",
                      "AppliedDays=soon\n",
                      30,
                      {"2020/01/01", "2026/11/15", "2026/12/07", "2026/12/08", "2026/12/14"},
                      "[Server] AppliedDays 'soon' is not a whole number: 30 is used in "},
        RetentionCase{"ZeroKeepsTheDefault",
                      "AppliedDays=0\n",
                      30,
                      {"2020/01/01", "2026/11/15", "2026/12/07", "2026/12/08", "2026/12/14"},
                      "[Server] AppliedDays 0 below 1: 30 is used in "}),
    [](const ::testing::TestParamInfo<RetentionCase>& i) { return std::string(i.param.name); });

// A record the branch refuses sends its group back; the group's rows are handled again one at
// a time, so only the row whose record cannot be written goes unrecorded: on its own it fails
// with the refusal and keeps nothing, as no row runs outside a transaction.
TEST_F(Applied, ARefusedRecordSendsItsGroupBackAndTheOthersAreRecordedAlone) {
    const GroupRowsFor limit(50);
    const qint64 first = acknowledge();
    const qint64 refused = acknowledge();  // head office acknowledged the transfer twice
    const qint64 last = site.addTrigger("ZZZZZZ");
    site.exec(Role::Branch,
              QStringLiteral("CREATE TRIGGER NoRecord BEFORE INSERT ON SvrTrigApplied WHEN "
                             "NEW.RecID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .arg(refused));
    site.runQueue();
    EXPECT_TRUE(
        log().contains("The group's rows are handled again one at a time (3 rows; what they "
                       "printed before does not stand) : a row's record was refused"))
        << log().toStdString();
    // Each row applied once: the group's first attempt went back whole.
    EXPECT_EQ(site.triggerStatus(first), "9");
    EXPECT_EQ(site.triggerStatus(refused), "2");
    EXPECT_TRUE(site.triggerMessage(refused).startsWith(
        QStringLiteral("The record of applied trigger row RecID %1 [STKIBA] could not be written "
                       ": refused")
            .arg(refused)))
        << site.triggerMessage(refused).toStdString();
    EXPECT_EQ(site.triggerStatus(last), "9");
    EXPECT_EQ(inTransit(), "5");
    EXPECT_EQ(record(first), "9|Transaction Successful");
    EXPECT_EQ(record(last), "9|Transaction Successful");
    EXPECT_EQ(record(refused), "");
    EXPECT_TRUE(ErrorList.join('\n').contains(
        QStringLiteral("The record of applied trigger row RecID %1 [STKIBA] could not be written "
                       ": refused")
            .arg(refused)))
        << ErrorList.join('\n').toStdString();
}

// A goods-received note writes its outcome itself, after its own commit: its record is part of
// that commit, so a note whose outcome was lost is not copied over the branch's again.
TEST_F(Applied, AGoodsReceivedNoteRecordsItselfInItsOwnCommit) {
    const qint64 id = testsupport::goodsReceivedNote(site);
    site.exec(Role::HQ, kRefuseWriteBack);
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "0");
    ASSERT_EQ(record(id), "9|Create GRV Record") << log().toStdString();
    site.exec(Role::Branch, "UPDATE STKGRVHEAD SET DOCNO = 'changed at the branch'");
    site.exec(Role::HQ, "DROP TRIGGER NoWriteBack");
    SysControl::sc_ForgetParkedRows();  // read again without waiting out the pause
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "Create GRV Record");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DOCNO FROM STKGRVHEAD"), "changed at the branch");
}

// A record is marked once head office holds the row's outcome; until then the retention keeps
// it, however old it is.
TEST_F(Applied, ARecordIsMarkedOnlyOnceHeadOfficeHoldsTheOutcome) {
    const qint64 refused = acknowledge();
    site.exec(Role::HQ, kRefuseWriteBack);
    site.runQueue();
    EXPECT_EQ(record(refused, "Status || '|' || WrittenBack"), "9|");
    site.exec(Role::HQ, "DROP TRIGGER NoWriteBack");
    SysControl::sc_ForgetParkedRows();
    const qint64 taken = site.addTrigger("ZZZZZZ");
    site.runQueue();
    EXPECT_EQ(record(refused, "Status || '|' || WrittenBack"), "9|Y");
    EXPECT_EQ(record(taken, "Status || '|' || WrittenBack"), "9|Y");
}

// The embedded engine runs the rows' records and their outcomes from their shapes: the first
// of a shape is read from its text, the rows after it bind their values to its prepared form.
TEST_F(Applied, TheRecordsAndTheOutcomesRunFromTheirShapes) {
    const GroupRowsFor limit(50);
    for (int i = 0; i < 3; ++i) site.addTrigger("ZZZZZZ");
    QMap<QString, qint64> shaped;  // by connection, the most seen while the tick ran
    db::DbConnection::setCommandObserver(
        [&](const db::DbConnection& c, db::DbConnection::Command, const QString&) {
            shaped[c.name()] = qMax(shaped.value(c.name()), c.shapedRuns());
        });
    site.runQueue();
    db::DbConnection::setCommandObserver({});
    EXPECT_GE(shaped.value("Vorelan"), 2);
    EXPECT_GE(shaped.value("RemoteDB"), 2);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", "Status = '9' AND WrittenBack = 'Y'"), 3);
}

// A branch whose record has the earlier layout (no key hash, no mark) gets the columns it
// lacks, and its records still stand for their rows.
TEST_F(Applied, ARecordOfTheEarlierLayoutGetsTheColumnsItLacks) {
    const qint64 id = acknowledge();
    const QString created = site.scalar(
        Role::HQ, QStringLiteral("SELECT CreateDate || '|' || CreateTime FROM SvrTrig WHERE RecID "
                                 "= %1")
                      .arg(id));
    site.exec(Role::Branch, "DROP TABLE SvrTrigApplied");
    site.exec(Role::Branch,
              "CREATE TABLE SvrTrigApplied (RecID INTEGER NOT NULL PRIMARY KEY, TxTp VARCHAR(10) "
              "COLLATE SQLSERVER NOT NULL DEFAULT '', CreateDate VARCHAR(30) COLLATE SQLSERVER "
              "NOT NULL DEFAULT '', CreateTime VARCHAR(8) COLLATE SQLSERVER NOT NULL DEFAULT '', "
              "Status VARCHAR(1) COLLATE SQLSERVER NOT NULL DEFAULT '', ReturnMsg VARCHAR(200) "
              "COLLATE SQLSERVER NOT NULL DEFAULT '', AppliedDate VARCHAR(10) COLLATE SQLSERVER "
              "NOT NULL DEFAULT '', AppliedTime VARCHAR(8) COLLATE SQLSERVER NOT NULL DEFAULT '')");
    site.exec(Role::Branch,
              QStringLiteral("INSERT INTO SvrTrigApplied (RecID, TxTp, CreateDate, CreateTime, "
                             "Status, ReturnMsg, AppliedDate, AppliedTime) VALUES (%1, 'STKIBA', "
                             "'%2', '%3', '9', 'done before', '2026/12/14', '18:00:00')")
                  .arg(id)
                  .arg(created.section(u'|', 0, 0), created.section(u'|', 1, 1)));
    site.runQueue();
    EXPECT_TRUE(log().contains("Adding to the record of applied trigger rows : SvrTrigApplied"));
    EXPECT_EQ(site.triggerMessage(id), "done before");
    EXPECT_EQ(inTransit(), "10");
    EXPECT_EQ(record(id, "Status || '|' || RowKey || '|' || WrittenBack"), "9||Y");
}

// Another writer applied the note and recorded it after this server read the queue: the note's
// own record meets that one's key, this server's copy goes back, and the outcome the other
// writer recorded is written back, as for any row found applied.
TEST_F(Applied, ANoteAnotherWriterAppliedGetsItsRecordedOutcome) {
    const qint64 first = site.addTrigger("ZZZZZZ");
    const qint64 id = testsupport::goodsReceivedNote(site);
    const QMap<QString, QString> theirs = {
        {"RecID", QString::number(id)},
        {"TxTp", "STKGRV"},
        {"CreateDate",
         site.scalar(Role::HQ,
                     QStringLiteral("SELECT CreateDate FROM SvrTrig WHERE RecID = %1").arg(id))},
        {"CreateTime",
         site.scalar(Role::HQ,
                     QStringLiteral("SELECT CreateTime FROM SvrTrig WHERE RecID = %1").arg(id))},
        {"Status", "9"},
        {"ReturnMsg", "applied by the other server"},
        {"AppliedDate", "2026/12/15"},
        {"RowKey", rowKey(id)}};
    bool inserted = false;
    // As the row before it gets its outcome, the other writer records the note's row.
    db::DbConnection::setCommandObserver(
        [&](const db::DbConnection& c, db::DbConnection::Command, const QString& sql) {
            if (inserted || c.name() != QLatin1String("RemoteDB") ||
                !sql.contains(QStringLiteral("WHERE RecID = '%1'").arg(first)))
                return;
            inserted = true;
            site.insertRow(Role::Branch, "SvrTrigApplied", theirs);
        });
    site.runQueue();
    db::DbConnection::setCommandObserver({});
    ASSERT_TRUE(inserted);
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "applied by the other server");
    // The other writer's copy is not in this test's branch; this server's went back.
    EXPECT_EQ(site.count(Role::Branch, "STKGRVHEAD"), 0);
    EXPECT_TRUE(
        log().contains("[STKGRV] - already applied at the branch : applied by the other "
                       "server"))
        << log().toStdString();
}

// Each group's records are marked once head office took its outcomes, before the next group
// runs: a server killed at a later group's mark leaves only that group's records unmarked.
TEST_F(Applied, EachGroupsRecordsAreMarkedAsItsOutcomesAreWritten) {
    const GroupRowsFor limit(2);
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i) ids << site.addTrigger("ZZZZZZ");
    site.exec(Role::Branch, TestSite::shareRowInsert());
    ASSERT_TRUE(testsupport::killedAtTheMark(
        [&] {
            site.data.Connect_Branch_Vorelan();
            site.data.Connect_HQ_Vorelan();
            SysControl::sc_ReadTriggers();
        },
        2));
    site.data.CloseALLDatabases("N");
    QStringList marks;
    for (const qint64 id : ids) marks << site.triggerStatus(id) + u'|' + record(id, "WrittenBack");
    EXPECT_EQ(marks, (QStringList{"9|Y", "9|Y", "9|", "9|", "0|"}));
}

namespace {

enum class Unmarked { Kill, FailedMark, EarlierLayout };

struct MarkCase {
    const char* name;
    Unmarked how;
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class AppliedMarked : public Applied, public ::testing::WithParamInterface<MarkCase> {};

}  // namespace

// Records left unmarked are marked from head office's state on a later tick, whose queue may be
// empty: a record whose row head office holds with the recorded outcome, or no longer holds.
// A row still waiting there keeps its record unmarked.
TEST_P(AppliedMarked, ARecordLeftUnmarkedIsMarkedFromHeadOfficesState) {
    const MarkCase& c = GetParam();
    site.runQueue();  // an idle tick: the server's look for records left unmarked is done
    const qint64 done = acknowledge();
    const qint64 gone = site.addTrigger("ZZZZZZ");
    const qint64 waiting = site.addTrigger("ZZZZZZ");
    if (c.how == Unmarked::FailedMark)
        site.exec(Role::Branch,
                  "CREATE TRIGGER NoMark BEFORE UPDATE ON SvrTrigApplied BEGIN SELECT "
                  "RAISE(ABORT, 'database or disk is full'); END");
    site.exec(Role::HQ, QStringLiteral("CREATE TRIGGER NoWriteBack BEFORE UPDATE ON SvrTrig WHEN "
                                       "NEW.RecID = %1 BEGIN SELECT RAISE(ABORT, 'locked by "
                                       "audit'); END")
                            .arg(waiting));
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(done), "9");
    ASSERT_EQ(site.triggerStatus(waiting), "0");
    site.exec(Role::HQ, QStringLiteral("DELETE FROM SvrTrig WHERE RecID = %1").arg(gone));
    switch (c.how) {
        case Unmarked::Kill:
            // Killed between the write-back and the mark; started again.
            site.exec(Role::Branch, "UPDATE SvrTrigApplied SET WrittenBack = ''");
            SysControl::sc_ResetTicks();
            break;
        case Unmarked::FailedMark:
            ASSERT_TRUE(
                log().contains("applied trigger rows could not be marked : database or "
                               "disk is full"))
                << log().toStdString();
            site.exec(Role::Branch, "DROP TRIGGER NoMark");
            break;
        case Unmarked::EarlierLayout:
            // The records as the earlier layout kept them: no mark, no key hash.
            site.exec(Role::Branch, "ALTER TABLE SvrTrigApplied RENAME TO Kept");
            site.exec(Role::Branch,
                      "CREATE TABLE SvrTrigApplied (RecID INTEGER NOT NULL PRIMARY KEY, TxTp "
                      "VARCHAR(10) COLLATE SQLSERVER NOT NULL DEFAULT '', CreateDate VARCHAR(30) "
                      "COLLATE SQLSERVER NOT NULL DEFAULT '', CreateTime VARCHAR(8) COLLATE "
                      "SQLSERVER NOT NULL DEFAULT '', Status VARCHAR(1) COLLATE SQLSERVER NOT "
                      "NULL DEFAULT '', ReturnMsg VARCHAR(200) COLLATE SQLSERVER NOT NULL "
                      "DEFAULT '', AppliedDate VARCHAR(10) COLLATE SQLSERVER NOT NULL DEFAULT "
                      "'', AppliedTime VARCHAR(8) COLLATE SQLSERVER NOT NULL DEFAULT '')");
            site.exec(Role::Branch,
                      "INSERT INTO SvrTrigApplied SELECT RecID, TxTp, CreateDate, CreateTime, "
                      "Status, ReturnMsg, AppliedDate, AppliedTime FROM Kept");
            site.exec(Role::Branch, "DROP TABLE Kept");
            break;
    }
    if (c.how != Unmarked::EarlierLayout) {
        ASSERT_EQ(site.count(Role::Branch, "SvrTrigApplied", "WrittenBack = 'Y'"), 0);
    }
    site.setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 40, 0)));  // past the row's pause
    site.runQueue();  // the waiting row's outcome is refused again
    EXPECT_EQ(site.triggerStatus(waiting), "0");
    EXPECT_EQ(record(done, "Status || '|' || WrittenBack"), "9|Y");
    EXPECT_EQ(record(gone, "Status || '|' || WrittenBack"), "9|Y");
    EXPECT_EQ(record(waiting, "Status || '|' || WrittenBack"), "9|");
    EXPECT_EQ(inTransit(), "5");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppliedMarked,
    ::testing::Values(MarkCase{"AfterAKill", Unmarked::Kill},
                      MarkCase{"AfterAFailedMark", Unmarked::FailedMark},
                      MarkCase{"AfterTheLayoutUpgrade", Unmarked::EarlierLayout}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

// The records past their retention go a piece a tick, each piece outside the groups' branch
// transactions; those inside the retention stay.
TEST_F(Applied, RecordsPastTheirRetentionGoInPiecesOutsideTheGroups) {
    const GroupRowsFor limit(50);
    site.exec(Role::Branch,
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
              "INSERT INTO SvrTrigApplied (RecID, TxTp, Status, AppliedDate, WrittenBack) "
              "SELECT 100000 + i, 'STKMS', '9', '2026/10/01', 'Y' FROM n");
    site.exec(Role::Branch,
              "INSERT INTO SvrTrigApplied (RecID, TxTp, Status, AppliedDate, WrittenBack) VALUES "
              "(200002, 'STKMS', '9', '2026/12/01', 'Y')");
    QStringList inGroup;
    db::DbConnection::setCommandObserver(
        [&](const db::DbConnection& c, db::DbConnection::Command, const QString& sql) {
            if (c.inGroup() && sql.startsWith(QLatin1String("DELETE FROM SvrTrigApplied")))
                inGroup << sql.left(80);
        });
    const QList<int> left = {1500, 500, 0, 0};
    for (int expected : left) {
        site.addTrigger("ZZZZZZ");
        site.addTrigger("ZZZZZZ");
        site.runQueue();
        EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", "RecID BETWEEN 100001 AND 102500"),
                  expected);
    }
    db::DbConnection::setCommandObserver({});
    EXPECT_EQ(inGroup, QStringList{});
    EXPECT_EQ(site.count(Role::Branch, "SvrTrigApplied", "RecID = 200002"), 1);
}
