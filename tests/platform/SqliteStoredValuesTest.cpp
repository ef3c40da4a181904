// Values as the embedded engine keeps them: a number column holds a number, and one date is one
// value (a DATETIME is stored in one form whatever its spelling, and every value compared with
// it is read as the column keeps it); a file that an earlier version wrote otherwise is
// rewritten once when it is opened.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <tuple>

#include "platform/db/DbBatch.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteEngine.h"
#include "support/RawSqlite.h"
#include "support/SqliteFile.h"

using db::DbValue;

namespace {

const char* kDatedSchema = R"(
CREATE TABLE Dated (
  RecID INTEGER PRIMARY KEY AUTOINCREMENT,
  Code VARCHAR(5) COLLATE SQLSERVER,
  Hits INTEGER DEFAULT 0,
  Made DATETIME COLLATE SQLDATE2,
  Note VARCHAR(30) COLLATE SQLSERVER,
  Amount NUMERIC,
  Total NUMERIC(18,4)
);
CREATE INDEX Dated_Made ON Dated (Made);
)";

// A spelling of one of two moments: the day itself (0) or half past ten on it (1).
struct Form {
    const char* name;
    const char* text;
    int moment;
};
const Form kForms[] = {
    {"Slashes", "2026/12/17", 0},
    {"MidnightWrittenOut", "2026/12/17 00:00:00", 0},
    {"MidnightWithMilliseconds", "2026/12/17 00:00:00.000", 0},
    {"Dashes", "2026-12-17", 0},
    {"YearMonthDay", "20261217", 0},
    {"TrailingBlank", "2026/12/17 ", 0},
    {"MinutesWithoutSeconds", "2026/12/17 10:30", 1},
    {"TimeWithDashes", "2026-12-17 10:30:00", 1},
    {"MillisecondsAfterAT", "2026-12-17T10:30:00.000", 1},
    {"Dotted", "2026.12.17", 0},
    {"MonthFirst", "12/17/2026", 0},
    {"MonthFirstDotted", "12.17.2026", 0},
    {"MonthFirstWithATime", "12/17/2026 10:30:00", 1},
    {"AMillisecondOffTheTick", "2026/12/17 00:00:00.001", 0},
    {"MidnightWithAM", "2026/12/17 00:00 AM", 0},
    {"MorningWithAM", "2026/12/17 10:30 AM", 1},
};
void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }
// Each moment as the column keeps it.
const char* const kKept[] = {"2026/12/17", "2026/12/17 10:30:00"};

// How the row came to hold its date.
enum class Written { Values, Selected, Bound, Shaped, Updated, ByAnotherProgram };
struct Writer {
    const char* name;
    Written how;
};
const Writer kWriters[] = {
    {"Values", Written::Values},   {"Selected", Written::Selected},
    {"Bound", Written::Bound},     {"Shaped", Written::Shaped},
    {"Updated", Written::Updated}, {"ByAnotherProgram", Written::ByAnotherProgram}};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

QString quoted(const QString& v) { return u'\'' + QString(v).replace(u'\'', "''") + u'\''; }

class ValuesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_syncs = db::setSqliteDiskSyncs(false);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(testsupport::makeSqliteFile(m_dir.path(), QStringLiteral("branch")));
        reopen();
        m_conn->execute(QString::fromUtf8(kDatedSchema));
        reopen();  // the file of this version, marked so when it is opened
    }
    void TearDown() override { db::setSqliteDiskSyncs(m_syncs); }
    void reopen() {
        m_conn.reset();
        m_conn = testsupport::openSqliteFile(m_dir.path(), QStringLiteral("branch"));
    }
    // A statement run outside the engine, as an earlier version or another program ran it.
    void raw(const QString& sql) {
        sqlite3* h = nullptr;
        const QByteArray path =
            QFile::encodeName(QDir(m_dir.path()).filePath(QStringLiteral("data/branch.db")));
        ASSERT_EQ(sqlite3_open(path.constData(), &h), SQLITE_OK);
        db::addCollations(h);
        char* err = nullptr;
        const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
        const QString message = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        sqlite3_close(h);
        ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
    }
    void write(Written how, const QString& code, const QString& date) {
        switch (how) {
            case Written::Values:
                m_conn->execute(QStringLiteral("INSERT INTO Dated (Code, Made, Note) VALUES (%1, "
                                               "%2, %2)")
                                    .arg(quoted(code), quoted(date)));
                return;
            case Written::Selected:
                m_conn->execute(
                    QStringLiteral("INSERT INTO Dated (Code, Made, Note) SELECT %1, %2, %2")
                        .arg(quoted(code), quoted(date)));
                return;
            case Written::Bound:
                m_conn->execute(
                    QStringLiteral("INSERT INTO Dated (Code, Made, Note) VALUES (:c, :d, :d)"),
                    {{QStringLiteral("c"), DbValue::fromText(code)},
                     {QStringLiteral("d"), DbValue::fromText(date)}});
                return;
            case Written::Shaped: {
                db::Shaped s(u"INSERT INTO Dated ( [Code], [Made], [Note] ) VALUES ( ");
                s.text(code).sql(u", ").text(date).sql(u", ").text(date).sql(u" )");
                m_conn->execute(db::Batch(std::move(s)));
                return;
            }
            case Written::Updated:
                m_conn->execute(
                    QStringLiteral("INSERT INTO Dated (Code) VALUES (%1)").arg(quoted(code)));
                m_conn->execute(
                    QStringLiteral("UPDATE Dated SET Made = %2, Note = %2 WHERE Code = %1")
                        .arg(quoted(code), quoted(date)));
                return;
            case Written::ByAnotherProgram:
                raw(QStringLiteral("INSERT INTO Dated (Code, Made, Note) VALUES (%1, %2, %2)")
                        .arg(quoted(code), quoted(date)));
                return;
        }
    }
    QString scalar(const QString& sql) {
        const db::DbResult r = m_conn->select(sql);
        return r.rows.isEmpty() ? QString() : r.rows[0][0].text;
    }
    QString hits() {
        QStringList codes;
        for (const auto& r :
             m_conn->select("SELECT Code FROM Dated WHERE Hits = 1 ORDER BY Code").rows)
            codes << r[0].text;
        return codes.join(u',');
    }

    bool m_syncs = true;
    QTemporaryDir m_dir;
    std::unique_ptr<db::DbConnection> m_conn;
};

// The statements that compare a value with the date column, each marking the rows it finds.
struct Path {
    const char* name;
    std::function<void(db::DbConnection&, const QString&)> run;
};
void text(db::DbConnection& c, const char* sql, const QString& date) {
    c.execute(QString::fromLatin1(sql).arg(quoted(date)));
}
const Path kPaths[] = {
    {"Equals", [](auto& c, auto& d) { text(c, "UPDATE Dated SET Hits = 1 WHERE Made = %1", d); }},
    {"ValueFirst",
     [](auto& c, auto& d) { text(c, "UPDATE Dated SET Hits = 1 WHERE %1 = Made", d); }},
    {"InAList",
     [](auto& c, auto& d) {
         text(c, "UPDATE Dated SET Hits = 1 WHERE Made IN ('1999/01/01', %1)", d);
     }},
    {"Between",
     [](auto& c, auto& d) {
         text(c, "UPDATE Dated SET Hits = 1 WHERE Made BETWEEN %1 AND %1", d);
     }},
    {"JoinedOn",
     [](auto& c, auto& d) {
         text(c,
              "UPDATE Dated SET Hits = 1 WHERE RecID IN (SELECT a.RecID FROM Dated a JOIN Dated "
              "b ON b.RecID = a.RecID AND b.Made = %1)",
              d);
     }},
    {"SetFromAComparison",
     [](auto& c, auto& d) {
         text(c, "UPDATE Dated SET Hits = CASE WHEN Made = %1 THEN 1 ELSE 0 END", d);
     }},
    {"TextWithAComment",
     [](auto& c, auto& d) {
         text(c, "UPDATE Dated SET Hits = 1 WHERE Made = %1 -- the day's rows", d);
     }},
    {"NamedParameter",
     [](auto& c, auto& d) {
         c.execute(QStringLiteral("UPDATE Dated SET Hits = 1 WHERE Made = :day"),
                   {{QStringLiteral("day"), DbValue::fromText(d)}});
     }},
    {"Shaped",
     [](auto& c, auto& d) {
         db::Shaped s(u"UPDATE Dated SET Hits = 1 WHERE [Made] = ");
         s.text(d);
         c.execute(db::Batch(std::move(s)));
     }},
};

class StoredDates : public ValuesTest,
                    public ::testing::WithParamInterface<std::tuple<Form, Writer>> {};

}  // namespace

// Beside the row of the moment (A), a row of the other moment of the day (B) and one of the
// next day (C): every spelling of a moment, on every path, finds its own row and no other.
TEST_P(StoredDates, EverySpellingOnEveryPathFindsTheSameDate) {
    const auto& [form, writer] = GetParam();
    write(writer.how, "A", QString::fromLatin1(form.text));
    m_conn->execute(QStringLiteral("INSERT INTO Dated (Code, Made) VALUES ('B', '%1'), ('C', "
                                   "'2026/12/18')")
                        .arg(QLatin1String(kKept[1 - form.moment])));
    reopen();
    // One form in the date column as the server writes it, the text as it was in the text
    // column; another program's spelling stays as it wrote it (its digits alone are SQLite's
    // number, no date).
    const bool other = writer.how == Written::ByAnotherProgram;
    const bool number = other && QString::fromLatin1(form.text).toLongLong() > 0;
    EXPECT_EQ(scalar("SELECT typeof(Made) || '|' || CAST(Made AS TEXT) || '|' || Note FROM "
                     "Dated WHERE Code = 'A'"),
              QStringLiteral("%1|%2|%3")
                  .arg(number ? u"integer" : u"text",
                       other ? QLatin1String(form.text) : QLatin1String(kKept[form.moment]),
                       QLatin1String(form.text)));
    for (const Form& compared : kForms) {
        for (const Path& path : kPaths) {
            SCOPED_TRACE(std::string(compared.name) + " " + path.name);
            m_conn->execute(QStringLiteral("UPDATE Dated SET Hits = 0"));
            path.run(*m_conn, QString::fromLatin1(compared.text));
            EXPECT_EQ(hits(), compared.moment != form.moment ? "B" : number ? "" : "A");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, StoredDates,
                         ::testing::Combine(::testing::ValuesIn(kForms),
                                            ::testing::ValuesIn(kWriters)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// A value compared with a date that is no date is refused, on the text path as on the others.
TEST_F(ValuesTest, AComparedValueThatIsNoDateIsRefusedOnEveryPath) {
    m_conn->execute(QStringLiteral("INSERT INTO Dated (Code, Made) VALUES ('A', '2026/12/17')"));
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        try {
            path.run(*m_conn, QStringLiteral("soon"));
            ADD_FAILURE() << "accepted";
        } catch (const db::EDatabaseError& e) {
            EXPECT_EQ(e.sqlState().toStdString(), "22007");
        }
    }
}

namespace {

// Two texts another program writes that SQL Server holds as one DATETIME value.
struct SameMoment {
    const char* name;
    const char* first;
    const char* second;
};
const SameMoment kSameMoments[] = {
    {"BlankIsTheFirstDay", "", "1900/01/01"},
    {"AMillisecondOffTheTick", "2026/12/17 10:00:00.000", "2026/12/17 10:00:00.001"},
    {"OffTheTickInTheColumnsForm", "2026/12/17 10:00:00.003", "2026/12/17 10:00:00.002"},
    {"MidnightWithAM", "2026/12/17", "2026/12/17 00:00 AM"},
    {"AnHourPastNoonWithPM", "2026/12/17 13:00:00", "2026-12-17 13:00 PM"},
};
void PrintTo(const SameMoment& m, std::ostream* os) { *os << m.name; }

class SameMoments : public ::testing::TestWithParam<SameMoment> {};

}  // namespace

// Through the plain sqlite3 library with the module: a UNIQUE index over the date refuses the
// second spelling, and each spelling finds the other's row, as on SQL Server.
TEST_P(SameMoments, AreOneValueToTheIndexAndToEveryComparison) {
    const SameMoment& m = GetParam();
    QTemporaryDir dir;
    testsupport::RawSqlite raw(QDir(dir.path()).filePath(QStringLiteral("other.db")));
    raw.exec(QStringLiteral("CREATE TABLE Moments (Code TEXT, Made DATETIME COLLATE SQLDATE2); "
                            "CREATE UNIQUE INDEX Moments_Made ON Moments (Made); "
                            "INSERT INTO Moments VALUES ('A', %1)")
                 .arg(quoted(QString::fromLatin1(m.first))));
    char* err = nullptr;
    const int rc = sqlite3_exec(raw.h,
                                QStringLiteral("INSERT INTO Moments VALUES ('B', %1)")
                                    .arg(quoted(QString::fromLatin1(m.second)))
                                    .toUtf8()
                                    .constData(),
                                nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_CONSTRAINT) << (err ? err : "");
    sqlite3_free(err);
    raw.exec(QStringLiteral("DROP INDEX Moments_Made; INSERT INTO Moments VALUES ('B', %1)")
                 .arg(quoted(QString::fromLatin1(m.second))));
    for (const char* compared : {m.first, m.second})
        EXPECT_EQ(raw.rows(QStringLiteral("SELECT group_concat(Code) FROM Moments WHERE Made = "
                                          "%1")
                               .arg(quoted(QString::fromLatin1(compared)))),
                  QStringLiteral("A,B"))
            << compared;
    EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Spellings, SameMoments, ::testing::ValuesIn(kSameMoments),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A number as head office writes it, and the double the branch must hold.
struct Number {
    const char* name;
    const char* text;
    const char* column;
};
const Number kNumbers[] = {
    {"SumOfTenths", "0.30000000000000004", "Amount"},
    {"Third", "0.3333333333333333", "Amount"},
    {"SeventeenDigits", "0.12345678901234568", "Amount"},
    {"Negative", "-1234567.8901234567", "Amount"},
    {"WholeBeyondTwoToTheFiftyThree", "9007199254740993", "Amount"},
    {"EighteenDigitsOfANumeric184", "12345678901234.5678", "Total"},
    {"NegativeEighteenDigitsOfANumeric184", "-12345678901234.5678", "Total"},
};
void PrintTo(const Number& n, std::ostream* os) { *os << n.name; }

class NumberColumns : public ValuesTest, public ::testing::WithParamInterface<Number> {};

}  // namespace

// Whatever path a number takes, and whatever texts stand beside it in its statement (a NUL
// among them), its column holds a number: the nearest double of its digits, or the whole
// number itself.
TEST_P(NumberColumns, HoldANumberOnEveryPath) {
    const Number& n = GetParam();
    const QString col = QString::fromLatin1(n.column), v = QString::fromLatin1(n.text);
    const QString nul = QStringLiteral("N") + QChar(0);
    struct Way {
        const char* name;
        std::function<void()> write;
    } ways[] = {
        {"QuotedLiteral",
         [&] {
             m_conn->execute(
                 QStringLiteral("INSERT INTO Dated (Code, %1) VALUES ('A', '%2')").arg(col, v));
         }},
        {"NumberLiteral",
         [&] {
             m_conn->execute(
                 QStringLiteral("INSERT INTO Dated (Code, %1) VALUES ('A', %2)").arg(col, v));
         }},
        {"Selected",
         [&] {
             m_conn->execute(
                 QStringLiteral("INSERT INTO Dated (Code, %1) SELECT 'A', '%2'").arg(col, v));
         }},
        {"BoundBesideANul",
         [&] {
             m_conn->execute(QStringLiteral("INSERT INTO Dated (Code, Note, %1) VALUES ('A', :n, "
                                            ":v)")
                                 .arg(col),
                             {{QStringLiteral("n"), DbValue::fromText(nul)},
                              {QStringLiteral("v"), DbValue::fromText(v)}});
         }},
        {"ShapedText",
         [&] {
             db::Shaped s(QStringLiteral("INSERT INTO Dated ( [Code], [%1] ) VALUES ( ").arg(col));
             s.text(QStringLiteral("A")).sql(u", ").text(v).sql(u" )");
             m_conn->execute(db::Batch(std::move(s)));
         }},
        {"ShapedBesideANul",
         [&] {
             db::Shaped s(
                 QStringLiteral("INSERT INTO Dated ( [Code], [Note], [%1] ) VALUES ( ").arg(col));
             s.text(QStringLiteral("A")).sql(u", ").text(nul).sql(u", ").number(v).sql(u" )");
             m_conn->execute(db::Batch(std::move(s)));
         }},
        {"Updated",
         [&] {
             m_conn->execute(QStringLiteral("INSERT INTO Dated (Code) VALUES ('A')"));
             m_conn->execute(
                 QStringLiteral("UPDATE Dated SET %1 = '%2' WHERE Code = 'A'").arg(col, v));
         }},
    };
    bool whole = false;
    const qint64 integer = v.toLongLong(&whole);
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        m_conn->execute(QStringLiteral("DELETE FROM Dated"));
        w.write();
        const db::DbResult r = m_conn->select(
            QStringLiteral("SELECT typeof(%1), %1 FROM Dated WHERE Code = 'A'").arg(col));
        ASSERT_EQ(r.rows.size(), 1);
        const DbValue& held = r.rows[0][1];
        if (whole) {
            EXPECT_EQ(r.rows[0][0].text, "integer");
            EXPECT_EQ(held.integer, integer);
        } else {
            EXPECT_EQ(r.rows[0][0].text, "real");
            EXPECT_EQ(held.real, v.toDouble());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, NumberColumns, ::testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });
