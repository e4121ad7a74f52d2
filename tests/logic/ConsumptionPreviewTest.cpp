/*
 * Checks that PreviewConsumption works out the interval ending at the fill being edited, from the
 * stored fills plus that fill. An edited fill takes the place of the stored one with the same id,
 * a new id is added, and the result arrives through the last argument.
 */
#include "logic/Consumption.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

TKXFillPoint Fill(const char* id, TDate date, double counter, double quantity, bool full = true) {
    return {QString::fromLatin1(id), date, counter, quantity, full, -1, false};
}

} // namespace

TEST(ConsumptionPreview, EditedFillReplacesItsStoredVersion) {
    const TDate day = EncodeDate(2024, 5, 1);
    const std::vector<TKXFillPoint> stored = {Fill("a", day, 1000, 40), Fill("b", day + 10, 1600, 99),
                                              Fill("c", day + 20, 2200, 42)};
    // The editor holds new values for b: 42 l instead of the stored 99.
    TKXConsumptionInterval interval;
    ASSERT_TRUE(PreviewConsumption(stored, Fill("b", day + 10, 1600, 42), ckKm, 0, interval));
    EXPECT_EQ(interval.FromId, QStringLiteral("a"));
    EXPECT_EQ(interval.ToId, QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(interval.Quantity, 42);
    // 42 l over 600 km are 7.0 l/100 km; the stored 99 l would give 16.5.
    EXPECT_DOUBLE_EQ(interval.Value, 7.0);

    // A new fill (not stored yet) after the last one.
    ASSERT_TRUE(PreviewConsumption(stored, Fill("new", day + 30, 2700, 35), ckKm, 0, interval));
    EXPECT_EQ(interval.FromId, QStringLiteral("c"));
    EXPECT_DOUBLE_EQ(interval.Value, 7.0);
}

TEST(ConsumptionPreview, NoIntervalWithoutReadingQuantityOrAnchor) {
    const TDate day = EncodeDate(2024, 5, 1);
    const std::vector<TKXFillPoint> stored = {Fill("a", day, 1000, 40)};
    TKXConsumptionInterval interval;
    // A leftover id shows that a failed preview also clears the caller's interval.
    interval.ToId = QStringLiteral("stale");
    EXPECT_FALSE(PreviewConsumption(stored, Fill("b", day + 1, 0, 40), ckKm, 0, interval));
    EXPECT_TRUE(interval.ToId.isEmpty());
    EXPECT_FALSE(PreviewConsumption(stored, Fill("b", day + 1, 1500, 0), ckKm, 0, interval));
    // Neither full nor given a level, so this fill cannot end an interval.
    EXPECT_FALSE(PreviewConsumption(stored, Fill("b", day + 1, 1500, 30, false), ckKm, 0, interval));
    EXPECT_FALSE(PreviewConsumption({}, Fill("b", day + 1, 1500, 30), ckKm, 0, interval));
    EXPECT_TRUE(interval.ToId.isEmpty());
}
