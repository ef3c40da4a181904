#include "platform/db/SqliteStrict.h"

#include <sqlite3.h>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <climits>
#include <cmath>
#include <utility>

#include "platform/db/DbError.h"
#include "platform/db/DbValue.h"

namespace db::strict {

using Kind = ColumnRule::Kind;

ColumnRule ruleFor(const QString& name, const QString& declaredType) {
    ColumnRule r;
    r.name = name;
    const QString t = declaredType.trimmed().toUpper();
    const qsizetype paren = t.indexOf(u'(');
    const QString base = (paren < 0 ? t : t.left(paren)).trimmed();
    QStringList args;
    if (paren >= 0) {
        const qsizetype close = t.indexOf(u')', paren);
        args = t.mid(paren + 1, (close < 0 ? t.size() : close) - paren - 1).split(u',');
    }
    auto arg = [&](int i) {
        bool ok = false;
        const int v = args.value(i).trimmed().toInt(&ok);
        return ok ? v : -1;
    };
    if (base == u"VARCHAR" || base == u"NVARCHAR" || base == u"CHAR" || base == u"NCHAR") {
        r.kind = Kind::Text;
        r.width = arg(0);  // MAX or none: no width
        if (r.width < 0) r.kind = Kind::Free;
    } else if (base == u"INT" || base == u"INTEGER") {
        r = {name, Kind::Integer, -1, -2147483648LL, 2147483647LL, 0, 0, 1753, "int"};
    } else if (base == u"BIGINT") {
        r = {name, Kind::Integer, -1, LLONG_MIN, LLONG_MAX, 0, 0, 1753, "bigint"};
    } else if (base == u"SMALLINT") {
        r = {name, Kind::Integer, -1, -32768, 32767, 0, 0, 1753, "smallint"};
    } else if (base == u"TINYINT") {
        r = {name, Kind::Integer, -1, 0, 255, 0, 0, 1753, "tinyint"};
    } else if (base == u"FLOAT" || base == u"REAL" || base == u"DOUBLE") {
        r.kind = Kind::Float;
        r.typeName = "float";
    } else if (base == u"NUMERIC" || base == u"DECIMAL") {
        r.kind = Kind::Numeric;
        r.typeName = "numeric";
        r.precision = qMax(0, arg(0));
        r.scale = qMax(0, arg(1));
    } else if (base == u"DATETIME" || base == u"DATETIME2" || base == u"DATE" ||
               base == u"SMALLDATETIME") {
        r.kind = Kind::Date;
        r.typeName = "datetime";
        r.minYear = base == u"DATETIME" ? 1753 : base == u"SMALLDATETIME" ? 1900 : 1;
    }
    return r;
}

namespace {

QString quotedName(const QString& n) {
    QString q = n;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

QString triggerName(int idx, const QString& when, bool check) {
    return QStringLiteral("\"branch_%1_%2_%3\"").arg(idx).arg(when, check ? u"check" : u"fix");
}

QString valueText(sqlite3_value* v) {
    return textFromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                        sqlite3_value_bytes(v));
}

bool blank(const QString& s) {
    for (const QChar c : s)
        if (c != u' ') return false;
    return true;
}

// A number as a NUMERIC(p,s) column keeps it: rounded to the column's scale, half away from
// zero, from the shortest decimal text that reads back as the value (the number the statement
// gave, not its nearest binary fraction: 2.675 rounds to 2.68).
double roundedToScale(double d, int scale) {
    if (!std::isfinite(d)) return d;
    const QString t = QString::number(std::fabs(d), 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = t.indexOf(u'.');
    if (dot < 0 || t.size() - dot - 1 <= scale) return d;
    QString digits = t.left(dot) + t.mid(dot + 1, scale);
    if (t.at(dot + 1 + scale) >= u'5') {
        qsizetype i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == u'9') digits[i--] = u'0';
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    if (scale > 0) digits.insert(digits.size() - scale, u'.');
    const double r = digits.toDouble();
    return d < 0 ? -r : r;
}

bool roundsAtScale(const ColumnRule& r, sqlite3_value* v) {
    if (r.precision <= 0 || sqlite3_value_type(v) != SQLITE_FLOAT) return false;
    const double d = sqlite3_value_double(v);
    return roundedToScale(d, r.scale) != d;
}

// SQL Server reads dates as y/m/d (also with "-" or "."), yyyymmdd, m/d/y, or a time alone.
bool parseDate(const QString& text, int minYear, QString* out) {
    static const QRegularExpression ymd(
        QStringLiteral(R"(^(\d{4})([-/.])(\d{1,2})\2(\d{1,2})(?:(?:[ T]+)(.*))?$)"));
    static const QRegularExpression compact(
        QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})(?: +(.*))?$)"));
    static const QRegularExpression mdy(
        QStringLiteral(R"(^(\d{1,2})([-/.])(\d{1,2})\2(\d{4})(?: +(.*))?$)"));
    static const QRegularExpression hms(
        QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2})(?:[.:](\d{1,7}))?)? *(AM|PM)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString t = text.trimmed();
    int y = 1900, m = 1, d = 1;
    QString timePart;
    QRegularExpressionMatch x;
    if ((x = ymd.match(t)).hasMatch()) {
        y = x.captured(1).toInt(), m = x.captured(3).toInt(), d = x.captured(4).toInt();
        timePart = x.captured(5);
    } else if ((x = compact.match(t)).hasMatch()) {
        y = x.captured(1).toInt(), m = x.captured(2).toInt(), d = x.captured(3).toInt();
        timePart = x.captured(4);
    } else if ((x = mdy.match(t)).hasMatch()) {
        m = x.captured(1).toInt(), d = x.captured(3).toInt(), y = x.captured(4).toInt();
        timePart = x.captured(5);
    } else {
        timePart = t;  // a time of day alone is that time on 1900/01/01
    }
    const QDate date(y, m, d);
    if (!date.isValid()) return false;
    QTime time(0, 0);
    if (!timePart.trimmed().isEmpty()) {
        const auto h = hms.match(timePart.trimmed());
        if (!h.hasMatch()) return false;
        int hour = h.captured(1).toInt();
        const QString ampm = h.captured(5).toUpper();
        if (!ampm.isEmpty()) {
            if (hour < 1 || hour > 12) return false;
            hour = hour % 12 + (ampm == u"PM" ? 12 : 0);
        }
        time = QTime(hour, h.captured(2).toInt(), h.captured(3).toInt());
        if (!time.isValid()) return false;
    }
    if (y < minYear) {
        *out = QString();  // valid, but out of the column's range
        return true;
    }
    *out = date.toString(QStringLiteral("yyyy/MM/dd"));
    if (time != QTime(0, 0)) *out += u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    return true;
}

// UTF-16 units of a UTF-8 text, trailing blanks apart.
struct TextSize {
    qsizetype units = 0, unitsWithoutTrailingBlanks = 0;
};

TextSize textSize(sqlite3_value* v) {
    const auto* p = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    TextSize s;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if ((c & 0xC0) == 0x80) continue;
        s.units += c >= 0xF0 ? 2 : 1;
        if (c != ' ') s.unitsWithoutTrailingBlanks = s.units;
    }
    return s;
}

struct Failure {
    const char* state = nullptr;
    QString message;
};

QString where(const QString& table, const ColumnRule& r) {
    return QStringLiteral(" Table '%1', column '%2'.").arg(table, r.name);
}

// Null when the value goes in as it is (or as fix() makes it), else why SQL Server refuses it.
Failure check(const QString& table, const ColumnRule& r, sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL || type == SQLITE_BLOB) return {};
    switch (r.kind) {
        case Kind::Free:
            return {};
        case Kind::Text: {
            const TextSize s = textSize(v);
            if (s.unitsWithoutTrailingBlanks <= r.width) return {};
            return {"22001",
                    QStringLiteral("String or binary data would be truncated in table '%1', column "
                                   "'%2'.")
                        .arg(table, r.name)};
        }
        case Kind::Integer: {
            if (type == SQLITE_TEXT) {
                const QString t = valueText(v);
                if (blank(t)) return {};
                return {"22018", QStringLiteral("Conversion failed when converting the varchar "
                                                "value to data type %1.")
                                         .arg(QLatin1String(r.typeName)) +
                                     where(table, r)};
            }
            if (type == SQLITE_FLOAT) {
                const double d = sqlite3_value_double(v);
                if (d != std::trunc(d))
                    return {"22018", QStringLiteral("Conversion failed when converting the varchar "
                                                    "value to data type %1.")
                                             .arg(QLatin1String(r.typeName)) +
                                         where(table, r)};
                if (d >= double(r.min) && d <= double(r.max)) return {};
            } else {
                const qint64 i = sqlite3_value_int64(v);
                if (i >= r.min && i <= r.max) return {};
            }
            return {"22003", QStringLiteral("Arithmetic overflow error converting expression to "
                                            "data type %1.")
                                     .arg(QLatin1String(r.typeName)) +
                                 where(table, r)};
        }
        case Kind::Float:
            if (type != SQLITE_TEXT || blank(valueText(v))) return {};
            return {"22018", QStringLiteral("Error converting data type varchar to float.") +
                                 where(table, r)};
        case Kind::Numeric: {
            if (type == SQLITE_TEXT)
                return {"22018", QStringLiteral("Error converting data type varchar to numeric.") +
                                     where(table, r)};
            if (r.precision <= 0) return {};
            const double limit = std::pow(10.0, r.precision - r.scale);
            if (std::fabs(roundedToScale(sqlite3_value_double(v), r.scale)) < limit) return {};
            return {"22003",
                    QStringLiteral("Arithmetic overflow error converting numeric to data type "
                                   "numeric.") +
                        where(table, r)};
        }
        case Kind::Date: {
            if (type != SQLITE_TEXT) return {};
            const QString t = valueText(v);
            if (blank(t)) return {};
            QString out;
            if (!parseDate(t, r.minYear, &out))
                return {"22007", QStringLiteral("Conversion failed when converting date and/or "
                                                "time from character string.") +
                                     where(table, r)};
            if (out.isEmpty())
                return {"22008",
                        QStringLiteral("The conversion of a varchar data type to a datetime "
                                       "data type resulted in an out-of-range value.") +
                            where(table, r)};
            return {};
        }
    }
    return {};
}

// Whether SQL Server would store the value otherwise than SQLite did (checked values only).
bool needsFix(const ColumnRule& r, sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    switch (r.kind) {
        case Kind::Text:
            return type == SQLITE_TEXT && textSize(v).units > r.width;
        case Kind::Integer:
            return type == SQLITE_TEXT || type == SQLITE_FLOAT;
        case Kind::Float:
            return type == SQLITE_TEXT;
        case Kind::Date:
            return type == SQLITE_TEXT && blank(valueText(v));
        case Kind::Numeric:
            return roundsAtScale(r, v);
        default:
            return false;
    }
}

}  // namespace

Guard::Guard(sqlite3* db) : m_db(db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "branch_check", -1, flags, this, fnCheck, nullptr, nullptr);
    sqlite3_create_function(db, "branch_needs_fix", -1, flags, this, fnNeedsFix, nullptr, nullptr);
    sqlite3_create_function(db, "branch_fix", 3, flags, this, fnFix, nullptr, nullptr);
}

int Guard::authorize(void* self, int action, const char* a, const char* b, const char* db,
                     const char*) {
    auto* g = static_cast<Guard*>(self);
    // ALTER TABLE passes the database and the table; DROP TABLE the table and the database.
    const char* changed = action == SQLITE_ALTER_TABLE  ? b
                          : action == SQLITE_DROP_TABLE ? a
                                                        : nullptr;
    if (changed) {
        const QString key = QString::fromUtf8(changed).toCaseFolded();
        if (g->m_index.contains(key)) g->m_changed.insert(key);
        return SQLITE_OK;
    }
    if (!a || (action != SQLITE_INSERT && action != SQLITE_UPDATE)) return SQLITE_OK;
    if (db && qstrcmp(db, "main") != 0) return SQLITE_OK;
    const QString name = QString::fromUtf8(a);
    if (!g->m_guarded.contains(name.toCaseFolded()) &&
        !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        g->m_pending.insert(name);
    return SQLITE_OK;
}

void Guard::guardPending() {
    // A table about to change its columns loses its checks; they are made anew when it is
    // next written.
    for (const QString& key : std::exchange(m_changed, {})) {
        const int idx = m_index.take(key);
        m_guarded.remove(key);
        QString sql;
        for (const char* when : {"INSERT", "UPDATE"})
            for (bool check : {true, false})
                sql += QStringLiteral("DROP TRIGGER IF EXISTS temp.%1;")
                           .arg(triggerName(idx, QLatin1String(when), check));
        sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    const QSet<QString> tables = std::exchange(m_pending, {});
    for (const QString& t : tables) guard(t);
    m_pending.clear();
}

QString Guard::takeState() { return std::exchange(m_state, {}); }

void Guard::guard(const QString& table) {
    const QString key = table.toCaseFolded();
    m_guarded.insert(key);
    int idx = m_index.value(key, -1);
    if (idx < 0) {
        Table t;
        t.name = table;
        sqlite3_stmt* st = nullptr;
        // Views are not guarded: the tables under them are.
        const QByteArray name = table.toUtf8();
        sqlite3_prepare_v2(
            m_db,
            "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
            -1, &st, nullptr);
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        const bool isTable = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        st = nullptr;
        if (!isTable) return;
        const QByteArray sql =
            QStringLiteral("PRAGMA main.table_info(%1)").arg(quotedName(table)).toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return;  // not a table (a view): nothing to guard
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString col =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const QString type =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            const bool key = sqlite3_column_int(st, 5) > 0;
            ColumnRule r = ruleFor(col, type);
            if (key && r.kind == Kind::Integer) continue;  // the identity key
            if (r.kind != Kind::Free) t.cols.push_back(r);
        }
        sqlite3_finalize(st);
        if (t.cols.empty()) return;
        idx = int(m_tables.size());
        m_tables.push_back(std::move(t));
        m_index.insert(key, idx);
    }
    const Table& t = m_tables[size_t(idx)];
    // A function takes at most 127 arguments: wide tables are checked in pieces.
    constexpr size_t kPiece = 100;
    QStringList checks, needs;
    QString fixes;
    for (size_t from = 0; from < t.cols.size(); from += kPiece) {
        QString args = QStringLiteral("%1, %2").arg(idx).arg(from);
        for (size_t k = from; k < qMin(t.cols.size(), from + kPiece); ++k)
            args += QStringLiteral(", NEW.") + quotedName(t.cols[k].name);
        checks << QStringLiteral("branch_check(%1)").arg(args);
        needs << QStringLiteral("branch_needs_fix(%1)").arg(args);
    }
    for (size_t k = 0; k < t.cols.size(); ++k) {
        const QString c = quotedName(t.cols[k].name);
        if (!fixes.isEmpty()) fixes += QStringLiteral(", ");
        fixes += QStringLiteral("%1 = branch_fix(%2, %3, %1)").arg(c).arg(idx).arg(k);
    }
    const QString on = quotedName(table);
    QString sql;
    for (const char* when : {"INSERT", "UPDATE"}) {
        const QString w = QLatin1String(when);
        sql += QStringLiteral(
                   "CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE %2 ON %3 BEGIN "
                   "SELECT %4; END;")
                   .arg(triggerName(idx, w, true), w, on, checks.join(QStringLiteral(", ")));
        sql +=
            QStringLiteral(
                "CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 "
                "WHEN %4 BEGIN UPDATE %3 SET %5 WHERE rowid = NEW.rowid; END;")
                .arg(triggerName(idx, w, false), w, on, needs.join(QStringLiteral(" OR ")), fixes);
    }
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "cannot guard the table");
        sqlite3_free(err);
        m_guarded.remove(key);
        throw EDatabaseError(QStringLiteral("%1 [checks of %2]").arg(msg, table), {},
                             sqlite3_extended_errcode(m_db));
    }
}

void Guard::fnCheck(sqlite3_context* c, int argc, sqlite3_value** argv) {
    auto* g = static_cast<Guard*>(sqlite3_user_data(c));
    const int idx = sqlite3_value_int(argv[0]);
    if (idx < 0 || size_t(idx) >= g->m_tables.size()) return sqlite3_result_null(c);
    const Table& t = g->m_tables[size_t(idx)];
    const int from = sqlite3_value_int(argv[1]);
    const int n = qMin(argc - 2, int(t.cols.size()) - from);
    for (int k = 0; k < n; ++k) {
        const Failure f = check(t.name, t.cols[size_t(from + k)], argv[k + 2]);
        if (f.state) {
            g->m_state = QLatin1String(f.state);
            const QByteArray m = f.message.toUtf8();
            sqlite3_result_error(c, m.constData(), int(m.size()));
            sqlite3_result_error_code(c, SQLITE_CONSTRAINT);
            return;
        }
    }
    sqlite3_result_null(c);
}

void Guard::fnNeedsFix(sqlite3_context* c, int argc, sqlite3_value** argv) {
    auto* g = static_cast<Guard*>(sqlite3_user_data(c));
    const int idx = sqlite3_value_int(argv[0]);
    if (idx < 0 || size_t(idx) >= g->m_tables.size()) return sqlite3_result_int(c, 0);
    const Table& t = g->m_tables[size_t(idx)];
    const int from = sqlite3_value_int(argv[1]);
    const int n = qMin(argc - 2, int(t.cols.size()) - from);
    for (int k = 0; k < n; ++k)
        if (needsFix(t.cols[size_t(from + k)], argv[k + 2])) return sqlite3_result_int(c, 1);
    sqlite3_result_int(c, 0);
}

void Guard::fnFix(sqlite3_context* c, int, sqlite3_value** argv) {
    auto* g = static_cast<Guard*>(sqlite3_user_data(c));
    const int idx = sqlite3_value_int(argv[0]), k = sqlite3_value_int(argv[1]);
    sqlite3_value* v = argv[2];
    if (idx < 0 || size_t(idx) >= g->m_tables.size() || k < 0 ||
        size_t(k) >= g->m_tables[size_t(idx)].cols.size() ||
        !needsFix(g->m_tables[size_t(idx)].cols[size_t(k)], v))
        return sqlite3_result_value(c, v);
    const ColumnRule& r = g->m_tables[size_t(idx)].cols[size_t(k)];
    switch (r.kind) {
        case Kind::Text: {  // only blanks lie beyond the width
            const QByteArray u = valueText(v).left(r.width).toUtf8();
            return sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        case Kind::Integer:
            if (sqlite3_value_type(v) == SQLITE_FLOAT)
                return sqlite3_result_int64(c, qint64(sqlite3_value_double(v)));
            return sqlite3_result_int64(c, 0);
        case Kind::Float:
            return sqlite3_result_double(c, 0);
        case Kind::Date:
            return sqlite3_result_text(c, "1900/01/01", -1, SQLITE_STATIC);
        case Kind::Numeric:
            return sqlite3_result_double(c, roundedToScale(sqlite3_value_double(v), r.scale));
        default:
            return sqlite3_result_value(c, v);
    }
}

}  // namespace db::strict
