#include "platform/db/SqliteStrict.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <QTime>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/db/DateText.h"
#include "platform/db/DbError.h"
#include "platform/db/DbValue.h"
#include "platform/db/SqliteCollation.h"
#include "platform/db/SqliteEngine.h"
#include "platform/db/TSqlDialect.h"

namespace db::strict {

using Kind = ColumnRule::Kind;

ColumnRule ruleFor(const QString& name, const QString& declaredType) {
    ColumnRule r;
    r.name = name;
    const QString t = declaredType.trimmed().toUpper();
    const qsizetype paren = t.indexOf(u'(');
    QString base = (paren < 0 ? t : t.left(paren)).trimmed();
    // "DATETIME TEXT": a date column of SQLite's text affinity, which keeps digits another
    // program writes as the text of their date, where numeric affinity made them a number.
    if (base.endsWith(u" TEXT")) {
        const QString date = base.chopped(5).trimmed();
        if (date == u"DATETIME" || date == u"DATETIME2" || date == u"DATE" ||
            date == u"SMALLDATETIME")
            base = date;
    }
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
        const int whole = r.precision - r.scale;
        r.largest = (QString(qMax(whole, 1), whole > 0 ? u'9' : u'0') +
                     (r.scale > 0 ? u'.' + QString(r.scale, u'9') : QString()))
                        .toDouble();
    } else if (base == u"DATETIME" || base == u"DATETIME2" || base == u"DATE" ||
               base == u"SMALLDATETIME") {
        r.kind = Kind::Date;
        r.typeName = "datetime";
        r.minYear = base == u"DATETIME" ? 1753 : base == u"SMALLDATETIME" ? 1900 : 1;
    }
    return r;
}

QString quotedName(const QString& n) {
    QString q = n;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

bool forEachColumn(sqlite3* db, const QString& table, const ColumnVisitor& f) {
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        QStringLiteral("PRAGMA main.table_info(%1)").arg(quotedName(table)).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        f(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))),
          sqlite3_column_int(st, 5) > 0);
    sqlite3_finalize(st);
    return true;
}

// The table's name as its file declares it (the statements may spell it in any letter case);
// empty when the file has no such table (a view, or none at all).
QString declaredName(sqlite3* db, const QString& table) {
    sqlite3_stmt* st = nullptr;
    const QByteArray name = table.toUtf8();
    sqlite3_prepare_v2(
        db, "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
        -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    QString out;
    if (sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

namespace {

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

// A text without the blanks around it, as SQL Server reads a number from a text: only spaces
// (a tab or a line break is no blank to it, and the number is refused).
QStringView withoutSpaces(QStringView t) {
    qsizetype i = 0, n = t.size();
    while (i < n && t[i] == u' ') ++i;
    while (n > i && t[n - 1] == u' ') --n;
    return t.mid(i, n - i);
}

// Decimal digits ("1234.5678", no sign) rounded to `scale` decimals, half away from zero.
// The powers of ten a double holds exactly.
constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

QString roundedDigits(const QString& t, int scale) {
    const qsizetype dot = t.indexOf(u'.');
    if (dot < 0 || t.size() - dot - 1 <= scale) return t;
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
    return digits;
}

// A number as a NUMERIC(p,s) column keeps it: rounded to the column's scale, half away from
// zero, from the shortest decimal text that reads back as the value (the number the statement
// gave, not its nearest binary fraction: 2.675 rounds to 2.68).
double roundedToScale(double d, int scale) {
    if (!std::isfinite(d)) return d;
    // Most values already stand at the scale: d * 10^scale is a whole number that, divided
    // back, is d itself, so d's shortest text has no more decimals than the scale.
    if (scale >= 0 && scale < int(std::size(kTens)) && std::fabs(d) < 1e15) {
        const double s = d * kTens[scale];
        if (s == std::trunc(s) && std::fabs(s) < 9007199254740992.0 && s / kTens[scale] == d)
            return d;
    }
    const QString t = QString::number(std::fabs(d), 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = t.indexOf(u'.');
    if (dot < 0 || t.size() - dot - 1 <= scale) return d;
    const double r = roundedDigits(t, scale).toDouble();
    return d < 0 ? -r : r;
}

bool roundsAtScale(const ColumnRule& r, const Cell& v) {
    if (r.precision <= 0 || v.type != SQLITE_FLOAT) return false;
    return roundedToScale(v.real, r.scale) != v.real;
}

// Whether a date text stands as a DATETIME column keeps it: "yyyy/mm/dd", with " hh:mm:ss" when
// it is not midnight and ".mmm" on a tick of 1/300 s when the milliseconds are not 0. Nearly every
// date the branch writes or compares is so: read here without the patterns.
bool canonicalDate(QStringView t, int minYear) {
    const qsizetype n = t.size();
    if ((n != 10 && n != 19 && n != 23) || t[4] != u'/' || t[7] != u'/') return false;
    bool digits = true;
    const auto at = [&](qsizetype i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') digits = false;
        return int(c) - '0';
    };
    const auto two = [&](qsizetype i) { return at(i) * 10 + at(i + 1); };
    const int y = two(0) * 100 + two(2), m = two(5), d = two(8);
    if (!digits || y < minYear || !QDate::isValid(y, m, d)) return false;
    if (n == 10) return true;
    if (t[10] != u' ' || t[13] != u':' || t[16] != u':') return false;
    const int h = two(11), mi = two(14), s = two(17);
    if (!digits || h > 23 || mi > 59 || s > 59) return false;
    if (n == 19) return h + mi + s > 0;
    if (t[19] != u'.') return false;
    const int ms = at(20) * 100 + two(21);
    if (!digits || ms == 0) return false;
    const int ticks = (ms * 3 + 5) / 10;
    return ticks < 300 && (ticks * 10 + 1) / 3 == ms;
}

}  // namespace

QString canonicalDateText(const QString& text, int minYear) {
    if (canonicalDate(text, minYear)) return text;
    if (blank(text)) return QStringLiteral("1900/01/01");
    QString out;
    return readDate(text, &out, minYear) == DateRead::Date ? out : QString();
}

namespace {

// Whether a number has no more whole digits than its NUMERIC(p,s) column keeps once rounded to
// the scale: judged on the digits of the text it came as, where it came as one (the largest
// value of a column has more digits than a double, whose nearest is the next power of ten).
// Without them a double is judged against the nearest double of the column's largest value.
bool fitsPrecision(const ColumnRule& r, const Cell& v) {
    const int whole = r.precision - r.scale;
    const double limit =
        whole >= 0 && whole < int(std::size(kTens)) ? kTens[whole] : std::pow(10.0, whole);
    // A whole number that came as one is judged on its digits: the nearest double of the
    // column's largest value may be the next power of ten.
    if (v.type == SQLITE_INTEGER && v.bare && whole >= 0 && whole <= 18) {
        const qint64 max = qint64(kTens[whole]);
        return v.integer < max && v.integer > -max;
    }
    // A whole number may be that double too: the column's affinity makes an integral one so.
    const double d = v.type == SQLITE_INTEGER ? std::fabs(double(v.integer))
                                              : std::fabs(roundedToScale(v.real, r.scale));
    if (d < limit) return true;
    if (!v.digits.isEmpty()) {
        QString t = decimalText(v.digits);
        if (t.startsWith(u'-')) t.remove(0, 1);
        if (!t.isEmpty()) {
            t = roundedDigits(t, r.scale);
            const qsizetype dot = t.indexOf(u'.');
            const qsizetype w = dot < 0 ? t.size() : dot;
            return (w == 1 && t[0] == u'0' ? 0 : w) <= whole;
        }
    }
    return d <= r.largest;
}

// UTF-16 units of a text, trailing blanks apart.
struct TextSize {
    qsizetype units = 0, unitsWithoutTrailingBlanks = 0;
};

TextSize textSize(const QString& t) {
    qsizetype n = t.size();
    TextSize s{n, n};
    while (s.unitsWithoutTrailingBlanks > 0 && t.at(s.unitsWithoutTrailingBlanks - 1) == u' ')
        --s.unitsWithoutTrailingBlanks;
    return s;
}

QString where(const QString& table, const ColumnRule& r) {
    return QStringLiteral(" Table '%1', column '%2'.").arg(table, r.name);
}

}  // namespace

// Null when the value goes in as it is (or as fix() makes it), else why SQL Server refuses it.
Failure check(const QString& table, const ColumnRule& r, const Cell& v) {
    const int type = v.type;
    if (type == SQLITE_NULL || type == SQLITE_BLOB) return {};
    switch (r.kind) {
        case Kind::Free:
            return {};
        case Kind::Text: {
            const TextSize s = textSize(v.text);
            if (s.unitsWithoutTrailingBlanks <= r.width) return {};
            return {"22001",
                    QStringLiteral("String or binary data would be truncated in table '%1', column "
                                   "'%2'.")
                        .arg(table, r.name)};
        }
        case Kind::Integer: {
            // SQL Server reads no exponent into an exact number, and no point into an integer.
            if (type == SQLITE_TEXT || v.exponent || v.point) {
                if (type == SQLITE_TEXT && blank(v.text)) return {};
                return {"22018", QStringLiteral("Conversion failed when converting the varchar "
                                                "value to data type %1.")
                                         .arg(QLatin1String(r.typeName)) +
                                     where(table, r)};
            }
            if (type == SQLITE_FLOAT) {
                // A number loses its fraction; a text with one is refused (the column's affinity
                // made it this number, where no text came with it).
                const double d = v.bare ? std::trunc(v.real) : v.real;
                if (d != std::trunc(d))
                    return {"22018", QStringLiteral("Conversion failed when converting the varchar "
                                                    "value to data type %1.")
                                             .arg(QLatin1String(r.typeName)) +
                                         where(table, r)};
                // max + 1 as a double: a BIGINT's max is no double, and would round up to it.
                if (d >= double(r.min) && d < double(r.max) + 1.0) return {};
            } else {
                const qint64 i = v.integer;
                if (i >= r.min && i <= r.max) return {};
            }
            return {"22003", QStringLiteral("Arithmetic overflow error converting expression to "
                                            "data type %1.")
                                     .arg(QLatin1String(r.typeName)) +
                                 where(table, r)};
        }
        case Kind::Float:
            if (type == SQLITE_FLOAT && !std::isfinite(v.real))
                return {"22003", QStringLiteral("Arithmetic overflow error converting expression "
                                                "to data type float.") +
                                     where(table, r)};
            if (type != SQLITE_TEXT || blank(v.text)) return {};
            return {"22018", QStringLiteral("Error converting data type varchar to float.") +
                                 where(table, r)};
        case Kind::Numeric: {
            if (type == SQLITE_TEXT || v.exponent)
                return {"22018", QStringLiteral("Error converting data type varchar to numeric.") +
                                     where(table, r)};
            if (r.precision <= 0) return {};
            if (fitsPrecision(r, v)) return {};
            return {"22003",
                    QStringLiteral("Arithmetic overflow error converting numeric to data type "
                                   "numeric.") +
                        where(table, r)};
        }
        case Kind::Date: {
            QString text;
            if (type == SQLITE_INTEGER) {
                // Digits alone, made a number by the column's affinity: read as their text.
                text = QString::number(v.integer);
            } else if (type == SQLITE_TEXT) {
                if (blank(v.text) || canonicalDate(v.text, r.minYear)) return {};
                text = v.text;
            } else {
                return {};
            }
            QString out;
            switch (readDate(text, &out, r.minYear)) {
                case DateRead::Date:
                    return {};
                case DateRead::OutOfRange:
                    return {"22008",
                            QStringLiteral("The conversion of a varchar data type to a datetime "
                                           "data type resulted in an out-of-range value.") +
                                where(table, r)};
                case DateRead::NoDate:
                    break;
            }
            return {"22007", QStringLiteral("Conversion failed when converting date and/or "
                                            "time from character string.") +
                                 where(table, r)};
        }
    }
    return {};
}

// Whether SQL Server would store the value otherwise than SQLite did (checked values only).
bool needsFix(const ColumnRule& r, const Cell& v) {
    const int type = v.type;
    switch (r.kind) {
        case Kind::Text:
            return type == SQLITE_TEXT && v.text.size() > r.width;
        case Kind::Integer:
            return type == SQLITE_TEXT || type == SQLITE_FLOAT;
        case Kind::Float:
            return type == SQLITE_TEXT;
        case Kind::Date:
            // One date is one value: every spelling is stored as the column keeps it.
            if (type == SQLITE_TEXT) return !canonicalDate(v.text, r.minYear);
            return type == SQLITE_INTEGER && !digitsDateText(v.integer, r.minYear).isEmpty();
        case Kind::Numeric:
            return roundsAtScale(r, v);
        default:
            return false;
    }
}

namespace {

// A text taken for a number, the one reader of every path (written, bound, compared): spaces
// around (as SQL Server reads one), a sign, digits with at most one point, an exponent; what it
// came with (`point`, `exponent`) for the column's type to judge.
bool readNumber(const QString& text, Cell* out) {
    const QStringView t = withoutSpaces(text);
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    qsizetype digits = 0;
    bool point = false, exponent = false;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++digits;
    if (i < n && t[i] == u'.') {
        point = true;
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        exponent = true;
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        qsizetype e = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++e;
        if (e == 0) return false;
    }
    if (i != n) return false;
    if (!point && !exponent && digits <= 18) {
        // Up to 18 digits always fit: read here, as the general reader would.
        qint64 v = 0;
        for (qsizetype k = t[0] == u'+' || t[0] == u'-' ? 1 : 0; k < n; ++k)
            v = v * 10 + (t[k].unicode() - '0');
        out->type = SQLITE_INTEGER;
        out->integer = t[0] == u'-' ? -v : v;
        return true;
    }
    if (!point && !exponent) {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (ok) {
            out->type = SQLITE_INTEGER;
            out->integer = v;
            return true;
        }
    }
    out->type = SQLITE_FLOAT;
    // Only digits, signs, a point and an exponent's letter are left: each one byte.
    char buf[64];
    if (n < qsizetype(sizeof buf)) {
        for (qsizetype k = 0; k < n; ++k) buf[k] = char(t[k].unicode());
        buf[n] = 0;
        out->real = std::strtod(buf, nullptr);
    } else {
        out->real = std::strtod(t.toLatin1().constData(), nullptr);
    }
    out->exponent = exponent;
    out->point = point;
    return true;
}

}  // namespace

Failure converted(const QString& table, const ColumnRule& r, const QString& text, DbValue* taken) {
    *taken = DbValue::fromText(text);
    // A text that does not convert is refused as a text written into the column is.
    Cell asText;
    asText.type = SQLITE_TEXT;
    asText.text = text;
    Cell n;
    switch (r.kind) {
        case Kind::Integer: {
            if (blank(text)) {
                *taken = DbValue::fromInt(0);
                return {};
            }
            if (!readNumber(text, &n) || n.point || n.exponent) return check(table, r, asText);
            if (n.type != SQLITE_INTEGER || n.integer < r.min || n.integer > r.max) {
                const QLatin1String type(r.typeName);
                return {"22003",
                        QStringLiteral("The conversion of the varchar value overflowed %1 %2 "
                                       "column.")
                                .arg(type == QLatin1String("int") ? u"an" : u"a", type) +
                            where(table, r)};
            }
            *taken = DbValue::fromInt(n.integer);
            return {};
        }
        case Kind::Numeric:
            if (!readNumber(text, &n) || n.exponent) return check(table, r, asText);
            *taken =
                n.type == SQLITE_INTEGER ? DbValue::fromInt(n.integer) : DbValue::fromReal(n.real);
            return {};
        case Kind::Float:
            if (blank(text)) {
                *taken = DbValue::fromReal(0);
                return {};
            }
            if (!readNumber(text, &n)) return check(table, r, asText);
            *taken = DbValue::fromReal(n.type == SQLITE_INTEGER ? double(n.integer) : n.real);
            if (!std::isfinite(taken->real)) {
                Cell overflow;
                overflow.type = SQLITE_FLOAT;
                overflow.real = taken->real;
                return check(table, r, overflow);
            }
            return {};
        case Kind::Date: {
            // Compared as the column keeps it, so that every spelling of a date finds it.
            const Failure f = check(table, r, asText);
            if (!f.state) *taken = DbValue::fromText(canonicalDateText(text, r.minYear));
            return f;
        }
        default:
            return {};
    }
}

ColumnRule TableRules::compared(const QString& column) const {
    const auto it = byName.constFind(column.toCaseFolded());
    if (it == byName.constEnd()) return {};
    if (*it == identity) return ruleFor(cols[size_t(*it)].name, QStringLiteral("BIGINT"));
    return cols[size_t(*it)];
}

namespace {

Cell cellOf(sqlite3_value* v) {
    Cell c;
    c.type = sqlite3_value_type(v);
    if (c.type == SQLITE_INTEGER)
        c.integer = sqlite3_value_int64(v);
    else if (c.type == SQLITE_FLOAT)
        c.real = sqlite3_value_double(v);
    else if (c.type == SQLITE_TEXT)
        c.text = valueText(v);
    return c;
}

}  // namespace

Guard::Guard(sqlite3* db) : m_db(db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "branch_check", -1, flags, this, fnCheck, nullptr, nullptr);
    sqlite3_create_function(db, "branch_needs_fix", -1, flags, this, fnNeedsFix, nullptr, nullptr);
    sqlite3_create_function(db, "branch_fix", 3, flags, this, fnFix, nullptr, nullptr);
}

int Guard::authorize(void* self, int action, const char* a, const char* b, const char* db,
                     const char* trigger) {
    auto* g = static_cast<Guard*>(self);
    // ALTER TABLE passes the database and the table; DROP TABLE the table and the database.
    const char* changed = action == SQLITE_ALTER_TABLE  ? b
                          : action == SQLITE_DROP_TABLE ? a
                                                        : nullptr;
    if (changed) {
        const QString key = QString::fromUtf8(changed).toCaseFolded();
        g->m_changed.insert(key);
        return SQLITE_OK;
    }
    if (!a || (action != SQLITE_INSERT && action != SQLITE_UPDATE)) return SQLITE_OK;
    if (db && qstrcmp(db, "main") != 0) return SQLITE_OK;
    // The checks' own triggers write only the row being written.
    if (trigger && qstrncmp(trigger, "branch_", 7) == 0) return SQLITE_OK;
    if (trigger) g->m_triggerWrites = true;
    const QString name = QString::fromUtf8(a);
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) return SQLITE_OK;
    g->m_written.insert(name.toCaseFolded());
    if (!g->m_guarded.contains(name.toCaseFolded())) g->m_pending.insert(name);
    return SQLITE_OK;
}

void Guard::guardPending() {
    // A table about to change its columns loses its checks; they are made anew when it is
    // next written.
    for (const QString& key : std::exchange(m_changed, {})) {
        m_guarded.remove(key);
        if (!m_index.contains(key)) continue;
        const int idx = m_index.take(key);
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
        // Views are not guarded: the tables under them are. Messages name the table as
        // declared.
        t.name = declaredName(m_db, table);
        if (t.name.isEmpty()) return;
        const bool described =
            forEachColumn(m_db, table, [&](const QString& col, const QString& type, bool key) {
                ColumnRule r = ruleFor(col, type);
                if (key && r.kind == Kind::Integer) return;  // the identity key
                if (r.kind != Kind::Free) t.cols.push_back(r);
            });
        if (!described) return;  // not a table (a view): nothing to guard
        if (t.cols.empty()) return;
        idx = int(m_tables.size());
        m_tables.push_back(std::move(t));
        m_index.insert(key, idx);
    }
    const Table& t = m_tables[size_t(idx)];
    const QString on = quotedName(table);
    QString sql;
    for (const char* when : {"INSERT", "UPDATE"}) {
        const QString w = QLatin1String(when);
        const bool update = w == u"UPDATE";
        // An update is checked on the columns it changes, as SQL Server checks what a statement
        // assigns: a value the row held before is not the statement's.
        auto newValue = [&](const QString& c) {
            return update ? QStringLiteral(
                                "CASE WHEN NEW.%1 IS OLD.%1 COLLATE BINARY THEN NULL "
                                "ELSE NEW.%1 END")
                                .arg(c)
                          : QStringLiteral("NEW.") + c;
        };
        // A function takes at most 127 arguments: wide tables are checked in pieces.
        constexpr size_t kPiece = 100;
        QStringList checks, needs;
        QString fixes;
        for (size_t from = 0; from < t.cols.size(); from += kPiece) {
            QString args = QStringLiteral("%1, %2").arg(idx).arg(from);
            for (size_t k = from; k < qMin(t.cols.size(), from + kPiece); ++k)
                args += QStringLiteral(", ") + newValue(quotedName(t.cols[k].name));
            checks << QStringLiteral("branch_check(%1)").arg(args);
            needs << QStringLiteral("branch_needs_fix(%1)").arg(args);
        }
        for (size_t k = 0; k < t.cols.size(); ++k) {
            const QString c = quotedName(t.cols[k].name);
            if (!fixes.isEmpty()) fixes += QStringLiteral(", ");
            if (update)
                fixes += QStringLiteral(
                             "%1 = CASE WHEN NEW.%1 IS OLD.%1 COLLATE BINARY THEN %1 ELSE "
                             "branch_fix(%2, %3, %1) END")
                             .arg(c)
                             .arg(idx)
                             .arg(k);
            else
                fixes += QStringLiteral("%1 = branch_fix(%2, %3, %1)").arg(c).arg(idx).arg(k);
        }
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

DbValue fixed(const ColumnRule& r, const Cell& v) {
    switch (r.kind) {
        case Kind::Text:  // only blanks lie beyond the width
            return DbValue::fromText(v.text.left(r.width));
        case Kind::Integer:
            return DbValue::fromInt(v.type == SQLITE_FLOAT ? qint64(v.real) : 0);
        case Kind::Float:
            return DbValue::fromReal(0);
        case Kind::Date: {
            const QString out = canonicalDateText(
                v.type == SQLITE_INTEGER ? digitsDateText(v.integer, r.minYear) : v.text,
                r.minYear);
            return out.isEmpty() ? fixed(ColumnRule(), v) : DbValue::fromText(out);
        }
        case Kind::Numeric:
            return DbValue::fromReal(roundedToScale(v.real, r.scale));
        default:
            break;
    }
    switch (v.type) {
        case SQLITE_INTEGER:
            return DbValue::fromInt(v.integer);
        case SQLITE_FLOAT:
            return DbValue::fromReal(v.real);
        case SQLITE_TEXT:
            return DbValue::fromText(v.text);
        default:
            return {};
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
        const Failure f = check(t.name, t.cols[size_t(from + k)], cellOf(argv[k + 2]));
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
        if (needsFix(t.cols[size_t(from + k)], cellOf(argv[k + 2])))
            return sqlite3_result_int(c, 1);
    sqlite3_result_int(c, 0);
}

void Guard::fnFix(sqlite3_context* c, int, sqlite3_value** argv) {
    auto* g = static_cast<Guard*>(sqlite3_user_data(c));
    const int idx = sqlite3_value_int(argv[0]), k = sqlite3_value_int(argv[1]);
    sqlite3_value* v = argv[2];
    if (idx < 0 || size_t(idx) >= g->m_tables.size() || k < 0 ||
        size_t(k) >= g->m_tables[size_t(idx)].cols.size())
        return sqlite3_result_value(c, v);
    const ColumnRule& r = g->m_tables[size_t(idx)].cols[size_t(k)];
    const Cell cell = cellOf(v);
    if (!needsFix(r, cell)) return sqlite3_result_value(c, v);
    const DbValue f = fixed(r, cell);
    switch (f.kind) {
        case DbValue::Kind::Integer:
            return sqlite3_result_int64(c, f.integer);
        case DbValue::Kind::Real:
            return sqlite3_result_double(c, f.real);
        case DbValue::Kind::Text: {
            const QByteArray u = f.text.toUtf8();
            return sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        default:
            return sqlite3_result_value(c, v);
    }
}

// ---- checks before a statement runs --------------------------------------------------------

Affinity affinityOf(const QString& declared) {
    // SQLite's own rules, in its order.
    const QString t = declared.toUpper();
    if (t.contains(u"INT")) return Affinity::Integer;
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT")) return Affinity::Text;
    if (t.contains(u"BLOB") || t.trimmed().isEmpty()) return Affinity::Blob;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

Cell storedAs(const DbValue& v, Affinity a) {
    Cell c;
    switch (v.kind) {
        case DbValue::Kind::Null:
            c.type = SQLITE_NULL;
            return c;
        case DbValue::Kind::Blob:
            c.type = SQLITE_BLOB;
            return c;
        case DbValue::Kind::Integer:
            c.bare = true;
            if (a == Affinity::Text) {
                c.type = SQLITE_TEXT;
                c.text = QString::number(v.integer);
            } else if (a == Affinity::Real) {
                c.type = SQLITE_FLOAT;
                c.real = double(v.integer);
            } else {
                c.type = SQLITE_INTEGER;
                c.integer = v.integer;
            }
            return c;
        case DbValue::Kind::Real:
            c.bare = true;
            if (a == Affinity::Text) {
                char buf[64];
                sqlite3_snprintf(int(sizeof buf), buf, "%!.15g", v.real);
                c.type = SQLITE_TEXT;
                c.text = QString::fromLatin1(buf);
            } else {
                c.type = SQLITE_FLOAT;
                c.real = v.real;
            }
            return c;
        case DbValue::Kind::Text:
            if ((a == Affinity::Integer || a == Affinity::Numeric || a == Affinity::Real) &&
                readNumber(v.text, &c)) {
                c.digits = v.text;
                if (a == Affinity::Real && c.type == SQLITE_INTEGER) {
                    c.type = SQLITE_FLOAT;
                    c.real = double(c.integer);
                }
                return c;
            }
            c.type = SQLITE_TEXT;
            c.text = v.text;
            return c;
    }
    return c;
}

// ---- the rules of a database file ----------------------------------------------------------

std::shared_ptr<FileRules> FileRules::of(const QString& path) {
    static QMutex lock;
    static QHash<QString, std::weak_ptr<FileRules>> files;
    QMutexLocker hold(&lock);
    std::shared_ptr<FileRules> f = files.value(path).lock();
    if (!f) {
        f = std::make_shared<FileRules>();
        files.insert(path, f);
    }
    return f;
}

std::shared_ptr<const TableRules> FileRules::table(sqlite3* db, const QString& name, int version) {
    QMutexLocker hold(&m_lock);
    if (version != m_version) {
        m_tables.clear();
        m_version = version;
    }
    const QString key = name.toCaseFolded();
    auto it = m_tables.constFind(key);
    if (it != m_tables.constEnd()) return *it;
    auto t = std::make_shared<TableRules>();
    // As declared, not as the first statement that wrote it spelled it.
    t->name = declaredName(db, name);
    if (t->name.isEmpty()) t->name = name;
    t->version = version;
    forEachColumn(db, name, [&](const QString& col, const QString& type, bool key) {
        t->found = true;
        ColumnRule r = ruleFor(col, type);
        if (key && r.kind == Kind::Integer) {  // the identity key
            r.kind = Kind::Free;
            t->identity = int(t->cols.size());
        }
        t->byName.insert(col.toCaseFolded(), int(t->cols.size()));
        t->affinity.push_back(affinityOf(type));
        t->cols.push_back(std::move(r));
    });
    m_tables.insert(key, t);
    return t;
}

// ---- plans ---------------------------------------------------------------------------------

QString nameOf(QStringView token) {
    if (token.size() >= 2 &&
        (token.front() == u'"' || token.front() == u'[' || token.front() == u'`')) {
        QString n = token.mid(1, token.size() - 2).toString();
        if (token.front() == u'"') n.replace(QLatin1String("\"\""), QLatin1String("\""));
        if (token.front() == u'[') n.replace(QLatin1String("]]"), QLatin1String("]"));
        return n;
    }
    return token.toString();
}

WritePlan planFor(const QString& sql) {
    using K = tsql::SqlToken::Kind;
    const std::vector<tsql::SqlToken> t = tsql::tokenize(sql);
    const auto text = [&](size_t i) { return QStringView(sql).mid(t[i].start, t[i].len); };
    const auto word = [&](size_t i, const char* w) {
        return i < t.size() && t[i].kind == K::Word &&
               text(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    const auto punct = [&](size_t i, QChar c) {
        return i < t.size() && t[i].kind == K::Punct && sql.at(t[i].start) == c;
    };
    const auto isName = [&](size_t i) {
        return i < t.size() &&
               (t[i].kind == K::Word || t[i].kind == K::QuotedName || t[i].kind == K::BracketName);
    };
    // One value: ?N, - ?N or NULL; the next token after it in *next.
    struct Value {
        int param = 0;  // 0: NULL
        bool negate = false;
        QString name;
    };
    const auto value = [&](size_t i, Value* v, size_t* next) {
        v->negate = punct(i, u'-');
        if (v->negate) ++i;
        if (i < t.size() && t[i].kind == K::Param && t[i].len > 1) {
            v->param = 0;
            v->name = text(i).mid(1).toString();
            *next = i + 1;
            return true;
        }
        if (word(i, "NULL") && !v->negate) {
            v->param = 0;
            *next = i + 1;
            return true;
        }
        if (!punct(i, u'?') || i + 1 >= t.size() || t[i + 1].kind != K::Number ||
            t[i + 1].start != t[i].start + 1)
            return false;
        bool ok = false;
        v->param = text(i + 1).toInt(&ok);
        *next = i + 2;
        return ok && v->param > 0;
    };
    WritePlan plan;
    // INSERT INTO t (columns) SELECT items ...: each item that is one value, for its column.
    const auto selectPlan = [&](size_t select, const std::vector<QString>& cols) -> WritePlan {
        if (word(select + 1, "DISTINCT") || word(select + 1, "ALL")) return {};
        // Where the item at k ends: a comma or a clause at its own depth, or the end.
        const auto itemEnd = [&](size_t k) {
            int depth = 0;
            for (; k < t.size(); ++k) {
                if (punct(k, u'(')) {
                    ++depth;
                } else if (punct(k, u')')) {
                    if (depth-- == 0) return k;
                } else if (depth == 0 &&
                           (punct(k, u',') || word(k, "FROM") || word(k, "WHERE") ||
                            word(k, "GROUP") || word(k, "ORDER") || word(k, "LIMIT") ||
                            word(k, "UNION") || word(k, "EXCEPT") || word(k, "INTERSECT"))) {
                    return k;
                }
            }
            return k;
        };
        size_t k = select + 1;
        for (size_t c = 0; c < cols.size(); ++c) {
            const size_t end = itemEnd(k);
            Value v;
            size_t next = 0;
            const bool one = value(k, &v, &next) && next == end;
            plan.assigns.push_back(one ? WritePlan::Assign{cols[c], v.param, v.negate, v.name}
                                       : WritePlan::Assign{cols[c], 0, false, {}});
            k = end;
            if (c + 1 < cols.size()) {
                if (!punct(k, u',')) return {};
                ++k;
            }
        }
        // One select: another joined to it gives values of its own.
        for (int depth = 0; k < t.size(); ++k) {
            if (punct(k, u'(')) ++depth;
            if (punct(k, u')')) --depth;
            if (depth == 0 && (word(k, "UNION") || word(k, "EXCEPT") || word(k, "INTERSECT")))
                return {};
        }
        plan.selected = true;
        plan.probe = QStringLiteral("SELECT 1 FROM (") + sql.mid(t[select].start) +
                     QStringLiteral(") LIMIT 1");
        return plan;
    };
    if (t.empty()) return plan;
    if (word(0, "SELECT") || word(0, "DELETE") || word(0, "WITH")) {
        plan.reads = true;  // writes nothing that needs a check
        return plan;
    }
    size_t i = 0;
    if (word(0, "INSERT") && word(1, "INTO") && isName(2)) {
        plan.table = nameOf(text(2));
        i = 3;
        if (!punct(i, u'(')) return {};
        ++i;
        std::vector<QString> cols;
        while (isName(i)) {
            cols.push_back(nameOf(text(i++)));
            if (punct(i, u',')) {
                ++i;
                continue;
            }
            break;
        }
        if (punct(i, u')') && word(i + 1, "SELECT")) return selectPlan(i + 1, cols);
        if (!punct(i, u')') || !word(i + 1, "VALUES") || !punct(i + 2, u'(')) return {};
        i += 3;
        for (size_t c = 0; c < cols.size(); ++c) {
            Value v;
            if (!value(i, &v, &i)) return {};
            plan.assigns.push_back({cols[c], v.param, v.negate, v.name});
            if (c + 1 < cols.size()) {
                if (!punct(i, u',')) return {};
                ++i;
            }
        }
        if (!punct(i, u')') || i + 1 != t.size()) return {};
        plan.checked = true;
        return plan;
    }
    if (word(0, "UPDATE") && isName(1) && word(2, "SET")) {
        plan.table = nameOf(text(1));
        i = 3;
        for (;;) {
            if (!isName(i) || !punct(i + 1, u'=')) return {};
            const QString col = nameOf(text(i));
            Value v;
            if (!value(i + 2, &v, &i)) return {};
            plan.assigns.push_back({col, v.param, v.negate, v.name});
            if (punct(i, u',')) {
                ++i;
                continue;
            }
            break;
        }
        if (i < t.size() && !word(i, "WHERE")) return {};
        plan.probe = QStringLiteral("SELECT 1 FROM ") + text(1).toString() + u' ' +
                     (i < t.size() ? sql.mid(t[i].start) : QString()) + QStringLiteral(" LIMIT 1");
        plan.checked = true;
        return plan;
    }
    return plan;
}

std::vector<int> columnsOf(const WritePlan& plan, const TableRules& rules) {
    std::vector<int> out;
    out.reserve(plan.assigns.size());
    for (const auto& a : plan.assigns) {
        const auto it = rules.byName.constFind(a.column.toCaseFolded());
        out.push_back(
            it == rules.byName.constEnd() || rules.cols[size_t(*it)].kind == Kind::Free ? -1 : *it);
    }
    return out;
}

Failure precheck(const WritePlan& plan, const TableRules& rules, const std::vector<int>& columns,
                 std::vector<DbValue>& values) {
    for (size_t k = 0; k < plan.assigns.size() && k < columns.size(); ++k) {
        const auto& a = plan.assigns[k];
        const int col = columns[k];
        if (col < 0 || a.param <= 0 || size_t(a.param) > values.size()) continue;
        const ColumnRule& r = rules.cols[size_t(col)];
        DbValue& bound = values[size_t(a.param) - 1];
        DbValue v = bound;
        if (a.negate) {
            // What SQLite makes of "- value": a number, a text read as one (0 when it is none).
            Cell n;
            if (v.kind == DbValue::Kind::Text)
                v = readNumber(v.text, &n) ? (n.type == SQLITE_INTEGER ? DbValue::fromInt(n.integer)
                                                                       : DbValue::fromReal(n.real))
                                           : DbValue::fromInt(0);
            if (v.kind == DbValue::Kind::Integer)
                v.integer = -v.integer;
            else if (v.kind == DbValue::Kind::Real)
                v.real = -v.real;
        }
        // A date is read as the text it is: the affinity would make digits alone a number first.
        const Cell cell = r.kind == Kind::Date && v.kind == DbValue::Kind::Text
                              ? storedAs(v, Affinity::Text)
                              : storedAs(v, rules.affinity[size_t(col)]);
        Failure f = check(rules.name, r, cell);
        if (f.state) return f;
        if (!a.negate && v.kind == DbValue::Kind::Text &&
            (r.kind == Kind::Numeric || r.kind == Kind::Float || r.kind == Kind::Integer)) {
            // A number column holds a number: the nearest double of digits beyond a double's.
            if (cell.type == SQLITE_INTEGER)
                bound = DbValue::fromInt(cell.integer);
            else if (cell.type == SQLITE_FLOAT)
                bound = DbValue::fromReal(cell.real);
        }
        if (needsFix(r, cell)) {
            DbValue x = fixed(r, cell);
            if (a.negate) {
                if (x.kind == DbValue::Kind::Integer) x.integer = -x.integer;
                if (x.kind == DbValue::Kind::Real) x.real = -x.real;
            }
            bound = x;
        }
    }
    return {};
}

}  // namespace db::strict
