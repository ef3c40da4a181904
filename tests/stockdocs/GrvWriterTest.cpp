/*
 * Sends goods-received notes from the head-office database to the branch through the trigger queue
 * and checks that a note arrives whole or not at all. The helpers build rows under one company,
 * branch and note number, queueNote() adds the trigger row, and runQueue() runs the writer; one
 * test calls the writer directly to control its connection. The tests cover copying, replacing an
 * older copy, failures while reading, inserting and committing, and a locked branch. Later ones
 * look at the SQL itself, through an observer on the connection and through the file SQL.TXT.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "data/SysVoz.h"
#include "stockdocs/vcWriteGRV.h"
#include "support/BesideKey.h"
#include "support/TestSite.h"

using namespace testsupport;

namespace {

using Row = QMap<QString, QString>;

const char* kNote = "GRV100";

// The head-office rows of one note, under the site's company and branch.
Row noteRow(Row extra, const QString& note = QString::fromLatin1(kNote)) {
    // These three keys replace whatever the caller passed under the same names, so a row cannot
    // end up under another note by accident. The account below is only a default and gives way to
    // the caller's.
    extra.insert(QStringLiteral("CO"), QString::fromLatin1(TestSite::kCO));
    extra.insert(QStringLiteral("BRANCH"), QString::fromLatin1(TestSite::kBranch));
    extra.insert(QStringLiteral("GRVNO"), note);
    if (!extra.contains(QStringLiteral("ACCOUNT")))
        extra.insert(QStringLiteral("ACCOUNT"), QStringLiteral("SUP01"));
    return extra;
}

// The role decides which database is filled, so the same helper can also give the branch an older
// copy of the note.
void addHeader(TestSite& site, Role r, const Row& extra = {}) {
    Row v{{"TXTP", "STKGRV"},
          {"GRVDATE", "2026/12/01"},
          {"DOCNO", "INV-7"},
          {"DOCTOTALINCL", "115.5"},
          {"AP", "12"}};
    // Merged last so that the caller's values win: a DOCNO of SECOND replaces INV-7 while the
    // other defaults stay.
    v.insert(extra);
    site.insertRow(r, QStringLiteral("STKGRVHEAD"), noteRow(v));
}

void addLines(TestSite& site, Role r, int count) {
    for (int n = 1; n <= count; ++n)
        site.insertRow(r, QStringLiteral("STKGRVDETL"),
                       noteRow({{"TXTP", "STKGRV"},
                                {"LINENO", QString::number(n)},
                                {"STOCKCODE", QStringLiteral("ITEM%1").arg(n)},
                                {"DESCRIPTION1", "Tin o' beans"},
                                {"RECVQTY", QString::number(n * 2)},
                                {"RECVPRICE", "12.25"},
                                {"DTOUSER", "HQUSER"},
                                {"DTODATE", "2026/11/30"}}));
}

// The company and branch are written out here and must agree with TestSite::kCO and kBranch, which
// noteRow() uses. Otherwise the counts would be 0 and the tests that expect nothing would pass for
// the wrong reason.
QString noteWhere() {
    return QStringLiteral("CO = '01' AND BRANCH = '002' AND GRVNO = '%1'")
        .arg(QString::fromLatin1(kNote));
}

// Rows of the note at the branch, over all thirteen tables.
int branchRows(TestSite& site) {
    int n = 0;
    // Takes the tables from the writer itself, so a table added there is counted here too.
    for (const auto& t : vcWriteGRV::grvTables())
        n += site.count(Role::Branch, t.name, noteWhere());
    return n;
}

// Every value head office holds for the note is the branch's too, row for row.
void expectSameRows(TestSite& site, const QString& table) {
    // RecID follows the order of insertion, so sorting by it pairs each head-office row with its
    // copy.
    const QString sql =
        QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY RecID").arg(table, noteWhere());
    const db::DbResult hq = site.query(Role::HQ, sql);
    const db::DbResult br = site.query(Role::Branch, sql);
    // Must hold before the loops index both results by the same row. It ends only this helper, not
    // the test that called it.
    ASSERT_EQ(br.rows.size(), hq.rows.size()) << table.toStdString();
    for (qsizetype i = 0; i < hq.rows.size(); ++i)
        for (qsizetype c = 0; c < hq.columns.size(); ++c) {
            const QString name = hq.columns[c].name;
            // RecID is numbered by each database for itself. A null at head office arrives as 0 or
            // as empty text, so the two sides differ there by design.
            if (name == u"RecID" || hq.rows[i][c].isNull()) continue;
            // The same column position is used for both results, which relies on the two databases
            // listing the table's columns in the same order.
            const db::DbField want(name, hq.rows[i][c], hq.columns[c].plainText);
            const db::DbField got(name, br.rows[i][c], br.columns[c].plainText);
            EXPECT_EQ(got.asString(), want.asString())
                << table.toStdString() << "." << name.toStdString();
        }
}

// The trigger row carries just the note number; its code decides whether the writer is run.
qint64 queueNote(TestSite& site, const QString& txTp = QStringLiteral("STKGRV")) {
    return site.addTrigger(txTp, {{"DocNo", QString::fromLatin1(kNote)}});
}

TEST(GrvWriter, CopiesTheNoteWithItsOptionalTables) {
    TestSite site;
    addHeader(site, Role::HQ);
    addHeader(site, Role::HQ, {{"DOCNO", "SECOND"}});  // a second header is not copied
    addLines(site, Role::HQ, 3);
    // A line with only its number and item set, to see what the writer makes of values head office
    // left null.
    site.insertRow(Role::HQ, "STKGRVDETL", noteRow({{"LINENO", "4"}, {"STOCKCODE", "BLANKS"}}));
    for (const char* inv : {"INV-7", "INV-8"})
        site.insertRow(Role::HQ, "STKGRVHINV",
                       noteRow({{"DOCNO", inv}, {"DOCTOTAL", "50"}, {"DOCDATE", "2026/12/01"}}));
    site.insertRow(Role::HQ, "STKGRVHCHG", noteRow({{"CHGDESC", "Freight"}, {"CHGVALUE", "10"}}));
    site.insertRow(Role::HQ, "STKGRVPRICE",
                   noteRow({{"LINENO", "1"}, {"STOCKCODE", "ITEM1"}, {"INCL", "19.99"}}));
    site.insertRow(Role::HQ, "STKGLOG",
                   noteRow({{"RECVUSER", "CLERK"}, {"RECVDATE", "2026/12/01"}, {"GRVTYPE", "G"}}));
    const qint64 id = queueNote(site);
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "Create GRV Record");
    // The header is checked apart from the other tables: head office has two and the branch gets
    // the first, so the row counts differ.
    EXPECT_EQ(site.count(Role::Branch, "STKGRVHEAD", noteWhere()), 1);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DOCNO FROM STKGRVHEAD"), "INV-7");
    for (const char* t : {"STKGRVDETL", "STKGRVHINV", "STKGRVHCHG", "STKGRVPRICE", "STKGLOG"})
        expectSameRows(site, t);
    // Blank values: numbers as 0, the Unicode description as empty text.
    EXPECT_EQ(
        site.scalar(
            Role::Branch,
            "SELECT DESCRIPTION1 || '|' || RECVQTY FROM STKGRVDETL WHERE STOCKCODE = 'BLANKS'"),
        "|0");
    // One log line when the note is begun and one when it is done, the second with its own
    // spacing.
    const QStringList log = SysVoz::logLines();
    EXPECT_TRUE(log.join('\n').contains("Processing GRV Document : GRV100"));
    EXPECT_TRUE(log.join('\n').contains("Processing GRV Document :GRV100 -- DONE "));
}

// A header alone is no note. It must not stay at the branch, even though it was found and could
// have been written.
TEST(GrvWriter, HeaderWithoutLinesLeavesNothing) {
    TestSite site;
    addHeader(site, Role::HQ);
    const qint64 id = queueNote(site);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "3");
    EXPECT_EQ(site.triggerMessage(id), "No Records Found to Process");
    EXPECT_EQ(branchRows(site), 0);
}

TEST(GrvWriter, ARefusedLineLeavesNothingAndSaysWhy) {
    TestSite site;
    addHeader(site, Role::HQ);
    // Ten lines with the fifth refused leave work on both sides of the failure: the header and
    // four lines to take back, and five lines that must not follow.
    addLines(site, Role::HQ, 10);
    // A SQLite trigger plays the branch's part here. The table can be read and written as before,
    // and only the line numbered 5 is turned down.
    site.exec(Role::Branch,
              "CREATE TRIGGER RefuseFifth BEFORE INSERT ON STKGRVDETL WHEN NEW.LINENO = 5 "
              "BEGIN SELECT RAISE(ABORT, 'line five refused'); END");
    const qint64 id = queueNote(site);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "3");
    // The message must name the table and also carry the database's own reason, or nobody could
    // tell from the trigger row which rule was broken.
    EXPECT_TRUE(site.triggerMessage(id).contains("STKGRVDETL"))
        << site.triggerMessage(id).toStdString();
    EXPECT_TRUE(site.triggerMessage(id).contains("line five refused"))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branchRows(site), 0);
    // After a failure the file keeps the statement that was refused, which is how the offending
    // line can be found.
    QFile sql(site.folder() + "/SQL.TXT");
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(sql.readAll());
    EXPECT_TRUE(saved.startsWith("INSERT INTO STKGRVDETL(")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("'ITEM5'")) << saved.toStdString();
}

// A commit the branch refuses (here a deferred key it checks only then) after an optional table
// was empty: the note fails with the commit's own reason and leaves nothing.
TEST(GrvWriter, ARefusedCommitSaysWhyNotThatATableWasEmpty) {
    TestSite site;
    addHeader(site, Role::HQ);
    addLines(site, Role::HQ, 2);
    // NoteSeen stays empty, so each line inserted leaves a NoteAudit row that points at nothing.
    // Being deferred, the key is checked at the commit, and the inserts themselves succeed.
    site.exec(Role::Branch,
              "CREATE TABLE NoteSeen (GRVNO VARCHAR(20) PRIMARY KEY) ;\r\n"
              "CREATE TABLE NoteAudit (GRVNO VARCHAR(20) REFERENCES NoteSeen (GRVNO) "
              "DEFERRABLE INITIALLY DEFERRED) ;\r\n"
              "CREATE TRIGGER AuditLines AFTER INSERT ON STKGRVDETL BEGIN "
              "INSERT INTO NoteAudit VALUES (NEW.GRVNO); END ;");
    // The connections are opened by hand because the next step has to reach the very connection
    // the writer uses.
    site.data.Connect_Branch_Vorelan();
    site.data.Connect_HQ_Vorelan();
    // SQLite enforces foreign keys only where this is switched on, separately for each connection,
    // and ignores the switch inside a transaction. It must therefore come before the writer
    // starts.
    site.data.Vorelan.select("PRAGMA foreign_keys = ON");
    vcWriteGRV::TWriteGRV w("01", "002", "STKGRV", kNote, &site.data.Vorelan);
    EXPECT_FALSE(w.CreateNow());
    EXPECT_TRUE(SysVoz::sReturnMsg.contains("FOREIGN KEY constraint failed"))
        << SysVoz::sReturnMsg.toStdString();
    // The note has none of the optional tables, so a message about missing records could have been
    // left over from one of them and hide the real cause.
    EXPECT_FALSE(SysVoz::sReturnMsg.contains("No Records Found"))
        << SysVoz::sReturnMsg.toStdString();
    // Ends the writer's connections before the rows are counted, so the count shows what was
    // really committed.
    site.data.CloseALLDatabases("N");
    EXPECT_EQ(branchRows(site), 0);
}

TEST(GrvWriter, ANoteSentAgainReplacesItsLines) {
    TestSite site;
    addHeader(site, Role::HQ);
    addLines(site, Role::HQ, 3);
    site.insertRow(Role::HQ, "STKGRVHINV", noteRow({{"DOCNO", "INV-7"}}));
    const qint64 first = queueNote(site);
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(first), "9");
    // The branch now holds a line that head office no longer has. Adding or updating rows would
    // leave it there; only replacing the note's lines removes it.
    site.exec(Role::HQ, "DELETE FROM STKGRVDETL WHERE LINENO = 3");
    const qint64 again = queueNote(site);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(again), "9");
    // The header is expected once and the other tables as often as head office has them, which is
    // two lines and one invoice row.
    for (const char* t : {"STKGRVHEAD", "STKGRVDETL", "STKGRVHINV"})
        EXPECT_EQ(site.count(Role::Branch, t),
                  site.count(Role::HQ, t) == 0
                      ? 0
                      : (QString(t) == "STKGRVHEAD" ? 1 : site.count(Role::HQ, t)))
            << t;
}

TEST(GrvWriter, AReadErrorInTheLastTableKeepsWhatTheBranchHad) {
    TestSite site;
    addHeader(site, Role::HQ);
    addLines(site, Role::HQ, 3);
    // An older copy at the branch, told apart by its DOCNO and by having one line where head
    // office has three.
    addHeader(site, Role::Branch, {{"DOCNO", "OLD"}});
    addLines(site, Role::Branch, 1);
    // STKGLOG is the last table copied, so the read fails when the rest of the note has been dealt
    // with. The old rows come back only if their removal belongs to the same transaction.
    site.exec(Role::HQ, "DROP TABLE STKGLOG");
    const qint64 id = queueNote(site);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "3");
    EXPECT_TRUE(site.triggerMessage(id).startsWith("Error reading REMOTE STKGLOG Table"))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DOCNO FROM STKGRVHEAD"), "OLD");
    EXPECT_EQ(site.count(Role::Branch, "STKGRVDETL"), 1);
}

// A note sent again replaces the branch's rows of that note alone, in every one of its tables:
// beside it the branch and head office hold another note, of two rows, which stay as they were.
// Every row head office holds of the note arrives, the line the branch had and head office no
// longer has goes, and the note keeps one header.
TEST(GrvWriter, ANoteSentAgainLeavesTheNotesBesideIt) {
    TestSite site;
    Twins twins;
    for (const vcWriteGRV::GrvTable& t : vcWriteGRV::grvTables()) {
        // Two rows of the note in each table: two lines, or two of what the table lists.
        bool lines = false;
        // The column list of the table tells whether it has line numbers, so the loop needs no
        // list of table names for that.
        for (const TableCopy::Column& c : t.list.cols) lines |= c.name == u"LINENO";
        // Picks the column that makes two rows of one table differ: the line number where there is
        // one, SUBACCOUNT for the header and the log, and otherwise the last column in the table's
        // list.
        const QString apart = lines ? QStringLiteral("LINENO")
                              : t.name == u"STKGRVHEAD" || t.name == u"STKGLOG"
                                  ? QStringLiteral("SUBACCOUNT")
                                  : t.list.cols.last().name;
        // TXTP serves as a mark of origin here, HQ or BR, and can be read back after the run to
        // see whose row it is.
        auto row = [&](const char* txTp, const QString& n) {
            return noteRow({{"TXTP", txTp}, {apart, n}});
        };
        // Row 1 is on both sides, row 2 only at head office and row 3 only at the branch. So one
        // is replaced, one arrives and one has to go.
        const QVector<Row> hq = {row("HQ", "1"), row("HQ", "2")};
        const QVector<Row> own = {row("BR", "1"), row("BR", "3")};
        for (const Row& r : hq) site.insertRow(Role::HQ, t.name, r);
        for (const Row& r : own) site.insertRow(Role::Branch, t.name, r);
        // The same rows again under another note number, in both databases. A delete or a copy
        // that forgot the note number would reach them.
        const Values keys = {{"GRVNO", "GRV099"}};
        twins.add(site, Role::HQ, t.name, hq, keys);
        twins.add(site, Role::Branch, t.name, own, keys);
    }
    const qint64 id = queueNote(site);
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    for (const vcWriteGRV::GrvTable& t : vcWriteGRV::grvTables()) {
        // Only marks from head office may remain: two in each table, but one in the header table,
        // which keeps a single row for a note.
        const QStringList copied =
            t.name == u"STKGRVHEAD" ? QStringList{"HQ"} : QStringList{"HQ", "HQ"};
        EXPECT_EQ(
            site.rows(Role::Branch, QStringLiteral("SELECT TXTP FROM %1 WHERE %2 ORDER BY RecID")
                                        .arg(t.name, noteWhere())),
            copied)
            << t.name.toStdString();
    }
    EXPECT_EQ(site.rows(Role::Branch,
                        "SELECT LINENO FROM STKGRVDETL WHERE " + noteWhere() + " ORDER BY LINENO"),
              QStringList({"1", "2"}));
    twins.expectKept(site);
}

struct CodeCase {
    const char* name;
    const char* txTp;
    // Tells whether the code is one the writer answers to. The test derives the expected number of
    // rows from it.
    bool writes;
};
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class GrvCodes : public ::testing::TestWithParam<CodeCase> {};

// The note is the same in each case and only the code differs, so a row at the branch means that
// the code was accepted.
TEST_P(GrvCodes, OnlyTheWholeCodeRunsTheWriter) {
    const CodeCase c = GetParam();
    TestSite site;
    addHeader(site, Role::HQ);
    addLines(site, Role::HQ, 2);
    site.insertRow(Role::HQ, "STKGRVHSUPP", noteRow({{"SUPPLIER", "S1"}, {"CLAIMTOTAL", "3.5"}}));
    queueNote(site, QString::fromLatin1(c.txTp));
    site.runQueue();
    // One header, two lines and one supplier row make 4. For a code that is not known, no table
    // may have been touched.
    EXPECT_EQ(branchRows(site), c.writes ? 4 : 0);
    if (c.writes)
        for (const char* t : {"STKGRVHEAD", "STKGRVDETL", "STKGRVHSUPP"}) expectSameRows(site, t);
}

// The last two differ from a valid code by a blank in front or a letter at the end. They show that
// codes are neither trimmed nor compared by their beginning.
INSTANTIATE_TEST_SUITE_P(Codes, GrvCodes,
                         ::testing::Values(CodeCase{"Received", "STKGRV", true},
                                           CodeCase{"Returned", "STKRTD", true},
                                           CodeCase{"LeadingBlank", " STKGRV", false},
                                           CodeCase{"LongerCode", "STKGRVX", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(GrvWriter, ALockedBranchLeavesTheRowWaiting) {
    TestSite site;
    addHeader(site, Role::HQ);
    addLines(site, Role::HQ, 2);
    // Keeps the wait for the lock short, as it is certain to run out here.
    site.data.Vorelan.setBusyTimeout(200);
    const qint64 id = queueNote(site);
    site.insertRow(Role::Branch, "SysBRShare", {{"CO", "01"}, {"BRANCH", "002"}, {"SHSTK", "002"}});
    site.conn(Role::Branch).startTransaction();  // another writer holds the branch database
    // Matches no row of the note, but as a write it makes the open transaction hold SQLite's write
    // lock, which other connections then cannot get.
    site.conn(Role::Branch).execute("DELETE FROM STKGRVHEAD WHERE CO = 'XX'");
    site.runQueue();
    // Lets go of the lock before the second run. The transaction changed nothing that matters, so
    // there is nothing to keep.
    site.conn(Role::Branch).rollback();
    // The row stays at 0, waiting, and does not become 3. A lock passes, so the note must be tried
    // again and not be given up as failed.
    EXPECT_EQ(site.triggerStatus(id), "0") << site.triggerMessage(id).toStdString();
    EXPECT_TRUE(SysVoz::ErrorList.join('\n').contains("Connection fault"))
        << SysVoz::ErrorList.join('\n').toStdString();
    // The same trigger row is taken up without being queued again, and the header and two lines
    // arrive.
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branchRows(site), 3);
}

}  // namespace

namespace {

// The batches the branch connection was given while the queue ran.
struct SentToTheBranch {
    QStringList batches;
    // The observer is set for the whole DbConnection class and keeps a pointer to this object. The
    // object must therefore stay where it is, and a second one alive at the same time would take
    // its place.
    SentToTheBranch() {
        db::DbConnection::setCommandObserver(
            [this](const db::DbConnection& c, db::DbConnection::Command cmd, const QString& sql) {
                // Head-office traffic and plain reads are left out, so the list holds only what
                // was executed on the branch connection.
                if (c.name() == QLatin1String("Vorelan") &&
                    cmd == db::DbConnection::Command::Execute)
                    batches << sql;
            });
    }
    // Clears the observer, which would otherwise be called with a pointer to an object that no
    // longer exists.
    ~SentToTheBranch() { db::DbConnection::setCommandObserver({}); }
    // The bracket after the name keeps a table from being taken for another whose name starts the
    // same. Without a match the result is empty, and the test then fails and shows an empty
    // statement.
    QString insertInto(const char* table) const {
        for (const QString& b : batches)
            if (b.startsWith(QStringLiteral("INSERT INTO %1(").arg(QLatin1String(table)))) return b;
        return {};
    }
};

}  // namespace

// The note's Unicode columns (NVARCHAR at the branch) are written as N'...', its plain ones as
// '...'; what head office holds arrives unchanged.
TEST(GrvWriter, UnicodeColumnsAreWrittenAsUnicodeText) {
    TestSite site;
    addHeader(site, Role::HQ);
    addLines(site, Role::HQ, 1);
    site.insertRow(Role::HQ, "STKGRVHCHG", noteRow({{"CHGDESC", "Fracht für Köln"}}));
    site.insertRow(Role::HQ, "STKGRVHSUPP",
                   noteRow({{"SUPPLIER", "S1"}, {"NAME", "Søren & Zoë"}, {"CLAIMREASON", "破损"}}));
    const qint64 id = queueNote(site);
    // Created right before the run, so the list covers the run and not the preparation of the
    // site.
    SentToTheBranch sent;
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // The commas on both sides belong to the check: ,'ITEM1', does not match when the value is
    // written as N'ITEM1', so a plain column wrongly given the prefix is noticed as well.
    struct Case {
        const char* name;
        const char* table;
        const char* written;
    } cases[] = {
        {"UnicodeDescription", "STKGRVDETL", ",N'Tin o'' beans',"},
        {"PlainStockCode", "STKGRVDETL", ",'ITEM1',"},
        {"UnicodeCharge", "STKGRVHCHG", ",N'Fracht für Köln',"},
        {"PlainSupplier", "STKGRVHSUPP", ",'S1',"},
        {"UnicodeSupplierName", "STKGRVHSUPP", ",N'Søren & Zoë',"},
        {"UnicodeClaimReason", "STKGRVHSUPP", ",N'破损',"},
    };
    for (const auto& c : cases) {
        const QString insert = sent.insertInto(c.table);
        EXPECT_TRUE(insert.contains(QString::fromUtf8(c.written)))
            << c.name << ": " << insert.toStdString();
    }
    // Reads the text back from the branch, since a statement can look right and still store
    // something else.
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT NAME || '|' || CLAIMREASON FROM STKGRVHSUPP"),
              "Søren & Zoë|破损");
}

namespace {

// The insert of the last head-office row of a table of the note, written as text.
QString textOf(TestSite& site, const char* table) {
    // Builds the expected statement with the writer's own table description and TableCopy, so the
    // comparison follows when a column is added to a table.
    for (const vcWriteGRV::GrvTable& t : vcWriteGRV::grvTables()) {
        if (t.name != QLatin1String(table)) continue;
        db::DbQuery q(&site.conn(Role::HQ), QStringLiteral("last"));
        // The newest row comes first, and that is the one the query stands on after opening. It
        // matches the writer's last insert because rows are copied in order.
        q.SQL = QStringList{QStringLiteral("SELECT * FROM %1 ORDER BY RecID DESC").arg(t.name)};
        q.open();
        const TableCopy::Insert ins{t.name, QStringLiteral("INSERT INTO ") + t.name + u'(', t.list,
                                    false, QStringLiteral(") VALUES ( ")};
        return TableCopy::insertOf(ins, q) + t.closing.mid(1);
    }
    // A name the writer does not know gives empty text, which then differs from the saved file.
    return {};
}

}  // namespace

// SQL.TXT after a note holds the note's own last statement, not the record the branch keeps of
// the trigger row.
TEST(GrvWriter, SqlTxtHoldsTheNotesLastStatement) {
    struct Case {
        const char* name;
        bool log;  // the note has its log row, the last table copied
        // Without a log row the last statement is that of the lines, because an optional table
        // with no rows writes nothing. With one, the log comes last.
        const char* last;
    } cases[] = {
        {"LinesLast", false, "INSERT INTO STKGRVDETL("},
        {"LogLast", true, "INSERT INTO STKGLOG("},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure, as both cases run through the same lines of one test.
        SCOPED_TRACE(c.name);
        // A new site for each case, so the file in its folder cannot be left over from the case
        // before.
        TestSite site;
        addHeader(site, Role::HQ);
        addLines(site, Role::HQ, 2);
        if (c.log) site.insertRow(Role::HQ, "STKGLOG", noteRow({{"RECVUSER", "CLERK"}}));
        const qint64 id = queueNote(site);
        site.runQueue();
        ASSERT_EQ(site.triggerStatus(id), "9");
        QFile sql(site.folder() + "/SQL.TXT");
        ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
        const QString saved = QString::fromUtf8(sql.readAll());
        EXPECT_TRUE(saved.startsWith(QLatin1String(c.last))) << saved.toStdString();
        // The statement went to the branch with its values apart; the file has its text.
        EXPECT_EQ(saved, textOf(site, c.log ? "STKGLOG" : "STKGRVDETL")) << saved.toStdString();
    }
}
