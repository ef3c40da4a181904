#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"

// The shapes the handlers' copies share: replace a company's table, replace one key's rows over
// several tables, one keyed row, an upsert. Each handler gives its own tables, keys and texts;
// the routines read head office first and put the branch's deletes and inserts in one batch, so
// a copy lands whole or not at all.
namespace CopyShapes {

using TableCopy::Insert;

// Empties SQL buffer 1, queues the statements in order and runs them as one batch on the branch
// database (false with sErrorMsg as the batch runner set it).
bool runBatch(const QStringList& statements);

// The statements of one batch in order, each as text or as a shaped statement.
class Statements {
  public:
    void add(const QString& text) { m_parts.push_back({text, {}, false}); }
    void add(db::Shaped shaped) { m_parts.push_back({{}, std::move(shaped), true}); }
    void add(const QStringList& texts) {
        for (const QString& t : texts) add(t);
    }
    void add(std::vector<db::Shaped> shaped) {
        for (db::Shaped& s : shaped) add(std::move(s));
    }
    // Appends every statement to SQL buffer 1 (emptied first).
    void queue();

  private:
    std::vector<db::Batch::Part> m_parts;
};
// The same for statements of both kinds.
bool runBatch(Statements statements);

// Runs a handler's work with its queries held. A database error (a column the row lacks, a
// value that will not convert, a query held already) fails the row with "[routine] " and the
// database's message, logged and left in sErrorMsg; a failed row leaves no statements queued.
bool runHeld(const QString& routine, std::initializer_list<db::DbQuery*> queries,
             const std::function<bool()>& work);

// The usual reaction to a failed read: the row fails with the text, a carriage return and the
// database's message; the log gets all of that, or the text alone.
enum class Logged { Whole, TextOnly };
std::function<void(const QString& dbMessage)> failRead(const QString& text,
                                                       Logged logged = Logged::Whole);

// One head-office read of a copy and how its rows are written.
struct Source {
    db::DbQuery* query = nullptr;
    QStringList lines = {};
    Insert insert = {};
    bool firstRowOnly = false;
    // Logs the failed read (and sets sErrorMsg where the handler names a text); given the
    // database's message.
    std::function<void(const QString& dbError)> readFailed = {};
    // No rows here: the sources after it are not read (the judge sees them with no rows).
    bool stopWhenEmpty = false;
};

// What a copy does once head office has been read, given the row count of each source.
enum class Verdict {
    Copy,           // the deletes, then the inserts of every row read, in one batch
    DeleteOnly,     // the deletes alone; the batch's result
    DeleteAndFail,  // head office lacks what the handler needs: the deletes alone, then false
    Refuse,         // head office lacks what the handler needs: nothing changes, false
    Keep,           // head office lacks what the copy needs: nothing changes, true
};

struct Copy {
    QString holder = {};  // names the copy when a query it reads is held elsewhere
    QStringList deletes = {};
    QVector<Source> sources = {};
    std::function<Verdict(const QVector<int>& rows)> judge = {};  // none: always Copy
    // Appends further statements after the inserts when head office returned rows; false
    // stops the copy before anything runs.
    std::function<bool()> beforeRun = {};
    int perCommand = 0;  // > 0: the batch goes in commands of this many statements, one transaction
    // With perCommand: the deletes are a command of their own, so a failure tells clearing
    // (sg_FailedPart() == 0) from writing.
    bool deletesApart = false;
};
// Reads every source, judges, then one batch of deletes and inserts. A read error changes
// nothing and gives false. *rows (when given) receives the rows read in all.
bool replace(const Copy& c, int* rows = nullptr);

// One keyed row of a small table, found at the branch by its record number and replaced in one
// batch; the removal code only deletes it, whether head office still holds it or not.
struct KeyedRow {
    QString removalCode = {};  // the trigger code that only removes the row, compared exactly
    QStringList hqLines = {};  // head-office read of the row (rQuery1)
    // Logs the failed head-office read and sets sErrorMsg; given the database's message.
    std::function<void(const QString& dbMessage)> readFailed = {};
    QStringList branchLines = {};  // branch read of the row (vQuery1)
    std::function<void(const QString& dbMessage)> branchReadFailed = {};
    QString recIdColumn = {};  // "RecID"
    QString deleteHead = {};   // "DELETE FROM STKPack  WHERE [RecID] = "
    Insert insert = {};
};
bool keyedRow(const KeyedRow& k);

// One keyed row kept at the branch under its record number: inserted when the branch lacks it,
// updated in place when it has it, deleted for the removal code. Head office is read first, for
// the removal code too: a key head office does not hold changes nothing (logged, true). A read
// that fails fails the row and changes nothing. Each change is a batch of its own.
struct KeyedRecord {
    QString removalCode = {};  // the trigger code that deletes the row, compared exactly
    QStringList hqLines = {};  // head-office read of the row (rQuery1)
    // Logs the failed head-office read and sets sErrorMsg; given the database's message.
    std::function<void(const QString& dbMessage)> readFailed = {};
    QStringList branchLines = {};  // branch read of the row (vQuery1)
    std::function<void(const QString& dbMessage)> branchReadFailed = {};
    QString recIdColumn = {};     // "RECID"
    Insert insert = {};           // the row as a new one; its columns give the update too
    QString updateHead = {};      // "UPDATE CRDTERMS SET "
    QStringList keyColumns = {};  // the insert's columns an update leaves as they are
    int namePad = 0;              // the update's column names padded to this width before "= "
    QString whereRecId = {};      // " WHERE RECID = "
    QString deleteHead = {};      // "DELETE FROM CRDTERMS "
};
bool keyedRecord(const KeyedRecord& k);

// A company's whole table replaced with head office's rows (read on rQuery1); head office having
// none keeps the branch's rows. The reactions carry each handler's own log lines and messages.
struct CompanyTable {
    Insert insert = {};
    QStringList read = {};
    QString deleteSql = {};
    std::function<void(const QString& dbMessage)> readFailed = {};
    std::function<void()> notFound = {};
    std::function<void()> batchFailed = {};
};
// False on a read error, no head-office rows or a failed batch (after the matching reaction).
bool copyCompanyTable(const CompanyTable& copy);

// One key's rows over several tables (a user, a company's user groups): the head table decides;
// head office not having it removes the branch's copy, and the row fails with notFound's message.
struct KeyedPart {
    QStringList read = {};
    Insert insert = {};
    // Logs the failed read and sets sErrorMsg; given the database's message.
    std::function<void(const QString& dbMessage)> readFailed = {};
};
struct KeyedRows {
    QStringList deletes = {};
    KeyedPart head = {};  // read into rQuery1
    // Head office lacks the head row: logs and sets sErrorMsg, which the row fails with once the
    // branch's copy is removed.
    std::function<void()> notFound = {};
    QVector<KeyedPart> parts = {};  // each read into rQuery2 in turn; none is no error
};
// Reads every table first; a read error (after its readFailed) changes nothing.
bool copyKeyedRows(const KeyedRows& copy);

// One part of a document copied over several tables: its read, how each row is written, and
// the text the copy stops with when the document cannot lack this part's rows.
struct DocumentPart {
    Source source = {};
    QString missing = {};  // not empty: no rows here stops the copy, this text in sErrorMsg
    // The branch statement of one row; none: source.insert.
    std::function<QString(const db::DbQuery& row)> write = {};
};
// One document named by one key over several tables (a purchase order, a supplier deal, a
// survey), each part on a query of its own. Every part is read first, in order; a failed read
// (after its readFailed) or a missing part calls notCopied and changes nothing. atBranch then looks
// at the branch: a value ends the copy with that result (a refusal, or a change of its own such as
// a close); nothing lets the copy go on with the deletes it gave. The deletes and the rows of every
// part then run as one batch; batchFailed follows a failed batch.
struct Document {
    QString holder = {};
    QVector<DocumentPart> parts = {};
    std::function<void()> notCopied = {};
    std::function<std::optional<bool>(QStringList* deletes)> atBranch = {};
    std::function<void()> batchFailed = {};
};
bool copyDocument(const Document& d);

// One statement that updates the branch row of a key, or else inserts it:
// "IF EXISTS ( " + exists + where + " ) " + update + sets + where + " ELSE " + insert.
struct Upsert {
    QString exists = {};  // "SELECT [RecID] FROM STKBalance WITH (NOLOCK)"
    QString where = {};   // " WHERE [CO] = '01' ..."
    QString update = {};  // "UPDATE STKBalance SET "
    QString sets = {};    // "[DTODate] = '2026/12/15'"
    QString insert = {};  // the whole INSERT of the row
};
QString upsert(const Upsert& u);
// The same written into one shaped statement, each piece by its writer (the key twice).
template <class Where, class Sets, class Insert>
void writeUpsert(db::Shaped& s, QStringView exists, const Where& where, QStringView update,
                 const Sets& sets, const Insert& insert) {
    s.sql(u"IF EXISTS ( ").sql(exists);
    where(s);
    s.sql(u" ) ").sql(update);
    sets(s);
    where(s);
    s.sql(u" ELSE ");
    insert(s);
}

}  // namespace CopyShapes
