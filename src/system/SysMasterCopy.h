#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"

// The shapes shared by the system master-data copies (users, groups, branches, sales reps,
// ledger tables, VIP levels): read head office, build every insert, then replace the branch's
// rows in one batch so the branch never keeps half a copy.
namespace SysMasterCopy {

// One written table: the head of its INSERT, its column table, and the text of its column
// list (empty: the bracketed names joined by ", ").
struct CopyTable {
    QString source;  // head-office table the values come from (named when a column is missing)
    QString head;    // "INSERT INTO SysUser ( "
    TableCopy::Columns cols;
    QString columnText;
};

// A table written as head office holds it: "INSERT INTO <name> ( " with bracketed names.
CopyTable sameTable(const QString& name, TableCopy::Columns cols);

// The kit's insert of a copy table.
TableCopy::Insert insertOf(const CopyTable& t, const TableCopy::Overrides& overrides = {});
// Bracketed column names separated by ", ".
QString bracketedNames(const TableCopy::Columns& cols);
// head + columns + " ) VALUES ( " + values separated by "," + ")". A missing column or a value
// that will not convert throws, naming the table and column.
QString insertStatement(const CopyTable& t, const db::DbQuery& row,
                        const TableCopy::Overrides& overrides = {});
// One insert per row of the read, first to last.
QStringList insertStatements(const CopyTable& t, db::DbQuery& rows,
                             const TableCopy::Overrides& overrides = {});

enum class Read { Rows, Empty, Failed };
// Closes the query, sets its read options and text, opens it. Failed leaves the database's
// message in *dbMessage and the query closed.
Read readSource(db::DbQuery& q, const QStringList& sql, QString* dbMessage);

// Empties SQL buffer 1, queues the statements in order and runs them as one batch on the
// branch database (false with sErrorMsg as the batch runner set it).
bool runBatch(const QStringList& statements);

// Closes the shared queries a handler used, however it returns.
class CloseOnExit {
  public:
    CloseOnExit(std::initializer_list<db::DbQuery*> queries) : m_queries(queries) {}
    ~CloseOnExit();
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

  private:
    std::vector<db::DbQuery*> m_queries;
};

// A company's whole table replaced with head office's rows; head office having none keeps the
// branch's rows. The reactions carry each handler's own log lines and messages.
struct CompanyTableCopy {
    CopyTable table;
    QStringList read;   // the head-office read, on rQuery1
    QString deleteSql;  // the company's branch rows
    std::function<void(const QString& dbMessage)> readFailed;
    std::function<void()> notFound;
    std::function<void()> batchFailed;
};
// False on a read error, no head-office rows or a failed batch (after the matching reaction).
bool copyCompanyTable(const CompanyTableCopy& copy);

// One key's rows over several tables (a user, a company's user groups): the head table decides;
// head office not having it removes the branch's copy, and the row fails with notFound.
struct KeyedPart {
    QStringList read;
    CopyTable table;
    TableCopy::Overrides overrides;
    std::function<QString(const QString& dbMessage)> readError;  // the message of a failed read
};
struct KeyedCopy {
    QStringList deletes;
    KeyedPart head;  // read into rQuery1
    QString notFound;
    QVector<KeyedPart> parts;  // each read into rQuery2 in turn; none is no error
};
// Reads every table first; a read error is logged, left in sErrorMsg and changes nothing.
bool copyKeyedRows(const KeyedCopy& copy);

// "[step] SQL Error Reading remote database object "table". Details: " and the database's message.
std::function<QString(const QString& dbMessage)> remoteReadError(const QString& step,
                                                                 const QString& table);

// The ledger tables' copy of the service's company: select is the read's first line, deleteHead
// "DELETE FROM <table> ", notFoundKeys what the not-found log line names. The handler's lines
// reach only the log; the dispatcher writes its own texts.
bool copyLedgerTable(const CopyTable& table, const QString& select, const QString& deleteHead,
                     const QString& notFoundKeys);

// " WHERE [CO] = 'co'"
QString whereCO(const QString& co);

}  // namespace SysMasterCopy
