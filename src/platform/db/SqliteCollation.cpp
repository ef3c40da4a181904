/*
 * Orders two UTF-8 texts by walking both at once and comparing one folded code point from each,
 * until a pair differs or a text ends. Decoding moves the caller's pointer; folding turns a
 * capital into its small letter. No state or locale is involved, so the same two texts compare the
 * same way in each program that shares an index.
 */
#include "platform/db/SqliteCollation.h"

namespace db {
namespace {

// Invalid UTF-8 bytes compare as themselves, above every real code point.
constexpr unsigned kRawByte = 0x110000;

// Needs p < end. At least one byte is consumed even when the sequence is broken, so the caller's
// loop moves on.
unsigned decode(const unsigned char*& p, const unsigned char* end) {
    const unsigned c = *p++;
    if (c < 0x80) return c;
    auto cont = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF && cont(0)) {
        const unsigned r = ((c & 0x1F) << 6) | (p[0] & 0x3F);
        p += 1;
        return r;
    }
    if (c >= 0xE0 && c <= 0xEF && cont(0) && cont(1)) {
        const unsigned r = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
        p += 2;
        return r;
    }
    if (c >= 0xF0 && c <= 0xF4 && cont(0) && cont(1) && cont(2)) {
        const unsigned r =
            ((c & 0x07) << 18) | ((p[0] & 0x3F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        p += 3;
        return r;
    }
    return kRawByte + c;
}

unsigned fold(unsigned c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE) return c == 0xD7 ? c : c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        // These have no partner one code point away; the partner of U+0178 is in Latin-1.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (c == 0x178) return 0xFF;
        // Capitals sit on odd code points from U+0139 to U+0148 and U+0179 to U+017E, else on even.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddCapitals) return (c & 1) ? c + 1 : c;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3AB) return c == 0x3A2 ? c : c + 32;  // Greek capitals
    if (c >= 0x410 && c <= 0x42F) return c + 32;                   // Cyrillic capitals
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

}  // namespace

int sqlServerCompare(const void* a, int aBytes, const void* b, int bBytes) {
    auto pa = static_cast<const unsigned char*>(a);
    auto pb = static_cast<const unsigned char*>(b);
    while (aBytes > 0 && pa[aBytes - 1] == ' ') --aBytes;
    while (bBytes > 0 && pb[bBytes - 1] == ' ') --bBytes;
    const unsigned char* ea = pa + aBytes;
    const unsigned char* eb = pb + bBytes;
    while (pa < ea && pb < eb) {
        const unsigned ca = *pa, cb = *pb;
        // Gives the same result as decoding, since an ASCII byte is its own code point.
        if (ca < 0x80 && cb < 0x80) {  // the common case: plain ASCII
            ++pa;
            ++pb;
            if (ca == cb) continue;
            const unsigned fa = fold(ca), fb = fold(cb);
            if (fa != fb) return fa < fb ? -1 : 1;
            continue;
        }
        const unsigned fa = fold(decode(pa, ea)), fb = fold(decode(pb, eb));
        if (fa != fb) return fa < fb ? -1 : 1;
    }
    // The longer text sorts last: "ab" comes before "ABC", while "abc  " and "ABC" are equal.
    if (pa < ea) return 1;
    if (pb < eb) return -1;
    return 0;
}

}  // namespace db
