// The settings the server switches on a branch connection for a while (the file's triggers and
// the writable schema during the layout upgrade, the checks' authorizer) come back as they were
// on every way out of their scope, an exception included.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

#include "platform/db/SqliteScopes.h"

namespace {

struct Memory {
    Memory() {
        sqlite3_open(":memory:", &h);
        run("CREATE TABLE Sales (Account TEXT); CREATE TABLE TillLog (Account TEXT); CREATE "
            "TRIGGER TillSeesSales AFTER INSERT ON Sales BEGIN INSERT INTO TillLog VALUES "
            "(NEW.Account); END;");
    }
    ~Memory() { sqlite3_close(h); }
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
    int run(const char* sql) { return sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }
    int logged() {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT count(*) FROM TillLog", -1, &st, nullptr);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    }
    sqlite3* h = nullptr;
};

// Refuses every delete, as the checks refuse what they must.
int noDeletes(void*, int action, const char*, const char*, const char*, const char*) {
    return action == SQLITE_DELETE ? SQLITE_DENY : SQLITE_OK;
}

struct WayOut {
    const char* name;
    bool thrown;
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class SettingScope : public ::testing::TestWithParam<WayOut> {
  protected:
    // The body of a scope, left as the case says.
    void leave() {
        if (GetParam().thrown) throw std::runtime_error("out of memory");
    }
};

}  // namespace

TEST_P(SettingScope, TheFilesTriggersFireAgainAfterIt) {
    Memory m;
    try {
        const db::TriggersOff quiet(m.h);
        ASSERT_EQ(m.run("INSERT INTO Sales VALUES ('A1')"), SQLITE_OK);
        EXPECT_EQ(m.logged(), 0);
        leave();
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(m.run("INSERT INTO Sales VALUES ('A2')"), SQLITE_OK);
    EXPECT_EQ(m.logged(), 1);
}

// Triggers another part of the program turned off stay off after the scope.
TEST_P(SettingScope, TriggersOffBeforeStayOff) {
    Memory m;
    sqlite3_db_config(m.h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    try {
        const db::TriggersOff quiet(m.h);
        leave();
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(m.run("INSERT INTO Sales VALUES ('A1')"), SQLITE_OK);
    EXPECT_EQ(m.logged(), 0);
}

TEST_P(SettingScope, TheAuthorizerIsInForceAgainAfterIt) {
    Memory m;
    sqlite3_set_authorizer(m.h, &noDeletes, nullptr);
    try {
        const db::AuthorizerOff own(m.h, &noDeletes, nullptr);
        EXPECT_EQ(m.run("DELETE FROM TillLog"), SQLITE_OK);
        leave();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(m.run("DELETE FROM TillLog"), SQLITE_AUTH);
}

TEST_P(SettingScope, TheSchemaIsReadOnlyAgainAfterIt) {
    Memory m;
    const char* rewrite = "UPDATE sqlite_schema SET sql = sql WHERE name = 'Sales'";
    try {
        const db::WritableSchema rewritten(m.h);
        EXPECT_EQ(m.run(rewrite), SQLITE_OK);
        leave();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(m.run(rewrite), SQLITE_ERROR);
    EXPECT_STREQ(sqlite3_errmsg(m.h), "table sqlite_master may not be modified");
}

INSTANTIATE_TEST_SUITE_P(WaysOut, SettingScope,
                         ::testing::Values(WayOut{"AtItsEnd", false},
                                           WayOut{"ByAnException", true}),
                         [](const auto& info) { return std::string(info.param.name); });
