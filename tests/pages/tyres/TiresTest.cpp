/*
 * Checks the tyre rules first on plain values, then the tyre page, the data sheet card, the offer
 * to record a tyre change and the link between a cost entry and a tyre event on the fixture's
 * database. Database tests write vehicles, sets and events, show a page and read back its visible
 * texts, its widgets or the calls recorded by the fixture's shell. Clicks and offers take effect
 * through a queue, so ProcessQueued comes before those calls are compared. Language, clock and the
 * registered card builders are shared state that individual tests change.
 */
#include "pages/tyres/Tires.h"

#include "core/Clock.h"
#include "core/Dates.h"
#include "core/Lang.h"
#include "pages/entries/EntryEdit.h"
#include "pages/entries/EntryServices.h"
#include "pages/tyres/TiresPage.h"
#include "pages/tyres/TiresSections.h"
#include "pages/vehicles/VehiclesSheet.h"
#include "tests/pages/tyres/TiresFixture.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Theme.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace kx::test {

namespace {

// The id stays empty because the grouping answers with positions in the list, not with ids.
TKXTireSet Set(const char* kind, bool active, const char* storage = "") {
    TKXTireSet set;
    set.KindId = QString::fromUtf8(kind);
    set.Active = active;
    set.Storage = QString::fromUtf8(storage);
    return set;
}

TKXTireSetSummary Disposed(bool disposed) {
    TKXTireSetSummary summary;
    summary.Disposed = disposed;
    return summary;
}

// A summary of a set measured on date as the tyre logic makes it.
TKXTireSetSummary Measured(const char* vehicleType, const char* tireType, TKXCountry country, TDate date,
                           double depth) {
    // The limits are taken for the day of measurement, since the Austrian minimum changes with the
    // season. A depth of 0 leaves HasTread false, which stands for a set never measured.
    TKXTireSetSummary s;
    s.Limits =
        TreadLimitsFor(QString::fromUtf8(vehicleType), QString::fromUtf8(tireType), country, false, date);
    if (depth > 0) {
        s.HasTread = true;
        // The first wheel gets the smallest value, so TreadMin can simply be depth: 2.5 gives 2.5,
        // 3.5, 3.0 and 4.5.
        s.Tread = TKXTread::Make(depth, depth + 1, depth + 0.5, depth + 2);
        s.TreadMin = depth;
        s.TreadDate = date;
        s.TreadStatus = TreadStatusOf(s.Limits, depth);
    }
    return s;
}

QColor Pixel(const QImage& image, QPointF at) {
    // toPoint rounds to the nearest whole pixel, so a sample point needs a little distance from an
    // edge.
    return image.pixelColor(at.toPoint());
}

} // namespace

// ---- rules of the page ----

TEST(TiresRules, FittedIsTheFirstActiveSetAndEveryOtherGoesToOneGroup) {
    // Sets and summaries run in parallel: entry i of one belongs to entry i of the other. The
    // groups hold these positions, so set 3 with storage "Garage" and a disposed summary must turn
    // up as 3 in Retired.
    const TKXTireSet sets[] = {Set("tt.summer", true),           Set("tt.winter", true, "Keller"),
                               Set("tt.winter", false, "Hotel"), Set("tt.summer", false, "Garage"),
                               Set("tt.summer", false),          Set("tt.all_season", false, "  ")};
    const TKXTireSetSummary summaries[] = {Disposed(false), Disposed(false), Disposed(false),
                                           Disposed(true),  Disposed(false), Disposed(false)};
    const TKXTireGroups groups = GroupTireSets(sets, summaries);
    EXPECT_EQ(groups.Fitted, 0);
    EXPECT_EQ(groups.Stored, (std::vector<int>{1, 2})); // the second active set is listed, not fitted
    EXPECT_EQ(groups.Retired, (std::vector<int>{3}));   // disposed wins over a storage place
    EXPECT_EQ(groups.Other, (std::vector<int>{4, 5}));  // blank storage is none

    const TKXTireSet idle[] = {Set("tt.summer", false), Set("tt.winter", false, "Hotel")};
    const TKXTireSetSummary idleSummaries[] = {Disposed(false), Disposed(false)};
    const TKXTireGroups none = GroupTireSets(idle, idleSummaries);
    // With no active set the fitted position is -1, which must not be used as an index.
    EXPECT_EQ(none.Fitted, -1);
    EXPECT_EQ(none.Other, (std::vector<int>{0}));
    EXPECT_EQ(none.Stored, (std::vector<int>{1}));
}

// Texts are compared in German first; the English ones follow after a language switch at the end.
TEST(TiresRules, SummaryBadgeAndAustrianNoteByCountryTypeDateAndDepth) {
    SetLanguage("de");
    const TDate july = EncodeDate(2026, 7, 10), september = EncodeDate(2026, 9, 20),
                november = EncodeDate(2026, 11, 20);
    struct Row {
        const char* Name;
        const char* VehicleType;
        const char* TireType;
        TKXCountry Country;
        TDate Date;
        double Depth;
        const char* Summary; // the sentence's start
        const char* Badge;   // empty: no badge
        bool WinterNote;
    };
    // For a German summer tyre the bounds are 1.6 and 3.0 mm: 5.0 is good, 2.5 lies between them
    // and is due soon, and 1.6 already counts as too low because reaching the minimum is enough.
    // The Austrian winter tyre has 3.5 mm in both rows: in September the minimum is 1.6 and only
    // the note warns, in November the minimum is 4.0, so the status itself changes and the note
    // goes away.
    const Row rows[] = {
        {"good", "vt.car", "tt.summer", cDE, july, 5.0,
         "Kleinster Wert 5,0 mm – über der Empfehlung von 3,0 mm (gesetzlich 1,6 mm, § 36 Abs. 3 StVZO). "
         "Gemessen am 10.07.2026.",
         "gut", false},
        {"soon", "vt.car", "tt.summer", cDE, july, 2.5,
         "Kleinster Wert 2,5 mm – unter der Empfehlung von 3,0 mm", "bald erneuern", false},
        {"due", "vt.car", "tt.summer", cDE, july, 1.6,
         "Kleinster Wert 1,6 mm – gesetzliches Minimum 1,6 mm erreicht (§ 36 Abs. 3 StVZO). Reifen ersetzen.",
         "zu gering", false},
        {"swiss winter", "vt.car", "tt.winter", cCH, july, 3.5,
         "Kleinster Wert 3,5 mm – unter der Empfehlung von 4,0 mm", "bald erneuern", false},
        {"austria september", "vt.car", "tt.winter", cAT, september, 3.5,
         "Kleinster Wert 3,5 mm – unter der Empfehlung von 4,0 mm (gesetzlich 1,6 mm, § 4 KDV).",
         "bald erneuern", true},
        {"austria november", "vt.car", "tt.winter", cAT, november, 3.5,
         "Kleinster Wert 3,5 mm – gesetzliches Minimum 4,0 mm erreicht", "zu gering", false},
        {"austria summer tyre", "vt.car", "tt.summer", cAT, september, 2.0, "Kleinster Wert 2,0 mm – unter",
         "bald erneuern", false},
        {"tractor", "vt.tractor", "tt.agri", cDE, july, 30,
         "Kleinster Wert 30,0 mm (gemessen am 10.07.2026). Für diese Fahrzeugart gibt es keine gesetzliche",
         "", false},
        {"not measured", "vt.car", "tt.summer", cDE, july, 0, "Noch keine Messung – miss das Profil", "",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXTireSetSummary s = Measured(row.VehicleType, row.TireType, row.Country, row.Date, row.Depth);
        // Rows may hold just the beginning of the sentence, so the comparison is by prefix and the
        // full text is printed on failure.
        EXPECT_TRUE(TreadSummaryText(s).startsWith(QString::fromUtf8(row.Summary)))
            << TreadSummaryText(s).toStdString();
        // A status is only meaningful when there is a measurement and a legal limit. The tractor
        // has 30 mm but no limit, the unmeasured car has a limit but no depth; both get no badge.
        const bool badge = s.HasTread && s.Limits.Applies;
        EXPECT_EQ(badge ? TreadStatusText(s.TreadStatus) : QString(), QString::fromUtf8(row.Badge));
        EXPECT_EQ(!AustrianWinterNote(s).isEmpty(), row.WinterNote) << AustrianWinterNote(s).toStdString();
    }
    // Made once and used in both languages: the note is worded when it is asked for, so the same
    // summary gives the German text here and the English one after the switch.
    const TKXTireSetSummary autumn = Measured("vt.car", "tt.winter", cAT, september, 3.5);
    EXPECT_EQ(AustrianWinterNote(autumn),
              "Österreich: Unter 4,0 mm gilt der Reifen nicht mehr als Winterreifen (1.11.–15.4.).");
    SetLanguage("en");
    EXPECT_EQ(
        TreadSummaryText(Measured("vt.car", "tt.summer", cDE, july, 2.5)),
        "Lowest value 2.5 mm – below the recommended 3.0 mm (legal 1.6 mm, § 36 Abs. 3 StVZO). Measured on "
        "Jul 10, 2026.");
    EXPECT_EQ(AustrianWinterNote(autumn),
              "Austria: below 4.0 mm the tire no longer counts as a winter tire (1 Nov – 15 Apr).");
    // The language outlives the test, and tests that set none expect German texts.
    SetLanguage("de");
}

TEST(TiresRules, AgeMmAndKindTextsInBothLanguages) {
    struct Row {
        double Age;
        const char* German;
        const char* English;
    };
    // Ages count completed years and are cut, not rounded: 1.99 is still 1 year and 7.8 is 7. A
    // negative age falls into the lowest text instead of showing a minus sign.
    const Row ages[] = {{-1, "unter 1 Jahr", "under 1 year"},
                        {0.9, "unter 1 Jahr", "under 1 year"},
                        {1.99, "1 Jahr", "1 year"},
                        {7.8, "7 Jahre", "7 years"}};
    for (const Row& row : ages) {
        SetLanguage("de");
        EXPECT_EQ(TireAgeText(row.Age), QString::fromUtf8(row.German));
        SetLanguage("en");
        EXPECT_EQ(TireAgeText(row.Age), QString::fromUtf8(row.English));
    }
    // One decimal, rounded, with the separator of the current language: 3.45 gives 3.5 here and
    // 3,5 in German.
    EXPECT_EQ(MmText(3.45), "3.5 mm");
    // Kind keys are matched without regard to case.
    EXPECT_EQ(TireKindText("TT.WINTER"), "Winter");
    EXPECT_EQ(TireEventKindText(9), "Other");
    EXPECT_EQ(WheelLabels(2), QStringList({"Front wheel", "Rear wheel"}));
    SetLanguage("de");
    EXPECT_EQ(MmText(3.45), "3,5 mm");
    EXPECT_EQ(TireKindText("tt.all_season"), "Ganzjahr");
    // An empty kind still gets a general word, so a title is never blank.
    EXPECT_EQ(TireKindText(""), "Reifen");
    // An age that is still fine has no advice, and the text is empty.
    EXPECT_EQ(TireAgeAdvice(taOk), "");
    EXPECT_EQ(TireAgeAdvice(taCritical), "Älter als 10 Jahre – bitte ersetzen.");
    EXPECT_EQ(TireEventIcon(4), "trash");
}

TEST(TiresRules, TreadViewGeometryForTwoAndFourWheels) {
    const TKXTreadViewGeometry two = TreadViewLayout(400, 196, 2);
    // The body is centred: (400 − 46)/2 = 177 from the left, with 10 left free above and below, so
    // 196 − 20 = 176 high.
    EXPECT_EQ(two.Body, QRectF(177, 10, 46, 176)); // 0.14 × 400 = 56, at most 46
    // Stops the test on a wrong count, since the lines below index into the cards.
    ASSERT_EQ(two.Cards.size(), 2u);
    // Centred vertically as well: (196 − 120)/2 = 38. The second card ends at the right edge, 400
    // − 157 = 243.
    EXPECT_EQ(two.Cards[0].Rect, QRectF(0, 38, 157, 120)); // (400 − 46)/2 − 14 − 6 wide, 120 high
    EXPECT_EQ(two.Cards[1].Rect, QRectF(243, 38, 157, 120));
    EXPECT_EQ(two.Cards[1].Wheel, 2); // the rear wheel is the rear left depth
    EXPECT_EQ(two.Wheels, (std::vector<QPointF>{{200, 30}, {200, 166}}));
    EXPECT_TRUE(two.Panels.empty());

    const TKXTreadViewGeometry four = TreadViewLayout(500, 196, 4);
    EXPECT_EQ(four.Body, QRectF(195, 6, 110, 184)); // 0.24 × 500 = 120, at most 110
    ASSERT_EQ(four.Cards.size(), 4u);
    // Two rows share the height with a gap of 10: (196 − 10)/2 = 93, so the lower row starts at
    // 103. The right column starts at 500 − 173 = 327.
    EXPECT_EQ(four.Cards[0].Rect, QRectF(0, 0, 173, 93));
    EXPECT_EQ(four.Cards[3].Rect, QRectF(327, 103, 173, 93));
    // The fourth wheel sits on the body's right edge, 195 + 110 = 305.
    EXPECT_EQ(four.Wheels[3], QPointF(305, 150));
    EXPECT_EQ(four.Panels[0], QRectF(205, 40, 90, 24));
    // 0.24 × 200 would be 48, which the lower bound lifts to 64.
    EXPECT_EQ(TreadViewLayout(200, 196, 4).Body.width(), 64); // at least 64
}

// ---- the page and its pieces on a database ----

TEST_F(TiresPageTest, FittedStoredAndRetiredSetsWithTheirCards) {
    // One vehicle with a set for each of three groups. The last mount event takes the winter set
    // off again, and its storage place then puts it among the stored ones; the oldest set is
    // retired by its disposal event.
    const QString car = AddVehicle("vt.car", ckKm, {});
    const QString summer = AddSet(car, "tt.summer", "Michelin", EncodeDate(2024, 4, 1), "", "1422");
    const QString winter = AddSet(car, "tt.winter", "Continental", EncodeDate(2023, 10, 1), "Reifenhotel");
    const QString old = AddSet(car, "tt.summer", "Bridgestone", EncodeDate(2017, 6, 1), "", "2117");
    AddEvent(old, tekMount, EncodeDate(2019, 4, 1));
    AddEvent(old, tekDisposal, EncodeDate(2023, 4, 1), TKXTread::Make(1.8, 1.9, 1.7, 1.8));
    AddEvent(winter, tekMount, EncodeDate(2025, 11, 1));
    // A depth of 0 means that wheel was not measured and is left out of the minimum: from 0, 3.6,
    // 2.8 and 2.9 the page must show 2.8, which is below the recommended 3.0.
    AddEvent(summer, tekMount, EncodeDate(2026, 4, 10), TKXTread::Make(0, 3.6, 2.8, 2.9));

    TKXTiresPage& page = ShowTires();
    EXPECT_EQ(page.Subtitle(), "Testwagen");
    const QStringList texts = VisibleTexts();
    for (const char* expected : {"Montiert", "Michelin Modell", "Profiltiefe", "bald erneuern", "Eingelagert",
                                 "Continental Modell", "Ausgemustert", "Bridgestone Modell", "zuletzt",
                                 "Profil & Vorschriften", "Reifen wechseln", "Profil messen"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(texts.contains("Winter · Reifenhotel"));
    EXPECT_TRUE(texts.contains("Kleinster Wert 2,8 mm – unter der Empfehlung von 3,0 mm (gesetzlich 1,6 mm, "
                               "§ 36 Abs. 3 StVZO). Gemessen "
                               "am 10.04.2026."));
    // The age comes from the DOT code, week 21 of 2017, and keeps counting after disposal: 9 full
    // years in October 2026, where the disposal day in April 2023 would give 5.
    EXPECT_TRUE(texts.contains("Sommer · entsorgt 01.04.2023 · DOT 9 Jahre"));
    // No set falls into the remaining group, so its heading must not appear.
    EXPECT_FALSE(texts.contains("Weitere Sätze"));
    std::vector<TKXKpi*> tiles = Visible<TKXKpi>();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0]->Caption(), "Laufleistung");
    // The start month comes from the mount event, not from the purchase in 2024.
    EXPECT_EQ(tiles[0]->Sub(), "seit Apr 2026");
    EXPECT_EQ(tiles[1]->Value(), "4"); // DOT week 14 of 2022
    EXPECT_EQ(tiles[1]->Sub(), "DOT 14/2022");
    ASSERT_EQ(Visible<TKXTreadView>().size(), 1u);
    TKXTreadView* view = Visible<TKXTreadView>()[0];
    // The third value given to Make is the rear left wheel.
    EXPECT_EQ(view->Tread().Rl, 2.8);
    EXPECT_EQ(view->Wheels(), 4);

    // The page action carries the vehicle's id for a new set, while the tread view carries the
    // set's id and event kind 2 for a new event. The calls are compared in click order.
    ASSERT_EQ(page.Actions().size(), 1u);
    page.Actions()[0]->Click();
    view->Click();
    ProcessQueued();
    EXPECT_EQ(FShell.Calls,
              QStringList({"push tireset_edit new:" + car, "push tire_event_edit new:" + summer + ":2"}));
}

// A tractor counted in hours: the fitted set went on at 1,000 h and the tractor reads 1,150.5 h; the
// stored set ran from 500 h to 900 h and was never measured.
TEST_F(TiresPageTest, OnAnHoursCounterTheSetsRunTheirOperatingHours) {
    const QString tractor = AddVehicle("vt.tractor", ckHours, {});
    // The reading goes to the current vehicle, here the only one. The fitted set's hours run from
    // its mount to this reading: 1150.5 − 1000 = 150.5.
    AddReading(EncodeDate(2026, 10, 1), 1150.5);
    const QString stored = AddSet(tractor, "tt.agri", "Michelin", EncodeDate(2025, 3, 1), "Scheune");
    AddEvent(stored, tekMount, EncodeDate(2025, 3, 1), {}, 500);
    // The unmount closes the run at 900 − 500 = 400 h, so the later reading must not add to this
    // set.
    AddEvent(stored, tekUnmount, EncodeDate(2025, 10, 1), {}, 900);
    const QString fitted = AddSet(tractor, "tt.agri", "Trelleborg", EncodeDate(2026, 3, 1));
    AddEvent(fitted, tekMount, EncodeDate(2026, 3, 1), {}, 1000);

    struct Row {
        const char* Lang;
        const char* Caption;
        const char* Value;
    };
    for (const Row& row : {Row{"de", "Betriebsstunden", "150,5"}, Row{"en", "Operating hours", "150.5"}}) {
        SCOPED_TRACE(row.Lang);
        SetLanguage(row.Lang);
        for (const TKXFormFactor factor : {ffDesktop, ffMobile}) {
            const bool phone = factor == ffMobile;
            // The page is shown anew for each language and width, so its texts are built in the
            // language just set.
            ShowTires(tractor, factor, phone ? 390 : 1100);
            const std::vector<TKXKpi*> tiles = Visible<TKXKpi>();
            ASSERT_FALSE(tiles.empty());
            EXPECT_EQ(tiles[0]->Caption(), row.Caption);
            EXPECT_EQ(tiles[0]->Value(), row.Value);
            EXPECT_EQ(tiles[0]->UnitText(), "h");
            // Found by title rather than by position, so other rows may come or go. Stays null
            // when the set is not listed, which the assertion below catches before the row is
            // used.
            TKXListRow* storedRow = nullptr;
            for (TKXListRow* listRow : Visible<TKXListRow>())
                if (listRow->TitleLabel()->Text() == "Michelin Modell")
                    storedRow = listRow;
            ASSERT_TRUE(storedRow);
            EXPECT_EQ(storedRow->ValueLabel()->Text(), "400 h");
            EXPECT_EQ(storedRow->ValueSubLabel()->Text(), row.Caption);
            // An empty result means no text is cut off; the phone width of 390 leaves the least
            // room for it.
            EXPECT_EQ(CutPageTexts(), "");
            Screenshot(
                QStringLiteral("tires-tractor-hours-%1-%2").arg(phone ? "phone" : "desktop", row.Lang));
        }
    }
    SetLanguage("de");
}

TEST_F(TiresPageTest, TreadViewPaintsItsCardsByStatus) {
    auto* view = new TKXTreadView(nullptr);
    // The view has no parent widget to delete it, so this pointer owns it.
    std::unique_ptr<TKXTreadView> owner(view);
    view->SetSize(500, 196);
    const TKXTreadLimits limits = TreadLimitsFor("vt.car", "tt.summer", cDE, false, KToday);
    // One depth for each colour against limits of 1.6 and 3.0 mm: 0 is unmeasured, 5 is good, 2.5
    // is due soon and 1.5 is below the minimum.
    view->Setup(TKXTread::Make(0, 5, 2.5, 1.5), limits, 4);
    const QImage image = view->grab().toImage();
    // Must be asked with the view's own size and wheel count, or the sample points would miss the
    // painted cards.
    const TKXTreadViewGeometry g = TreadViewLayout(500, 196, 4);
    // Just inside the left edge, halfway down, where no text lies.
    const auto fillOf = [&](int card) {
        return Pixel(image, QPointF(g.Cards[card].Rect.left() + 3, g.Cards[card].Rect.center().y()));
    };
    EXPECT_EQ(fillOf(0), QColor::fromRgba(TKXTheme::WindowBackground)); // not measured: the light grey
    EXPECT_EQ(fillOf(1), QColor::fromRgba(TKXTheme::GoodBack));
    EXPECT_EQ(fillOf(2), QColor::fromRgba(TKXTheme::SoonBack));
    EXPECT_EQ(fillOf(3), QColor::fromRgba(TKXTheme::DueBack));
    // Only the unmeasured card has an outline.
    EXPECT_EQ(Pixel(image, QPointF(g.Cards[0].Rect.left(), g.Cards[0].Rect.center().y())),
              QColor::fromRgba(TKXTheme::Border));
    EXPECT_EQ(Pixel(image, QPointF(g.Cards[1].Rect.right() - 2, g.Cards[1].Rect.center().y())),
              QColor::fromRgba(TKXTheme::GoodBack));
    EXPECT_EQ(Pixel(image, g.Wheels[0]), QColor::fromRgba(TKXTheme::Brand));
    EXPECT_EQ(Pixel(image, QPointF(250, 100)), QColor::fromRgba(TKXTheme::AccentPale)); // the body

    // Two wheels: the two cards beside a narrow body.
    view->SetSize(400, 180);
    // With two wheels the cards read the front left and rear left depths: 3.1 is just above the
    // recommended 3.0 and gives the good colour, and the rear 0 gives the grey of an unmeasured
    // wheel.
    view->Setup(TKXTread::Make(3.1, 0, 0, 0), limits, 2);
    const QImage moto = view->grab().toImage();
    const TKXTreadViewGeometry m = TreadViewLayout(400, 180, 2);
    EXPECT_EQ(Pixel(moto, QPointF(m.Cards[0].Rect.left() + 3, m.Cards[0].Rect.center().y())),
              QColor::fromRgba(TKXTheme::GoodBack));
    EXPECT_EQ(Pixel(moto, QPointF(m.Cards[1].Rect.left() + 3, m.Cards[1].Rect.center().y())),
              QColor::fromRgba(TKXTheme::WindowBackground));
}

TEST_F(TiresPageTest, TwoActiveSetsShowTheFirstAsFittedAndAVehicleWithoutCounter) {
    const QString trailer = AddVehicle("vt.trailer", ckNone, {});
    const QString newer = AddSet(trailer, "tt.summer", "Kenda", EncodeDate(2025, 5, 1));
    const QString older = AddSet(trailer, "tt.summer", "Nankang", EncodeDate(2020, 5, 1));
    AddEvent(newer, tekMount, EncodeDate(2025, 5, 2));
    // The flag is set through the repository directly, because a second mount event would take the
    // first set off and never leave two active sets.
    TKXTireSet second = *Repo().LoadTireSet(older);
    second.Active = true; // as a sync could leave it
    Repo().Save(second);

    ShowTires(trailer);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Kenda Modell"));
    EXPECT_TRUE(texts.contains("Weitere Sätze"));
    EXPECT_TRUE(texts.contains("Nankang Modell"));
    std::vector<TKXKpi*> tiles = Visible<TKXKpi>();
    // Without a counter there is no distance to show, so the first tile gives the month of
    // mounting instead. With no DOT code there is no age tile either, which leaves two.
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0]->Caption(), "Montiert seit");
    EXPECT_EQ(tiles[0]->Value(), "Mai 2025");
    EXPECT_EQ(tiles[1]->Caption(), "Kosten");
    // The mount event carries no tread, so the page asks for a measurement.
    EXPECT_TRUE(
        texts.contains("Noch keine Messung – miss das Profil an der flachsten Stelle der Hauptrillen."));
}

TEST_F(TiresPageTest, EmptyStatesRulesCardsAndTheNewSetAction) {
    ShowTires();
    EXPECT_TRUE(VisibleTexts().contains("Noch kein Fahrzeug"));
    // A boat is a vehicle without tyres: the page says so and offers no action to add a set.
    const QString boat = AddVehicle("vt.boat", ckHours, {});
    ShowTires();
    EXPECT_TRUE(VisibleTexts().contains("Keine Reifen"));
    EXPECT_TRUE(FPage->Actions().empty());
    // An id that matches no vehicle is treated differently from an empty one, which means the
    // current vehicle.
    ShowTires("missing-id");
    EXPECT_TRUE(VisibleTexts().contains("Noch kein Fahrzeug")); // no fall-back to the current vehicle

    struct Row {
        const char* Name;
        const char* Type;
        TKXCountry Country;
        const char* First;
        const char* Second;
    };
    // Second texts are beginnings only, since the rest of a rule line may be longer. The tractor
    // has no fixed minimum depth, so its first line differs from the cars'.
    const Row rows[] = {
        {"germany", "vt.car", cDE, "Gesetzliches Mindestprofil: 1,6 mm (§ 36 Abs. 3 StVZO).",
         "Winterreifenpflicht situativ bei Glatteis"},
        {"austria", "vt.car", cAT, "Gesetzliches Mindestprofil: 1,6 mm (§ 4 KDV).",
         "Winterreifen (auch Ganzjahr M+S) gelten erst ab 4,0 mm als Winterreifen"},
        {"switzerland", "vt.car", cCH, "Gesetzliches Mindestprofil: 1,6 mm (Art. 58 Abs. 4 VTS).",
         "Keine Winterreifenpflicht"},
        {"tractor", "vt.tractor", cDE, "Für Landtechnik und Maschinen gibt es keine feste Mindestprofiltiefe",
         "Reifenalter: ab 6 Jahren prüfen"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TTestVehicle spec;
        spec.Type = row.Type;
        spec.Country = row.Country;
        const QString id = SaveVehicle(spec);
        // Shown by id, because each row adds another vehicle to the same database.
        ShowTires(id);
        const QStringList texts = VisibleTexts();
        EXPECT_TRUE(texts.contains("Noch keine Reifensätze"));
        const auto has = [&](const char* start) {
            return std::any_of(texts.begin(), texts.end(),
                               [&](const QString& t) { return t.startsWith(QString::fromUtf8(start)); });
        };
        EXPECT_TRUE(has(row.First));
        EXPECT_TRUE(has(row.Second));
        const TKXVehicle vehicle = *Repo().LoadVehicle(id);
        const std::vector<TKXRuleLine> lines = TireRuleLines(&vehicle, KToday);
        // The age advice closes the list for every row, also for the tractor without a legal
        // depth.
        EXPECT_EQ(lines.back().Text,
                  "Reifenalter: ab 6 Jahren prüfen, ab 8–10 Jahren ersetzen (Empfehlung, DOT-Datum).");
    }
    const TKXVehicle car = *Repo().LoadVehicle(VehicleOfType("vt.car"));
    // For a car the third line holds the recommendation, with the same 3.0 and 4.0 mm that decide
    // the status in the rules tests.
    EXPECT_EQ(TireRuleLines(&car, KToday)[2].Text,
              "Empfehlung (keine Vorschrift): Sommer 3,0 mm, Winter/Ganzjahr 4,0 mm.");
    (void)boat;
}

TEST_F(TiresPageTest, SampleDataInBothLayoutsAndLanguages) {
    // Both vehicles come from the sample data, so each page is opened with an explicit id.
    AddDemo();
    const QString car = VehicleOfType("vt.car");
    const QString moto = VehicleOfType("vt.motorcycle");
    for (const char* lang : {"de", "en"}) {
        SetLanguage(lang);
        const QString suffix = QStringLiteral("-") + lang;
        // The stored winter set's row names its storage place and its age in full, on the phone too.
        ShowTires(car, ffDesktop, 1100);
        Screenshot("tires-car-desktop" + suffix);
        EXPECT_EQ(CutPageTexts(), "") << "car desktop " << lang;
        ShowTires(car, ffMobile, 390);
        Screenshot("tires-car-phone" + suffix);
        EXPECT_EQ(CutPageTexts(), "") << "car phone " << lang;
        ShowTires(moto, ffDesktop, 1100);
        Screenshot("tires-moto-desktop" + suffix);
        EXPECT_EQ(CutPageTexts(), "") << "moto desktop " << lang;
        ShowTires(moto, ffMobile, 390);
        ASSERT_EQ(Visible<TKXTreadView>().size(), 1u);
        // The motorcycle gets the two-wheel form of the tread view, with a height of 180.
        EXPECT_EQ(Visible<TKXTreadView>()[0]->Wheels(), 2);
        EXPECT_EQ(Visible<TKXTreadView>()[0]->Height(), 180);
        Screenshot("tires-moto-phone" + suffix);
        EXPECT_EQ(CutPageTexts(), "") << "moto phone " << lang;
    }
    SetLanguage("de");
}

// ---- data sheet card ----

TEST_F(TiresPageTest, DataSheetCardShowsTheFittedSetOrHowManySets) {
    // Registers the builder that the vehicle page uses for its tyre card. The registration is
    // shared, so the end of the test clears it again.
    SetVehicleTireCard(BuildVehicleTireCard);
    const QString car = AddVehicle("vt.car", ckKm, {});
    AddSet(car, "tt.summer", "Michelin", EncodeDate(2024, 4, 1));
    AddSet(car, "tt.winter", "Continental", EncodeDate(2023, 10, 1));
    Show<TKXVehiclePage>(ffDesktop, 1100, car);
    QStringList texts = VisibleTexts();
    // AddSet writes no mount event, so both sets exist but neither is fitted, and the card falls
    // back to their number.
    EXPECT_TRUE(texts.contains("Kein Satz montiert"));
    EXPECT_TRUE(texts.contains("2 Reifensätze erfasst"));

    // The first set in the repository's order has to be the Michelin one, as the checks below look
    // for it.
    const QString summerId = Repo().TireSets(car)[0].Id;
    // The smallest of the four depths is shown: 2.0 lies between 1.6 and 3.0, hence the soon
    // status. Of the two sets one is now fitted, leaving 1 for the count of others.
    AddEvent(summerId, tekMount, EncodeDate(2026, 4, 1), TKXTread::Make(2.0, 2.2, 2.4, 2.1));
    Show<TKXVehiclePage>(ffDesktop, 1100, car);
    texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Michelin Modell"));
    EXPECT_TRUE(texts.contains("2,0 mm"));
    EXPECT_TRUE(texts.contains("bald erneuern"));
    EXPECT_TRUE(texts.contains("1 weitere Sätze"));
    Screenshot("tires-sheet-card");
    for (TKXListRow* row : Visible<TKXListRow>())
        if (row->TitleLabel() && row->TitleLabel()->Text() == "Michelin Modell") {
            // The colour has to follow the status as well as the text does.
            EXPECT_EQ(row->ValueSubLabel()->Color(), TKXTheme::SoonText);
            row->Click();
        }
    ProcessQueued();
    EXPECT_TRUE(FShell.Calls.contains("push tires " + car));

    const QString boat = AddVehicle("vt.boat", ckHours, {});
    Show<TKXVehiclePage>(ffDesktop, 1100, boat);
    // The card must not invite the user to add tyres to a boat.
    EXPECT_FALSE(VisibleTexts().contains("Reifensätze anlegen"));
    SetVehicleTireCard({});
}

// ---- the offer after a tyre-season deadline ----

TEST_F(TiresPageTest, OfferTireChangeOnlyForSeasonTemplatesAndVehiclesWithTyres) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    struct Row {
        const char* Key;
        bool Taken;
    };
    // The whole key is compared without regard to case: DL.Tires_Summer is taken, while
    // dl.tires_winterx is not, although it begins with a valid key.
    for (const Row& row : {Row{"dl.tires_winter", true}, Row{"DL.Tires_Summer", true}, Row{"dl.tuev", false},
                           Row{"dl.tires_winterx", false}, Row{"", false}}) {
        SCOPED_TRACE(row.Key);
        // The result tells only whether an offer was queued; the question itself comes later.
        EXPECT_EQ(OfferTireChange(&FShell, row.Key, "Erledigt"), row.Taken);
    }
    // Without a shell there is nobody to ask, so the offer is refused even for a valid key.
    EXPECT_FALSE(OfferTireChange(nullptr, "dl.tires_winter", "Erledigt"));
    EXPECT_TRUE(FShell.Questions.isEmpty()); // queued, not asked at once
    ProcessQueued();
    // Two of the calls were taken, so there are exactly two questions, and each leads to one push
    // of the tyre change page.
    EXPECT_EQ(FShell.Questions, QStringList({"Erledigt. Reifenwechsel jetzt erfassen?",
                                             "Erledigt. Reifenwechsel jetzt erfassen?"}));
    EXPECT_EQ(FShell.Calls, QStringList({"push tire_change ", "push tire_change "}));

    // The message is trimmed and gets a full stop only when it doesn't already end in a mark, so
    // "Erledigt!" and "Fertig?" stay as they are.
    EXPECT_EQ(TireChangeQuestion(" Erledigt – nächster Termin ist angelegt "),
              "Erledigt – nächster Termin ist angelegt. Reifenwechsel jetzt erfassen?");
    EXPECT_EQ(TireChangeQuestion("Erledigt!"), "Erledigt! Reifenwechsel jetzt erfassen?");
    EXPECT_EQ(TireChangeQuestion("Fertig?"), "Fertig? Reifenwechsel jetzt erfassen?");

    const QString boat = AddVehicle("vt.boat", ckHours, {});
    // The car is still in the database, but the boat was added last and the same key is now
    // refused.
    EXPECT_FALSE(OfferTireChange(&FShell, "dl.tires_winter", "Erledigt"));
    (void)car;
    (void)boat;
}

// ---- the tyre link of a tyre entry ----

class TireLinkTest : public TiresPageTest {
protected:
    // Starts every link test with the winter set fitted at 1000 km, the summer set unfitted and a
    // saved tyre entry at 5200 km. The entry is saved before any link is written, because the
    // event stores the entry's id.
    TireLinkTest() {
        FCar = AddVehicle("vt.car", ckKm, {});
        FSummer = AddSet(FCar, "tt.summer", "Michelin", EncodeDate(2024, 4, 1));
        FWinter = AddSet(FCar, "tt.winter", "Continental", EncodeDate(2023, 10, 1), "Hotel");
        AddEvent(FWinter, tekMount, EncodeDate(2025, 11, 1), {}, 1000);
        FEntry.VehicleId = FCar;
        FEntry.Kind = ekTire;
        FEntry.Date = EncodeDate(2026, 4, 12);
        FEntry.CounterValue = 5200;
        FEntry.Amount = Currency::Units(60);
        FEntry.CategoryId = "cost.tire";
        Repo().SaveEntry(FEntry);
        // Stands for an editor section that was built; with Loaded false a write does nothing.
        FState.Loaded = true;
    }
    // Deleted events are left out and the latest comes first; the tests rely on both.
    std::vector<TKXTireEvent> EventsOf(const QString& setId) { return Repo().TireEvents(setId); }

    QString FCar, FSummer, FWinter;
    TKXEntry FEntry;
    // Goes in and comes back: WriteEntryTireLink reads the chosen set and kind and puts the id of
    // the event it wrote into EventId, which the next write then uses.
    TKXEntryTireLink FState;
};

TEST_F(TireLinkTest, CostOnlyUnassignedDeletesTheEventOtherKindsKeepItUnlinked) {
    // EventId is still empty, so the first write creates an event and takes over the entry's id,
    // date and counter.
    FState.SetId = FSummer;
    FState.Kind = tekOther;
    WriteEntryTireLink(Repo(), FState, FEntry);
    const QString costEvent = FState.EventId;
    ASSERT_FALSE(costEvent.isEmpty());
    EXPECT_EQ(Repo().LoadTireEvent(costEvent)->EntryId, FEntry.Id);
    EXPECT_EQ(Repo().LoadTireEvent(costEvent)->Date, FEntry.Date);
    EXPECT_EQ(Repo().LoadTireEvent(costEvent)->CounterValue, 5200);

    // EventId stays filled, which is how the write knows which event to let go. An event of this
    // kind has no meaning without its entry and is deleted.
    FState.SetId.clear(); // "nicht zuordnen"
    WriteEntryTireLink(Repo(), FState, FEntry);
    EXPECT_TRUE(Repo().LoadTireEvent(costEvent)->Deleted);

    FState.SetId = FWinter;
    FState.Kind = tekStorage;
    // Cleared so that the next write makes a new event instead of going back to the deleted one.
    FState.EventId.clear();
    WriteEntryTireLink(Repo(), FState, FEntry);
    const QString storage = FState.EventId;
    FState.SetId.clear();
    WriteEntryTireLink(Repo(), FState, FEntry);
    // Storing a set is part of its history, so the event survives and only loses the entry's id.
    const TKXTireEvent kept = *Repo().LoadTireEvent(storage);
    EXPECT_FALSE(kept.Deleted);
    EXPECT_TRUE(kept.EntryId.isEmpty());
    EXPECT_EQ(kept.Kind, tekStorage);
}

TEST_F(TireLinkTest, FittingMovesTheFittedFlagAndRemovesTheOldSet) {
    FState.SetId = FSummer;
    FState.Kind = tekMount;
    WriteEntryTireLink(Repo(), FState, FEntry);
    EXPECT_TRUE(Repo().LoadTireSet(FSummer)->Active);
    EXPECT_FALSE(Repo().LoadTireSet(FWinter)->Active);
    const std::vector<TKXTireEvent> winter = EventsOf(FWinter);
    // The mount from the setup plus an unmount nobody entered: fitting the summer set writes it
    // with the entry's date and counter, so the winter set's run ends at 5200.
    ASSERT_EQ(winter.size(), 2u);
    EXPECT_EQ(winter[0].Kind, tekUnmount);
    EXPECT_EQ(winter[0].Date, FEntry.Date);
    EXPECT_EQ(winter[0].CounterValue, 5200);

    // Saved again with the tread measured meanwhile: the event is the same and keeps its tread.
    TKXTireEvent fitted = *Repo().LoadTireEvent(FState.EventId);
    fitted.TreadFl = 7.5;
    Repo().Save(fitted);
    // A changed date shows that the second write really updates the event, while the tread stored
    // in between must survive.
    FEntry.Date = EncodeDate(2026, 4, 13);
    WriteEntryTireLink(Repo(), FState, FEntry);
    // EventId still names the first event, so saving again must not add a second one.
    EXPECT_EQ(EventsOf(FSummer).size(), 1u);
    EXPECT_EQ(Repo().LoadTireEvent(FState.EventId)->TreadFl, 7.5);
    EXPECT_EQ(Repo().LoadTireEvent(FState.EventId)->Date, FEntry.Date);
}

TEST_F(TireLinkTest, ADeletedLinkEventIsNeverWrittenInto) {
    FState.SetId = FSummer;
    FState.Kind = tekOther;
    WriteEntryTireLink(Repo(), FState, FEntry);
    const QString gone = FState.EventId;
    Repo().DeleteTireEvent(gone); // deleted elsewhere (another device, the event editor)
    const QString stamp = Repo().LoadTireEvent(gone)->UpdatedAt;
    // Moves the clock on, so a write into the deleted event would show up as a new UpdatedAt; at
    // an unchanged time the stamp could stay equal and hide it.
    TKXClock::Fix(QDateTime(QDate(2026, 10, 15), QTime(9, 0), QTimeZone::utc()));
    WriteEntryTireLink(Repo(), FState, FEntry);
    // The link gets a fresh event and EventId moves to it, while the deleted one stays deleted and
    // untouched.
    EXPECT_NE(FState.EventId, gone);
    EXPECT_EQ(Repo().LoadTireEvent(gone)->UpdatedAt, stamp);
    EXPECT_TRUE(Repo().LoadTireEvent(gone)->Deleted);
    ASSERT_EQ(EventsOf(FSummer).size(), 1u);
    EXPECT_EQ(EventsOf(FSummer)[0].EntryId, FEntry.Id);

    // Unassigning after the event vanished changes nothing and does not fail.
    Repo().DeleteTireEvent(FState.EventId);
    // Now both the set is cleared and the event behind EventId is deleted, so there is nothing
    // left to unlink.
    FState.SetId.clear();
    WriteEntryTireLink(Repo(), FState, FEntry);
    EXPECT_TRUE(EventsOf(FSummer).empty());

    // Never loaded (the section was not built): nothing is written.
    TKXEntryTireLink unloaded;
    // A set is chosen here, so only the missing Loaded flag can hold the write back.
    unloaded.SetId = FSummer;
    WriteEntryTireLink(Repo(), unloaded, FEntry);
    EXPECT_TRUE(EventsOf(FSummer).empty());
}

TEST_F(TireLinkTest, TheEntryEditorOffersTheSetsAndSavesTheLinkWithTheEntry) {
    // The hooks are shared by the whole program; the last line puts empty ones back so other tests
    // don't build this card.
    TireLinkHooks().BuildLink = BuildEntryTireLinkCard;
    const QString disposed = AddSet(FCar, "tt.summer", "Alt", EncodeDate(2015, 4, 1));
    AddEvent(disposed, tekDisposal, EncodeDate(2020, 4, 1));

    TKXEntryEditPage& page = Show<TKXEntryEditPage>(ffDesktop, 1100, FEntry.Id);
    EXPECT_TRUE(VisibleTexts().contains("Reifensatz zuordnen"));
    std::vector<TKXChoiceField*> choices;
    // Keeps the two fields of the tyre card in the order they appear: the set first, then the
    // event.
    for (TKXChoiceField* field : Visible<TKXChoiceField>())
        if (field->Caption() == "Reifensatz" || field->Caption() == "Ereignis")
            choices.push_back(field);
    ASSERT_EQ(choices.size(), 2u);
    std::vector<QString> keys;
    for (const TKXChoiceItem& item : choices[0]->PickerItems())
        keys.push_back(item.Key);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), disposed), 0); // a disposed set is not offered
    EXPECT_EQ(std::count(keys.begin(), keys.end(), FSummer), 1);
    // The entry has no event yet, so this is the preselected kind.
    EXPECT_EQ(choices[1]->Key(), "5");

    // Plays the user: the click opens the picker, the fixture's shell keeps its callback, and
    // calling that with a key makes the choice. A failed assertion leaves only this lambda, not
    // the test.
    const auto pick = [&](TKXChoiceField* field, const QString& key) {
        field->Button()->Click();
        ASSERT_TRUE(FShell.PickerResult);
        FShell.PickerResult(key);
    };
    pick(choices[0], FSummer);
    // Key "0" is the mount kind, as the saved event shows below.
    pick(choices[1], "0");
    page.SaveClick();
    ProcessQueued();
    EXPECT_EQ(FShell.Toasts.last(), "Gespeichert");
    EXPECT_TRUE(Repo().LoadTireSet(FSummer)->Active);
    // Looked up through the entry's id, which proves that the page saved entry and link together.
    ASSERT_TRUE(TireEventOfEntry(Repo(), FEntry.Id));
    EXPECT_EQ(TireEventOfEntry(Repo(), FEntry.Id)->Kind, tekMount);
    TireLinkHooks() = TKXTireLinkHooks();
}

} // namespace kx::test
