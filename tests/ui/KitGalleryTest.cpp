// The kit gallery: every widget and field state of the kit on one page, rendered offscreen at desktop
// and phone widths in German and English, plus the open calendar. The pictures stay in the build
// folder ("kit-gallery") to be looked at; a few pixels are probed for the states they show.
#include "core/Dates.h"
#include "core/Lang.h"
#include "core/Money.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/KitTestSupport.h"
#include "ui/kit/Chips.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Figures.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// The text of the active language (the kit itself never translates).
QString L(const char* german, const char* english) {
    // The language is read at the moment of the call, so a gallery keeps the texts of the language
    // that was active when it was built.
    return QString::fromUtf8(IsEnglish() ? english : german);
}

// What the probes look at after the gallery was built.
struct TGallery {
    // These pointers own nothing. The widgets belong to the window's tree, so a TGallery is of use
    // only while its window lives.
    TKXSegmented* Chips = nullptr;
    TKXTextField* ErrorField = nullptr;
    TKXTextField* FocusField = nullptr;
    TKXSwitchField* OnSwitch = nullptr;
    TKXListRow* BadgeRow = nullptr;
    TKXDateField* Date = nullptr;
    TKXListRow* HoverRow = nullptr;
};

// Puts one row of each kind into a list card: a plain one with amounts, one with a long title and
// a badge, an overdue one, one without icon and click, and a selected one.
void BuildLists(QWidget* body, TGallery& g) {
    TKXKit::Section(body, L("Letzte Einträge", "Recent entries"), L("Alle", "All"), [](QObject*) {});
    TKXCard* list = TKXKit::ListCard(body);
    const auto click = [](QObject*) {};
    g.HoverRow = TKXKit::ListRow(list, "fuel", TKXTheme::AccentPale, TKXTheme::Accent, L("Tanken", "Refuel"),
                                 L("12.03.2025 · 48,2 l Super E10", "03/12/2025 · 48.2 l Super E10"),
                                 L("78,40 €", "€78.40"), L("1,627 €/l", "€1.627/l"), click, true);
    // The title is long on purpose: beside it the badge has no room at phone width and moves
    // below, which the test checks through BadgeStacked.
    g.BadgeRow =
        TKXKit::ListRow(list, "wrench", TKXTheme::SoonBack, TKXTheme::SoonStrong,
                        L("Hauptuntersuchung und Abgasuntersuchung", "Main inspection and emissions test"),
                        L("fällig am 30.06.2025", "due 06/30/2025"), "", "", click, true);
    g.BadgeRow->SetBadge(L("in 12 Tagen", "in 12 days"), dsSoon, false);
    TKXListRow* due =
        TKXKit::ListRow(list, "alert", TKXTheme::DueBack, TKXTheme::DueStrong, L("Ölwechsel", "Oil change"),
                        L("seit 3 Tagen fällig", "overdue by 3 days"), "", "", click, true);
    due->SetBadge(L("fällig", "due"), dsDue, true);
    // An empty icon name goes with colours of 0, and the null handler makes the row one that
    // cannot be clicked.
    TKXKit::ListRow(list, "", 0, 0, L("Ohne Symbol, ohne Klick", "No icon, no click"), "", "", "", nullptr,
                    false);
    TKXListRow* selected = TKXKit::ListRow(list, "car", TKXTheme::AccentPale, TKXTheme::Accent, "Golf",
                                           "B-KX 123", L("123.456 km", "123,456 km"), "", click, false);
    selected->SetSelected(true);
}

void BuildFigures(QWidget* body) {
    TKXKit::Section(body, L("Kennzahlen", "Key figures"), "", nullptr);
    // At phone width two columns of at least 200 with a gap of 12 would need 412, more than the
    // window's 390. The tiles therefore show different column counts in the desktop and phone
    // pictures.
    TKXGrid* tiles = TKXKit::Grid(body, 200, TKXMaxColumns(4), 12);
    TKXKit::Kpi(tiles, L("Kosten dieses Jahr", "Costs this year"), L("2.345,67", "2,345.67"), "€",
                L("+12 % zum Vorjahr", "+12% on last year"), 0, true);
    TKXKit::Kpi(tiles, L("Verbrauch", "Consumption"), L("6,4", "6.4"), "l/100 km", "", 0, false);
    // The long caption and the coloured note show how a tile copes with both at once.
    TKXKit::Kpi(tiles, L("Kosten je Kilometer über alle Fahrzeuge", "Cost per kilometre over all vehicles"),
                L("0,23", "0.23"), "€/km", L("höher als üblich", "higher than usual"), TKXTheme::DueStrong,
                false);
    TKXKit::Kpi(tiles, L("Strecke", "Distance"), L("12.480", "12,480"), "km",
                L("seit Januar", "since January"), 0, false);

    TKXCard* chartCard = TKXKit::Card(body, 16, 10);
    TKXKit::Text(chartCard, L("Kosten je Monat", "Costs per month"), TKXTheme::SectionTitle);
    // The card is the parent and deletes the chart with itself.
    auto* chart = new TKXBarChart(chartCard);
    const std::vector<QString> months = IsEnglish()
                                            ? std::vector<QString>{"Jan", "Feb", "Mar", "Apr", "May", "Jun"}
                                            : std::vector<QString>{"Jan", "Feb", "Mär", "Apr", "Mai", "Jun"};
    // The series are uneven on purpose: six, four and two values for six months, with a negative
    // one and a zero among them. The picture shows how the chart handles missing, negative and
    // empty bars. Each series has its own colour, in the same order.
    chart->SetSeries(months, {{120, 90, -40, 160, 60, 160}, {30, 0, 20, 40}, {0, 45}},
                     {TKXTheme::Accent, TKXTheme::Action, TKXTheme::GoodStrong});
    // Formats with the settings in force when the chart asks for a text, so the thousands
    // separator follows the language.
    chart->SetValueText(
        [](double v) { return FormatNumber(v, 0, grThousands, CurrentFormatSettings()) + " €"; });
    auto* empty = new TKXBarChart(chartCard);
    empty->SetHeight(120);
    // With nothing but zeros there is no largest value to scale to, and no colours are given
    // either. This covers the chart without data.
    empty->SetSeries({"Q1", "Q2", "Q3", "Q4"}, {{0, 0, 0, 0}}, {});
}

void BuildControls(QWidget* body, TGallery& g) {
    TKXKit::Section(body, L("Auswahl und Knöpfe", "Chips and buttons"), "", nullptr);
    g.Chips = new TKXSegmented(body);
    // No chip is selected by a call here, yet the test expects "all" in the selected colour. It
    // relies on the first chip added being selected by itself, so this one has to stay first.
    g.Chips->Add("all", L("Alle", "All"));
    g.Chips->Add("fuel", L("Tanken", "Refuel"), "fuel");
    g.Chips->Add("service", L("Wartung", "Service"), "wrench");
    g.Chips->Add("trip", L("Fahrten", "Trips"), "route");
    g.Chips->Add("cost", L("Kosten", "Costs"), "euro");
    g.Chips->Add("tire", L("Reifen", "Tyres"), "tire");
    g.Chips->Add("event", L("Ereignisse", "Events"), "alert");

    TKXControl* buttons = TKXKit::Row(body, 44);
    const auto click = [](QObject*) {};
    TKXKit::Button(buttons, L("Speichern", "Save"), TKXTheme::PrimaryButton, click, "check")
        ->SetAlign(alLeft);
    TKXButton* dark = TKXKit::Button(buttons, L("Bericht", "Report"), TKXTheme::DarkButton, click, "file");
    dark->SetAlign(alLeft);
    // Left-aligned neighbours would touch; the left margin of 8 sets them apart.
    dark->SetMargins(TKXMargins(8, 0, 0, 0));
    TKXButton* outline = TKXKit::Button(buttons, L("Abbrechen", "Cancel"), TKXTheme::OutlineButton, click);
    outline->SetAlign(alLeft);
    outline->SetMargins(TKXMargins(8, 0, 0, 0));
    TKXControl* icons = TKXKit::Row(body, 40);
    TKXKit::IconButton(icons, "edit", click, TKXTheme::Accent, 0, 40)->SetAlign(alLeft);
    TKXPressable* filled = TKXKit::IconButton(icons, "plus", click, TKXTheme::OnDark, TKXTheme::Brand, 40);
    filled->SetAlign(alLeft);
    filled->SetMargins(TKXMargins(8, 0, 0, 0));
    TKXPressable* small =
        TKXKit::IconButton(icons, "close", click, TKXTheme::TextMuted, TKXTheme::AccentPale, 36);
    small->SetAlign(alLeft);
    // The button is 36 high in a row of 40, so 2 above and 2 below keep it at its size and
    // centred.
    small->SetMargins(TKXMargins(8, 2, 0, 2));
    // The row is as high as a badge, 26, so the badges are not stretched.
    TKXControl* badges = TKXKit::Row(body, 26);
    const std::pair<TKXDueStatus, const char*> states[] = {
        {dsGood, "ok"}, {dsSoon, "bald"}, {dsDue, "fällig"}, {dsNone, "neutral"}};
    for (const auto& [status, text] : states) {
        TKXRectangle* badge = TKXKit::Badge(badges, text, status);
        badge->SetAlign(alLeft);
        badge->SetMargins(TKXMargins(0, 0, 8, 0));
    }
}

// Shows the fields in their different states: required, focused, empty, clearable, with an error,
// and switched on and off. The short ones share a grid of at most two columns, while the memo and
// the switches go straight into the card and take its full width.
void BuildFields(QWidget* body, TGallery& g) {
    TKXKit::Section(body, L("Felder", "Fields"), "", nullptr);
    TKXCard* card = TKXKit::Card(body, 16, 10);
    TKXGrid* grid = TKXKit::Grid(card, 280, TKXMaxColumns(2), 16);
    TKXTextField* name = TKXKit::TextField(grid, L("Name", "Name"), "Golf Variant");
    name->SetRequired(true);
    g.FocusField = TKXKit::TextField(grid, L("Kennzeichen", "Plate"), "B-KX 123");
    TKXNumberField* counter = TKXKit::NumberField(grid, L("Tachostand", "Odometer"), "km", 0);
    counter->SetValue(123456);
    TKXMoneyField* price = TKXKit::MoneyField(grid, L("Preis je Liter", "Price per litre"), 3);
    price->SetValue(Currency::FromRaw(17990));
    g.Date = TKXKit::DateField(grid, L("Datum", "Date"), EncodeDate(2025, 3, 12));
    // The counterpart to the field above: no date, and allowed to stay that way.
    TKXDateField* noDate = TKXKit::DateField(grid, L("Nächste HU", "Next inspection"), KNoDate);
    noDate->SetAllowEmpty(true);
    // Holds a date but may be emptied, a state that neither of the two date fields before it
    // shows.
    TKXDateField* clearable = TKXKit::DateField(grid, L("Gekauft am", "Bought on"), EncodeDate(2019, 5, 2));
    clearable->SetAllowEmpty(true);
    TKXChoiceField* fuel = TKXKit::ChoiceField(grid, L("Kraftstoff", "Fuel"));
    fuel->AddItem("e10", "Super E10");
    fuel->AddItem("diesel", "Diesel");
    // Set after the items were added, so the key has an entry to match.
    fuel->SetKey("e10");
    // Left without items and key to show the empty state of a choice.
    TKXKit::ChoiceField(grid, L("Werkstatt", "Workshop"));
    g.ErrorField = TKXKit::TextField(grid, L("Menge", "Quantity"), "12,3,4");
    // The error is set by hand, since a plain text field has no reason to reject "12,3,4" as a
    // number. The test later looks for the red border this gives.
    g.ErrorField->SetError(L("Bitte eine gültige Zahl eingeben", "Please enter a valid number"));
    TKXKit::MemoField(card, L("Notiz", "Note"),
                      L("Winterreifen eingelagert bei der Werkstatt am Markt.\nAbholung im April.",
                        "Winter tyres stored at the workshop by the market.\nPick up in April."));
    TKXKit::SwitchField(card, L("Archiviert", "Archived"), "", false);
    // Switched on because the test probes its track for the active colour. The long hint shows how
    // the text wraps beside the switch.
    g.OnSwitch =
        TKXKit::SwitchField(card, L("Erinnerungen", "Reminders"),
                            L("Meldet fällige Termine 14 Tage vorher auf der Übersicht und als Mitteilung.",
                              "Shows due dates 14 days ahead on the overview and as a notification."),
                            true);
}

// Builds the gallery in a window of that width and lays it out; answers the probes.
TGallery BuildGallery(TKXControl& window, TEditPage& page, double width) {
    // The steps depend on each other: build, show, let the layout settle, grow the window to its
    // content, and only then set focus and hover. The pointers in the result stay valid as long as
    // the window does.
    TGallery g;
    page.SetParent(&window);
    page.SetAlign(alClient);
    TKXStack* body = page.Body();
    // The builders append to this one column, so the order of the calls is the order in the
    // picture.
    BuildLists(body, g);
    BuildFigures(body);
    BuildControls(body, g);
    BuildFields(body, g);
    TKXKit::Empty(body, "clock", L("Noch keine Termine", "No deadlines yet"),
                  L("Lege Termine an, damit Karvex dich rechtzeitig erinnert.",
                    "Add deadlines so that Karvex reminds you in time."),
                  L("Termin anlegen", "Add deadline"), [](QObject*) {});
    window.SetSize(width, 900);
    window.show();
    // One round of events may queue more layout work, so several are run before the body's height
    // is read below.
    for (int i = 0; i < 4; ++i)
        FlushEvents();
    // The whole column in one picture: the window grows to the content.
    window.SetSize(width, body->Height() + 40);
    for (int i = 0; i < 4; ++i)
        FlushEvents();
    // Sent straight to the line edit, so that the focused look does not depend on the system
    // making an offscreen window active.
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(g.FocusField->Edit(), &focus);
    // Stands in for a real mouse. It comes after the last resize, so the row is already at its
    // final place.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(g.HoverRow, &enter); // the first row under the mouse
    FlushEvents();
    return g;
}

// Answers the colour at a point given in the control's own coordinates. The point is mapped to the
// grabbed widget and then scaled to image pixels: at a ratio of 2, (10, 20) is read at (20, 40).
// The alpha is forced to full so the result compares directly with opaque theme colours. The image
// must be a grab of top.
QRgb Pixel(const QImage& image, QWidget* control, QPointF local, QWidget* top) {
    const QPoint at = control->mapTo(top, local.toPoint());
    return image.pixel(at * image.devicePixelRatio()) | 0xFF000000u;
}

} // namespace

TEST(KitGallery, DesktopAndPhoneInGermanAndEnglish) {
    TKXTheme::LoadFonts();
    // Pins today to 14 March 2025, so the calendar pictures do not change from day to day. The
    // date field shows 12 March, in the same month.
    TFixedClock clock(QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC));
    struct TRow {
        const char* Name;
        const char* Language;
        double Width;
    };
    // The two widths lie on either side of the 500 that the checks below use to tell phone from
    // desktop.
    const TRow rows[] = {
        {"kit-desktop-de", "de", 1240},
        {"kit-desktop-en", "en", 1240},
        {"kit-phone-de", "de", 390},
        {"kit-phone-en", "en", 390},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Must come before the gallery is built, because the texts are chosen while building.
        SetLanguage(row.Language);
        // Declared before the window so that it is destroyed after it: the page holds on to the
        // shell and goes down with the window that becomes its parent.
        TEditorShell shell;
        TKXControl window;
        auto* page = new TEditPage(&shell);
        const TGallery g = BuildGallery(window, *page, row.Width);
        const QImage image = window.grab().toImage();
        ASSERT_TRUE(image.save(OutputFile("kit-gallery", QString(row.Name) + ".png")));

        // Halfway along the row and 4 below its top edge, where the fill shows and no text is in
        // the way. It has the hover colour because of the enter event sent while building.
        EXPECT_EQ(Pixel(image, g.HoverRow, QPointF(g.HoverRow->Width() / 2, 4), &window),
                  TKXTheme::HoverFill);
        TKXRectangle* chip = g.Chips->Chip("all");
        // Close to the chip's left edge, ahead of the caption, so the fill is read and not a
        // letter.
        EXPECT_EQ(Pixel(image, chip, QPointF(6, 18), &window), TKXTheme::Action);
        // The thin error border is blended with the white box: red clearly above green and blue.
        const QRgb error =
            Pixel(image, g.ErrorField->Box(), QPointF(0, g.ErrorField->Box()->Height() / 2), &window);
        // The margin of 24 keeps a faint or greyish border from passing as red.
        EXPECT_GT(qRed(error), qGreen(error) + 24);
        EXPECT_GT(qRed(error), qBlue(error) + 24);
        // One unit inside the left edge, halfway down, where the focus border runs.
        EXPECT_EQ(Pixel(image, g.FocusField->Box(), QPointF(1, g.FocusField->Box()->Height() / 2), &window),
                  TKXTheme::Accent);
        TKXToggle* toggle = g.OnSwitch->Switch();
        // Near the left end of the track; a switch that is on has its knob at the other end.
        EXPECT_EQ(Pixel(image, toggle, QPointF(8, toggle->Height() / 2), &window), TKXTheme::Action);
        // The long title pushes its badge under it on the phone only.
        EXPECT_EQ(g.BadgeRow->BadgeStacked(), row.Width < 500);
        EXPECT_FALSE(page->Dirty()); // building and showing is no edit

        // The open calendar over a window of a usual height.
        window.SetSize(row.Width, row.Width < 500 ? 800 : 900);
        // The window shrinks from the full content height to a usual one, and the layout has to
        // follow before the calendar is opened over it.
        FlushEvents();
        g.Date->CalendarButton()->Click();
        FlushEvents();
        const QImage calendar = window.grab().toImage();
        ASSERT_TRUE(calendar.save(OutputFile("kit-gallery", QString(row.Name) + "-calendar.png")));
        // The corner lies outside the calendar itself, so it shows whether the rest of the window
        // is darkened: red must be below 224.
        EXPECT_LT(qRed(calendar.pixel(2, 2)), 0xE0); // dimmed by the scrim
        // Closed before the window and the shell go out of scope at the end of this round.
        g.Date->CloseCalendar(false);
        FlushEvents();
    }
    // The language applies to the whole process, so German is put back for the tests that run
    // afterwards.
    SetLanguage("de");
}
