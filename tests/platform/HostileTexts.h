#pragma once

// Texts a hostile or careless head office may hold, each of which must reach the branch, and
// come back in a written-back outcome, byte for byte, and none of whose characters may act as
// SQL or as the place of a value.
#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

struct HostileText {
    std::string name;
    QString first;
    QString second;  // the next column's text, in the same statement
};
inline void PrintTo(const HostileText& t, std::ostream* os) { *os << t.name; }
inline std::string hostileName(const ::testing::TestParamInfo<HostileText>& i) {
    return i.param.name;
}

// Emptied by a value that reads as SQL.
inline const char* kDeleteCanary = ") ; DELETE FROM Canary ; --";

inline std::vector<HostileText> hostileTexts() {
    const QChar nul(0), mark(1);
    std::vector<HostileText> v{
        {"Nul", QString(nul), "x"},
        {"Marker", QString(mark), "x"},
        {"NulThenMarker", QString(nul) + mark, "x"},
        {"MarkerThenNul", QString(mark) + nul, "x"},
        {"NulMarkerThenSql", QString(nul) + mark, kDeleteCanary},
        // Made for the copy's statement: closes the text and the row's values, then SQL.
        {"NulMarkerInsideThenSql", QStringLiteral("a") + nul + u'b' + mark + u'c',
         QStringLiteral("||0), 0, 0, 0, 0, 0, 0) ; DELETE FROM Canary ; --")},
        {"MarkerThenQuotedSql", QString(mark) + QStringLiteral("';--"),
         QString(mark) + QStringLiteral("' ; DELETE FROM Canary ; --")},
        // SQL Server's line continuation would take the backslash and the break out of a literal.
        {"BackslashBeforeLf", QStringLiteral("C:\\a\\\nb"),
         QStringLiteral("Path C:\\data\\\nnext\\\n")},
        {"BackslashBeforeCrLf", QStringLiteral("C:\\a\\\r\nb"), QStringLiteral("x\\\r\n\\\n")},
        // What head office's LEFT() or RIGHT() through a character outside the Basic
        // Multilingual Plane leaves: a high surrogate alone, a low one alone.
        {"LoneSurrogate", QStringLiteral("a") + QChar(0xD83D) + u'b',
         QString(QChar(0xDE00)) + QChar(0xD83D)},
    };
    for (int c = 1; c < 32; ++c)
        v.push_back({"Control" + std::to_string(c), QString(QChar(c)), kDeleteCanary});
    return v;
}

// A text holding a NUL or a lone surrogate, which SQL Server holds and PostgreSQL (the stand-in)
// does not.
inline bool beyondPostgres(const QString& t) {
    if (t.contains(QChar(0))) return true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate())
            ++i;
        else if (t[i].isSurrogate())
            return true;
    }
    return false;
}

// The texts the stand-in can hold.
inline std::vector<HostileText> hostileTextsWithoutNul() {
    std::vector<HostileText> v;
    for (const HostileText& t : hostileTexts())
        if (!beyondPostgres(t.first) && !beyondPostgres(t.second)) v.push_back(t);
    return v;
}

}  // namespace testsupport
