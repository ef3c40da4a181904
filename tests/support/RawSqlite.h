#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <string>

#include "platform/db/SqliteEngine.h"

namespace testsupport {

// A raw connection, as another program (the sqlite3 shell with the module, a till) opens it.
struct RawSqlite {
    explicit RawSqlite(const QString& path) {
        sqlite3_open(QFile::encodeName(path).constData(), &h);
        db::addCollations(h);
    }
    // As a program that loads a collation module opens it (a till, the sqlite3 shell): the
    // module's collations, none of the server's own code.
    RawSqlite(const QString& path, const char* module) {
        sqlite3_open(QFile::encodeName(path).constData(), &h);
        sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
        char* err = nullptr;
        const int rc = sqlite3_load_extension(h, module, "sqlite3_sqlsrvcoll_init", &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " " << module;
        sqlite3_free(err);
    }
    ~RawSqlite() { sqlite3_close(h); }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;
    void exec(const QString& sql) {
        char* err = nullptr;
        const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
        const std::string message = err ? err : "";
        sqlite3_free(err);
        ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql.toStdString();
    }
    // What a statement that the file may refuse came to: empty when it ran, else its message.
    QString refusal(const QString& sql) {
        char* err = nullptr;
        const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
        const QString message = rc == SQLITE_OK ? QString() : QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        return message;
    }
    // Each row's columns joined by '|', the rows by '\n'.
    QString rows(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(h));
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << row.join(u'|');
        }
        sqlite3_finalize(st);
        return out.join(u'\n');
    }
    // Every table's declaration and every row's values, as quote() spells them, and the
    // header's user_version: what the file holds.
    QString content() {
        QString out = rows(QStringLiteral("PRAGMA user_version")) + u'\n';
        const QStringList tables =
            rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY "
                                "name"))
                .split(u'\n');
        out += rows(QStringLiteral("SELECT type, name, sql FROM sqlite_schema ORDER BY name"));
        for (const QString& t : tables) {
            QStringList cols;
            for (const QString& c :
                 rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(t))
                     .split(u'\n'))
                cols << QStringLiteral("quote(\"%1\")").arg(c);
            out += u'\n' + t + u'\n' +
                   rows(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid")
                            .arg(cols.join(QStringLiteral(" || '|' || ")), t));
        }
        return out;
    }
    sqlite3* h = nullptr;
};

}  // namespace testsupport
