#include "sync/SyncHealing.h"

#include <gtest/gtest.h>

using namespace kx;

// Whether this device holds the rows of a damaged object another device names: of a package, when it
// wrote that number and did not give it up, or applied it and does not await it; of a snapshot, when it
// awaits nothing; never for anything else.
TEST(SyncHealing, ADeviceReplacesOnlyWhatItHolds) {
    const auto facts = [](int64_t ownSeq, const char* givenUp, int64_t markOfB, const char* awaitedOfB,
                          const char* awaitedOwn) {
        TKXHealFacts made;
        made.Self = QStringLiteral("aaaaaaaaaaaaaaaa");
        made.OwnSeq = ownSeq;
        made.GivenUp = TKXNumberRanges::FromText(QString::fromLatin1(givenUp));
        made.Marks = {{QStringLiteral("bbbbbbbbbbbbbbbb"), markOfB}, {made.Self, ownSeq}};
        made.Awaited = {{QStringLiteral("bbbbbbbbbbbbbbbb"), TKXNumberRanges::FromText(awaitedOfB)},
                        {made.Self, TKXNumberRanges::FromText(awaitedOwn)}};
        return made;
    };
    const QString own = QStringLiteral("pk/aaaaaaaaaaaaaaaa/0000000003.kxp");
    const QString other = QStringLiteral("pk/bbbbbbbbbbbbbbbb/0000000004.kxp");
    const QString snapshot = QStringLiteral("snap/20261218100000000-bbbbbbbbbbbbbbbb.kxs");
    const struct {
        const char* Name;
        QString Object;
        TKXHealFacts Facts;
        bool Heals;
    } cases[] = {
        {"its own package it wrote", own, facts(5, "", 0, "", ""), true},
        {"its own number above its counter", own, facts(2, "", 0, "", ""), false},
        {"its own number given up", own, facts(5, "3", 0, "", ""), false},
        {"its own package it awaits after a restore", own, facts(5, "", 0, "", "3"), false},
        {"another's package it applied", other, facts(0, "", 4, "", ""), true},
        {"another's package above its mark", other, facts(0, "", 3, "", ""), false},
        {"another's package it awaits", other, facts(0, "", 9, "4", ""), false},
        {"a snapshot while it awaits nothing", snapshot, facts(5, "", 9, "", ""), true},
        {"a snapshot while it awaits a package", snapshot, facts(5, "", 9, "7", ""), false},
        {"no object of a space", QStringLiteral("pk/bbbbbbbbbbbbbbbb/4.kxp"), facts(0, "", 9, "", ""), false},
        {"a device record", QStringLiteral("dev/bbbbbbbbbbbbbbbb.json"), facts(5, "", 9, "", ""), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(CanHeal(row.Object, row.Facts), row.Heals);
    }
}
