#include <sqlite3.h>

#include <QFile>
#include <iterator>

#include "debtors/DebRefSite.h"
#include "support/RawSqlite.h"

using namespace debreftest;

namespace {

struct Kind {
    const char* code;
    const char* deleteOnly;
    const char* authTxTp;
    const char* failure;
};
const Kind kSale{"DEBPA", "DEBPAD", "POSASL",
                 "ERROR - Debtors : Account Sale Pre-Authorisation NOT processed : ACC1"};
const Kind kReturn{"DEBPR", "DEBPRD", "POSART",
                   "ERROR - Debtors : Account Returns Pre-Authorisation NOT processed : ACC1"};
const Kind kKinds[] = {kSale, kReturn};

class DebPreAuth : public DebRefSite {
  protected:
    void auth(Role r, const Kind& k, const QString& authNo, const QString& status = "O") {
        row(r, "DEBPreAuth",
            {{"CO", "01"},
             {"Branch", "002"},
             {"TranDate", "2026/12/15"},
             {"AuthNo", authNo},
             {"Account", "ACC1"},
             {"CRLimit", "5000.5"},
             {"Status", status},
             {"TxTp", k.authTxTp},
             {"DTOUser", "HQUSER"},
             {"OTP", "4711"}});
    }
    qint64 runAuth(const QString& code) {
        return run(code, {{"Account", "ACC1"}, {"Text1", "2026/12/15"}});
    }
    QString authNos(const Kind& k) {
        return site.scalar(Role::Branch,
                           QString("SELECT group_concat(AuthNo || Status, ',') FROM "
                                   "(SELECT * FROM DEBPreAuth WHERE TxTp = '%1' ORDER BY RecID)")
                               .arg(k.authTxTp));
    }
};

}  // namespace

TEST_F(DebPreAuth, OpenAuthorisationReplacesTheBranchCopy) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        site.exec(Role::Branch, "DELETE FROM DEBPreAuth");
        auth(Role::Branch, k, "OLD");
        auth(Role::Branch, k, "USED", "C");  // no longer open: neither found nor deleted
        auth(Role::HQ, k, QString(k.code) + "-1");
        const qint64 id = runAuth(QString(k.code) + "X");
        EXPECT_EQ(site.triggerStatus(id), "9");
        EXPECT_EQ(authNos(k), QString("USEDC,%1-1O").arg(k.code));
        EXPECT_EQ(
            site.scalar(Role::Branch,
                        QString("SELECT CRLimit || DTOUser || OTP FROM DEBPreAuth WHERE AuthNo = "
                                "'%1-1'")
                            .arg(k.code)),
            "5000.5HQUSER4711");
    }
}

TEST_F(DebPreAuth, NewestOpenReturnAuthorisationIsCopied) {
    auth(Role::HQ, kReturn, "R1");
    auth(Role::HQ, kReturn, "R2");
    auth(Role::HQ, kReturn, "R0-CLOSED", "C");
    EXPECT_EQ(site.triggerStatus(runAuth("DEBPR")), "9");
    EXPECT_EQ(authNos(kReturn), "R2O");
}

TEST_F(DebPreAuth, ClosedAtHeadOfficeFailsAndKeepsTheBranchCopy) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        site.exec(Role::Branch, "DELETE FROM DEBPreAuth");
        site.exec(Role::HQ, "DELETE FROM DEBPreAuth");
        auth(Role::Branch, k, "OLD");
        auth(Role::HQ, k, "NEW", "C");
        const qint64 id = runAuth(k.code);
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_EQ(site.triggerMessage(id), k.failure);
        EXPECT_EQ(authNos(k), "OLDO");
    }
}

TEST_F(DebPreAuth, DeleteOnlyCodesRemoveTheirOwnKindOnly) {
    auth(Role::Branch, kSale, "S1");
    auth(Role::Branch, kReturn, "R1");
    EXPECT_EQ(site.triggerStatus(runAuth("DEBPAD")), "9");
    EXPECT_EQ(authNos(kSale), "");
    EXPECT_EQ(authNos(kReturn), "R1O");
    EXPECT_EQ(site.triggerStatus(runAuth("DEBPAD")), "9");  // nothing left to delete is no failure
    EXPECT_EQ(site.triggerStatus(runAuth("DEBPRD")), "9");
    EXPECT_EQ(authNos(kReturn), "");
}

TEST_F(DebPreAuth, ReadOrWriteFailureKeepsTheBranchCopy) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        site.exec(Role::Branch, "DROP TRIGGER IF EXISTS refuse_DEBPreAuth");
        site.exec(Role::Branch, "DELETE FROM DEBPreAuth");
        site.exec(Role::HQ, "DELETE FROM DEBPreAuth");
        auth(Role::Branch, k, "OLD");
        auth(Role::HQ, k, "NEW");
        refuseInserts("DEBPreAuth");
        const qint64 id = runAuth(k.code);
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_EQ(site.triggerMessage(id), k.failure);
        EXPECT_EQ(authNos(k), "OLDO");  // the delete went back with the refused insert
    }
    site.exec(Role::HQ, "DROP TABLE DEBPreAuth");
    EXPECT_EQ(site.triggerStatus(runAuth("DEBPR")), "2");
    EXPECT_EQ(authNos(kReturn), "OLDO");
    EXPECT_TRUE(SysVoz::logLines().join(u'\n').contains("SQL ERROR - Reading DebPreAuth : ACC1\r"));
}

namespace {

// A pre-authorisation of the key the trigger rows below name (company, own branch, ACC1,
// 2026/12/17, open, the kind's TxTp), with the columns given otherwise.
QMap<QString, QString> keyRow(const Kind& k, const QMap<QString, QString>& other = {}) {
    QMap<QString, QString> v = {
        {"CO", "01"},    {"Branch", "002"},    {"Account", "ACC1"}, {"TranDate", "2026/12/17"},
        {"Status", "O"}, {"TxTp", k.authTxTp}, {"AuthNo", "NEW"},   {"CRLimit", "100"}};
    for (auto it = other.begin(); it != other.end(); ++it) v.insert(it.key(), it.value());
    return v;
}

// Beside the key, one row for each key column the copy's statements name, differing from the key
// in that column alone: another company, branch, account, date (the day before, and a time of
// the same day), status and kind.
struct Twin {
    const char* name;
    const char* column;
    const char* value;
};
const Twin kTwins[] = {{"Company", "CO", "98"},
                       {"Branch", "Branch", "003"},
                       {"Account", "Account", "ACC2"},
                       {"DayBefore", "TranDate", "2026/12/16"},
                       {"TimeOfTheDay", "TranDate", "2026/12/17 10:30:00"},
                       {"Status", "Status", "C"},
                       {"Kind", "TxTp", "OTHER"}};

struct TwinCase {
    const char* name;
    const Kind* kind;
    const char* code;
    bool removes;
};
void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

class DebPreAuthTwins : public DebPreAuth, public ::testing::WithParamInterface<TwinCase> {};

}  // namespace

// The copy and the delete keep to the key: every twin at the branch is as it was, and the copy
// is head office's row of the key, not a twin's (head office holds twins before and after it,
// so that neither its first row nor its newest is a twin's by chance).
TEST_P(DebPreAuthTwins, EveryRowBesideTheKeyIsAsItWas) {
    const TwinCase& c = GetParam();
    const Kind& k = *c.kind;
    auto twins = [&](Role r, const QString& prefix) {
        for (const Twin& t : kTwins)
            row(r, "DEBPreAuth",
                keyRow(k, {{t.column, t.value}, {"AuthNo", prefix + t.name}, {"CRLimit", "7"}}));
    };
    twins(Role::HQ, "HQ1");
    row(Role::HQ, "DEBPreAuth", keyRow(k));
    twins(Role::HQ, "HQ2");
    row(Role::Branch, "DEBPreAuth", keyRow(k, {{"AuthNo", "OLD"}}));
    twins(Role::Branch, "BR");
    const QString besideKey =
        "SELECT RecID, CO, Branch, Account, TranDate, Status, TxTp, AuthNo, "
        "CRLimit FROM DEBPreAuth WHERE AuthNo LIKE 'BR%' ORDER BY RecID";
    const QStringList before = site.rows(Role::Branch, besideKey);
    ASSERT_EQ(before.size(), int(std::size(kTwins)));
    const qint64 id = run(c.code, {{"Account", "ACC1"}, {"Text1", "2026/12/17"}});
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.rows(Role::Branch, besideKey), before);
    EXPECT_EQ(site.rows(Role::Branch,
                        QString("SELECT AuthNo || '|' || CRLimit FROM DEBPreAuth WHERE AuthNo NOT "
                                "LIKE 'BR%'")),
              c.removes ? QStringList{} : QStringList{"NEW|100"});
}

INSTANTIATE_TEST_SUITE_P(Codes, DebPreAuthTwins,
                         ::testing::Values(TwinCase{"SaleCopy", &kSale, "DEBPA", false},
                                           TwinCase{"SaleDelete", &kSale, "DEBPAD", true},
                                           TwinCase{"ReturnCopy", &kReturn, "DEBPR", false},
                                           TwinCase{"ReturnDelete", &kReturn, "DEBPRD", true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct Spelling {
    const char* name;
    const char* text1;
};
void PrintTo(const Spelling& s, std::ostream* os) { *os << s.name; }

class DebPreAuthDates : public DebPreAuth, public ::testing::WithParamInterface<Spelling> {};

}  // namespace

// The trigger row's date is a text: whatever its spelling, it names the authorisation's date, at
// head office and at the branch (whose copy it replaces).
TEST_P(DebPreAuthDates, EachSpellingOfTheDateFindsItsAuthorisation) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        site.exec(Role::Branch, "DELETE FROM DEBPreAuth");
        site.exec(Role::HQ, "DELETE FROM DEBPreAuth");
        row(Role::HQ, "DEBPreAuth", keyRow(k));
        row(Role::Branch, "DEBPreAuth", keyRow(k, {{"AuthNo", "OLD"}}));
        const qint64 id = run(k.code, {{"Account", "ACC1"}, {"Text1", GetParam().text1}});
        EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
        EXPECT_EQ(authNos(k), "NEWO");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, DebPreAuthDates,
    ::testing::Values(Spelling{"Slashes", "2026/12/17"},
                      Spelling{"MidnightWrittenOut", "2026/12/17 00:00:00"},
                      Spelling{"AsSqlServerWritesIt", "2026-12-17 00:00:00.000"},
                      Spelling{"Dashes", "2026-12-17"}, Spelling{"YearMonthDay", "20261217"},
                      Spelling{"TrailingBlank", "2026/12/17 "}),
    [](const auto& info) { return std::string(info.param.name); });

// Head office's own programs write the date after the site was made, midnight written out, and
// two rows name it so: the second replaces the branch's copy that the first made.
TEST_F(DebPreAuth, TwoRowsOfOneDateLeaveOneCopy) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        site.exec(Role::Branch, "DELETE FROM DEBPreAuth");
        site.exec(Role::HQ, "DELETE FROM DEBPreAuth");
        row(Role::HQ, "DEBPreAuth", keyRow(k));
        sqlite3* hq = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(site.databasePath(Role::HQ)).constData(), &hq),
                  SQLITE_OK);
        db::addCollations(hq);
        const int rc = sqlite3_exec(hq, "UPDATE DEBPreAuth SET TranDate = '2026/12/17 00:00:00'",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(hq);
        ASSERT_EQ(rc, SQLITE_OK);
        const QMap<QString, QString> trigger = {{"Account", "ACC1"},
                                                {"Text1", "2026/12/17 00:00:00"}};
        const qint64 first = site.addTrigger(k.code, trigger);
        const qint64 second = site.addTrigger(k.code, trigger);
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(first), "9") << site.triggerMessage(first).toStdString();
        EXPECT_EQ(site.triggerStatus(second), "9") << site.triggerMessage(second).toStdString();
        EXPECT_EQ(authNos(k), "NEWO");
    }
}

namespace {

// A spelling of the pre-authorisation's date in the trigger row's Text1, and whether SQL Server
// reads it (then the row of that date is found and copied) or refuses it.
struct ReadOrRefused {
    const char* name;
    const char* text1;
    const char* tranDate;  // the date of the rows at head office and the branch
    bool read;
};
const ReadOrRefused kReadOrRefused[] = {
    {"Slashes", "2026/12/17", "2026/12/17", true},
    {"Dashes", "2026-12-17", "2026/12/17", true},
    {"EightDigits", "20261217", "2026/12/17", true},
    {"SixDigits", "261217", "2026/12/17", true},
    {"TwoDigitYear", "26/12/17", "2026/12/17", true},
    {"MonthNameAsCastWritesIt", "Dec 17 2026 12:00AM", "2026/12/17", true},
    {"MonthNameAtFourPm", "Dec 17 2026  4 PM", "2026/12/17 16:00:00", true},
    {"IsoWithEveryElement", "2026-12-17T00:00:00", "2026/12/17", true},
    {"TAfterSlashes", "2026/12/17T00:00:00", "2026/12/17", false},
    {"TWithoutSeconds", "2026-12-17T00:00", "2026/12/17", false},
    {"FourFractionDigits", "2026/12/17 00:00:00.0000", "2026/12/17", false},
};
void PrintTo(const ReadOrRefused& s, std::ostream* os) { *os << s.name; }

class DebPreAuthSqlServerDates : public DebPreAuth,
                                 public ::testing::WithParamInterface<ReadOrRefused> {};

}  // namespace

// Every spelling SQL Server reads finds the rows of its date, at head office and at the branch;
// a spelling it refuses fails the row and leaves the branch's copy.
TEST_P(DebPreAuthSqlServerDates, TheDateIsFoundAsSqlServerReadsIt) {
    const ReadOrRefused& s = GetParam();
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.code);
        site.exec(Role::Branch, "DELETE FROM DEBPreAuth");
        site.exec(Role::HQ, "DELETE FROM DEBPreAuth");
        row(Role::HQ, "DEBPreAuth", keyRow(k, {{"TranDate", s.tranDate}}));
        row(Role::Branch, "DEBPreAuth", keyRow(k, {{"TranDate", s.tranDate}, {"AuthNo", "OLD"}}));
        const qint64 id = run(k.code, {{"Account", "ACC1"}, {"Text1", s.text1}});
        if (s.read) {
            EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
            EXPECT_EQ(authNos(k), "NEWO");
        } else {
            EXPECT_EQ(site.triggerStatus(id), "2");
            EXPECT_EQ(site.triggerMessage(id), k.failure);
            EXPECT_EQ(authNos(k), "OLDO");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ReadOrRefused, DebPreAuthSqlServerDates,
                         ::testing::ValuesIn(kReadOrRefused),
                         [](const auto& info) { return std::string(info.param.name); });
