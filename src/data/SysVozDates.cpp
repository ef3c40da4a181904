#include "data/SysVozDates.h"

#include <exception>
#include <functional>

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "platform/db/DateText.h"
#include "platform/db/DbError.h"
#include "platform/host/Clock.h"

namespace SysVoz {

namespace {

using SqlValues::quote;

// Every branch look-up of this unit goes through vLoadQuery1.
db::DbQuery& loadQuery() {
    if (!vData) throw db::EDatabaseError(QStringLiteral("No data module"));
    db::DbQuery& q = vData->vLoadQuery1;
    q.clearParams();
    return q;
}

// The server clock reads stand in the local clock for any failure.
QString serverText(const QString& sql, const QString& field) {
    try {
        db::DbQuery& q = loadQuery();
        if (TableCopy::readRows(q, {sql}).failed()) return {};
        QString t;
        if (!q.eof()) t = q.fieldByName(field).asString();
        q.close();
        return t;
    } catch (const std::exception&) {
        if (vData) vData->vLoadQuery1.close();
        return {};
    }
}

// Reads the accounting periods of the lines and gives back what `use` makes of the rows, the
// query closed. A failed read, or a field `use` cannot read, throws "SQL Error on Table: SYSAP
// :-", a carriage return and the database's message.
int readSysAp(const QStringList& lines, const std::function<int(db::DbQuery&)>& use) {
    QString error;
    try {
        db::DbQuery& q = loadQuery();
        const TableCopy::ReadResult r = TableCopy::readRows(q, lines);
        if (!r.failed()) {
            const int result = use(q);
            q.close();
            return result;
        }
        error = r.message;
    } catch (const db::EDatabaseError& e) {
        error = e.message();
    }
    if (vData) vData->vLoadQuery1.close();
    throw db::EDatabaseError(QStringLiteral("SQL Error on Table: SYSAP :-\r") + error);
}

void setPeriodFrom(const db::DbQuery& q, bool withRange) {
    sWorkInt1 = int(q.fieldByName(QStringLiteral("AP")).asInteger());
    sWorkStr1 = q.fieldByName(QStringLiteral("FromDate")).asString();
    sWorkStr2 = q.fieldByName(QStringLiteral("ToDate")).asString();
    if (withRange) sWorkStr3 = sWorkStr1 + QStringLiteral(" - ") + sWorkStr2;
}

// Two digits of 0 .. 99.
void putTwo(QChar*& p, int v) {
    *p++ = QChar(char16_t(u'0' + v / 10));
    *p++ = QChar(char16_t(u'0' + v % 10));
}

// "yyyy/MM/dd" as QDate::toString writes it, by hand: a row writes the date several times.
QString dateText(const QDate& d) {
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (!d.isValid() || y < 1 || y > 9999) return SqlValues::date(d);
    QString out(10, Qt::Uninitialized);
    QChar* p = out.data();
    putTwo(p, y / 100);
    putTwo(p, y % 100);
    *p++ = u'/';
    putTwo(p, m);
    *p++ = u'/';
    putTwo(p, day);
    return out;
}

// "HH:mm:ss" as QTime::toString writes it, by hand.
QString timeText(const QTime& t) {
    if (!t.isValid()) return SqlValues::time(t);
    QString out(8, Qt::Uninitialized);
    QChar* p = out.data();
    putTwo(p, t.hour());
    *p++ = u':';
    putTwo(p, t.minute());
    *p++ = u':';
    putTwo(p, t.second());
    return out;
}

// A date written "yyyy/MM/dd" already, a valid one: the text its parse and writing give back.
bool isDateText(const QString& t) {
    if (t.size() != 10 || t[4] != u'/' || t[7] != u'/') return false;
    int part[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
    for (int k = 0; k < 3; ++k)
        for (int i = from[k]; i < to[k]; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9') return false;
            part[k] = part[k] * 10 + (c - u'0');
        }
    return QDate::isValid(part[0], part[1], part[2]);
}

QDate parseDate(const QString& text) {
    const db::DateParts d = db::readDateParts(text, db::DateSource::Held);
    if (d.read) return QDate(d.year, d.month, d.day);
    throw db::EConvertError(QStringLiteral("SDATE"),
                            QStringLiteral("'%1' is not a valid date").arg(text));
}

}  // namespace

namespace {
int g_dateScopes = 0;
QString g_scopeDate;  // the date read inside the open scope; empty before the first read
}  // namespace

ServerDateScope::ServerDateScope() { ++g_dateScopes; }
ServerDateScope::~ServerDateScope() {
    if (--g_dateScopes == 0) g_scopeDate.clear();
}
void ServerDateScope::offer(const QString& date) {
    if (g_dateScopes > 0 && g_scopeDate.isEmpty()) g_scopeDate = date;
}

QString sg_GetServerDate() {
    if (g_dateScopes > 0 && !g_scopeDate.isEmpty()) return g_scopeDate;
    QString result = SqlValues::date(host::now().date());
    const QString served = sg_Trim(
        serverText(QStringLiteral("select current_timestamp as SDate"), QStringLiteral("SDATE")));
    // No answer is no date: the local clock stands in (a blank date would read as 1900/01/01).
    const QString t = served.isEmpty() ? served : db::normalizeDateText(served);
    if (!t.isEmpty()) {
        const qsizetype blank = t.indexOf(u' ');
        result = blank < 0 ? t : t.left(blank);
    }
    if (g_dateScopes > 0) g_scopeDate = result;
    return result;
}

QString sg_GetServerTime() {
    const QString t = sg_Trim(serverText(
        QStringLiteral("SELECT CAST(CONVERT (time, SYSDATETIME()) as VARCHAR(8)) as STime"),
        QStringLiteral("STIME")));
    return t.isEmpty() ? SqlValues::time(host::now().time()) : t;
}

QString sg_GetDate(int daysAhead) {
    const QString server = sg_GetServerDate();
    if (daysAhead <= 0 && isDateText(server)) return server;
    QDate d = parseDate(server);
    if (daysAhead > 0) d = d.addDays(daysAhead);
    return dateText(d);
}

QString sg_GetTime() { return timeText(host::now().time()); }

int sg_TimeToSeconds(const QString& text) {
    if (SqlValues::isBlank(text)) return 0;
    const qsizetype colon = text.indexOf(u':');
    bool okH = false, okM = false, okS = false;
    int h = 0, m = 0, s = 0;
    if (colon >= 0) {
        h = text.left(colon).toInt(&okH);
        m = text.mid(colon + 1, 2).toInt(&okM);
        s = text.right(2).toInt(&okS);
    }
    if (!(okH && okM && okS))
        throw db::EConvertError(QStringLiteral("time"),
                                QStringLiteral("'%1' is not a valid time").arg(text));
    return h * 3600 + m * 60 + s;
}

QString sg_ZeroIfBlank(const QString& value, const QString& columnName, int dataType) {
    Q_UNUSED(columnName);
    if (dataType == kPlainTextColumn || !value.isEmpty()) return value;
    return QStringLiteral("0");
}

int sg_GetPeriod(const QString& date) {
    return readSysAp({QStringLiteral("SELECT * FROM SYSAP WITH (NOLOCK)  "),
                      QStringLiteral("WHERE CO = ") + quote(sCO),
                      QStringLiteral(" AND  FROMDATE <= ") + quote(date),
                      QStringLiteral(" AND  TODATE >= ") + quote(date)},
                     [](db::DbQuery& q) {
                         if (q.eof()) {
                             // A date in no period must not carry the previous look-up's
                             // period along.
                             sWorkInt1 = 0;
                             sWorkStr1.clear();
                             sWorkStr2.clear();
                             return 0;
                         }
                         setPeriodFrom(q, false);
                         return sWorkInt1;
                     });
}

int sg_GetNextPeriod(int ap) {
    return readSysAp({QStringLiteral("SELECT TOP(5) * FROM SYSAP WITH (NOLOCK) "),
                      QStringLiteral(" WHERE [CO] = ") + quote(sShareCO),
                      QStringLiteral(" AND [AP] > ") + quote(QString::number(ap)),
                      QStringLiteral(" ORDER BY [AP] ")},
                     [](db::DbQuery& q) {
                         if (q.eof()) return 0;
                         setPeriodFrom(q, true);
                         return sWorkInt1;
                     });
}

int sg_GetPriorPeriod(int ap, int n) {
    if (n < 0) return 0;  // no row is a negative number of places back
    return readSysAp({QStringLiteral("SELECT TOP(") + QString::number(qint64(n) + 10) +
                          QStringLiteral(") [AP], [FromDate], [ToDate] "),
                      QStringLiteral(" FROM [SysAP] WITH (NOLOCK) "),
                      QStringLiteral(" WHERE [CO] = ") + quote(sShareCO),
                      QStringLiteral(" AND [AP] <= ") + quote(QString::number(ap)),
                      QStringLiteral(" ORDER BY [AP] DESC ")},
                     [n](db::DbQuery& q) {
                         for (int count = 0; !q.eof(); ++count, q.next()) {
                             if (count == n) {
                                 setPeriodFrom(q, true);
                                 return sWorkInt1;
                             }
                         }
                         return 0;
                     });
}

int sg_GetPeriodAge(const QString& date, int ap) {
    const bool blankDate = SqlValues::isBlank(date);
    if (blankDate && ap == 0) return -1;
    int target = 0;
    if (!blankDate) {
        target = sg_GetPeriod(date);
        if (target <= 0) return -1;
    } else {
        target = ap > 0 ? ap : 0;
    }
    if (target == sCurAP) return 0;
    return readSysAp(
        {QStringLiteral("SELECT * FROM SYSAP WITH (NOLOCK)  ") + QStringLiteral(" WHERE CO = ") +
         quote(sShareCO) + QStringLiteral(" AND AP <= ") + quote(QString::number(sCurAP)) +
         QStringLiteral(" ORDER BY AP DESC ")},
        [target](db::DbQuery& q) {
            if (q.eof()) return -1;
            int age = 0;
            for (; !q.eof(); q.next(), ++age)
                if (q.fieldByName(QStringLiteral("AP")).asInteger() == target) break;
            return age < 7 ? age : 7;
        });
}

namespace {
template <class Out>
void writeDTOValues(Out& out) {
    out.text(sg_GetDate(0)).sql(u",").text(sg_GetTime()).sql(u",").text(sSvrName).sql(u",");
    out.text(sMachineName).sql(u")");
}
}  // namespace

QString sg_DTOValues() {
    QString out;
    SqlValues::TextOut o(out);
    writeDTOValues(o);
    return out;
}
void sg_DTOValues(db::Shaped& out) { writeDTOValues(out); }
void sg_DTOValues(SqlValues::TextOut& out) { writeDTOValues(out); }

QString sg_DTOUpdate() {
    return QStringLiteral("[DTODate]  = ") + quote(sg_GetDate(0)) + u',' +
           QStringLiteral("[DTOTime]  = ") + quote(sg_GetTime()) + u',' +
           QStringLiteral("[DTOUser]  = ") + quote(sSvrName) + u',' +
           QStringLiteral("[DTOMacID] = ") + quote(sMachineName);
}

QString sg_PadLeft(const QString& text, QChar ch, int width) {
    if (width > text.size()) return QString(width - text.size(), ch) + text;
    return text;
}

void sg_ClearWorkArea(const QString& kind) {
    const bool all = kind.isEmpty();
    if (all || kind == QLatin1String("S"))
        for (QString* s : {&sWorkStr1, &sWorkStr2, &sWorkStr3, &sWorkStr4, &sWorkStr5}) s->clear();
    if (all || kind == QLatin1String("I"))
        for (int* i : {&sWorkInt1, &sWorkInt2, &sWorkInt3, &sWorkInt4, &sWorkInt5}) *i = 0;
    if (all || kind == QLatin1String("D"))
        for (double* d : {&sWorkDbl1, &sWorkDbl2, &sWorkDbl3, &sWorkDbl4, &sWorkDbl5, &sWorkDbl6,
                          &sWorkDbl7, &sWorkDbl8, &sWorkDbl9, &sWorkDbl10})
            *d = 0;
}

}  // namespace SysVoz
