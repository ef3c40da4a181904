/*
 * Checks that slotsExcept drops the named columns from a field list without regard to case, keeps
 * the rest in their order, and returns the full list when no name is given.
 */
#include <gtest/gtest.h>

#include "data/RecordKit.h"

namespace {

struct Rec {
    QString a, b;
    double c = 0;
    int d = 0;
};

TEST(RecordKitSlots, SlotsExceptLeavesOutTheNamedColumnsWhateverTheirCase) {
    const QVector<RecordKit::FieldSlot<Rec>> fields = {
        {"A", -1, &Rec::a}, {"B", 5, &Rec::b}, {"C", &Rec::c}, {"D", &Rec::d}};
    const auto kept = RecordKit::slotsExcept(fields, {QStringLiteral("b"), QStringLiteral("D")});
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].column, "A");
    EXPECT_EQ(kept[1].column, "C");
    EXPECT_EQ(RecordKit::slotsExcept(fields, {}).size(), 4);
}

}  // namespace
