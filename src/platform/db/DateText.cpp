#include "platform/db/DateText.h"

#include <QDate>
#include <QList>
#include <QRegularExpression>
#include <cstdio>

#include "platform/db/DbValue.h"

namespace db {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool allDigits(QStringView s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (!isDigit(c)) return false;
    return true;
}

int number(QStringView s) {
    int v = 0;
    for (const QChar c : s) v = v * 10 + (c.unicode() - '0');
    return v;
}

// A two-digit year as SQL Server's default cutoff reads it: 00-49 this century, 50-99 the last.
int fullYear(QStringView digits) {
    const int y = number(digits);
    return digits.size() == 2 ? (y < 50 ? 2000 + y : 1900 + y) : y;
}

int monthOf(QStringView word) {
    static const char* const names[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};
    const QString w = word.toString().toLower();
    for (int m = 0; m < 12; ++m) {
        const QLatin1String name(names[m]);
        if (w == name || (w.size() == 3 && name.startsWith(w))) return m + 1;
    }
    return 0;
}

// hh:mm[:ss[.f|:mmm]] [AM|PM], or h AM|PM. The fraction after a point is a fraction of a second
// (at most `fractionDigits` digits), after a colon thousandths.
bool readTime(QStringView t, int fractionDigits, DateForms forms, DateParts* d) {
    static const QRegularExpression hms(
        QStringLiteral(R"(^(\d{1,2})(?::(\d{2})(?::(\d{2})(?:([.:])(\d+))?)?)? *(AM|PM)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = hms.match(t);
    if (!m.hasMatch()) return false;
    const QString ampm = m.captured(6).toUpper();
    if (m.capturedLength(2) == 0 && ampm.isEmpty()) return false;  // an hour alone is no time
    int hour = m.captured(1).toInt();
    if (forms == DateForms::FirstOrder && !ampm.isEmpty() && (hour < 1 || hour > 12)) return false;
    // As SQL Server reads the hour: 0 takes AM and 13-23 take PM; 12 AM is midnight.
    if (ampm == u"AM") {
        if (hour > 12) return false;
        hour %= 12;
    } else if (ampm == u"PM") {
        if (hour == 0) return false;
        if (hour < 12) hour += 12;
    }
    const QString digits = m.captured(5);
    const bool thousandths = m.captured(4) == u":";
    if (digits.size() > (thousandths ? 3 : fractionDigits)) return false;
    d->hour = hour;
    d->minute = m.captured(2).toInt();
    d->second = m.captured(3).toInt();
    if (d->hour > 23 || d->minute > 59 || d->second > 59) return false;
    d->milliseconds = thousandths ? digits.toInt() : digits.left(3).leftJustified(3, u'0').toInt();
    return true;
}

// The date part: numbers with separators, digits alone, or a month by its name.
bool readDay(QStringView t, DateParts* d) {
    if (t.isEmpty()) return true;  // a time alone: 1900/01/01
    if (allDigits(t)) {
        if (t.size() == 4) {
            d->year = number(t), d->month = 1, d->day = 1;
        } else if (t.size() == 6 || t.size() == 8) {
            const qsizetype y = t.size() - 4;
            d->year = fullYear(t.left(y));
            d->month = number(t.mid(y, 2));
            d->day = number(t.mid(y + 2, 2));
        } else {
            return false;
        }
        return true;
    }
    static const QRegularExpression numeric(QStringLiteral(R"(^(\d+)([-/.])(\d{1,2})\2(\d+)$)"));
    const auto n = numeric.match(t);
    if (n.hasMatch()) {
        const QStringView a = n.capturedView(1), c = n.capturedView(4);
        if (a.size() == 4 && c.size() <= 2) {  // year first
            d->year = number(a), d->month = n.captured(3).toInt(), d->day = number(c);
        } else if (a.size() <= 2 && c.size() == 4) {  // m/d/yyyy
            d->month = number(a), d->day = n.captured(3).toInt(), d->year = number(c);
        } else if (a.size() == 2 && c.size() <= 2) {  // yy/mm/dd under ymd
            d->year = fullYear(a), d->month = n.captured(3).toInt(), d->day = number(c);
        } else {
            return false;
        }
        return true;
    }
    // A month by name and one or two numbers, blanks and commas between: a number of four
    // digits is the year; of two numbers otherwise the first is the day, the second the year.
    static const QRegularExpression parts(QStringLiteral(R"([A-Za-z]+|\d+|[^\s,]+)"));
    int month = 0;
    QList<QStringView> numbers;
    for (auto it = parts.globalMatch(t); it.hasNext();) {
        const QStringView p = it.next().capturedView();
        if (allDigits(p)) {
            numbers << p;
        } else {
            const int m = monthOf(p);
            if (m == 0 || month != 0) return false;
            month = m;
        }
    }
    if (month == 0 || numbers.isEmpty() || numbers.size() > 2) return false;
    d->month = month;
    d->day = 1;
    if (numbers.size() == 1) {
        if (numbers[0].size() != 4) return false;
        d->year = number(numbers[0]);
        return true;
    }
    const int yearAt = numbers[0].size() == 4 ? 0 : 1;
    const QStringView year = numbers[yearAt], day = numbers[1 - yearAt];
    if ((year.size() != 4 && year.size() != 2) || day.size() > 2) return false;
    d->year = fullYear(year);
    d->day = number(day);
    return true;
}

// Where the time part begins: its first word holding a colon, or the hour before AM or PM.
qsizetype timeStart(QStringView t) {
    qsizetype from = 0;
    while (from < t.size()) {
        while (from < t.size() && t[from] == u' ') ++from;
        qsizetype to = from;
        while (to < t.size() && t[to] != u' ') ++to;
        const QStringView w = t.mid(from, to - from);
        if (w.contains(u':')) return from;
        const auto meridian = [](QStringView x) {
            return x.compare(u"AM", Qt::CaseInsensitive) == 0 ||
                   x.compare(u"PM", Qt::CaseInsensitive) == 0;
        };
        if (w.size() > 2 && meridian(w.right(2)) && allDigits(w.chopped(2))) return from;
        if (allDigits(w) && w.size() <= 2) {
            qsizetype next = to;
            while (next < t.size() && t[next] == u' ') ++next;
            qsizetype end = next;
            while (end < t.size() && t[end] != u' ') ++end;
            if (end == t.size() && meridian(t.mid(next, end - next))) return from;
        }
        from = to;
    }
    return t.size();
}

}  // namespace

DateParts readDateParts(QStringView text, DateSource source, DateForms forms) {
    const int fractionDigits = source == DateSource::Held ? 7 : 3;
    const QStringView t = text.trimmed();
    DateParts d;
    const auto two = [&](qsizetype i) {
        return i + 1 < t.size() && isDigit(t[i]) && isDigit(t[i + 1])
                   ? (t[i].unicode() - '0') * 10 + (t[i + 1].unicode() - '0')
                   : -1;
    };
    // Most dates come as yyyy/mm/dd, alone or with a time hh:mm[:ss[.fff]] (SQL Server writes
    // them so): read here without the patterns, to the same result.
    if (t.size() >= 10 && (t[4] == u'/' || t[4] == u'-' || t[4] == u'.') && t[7] == t[4] &&
        two(0) >= 0 && two(2) >= 0 && two(5) >= 0 && two(8) >= 0) {
        d.year = two(0) * 100 + two(2), d.month = two(5), d.day = two(8);
        if (!QDate::isValid(d.year, d.month, d.day)) return DateParts();
        if (t.size() == 10) {
            d.read = true;
            return d;
        }
        // The T of ISO 8601 only after dashes, and with every element of the time.
        const bool iso = t[10] == u'T';
        if (iso && (t[4] != u'-' || t.size() < 19)) return DateParts();
        if (t.size() >= 16 && (t[10] == u' ' || iso)) {
            const int h = two(11), mi = two(14);
            int sec = 0, fraction = 0, digits = 0;
            bool ok = h >= 0 && t[13] == u':' && mi >= 0;
            if (ok && t.size() > 16) ok = t[16] == u':' && (sec = two(17)) >= 0;
            if (ok && t.size() > 19) {
                ok = t[19] == u'.' && t.size() > 20 && t.size() <= 20 + fractionDigits;
                for (qsizetype i = 20; ok && i < t.size(); ++i) {
                    ok = isDigit(t[i]);
                    if (ok && digits < 3)
                        fraction = fraction * 10 + (t[i].unicode() - '0'), ++digits;
                }
            }
            if (ok && (t.size() == 16 || t.size() >= 19)) {
                if (h > 23 || mi > 59 || sec > 59) return DateParts();
                for (; digits > 0 && digits < 3; ++digits) fraction *= 10;
                d.hour = h, d.minute = mi, d.second = sec, d.milliseconds = fraction;
                d.read = true;
                return d;
            }
        }
        if (iso) return DateParts();
        d = DateParts();
    }
    if (t.isEmpty()) {  // blanks alone: SQL Server's first day, 1900/01/01
        d.read = forms == DateForms::SqlServer;
        return d;
    }
    const qsizetype at = timeStart(t);
    if (!readDay(t.left(at).trimmed(), &d)) return DateParts();
    if (at < t.size() && !readTime(t.mid(at).trimmed(), fractionDigits, forms, &d))
        return DateParts();
    d.read = QDate::isValid(d.year, d.month, d.day);
    return d.read ? d : DateParts();
}

DateRead readDate(QStringView text, QString* out, int minYear, DateSource source, bool* rounded,
                  DateForms forms) {
    const DateParts d = readDateParts(text, source, forms);
    if (!d.read) return DateRead::NoDate;
    QDate date(d.year, d.month, d.day);
    int hour = d.hour, minute = d.minute, second = d.second;
    // Ticks of 1/300 s, rounded half up; a tick shown as the nearest millisecond.
    const int ticks = (d.milliseconds * 3 + 5) / 10;
    const int kept = ticks == 300 ? 0 : (ticks * 10 + 1) / 3;
    if (rounded) *rounded = kept != d.milliseconds;
    if (ticks == 300 && ++second == 60 && (second = 0, ++minute == 60) &&
        (minute = 0, ++hour == 24)) {
        hour = 0;
        date = date.addDays(1);
    }
    if (date.year() < minYear || date.year() > 9999) {
        out->clear();
        return DateRead::OutOfRange;
    }
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", date.year(), date.month(), date.day());
    if (hour != 0 || minute != 0 || second != 0 || kept != 0)
        n +=
            std::snprintf(buf + n, sizeof buf - size_t(n), " %02d:%02d:%02d", hour, minute, second);
    if (kept != 0) n += std::snprintf(buf + n, sizeof buf - size_t(n), ".%03d", kept);
    *out = QString::fromLatin1(buf, n);
    return DateRead::Date;
}

QString digitsDateText(qint64 v, int minYear) {
    if (v < 0) return {};
    QString out;
    return readDate(QString::number(v), &out, minYear) == DateRead::Date ? out : QString();
}

QString normalizeDateText(const QString& v) {
    QString out;
    return readDate(v, &out, 1, DateSource::Held) == DateRead::Date ? out : v;
}

}  // namespace db
