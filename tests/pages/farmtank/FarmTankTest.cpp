/*
 * Checks the rules, pages and editors for farm tanks and their movements. The FarmTankRules tests
 * call free functions directly with hand-made values. The FarmTankPageTest tests store tanks and
 * movements through Repo(), show a page and compare the widgets and texts the user would see, or
 * drive an editor and then read the repository back. Data must be stored before the page is shown,
 * and the page is shown again after a change. Expected texts are German, so they depend on the
 * active language as well as on the fixed date KToday.
 */
#include "pages/farmtank/FarmTank.h"

#include "reports/Reports.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "tests/pages/PageTestSupport.h"
#include "ui/kit/Button.h"
#include "ui/kit/Chips.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Pressable.h"

#include <gtest/gtest.h>

namespace kx::test {

namespace {

// Movement dates are offsets from this day, and expected texts such as "Bestand am 14.10.2026"
// contain it, so changing it means changing those texts too.
const TDate KToday = EncodeDate(2026, 10, 14); // the fixture's clock
// This is the typographic minus U+2212. An ASCII hyphen in an expected value would not compare
// equal.
const QString KMinus = QString(QChar(0x2212));

// The refund is passed in and not calculated from litres and rate, so callers must keep the three
// consistent, as in 1000 l × 0.2148 = 214.80.
TKXAgriDieselPeriod Period(TDate from, TDate to, double liters, double rate, double refund) {
    TKXAgriDieselPeriod period;
    period.DateFrom = from;
    period.DateTo = to;
    period.Liters = liters;
    period.RateExact = rate;
    period.Refund = CurrencyFromDouble(2, refund);
    return period;
}

} // namespace

TEST(FarmTankRules, RateAndLitreTexts) {
    // These tests have no page fixture to lean on, so the test sets the language itself; German
    // gives the decimal comma and the thousands dot.
    SetLanguage(QStringLiteral("de"));
    // The cases pin two to five decimals: 0.2 is padded to "0,20", while 0.214861 is rounded to
    // "0,21486".
    const std::pair<double, const char*> rates[] = {
        {0.2148, "0,2148"}, {0.21, "0,21"}, {0.214861, "0,21486"}, {0.2, "0,20"}, {0.12888, "0,12888"}};
    for (const auto& [rate, text] : rates)
        EXPECT_EQ(RateText(rate), QString::fromLatin1(text)) << rate;
    EXPECT_EQ(LitreText(1200), QStringLiteral("1.200 l"));
    EXPECT_EQ(LitreText(1200.5), QStringLiteral("1.200,5 l"));
    TKXFarmMove move;
    // The quantity stays positive for all three kinds. The sign in front of the text comes from
    // the kind alone, and "=" marks a stocktake because it sets the stock and does not change it.
    move.Quantity = 50;
    move.Kind = fmWithdrawal;
    EXPECT_EQ(FarmMoveValueText(move), KMinus + QStringLiteral("50 l"));
    move.Kind = fmInventory;
    EXPECT_EQ(FarmMoveValueText(move), QStringLiteral("= 50 l"));
    move.Kind = fmPurchase;
    EXPECT_EQ(FarmMoveValueText(move), QStringLiteral("+50 l"));
}

// An unknown key such as "refill" gives a purchase and no error. The last check fixes the format
// new:kind:tank, which the editor tests pass as a page parameter to preset both values.
TEST(FarmTankRules, KindKeysIgnoreCaseAndDefaultToPurchase) {
    EXPECT_EQ(FarmMoveKindOfKey(QStringLiteral("Inventory")), fmInventory);
    EXPECT_EQ(FarmMoveKindOfKey(QStringLiteral("withdrawal")), fmWithdrawal);
    EXPECT_EQ(FarmMoveKindOfKey(QStringLiteral("refill")), fmPurchase);
    EXPECT_EQ(FarmMoveKindKey(fmInventory), QStringLiteral("inventory"));
    EXPECT_EQ(NewFarmMoveParam(fmWithdrawal, QStringLiteral("t1")), QStringLiteral("new:withdrawal:t1"));
}

// With a capacity of 100, litres and percent are the same number. The rows sit close to the
// limits: exactly 20 % is no longer low, and 0.4 above capacity is still tolerated while 0.6 is
// not. The badge stays at "100 %" even when the tank is over.
TEST(FarmTankRules, FillLevelAtCapacityHundred) {
    SetLanguage(QStringLiteral("de"));
    struct Row {
        const char* Name;
        double Stock;
        double Capacity;
        QString Badge;
        bool Low;
        bool Over;
    };
    const Row rows[] = {
        {"low", 10, 100, "niedrig", true, false},
        {"twenty percent", 20, 100, "20 %", false, false},
        {"over by 0.6", 100.6, 100, "100 %", false, true},
        {"over by 0.4 is within", 100.4, 100, "100 %", false, false},
        {"no capacity", 50, 0, "", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXFillView view = FillViewOf(row.Stock, row.Capacity);
        EXPECT_EQ(view.Badge, row.Badge);
        EXPECT_EQ(view.Low, row.Low);
        EXPECT_EQ(view.Over, row.Over);
        // A negative ratio stands for an unknown capacity, which keeps it apart from 0, an empty
        // tank.
        EXPECT_EQ(view.Ratio < 0, row.Capacity == 0);
    }
    EXPECT_EQ(FillViewOf(10, 100).Status, dsSoon);
    // The arguments are ratio, full width and minimum width. A ratio of 0.01 would give 2 of 200
    // and is raised to 14, 1.3 would give 260 and is cut to 200, but 0 draws nothing at all.
    EXPECT_EQ(TKXFillBar::FillWidth(0, 200, 14), 0);
    EXPECT_EQ(TKXFillBar::FillWidth(0.01, 200, 14), 14); // never thinner than round
    EXPECT_EQ(TKXFillBar::FillWidth(0.5, 200, 14), 100);
    EXPECT_EQ(TKXFillBar::FillWidth(1.3, 200, 14), 200);
}

// The same report is changed step by step, so the order of the checks matters. It shows the
// precedence in the note: below the minimum wins over everything, then come the terms of several
// periods, then the year's total.
TEST(FarmTankRules, RefundNoteAndPeriodLines) {
    SetLanguage(QStringLiteral("de"));
    TKXAgriDieselReport report;
    EXPECT_EQ(AgriRefundNote(report), QString());
    report.TotalLiters = 2000;
    // The average over both periods: (214.80 + 128.88) / 2000 = 0.17184.
    report.RateExact = 0.17184;
    report.Periods = {Period(EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 29), 1000, 0.2148, 214.80),
                      Period(EncodeDate(2024, 3, 1), EncodeDate(2024, 12, 31), 1000, 0.12888, 128.88)};
    EXPECT_EQ(AgriRefundNote(report), QStringLiteral("1.000 l × 0,2148 €/l + 1.000 l × 0,12888 €/l"));
    const std::vector<QString> lines = AgriPeriodLines(report);
    // This has to stop the test on a wrong size, because the next check indexes into the vector.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], QStringLiteral("01.01.2024–29.02.2024: 1.000 l × 0,2148 €/l = ") +
                            FormatMoney(CurrencyFromDouble(2, 214.80), QStringLiteral("EUR")));

    report.Periods[1].Liters = 0; // a period without litres adds no term
    EXPECT_EQ(AgriRefundNote(report), QStringLiteral("1.000 l × 0,2148 €/l"));
    // With one period left there are no period lines, and the note uses TotalLiters and RateExact.
    // It therefore says 2.000 l although the remaining period holds 1,000.
    report.Periods.resize(1);
    EXPECT_TRUE(AgriPeriodLines(report).empty());
    EXPECT_EQ(AgriRefundNote(report), QStringLiteral("2.000 l × 0,17184 €/l")); // the year's total
    report.BelowMinimum = true;
    EXPECT_EQ(AgriRefundNote(report), QStringLiteral("unter 50 € – keine Auszahlung"));
}

// Adds short helpers for storing tanks and movements, opening the overview page, and finding
// fields and list values. The repository, the shell that records toasts, questions and calls, and
// the widget search come from PageTest.
class FarmTankPageTest : public PageTest {
protected:
    // The id is read after the save because nothing here sets it; callers use it to link movements
    // to the tank.
    QString Tank(const QString& name, double capacity) {
        TKXFarmTank tank;
        tank.Name = name;
        tank.EnergyId = QStringLiteral("energy.diesel");
        tank.Capacity = capacity;
        tank.Location = QStringLiteral("Halle");
        Repo().Save(tank);
        return tank.Id;
    }

    // Returns the saved record with its id, so a test can change a field and save it again as the
    // same movement. An empty vehicleId means no vehicle is linked.
    TKXFarmMove Move(const QString& tankId, TDate date, TKXFarmMoveKind kind, double quantity,
                     const QString& vehicleId = {}) {
        TKXFarmMove move;
        move.FarmTankId = tankId;
        move.Date = date;
        move.Kind = kind;
        move.Quantity = quantity;
        move.VehicleId = vehicleId;
        Repo().Save(move);
        return move;
    }

    // Shows the page anew on each call, so a second call picks up data or settings changed since
    // the first.
    TKXFarmTankPage& Page(TKXFormFactor factor = ffDesktop) {
        return Show<TKXFarmTankPage>(factor, factor == ffMobile ? 400 : 1200);
    }

    template <class T>
    T* Field(const QString& caption) {
        for (T* field : Visible<T>())
            if (field->Caption() == caption)
                return field;
        return nullptr;
    }

    // Keeps the order in which Visible returns the rows, which the sorting test relies on.
    QStringList RowValues() {
        QStringList values;
        for (TKXListRow* row : Visible<TKXListRow>())
            values << row->ValueLabel()->Text();
        return values;
    }

    // Expects the save button to be the last action, so the page must have actions. Queued work
    // has to run before a test looks at errors, toasts or stored data.
    void Save() {
        FPage->Actions().back()->Click();
        ProcessQueued();
    }
};

TEST_F(FarmTankPageTest, WithoutTankTheEmptyStateAndTheAgriSection) {
    Page();
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Noch kein Hoftank")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Agrardiesel")));
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Keine Entnahmen oder Tankungen berechtigter Maschinen in 2026.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Bestand am 14.10.2026")));

    // For Austria the evaluation is replaced by a hint, so no key figure may be left on the page.
    TKXApp::Current().SetCountry(cAT);
    Page();
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral(
        "Die Agrardiesel-Auswertung gibt es nur für Deutschland (Land in den Einstellungen).")));
    EXPECT_TRUE(Visible<TKXKpi>().empty());
}

TEST_F(FarmTankPageTest, LowLevelAndUnknownCapacity) {
    const QString low = Tank(QStringLiteral("Nord"), 100);
    // 10 of 100 l is 10 %, below the 20 % limit, so the badge, the advice and the warning colour
    // should all appear.
    Move(low, KToday - 5, fmInventory, 10);
    Page();
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("niedrig")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Füllstand unter 20 % – Zukauf einplanen.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("von 100 l")));
    ASSERT_EQ(Visible<TKXFillBar>().size(), 1u);
    EXPECT_EQ(Visible<TKXFillBar>().front()->Color(), TKXTheme::Action);

    TKXFarmTank tank = *Repo().LoadFarmTank(low);
    // A capacity of 0 means "not entered". The page then has no basis for a level and shows
    // neither the bar nor the "von … l" text.
    tank.Capacity = 0;
    Repo().Save(tank);
    Page();
    texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Kapazität nicht hinterlegt – Füllstand unbekannt.")));
    // contains() on a list compares whole entries. Joining the texts first turns this into a
    // substring search, so "von " is found in any of them.
    EXPECT_FALSE(texts.join('|').contains(QStringLiteral("von ")));
    EXPECT_TRUE(Visible<TKXFillBar>().empty());
}

TEST_F(FarmTankPageTest, MovementsNewestFirstSixAtATime) {
    const QString tank = Tank(QStringLiteral("Süd"), 5000);
    // The stocktake and the withdrawal share a day. The stocktake counts first, so in a list with
    // the newest on top the withdrawal is the sixth row and the stocktake the seventh, just beyond
    // the first six.
    Move(tank, KToday - 10, fmInventory, 1000);
    Move(tank, KToday - 10, fmWithdrawal, 50);
    for (int i = 0; i < 5; ++i)
        Move(tank, KToday - 9 + i, fmPurchase, 100 + i);
    TKXFarmTankPage& page = Page();
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("1.460 l"))); // 1,000 - 50 + 510
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Alle 7 anzeigen")));
    QStringList values = RowValues();
    ASSERT_EQ(values.size(), 6);
    EXPECT_EQ(values.front(), QStringLiteral("+104 l"));
    EXPECT_EQ(values.back(), KMinus + QStringLiteral("50 l"));

    // The expansion is asked for by tank id; the page needs the queued work to run before the
    // seventh row can be read.
    page.ToggleShowAll(tank);
    ProcessQueued();
    values = RowValues();
    ASSERT_EQ(values.size(), 7);
    EXPECT_EQ(values.back(), QStringLiteral("= 1.000 l"));
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Weniger")));
}

TEST_F(FarmTankPageTest, StocktakeAndWithdrawalOnOneDayAndTwoTankHeadings) {
    const QString north = Tank(QStringLiteral("Nord"), 2000);
    const QString south = Tank(QStringLiteral("Süd"), 0);
    // The withdrawal is saved before the stocktake of the same day on purpose. The result is still
    // 1000 - 50 = 950, so the order of saving has no influence; counting the stocktake last would
    // give 1,000.
    Move(north, KToday - 1, fmWithdrawal, 50);
    Move(north, KToday - 1, fmInventory, 1000);
    Page();
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("950 l")));
    // With two tanks the headings carry the tank's name, and the tank without movements gets its
    // own hint.
    EXPECT_TRUE(texts.contains(QStringLiteral("Bewegungen · Nord")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Bewegungen · Süd")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Noch keine Bewegungen – erfasse den ersten Zukauf oder eine Inventur.")));
    (void)south;
}

TEST_F(FarmTankPageTest, TwoRatePeriodsOfAYear) {
    TTestVehicle spec;
    spec.Name = QStringLiteral("Fendt");
    spec.Type = QStringLiteral("vt.tractor");
    // The litres count towards the refund because the withdrawals name this vehicle and it is
    // marked for agricultural diesel.
    spec.AgriDiesel = true;
    const QString tractor = SaveVehicle(spec);
    const QString tank = Tank(QStringLiteral("Hof"), 5000);
    Move(tank, EncodeDate(2024, 1, 2), fmPurchase, 3000);
    // One withdrawal on each side of 1 March 2024, where the rate changes: 1000 × 0.2148 = 214.80
    // and 1000 × 0.12888 = 128.88, together 343.68. The purchase supplies the stock and adds
    // nothing to the refund.
    Move(tank, EncodeDate(2024, 1, 15), fmWithdrawal, 1000, tractor);
    Move(tank, EncodeDate(2024, 4, 15), fmWithdrawal, 1000, tractor);
    TKXFarmTankPage& page = Page();
    page.YearChange(2024);
    ProcessQueued();
    EXPECT_EQ(page.Year(), 2024);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Verbrauchsjahr 2024 · § 57 EnergieStG")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Liter je Maschine")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Fendt")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Bestand 31.12.2024")));
    EXPECT_TRUE(texts.contains(QStringLiteral("01.01.2024–29.02.2024: 1.000 l × 0,2148 €/l = ") +
                               FormatMoney(CurrencyFromDouble(2, 214.80), QStringLiteral("EUR"))));
    QStringList captions;
    // Caption, value and sub-line are joined into one string so that a single comparison ties them
    // to the same figure. The average rate has no sub-line, hence the text ending in "|".
    for (TKXKpi* kpi : Visible<TKXKpi>())
        captions << kpi->Caption() + "=" + kpi->Value() + "|" + kpi->Sub();
    EXPECT_TRUE(captions.contains(QStringLiteral("Satz je Liter (Ø)=0,17184|")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Voraussichtliche Vergütung=") +
                                  FormatMoney(CurrencyFromDouble(2, 343.68), QStringLiteral("EUR")) +
                                  QStringLiteral("|1.000 l × 0,2148 €/l + 1.000 l × 0,12888 €/l")));
}

// At 0.2148 €/l, 232.73 l gives 49.9904, so 49.99, and 232.77 l gives 49.9990, so 50.00. The limit
// is therefore applied to the amount rounded to cents; the unrounded second amount would still be
// below 50.
TEST_F(FarmTankPageTest, BelowTheMinimumShowsTheBadgeButExactlyFiftyDoesNot) {
    TTestVehicle spec;
    spec.Type = QStringLiteral("vt.tractor");
    spec.AgriDiesel = true;
    const QString tractor = SaveVehicle(spec);
    const QString tank = Tank(QStringLiteral("Hof"), 5000);
    const QString badge = QStringLiteral("Unter dem Mindestbetrag von ") +
                          FormatMoney(CurrencyFromDouble(2, 50), QStringLiteral("EUR"));
    TKXFarmMove move = Move(tank, EncodeDate(2026, 6, 1), fmWithdrawal, 232.73, tractor); // 49.99
    Page();
    EXPECT_TRUE(VisibleTexts().contains(badge));
    move.Quantity = 232.77; // 50.00
    Repo().Save(move);
    Page();
    EXPECT_FALSE(VisibleTexts().contains(badge));
}

TEST_F(FarmTankPageTest, TankEditorLoadsValidatesSavesAndDeletes) {
    const QString gone = Tank(QStringLiteral("Alt"), 100);
    Repo().DeleteFarmTank(gone);
    // The id of a deleted tank opens the editor as if for a new one, with diesel preset.
    TKXFarmTankEditPage& fresh = Show<TKXFarmTankEditPage>(ffDesktop, 900, gone);
    EXPECT_TRUE(fresh.IsNew());
    EXPECT_EQ(fresh.Title(), QStringLiteral("Hoftank anlegen"));
    EXPECT_EQ(fresh.Tank().EnergyId, QStringLiteral("energy.diesel"));

    // A name of spaces counts as empty. Both fields are wrong at once, so the test also shows that
    // one error does not hide the other.
    Type(Field<TKXTextField>(QStringLiteral("Name")), QStringLiteral("   "));
    Type(Field<TKXNumberField>(QStringLiteral("Kapazität")), QStringLiteral("-5"));
    Save();
    EXPECT_EQ(Field<TKXTextField>(QStringLiteral("Name"))->Error(),
              QStringLiteral("Bitte einen Namen eingeben."));
    EXPECT_EQ(Field<TKXNumberField>(QStringLiteral("Kapazität"))->Error(),
              QStringLiteral("Bitte eine gültige Zahl eingeben."));
    // The deleted tank is not listed either, so an empty list proves that the refused save stored
    // nothing.
    EXPECT_TRUE(Repo().FarmTanks().empty());

    // The name is trimmed on saving, and an empty capacity is accepted and stored as 0, unlike the
    // negative one before.
    Type(Field<TKXTextField>(QStringLiteral("Name")), QStringLiteral(" Süd "));
    Type(Field<TKXNumberField>(QStringLiteral("Kapazität")), QString());
    Save();
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Gespeichert"));
    ASSERT_EQ(Repo().FarmTanks().size(), 1u);
    const TKXFarmTank saved = Repo().FarmTanks().front();
    EXPECT_EQ(saved.Name, QStringLiteral("Süd"));
    EXPECT_EQ(saved.Capacity, 0);

    for (int i = 0; i < 3; ++i)
        Move(saved.Id, KToday - i, fmPurchase, 10);
    Show<TKXFarmTankEditPage>(ffDesktop, 900, saved.Id);
    EXPECT_EQ(FPage->Title(), QStringLiteral("Hoftank bearbeiten"));
    // On an existing tank the first action is the delete button, which asks before it deletes.
    FPage->Actions().front()->Click();
    ProcessQueued();
    EXPECT_EQ(FShell.Questions.last(),
              QStringLiteral("Hoftank „Süd“ löschen? Seine Bewegungen werden mit gelöscht."));
    // The tank is still loadable and merely marked as deleted, whereas its three movements are
    // gone from the list.
    EXPECT_TRUE(Repo().LoadFarmTank(saved.Id)->Deleted);
    EXPECT_TRUE(Repo().FarmMoves(saved.Id, KNoDate, KNoDate).empty());
}

TEST_F(FarmTankPageTest, MovementEditorPresetsAndValidation) {
    const QString north = Tank(QStringLiteral("Nord"), 0);
    const QString anton = Tank(QStringLiteral("Anton"), 0);
    TKXFarmMoveEditPage& stocktake =
        Show<TKXFarmMoveEditPage>(ffDesktop, 900, NewFarmMoveParam(fmInventory, north));
    EXPECT_EQ(stocktake.Title(), QStringLiteral("Inventur erfassen"));
    EXPECT_EQ(stocktake.Move().FarmTankId, north);
    EXPECT_EQ(stocktake.Move().Date, KToday);
    ASSERT_NE(Field<TKXNumberField>(QStringLiteral("Bestand laut Messung")), nullptr);
    Type(Field<TKXNumberField>(QStringLiteral("Bestand laut Messung")), QStringLiteral("0"));
    Save();
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Gespeichert")); // a stocktake of 0 is a measurement

    // A bare "new" carries neither kind nor tank. The editor falls back to a purchase and to the
    // first tank by name, which is Anton although Nord was stored earlier.
    TKXFarmMoveEditPage& purchase = Show<TKXFarmMoveEditPage>(ffDesktop, 900, QStringLiteral("new"));
    EXPECT_EQ(purchase.Title(), QStringLiteral("Zukauf erfassen"));
    EXPECT_EQ(purchase.Move().FarmTankId, anton); // the first tank by name
    // Zero is refused here but accepted for the stocktake above, since buying nothing is no
    // movement while an empty tank can be measured.
    Type(Field<TKXNumberField>(QStringLiteral("Menge")), QStringLiteral("0"));
    Type(Field<TKXMoneyField>(QStringLiteral("Preis je Liter")), QStringLiteral("abc"));
    Save();
    EXPECT_EQ(Field<TKXNumberField>(QStringLiteral("Menge"))->Error(),
              QStringLiteral("Bitte eine Menge größer 0 eingeben."));
    EXPECT_EQ(Field<TKXMoneyField>(QStringLiteral("Preis je Liter"))->Error(),
              QStringLiteral("Bitte einen gültigen Preis eingeben."));

    // The sum follows the typing without a save: 1000 × 1.234 = 1234.00. Without a price it is
    // blank and not zero.
    Type(Field<TKXNumberField>(QStringLiteral("Menge")), QStringLiteral("1000"));
    Type(Field<TKXMoneyField>(QStringLiteral("Preis je Liter")), QStringLiteral("1,234"));
    EXPECT_EQ(purchase.Sum()->Text(),
              QStringLiteral("Summe: ") + FormatMoney(CurrencyFromDouble(2, 1234), QStringLiteral("EUR")));
    Type(Field<TKXMoneyField>(QStringLiteral("Preis je Liter")), QString());
    EXPECT_EQ(purchase.Sum()->Text(), QString());
}

TEST_F(FarmTankPageTest, SwitchingTheKindClearsTheOtherKindsFieldsOnSave) {
    const QString tank = Tank(QStringLiteral("Nord"), 0);
    TKXFarmMove move = Move(tank, KToday, fmPurchase, 500);
    // Price and delivery note belong to a purchase. They are stored first so that the switch to a
    // withdrawal has something to clear.
    move.Price = CurrencyFromDouble(3, 1.2);
    move.DeliveryNote = QStringLiteral("LS-1");
    Repo().Save(move);
    TKXFarmMoveEditPage& page = Show<TKXFarmMoveEditPage>(ffDesktop, 900, move.Id);
    EXPECT_EQ(page.Title(), QStringLiteral("Zukauf"));
    // Chips are found by the kind's key, not by their translated text. The form changes its fields
    // in queued work, so the next checks need ProcessQueued first.
    Visible<TKXSegmented>().front()->Chip(QStringLiteral("withdrawal"))->Click();
    ProcessQueued();
    ASSERT_NE(Field<TKXChoiceField>(QStringLiteral("Fahrzeug / Maschine")), nullptr);
    EXPECT_EQ(Field<TKXMoneyField>(QStringLiteral("Preis je Liter")), nullptr);
    Save();
    const TKXFarmMove stored = *Repo().LoadFarmMove(move.Id);
    EXPECT_EQ(stored.Kind, fmWithdrawal);
    EXPECT_EQ(stored.Price, Currency());
    EXPECT_EQ(stored.DeliveryNote, QString());

    // The opposite direction: a withdrawal with a vehicle becomes a purchase, and the vehicle link
    // must not stay behind in the stored record.
    TKXFarmMove withdrawal =
        Move(tank, KToday, fmWithdrawal, 20, AddVehicle(QStringLiteral("vt.tractor"), ckHours, {}));
    Show<TKXFarmMoveEditPage>(ffDesktop, 900, withdrawal.Id);
    Visible<TKXSegmented>().front()->Chip(QStringLiteral("purchase"))->Click();
    ProcessQueued();
    Save();
    EXPECT_EQ(Repo().LoadFarmMove(withdrawal.Id)->VehicleId, QString());
}

TEST_F(FarmTankPageTest, AFuelEntrysWithdrawalIsReadOnlyAndADeletedMovementIsMissing) {
    const QString tank = Tank(QStringLiteral("Nord"), 0);
    const QString car = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    TKXEntry entry;
    entry.Kind = ekCost;
    entry.Date = KToday;
    entry = AddEntry(entry);
    TKXFarmMove booked = Move(tank, KToday, fmWithdrawal, 40, car);
    // The link to an entry is what makes the movement read-only. The editor then offers no
    // actions, just one button that leads to the entry.
    booked.EntryId = entry.Id;
    Repo().Save(booked);
    Show<TKXFarmMoveEditPage>(ffDesktop, 900, booked.Id);
    EXPECT_TRUE(FPage->Actions().empty());
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Aus Tankeintrag – dort bearbeiten")));
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Nord")));
    const std::vector<TKXButton*> buttons = Visible<TKXButton>();
    ASSERT_EQ(buttons.size(), 1u);
    buttons.front()->Click();
    EXPECT_EQ(FShell.Calls.last(), QStringLiteral("push entry_edit ") + entry.Id);

    // Date and quantity differ from the defaults, so finding today and 0 in the editor proves that
    // nothing of the deleted movement was loaded.
    TKXFarmMove gone = Move(tank, KToday - 3, fmPurchase, 70);
    Repo().DeleteFarmMove(gone.Id);
    TKXFarmMoveEditPage& page = Show<TKXFarmMoveEditPage>(ffDesktop, 900, gone.Id);
    EXPECT_TRUE(page.IsNew());
    EXPECT_EQ(page.Move().Date, KToday);
    EXPECT_EQ(page.Move().Quantity, 0);
}

TEST_F(FarmTankPageTest, ScreenshotsInBothLayoutsAndLanguages) {
    TTestVehicle spec;
    spec.Name = QStringLiteral("Fendt 724");
    spec.Type = QStringLiteral("vt.tractor");
    spec.AgriDiesel = true;
    const QString tractor = SaveVehicle(spec);
    const QString north = Tank(QStringLiteral("Hoftank Nord"), 6000);
    const QString south = Tank(QStringLiteral("Hoftank Süd"), 2000);
    Move(north, EncodeDate(2026, 1, 5), fmInventory, 2500);
    TKXFarmMove purchase = Move(north, EncodeDate(2026, 3, 2), fmPurchase, 3000);
    purchase.Price = CurrencyFromDouble(3, 1.129);
    purchase.DeliveryNote = QStringLiteral("LS-2026-0412");
    Repo().Save(purchase);
    // Six withdrawals from April to September, 180 to 280 l, add up to 1,380 l and leave 2500 +
    // 3000 - 1380 = 4,120 l. The southern tank holds 300 of 2,000 l, or 15 %, so the pictures also
    // show a low level.
    for (int i = 0; i < 6; ++i)
        Move(north, EncodeDate(2026, 4 + i, 10), fmWithdrawal, 180 + 20 * i, tractor);
    Move(south, EncodeDate(2026, 9, 1), fmInventory, 300);
    for (const char* lang : {"de", "en"}) {
        // Must come before the pages are shown, as their texts are made in the language then
        // active.
        SetLanguage(QString::fromLatin1(lang));
        const QString suffix = QStringLiteral("-%1").arg(QLatin1String(lang));
        Page();
        Screenshot(QStringLiteral("farmtank-desktop") + suffix);
        Page(ffMobile);
        Screenshot(QStringLiteral("farmtank-phone") + suffix);
        Show<TKXFarmTankEditPage>(ffDesktop, 900, north);
        Screenshot(QStringLiteral("farmtank-edit-desktop") + suffix);
        Show<TKXFarmTankEditPage>(ffMobile, 400, north);
        Screenshot(QStringLiteral("farmtank-edit-phone") + suffix);
        Show<TKXFarmMoveEditPage>(ffDesktop, 900, purchase.Id);
        Screenshot(QStringLiteral("farmtank-move-desktop") + suffix);
        Show<TKXFarmMoveEditPage>(ffMobile, 400, purchase.Id);
        Screenshot(QStringLiteral("farmtank-move-phone") + suffix);
    }
    // The loop ends in English; German is set again so that the change does not outlast this test.
    SetLanguage(QStringLiteral("de"));
    EXPECT_TRUE(FShell.Toasts.isEmpty()) << FShell.Toasts.join('\n').toStdString();
}

} // namespace kx::test

namespace kx::test {

TEST_F(FarmTankPageTest, TextOrNegativeInANumberFieldBlocksTheSave) {
    const QString north = Tank(QStringLiteral("Nord"), 5000);
    Move(north, KToday - 10, fmInventory, 3960);
    const auto tanks = [this] { return static_cast<int>(Repo().FarmTanks().size()); };
    const auto moves = [this, north] {
        return static_cast<int>(Repo().FarmMoves(north, KNoDate, KNoDate).size());
    };
    Show<TKXFarmTankEditPage>(ffDesktop, 900, QStringLiteral("new"));
    // The name is filled in so that a bad number is the one reason left for refusing the save.
    Type(Field<TKXTextField>(QStringLiteral("Name")), QStringLiteral("Süd"));
    ExpectBadNumbersRefused([this] { Save(); }, tanks);
    for (TKXFarmMoveKind kind : {fmPurchase, fmWithdrawal, fmInventory}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Show<TKXFarmMoveEditPage>(ffDesktop, 900, NewFarmMoveParam(kind, north));
        // A valid quantity first, so that the refusals come from the bad input being tried and not
        // from an empty form.
        Type(Visible<TKXNumberField>().front(), QStringLiteral("100"));
        ExpectBadNumbersRefused([this] { Save(); }, moves);
    }
}

TEST_F(FarmTankPageTest, AWithdrawalAboveTheStockIsAskedAndSavedOnlyOnYes) {
    const QString north = Tank(QStringLiteral("Nord"), 5000);
    Move(north, KToday - 10, fmInventory, 4000);
    const auto withdraw = [this, north](const char* litres) {
        // Cleared on each run, so the checks see what this withdrawal caused and nothing from the
        // previous one.
        FShell.Questions.clear();
        FShell.Calls.clear();
        Show<TKXFarmMoveEditPage>(ffDesktop, 900, NewFarmMoveParam(fmWithdrawal, north));
        Type(Field<TKXNumberField>(QStringLiteral("Menge")), QString::fromLatin1(litres));
        Save();
    };
    withdraw("40"); // within the stock: nothing is asked
    EXPECT_TRUE(FShell.Questions.isEmpty());
    EXPECT_EQ(Repo().FarmMoves(north, KNoDate, KNoDate).size(), 2u);
    // "No" has to come first: it leaves the stock at 4000 - 40 = 3,960 l. A saved withdrawal of
    // 99,999 l would change the stock named in the next question.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        FShell.ConfirmAnswer = yes;
        withdraw("99999");
        EXPECT_EQ(FShell.Questions,
                  QStringList({QStringLiteral("Die Entnahme von 99.999 l ist größer als der Bestand des "
                                              "Hoftanks (3.960 l). Trotzdem speichern?")}));
        EXPECT_EQ(Repo().FarmMoves(north, KNoDate, KNoDate).size(), yes ? 3u : 2u);
        EXPECT_EQ(FShell.Calls.contains(QStringLiteral("pop")), yes);
    }
}

// The editor opens on 1,000 l; another movement is saved while it is open. The save decides on the
// stock of that moment: asked after a withdrawal took the litres, not asked after a purchase added them.
TEST_F(FarmTankPageTest, TheOverdrawQuestionReadsTheStockWhenSaving) {
    const struct {
        const char* Name;
        TKXFarmMoveKind Meanwhile;
        double Litres;
        QStringList Questions;
    } rows[] = {
        {"withdrawn meanwhile",
         fmWithdrawal,
         700,
         {QStringLiteral("Die Entnahme von 1.200 l ist größer als der Bestand des Hoftanks (300 l). Trotzdem "
                         "speichern?")}},
        {"bought meanwhile", fmPurchase, 500, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // A tank for each row keeps the movements of the first case out of the stock of the
        // second.
        const QString tank = Tank(QString::fromLatin1(row.Name), 5000);
        Move(tank, KToday - 10, fmInventory, 1000);
        FShell.Questions.clear();
        FShell.ConfirmAnswer = true;
        Show<TKXFarmMoveEditPage>(ffDesktop, 900, NewFarmMoveParam(fmWithdrawal, tank));
        Type(Field<TKXNumberField>(QStringLiteral("Menge")), QStringLiteral("1200"));
        // Stored between opening and saving. The stock becomes 1000 - 700 = 300, below the 1,200 l
        // entered, or 1000 + 500 = 1,500, which covers them.
        Move(tank, KToday - 1, row.Meanwhile, row.Litres);
        Save();
        EXPECT_EQ(FShell.Questions, row.Questions);
        // Stocktake, the movement in between and the withdrawal: with "yes" as the answer it is
        // saved in both cases.
        EXPECT_EQ(Repo().FarmMoves(tank, KNoDate, KNoDate).size(), 3u);
    }
}

} // namespace kx::test
