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
    };
    for (int c = 1; c < 32; ++c)
        v.push_back({"Control" + std::to_string(c), QString(QChar(c)), kDeleteCanary});
    return v;
}

// The texts a server holding no NUL in a text (PostgreSQL, the stand-in) can hold.
inline std::vector<HostileText> hostileTextsWithoutNul() {
    std::vector<HostileText> v;
    for (const HostileText& t : hostileTexts())
        if (!t.first.contains(QChar(0)) && !t.second.contains(QChar(0))) v.push_back(t);
    return v;
}

}  // namespace testsupport
