/*
 * Checks recurring costs from the text and key rules up to the list and edit pages. The page tests
 * add a vehicle first, since series are stored under the current one, then show a page, find
 * fields by their German caption, click an action and let queued work run before reading toasts,
 * shell calls and the repository. Expected counts and dates depend on today being 14 October 2026.
 * The language outlives a single test, so tests that switch to English set German again at the
 * end.
 */
#include "pages/series/Series.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "logic/SeriesRun.h"
#include "tests/pages/PageTestSupport.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Pressable.h"

#include <gtest/gtest.h>

namespace kx::test {

namespace {

const TDate KToday = EncodeDate(2026, 10, 14); // the fixture's clock

// Gives an open-ended series without vehicle, category or end date. It is not stored; Add sets the
// vehicle and saves it.
TKXCostSeries Monthly(TDate start, double amount) {
    TKXCostSeries series;
    series.Title = QStringLiteral("Leasing");
    series.Amount = CurrencyFromDouble(2, amount);
    series.StartDate = start;
    series.IntervalCount = 1;
    series.IntervalUnit = iuMonth;
    return series;
}

} // namespace

TEST(SeriesRules, RhythmAndUnitTextsInBothLanguages) {
    // The texts are UTF-8 because of the umlauts, so they are read with fromUtf8 and not
    // fromLatin1.
    struct Row {
        int Count;
        TKXIntervalUnit Unit;
        const char* De;
        const char* En;
    };
    // A count of 0 reads like 1. Only 3 and 6 months have names of their own; 6 days stays "alle 6
    // Tage", so the unit matters as well as the count.
    const Row rows[] = {
        {1, iuDay, "täglich", "daily"},
        {0, iuWeek, "wöchentlich", "weekly"},
        {1, iuMonth, "monatlich", "monthly"},
        {1, iuYear, "jährlich", "yearly"},
        {3, iuMonth, "vierteljährlich", "quarterly"},
        {6, iuMonth, "halbjährlich", "half-yearly"},
        {2, iuWeek, "alle 2 Wochen", "every 2 weeks"},
        {3, iuYear, "alle 3 Jahre", "every 3 years"},
        {6, iuDay, "alle 6 Tage", "every 6 days"},
        {4, iuMonth, "alle 4 Monate", "every 4 months"},
    };
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        const bool english = lang[0] == 'e';
        for (const Row& row : rows)
            EXPECT_EQ(SeriesRhythmText(row.Count, row.Unit), QString::fromUtf8(english ? row.En : row.De));
        EXPECT_EQ(SeriesUnitText(iuWeek), english ? QStringLiteral("weeks") : QStringLiteral("Wochen"));
    }
    SetLanguage(QStringLiteral("de"));
    // Starts on a different unit, so that iuYear below proves the output was written.
    TKXIntervalUnit unit = iuDay;
    EXPECT_TRUE(SeriesUnitOfKey(QStringLiteral("year"), unit));
    EXPECT_EQ(unit, iuYear);
    EXPECT_FALSE(SeriesUnitOfKey(QStringLiteral("decade"), unit));
    EXPECT_EQ(SeriesUnitKey(iuWeek), QStringLiteral("week"));
}

TEST(SeriesRules, VatKeysAreInvariantAndTextsLocal) {
    // Keys use a dot and drop empty decimals in any language, as they identify a choice; only the
    // shown text follows the language.
    EXPECT_EQ(VatRateKey(19), QStringLiteral("19"));
    EXPECT_EQ(VatRateKey(8.1), QStringLiteral("8.1"));
    EXPECT_EQ(VatRateKey(0), QStringLiteral("0"));
    SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(VatRateText(19), QStringLiteral("19 %"));
    EXPECT_EQ(VatRateText(8.1), QStringLiteral("8,1 %"));
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(VatRateText(8.1), QStringLiteral("8.1%"));
    SetLanguage(QStringLiteral("de"));
}

TEST(SeriesRules, PreviewLinesAndSavedToast) {
    SetLanguage(QStringLiteral("de"));
    // Due on 14 July, August, September and October. Today counts as due, which makes 4 bookings,
    // and the yearly figure is 12 times 100.
    TKXCostSeries series = Monthly(EncodeDate(2026, 7, 14), 100);
    const QString eur = QStringLiteral("EUR");
    QStringList lines = SeriesPreviewText(series, eur, KToday).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("monatlich · ") + FormatMoney(CurrencyFromDouble(2, 1200), eur) +
                            QStringLiteral(" pro Jahr"));
    // The next due date is the first one not before today, so the overdue July date is not named
    // here.
    EXPECT_EQ(lines[1], QStringLiteral("Nächste Fälligkeit: 14.10.2026"));
    EXPECT_EQ(lines[2], QStringLiteral("Beim Speichern werden 4 Termine bis heute gebucht (ab 14.07.2026)."));

    // One due date, today itself, switches the sentence to the singular.
    series.StartDate = KToday;
    EXPECT_EQ(SeriesPreviewText(series, eur, KToday).split('\n').last(),
              QStringLiteral("Beim Speichern wird 1 Termin bis heute gebucht (14.10.2026)."));
    // With the first due date tomorrow nothing is booked on saving, and the third line is left
    // out.
    series.StartDate = KToday + 1;
    EXPECT_EQ(SeriesPreviewText(series, eur, KToday).split('\n').size(), 2);

    // January, February and March are already generated. The next date would be 1 April, past the
    // end on 1 March.
    series.StartDate = EncodeDate(2026, 1, 1);
    series.EndDate = EncodeDate(2026, 3, 1);
    series.LastGenerated = EncodeDate(2026, 3, 1);
    EXPECT_EQ(SeriesPreviewText(series, eur, KToday).split('\n').at(1),
              QStringLiteral("Keine weiteren Termine (Ende erreicht)."));
    // An interval of 0 replaces the whole preview with one hint, although SeriesRhythmText alone
    // accepts 0.
    series.IntervalCount = 0;
    EXPECT_EQ(SeriesPreviewText(series, eur, KToday), QStringLiteral("Bitte Intervall und Start angeben."));

    EXPECT_EQ(SeriesSavedText(0), QStringLiteral("Gespeichert"));
    EXPECT_EQ(SeriesSavedText(1), QStringLiteral("Gespeichert – 1 Eintrag gebucht"));
    EXPECT_EQ(SeriesSavedText(4), QStringLiteral("Gespeichert – 4 Einträge gebucht"));
}

// The helpers work on the current vehicle, so a test adds one before it stores or reads series.
class SeriesPageTest : public PageTest {
protected:
    // Works on its own copy and returns it after saving, so callers go on with the returned series
    // and its Id, not with the one they passed in.
    TKXCostSeries Add(TKXCostSeries series) {
        series.VehicleId = TKXApp::Current().CurrentVehicleId();
        Repo().Save(series);
        return series;
    }

    // Searches only visible fields of type T and returns the first match, or nullptr. Captions are
    // compared as shown, so the German ones used here need the language to be German.
    template <class T>
    T* Field(const QString& caption) {
        for (T* field : Visible<T>())
            if (field->Caption() == caption)
                return field;
        return nullptr;
    }

    // The parameter is "new" for an empty form or the Id of a stored series.
    TKXSeriesEditPage& Edit(const QString& param) { return Show<TKXSeriesEditPage>(ffDesktop, 900, param); }

    // Save is the last of the page's actions; the delete tests use the first one. Queued work has
    // to run before a test looks at the outcome.
    void Save() {
        FPage->Actions().back()->Click();
        ProcessQueued();
    }

    // Reads the vehicle's entries without date limits and keeps those that carry the series Id.
    // This counts real logbook entries, independently of what a toast claims.
    std::vector<TKXEntry> Booked(const QString& seriesId) {
        std::vector<TKXEntry> booked;
        for (const TKXEntry& entry :
             Repo().Entries(TKXApp::Current().CurrentVehicleId(), KNoDate, KNoDate, TKXEntryKinds()))
            if (entry.SeriesId == seriesId)
                booked.push_back(entry);
        return booked;
    }
};

TEST_F(SeriesPageTest, EmptyStatesAndTheDeadlinesSummary) {
    // Three stages: no vehicle, then a vehicle without series, each with its own empty text. The
    // summary stays empty in both, as there is nothing to sum up.
    Show<TKXSeriesPage>(ffDesktop, 1000);
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Noch kein Fahrzeug")));
    EXPECT_EQ(SeriesSummaryText(QString()), QString());
    const QString car = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    Show<TKXSeriesPage>(ffDesktop, 1000);
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("Noch keine wiederkehrenden Kosten")));
    EXPECT_EQ(SeriesSummaryText(car), QString());
}

TEST_F(SeriesPageTest, ActiveAndEndedSectionsWithTheYearlyTotalOfActiveOnes) {
    const QString car = AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    Add(Monthly(EncodeDate(2026, 1, 5), 100));
    TKXCostSeries ended = Monthly(EncodeDate(2025, 1, 5), 50);
    ended.Title = QStringLiteral("Alter Stellplatz");
    // The end lies before today, which moves the series to the ended section. Its 12 times 50 must
    // not enter the yearly total, so 1200 is expected and not 1800.
    ended.EndDate = EncodeDate(2026, 3, 31);
    Add(ended);
    const QString eur = QStringLiteral("EUR");
    Show<TKXSeriesPage>(ffDesktop, 1000);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Aktiv (1)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Beendet (1)")));
    // Monthly sets no category, hence "Ohne Kostenart" at the start of the line.
    EXPECT_TRUE(texts.contains(QStringLiteral("Ohne Kostenart · monatlich · endete am 31.03.2026")));
    EXPECT_EQ(KpiTexts(),
              (QStringList{"Pro Jahr=" + FormatMoneyWhole(CurrencyFromDouble(2, 1200), eur),
                           "Aktive Serien=1", "Pro Monat=" + FormatMoney(CurrencyFromDouble(2, 100), eur)}));
    EXPECT_EQ(SeriesSummaryText(car), QStringLiteral("1 aktiv · ") +
                                          FormatMoney(CurrencyFromDouble(2, 1200), eur) +
                                          QStringLiteral(" pro Jahr"));

    Show<TKXSeriesPage>(ffMobile, 400);
    EXPECT_EQ(KpiTexts().size(), 2); // no monthly figure on the phone
    // The list is searched for a whole text, so on the phone the rhythm has to stand alone,
    // without category or end date beside it.
    EXPECT_TRUE(VisibleTexts().contains(QStringLiteral("monatlich")));
}

TEST_F(SeriesPageTest, SavingBooksEveryDueDateUpToToday) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    TKXSeriesEditPage& page = Edit(QStringLiteral("new"));
    EXPECT_EQ(page.Title(), QStringLiteral("Neue Serie"));
    // A new series starts today, repeats monthly and has 19 percent VAT; the other tests rely on
    // these defaults where they leave the fields alone.
    EXPECT_EQ(page.Series().StartDate, KToday);
    EXPECT_EQ(page.Series().IntervalUnit, iuMonth);
    EXPECT_EQ(page.Series().VatRate, 19);
    Type(Field<TKXTextField>(QStringLiteral("Titel")), QStringLiteral("Leasing"));
    Type(Field<TKXMoneyField>(QStringLiteral("Betrag (brutto)")), QStringLiteral("250"));
    TKXDateField* start = Field<TKXDateField>(QStringLiteral("Erste Fälligkeit"));
    start->SetValue(EncodeDate(2026, 7, 14));
    // Emitted by hand after SetValue, to stand in for a user's edit; the preview checked next has
    // to follow the new date.
    emit start->Changed();
    // Only the last line is compared, since the rhythm and the next due date come before it.
    EXPECT_TRUE(page.Preview()->Text().endsWith(
        QStringLiteral("Beim Speichern werden 4 Termine bis heute gebucht (ab 14.07.2026).")));
    Save();
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Gespeichert – 4 Einträge gebucht"));
    // After a successful save the page closes itself through the shell.
    EXPECT_EQ(FShell.Calls.last(), QStringLiteral("pop"));
    const std::vector<TKXCostSeries> stored = Repo().SeriesForVehicle(TKXApp::Current().CurrentVehicleId());
    ASSERT_EQ(stored.size(), 1u);
    // The stored entries must match the 4 the preview announced and the toast reported.
    EXPECT_EQ(Booked(stored[0].Id).size(), 4u);
}

TEST_F(SeriesPageTest, MonthlyFromTheThirtyFirstBooksEachMonthsEnd) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    TKXSeriesEditPage& page = Edit(QStringLiteral("new"));
    Type(Field<TKXTextField>(QStringLiteral("Titel")), QStringLiteral("Miete"));
    Type(Field<TKXMoneyField>(QStringLiteral("Betrag (brutto)")), QStringLiteral("80"));
    TKXDateField* start = Field<TKXDateField>(QStringLiteral("Erste Fälligkeit"));
    // Short months fall back to their last day, but the series returns to the 31st afterwards: 30
    // June is followed by 31 July, not 30 July. The October date, the 31st, lies after today,
    // which leaves 5 bookings.
    start->SetValue(EncodeDate(2026, 5, 31));
    emit start->Changed();
    Save();
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Gespeichert – 5 Einträge gebucht"));
    std::vector<TDate> dates;
    for (const TKXEntry& entry : Booked(page.Series().Id))
        dates.push_back(entry.Date);
    // Sorted so that the check does not depend on the order in which the repository returns
    // entries.
    std::sort(dates.begin(), dates.end());
    EXPECT_EQ(dates,
              (std::vector<TDate>{EncodeDate(2026, 5, 31), EncodeDate(2026, 6, 30), EncodeDate(2026, 7, 31),
                                  EncodeDate(2026, 8, 31), EncodeDate(2026, 9, 30)}));
}

TEST_F(SeriesPageTest, ValidationMarksEveryFailingField) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    Edit(QStringLiteral("new"));
    // Title and amount stay empty, the interval is 0 and the end lies one day before the default
    // start of today. One save has to mark all four fields, not stop at the first.
    Type(Field<TKXNumberField>(QStringLiteral("Wiederholen alle")), QStringLiteral("0"));
    TKXDateField* end = Field<TKXDateField>(QStringLiteral("Ende (optional)"));
    end->SetValue(KToday - 1);
    emit end->Changed();
    Save();
    EXPECT_EQ(Field<TKXTextField>(QStringLiteral("Titel"))->Error(),
              QStringLiteral("Bitte einen Titel eingeben"));
    EXPECT_EQ(Field<TKXMoneyField>(QStringLiteral("Betrag (brutto)"))->Error(),
              QStringLiteral("Bitte einen Betrag eingeben"));
    EXPECT_EQ(Field<TKXNumberField>(QStringLiteral("Wiederholen alle"))->Error(),
              QStringLiteral("Mindestens 1"));
    EXPECT_EQ(end->Error(), QStringLiteral("Ende liegt vor dem Start"));
    // A refused save leaves nothing behind in the repository.
    EXPECT_TRUE(Repo().SeriesForVehicle(TKXApp::Current().CurrentVehicleId()).empty());
}

TEST_F(SeriesPageTest, CategoryFillsAStandardTitleButKeepsATypedOne) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    TKXSeriesEditPage& page = Edit(QStringLiteral("new"));
    TKXChoiceField* category = Field<TKXChoiceField>(QStringLiteral("Kostenart"));
    // Sets the key and emits the signal, as a user's choice would, so the page can update the
    // title.
    const auto choose = [&](const char* key) {
        category->SetKey(QString::fromLatin1(key));
        emit category->Changed();
    };
    // The title is still empty and takes the category's text. With the next choice it is replaced
    // again, because it is still a standard title and not one the user typed.
    choose("cost.insurance");
    EXPECT_EQ(page.Series().Title, category->KeyText());
    choose("cost.tax");
    EXPECT_EQ(page.Series().Title, category->KeyText());
    Type(Field<TKXTextField>(QStringLiteral("Titel")), QStringLiteral("Meine Police"));
    choose("cost.insurance");
    EXPECT_EQ(page.Series().Title, QStringLiteral("Meine Police"));
}

TEST_F(SeriesPageTest, AnUnknownStoredVatRateStaysChosen) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    TKXCostSeries series = Monthly(KToday + 5, 10);
    // A rate that the choice field has to show although it came from the stored series. The key
    // keeps the dot while the text has the German comma.
    series.VatRate = 7.7;
    series = Add(series);
    Edit(series.Id);
    TKXChoiceField* vat = Field<TKXChoiceField>(QStringLiteral("MwSt-Satz"));
    EXPECT_EQ(vat->Key(), QStringLiteral("7.7"));
    EXPECT_EQ(vat->KeyText(), QStringLiteral("7,7 %"));
    // The field has no empty choice, so a rate is always selected.
    EXPECT_FALSE(vat->AllowEmpty());
}

TEST_F(SeriesPageTest, DeleteAsksKeepOrAllWhenEntriesWereBooked) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    // Starts five days from now, so nothing is booked and the page asks one plain question without
    // a picker.
    TKXCostSeries quiet = Add(Monthly(KToday + 5, 10));
    Edit(quiet.Id);
    FPage->Actions().front()->Click();
    ProcessQueued();
    EXPECT_EQ(FShell.Pickers, 0);
    EXPECT_EQ(FShell.Questions.last(),
              QStringLiteral("Serie „Leasing“ löschen? Die bereits gebuchten Einträge bleiben im Logbuch."));
    // Deleting only marks the series: it can still be loaded by its Id.
    EXPECT_TRUE(Repo().LoadCostSeries(quiet.Id)->Deleted);

    TKXCostSeries busy = Add(Monthly(EncodeDate(2026, 8, 1), 10));
    // Add only stores the series, so the entries are booked here: 1 August, 1 September and 1
    // October.
    BookSeriesEntries(Repo(), &busy, KToday);
    ASSERT_EQ(Booked(busy.Id).size(), 3u);
    Edit(busy.Id);
    EXPECT_TRUE(VisibleTexts().join('|').contains(QStringLiteral("3 Einträge im Logbuch")));
    FPage->Actions().front()->Click();
    ProcessQueued();
    // With booked entries the page first offers two choices; the second removes the entries as
    // well.
    ASSERT_EQ(FShell.Pickers, 1);
    ASSERT_EQ(FShell.PickerItems.size(), 2u);
    EXPECT_EQ(FShell.PickerItems[1].Text, QStringLiteral("Serie und 3 gebuchte Einträge löschen"));
    // Hands the picker's answer back as if the user had chosen it. The confirming question comes
    // only after that, and its wording matches the choice.
    FShell.PickerResult(QStringLiteral("all"));
    ProcessQueued();
    EXPECT_EQ(FShell.Questions.last(),
              QStringLiteral("Serie „Leasing“ und alle daraus gebuchten Einträge löschen?"));
    // Choosing "all" has to remove the 3 booked entries together with the series.
    EXPECT_TRUE(Booked(busy.Id).empty());
    EXPECT_EQ(FShell.Toasts.last(), QStringLiteral("Gelöscht"));
}

TEST_F(SeriesPageTest, ScreenshotsInBothLayoutsAndLanguages) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    // Together the three series fill both sections of the list: insurance and leasing are active,
    // the parking space ended in February.
    TKXCostSeries insurance = Monthly(EncodeDate(2026, 1, 1), 612.4);
    insurance.Title = QStringLiteral("Kfz-Versicherung");
    insurance.CategoryId = QStringLiteral("cost.insurance");
    insurance.IntervalUnit = iuYear;
    insurance = Add(insurance);
    TKXCostSeries leasing = Add(Monthly(EncodeDate(2026, 4, 15), 289));
    TKXCostSeries parking = Monthly(EncodeDate(2025, 3, 1), 45);
    parking.Title = QStringLiteral("Stellplatz");
    parking.EndDate = EncodeDate(2026, 2, 28);
    Add(parking);
    // Booked once before the language loop, so the edit page has entries to show: 15 April to 15
    // September, 6 in all, as 15 October is still ahead.
    BookSeriesEntries(Repo(), &leasing, KToday);
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        const QString suffix = QStringLiteral("-%1").arg(QLatin1String(lang));
        Show<TKXSeriesPage>(ffDesktop, 1000);
        Screenshot(QStringLiteral("series-desktop") + suffix);
        Show<TKXSeriesPage>(ffMobile, 400);
        Screenshot(QStringLiteral("series-phone") + suffix);
        Edit(leasing.Id);
        Screenshot(QStringLiteral("series-edit-desktop") + suffix);
        // Edit is fixed to the desktop layout, so the phone picture needs Show itself.
        Show<TKXSeriesEditPage>(ffMobile, 400, leasing.Id);
        Screenshot(QStringLiteral("series-edit-phone") + suffix);
    }
    SetLanguage(QStringLiteral("de"));
    // Showing pages must not raise a toast; if one appears, its text is printed with the failure.
    EXPECT_TRUE(FShell.Toasts.isEmpty()) << FShell.Toasts.join('\n').toStdString();
}

} // namespace kx::test

namespace kx::test {

TEST_F(SeriesPageTest, TextOrNegativeInANumberFieldBlocksTheSave) {
    AddVehicle(QStringLiteral("vt.car"), ckKm, {});
    Edit(QStringLiteral("new"));
    // Title and amount are valid, so that only the bad number can be what stops the save.
    Type(Field<TKXTextField>(QStringLiteral("Titel")), QStringLiteral("Leasing"));
    Type(Field<TKXMoneyField>(QStringLiteral("Betrag (brutto)")), QStringLiteral("250"));
    // The helper gets the save action and a count of the stored series, which shows whether a save
    // went through.
    ExpectBadNumbersRefused([this] { Save(); },
                            [this] {
                                return static_cast<int>(
                                    Repo().SeriesForVehicle(TKXApp::Current().CurrentVehicleId()).size());
                            });
}

} // namespace kx::test
