#pragma once

// What a program written for SQLite would do with the server's statements: each distinct
// statement prepared once on its connection, its values bound, stepped, reset. The statements
// come already translated and cut into their shape and values (outside the timed part), so what
// is timed is SQLite's own work and the least a caller must add to it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QHash>
#include <functional>
#include <memory>
#include <vector>

#include "BenchSite.h"
#include "platform/db/DbConnection.h"
#include "platform/db/SqliteEngine.h"
#include "platform/db/SqliteShapes.h"
#include "platform/db/TSqlDialect.h"

namespace straight {

struct Value {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QByteArray text;
};

// One statement: its prepared text and the values of its parameters.
struct Bound {
    db::tsql::Statement::Kind kind = db::tsql::Statement::Kind::Sql;
    QByteArray sql;
    std::vector<Value> values;
    std::vector<Bound> branches;
};

inline Bound boundOf(const db::tsql::Statement& st) {
    Bound b;
    b.kind = st.kind;
    if (st.kind != db::tsql::Statement::Kind::NoOp) {
        const db::sqlite::Shape shape = db::sqlite::shapeOf(st.sql);
        b.sql = shape.sql.toUtf8();
        for (const db::DbValue& v : shape.values) {
            Value x;
            switch (v.kind) {
                case db::DbValue::Kind::Integer:
                    x.type = SQLITE_INTEGER;
                    x.integer = v.integer;
                    break;
                case db::DbValue::Kind::Real:
                    x.type = SQLITE_FLOAT;
                    x.real = v.real;
                    break;
                default:
                    x.type = SQLITE_TEXT;
                    x.text = v.text.toUtf8();
                    break;
            }
            b.values.push_back(std::move(x));
        }
    }
    for (const auto& branch : st.branches) b.branches.push_back(boundOf(branch));
    return b;
}

inline std::vector<Bound> boundBatch(const QString& batch) {
    std::vector<Bound> out;
    for (const auto& st : db::tsql::translateBatch(batch)) out.push_back(boundOf(st));
    return out;
}

namespace detail {
inline void resultText(sqlite3_context* c, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}
inline void fnNow(sqlite3_context* c, int, sqlite3_value**) {
    resultText(c, QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz")));
}
inline void fnPart(sqlite3_context* c, sqlite3_value** v, bool date) {
    const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v[0])));
    const qsizetype blank = t.indexOf(u' ');
    resultText(c, date ? t.left(blank < 0 ? t.size() : blank)
                       : (blank < 0 ? t : t.mid(blank + 1).left(8)));
}
inline void fnDate(sqlite3_context* c, int, sqlite3_value** v) { fnPart(c, v, true); }
inline void fnTime(sqlite3_context* c, int, sqlite3_value** v) { fnPart(c, v, false); }
inline void fnSame(sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_value(c, v[0]); }
inline void fnLen(sqlite3_context* c, int, sqlite3_value** v) {
    sqlite3_result_int(c, sqlite3_value_bytes(v[0]));
}
}  // namespace detail

// A connection to one database file as such a program would open it: the collation and the
// functions that the translated statements call, the journal the file keeps.
class Connection {
  public:
    explicit Connection(const QByteArray& path) {
        // As the server opens its connections: no count of memory in use, no locks per call.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_busy_timeout(m_db, 10000);
        db::addCollations(m_db);
        using namespace detail;
        sqlite3_create_function(m_db, "getdate", 0, SQLITE_UTF8, nullptr, fnNow, nullptr, nullptr);
        sqlite3_create_function(m_db, "sysdatetime", 0, SQLITE_UTF8, nullptr, fnNow, nullptr,
                                nullptr);
        sqlite3_create_function(m_db, "tsql_date", 1, SQLITE_UTF8, nullptr, fnDate, nullptr,
                                nullptr);
        sqlite3_create_function(m_db, "tsql_time", 1, SQLITE_UTF8, nullptr, fnTime, nullptr,
                                nullptr);
        sqlite3_create_function(m_db, "tsql_datetime", 1, SQLITE_UTF8, nullptr, fnSame, nullptr,
                                nullptr);
        sqlite3_create_function(m_db, "len", 1, SQLITE_UTF8, nullptr, fnLen, nullptr, nullptr);
        exec("PRAGMA journal_mode");
    }
    ~Connection() {
        for (sqlite3_stmt* s : std::as_const(m_prepared)) sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool exec(const char* sql) {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // Runs one statement; a read's rows are stepped through and every text taken.
    bool run(const Bound& st) {
        using Kind = db::tsql::Statement::Kind;
        if (st.kind == Kind::NoOp) return true;
        sqlite3_stmt*& s = m_prepared[st.sql];
        if (!s && sqlite3_prepare_v3(m_db, st.sql.constData(), int(st.sql.size()),
                                     SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            return false;
        for (size_t k = 0; k < st.values.size(); ++k) {
            const Value& v = st.values[k];
            const int i = int(k) + 1;
            if (v.type == SQLITE_INTEGER)
                sqlite3_bind_int64(s, i, v.integer);
            else if (v.type == SQLITE_FLOAT)
                sqlite3_bind_double(s, i, v.real);
            else
                sqlite3_bind_text(s, i, v.text.constData(), int(v.text.size()), SQLITE_STATIC);
        }
        int rc;
        bool holds = false;
        const int cols = sqlite3_column_count(s);
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            holds = sqlite3_column_int(s, 0) != 0;
            for (int c = 0; c < cols; ++c)
                if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(s, c));
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) return false;
        if (st.kind == Kind::Sql) return true;
        const size_t branch = holds ? 0 : 1;
        return branch >= st.branches.size() || run(st.branches[branch]);
    }

  private:
    sqlite3* m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt*> m_prepared;
};

// One command that the server sent on one of its two connections.
struct Sent {
    bool branch = false;  // else head office
    db::DbConnection::Command command = db::DbConnection::Command::Execute;
    std::vector<Bound> statements;  // translated and cut into shape and values
};

// Every command that the two connections send while `work` runs, in the order sent.
inline std::vector<Sent> record(const db::DbConnection& headOffice, const db::DbConnection& branch,
                                const std::function<void()>& work) {
    std::vector<Sent> sent;
    db::DbConnection::setCommandObserver([&](const db::DbConnection& c,
                                             db::DbConnection::Command cmd, const QString& sql) {
        if (&c != &branch && &c != &headOffice) return;
        Sent x{&c == &branch, cmd, {}};
        if (cmd == db::DbConnection::Command::Execute || cmd == db::DbConnection::Command::Select)
            x.statements = boundBatch(sql);
        sent.push_back(std::move(x));
    });
    work();
    db::DbConnection::setCommandObserver({});
    return sent;
}

// The two databases as such a program keeps them open between runs; a recorded connect or
// disconnect opens or closes a connection as the server did.
class Replayer {
  public:
    Replayer(QByteArray headOffice, QByteArray branch) : m_paths{headOffice, branch} {}

    // Sends the recorded commands; false, with the error, at the first that fails.
    [[gnu::noinline]] bool replay(const std::vector<Sent>& sent, QString* error) {
        for (const Sent& x : sent) {
            auto& c = m_db[x.branch ? 1 : 0];
            using C = db::DbConnection::Command;
            if (x.command == C::Connect) {
                c = std::make_unique<Connection>(m_paths[x.branch ? 1 : 0]);
                continue;
            }
            if (x.command == C::Disconnect) {
                c.reset();
                continue;
            }
            if (!c) c = std::make_unique<Connection>(m_paths[x.branch ? 1 : 0]);
            bool ok = true;
            switch (x.command) {
                case C::Begin:
                    ok = c->exec("BEGIN IMMEDIATE");
                    break;
                case C::Commit:
                    ok = c->exec("COMMIT");
                    break;
                case C::Rollback:
                    c->exec("ROLLBACK");
                    break;
                case C::Savepoint:
                    ok = c->exec("SAVEPOINT tx");
                    break;
                case C::Release:
                    ok = c->exec("RELEASE tx");
                    break;
                case C::RollbackToSavepoint:
                    c->exec("ROLLBACK TO tx; RELEASE tx");
                    break;
                default:
                    for (const auto& st : x.statements)
                        if (!(ok = c->run(st))) break;
                    break;
            }
            if (!ok) {
                *error = c->error();
                return false;
            }
        }
        return true;
    }
    // Opens both connections, as a program keeps them open before its work arrives.
    void open() {
        for (int i = 0; i < 2; ++i)
            if (!m_db[i]) m_db[i] = std::make_unique<Connection>(m_paths[i]);
    }
    void close() {
        m_db[0].reset();
        m_db[1].reset();
    }

  private:
    QByteArray m_paths[2];
    std::unique_ptr<Connection> m_db[2];
};

// Times the replay of `sent` once an iteration, `untimed` run before each outside the time; a
// failed replay ends the benchmark with its error. As the server's arms, it runs on connections
// opened before the timed part and after one untimed replay (its statements prepared); the
// replay's connections close at the end.
inline void timeReplays(benchmark::State& state, Replayer& r, const std::vector<Sent>& sent,
                        const std::function<void()>& untimed = {}) {
    QString error;
    r.open();
    if (untimed) untimed();
    if (!r.replay(sent, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        r.close();
        return;
    }
    for (auto _ : state) {
        if (untimed) {
            state.PauseTiming();
            untimed();
            state.ResumeTiming();
        }
        bool ok = false;
        bench::bench_timed([&] { ok = r.replay(sent, &error); });
        if (!ok) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
    r.close();
}

}  // namespace straight
