#include "platform/db/OdbcEngine.h"

#include <sql.h>
#include <sqlext.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/db/DbError.h"
#include "platform/db/DbFaults.h"
#include "platform/db/DbLock.h"
#include "platform/db/DbMessage.h"
#include "platform/db/OdbcSupport.h"

// The engine works with the wide (UTF-16) calls; unixODBC's SQLWCHAR is two bytes.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

namespace db {
namespace {

OdbcCommandRewriter& commandRewriter() {
    static OdbcCommandRewriter r;
    return r;
}

OdbcBindWatcher& bindWatcher() {
    static OdbcBindWatcher w;
    return w;
}

bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

const SQLWCHAR* wide(const QString& s) { return reinterpret_cast<const SQLWCHAR*>(s.utf16()); }

QString fromWide(const SQLWCHAR* p, qsizetype chars) {
    // As it is: fromUtf16 would take a leading byte-order mark for a marker and drop it.
    return QString(reinterpret_cast<const QChar*>(p), chars);
}

struct Diagnostics {
    QString text;  // every record: message, then state and native code
    QString firstState;
    int firstNative = 0;
    Fault fault = Fault::Row;  // the worst that any record says (the table of DbFaults)
};

// HYT00/HYT01: the driver gave up waiting (a lock held elsewhere, a server that is slow).
bool isTimeoutState(const QString& state) {
    return state == QLatin1String("HYT00") || state == QLatin1String("HYT01");
}

[[noreturn]] void raise(const Diagnostics& d, const QString& text) {
    throw EDatabaseError(withoutQuotedValues(text), d.firstState, d.firstNative, d.fault);
}

Diagnostics diagnostics(SQLSMALLINT type, SQLHANDLE h) {
    Diagnostics d;
    for (SQLSMALLINT rec = 1;; ++rec) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> msg(1024);
        SQLSMALLINT len = 0;
        SQLRETURN rc =
            SQLGetDiagRecW(type, h, rec, state, &native, msg.data(), SQLSMALLINT(msg.size()), &len);
        if (rc == SQL_SUCCESS_WITH_INFO && len >= SQLSMALLINT(msg.size())) {
            msg.resize(size_t(len) + 1);
            rc = SQLGetDiagRecW(type, h, rec, state, &native, msg.data(), SQLSMALLINT(msg.size()),
                                &len);
        }
        if (!ok(rc)) break;
        const QString st = fromWide(state, 5);
        if (d.firstState.isEmpty()) {
            d.firstState = st;
            d.firstNative = int(native);
        }
        d.fault = worseFault(d.fault, odbcFault(st, int(native)));
        if (!d.text.isEmpty()) d.text += u'\n';
        d.text +=
            QStringLiteral("%1 (SQLSTATE %2, native error %3)")
                .arg(fromWide(msg.data(), qMin<qsizetype>(len, qsizetype(msg.size()) - 1)), st)
                .arg(native);
    }
    return d;
}

[[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE h, const char* what) {
    const Diagnostics d = h ? diagnostics(type, h) : Diagnostics{};
    raise(d, d.text.isEmpty() ? QStringLiteral("ODBC call %1 failed").arg(QLatin1String(what))
                              : d.text);
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what) {
    if (!ok(rc)) fail(type, h, what);
}

class Handle {
  public:
    Handle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type) {
        if (!ok(SQLAllocHandle(type, parent, &m_h))) {
            m_h = SQL_NULL_HANDLE;
            if (parent)
                fail(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent,
                     "SQLAllocHandle");
            throw EDatabaseError(QStringLiteral("ODBC driver manager could not start"));
        }
    }
    ~Handle() {
        if (m_h) SQLFreeHandle(m_type, m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE get() const { return m_h; }

  private:
    SQLSMALLINT m_type;
    SQLHANDLE m_h = SQL_NULL_HANDLE;
};

// One bound parameter; it lives until the statement is done.
struct ParamBuffer {
    DbValue value;
    OdbcParamColumn column = {};  // as the server describes it, where asked
    qint64 integer = 0;
    double real = 0;
    SQLLEN indicator = 0;
};

enum class ColumnKind { Integer, Real, Decimal, Text, Date, Blob };

struct Column {
    ColumnKind kind = ColumnKind::Text;
    DbColumn info;
};

Column describe(SQLHSTMT st, SQLUSMALLINT index) {
    std::vector<SQLWCHAR> name(256);
    SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLRETURN rc = SQLDescribeColW(st, index, name.data(), SQLSMALLINT(name.size()), &nameLen,
                                   &type, &size, &digits, &nullable);
    if (rc == SQL_SUCCESS_WITH_INFO && nameLen >= SQLSMALLINT(name.size())) {
        name.resize(size_t(nameLen) + 1);
        rc = SQLDescribeColW(st, index, name.data(), SQLSMALLINT(name.size()), &nameLen, &type,
                             &size, &digits, &nullable);
    }
    check(rc, SQL_HANDLE_STMT, st, "SQLDescribeCol");
    Column c;
    c.info.name = fromWide(name.data(), qMin<qsizetype>(nameLen, qsizetype(name.size()) - 1));
    switch (type) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            c.kind = ColumnKind::Integer;
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            c.kind = ColumnKind::Decimal;
            break;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            c.kind = ColumnKind::Real;
            break;
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
            c.kind = ColumnKind::Text;
            c.info.plainText = true;
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            c.kind = ColumnKind::Blob;
            break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:
        case SQL_TIMESTAMP:
            c.kind = ColumnKind::Date;
            break;
        default:  // wide text, GUIDs and anything else the driver can write as text
            c.kind = ColumnKind::Text;
            break;
    }
    return c;
}

// Reads a long value in pieces; returns false for NULL.
template <typename Unit>
bool readChunked(SQLHSTMT st, SQLUSMALLINT index, SQLSMALLINT cType, std::vector<Unit>* out) {
    constexpr SQLLEN chunkBytes = 16384;
    // Text pieces end with a terminator that the driver adds and that is not part of the value.
    const SQLLEN terminator = cType == SQL_C_WCHAR ? SQLLEN(sizeof(Unit)) : 0;
    std::vector<Unit> buf(size_t(chunkBytes / SQLLEN(sizeof(Unit))));
    out->clear();
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st, index, cType, buf.data(), chunkBytes, &ind);
        if (rc == SQL_NO_DATA) return true;
        check(rc, SQL_HANDLE_STMT, st, "SQLGetData");
        if (ind == SQL_NULL_DATA) return false;
        const bool more =
            rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind > chunkBytes - terminator);
        const SQLLEN bytes = more ? chunkBytes - terminator : ind;
        out->insert(out->end(), buf.begin(), buf.begin() + bytes / SQLLEN(sizeof(Unit)));
        if (!more) return true;
    }
}

DbValue readValue(SQLHSTMT st, SQLUSMALLINT index, ColumnKind kind) {
    SQLLEN ind = 0;
    switch (kind) {
        case ColumnKind::Integer: {
            qint64 v = 0;
            check(SQLGetData(st, index, SQL_C_SBIGINT, &v, 0, &ind), SQL_HANDLE_STMT, st,
                  "SQLGetData");
            return ind == SQL_NULL_DATA ? DbValue::null() : DbValue::fromInt(v);
        }
        case ColumnKind::Real: {
            double v = 0;
            check(SQLGetData(st, index, SQL_C_DOUBLE, &v, 0, &ind), SQL_HANDLE_STMT, st,
                  "SQLGetData");
            if (ind == SQL_NULL_DATA) return DbValue::null();
            DbValue d = DbValue::fromReal(v);
            d.stored = true;
            return d;
        }
        case ColumnKind::Decimal: {
            // As digits: a NUMERIC(18,4) holds 18 of them, a double 15.
            SQLWCHAR chars[64];
            check(SQLGetData(st, index, SQL_C_WCHAR, chars, sizeof chars, &ind), SQL_HANDLE_STMT,
                  st, "SQLGetData");
            if (ind == SQL_NULL_DATA) return DbValue::null();
            const qsizetype n =
                ind < 0 ? 0 : qMin<qsizetype>(qsizetype(ind) / 2, qsizetype(std::size(chars)) - 1);
            const QString text = fromWide(chars, n);
            DbValue d = DbValue::fromReal(0);
            d.text = decimalText(text);
            if (d.text.isEmpty()) return DbValue::fromText(text);
            d.real = d.text.toDouble();
            d.stored = true;
            return d;
        }
        case ColumnKind::Blob: {
            std::vector<char> bytes;
            if (!readChunked(st, index, SQL_C_BINARY, &bytes)) return DbValue::null();
            return DbValue::fromBlob(QByteArray(bytes.data(), qsizetype(bytes.size())));
        }
        case ColumnKind::Text:
        case ColumnKind::Date: {
            std::vector<SQLWCHAR> chars;
            if (!readChunked(st, index, SQL_C_WCHAR, &chars)) return DbValue::null();
            const QString text = fromWide(chars.data(), qsizetype(chars.size()));
            return DbValue::fromText(kind == ColumnKind::Date ? normalizeDateText(text) : text);
        }
    }
    return DbValue::null();
}

class OdbcEngine final : public DbEngine {
  public:
    ~OdbcEngine() override { disconnect(); }

    void connect(const ConnectSettings& settings) override {
        disconnect();
        auto env = std::make_unique<Handle>(SQL_HANDLE_ENV, nullptr);
        check(SQLSetEnvAttr(env->get(), SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_HANDLE_ENV, env->get(), "SQLSetEnvAttr");
        auto dbc = std::make_unique<Handle>(SQL_HANDLE_DBC, env->get());

        // A server that takes the connection and never answers must not hold the branch up.
        const int timeout = settings.loginTimeoutSeconds > 0 ? settings.loginTimeoutSeconds : 15;
        const auto seconds = reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(timeout));
        SQLSetConnectAttrW(dbc->get(), SQL_ATTR_LOGIN_TIMEOUT, seconds, SQL_IS_UINTEGER);
        SQLSetConnectAttrW(dbc->get(), SQL_ATTR_CONNECTION_TIMEOUT, seconds, SQL_IS_UINTEGER);

        m_statementTimeout =
            settings.statementTimeoutSeconds > 0 ? settings.statementTimeoutSeconds : 60;

        const QString driver = odbcChooseDriver(registeredDrivers(env->get()));
        const QString cs = odbcConnectString(settings, driver);
        SQLWCHAR out[1024];
        SQLSMALLINT outLen = 0;
        // The connect string holds the password: it never goes into a message.
        check(SQLDriverConnectW(dbc->get(), nullptr, const_cast<SQLWCHAR*>(wide(cs)),
                                SQLSMALLINT(cs.size()), out, SQLSMALLINT(std::size(out)), &outLen,
                                SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc->get(), "SQLDriverConnect");
        m_env = std::move(env);
        m_dbc = std::move(dbc);
        m_connected = true;
        m_calls = 0;
        m_driverKind = odbcDriverKind(driver);
        m_describes = -1;
        m_savepoints = 0;
        try {
            // Manual-commit mode for the whole connection: a transaction opens with its first
            // statement and a commit is one call, with no mode switch around each statement.
            setAutocommit(false);
            // One statement handle serves every command; its timeout is set once. A command
            // blocked at the server (a lock held elsewhere) fails after the timeout instead of
            // holding the branch up for good.
            m_stmt = std::make_unique<Handle>(SQL_HANDLE_STMT, m_dbc->get());
            check(SQLSetStmtAttrW(
                      m_stmt->get(), SQL_ATTR_QUERY_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(m_statementTimeout)),
                      SQL_IS_UINTEGER),
                  SQL_HANDLE_STMT, m_stmt->get(), "SQLSetStmtAttr");
            const QString dbms = dbmsName();
            m_postgres = dbms.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive);
            const QString session = odbcSessionBatch(dbms);
            if (!session.isEmpty()) run(session, {}, nullptr);
        } catch (...) {
            disconnect();
            throw;
        }
    }

    void disconnect() override {
        m_stmt.reset();
        if (m_dbc && m_connected) {
            // Whatever is open (a transaction, reads of manual-commit mode) ends unkept.
            SQLEndTran(SQL_HANDLE_DBC, m_dbc->get(), SQL_ROLLBACK);
            SQLDisconnect(m_dbc->get());
        }
        endOfTransaction();
        m_connected = false;
        m_dbc.reset();
        m_env.reset();
    }

    bool connected() const override { return m_connected; }

    // The transaction opens at the server with its first statement.
    void begin() override {
        endOfTransaction();
        m_inTransaction = true;
    }

    void commit() override {
        if (m_lost || m_failed) {
            // The server has already undone the transaction, or part of it: committing what
            // is left would keep half of it.
            endTransaction(SQL_ROLLBACK);
            throw EDatabaseError(QStringLiteral(
                "The transaction was not committed: a statement of it had failed and the "
                "server rolled it back"));
        }
        endTransaction(SQL_COMMIT);
    }
    void rollback() override { endTransaction(SQL_ROLLBACK); }

    // A savepoint travels with the next command instead of costing an exchange of its own; the
    // release of the previous one goes with it too.
    bool savepoints() const override { return true; }
    void savepoint() override {
        m_savepoint = odbcSavepointSql(m_driverKind, ++m_savepoints);
        m_inSavepoint = true;
        m_saveSent = false;
        m_failed = false;
        if (m_savepoint.alone) {
            run(m_savepoint.save, {}, nullptr);
            m_saveSent = true;
            return;
        }
        m_pending += m_savepoint.save + QStringLiteral(" ;\r\n");
    }
    void releaseSavepoint() override {
        m_inSavepoint = false;
        if (m_failed) {
            // A failed statement is undone with its savepoint or not at all.
            m_lost = true;
            throw EDatabaseError(QStringLiteral(
                "A statement of the transaction had failed: it cannot be kept in part"));
        }
        if (!m_saveSent) {
            m_pending.clear();  // nothing of it reached the server
            return;
        }
        if (m_savepoint.release.isEmpty()) return;
        if (m_savepoint.alone)
            run(m_savepoint.release, {}, nullptr);
        else
            m_pending += m_savepoint.release + QStringLiteral(" ;\r\n");
    }
    void rollbackToSavepoint() override {
        m_inSavepoint = false;
        m_failed = false;
        if (!m_saveSent) {
            m_pending.clear();
            return;
        }
        m_pending.clear();
        try {
            run(m_savepoint.rollbackTo, {}, nullptr);
        } catch (...) {
            // The server ended the transaction itself (SQL Server under XACT_ABORT), or the
            // savepoint never came into being (the command that carried it was refused before
            // any of it ran): nothing of the group can be vouched for.
            m_lost = true;
            throw;
        }
    }
    bool transactionLost() const override { return m_lost; }

    // A lock of the session: SQL Server's application lock, the stand-in's advisory lock. The
    // read that asks for it is committed at once, so that no transaction stays open for the
    // server's run.
    bool takeLock(const QString& name, QString* where) override {
        const bool postgres = isPostgres();
        *where = (postgres ? QStringLiteral("advisory lock ") + QString::number(lockKey(name))
                           : QStringLiteral("application lock '") + name + u'\'') +
                 QStringLiteral(" on the branch database");
        bool taken = false;
        try {
            taken = lockAnswer(postgres ? postgresTakeLock(name) : sqlServerTakeLock(name));
        } catch (const EDatabaseError& e) {
            if (postgres || !sqlServerLockRefused(e.nativeError())) throw;
        }
        if (taken) m_lockName = name;
        return taken;
    }
    bool lockHeld() override {
        if (m_lockName.isEmpty()) return false;
        return lockAnswer(isPostgres() ? postgresLockHeld(m_lockName)
                                       : sqlServerLockHeld(m_lockName));
    }
    qint64 serverCalls() const override { return m_calls; }

    DbResult select(const QString& sql, const DbParams& params) override {
        DbResult result;
        run(sql, params, &result);
        return result;
    }

    void execute(const QString& batch, const DbParams& params) override {
        run(batch, params, nullptr);
        // Outside a transaction a batch commits itself.
        if (!m_inTransaction) endTransaction(SQL_COMMIT);
    }

  private:
    bool isPostgres() const { return m_postgres; }

    // The first column of the lock statement's answer, the read committed at once.
    bool lockAnswer(const QString& sql) {
        if (m_inTransaction)
            throw EDatabaseError(QStringLiteral("A lock is taken outside a transaction"));
        DbResult r;
        try {
            run(sql, {}, &r);
        } catch (...) {
            endTransaction(SQL_ROLLBACK);
            throw;
        }
        endTransaction(SQL_COMMIT);
        if (r.rows.isEmpty() || r.rows[0].isEmpty()) return false;
        const DbValue& v = r.rows[0][0];
        return v.kind == DbValue::Kind::Integer ? v.integer != 0
                                                : v.text.trimmed().toLongLong() != 0;
    }

    SQLHDBC dbc() const {
        if (!m_connected) throw EDatabaseError(QStringLiteral("Not connected"), {}, 0, true);
        return m_dbc->get();
    }

    static QStringList registeredDrivers(SQLHENV env) {
        QStringList names;
        SQLWCHAR name[256];
        SQLWCHAR attrs[2048];
        SQLSMALLINT nameLen = 0, attrLen = 0;
        SQLUSMALLINT dir = SQL_FETCH_FIRST;
        while (ok(SQLDriversW(env, dir, name, SQLSMALLINT(std::size(name)), &nameLen, attrs,
                              SQLSMALLINT(std::size(attrs)), &attrLen))) {
            names << fromWide(name, qMin<qsizetype>(nameLen, qsizetype(std::size(name)) - 1));
            dir = SQL_FETCH_NEXT;
        }
        return names;
    }

    QString dbmsName() {
        SQLWCHAR name[256] = {};
        SQLSMALLINT len = 0;
        check(SQLGetInfoW(dbc(), SQL_DBMS_NAME, name, SQLSMALLINT(sizeof(name)), &len),
              SQL_HANDLE_DBC, dbc(), "SQLGetInfo");
        return fromWide(name, qMin<qsizetype>(len / 2, qsizetype(std::size(name)) - 1));
    }

    void setAutocommit(bool on) {
        const auto v = reinterpret_cast<SQLPOINTER>(
            static_cast<std::uintptr_t>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF));
        ++m_calls;
        check(SQLSetConnectAttrW(dbc(), SQL_ATTR_AUTOCOMMIT, v, SQL_IS_UINTEGER), SQL_HANDLE_DBC,
              dbc(), "SQLSetConnectAttr");
    }

    void endOfTransaction() {
        m_inTransaction = false;
        m_inSavepoint = false;
        m_saveSent = false;
        m_failed = false;
        m_lost = false;
        m_pending.clear();
    }

    void endTransaction(SQLSMALLINT how) {
        const SQLHDBC h = dbc();
        endOfTransaction();
        ++m_calls;
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h, how);
        if (!ok(rc)) {
            const Diagnostics d = diagnostics(SQL_HANDLE_DBC, h);
            const QString text = d.text;
            // A commit that failed must not leave the work pending for the next batch.
            if (how == SQL_COMMIT) {
                ++m_calls;
                SQLEndTran(SQL_HANDLE_DBC, h, SQL_ROLLBACK);
            }
            raise(d, text.isEmpty() ? QStringLiteral("ODBC call SQLEndTran failed") : text);
        }
    }

    // The column a parameter marker stands for, as the server describes it (the statement
    // prepared); type 0 when it cannot say.
    static OdbcParamColumn describedColumn(SQLHSTMT st, SQLUSMALLINT n) {
        SQLSMALLINT type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!ok(SQLDescribeParam(st, n, &type, &size, &digits, &nullable))) return {};
        return {type, size};
    }

    static void bind(SQLHSTMT st, std::vector<ParamBuffer>& buffers) {
        for (size_t i = 0; i < buffers.size(); ++i) {
            ParamBuffer& p = buffers[i];
            const auto n = SQLUSMALLINT(i + 1);
            SQLRETURN rc = SQL_SUCCESS;
            switch (p.value.kind) {
                case DbValue::Kind::Null: {
                    p.indicator = SQL_NULL_DATA;
                    const OdbcNullTypes t = odbcNullTypes(p.value.nullOf);
                    rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, t.cType, t.sqlType, 1, 0, nullptr,
                                          0, &p.indicator);
                    break;
                }
                case DbValue::Kind::Integer:
                    p.integer = p.value.integer;
                    rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                          &p.integer, 0, &p.indicator);
                    break;
                case DbValue::Kind::Real:
                    p.real = p.value.real;
                    rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                          &p.real, 0, &p.indicator);
                    break;
                case DbValue::Kind::Text: {
                    const qsizetype chars = p.value.text.size();
                    p.indicator = SQLLEN(chars * 2);
                    const OdbcTextTypes t = odbcTextTypes(p.value.textOf, p.column, chars);
                    rc = SQLBindParameter(
                        st, n, SQL_PARAM_INPUT, SQL_C_WCHAR, t.sqlType, SQLULEN(t.columnSize), 0,
                        const_cast<SQLWCHAR*>(wide(p.value.text)), p.indicator, &p.indicator);
                    break;
                }
                case DbValue::Kind::Blob: {
                    const qsizetype bytes = p.value.bytes.size();
                    p.indicator = SQLLEN(bytes);
                    const SQLSMALLINT type = bytes > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
                    rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_BINARY, type,
                                          SQLULEN(qMax<qsizetype>(bytes, 1)), 0,
                                          const_cast<char*>(p.value.bytes.constData()), p.indicator,
                                          &p.indicator);
                    break;
                }
            }
            check(rc, SQL_HANDLE_STMT, st, "SQLBindParameter");
        }
        if (bindWatcher() && !buffers.empty()) {
            std::vector<short> types;
            SQLHDESC ipd = SQL_NULL_HDESC;
            SQLGetStmtAttrW(st, SQL_ATTR_IMP_PARAM_DESC, &ipd, 0, nullptr);
            for (size_t i = 0; i < buffers.size(); ++i) {
                SQLSMALLINT type = 0;
                SQLGetDescFieldW(ipd, SQLSMALLINT(i + 1), SQL_DESC_CONCISE_TYPE, &type, 0, nullptr);
                types.push_back(type);
            }
            bindWatcher()(types);
        }
    }

    static DbResult fetchAll(SQLHSTMT st, SQLSMALLINT columnCount) {
        DbResult r;
        QVector<ColumnKind> kinds;
        for (SQLSMALLINT c = 1; c <= columnCount; ++c) {
            const Column col = describe(st, SQLUSMALLINT(c));
            r.columns << col.info;
            kinds << col.kind;
        }
        for (;;) {
            const SQLRETURN rc = SQLFetch(st);
            if (rc == SQL_NO_DATA) break;
            check(rc, SQL_HANDLE_STMT, st, "SQLFetch");
            QVector<DbValue> row;
            row.reserve(columnCount);
            for (SQLSMALLINT c = 1; c <= columnCount; ++c)
                row << readValue(st, SQLUSMALLINT(c), kinds[c - 1]);
            r.rows << std::move(row);
        }
        return r;
    }

    static void discardRows(SQLHSTMT st) {
        for (;;) {
            const SQLRETURN rc = SQLFetch(st);
            if (rc == SQL_NO_DATA) return;
            check(rc, SQL_HANDLE_STMT, st, "SQLFetch");
        }
    }

    // Runs one command and works through every result it gives; the rows of the last result
    // that has columns go to `rows` when asked for. Any error in any result fails the command.
    void run(const QString& sql, const DbParams& params, DbResult* rows) {
        if (m_lost)
            throw EDatabaseError(QStringLiteral(
                "The server rolled the transaction back after an error: nothing more of it "
                "runs"));
        QString text = commandRewriter() ? commandRewriter()(sql) : sql;
        std::vector<ParamBuffer> buffers;
        if (!params.isEmpty()) {
            QStringList names;
            text = odbcPositionalSql(text, &names);
            buffers.reserve(size_t(names.size()));
            for (const QString& name : names) {
                const auto it = std::find_if(params.begin(), params.end(), [&](const auto& p) {
                    return p.first.compare(name, Qt::CaseInsensitive) == 0;
                });
                if (it == params.end())
                    throw EDatabaseError(QStringLiteral("Parameter :%1 has no value").arg(name));
                buffers.push_back(ParamBuffer{it->second});
            }
        }
        if (!m_pending.isEmpty()) {
            // The savepoint statements go first in the same command. Parameter markers lie only
            // in the caller's text, so they keep their order.
            text = m_pending + text;
            m_pending.clear();
            if (m_inSavepoint) m_saveSent = true;
        }
        dbc();
        const SQLHSTMT st = m_stmt->get();
        // The handle is ready for the next command whatever happens to this one.
        struct Reset {
            SQLHSTMT st;
            ~Reset() {
                SQLFreeStmt(st, SQL_CLOSE);
                SQLFreeStmt(st, SQL_RESET_PARAMS);
            }
        } reset{st};
        // A NULL or a text whose column the caller did not give is bound as the column the
        // server describes, where the driver can describe parameters: the command is prepared
        // for it.
        const auto columnNeeded = [](const DbValue& v) {
            return (v.kind == DbValue::Kind::Null && v.nullOf == DbValue::Kind::Null) ||
                   (v.kind == DbValue::Kind::Text && v.textOf == DbValue::TextOf::Unknown);
        };
        const bool describe = describesParams() && std::any_of(buffers.begin(), buffers.end(),
                                                               [&](const ParamBuffer& p) {
                                                                   return columnNeeded(p.value);
                                                               });
        bool prepared = false;
        if (describe) {
            ++m_calls;
            prepared =
                ok(SQLPrepareW(st, const_cast<SQLWCHAR*>(wide(text)), SQLINTEGER(text.size())));
            if (prepared)
                for (size_t i = 0; i < buffers.size(); ++i) {
                    ParamBuffer& p = buffers[i];
                    if (!columnNeeded(p.value)) continue;
                    p.column = describedColumn(st, SQLUSMALLINT(i + 1));
                    if (p.value.kind == DbValue::Kind::Null)
                        p.value.nullOf = odbcNullKind(p.column);
                }
        }
        bind(st, buffers);

        QStringList errors;
        QString lastError;
        Diagnostics first;  // the codes of the first failure
        Fault fault = Fault::Row;
        QElapsedTimer clock;
        clock.start();
        ++m_calls;
        SQLRETURN rc = prepared ? SQLExecute(st)
                                : SQLExecDirectW(st, const_cast<SQLWCHAR*>(wide(text)),
                                                 SQLINTEGER(text.size()));
        for (;;) {
            if (rc == SQL_ERROR) {
                const Diagnostics d = diagnostics(SQL_HANDLE_STMT, st);
                // Once a result failed, the driver may refuse to go on; that is not news.
                if (!errors.isEmpty() && (d.firstState == QLatin1String("HY010") ||
                                          d.text.isEmpty() || d.text == lastError))
                    break;
                lastError =
                    d.text.isEmpty() ? QStringLiteral("ODBC call SQLExecDirect failed") : d.text;
                if (errors.isEmpty()) first = d;
                fault = worseFault(fault, d.fault);
                errors << lastError;
                if (d.text.isEmpty()) break;
            } else if (ok(rc)) {
                try {
                    SQLSMALLINT cols = 0;
                    check(SQLNumResultCols(st, &cols), SQL_HANDLE_STMT, st, "SQLNumResultCols");
                    if (cols > 0) {
                        if (rows)
                            *rows = fetchAll(st, cols);
                        else
                            discardRows(st);
                    }
                } catch (const EDatabaseError& e) {
                    lastError = e.message();
                    if (errors.isEmpty()) {
                        first.firstState = e.sqlState();
                        first.firstNative = e.nativeError();
                    }
                    fault = worseFault(fault, e.fault());
                    errors << lastError;
                }
            } else if (rc != SQL_NO_DATA) {
                // SQL_NEED_DATA and the like: nothing this engine asks for.
                errors << QStringLiteral("ODBC call returned %1").arg(rc);
                break;
            }
            rc = SQLMoreResults(st);
            if (rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE) break;
        }
        if (!errors.isEmpty()) {
            SQLFreeStmt(st, SQL_CLOSE);
            QString state = first.firstState;
            QString text = errors.join(u'\n');
            if (isTimeoutState(state) ||
                (state == QLatin1String("57014") && clock.elapsed() >= m_statementTimeout * 1000)) {
                // The driver gave up, or the server cancelled the statement itself (57014) once
                // the timeout had passed: one timeout fault whatever the driver, and the row
                // waits for a later tick.
                state = QStringLiteral("HYT00");
                fault = Fault::Connection;
                text = QStringLiteral(
                           "Statement timeout: the database did not finish within %1 "
                           "seconds\n")
                           .arg(m_statementTimeout) +
                       text;
            }
            // A link that broke under the statement may come back as the server's last words
            // (a session ended by an administrator) rather than as a link failure.
            if (fault != Fault::Connection && linkDead()) fault = Fault::Connection;
            afterFailure();
            throw EDatabaseError(withoutQuotedValues(text), state, first.firstNative, fault);
        }
    }

    // After a failed command the servers behind this engine have undone the transaction or
    // hold it failed (SQL Server under XACT_ABORT, PostgreSQL): inside a savepoint the caller
    // rolls back to it; inside a transaction without one nothing of it can be kept; outside a
    // transaction, what manual-commit mode opened for the command is ended here.
    void afterFailure() {
        if (m_inSavepoint)
            m_failed = true;
        else if (m_inTransaction)
            m_lost = true;
        else {
            ++m_calls;
            SQLEndTran(SQL_HANDLE_DBC, m_dbc->get(), SQL_ROLLBACK);
        }
    }

    // Whether the driver describes a statement's parameters (asked once a connection).
    bool describesParams() {
        if (m_describes < 0) {
            SQLUSMALLINT has = SQL_FALSE;
            m_describes = ok(SQLGetFunctions(m_dbc->get(), SQL_API_SQLDESCRIBEPARAM, &has)) &&
                          has == SQL_TRUE;
        }
        return m_describes > 0;
    }

    bool linkDead() {
        SQLUINTEGER dead = SQL_CD_FALSE;
        const SQLRETURN rc =
            SQLGetConnectAttrW(m_dbc->get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
        return ok(rc) && dead == SQL_CD_TRUE;
    }

    std::unique_ptr<Handle> m_env;
    std::unique_ptr<Handle> m_dbc;
    std::unique_ptr<Handle> m_stmt;
    bool m_connected = false;
    bool m_inTransaction = false;
    int m_statementTimeout = 60;
    OdbcDriverKind m_driverKind = OdbcDriverKind::Other;
    qint64 m_savepoints = 0;       // savepoints named since connect: each caller's is its own
    OdbcSavepointSql m_savepoint;  // the open caller's
    QString m_pending;             // savepoint statements that go with the next command
    bool m_inSavepoint = false;    // a caller's savepoint is open
    bool m_saveSent = false;       // ... and has reached the server
    bool m_failed = false;         // a command failed inside the open savepoint
    bool m_lost = false;           // the transaction cannot be kept any more
    QString m_lockName;            // the lock this session took
    bool m_postgres = false;       // the PostgreSQL stand-in, not SQL Server
    qint64 m_calls = 0;            // calls that reach the server since connect
    int m_describes = -1;          // the driver describes parameters: 1 yes, 0 no, -1 not asked
};

}  // namespace

std::unique_ptr<DbEngine> makeOdbcEngine() { return std::make_unique<OdbcEngine>(); }

void setOdbcCommandRewriter(OdbcCommandRewriter rewriter) {
    commandRewriter() = std::move(rewriter);
}

void setOdbcBindWatcher(OdbcBindWatcher watcher) { bindWatcher() = std::move(watcher); }

}  // namespace db
