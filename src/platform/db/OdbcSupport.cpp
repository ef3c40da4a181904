/*
 * Turns connection settings, a driver name and command text into what an ODBC driver expects:
 * connect strings, session and savepoint statements, parameter types and "?" markers. Nothing here
 * opens a connection or keeps state; the functions work from their arguments, and only the choice
 * of driver also reads the environment. The driver name is sorted into a kind, which picks the
 * connect-string keywords and the savepoint dialect. For a NULL, the described column gives a
 * value kind, and that kind gives the types to bind.
 */
#include "platform/db/OdbcSupport.h"

#include <sql.h>
#include <sqlext.h>

#include <QDir>
#include <QPair>

#include "platform/db/DbError.h"

namespace db {

// Looks for parts of the name, whatever their case, so a registered name and a library path both
// work: "/usr/lib/libtdsodbc.so" gives FreeTds. The first match wins.
OdbcDriverKind odbcDriverKind(const QString& driver) {
    const QString d = driver.toLower();
    if (d.contains(QLatin1String("sqlite"))) return OdbcDriverKind::Sqlite;
    if (d.contains(QLatin1String("psqlodbc")) || d.contains(QLatin1String("postgresql")))
        return OdbcDriverKind::Postgres;
    if (d.contains(QLatin1String("freetds")) || d.contains(QLatin1String("tdsodbc")))
        return OdbcDriverKind::FreeTds;
    if (d.contains(QLatin1String("sql server")) || d.contains(QLatin1String("msodbcsql")))
        return OdbcDriverKind::Microsoft;
    return OdbcDriverKind::Other;
}

// The variable's value is not looked up in the list, since it may be a library path; a value of
// blanks alone counts as unset. FreeTDS, too, is returned without a look in the list.
QString odbcChooseDriver(const QStringList& registeredDrivers) {
    const QString chosen = qEnvironmentVariable(kOdbcDriverVariable).trimmed();
    if (!chosen.isEmpty()) return chosen;
    // The order is the preference: with both registered, 18 is taken.
    for (const char* ms : {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server"}) {
        if (registeredDrivers.contains(QLatin1String(ms), Qt::CaseInsensitive))
            return QLatin1String(ms);
    }
    return QStringLiteral("FreeTDS");
}

// Only the closing brace is doubled, an opening one stays single: "p{a}b" becomes "{p{a}}b}".
QString odbcBraced(const QString& value) {
    QString v = value;
    v.replace(u'}', QLatin1String("}}"));
    return u'{' + v + u'}';
}

namespace {

void add(QString& cs, const char* key, const QString& value) {
    cs += QLatin1String(key) + u'=' + odbcBraced(value) + u';';
}

void addIfSet(QString& cs, const char* key, const QString& value) {
    if (!value.isEmpty()) add(cs, key, value);
}

// For a driver that takes a value up to the next ";" as it stands, braces included.
void addPlain(QString& cs, const char* key, const QString& value) {
    // Without quoting, a ";" would end the value and the rest would be read as further keywords.
    // The message names the setting and leaves its value out.
    if (value.contains(u';') || value.startsWith(u'{'))
        throw EDatabaseError(QStringLiteral("The ODBC driver cannot take the %1 setting as it is")
                                 .arg(QLatin1String(key)));
    cs += QLatin1String(key) + u'=' + value + u';';
}

// "host,port" (with an optional "tcp:") as host and port apart.
QPair<QString, QString> hostAndPort(const QString& server) {
    // The last comma splits: "tcp:db1,1433" gives "db1" and "1433". Without a comma the port is
    // empty, and the callers then leave the PORT keyword out.
    QString host = server.trimmed();
    if (host.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive)) host = host.mid(4);
    const qsizetype comma = host.lastIndexOf(u',');
    if (comma < 0) return {host, {}};
    return {host.left(comma).trimmed(), host.mid(comma + 1).trimmed()};
}

}  // namespace

QString odbcConnectString(const ConnectSettings& s, const QString& driver) {
    QString cs;
    add(cs, "DRIVER", driver);
    switch (odbcDriverKind(driver)) {
        case OdbcDriverKind::Sqlite: {
            // Base folder "/srv/app", server "data" and database "shop" give
            // "/srv/app/data/shop.db". With no base folder a relative server stays relative.
            const QString folder = QDir::isAbsolutePath(s.server) || s.baseFolder.isEmpty()
                                       ? s.server
                                       : QDir(s.baseFolder).filePath(s.server);
            // This driver reads values up to the next ";" and knows no braces.
            const QString path =
                QDir::cleanPath(QDir(folder).filePath(s.database + QLatin1String(".db")));
            // Tested on the joined path, because the character may come from the base folder, the
            // server or the database name.
            if (path.contains(u';') || path.startsWith(u'{'))
                throw EDatabaseError(
                    QStringLiteral("The SQLite ODBC driver cannot open %1").arg(path));
            cs += QLatin1String("Database=") + path + u';';
            cs += QStringLiteral("Timeout=%1;").arg(s.busyTimeoutMs);
            break;
        }
        case OdbcDriverKind::FreeTds: {
            // FreeTDS wants the port apart; "tcp:" is a Microsoft driver prefix.
            const auto [host, port] = hostAndPort(s.server);
            add(cs, "SERVER", host);
            addIfSet(cs, "PORT", port);
            addIfSet(cs, "DATABASE", s.database);
            addIfSet(cs, "UID", s.user);
            addIfSet(cs, "PWD", s.password);
            cs += QLatin1String("TDS_Version=7.4;ClientCharset=UTF-8;");
            // FreeTDS has no keywords for certificate trust, subnet failover or Azure sign-in.
            if (s.encrypt) cs += QLatin1String("Encryption=require;");
            break;
        }
        case OdbcDriverKind::Postgres: {
            const auto [host, port] = hostAndPort(s.server);
            addPlain(cs, "SERVER", host);
            if (!port.isEmpty()) addPlain(cs, "PORT", port);
            if (!s.database.isEmpty()) addPlain(cs, "DATABASE", s.database);
            if (!s.user.isEmpty()) addPlain(cs, "UID", s.user);
            addIfSet(cs, "PWD", s.password);
            // Zero or a negative setting becomes 60 seconds; passed on as 0 it would switch
            // PostgreSQL's limit off. The server counts in milliseconds, so 30 is sent as 30000,
            // and the product is made in 64 bits because a large setting would overflow an int.
            const int timeout = s.statementTimeoutSeconds > 0 ? s.statementTimeoutSeconds : 60;
            cs += QStringLiteral("IgnoreTimeout=1;ConnSettings={SET statement_timeout = %1};")
                      .arg(qint64(timeout) * 1000);
            // The digit after the dash is the driver's level of rollback on error; 0 adds no
            // savepoints of its own.
            cs += QLatin1String("Protocol=7.4-0;");
            break;
        }
        case OdbcDriverKind::Microsoft:
        case OdbcDriverKind::Other:
            // The server goes in whole, "tcp:" and ",port" included, because Microsoft's driver
            // reads both itself.
            add(cs, "SERVER", s.server);
            addIfSet(cs, "DATABASE", s.database);
            addIfSet(cs, "UID", s.user);
            addIfSet(cs, "PWD", s.password);
            // The certificate setting counts only when encryption is on. With encryption off, a
            // driver of kind Other gets neither keyword and keeps its own default.
            if (s.encrypt) {
                cs += QLatin1String("Encrypt=yes;");
                if (s.trustServerCert) cs += QLatin1String("TrustServerCertificate=yes;");
            } else if (odbcDriverKind(driver) == OdbcDriverKind::Microsoft) {
                // Driver 18 encrypts and insists on a trusted certificate unless told otherwise; a
                // branch server with its own certificate is reached as the older drivers reached
                // it.
                cs += QLatin1String("Encrypt=no;TrustServerCertificate=yes;");
            }
            if (s.multiSubnetFailover) cs += QLatin1String("MultiSubnetFailover=yes;");
            addIfSet(cs, "Authentication", s.authentication);
            break;
    }
    return cs;
}

// Decided by the server's own name, not by the driver kind, so FreeTDS and Microsoft's driver get
// the same batch on SQL Server. Other servers do not know these SET options.
QString odbcSessionBatch(const QString& dbmsName) {
    if (dbmsName.compare(QLatin1String("Microsoft SQL Server"), Qt::CaseInsensitive) != 0)
        return {};
    return QStringLiteral("SET XACT_ABORT ON; SET NOCOUNT ON; SET DATEFORMAT ymd;");
}

OdbcSavepointSql odbcSavepointSql(OdbcDriverKind kind, qint64 number) {
    const QString name = QStringLiteral("caller_tx%1").arg(number);
    switch (kind) {
        case OdbcDriverKind::Postgres:
        case OdbcDriverKind::Sqlite:
            // Only SQLite sets the last field: its savepoint statements go as commands of their
            // own, not in front of the next one.
            return {QStringLiteral("SAVEPOINT ") + name,
                    QStringLiteral("ROLLBACK TO SAVEPOINT ") + name,
                    QStringLiteral("RELEASE SAVEPOINT ") + name, kind == OdbcDriverKind::Sqlite};
        // Transact-SQL has no statement that releases a savepoint, hence the empty release below.
        case OdbcDriverKind::FreeTds:
        case OdbcDriverKind::Microsoft:
        case OdbcDriverKind::Other:
            break;
    }
    // SAVE TRANSACTION needs an open transaction, and with implicit transactions only a
    // statement that touches a table opens one (BEGIN TRANSACTION would open two, and the
    // driver's commit would end only one of them).
    return {QStringLiteral("IF @@TRANCOUNT = 0 SELECT TOP (0) 1 FROM sys.objects ;\r\n"
                           "SAVE TRANSACTION ") +
                name,
            QStringLiteral("ROLLBACK TRANSACTION ") + name, QString(), false};
}

OdbcNullTypes odbcNullTypes(DbValue::Kind kind) {
    switch (kind) {
        case DbValue::Kind::Blob:
            return {SQL_C_BINARY, SQL_VARBINARY};
        case DbValue::Kind::Integer:
            return {SQL_C_SBIGINT, SQL_BIGINT};
        case DbValue::Kind::Real:
            return {SQL_C_DOUBLE, SQL_DOUBLE};
        case DbValue::Kind::Text:
            return {SQL_C_WCHAR, SQL_WVARCHAR};
        case DbValue::Kind::Null:
            break;
    }
    // A NULL carries no characters, so the narrow type loses nothing.
    return {SQL_C_CHAR, SQL_VARCHAR};
}

// A DECIMAL column gives Real and is then bound as SQL_DOUBLE, which costs no precision because
// only NULLs take this path. An undescribed column, type 0, falls to the default.
DbValue::Kind odbcNullKind(const OdbcParamColumn& described) {
    switch (described.sqlType) {
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return DbValue::Kind::Blob;
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return DbValue::Kind::Integer;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            return DbValue::Kind::Real;
        default:
            return DbValue::Kind::Null;
    }
}

// An unmarked text of 5 characters for a VARCHAR(20) column gives SQL_VARCHAR with size 20; one of
// 30 characters gives size 30, so the binding itself cuts nothing off.
OdbcTextTypes odbcTextTypes(DbValue::TextOf given, const OdbcParamColumn& described,
                            qsizetype chars) {
    // The caller's kind wins over the column's, but a long column still forces the long type:
    // Unicode text for a TEXT column goes as SQL_WLONGVARCHAR.
    DbValue::TextOf of = given;
    bool textColumn = true, longColumn = false;
    switch (described.sqlType) {
        case SQL_LONGVARCHAR:
            longColumn = true;
            [[fallthrough]];
        case SQL_CHAR:
        case SQL_VARCHAR:
            if (of == DbValue::TextOf::Unknown) of = DbValue::TextOf::Plain;
            break;
        case SQL_WLONGVARCHAR:
            longColumn = true;
            [[fallthrough]];
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            if (of == DbValue::TextOf::Unknown) of = DbValue::TextOf::Unicode;
            break;
        default:  // not described, or not a text column (a number the text converts into)
            textColumn = false;
            break;
    }
    const bool plain = of == DbValue::TextOf::Plain;
    const unsigned long long largest = plain ? 8000 : 4000;
    // An empty text counts as one character, so the long types never get a size of 0.
    const auto length = static_cast<unsigned long long>(qMax<qsizetype>(chars, 1));
    if (longColumn || length > largest)
        return {short(plain ? SQL_LONGVARCHAR : SQL_WLONGVARCHAR), length};
    // The size of a column that is not text counts something else, such as the digits of a number,
    // so it is not used. Size 0 or one above the limit also falls back to the largest.
    const bool sized = textColumn && described.size > 0 && described.size <= largest;
    return {short(plain ? SQL_VARCHAR : SQL_WVARCHAR),
            sized ? qMax(described.size, length) : largest};
}

// Entry n of the names belongs to marker n, so a repeated name needs its value bound each time:
// "a=:id OR b=:id" gives "a=? OR b=?" and the names id, id. Names are appended; the list is not
// cleared first.
QString odbcPositionalSql(const QString& sql, QStringList* names) {
    auto isNameStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Copies a quoted run that ends with `close`, where a doubled `close` stands for itself.
    auto copyQuoted = [&](QChar close) {
        // The opening character is copied before the loop, or a quote would be taken for its own
        // end. A run that is never closed is copied to the end of the text.
        out += sql[i++];
        while (i < n) {
            const QChar c = sql[i++];
            out += c;
            if (c == close) {
                if (i < n && sql[i] == close) {
                    out += sql[i++];
                    continue;
                }
                return;
            }
        }
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') {
            copyQuoted(u'\'');
            continue;
        }
        if (c == u'"') {
            copyQuoted(u'"');
            continue;
        }
        if (c == u'[') {
            copyQuoted(u']');
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The line break stays for the main loop; a comment on the last line runs to the end
            // of the text.
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // Transact-SQL block comments nest.
            int depth = 0;
            const qsizetype start = i;
            while (i < n) {
                if (sql[i] == u'/' && i + 1 < n && sql[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (sql[i] == u'*' && i + 1 < n && sql[i + 1] == u'/') {
                    i += 2;
                    if (--depth == 0) break;
                } else
                    ++i;
            }
            out += QStringView(sql).mid(start, i - start);
            continue;
        }
        // A cast such as "a::int" stays whole: the first colon has no name after it and the second
        // has a colon before it. "12:30" stays too, as a name cannot start with a digit.
        if (c == u':' && i + 1 < n && isNameStart(sql[i + 1]) && (i == 0 || sql[i - 1] != u':')) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end])) ++end;
            names->append(sql.mid(i + 1, end - i - 1));
            out += u'?';
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace db
