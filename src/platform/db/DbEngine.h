#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/DbBatch.h"
#include "platform/db/DbError.h"
#include "platform/db/DbValue.h"

namespace db {

// What a connection is opened with, after the connect string was parsed.
struct ConnectSettings {
    QString server;
    QString database;
    QString user;
    QString password;
    bool encrypt = false;          // Encrypt=True in the connect string
    bool trustServerCert = false;  // TrustServerCertificate=True
    bool multiSubnetFailover = false;
    QString authentication;  // Authentication=...
    QString baseFolder;      // embedded engine: where a relative server folder lies
    int loginTimeoutSeconds = 15;
    // Server engines: how long one command may run (a lock wait included) before it fails.
    int statementTimeoutSeconds = 60;
    int busyTimeoutMs = 10000;  // embedded engine: wait for a locked database
    // Embedded engine: the branch's own file. Nothing of it changes at connect (an earlier
    // version may still serve it): its journal and the layout of the server's own tables are
    // brought by upgradeLayout, once this server holds the branch lock.
    bool ownLayout = false;
};

// What the layout upgrade had to tell: each table it could not bring (with what to do), and
// what it left for later or as it is (a file busy with another writer, values that are no
// date or number).
struct LayoutReport {
    QStringList failed;
    QStringList notes;
    // Another program kept the file busy: tables of the server's own are left as an earlier
    // version filed them, their indexes perhaps in another order than this version reads.
    bool leftForLater = false;
};

// One database engine behind a DbConnection. Every method throws EDatabaseError with the
// engine's own message on failure.
class DbEngine {
  public:
    virtual ~DbEngine() = default;
    virtual void connect(const ConnectSettings& settings) = 0;
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Savepoints inside the open transaction, for engines that keep a failed part apart from
    // the rest of the transaction; false: a failing statement may undo the whole transaction.
    virtual bool savepoints() const { return false; }
    virtual void savepoint() {}
    virtual void releaseSavepoint() {}
    virtual void rollbackToSavepoint() {}
    // True once the server has undone the open transaction by itself (after an error with no
    // savepoint to go back to): nothing more runs in it, and it cannot be committed.
    virtual bool transactionLost() const { return false; }
    // One server per branch: takes the lock of this name on the database, held for as long as
    // the connection lives, outside any transaction. False: another connection holds it.
    // `where` names the lock for messages (never a secret).
    virtual bool takeLock(const QString& name, QString* where) = 0;
    // The lock taken is still this connection's (a lost session or a replaced file loses it).
    virtual bool lockHeld() = 0;
    // Why nothing more may be written to the file the connection opened: its name no longer
    // reaches it (removed, replaced, renamed) or another program wrote over it (*fault Storage),
    // or the engine found it damaged (*fault Damaged). Empty while it may, and on engines without
    // a file.
    virtual QString fileLost(Fault* fault) {
        *fault = Fault::Row;
        return {};
    }
    // Calls that reach the server since connect (commands, commits and rollbacks, connection
    // attribute changes), as the engine counts them; -1 where the engine has no server.
    virtual qint64 serverCalls() const { return -1; }
    // Runs a read (possibly a batch whose last result is the rows) and returns every row.
    virtual DbResult select(const QString& sql, const DbParams& params) = 0;
    // Runs a batch of statements as one command; any failing statement fails the batch.
    virtual void execute(const QString& batch, const DbParams& params) = 0;
    // The same for a batch of parts: an engine that runs shaped statements from their shapes
    // overrides this; the rest run its text.
    virtual void executeBatch(const Batch& batch) { execute(batch.text(), {}); }
    // Shaped statements run from their shape since connect, without their text (tests see the
    // path taken); 0 for an engine that runs every batch's text.
    virtual qint64 shapedRuns() const { return 0; }
    // The branch's own file (ownLayout) brought to this version's layout, on the connection
    // that holds the branch lock; nothing on engines whose layout is the database's own.
    virtual LayoutReport upgradeLayout() { return {}; }
    // The branch's own file checked whole, once for this process, on the connection that holds
    // the branch lock: `say` gets what is checked and how long it took. False: a shutdown signal
    // ended the check. Throws for a damaged file.
    virtual bool checkWhole(const std::function<void(const QString&)>& say) {
        (void)say;
        return true;
    }
};

}  // namespace db
