#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/db/DbEngine.h"

namespace db {

// A database connection. The connector setting chooses the engine: "SQLite" (any case) is the
// embedded engine, where Server names a folder and Database a file "<server>/<database>.db";
// anything else is SQL Server through ODBC.
class DbConnection {
  public:
    explicit DbConnection(QString name = {});
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    const QString& name() const { return m_name; }
    void setConnector(const QString& connector) { m_connector = connector; }
    const QString& connector() const { return m_connector; }
    // "Provider Name=SQL Server;Server=...;Database=...;User ID=...;Password=...;..."
    void setConnectString(const QString& cs) { m_connectString = cs; }
    const QString& connectString() const { return m_connectString; }
    void setBaseFolder(const QString& folder) { m_baseFolder = folder; }
    const QString& baseFolder() const { return m_baseFolder; }
    void setLoginTimeout(int seconds) { m_loginTimeout = seconds; }
    // Server engines: a command still running after this long fails with the timeout fault.
    void setStatementTimeout(int seconds) { m_statementTimeout = seconds; }
    void setBusyTimeout(int ms) { m_busyTimeout = ms; }  // embedded engine: wait for a locked file
    // The branch's own file: the embedded engine changes nothing of it at connect, and brings
    // the server's own tables to this version's layout in upgradeLayout (never head office's
    // file, never another program's table).
    void setOwnLayout(bool own) { m_ownLayout = own; }
    bool ownLayout() const { return m_ownLayout; }
    // Once the branch lock is held on this connection: the branch file made this version's.
    LayoutReport upgradeLayout() {
        keepFile();  // not into a file written over or lost since the connect
        return engine().upgradeLayout();
    }
    bool checkWhole(const std::function<void(const QString&)>& say) {
        keepFile();
        return engine().checkWhole(say);
    }

    void connect();  // throws EDatabaseError with the driver's text
    void disconnect();
    bool connected() const;

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // A group: one transaction of the engine around several transactions of the callers, each
    // of which becomes a savepoint in it, so many small commits cost one sync. Only on engines
    // with savepoints (groupable()); a group cannot start inside a transaction.
    bool groupable() const { return m_engine && m_engine->savepoints(); }
    void beginGroup();
    void commitGroup();  // a caller's transaction still open is rolled back first
    void rollbackGroup();
    bool inGroup() const { return m_group; }
    // Tells the groups of the connection apart: a new number for each group begun.
    quint64 groupNumber() const { return m_groups; }
    // The server ended the group's transaction by itself (an error where the engine cannot
    // return to a savepoint): nothing of the group is kept, it cannot be committed, and its
    // rows must run again one at a time.
    bool groupLost() const { return m_group && m_engine && m_engine->transactionLost(); }

    // One server per branch: the lock of this name on the database, held while the connection
    // stays open; false when another connection holds it. `where` names it for messages.
    // Throws EDatabaseError when it cannot be asked for.
    bool takeLock(const QString& name, QString* where);
    // The lock is still held; false when it went (a lost session, a replaced file).
    bool lockHeld();
    // Every begin, write, commit and look at the lock passes here: nothing more may be written
    // to the file the connection has open (the branch file removed, replaced, renamed, written
    // over by another program: ENameLost, a storage fault; damaged: the damaged file's error).
    // Nothing on server engines.
    void keepFile() const;

    // Runs a batch. Outside a transaction the batch still takes effect as a whole or not at all.
    void execute(const QString& batch, const DbParams& params = {});
    // The same for a batch of parts (texts and shaped statements).
    void execute(const Batch& batch);
    DbResult select(const QString& sql, const DbParams& params = {});

    // Batches that took effect since connect(): a batch counts once the caller's transaction
    // that ran it committed (in a group, once its savepoint was kept). A trigger row that adds
    // none changed nothing here.
    qint64 writesCommitted() const { return m_writesCommitted; }

    // Shaped statements the engine ran from their shape since connect(), without their text.
    qint64 shapedRuns() const { return m_engine ? m_engine->shapedRuns() : 0; }

    // Commands sent to the engine since connect(): each begin, commit, rollback, batch and read
    // is one exchange with a server.
    int roundTrips() const { return m_roundTrips; }
    // The engine's own count of calls that reached the server since connect(); -1 where the
    // engine has no server.
    qint64 serverCalls() const { return m_engine ? m_engine->serverCalls() : -1; }

    // Sees every command that any connection sends (benchmarks replay them); empty: none.
    enum class Command {
        Connect,
        Begin,
        Commit,
        Rollback,
        Execute,
        Select,
        Disconnect,
        Savepoint,
        Release,
        RollbackToSavepoint
    };
    using CommandObserver =
        std::function<void(const DbConnection& c, Command command, const QString& sql)>;
    static void setCommandObserver(CommandObserver observer);

    static bool isEmbedded(const QString& connector);
    static ConnectSettings parseConnectString(const QString& cs);

  private:
    DbEngine& engine();
    // The engine's transaction committed; undone instead where keepFile() refuses the file.
    void commitEngine();
    void sent(Command command, const QString& sql = {});

    QString m_name;
    QString m_connector;
    QString m_connectString;
    QString m_baseFolder;
    int m_loginTimeout = 15;
    int m_statementTimeout = 60;
    int m_busyTimeout = 10000;
    bool m_ownLayout = false;
    bool m_inTransaction = false;
    bool m_group = false;
    quint64 m_groups = 0;
    int m_roundTrips = 0;
    qint64 m_writesCommitted = 0;
    qint64 m_writesPending = 0;  // batches of the caller's open transaction
    std::unique_ptr<DbEngine> m_engine;
};

// Rolls back unless committed: for code that must leave nothing half-done.
class DbTransaction {
  public:
    explicit DbTransaction(DbConnection& c) : m_c(c) { m_c.startTransaction(); }
    ~DbTransaction() {
        if (!m_done && m_c.inTransaction()) {
            try {
                m_c.rollback();
            } catch (...) {
            }
        }
    }
    void commit() {
        m_c.commit();
        m_done = true;
    }

  private:
    DbConnection& m_c;
    bool m_done = false;
};

}  // namespace db
