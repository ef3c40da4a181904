#pragma once

#include <QChar>
#include <QString>

namespace db {
class Shaped;
}
namespace SqlValues {
class TextOut;
}

// Dates, times, accounting periods and the stamp columns of rows the server writes itself.
// Dates are "yyyy/mm/dd", times "hh:mm:ss". The period routines hand their results back
// through the work area of SysVoz (sWorkInt1, sWorkStr1 .. sWorkStr3).
namespace SysVoz {

// The branch database server's date plus daysAhead days when daysAhead is above 0.
QString sg_GetDate(int daysAhead = 0);
// The local clock's time of day.
QString sg_GetTime();
// The branch server's date; the local date when the server cannot be read.
QString sg_GetServerDate();
// The branch server's time of day; the local time when the server cannot be read.
QString sg_GetServerTime();

// While one lives (the handling of one trigger row), the server date is read once and the
// later calls reuse it: the stamps of one row carry one date.
class ServerDateScope {
  public:
    ServerDateScope();
    ~ServerDateScope();
    ServerDateScope(const ServerDateScope&) = delete;
    ServerDateScope& operator=(const ServerDateScope&) = delete;
    // The open scope takes this date as read unless it has read one: a date read a moment ago
    // for the rows of one branch group saves a read a row.
    static void offer(const QString& date);
};

// Seconds since midnight of an "h:mm:ss" text; 0 for a blank text. Throws db::EConvertError
// for a text without ":" or with parts that are not numbers.
int sg_TimeToSeconds(const QString& text);

// Column data-type code of a plain (non-Unicode) text column.
inline constexpr int kPlainTextColumn = 1;
// The value, or "0" for an empty value of a column that is not plain text.
QString sg_ZeroIfBlank(const QString& value, const QString& columnName, int dataType);

// The accounting periods in SysAP. A read error throws db::EDatabaseError
// ("SQL Error on Table: SYSAP :-\r" and the database's message): a period must never be
// taken as "none" because the table could not be read.

// Period of company sCO that contains the date; sets sWorkInt1, sWorkStr1 (first day) and
// sWorkStr2 (last day). No period: 0, with sWorkInt1 = 0 and both dates empty.
int sg_GetPeriod(const QString& date);
// First period of sShareCO after ap (also sets sWorkStr3 = "first - last"); 0 when none,
// leaving the work area as it was.
int sg_GetNextPeriod(int ap);
// The period n places before ap among the periods of sShareCO (n = 0: ap itself, or the newest
// before it); work area as sg_GetNextPeriod. 0 when there are not enough, or n is negative.
int sg_GetPriorPeriod(int ap, int n);
// Age in periods, counted back from the current period sCurAP, of the period holding the date
// (or of ap when the date is blank): 0 for the current period, at most 7 (the oldest aged
// balance column). -1 for a blank date with ap 0, a date in no period, or no periods at all.
int sg_GetPeriodAge(const QString& date, int ap);

// Closes the value list of an INSERT whose last columns are DTODate, DTOTime, DTOUser,
// DTOMacID: "'date','time','server','machine')".
QString sg_DTOValues();
// The same written at the end of a statement.
void sg_DTOValues(db::Shaped& out);
void sg_DTOValues(SqlValues::TextOut& out);
// The stamp assignments at the end of an UPDATE's SET list.
QString sg_DTOUpdate();

// The text with ch in front up to width characters; never cut.
QString sg_PadLeft(const QString& text, QChar ch, int width);

// "S" empties the texts of the work area, "I" zeroes its integers, "D" its reals, "" all of
// them; any other kind (letter case counts) does nothing.
void sg_ClearWorkArea(const QString& kind);

}  // namespace SysVoz
