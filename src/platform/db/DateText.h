#pragma once

#include <QString>
#include <QStringView>

// The one reader of a date's text in the program: the strict engine's checks and comparisons,
// the engines' reads of a date column, the date functions of the embedded engine and the
// handlers all read a date through it, so that one spelling is one date everywhere.
//
// It reads a text as SQL Server reads it into a DATETIME under SET DATEFORMAT ymd (the
// connect batch sets it):
// - yyyy/mm/dd, yyyy-mm-dd, yyyy.mm.dd (month and day of one or two digits), yy/mm/dd with the
//   year 00-49 as 20yy and 50-99 as 19yy, m/d/yyyy; each with an optional time after a blank;
// - 4, 6 or 8 digits alone (yyyy as its 1 January, yymmdd, yyyymmdd), with an optional time;
// - a month by its English name or its three letters ('Dec 17 2026', '17 December, 2026',
//   '2026 Dec 17'), commas optional, the day 1 when none is given;
// - yyyy-mm-ddThh:mm:ss[.mmm], every element given (the only form with a T);
// - a time hh:mm[:ss[.fff]] or hh:mm:ss:mmm (thousandths after a colon), with AM or PM also
//   h AM, h PM (hour 0 with AM, 13-23 with PM as without); a time alone is that time on
//   1900/01/01, and blanks alone are 1900/01/01 itself.
// A fraction of a second has at most three digits; a value a database holds (a DATETIME2 the
// driver writes with seven) may have more, read to the millisecond.
namespace db {

enum class DateSource {
    Written,  // a text written into or compared with a DATETIME
    Held,     // a date a database holds, written out by its engine or driver
};

// Which texts are dates: as SQL Server reads them, or as the date collation's first order read
// them, which its first name (SQLDATE) keeps for the indexes made by it: blanks alone, and an hour
// 0 with AM or 13-23 with PM, are no date there.
enum class DateForms { SqlServer, FirstOrder };

// A date and time of day as a text gives them, before a DATETIME keeps them in ticks.
struct DateParts {
    bool read = false;  // the text is a date (and a time) SQL Server reads
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    int milliseconds = 0;  // the first three digits of the fraction given
};
DateParts readDateParts(QStringView text, DateSource source = DateSource::Written,
                        DateForms forms = DateForms::SqlServer);

enum class DateRead { NoDate, OutOfRange, Date };
// The text's date as a DATETIME keeps it, in *out: "yyyy/mm/dd", with " hh:mm:ss" when it is not
// midnight and ".mmm" when the milliseconds are not 0, rounded to the nearest 1/300 s tick (so
// .999 is the next second); *rounded whether that changed the milliseconds given. OutOfRange for
// a date before `minYear` or beyond 9999/12/31 (also when the rounding passes it).
DateRead readDate(QStringView text, QString* out, int minYear = 1,
                  DateSource source = DateSource::Written, bool* rounded = nullptr,
                  DateForms forms = DateForms::SqlServer);

// The canonical text of digits SQLite's numeric affinity made a whole number of ('20261217',
// '2026', '261217'); empty when they are no date (a 5-digit number, a negative one).
QString digitsDateText(qint64 v, int minYear = 1);

}  // namespace db
