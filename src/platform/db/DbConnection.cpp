#include "platform/db/DbConnection.h"

#include <utility>

#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"
#include "platform/db/OdbcEngine.h"
#include "platform/db/SqliteEngine.h"

namespace db {
namespace {
DbConnection::CommandObserver& commandObserver() {
    static DbConnection::CommandObserver o;
    return o;
}
}  // namespace

void DbConnection::setCommandObserver(CommandObserver observer) {
    commandObserver() = std::move(observer);
}

void DbConnection::sent(Command command, const QString& sql) {
    if (command != Command::Connect && command != Command::Disconnect) ++m_roundTrips;
    if (commandObserver()) commandObserver()(*this, command, sql);
}

DbConnection::DbConnection(QString name) : m_name(std::move(name)) {}
DbConnection::~DbConnection() {
    try {
        disconnect();
    } catch (...) {
    }
}

bool DbConnection::isEmbedded(const QString& connector) {
    return connector.trimmed().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
}

ConnectSettings DbConnection::parseConnectString(const QString& cs) {
    // Values hold no ";" of their own in the settings we build, except passwords: a password
    // runs to the ";" that precedes the next known key.
    ConnectSettings s;
    static const QStringList keys = {"Provider Name",
                                     "Server",
                                     "Database",
                                     "User ID",
                                     "Password",
                                     "Login Prompt",
                                     "Encrypt",
                                     "TrustServerCertificate",
                                     "MultiSubnetFailover",
                                     "Authentication"};
    auto keyAt = [&](qsizetype pos, QString* key) -> qsizetype {
        for (const auto& k : keys) {
            if (cs.mid(pos, k.size() + 1).compare(k + u'=', Qt::CaseInsensitive) == 0) {
                *key = k;
                return k.size() + 1;
            }
        }
        return -1;
    };
    qsizetype pos = 0;
    while (pos < cs.size()) {
        QString key;
        const qsizetype klen = keyAt(pos, &key);
        qsizetype start = klen < 0 ? cs.indexOf(u'=', pos) + 1 : pos + klen;
        if (start <= 0) break;
        if (klen < 0) key = cs.mid(pos, start - pos - 1).trimmed();
        // The value ends at the first ";" that is followed by a known key or the end.
        qsizetype end = start;
        for (;;) {
            end = cs.indexOf(u';', end);
            if (end < 0) {
                end = cs.size();
                break;
            }
            QString dummy;
            if (end + 1 >= cs.size() || keyAt(end + 1, &dummy) >= 0) break;
            ++end;
        }
        const QString value = cs.mid(start, end - start);
        if (key.compare(QLatin1String("Server"), Qt::CaseInsensitive) == 0)
            s.server = value;
        else if (key.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0)
            s.database = value;
        else if (key.compare(QLatin1String("User ID"), Qt::CaseInsensitive) == 0)
            s.user = value;
        else if (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            s.password = value;
        else if (key.compare(QLatin1String("Encrypt"), Qt::CaseInsensitive) == 0)
            s.encrypt = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        else if (key.compare(QLatin1String("TrustServerCertificate"), Qt::CaseInsensitive) == 0)
            s.trustServerCert = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        else if (key.compare(QLatin1String("MultiSubnetFailover"), Qt::CaseInsensitive) == 0)
            s.multiSubnetFailover = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        else if (key.compare(QLatin1String("Authentication"), Qt::CaseInsensitive) == 0)
            s.authentication = value;
        pos = end + 1;
    }
    return s;
}

DbEngine& DbConnection::engine() {
    if (!m_engine || !m_engine->connected())
        throw EDatabaseError(QStringLiteral("Connection %1 is not open").arg(m_name), {}, 0, true);
    return *m_engine;
}

void DbConnection::connect() {
    disconnect();
    ConnectSettings s = parseConnectString(m_connectString);
    s.baseFolder = m_baseFolder;
    s.loginTimeoutSeconds = m_loginTimeout;
    s.statementTimeoutSeconds = m_statementTimeout;
    s.busyTimeoutMs = m_busyTimeout;
    s.ownLayout = m_ownLayout;
    std::unique_ptr<DbEngine> e = isEmbedded(m_connector) ? makeSqliteEngine() : makeOdbcEngine();
    e->connect(s);
    m_engine = std::move(e);
    m_roundTrips = 0;
    m_writesCommitted = 0;
    m_writesPending = 0;
    sent(Command::Connect);
}

void DbConnection::disconnect() {
    if (m_engine) {
        if (m_inTransaction || m_group) {
            try {
                m_engine->rollback();
            } catch (...) {
            }
        }
        m_inTransaction = false;
        m_group = false;
        m_engine->disconnect();
        m_engine.reset();
        sent(Command::Disconnect);
    }
}

bool DbConnection::connected() const { return m_engine && m_engine->connected(); }

void DbConnection::keepFile() const {
    if (!connected()) return;
    Fault fault = Fault::Row;
    const QString why = m_engine->fileLost(&fault);
    if (why.isEmpty()) return;
    if (fault == Fault::Damaged) throw EDatabaseError(why, {}, 0, Fault::Damaged);
    throw ENameLost(why);
}

void DbConnection::startTransaction() {
    if (m_inTransaction)
        throw EDatabaseError(
            QStringLiteral("Connection %1 is already in a transaction").arg(m_name));
    keepFile();
    if (m_group) {
        engine().savepoint();
        sent(Command::Savepoint);
    } else {
        engine().begin();
        sent(Command::Begin);
    }
    m_inTransaction = true;
    m_writesPending = 0;
}

void DbConnection::commit() {
    if (!m_inTransaction) return;
    m_inTransaction = false;
    const qint64 writes = std::exchange(m_writesPending, 0);
    if (m_group) {
        sent(Command::Release);
        engine().releaseSavepoint();
    } else {
        sent(Command::Commit);
        commitEngine();
    }
    m_writesCommitted += writes;
}

void DbConnection::rollback() {
    if (!m_inTransaction) return;
    m_inTransaction = false;
    m_writesPending = 0;
    if (m_group) {
        sent(Command::RollbackToSavepoint);
        engine().rollbackToSavepoint();
        return;
    }
    sent(Command::Rollback);
    engine().rollback();
}

void DbConnection::beginGroup() {
    if (m_inTransaction || m_group)
        throw EDatabaseError(
            QStringLiteral("Connection %1 is already in a transaction").arg(m_name));
    if (!groupable())
        throw EDatabaseError(QStringLiteral("Connection %1 cannot group transactions").arg(m_name));
    keepFile();
    engine().begin();
    sent(Command::Begin);
    m_group = true;
    ++m_groups;
}

void DbConnection::commitGroup() {
    if (!m_group) return;
    if (m_inTransaction) rollback();
    m_group = false;
    sent(Command::Commit);
    commitEngine();
}

void DbConnection::commitEngine() {
    try {
        keepFile();
    } catch (...) {
        try {
            engine().rollback();
        } catch (...) {
        }
        throw;
    }
    engine().commit();
}

void DbConnection::rollbackGroup() {
    if (!m_group) return;
    m_inTransaction = false;
    m_group = false;
    sent(Command::Rollback);
    engine().rollback();
}

void DbConnection::execute(const QString& batch, const DbParams& params) {
    if (m_inTransaction) {
        sent(Command::Execute, batch);
        keepFile();
        engine().execute(batch, params);
        ++m_writesPending;
        return;
    }
    // A batch on its own is still all or nothing.
    DbTransaction t(*this);
    sent(Command::Execute, batch);
    keepFile();
    engine().execute(batch, params);
    ++m_writesPending;
    t.commit();
}

void DbConnection::execute(const Batch& batch) {
    // The text is made only for somebody watching.
    const auto send = [&] {
        sent(Command::Execute, commandObserver() ? batch.text() : QString());
        keepFile();
        engine().executeBatch(batch);
        ++m_writesPending;
    };
    if (m_inTransaction) {
        send();
        return;
    }
    DbTransaction t(*this);
    send();
    t.commit();
}

bool DbConnection::takeLock(const QString& name, QString* where) {
    if (m_inTransaction || m_group)
        throw EDatabaseError(QStringLiteral("Connection %1 is in a transaction").arg(m_name));
    return engine().takeLock(name, where);
}

bool DbConnection::lockHeld() {
    // The lock is on the file the connection opened: that file gone from its name, written
    // over or damaged, the server stops rather than take a lock on whatever is there now.
    keepFile();
    try {
        return connected() && engine().lockHeld();
    } catch (const EDatabaseError&) {
        return false;
    }
}

DbResult DbConnection::select(const QString& sql, const DbParams& params) {
    DbEngine& e = engine();
    sent(Command::Select, sql);
    return e.select(sql, params);
}

}  // namespace db
