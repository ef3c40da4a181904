#include "data/SysVozParams.h"

#include <QHash>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "platform/db/DbValue.h"

namespace SysVoz {

using SqlValues::quote;

namespace {

// The parameters read during the tick in hand; active while a ParameterTickScope lives.
bool g_cacheOn = false;
QHash<QString, QString> g_cache;

// Reads the lines on a query of the branch and gives `use` the first row, if there is one. A
// failed read, or a field `use` cannot read, logs the log text, two carriage returns and the
// database's message, and throws the table's text, a carriage return and the same message.
void readFirst(db::DbQuery TvData::*member, const QStringList& lines,
               const std::function<void(const db::DbQuery&)>& use, const char* logText,
               const char* tableText) {
    QString error;
    try {
        if (!vData) throw db::EDatabaseError(QStringLiteral("No data module"));
        db::DbQuery& q = vData->*member;
        q.clearParams();
        const TableCopy::ReadResult r = TableCopy::readRows(q, lines);
        if (!r.failed()) {
            if (!q.eof()) use(q);
            q.close();
            return;
        }
        error = r.message;
    } catch (const db::EDatabaseError& e) {
        error = e.message();
    }
    if (vData) (vData->*member).close();
    sg_WriteLog(QString::fromLatin1(logText) + QStringLiteral("\r\r") + error);
    throw db::EDatabaseError(QString::fromLatin1(tableText) + u'\r' + error);
}

}  // namespace

ParameterTickScope::ParameterTickScope() {
    g_cacheOn = true;
    g_cache.clear();
}

ParameterTickScope::~ParameterTickScope() {
    g_cacheOn = false;
    g_cache.clear();
}

QString GetModuleParameter(const QString& co, const QString& branch, const QString& modCode,
                           const QString& paramNo) {
    const QString key = co + u'\x1f' + branch + u'\x1f' + modCode + u'\x1f' + paramNo;
    if (g_cacheOn) {
        const auto it = g_cache.constFind(key);
        if (it != g_cache.constEnd()) return *it;
    }
    QString result;
    readFirst(
        &TvData::vQuery3,
        {QStringLiteral(" SELECT ParamValue FROM SYSParameter WITH (NOLOCK) "),
         QStringLiteral(" WHERE CO    = ") + quote(co),
         QStringLiteral(" AND Branch  = ") + quote(branch),
         QStringLiteral(" AND ModCode = ") + quote(modCode),
         QStringLiteral(" AND ParamNo = ") + quote(paramNo)},
        [&result](const db::DbQuery& q) {
            result = q.fieldByName(QStringLiteral("ParamValue")).asString();
        },
        "[SysVoz] Error reading GetModuleParameter", "SQL Error on Table: SYSParameter");
    if (g_cacheOn) g_cache.insert(key, result);
    return result;
}

double sg_GetTaxRate(const QString& taxCode) {
    double rate = 0;
    readFirst(
        &TvData::vLoadQuery1,
        {QStringLiteral("SELECT TAXRATE FROM SYSTAX WITH (NOLOCK) "),
         QStringLiteral(" WHERE TAXCODE = ") + quote(taxCode)},
        [&rate](const db::DbQuery& q) {
            rate = q.fieldByName(QStringLiteral("TAXRATE")).asFloat();
        },
        "[SysVoz] Error Reading SysTax ", "SQL Error on Table: SYSTAX");
    return rate;
}

namespace {

// The shortest decimal text of a price in cents: at most 15 significant digits, never an
// exponent.
QString centsText(double cents) {
    QString t = db::generalNumber(cents);
    if (!t.contains(u'E')) return t;
    t = QString::number(cents, 'f', cents >= 1 ? 0 : 20);
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t;
}

double digitValue(QChar ch) { return ch.isDigit() ? ch.digitValue() : 0; }

}  // namespace

// Price endings, by rule (c = the last two characters of the price in cents, d = the last one):
//   "1" up to the next whole unit (unchanged on .00)
//   "2" up to the next ten cents (unchanged when d is 0 or 5)
//   "3" to cents ending in 9: up to the next, or one cent down from a whole ten
//   "4" up to the next ten cents (unchanged when d is 0)
//   "5" to .49 below fifty cents, else to .99
//   "6" to .50 below fifty cents (also from .00), else up to the next whole unit
//   "7" to .99
//   "8" to .40 below forty cents, else to .90 (down from .91 to .99)
//   "9" to .90 (down from .91 to .99)
double sg_RoundPrice(const QString& rule, double price) {
    if (price <= 0) return price;
    if (rule.size() != 1 || rule[0] < u'1' || rule[0] > u'9') return price;
    const QString text = centsText(price * 100);
    // Work on the cents as written, so that binary noise (114.99999999999999) does not carry
    // into the new price.
    const double cents = text.toDouble();
    const QChar last = text.back();
    const double d = digitValue(last);
    double c = d;
    if (text.size() >= 2) {
        const QChar before = text[text.size() - 2];
        c = before == u'.' ? d / 10 : digitValue(before) * 10 + d;
    }
    double next = cents;
    switch (rule[0].unicode()) {
        case u'1':
            next = c == 0 ? cents : cents + (100 - c);
            break;
        case u'2':
            next = (d == 0 || d == 5) ? cents : cents + (10 - d);
            break;
        case u'3':
            next = d == 0 ? cents - 1 : cents + (9 - d);
            break;
        case u'4':
            next = d == 0 ? cents : cents + (10 - d);
            break;
        case u'5':
            next = c < 50 ? cents + (49 - c) : cents + (99 - c);
            break;
        case u'6':
            next = c < 50 ? cents + (50 - c) : cents + (100 - c);
            break;
        case u'7':
            next = cents + (99 - c);
            break;
        case u'8':
            next = c < 40 ? cents + (40 - c) : cents + (90 - c);
            break;
        case u'9':
            next = cents + (90 - c);
            break;
    }
    return next / 100;
}

namespace {

// Rounds |value| from its exact decimal expansion (a binary fraction has at most 1074 decimals),
// an exact half going to the even digit.
double roundFromExpansion(int places, double value) {
    std::vector<char> buf(1500);
    const int n = std::snprintf(buf.data(), buf.size(), "%.1080f", std::fabs(value));
    if (n <= 0 || size_t(n) >= buf.size()) throw std::runtime_error("sg_RoundTo: no expansion");
    const std::string s(buf.data(), size_t(n));
    size_t sep = 0;
    while (sep < s.size() && s[sep] >= '0' && s[sep] <= '9') ++sep;  // "." or the locale's mark
    std::string kept = s.substr(0, sep) + s.substr(sep + 1, size_t(places));
    const std::string tail = s.substr(sep + 1 + size_t(places));

    bool up = false;
    if (!tail.empty() && tail[0] > '5') {
        up = true;
    } else if (!tail.empty() && tail[0] == '5') {
        const bool exactHalf = tail.find_first_not_of('0', 1) == std::string::npos;
        up = !exactHalf || (kept.back() - '0') % 2 == 1;
    }
    if (up) {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    std::string out = kept;
    if (places > 0) out.insert(out.size() - size_t(places), ".");
    return QByteArray::fromStdString(out).toDouble();
}

}  // namespace

double sg_RoundTo(int decimals, double value) {
    const int places = decimals < 0 ? -decimals : decimals;
    if (places > 20) throw std::out_of_range("sg_RoundTo: more than 20 decimals");
    if (!std::isfinite(value) || value == 0) return value;

    // Scaled to whole units the value carries one rounding error, far smaller than its distance
    // from a half unless it lies at or next to a tie: only there is the exact expansion needed.
    // Powers of ten up to 1e22 and whole numbers below 2^53 are exact, so the quotient is the
    // double nearest the rounded decimal.
    static constexpr double kTens[21] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                         1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                         1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
    const double scaled = std::fabs(value) * kTens[places];
    double r;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (scaled < 0x1p52 && std::fabs(fraction - 0.5) > scaled * 0x1p-50)
        r = (fraction > 0.5 ? whole + 1 : whole) / kTens[places];
    else
        r = roundFromExpansion(places, value);
    if (r == 0) return 0.0;  // no negative zero
    return value < 0 ? -r : r;
}

}  // namespace SysVoz
