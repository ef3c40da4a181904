#pragma once

#include <sqlite3.h>

// Settings of an embedded connection that the server switches for a while: each is switched by
// a scope and comes back as it was on every way out of it, an exception too, as a transaction
// rolls back.
namespace db {

// The file's triggers fire on none of the scope's statements; the setting as it was after.
class TriggersOff {
  public:
    explicit TriggersOff(sqlite3* db) : m_db(db) {
        // The call that changes the setting tells the new one: the one before is asked first.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &m_was);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    }
    ~TriggersOff() { sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, m_was, nullptr); }
    TriggersOff(const TriggersOff&) = delete;
    TriggersOff& operator=(const TriggersOff&) = delete;

  private:
    sqlite3* m_db;
    int m_was = 1;
};

// The schema table is writable by the scope's statements (a table's declaration rewritten in
// place); read-only again after, as it was.
class WritableSchema {
  public:
    explicit WritableSchema(sqlite3* db) : m_db(db) {
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, -1, &m_was);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    }
    ~WritableSchema() { sqlite3_db_config(m_db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, m_was, nullptr); }
    WritableSchema(const WritableSchema&) = delete;
    WritableSchema& operator=(const WritableSchema&) = delete;

  private:
    sqlite3* m_db;
    int m_was = 0;
};

// No authorizer sees the scope's statements; the one named is in force again after (SQLite
// tells no connection's authorizer, so the caller names the one it keeps).
class AuthorizerOff {
  public:
    using Authorizer = int (*)(void*, int, const char*, const char*, const char*, const char*);
    AuthorizerOff(sqlite3* db, Authorizer kept, void* arg) : m_db(db), m_kept(kept), m_arg(arg) {
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
    }
    ~AuthorizerOff() { sqlite3_set_authorizer(m_db, m_kept, m_arg); }
    AuthorizerOff(const AuthorizerOff&) = delete;
    AuthorizerOff& operator=(const AuthorizerOff&) = delete;

  private:
    sqlite3* m_db;
    Authorizer m_kept;
    void* m_arg;
};

}  // namespace db
