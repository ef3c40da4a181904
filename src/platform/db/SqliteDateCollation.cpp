#include <QByteArray>
#include <QString>
#include <cstring>

#include "platform/db/DateText.h"
#include "platform/db/SqliteCollation.h"

namespace db {
namespace {

bool digits(const unsigned char* p, int from, int to) {
    for (int i = from; i < to; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

// Whether a text stands in the column's own form, as the reader of dates writes it: midnight
// and whole seconds are left out, and milliseconds stand on a tick of 1/300 s, so that one date
// has one spelling. The first order took any milliseconds.
bool ownForm(const unsigned char* p, int n, DateForms forms) {
    if (n != 10 && n != 19 && n != 23) return false;
    if (!digits(p, 0, 4) || p[4] != '/' || !digits(p, 5, 7) || p[7] != '/' || !digits(p, 8, 10))
        return false;
    if (n == 10) return true;
    if (p[10] != ' ' || !digits(p, 11, 13) || p[13] != ':' || !digits(p, 14, 16) || p[16] != ':' ||
        !digits(p, 17, 19))
        return false;
    if (n == 19) return std::memcmp(p + 11, "00:00:00", 8) != 0;
    if (p[19] != '.' || !digits(p, 20, 23) || std::memcmp(p + 20, "000", 3) == 0) return false;
    if (forms == DateForms::FirstOrder) return true;
    const int ms = (p[20] - '0') * 100 + (p[21] - '0') * 10 + (p[22] - '0');
    const int ticks = (ms * 3 + 5) / 10;
    return ticks < 300 && (ticks * 10 + 1) / 3 == ms;
}

int bytes(const void* a, int an, const void* b, int bn) {
    const int c = std::memcmp(a, b, size_t(an < bn ? an : bn));
    if (c != 0) return c < 0 ? -1 : 1;
    return an == bn ? 0 : an < bn ? -1 : 1;
}

// A text as a date in the column's form; empty when it is no date.
QByteArray asDate(const void* p, int n, DateForms forms) {
    QString d;
    if (readDate(QString::fromUtf8(static_cast<const char*>(p), n), &d, 1, DateSource::Held,
                 nullptr, forms) != DateRead::Date)
        return {};
    const QByteArray u = d.toUtf8();
    return ownForm(reinterpret_cast<const unsigned char*>(u.constData()), int(u.size()), forms)
               ? u
               : QByteArray();
}

int compareAs(const void* a, int aBytes, const void* b, int bBytes, DateForms forms) {
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    const bool aOwn = ownForm(pa, aBytes, forms), bOwn = ownForm(pb, bBytes, forms);
    if (aOwn && bOwn) return bytes(a, aBytes, b, bBytes);
    const QByteArray da = aOwn ? QByteArray() : asDate(a, aBytes, forms);
    const QByteArray dB = bOwn ? QByteArray() : asDate(b, bBytes, forms);
    const bool aDate = aOwn || !da.isEmpty();
    const bool bDate = bOwn || !dB.isEmpty();
    if (aDate != bDate) return aDate ? -1 : 1;
    if (!aDate) return bytes(a, aBytes, b, bBytes);
    const void* ka = da.isEmpty() ? a : da.constData();
    const void* kb = dB.isEmpty() ? b : dB.constData();
    return bytes(ka, da.isEmpty() ? aBytes : int(da.size()), kb,
                 dB.isEmpty() ? bBytes : int(dB.size()));
}

}  // namespace

int dateCompare(const void* a, int aBytes, const void* b, int bBytes) {
    return compareAs(a, aBytes, b, bBytes, DateForms::SqlServer);
}

int firstOrderDateCompare(const void* a, int aBytes, const void* b, int bBytes) {
    return compareAs(a, aBytes, b, bBytes, DateForms::FirstOrder);
}

}  // namespace db
