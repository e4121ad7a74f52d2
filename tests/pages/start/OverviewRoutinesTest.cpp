/*
 * Checks the wording, icons and colours that the overview page shows for reminders, costs and the
 * comparison with last year. Most texts depend on the global language, so a test creates a
 * Language object first, which registers the texts and sets the code. The reminder tests fill a
 * state by hand and compare two texts made from it, the due text and the short badge. The category
 * test is the one that needs a catalog database.
 */
#include "pages/start/OverviewRoutines.h"
#include "core/Lang.h"
#include "tests/catalog/CatalogFixture.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

class Language {
public:
    explicit Language(const char* code) {
        RegisterOverviewTexts();
        SetLanguage(QString::fromLatin1(code));
    }
    // Goes back to German, not to the language before. A second object in the same test overrides
    // the first until the scope ends, and both then leave German behind.
    ~Language() { SetLanguage(QStringLiteral("de")); }
};

// Fills in just the template and the two limits. The other fields keep their defaults, and a test
// sets those it needs afterwards.
TKXReminderState State(const char* templateId, TDate due, double dueCounter) {
    TKXReminderState state;
    state.TemplateId = QString::fromLatin1(templateId);
    state.DueDate = due;
    state.DueCounter = dueCounter;
    return state;
}

TEST(OverviewRoutines, DueTextAndBadgeText) {
    Language german("de");
    struct Row {
        const char* Name;
        TKXReminderState State;
        const char* Due;
        const char* Badge;
    };
    // The limits stay filled in on purpose: once a reminder is done, its texts must ignore them
    // and name the day it was done.
    TKXReminderState done = State("dl.hu", EncodeDate(2026, 4, 30), 150000);
    done.Done = true;
    done.DoneAt = EncodeDate(2026, 3, 2);
    TKXReminderState doneUndated = done;
    doneUndated.DoneAt = KNoDate;
    TKXReminderState byCounter = State("dl.oil_service", EncodeDate(2027, 1, 10), 150000);
    // Makes the badge speak of the distance left instead of the days. The due text still names
    // both limits.
    byCounter.ByCounter = true;
    byCounter.CounterLeft = 1200;
    TKXReminderState inDays = State("dl.inspection", EncodeDate(2026, 12, 24), 0);
    inDays.DaysLeft = 10;
    // "dl.hu" in either case names just the month if the date is its last day; 29 April, or
    // another template on 30 April, gives the full date. A counter limit of 0 adds no reading.
    // States without DaysLeft set read "heute" whatever the clock says, but without any limit the
    // badge is "ohne Termin".
    const Row rows[] = {
        {"inspection at a month's end", State("dl.hu", EncodeDate(2026, 4, 30), 0), "April 2026", "heute"},
        {"capital key", State("DL.HU", EncodeDate(2026, 4, 30), 0), "April 2026", "heute"},
        {"not a month's end", State("dl.hu", EncodeDate(2026, 4, 29), 0), "bis 29.04.2026", "heute"},
        {"other template at a month's end", State("dl.tacho", EncodeDate(2026, 4, 30), 0), "bis 30.04.2026",
         "heute"},
        {"date and reading", byCounter, "bis 10.01.2027 · bei 150.000 km", "noch 1.200 km"},
        {"days left", inDays, "bis 24.12.2026", "in 10 Tagen"},
        {"done", done, "erledigt am 02.03.2026", "erledigt"},
        {"done without date", doneUndated, "erledigt am –", "erledigt"},
        {"nothing due", State("dl.x", KNoDate, 0), "", "ohne Termin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(DueText(row.State, ckKm), QString::fromUtf8(row.Due));
        EXPECT_EQ(DueRelativeText(row.State, ckKm), QString::fromUtf8(row.Badge));
    }
    Language english("en");
    EXPECT_TRUE(DueText(done, ckKm).startsWith(QStringLiteral("done on ")));
    EXPECT_EQ(DueRelativeText(State("dl.x", KNoDate, 0), ckKm), QStringLiteral("no due date"));
}

TEST(OverviewRoutines, IconsColoursAndCaptions) {
    // Keys are matched without regard to case. An empty or unknown key gets the bell, so a new
    // template still has an icon.
    const std::pair<const char*, const char*> icons[] = {
        {"dl.tire_change", "tire"},
        {"DL.TIRE", "tire"},
        {"dl.oil_service", "wrench"},
        {"dl.hu", "calendar"},
        {"dl.extinguisher", "calendar"},
        {"dl.vignette_at", "euro"},
        {"dl.thg", "euro"},
        {"dl.season_start", "clock"},
        {"", "bell"},
        {"dl.unknown", "bell"},
    };
    for (const auto& [key, icon] : icons)
        EXPECT_EQ(DeadlineIcon(QString::fromLatin1(key)), QString::fromLatin1(icon)) << key;

    // Both colours come back through references. They start at 0, which none of the expected
    // values equals.
    QRgb back = 0, text = 0;
    DueStatusColors(dsDue, back, text);
    EXPECT_EQ(back, 0xFFFBE7E5u);
    EXPECT_EQ(text, 0xFFC4362Cu);
    DueStatusColors(dsNone, back, text);
    EXPECT_EQ(text, 0xFF1D4489u);

    Language german("de");
    // An hours counter has its own wording. Kilometres and miles share the other one.
    EXPECT_EQ(CounterText(ckHours, 2026), QStringLiteral("Betriebsstunden 2026"));
    EXPECT_EQ(CounterText(ckKm, 2026), QStringLiteral("Gefahren 2026"));
    EXPECT_EQ(CostGroupName(cgMaintenance), QStringLiteral("Wartung & Pflege"));
    EXPECT_EQ(CostGroupColor(cgOther), 0xFF8A97ADu);
    Language english("en");
    EXPECT_EQ(CounterText(ckMiles, 2025), QStringLiteral("Driven 2025"));
    EXPECT_EQ(CostGroupName(cgFixed), QStringLiteral("Fixed costs"));
}

TEST(OverviewRoutines, ChangeAgainstThePreviousYear) {
    Language german("de");
    // No comparison, or a zero as the second value, gives an empty text instead of a percentage
    // that can't be worked out.
    EXPECT_EQ(ChangeText(false, 100, 12), QString());
    EXPECT_EQ(ChangeText(true, 0, 12), QString());
    // The change is rounded to whole percent before the wording is chosen: -0.4 and 0.5 both
    // become 0 and read as unchanged, while -0.6 becomes -1. The sign then goes into the word, so
    // the number is shown without it.
    EXPECT_EQ(ChangeText(true, 100, -0.4), QStringLiteral("wie Vorjahr"));
    EXPECT_EQ(ChangeText(true, 100, 0.5), QStringLiteral("wie Vorjahr")); // halves to even
    EXPECT_EQ(ChangeText(true, 100, -0.6), QStringLiteral("1 % unter Vorjahr"));
    EXPECT_EQ(ChangeText(true, 100, 12.4), QStringLiteral("12 % über Vorjahr"));
}

TEST(OverviewRoutines, CategoryNamesFromTheCatalog) {
    test::TCatalogDb db;
    Language german("de");
    EXPECT_EQ(CategoryName(db.Catalog(), QStringLiteral("no.such.category")), QStringLiteral("Sonstiges"));
    EXPECT_EQ(CategoryName(db.Catalog(), QString()), QStringLiteral("Sonstiges"));
    // Tested against the fallback and not for its exact name, so the catalog may reword the
    // category without breaking this.
    const QString fuel = CategoryName(db.Catalog(), QStringLiteral("cost.fuel"));
    EXPECT_FALSE(fuel.isEmpty());
    EXPECT_NE(fuel, QStringLiteral("Sonstiges"));
}

} // namespace
} // namespace kx
