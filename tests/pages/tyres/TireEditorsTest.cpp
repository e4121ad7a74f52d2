/*
 * Checks the tyre set editor, the tyre event editor, the tyre change wizard and the sample-data
 * seeder, from single rules up to whole pages. The rule tests call plain functions with tables of
 * rows. The page tests store a vehicle with its sets and events, show a page, type and click in
 * its widgets, then read back the repository and what the fake shell recorded as toasts, questions
 * and calls. Expected texts depend on the language set, which is shared state, so a test that
 * switches to English sets German again. Expected defaults hang on the test day, 14 October 2026.
 */
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/EntrySave.h"
#include "logic/TireSave.h"
#include "pages/Pages.h"
#include "pages/tyres/TireChange.h"
#include "pages/tyres/TireEventEdit.h"
#include "pages/tyres/TireSeed.h"
#include "pages/tyres/TireSetEdit.h"
#include "tests/pages/tyres/TiresFixture.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Hosts.h"
#include "ui/Main.h"
#include "ui/kit/Chips.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Theme.h"

#include <QLineEdit>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace kx::test {

namespace {

// Builds a vehicle in memory only, it is never saved. Sizes left out stay empty, and the rules
// then give an empty size and no size hint.
TKXVehicle Vehicle(const char* type, const char* front = "", const char* rear = "") {
    TKXVehicle vehicle;
    vehicle.VehicleTypeId = QString::fromUtf8(type);
    vehicle.TyresFront = QString::fromUtf8(front);
    vehicle.TyresRear = QString::fromUtf8(rear);
    return vehicle;
}

// A set that carries a kind and nothing else, which is enough for the rule that proposes the kind
// of a new set.
TKXTireSet KindSet(const char* kind) {
    TKXTireSet set;
    set.KindId = QString::fromUtf8(kind);
    return set;
}

// Returns the first field with that caption, or null if the page shows none, so it also serves to
// check that a field is absent. The caption is compared as displayed: a test that runs in more
// than one language has to pass it through Tr.
template <class T>
T* Captioned(const std::vector<T*>& fields, const QString& caption) {
    for (T* field : fields)
        if (field->Caption() == caption)
            return field;
    return nullptr;
}

} // namespace

// ---- tyre set editor ----

TEST(TireSetRules, NewSetDefaultsBySizeGroupFirstSetAndHalfYear) {
    // The two dates lie in different halves of the tyre year: with no set stored yet, October
    // proposes winter tyres and April summer tyres.
    const TDate october = EncodeDate(2026, 10, 14), april = EncodeDate(2026, 4, 14);
    // The first set decides, not a later one: summer comes first here, so winter is proposed even
    // in April. Going by the second set would give summer.
    const TKXTireSet summerFirst[] = {KindSet("tt.summer"), KindSet("tt.winter")};
    // The counterpart: a winter set first gives summer in October, although the date alone would
    // say winter.
    const TKXTireSet winterFirst[] = {KindSet("tt.winter")};
    struct Row {
        const char* Name;
        TKXVehicle Vehicle;
        // A span does not own its sets, so the arrays above must live as long as the rows. An
        // empty span stands for a vehicle without sets.
        std::span<const TKXTireSet> Sets;
        TDate Today;
        const char* Size;
        const char* Kind;
        // True just in the rows without sets: the first set of a vehicle is taken to be the one on
        // it, a further one is not.
        bool MountNow;
    };
    // Sizes that differ are joined as front / rear; sizes that differ only in case count as one
    // and keep the front spelling. For the tractor and the wheel loader the vehicle type outweighs
    // both season and first set: the loader gets tt.industrial although a summer set comes first.
    const Row rows[] = {
        {"two sizes",
         Vehicle("vt.car", "205/55 R16", "225/45 R17"),
         {},
         october,
         "205/55 R16 / 225/45 R17",
         "tt.winter",
         true},
        {"same size by case",
         Vehicle("vt.car", "205/55 r16", "205/55 R16"),
         {},
         april,
         "205/55 r16",
         "tt.summer",
         true},
        {"first set summer", Vehicle("vt.car"), summerFirst, april, "", "tt.winter", false},
        {"first set winter", Vehicle("vt.car"), winterFirst, october, "", "tt.summer", false},
        {"tractor", Vehicle("vt.tractor"), {}, october, "", "tt.agri", true},
        {"wheel loader", Vehicle("vt.wheel_loader"), summerFirst, april, "", "tt.industrial", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXTireSetDefaults d = NewTireSetDefaults(row.Vehicle, row.Sets, row.Today);
        EXPECT_EQ(d.Size, QString::fromUtf8(row.Size));
        EXPECT_EQ(d.KindId, QString::fromUtf8(row.Kind));
        EXPECT_EQ(d.MountNow, row.MountNow);
    }
}

// The hint is one result with three parts that must agree: the text, its colour and whether the
// number may be saved.
TEST(TireSetRules, DotHintsByAgeAndRefusals) {
    SetLanguage("de");
    const TDate today = EncodeDate(2026, 10, 14);
    struct Row {
        const char* Dot;
        // Only the beginning of the hint is compared, so a row need not repeat the whole advice.
        const char* Start;
        QRgb Color;
        // An empty number is valid, as the DOT number is optional. Only a number that was typed
        // and cannot be read is refused.
        bool Valid;
    };
    // Four digits are week and year: 2319 is week 23 of 2019, 7 years before 2026, so past the
    // 6-year mark and in the "soon" colour. Three digits end in a single year digit and mean the
    // 1990s: 239 is week 23 of 1999, 27 years old and due. By ISO weeks, week 44 of 2026 starts on
    // 26 October, 12 days after the day used here.
    const Row rows[] = {
        {"", "DOT: die letzten 4 Ziffern auf der Reifenflanke", TKXTheme::TextMuted, true},
        {"2319", "Hergestellt KW 23/2019 – 7 Jahre alt. Ab 6 Jahren Reifen genau prüfen", TKXTheme::SoonText,
         true},
        {"0824", "Hergestellt KW 08/2024 – 2 Jahre alt.", TKXTheme::GoodText, true},
        {"239",
         "Hergestellt KW 23/1999 – 27 Jahre alt. Älter als 10 Jahre – bitte ersetzen. (dreistelliger Code: "
         "vor 2000)",
         TKXTheme::DueText, true},
        {"4426", "DOT-Datum nicht erkannt", TKXTheme::ErrorText,
         false}, // week 44 lies more than 7 days ahead
        {"abc", "DOT-Datum nicht erkannt", TKXTheme::ErrorText, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Dot);
        const TKXDotHint hint = DotHintOf(QString::fromUtf8(row.Dot), today);
        EXPECT_TRUE(hint.Text.startsWith(QString::fromUtf8(row.Start))) << hint.Text.toStdString();
        EXPECT_EQ(hint.Color, row.Color);
        EXPECT_EQ(hint.Valid, row.Valid);
    }
    // The hint names front and rear only when the sizes differ, gives one size when they are
    // equal, and is empty when the vehicle has none.
    EXPECT_EQ(TireSizeHint(Vehicle("vt.car", "205/55 R16", "225/45 R17")),
              "Laut Fahrzeugdaten: vorn 205/55 R16, hinten 225/45 R17");
    EXPECT_EQ(TireSizeHint(Vehicle("vt.car", "205/55 R16", "205/55 R16")), "Laut Fahrzeugdaten: 205/55 R16");
    EXPECT_EQ(TireSizeHint(Vehicle("vt.car")), "");
}

// Saving a new set as fitted has to change two sets in one go: the new one becomes active, and the
// one on the car until now gets a removal dated today.
TEST_F(TiresPageTest, NewSetFittedNowRemovesTheFittedOne) {
    TTestVehicle spec;
    const QString car = SaveVehicle(spec);
    TKXVehicle vehicle = *Repo().LoadVehicle(car);
    // Two different sizes, so that both the proposed size and the hint have to show front and
    // rear.
    vehicle.TyresFront = "205/55 R16";
    vehicle.TyresRear = "225/45 R17";
    Repo().Save(vehicle);
    const QString summer = AddSet(car, "tt.summer", "Michelin", EncodeDate(2024, 4, 1));
    // The fitting event is what makes the summer set the active one; the flag is not set by hand.
    AddEvent(summer, tekMount, EncodeDate(2026, 4, 1));

    auto& page = Show<TKXTireSetEditPage>(ffDesktop, 1100, "new:" + car);
    EXPECT_EQ(page.Title(), "Neuer Reifensatz");
    EXPECT_EQ(page.Set()->KindId, "tt.winter"); // the first set is a summer set
    EXPECT_EQ(page.Set()->Size, "205/55 R16 / 225/45 R17");
    // Off at first, because the car already has a set. The switch is clicked further down.
    EXPECT_FALSE(page.MountNow());
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Laut Fahrzeugdaten: vorn 205/55 R16, hinten 225/45 R17"));
    EXPECT_TRUE(texts.contains("Ist gerade montiert"));
    EXPECT_FALSE(texts.contains("Verlauf"));

    // These pointers are used again after the refused save, so neither typing nor a refusal may
    // rebuild the fields.
    auto fields = Visible<TKXTextField>();
    // The blanks around the name must be gone in the stored set.
    Type(Captioned(fields, "Reifenhersteller"), "  Continental ");
    Type(Captioned(fields, "DOT-Nummer"), "abc");
    EXPECT_TRUE(
        VisibleTexts().contains("DOT-Datum nicht erkannt – bitte die 4 Ziffern (Woche, Jahr) eingeben."));
    // The bad DOT number was only a hint while typing; at the save it becomes an error, and the
    // count of stored sets stays at one.
    page.SaveClick();
    EXPECT_EQ(FShell.Toasts.last(),
              "error: DOT-Datum nicht erkannt – bitte die 4 Ziffern (Woche, Jahr) eingeben.");
    EXPECT_EQ(Repo().TireSets(car).size(), 1u);
    Type(Captioned(fields, "DOT-Nummer"), "4023");
    // Clicks every visible switch; the check after the loop shows that the one for "fitted now"
    // was among them.
    for (TKXSwitchField* sw : Visible<TKXSwitchField>())
        sw->Switch()->Click();
    EXPECT_TRUE(page.MountNow());
    EXPECT_TRUE(page.Dirty());
    page.SaveClick();
    EXPECT_EQ(FShell.Toasts.last(), "Gespeichert");
    EXPECT_EQ(FShell.Calls.last(), "pop");
    EXPECT_FALSE(page.Dirty());
    // The checks below rely on the fitted set being listed first, which here is the new one.
    const std::vector<TKXTireSet> sets = Repo().TireSets(car);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].Maker, "Continental"); // trimmed, and fitted now
    EXPECT_TRUE(sets[0].Active);
    EXPECT_FALSE(Repo().LoadTireSet(summer)->Active);
    // Events come newest first, so the removal of today stands before the fitting of 1 April.
    const std::vector<TKXTireEvent> removed = Repo().TireEvents(summer);
    EXPECT_EQ(removed[0].Kind, tekUnmount);
    EXPECT_EQ(removed[0].Date, KToday);
}

// Follows a stored set through its life in the editor: history, save, a new event from a button, a
// refused and a confirmed delete, and a reopening by its old id.
TEST_F(TiresPageTest, StoredSetShowsHistoryRefusesAMissingKindAndDeletes) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    const QString set = AddSet(car, "tt.summer", "Michelin", EncodeDate(2024, 4, 1), "Keller", "1422");
    AddEvent(set, tekMount, EncodeDate(2025, 4, 1), {}, 12000);
    // Four depths, of which the history row shows only the smallest, 4.5 mm.
    AddEvent(set, tekTread, EncodeDate(2026, 4, 1), TKXTread::Make(5, 4.5, 4.8, 4.9), 18000);
    TKXTireEvent note;
    note.TireSetId = set;
    note.Kind = tekOther;
    note.Date = EncodeDate(2026, 5, 1);
    note.Note = "Ventil";
    // No entry with this id is stored here. A non-empty id is enough for the row to say "mit
    // Beleg".
    note.EntryId = "some-entry";
    SaveTireEvent(Repo(), note);

    auto& page = Show<TKXTireSetEditPage>(ffDesktop, 1100, set);
    EXPECT_EQ(page.Title(), "Reifensatz");
    QStringList texts = VisibleTexts();
    // The switch belongs to new sets. For a stored set a text points to the tyre change or an
    // event instead, so that the flag keeps following the events.
    EXPECT_FALSE(texts.contains("Ist gerade montiert"));
    EXPECT_TRUE(texts.contains(
        "Dieser Satz ist montiert. Wechsel und Abbau erfasst du über „Reifen wechseln“ oder ein Ereignis."));
    // Title, details and value of each row are joined into one string, so one comparison covers
    // texts and order, newest first. Rows without a tread depth have an empty value and end in the
    // bare separator.
    std::vector<QString> titles;
    for (TKXListRow* row : Visible<TKXListRow>())
        titles.push_back(row->TitleLabel()->Text() + " | " + row->SubLabel()->Text() + " | " +
                         row->ValueLabel()->Text());
    EXPECT_EQ(titles, (std::vector<QString>{"Sonstiges | 01.05.2026 · mit Beleg · Ventil | ",
                                            "Profilmessung | 01.04.2026 · 18.000 km | 4,5 mm",
                                            "Montage | 01.04.2025 · 12.000 km | "}));
    ASSERT_EQ(page.Actions().size(), 2u);

    page.Actions()[1]->Click(); // "Speichern"
    EXPECT_EQ(FShell.Toasts.last(), "Gespeichert");
    auto& again = Show<TKXTireSetEditPage>(ffDesktop, 1100, set);
    for (TKXButton* button : Visible<TKXButton>())
        if (button->Caption() == "Profil messen")
            button->Click();
    ProcessQueued();
    // The button opens the event editor with "new", the set and kind 2, the tread check, in the
    // form ParseTireEventParam reads.
    EXPECT_EQ(FShell.Calls.last(), "push tire_event_edit new:" + set + ":2");
    EXPECT_TRUE(Repo().LoadTireSet(set)->Active); // saving a stored set leaves it fitted

    // The delete is tried with No first: the question must be asked, and the set must stay as it
    // was.
    FShell.ConfirmAnswer = false;
    again.DeleteClick();
    EXPECT_EQ(FShell.Questions.last(),
              "Reifensatz „Michelin Modell“ löschen? Seine Ereignisse werden mit gelöscht, verknüpfte "
              "Logbuch-Einträge bleiben.");
    EXPECT_FALSE(Repo().LoadTireSet(set)->Deleted);
    FShell.ConfirmAnswer = true;
    again.DeleteClick();
    // Deleting only marks the set: it can still be loaded by its id, while its events no longer
    // show up in the list.
    EXPECT_TRUE(Repo().LoadTireSet(set)->Deleted);
    EXPECT_TRUE(Repo().TireEvents(set).empty());
    EXPECT_EQ(FShell.Toasts.last(), "Gelöscht");

    // A deleted set opens as a new, empty set of the current vehicle.
    auto& fresh = Show<TKXTireSetEditPage>(ffDesktop, 1100, set);
    // The old id must not bring the deleted data back: the editor starts over, with the vehicle
    // filled in and the maker empty.
    EXPECT_TRUE(fresh.IsNew());
    EXPECT_EQ(fresh.Set()->VehicleId, car);
    EXPECT_TRUE(fresh.Set()->Maker.isEmpty());
}

// A set without a kind can be opened, but the editor does not save it until a kind is chosen.
TEST_F(TiresPageTest, SetEditorWantsAType) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    const QString set = AddSet(car, "", "Ohne Art", EncodeDate(2024, 4, 1)); // as an import may leave it
    auto& page = Show<TKXTireSetEditPage>(ffDesktop, 1100, set);
    // An unrelated change gives the save something to lose: after the refusal the stored model
    // must still be the old one and the page must still count as changed.
    Type(Captioned(Visible<TKXTextField>(), "Modell"), "Neu");
    page.SaveClick();
    // The refusal is shown at the field itself, not only as a toast.
    EXPECT_EQ(Captioned(Visible<TKXChoiceField>(), "Art")->Error(), "Bitte die Reifenart wählen.");
    EXPECT_EQ(Repo().LoadTireSet(set)->Model, "Modell");
    EXPECT_TRUE(page.Dirty());
}

// Goes through two languages and two widths with the same three pages, mainly for the screenshots,
// and checks that the labels of the kind chips fit.
TEST_F(TiresPageTest, EditorsInBothLayoutsAndLanguages) {
    AddDemo();
    const QString car = VehicleOfType("vt.car");
    QString stored;
    // Looks for a set with a storage place, so that the screenshot of a stored set shows that
    // field filled. If several have one, the last is taken.
    for (const TKXTireSet& set : Repo().TireSets(car))
        if (!set.Storage.isEmpty())
            stored = set.Id;
    // With an empty id the pages below would not open on a stored set, and the pictures would show
    // something else.
    ASSERT_FALSE(stored.isEmpty());
    for (const char* lang : {"de", "en"}) {
        SetLanguage(lang);
        for (const bool phone : {false, true}) {
            // Names the layout and the language, which keeps the four rounds from overwriting each
            // other's pictures.
            const QString suffix = QStringLiteral("-%1-%2").arg(phone ? "phone" : "desktop", lang);
            const TKXFormFactor factor = phone ? ffMobile : ffDesktop;
            const double width = phone ? 390 : 1100;
            Show<TKXTireSetEditPage>(factor, width, "new:" + car);
            Screenshot("tireset-new" + suffix);
            Show<TKXTireSetEditPage>(factor, width, stored);
            Screenshot("tireset-stored" + suffix);
            Show<TKXTireEventEditPage>(factor, width, "new:" + stored + ":2");
            Screenshot("tire-event-new" + suffix);
            // Joined into one string, so that a failure names the labels that were cut.
            const std::string cut = CutTexts(FPage->findChild<TKXSegmented*>()).join(" | ").toStdString();
            EXPECT_EQ(cut, "") << suffix.toStdString(); // the type chips
        }
    }
    SetLanguage("de");
}

// ---- tyre event editor ----

TEST(TireEventRules, ParameterKindsAndSaveChecks) {
    struct ParamRow {
        const char* Param;
        bool New;
        const char* Set;
        int Kind;
    };
    // The argument reads "new:set:kind". A kind that is missing or no number becomes 2, the tread
    // check; a number out of range is moved to the nearest end of 0 to 5, so 9 gives 5 and -3
    // gives 0. "new" is matched by case, therefore "New:s1" is taken for the id of a stored event.
    const ParamRow params[] = {{"new", true, "", 2},        {"new:s1", true, "s1", 2},
                               {"new:s1:0", true, "s1", 0}, {"new:s1:9", true, "s1", 5},
                               {"new:s1:x", true, "s1", 2}, {"new:s1:-3", true, "s1", 0},
                               {"New:s1", false, "", 2}};
    for (const ParamRow& row : params) {
        SCOPED_TRACE(row.Param);
        const TKXTireEventParam p = ParseTireEventParam(row.Param);
        EXPECT_EQ(p.IsNew, row.New);
        EXPECT_EQ(p.SetId, QString::fromUtf8(row.Set));
        EXPECT_EQ(p.Kind, row.Kind);
        // Without "new" the whole argument is the event id, colons included.
        EXPECT_EQ(p.EventId, row.New ? QString() : QString::fromUtf8(row.Param));
    }

    SetLanguage("de");
    const TDate day = EncodeDate(2026, 10, 14);
    // The limits depend on vehicle and tyre kind: the rows below show a greatest depth of 25 mm
    // for the car and 150 mm for the tractor.
    const TKXTreadLimits car = TreadLimitsFor("vt.car", "tt.summer", cDE, false, day);
    const TKXTreadLimits tractor = TreadLimitsFor("vt.tractor", "tt.agri", cDE, false, day);
    struct SaveRow {
        const char* Name;
        const char* Set;
        TDate Date;
        int Kind;
        double Depth; // front left; the others 0
        TKXTreadLimits Limits;
        const char* Problem;
        // PrepareTireEventForSave changes the event it is given; this is the front left depth
        // afterwards.
        double Stored;
    };
    // 30 mm is too deep for a car but fine for a tractor. Disposal and "other" carry no tread, so
    // the depth is dropped before it is judged: 300 mm typed by mistake raises no problem and is
    // stored as 0. Missing depths stop only the tread check, while a fitting may go without them.
    const SaveRow saves[] = {
        {"no set", "", day, 2, 4, car, "Bitte einen Reifensatz wählen.", 4},
        {"no date", "s", KNoDate, 2, 4, car, "Bitte ein Datum wählen.", 4},
        {"car 30 mm", "s", day, 2, 30, car, "Profiltiefe über 25,0 mm – bitte prüfen.", 30},
        {"tractor 30 mm", "s", day, 2, 30, tractor, "", 30},
        {"tractor 160 mm", "s", day, 0, 160, tractor, "Profiltiefe über 150,0 mm – bitte prüfen.", 160},
        {"disposal with a typo", "s", day, 4, 300, car, "", 0},
        {"other", "s", day, 5, 6, car, "", 0},
        {"empty tread check", "s", day, 2, 0, car, "Bitte mindestens einen Profilwert eingeben.", 0},
        {"empty fitting", "s", day, 0, 0, car, "", 0},
    };
    for (const SaveRow& row : saves) {
        SCOPED_TRACE(row.Name);
        TKXTireEvent event;
        event.TireSetId = QString::fromUtf8(row.Set);
        event.Date = row.Date;
        event.Kind = row.Kind;
        event.TreadFl = row.Depth;
        // An empty text means that the event may be saved. A refused event keeps its depth, so the
        // typed value is not lost.
        EXPECT_EQ(PrepareTireEventForSave(event, row.Limits), QString::fromUtf8(row.Problem));
        EXPECT_EQ(event.TreadFl, row.Stored);
    }
}

// Depths typed for a tread check must not slip into the event once its kind is changed to one
// without tread.
TEST_F(TiresPageTest, MeasureTreadThenSwitchToOtherAndSave) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    // The latest reading is what the new event proposes as its own.
    AddReading(EncodeDate(2026, 10, 1), 45678);
    const QString set = AddSet(car, "tt.summer", "Michelin", EncodeDate(2024, 4, 1));

    auto& page = Show<TKXTireEventEditPage>(ffDesktop, 1100, "new:" + set + ":2");
    EXPECT_EQ(page.Title(), "Profil messen");
    EXPECT_EQ(page.Event()->CounterValue, 45678);
    ASSERT_EQ(Visible<TKXSegmented>().size(), 1u);
    TKXSegmented* chips = Visible<TKXSegmented>()[0];
    EXPECT_EQ(chips->Selected(), "2");
    // The keys are the event kinds as text. The tread check comes first in the row, the others
    // follow by number.
    EXPECT_EQ(chips->Keys(), (std::vector<QString>{"2", "0", "1", "3", "4", "5"}));
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Optional – Werte in mm, an der flachsten Stelle der Hauptrillen gemessen."));
    auto numbers = Visible<TKXNumberField>();
    EXPECT_EQ(Captioned(numbers, "Zählerstand")->Text(), "45.678");
    Type(Captioned(numbers, "Hinten links"), "2,5");
    Type(Captioned(numbers, "Vorn rechts"), "x"); // not a number: ignored
    // 2.5 mm is above the legal 1.6 mm but below the recommended 3.0 mm, hence "renew soon". The
    // unreadable text in the other field does not count as a depth of 0.
    EXPECT_TRUE(VisibleTexts().contains(
        "Kleinster Wert 2,5 mm: bald erneuern (gesetzlich 1,6 mm, Empfehlung 3,0 mm)."));
    Screenshot("tire-event-measure");

    chips->Chip("5")->Click();
    // The page has to be built anew for the new kind before its fields are counted.
    ProcessQueued();
    EXPECT_EQ(page.Title(), "Sonstiges");
    EXPECT_TRUE(Visible<TKXNumberField>().size() == 1u); // only the reading: no tread card
    // The unreadable depth went away with its field, so it does not block this save.
    page.SaveClick();
    EXPECT_EQ(FShell.Toasts.last(), "Gespeichert");
    const std::vector<TKXTireEvent> events = Repo().TireEvents(set);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, tekOther);
    // The 2.5 mm typed before the change of kind was not stored.
    EXPECT_TRUE(EventTread(events[0]).IsEmpty());
}

// A motorcycle has one tyre at each end, so the editor offers two depths and keeps them in the
// left-hand values.
TEST_F(TiresPageTest, TwoWheelerFieldsLinkedEntryAndDelete) {
    const QString moto = AddVehicle("vt.motorcycle", ckKm, {});
    const QString set = AddSet(moto, "tt.summer", "Michelin", EncodeDate(2024, 4, 1));
    TKXTireEvent linked;
    linked.TireSetId = set;
    linked.Kind = tekTread;
    linked.Date = EncodeDate(2026, 9, 1);
    linked.EntryId = "entry-1";
    linked.TreadFl = 3.1;
    linked.TreadRl = 2.2;
    SaveTireEvent(Repo(), linked);

    auto& page = Show<TKXTireEventEditPage>(ffMobile, 390, linked.Id);
    EXPECT_EQ(page.Title(), "Profilmessung");
    auto numbers = Visible<TKXNumberField>();
    // Both captions must be there, as their fields are used below. The caption of a right front
    // wheel must be missing.
    ASSERT_TRUE(Captioned(numbers, "Vorderrad"));
    ASSERT_TRUE(Captioned(numbers, "Hinterrad"));
    EXPECT_FALSE(Captioned(numbers, "Vorn rechts"));
    EXPECT_EQ(Captioned(numbers, "Hinterrad")->Text(), "2,2");
    Type(Captioned(numbers, "Hinterrad"), "2,0");
    // Typing reaches the event at once, before any save. The right-hand value stays 0, so the one
    // rear depth is not doubled.
    EXPECT_EQ(page.Event()->TreadRl, 2.0);
    EXPECT_EQ(page.Event()->TreadRr, 0);
    EXPECT_TRUE(
        VisibleTexts().contains("Mit einem Logbuch-Eintrag verknüpft – Betrag und Beleg stehen dort."));
    Screenshot("tire-event-moto-phone");
    for (TKXButton* button : Visible<TKXButton>())
        if (button->Caption() == "Zum Eintrag")
            button->Click();
    ProcessQueued();
    // The link leads to the entry named in the event, which holds the amount and the receipt.
    EXPECT_EQ(FShell.Calls.last(), "push entry_edit entry-1");

    FShell.ConfirmAnswer = true;
    page.DeleteClick();
    EXPECT_EQ(FShell.Questions.last(), "Profilmessung vom 01.09.2026 löschen?");
    // Like a set, a deleted event is only marked and can still be loaded by its id.
    EXPECT_TRUE(Repo().LoadTireEvent(linked.Id)->Deleted);
    EXPECT_EQ(FShell.Toasts.last(), "Gelöscht");
}

// Which set is fitted follows from the newest event by date, not from the one entered last.
TEST_F(TiresPageTest, AFittingBeforeALaterRemovalChangesNoFlag) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    const QString set = AddSet(car, "tt.summer", "Michelin", EncodeDate(2024, 4, 1));
    AddEvent(set, tekUnmount, EncodeDate(2026, 9, 1));
    auto& page = Show<TKXTireEventEditPage>(ffDesktop, 1100, "new:" + set + ":0");
    TKXDateField* date = Captioned(Visible<TKXDateField>(), "Datum");
    ASSERT_TRUE(date);
    // In Qt, setText does not emit textEdited, which stands for typing by the user. The signal is
    // sent by hand, so that the page takes over the date.
    date->Edit()->setText("01.08.2026");
    emit date->Edit()->textEdited(date->Edit()->text());
    EXPECT_EQ(page.Event()->Date, EncodeDate(2026, 8, 1));
    page.SaveClick();
    // The fitting of 1 August is stored as the second event, but the removal of 1 September is
    // later, so the set stays off the car.
    EXPECT_EQ(Repo().TireEvents(set).size(), 2u);
    EXPECT_FALSE(Repo().LoadTireSet(set)->Active);
}

// 21,000 km read on 1 October; a fitting typed at 15,000 km.
TEST_F(TiresPageTest, ATyreEventBelowTheReadingBeforeItsDateIsSavedOnlyOnYes) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    AddReading(EncodeDate(2026, 10, 1), 21000);
    const QString set = AddSet(car, "tt.winter", "Continental", EncodeDate(2024, 10, 1));
    auto& page = Show<TKXTireEventEditPage>(ffDesktop, 1100, "new:" + set + ":0");
    Type(Captioned(Visible<TKXNumberField>(), "Zählerstand"), "15000");
    // The same page is saved twice, first answered with No, then with Yes. After the No it must
    // still hold the typed values, or the second round could not save them.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        FShell.ConfirmAnswer = yes;
        // Emptied in each round, so that the comparison below proves exactly one question per
        // save.
        FShell.Questions.clear();
        page.SaveClick();
        ProcessQueued();
        EXPECT_EQ(FShell.Questions, QStringList({"Der Zählerstand 15.000 km liegt unter dem vorigen Stand "
                                                 "21.000 km. Trotzdem speichern?"}));
        EXPECT_EQ(Repo().TireEvents(set).size(), yes ? 1u : 0u);
        EXPECT_EQ(FShell.Toasts.contains("Gespeichert"), yes);
        EXPECT_EQ(FShell.Calls.contains("pop"), yes);
    }
    EXPECT_EQ(Repo().TireEvents(set).front().CounterValue, 15000);
    // Once confirmed, the low reading has no further effect: the fitting counts like any other and
    // makes the set active.
    EXPECT_TRUE(Repo().LoadTireSet(set)->Active);
}

// ---- tyre change wizard ----

TEST(TireChangeRules, StepBar) {
    // Four segments with gaps of 6 between them: (418 - 3 * 6) / 4 = 100 wide, starting at 0, 106,
    // 212 and 318. Segments up to the current step have the strong colour, later ones the pale
    // one.
    const std::vector<TKXStepSegment> segments = StepBarSegments(418, 6, 2);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0].Rect, QRectF(0, 0, 100, 6));
    EXPECT_EQ(segments[1].Rect, QRectF(106, 0, 100, 6));
    EXPECT_EQ(segments[3].Rect, QRectF(318, 0, 100, 6));
    EXPECT_EQ(segments[1].Color, TKXTheme::Action);
    EXPECT_EQ(segments[2].Color, TKXTheme::AccentPale);

    TKXStepBar bar;
    bar.SetSize(418, 6);
    bar.SetStep(3);
    // Checks the painted result as well: x = 250 lies in the third segment (212 to 312), 360 in
    // the fourth (318 to 418) and 103 in the first gap (100 to 106).
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(250, 3), QColor::fromRgba(TKXTheme::Action));     // the third segment
    EXPECT_EQ(image.pixelColor(360, 3), QColor::fromRgba(TKXTheme::AccentPale)); // the fourth
    EXPECT_NE(image.pixelColor(103, 3), QColor::fromRgba(TKXTheme::Action));     // a gap
    EXPECT_NE(image.pixelColor(103, 3), QColor::fromRgba(TKXTheme::AccentPale));
}

// Gives the wizard tests a car with three sets: summer tyres fitted, winter tyres in store and an
// old winter set already disposed of. It also records the data changes the program reports.
class TireChangeTest : public TiresPageTest {
protected:
    TireChangeTest() {
        FCar = AddVehicle("vt.car", ckKm, {});
        // The reading that typed counter values are measured against in most tests here.
        AddReading(EncodeDate(2026, 10, 1), 20000);
        FSummer = AddSet(FCar, "tt.summer", "Michelin", EncodeDate(2024, 4, 1), "Garage");
        FWinter = AddSet(FCar, "tt.winter", "Continental", EncodeDate(2023, 10, 1), "Reifenhotel");
        FOld = AddSet(FCar, "tt.winter", "Alt", EncodeDate(2015, 10, 1));
        // Disposed of, this set must not be offered, although its kind would suit the season.
        AddEvent(FOld, tekDisposal, EncodeDate(2022, 4, 1));
        AddEvent(FSummer, tekMount, EncodeDate(2026, 4, 1), {}, 15000);
        // Added last, so that the changes made by the set-up above are not recorded and a test can
        // compare the whole list.
        TKXApp::Current().AddListener([this](TKXChange change) { FChanges.push_back(change); });
    }
    // Each call opens the page anew at its first step; tests call it again after changing the
    // stored sets.
    TKXTireChangePage& Wizard(TKXFormFactor factor = ffDesktop, double width = 1100) {
        return Show<TKXTireChangePage>(factor, width, FCar);
    }
    // Takes every visible list row, so the placeholder for "no other set" is among the titles too.
    QStringList RowTitles() {
        QStringList titles;
        for (TKXListRow* row : Visible<TKXListRow>())
            titles << row->TitleLabel()->Text();
        return titles;
    }
    // Clicks the first button with that caption and lets the page finish its update. It returns
    // right away because a click can rebuild the page, after which the other pointers in the list
    // may be stale. A missing button fails the test without ending it.
    void Click(const QString& caption) {
        for (TKXButton* button : Visible<TKXButton>())
            if (button->Caption() == caption) {
                button->Click();
                ProcessQueued();
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
    }

    QString FCar, FSummer, FWinter, FOld;
    std::vector<TKXChange> FChanges;
};

// The full way through the wizard with each optional part filled in: a reading, a tread depth and
// an amount.
TEST_F(TireChangeTest, PreselectsTheSeasonsSetAndWalksTheSteps) {
    auto& page = Wizard();
    EXPECT_EQ(page.Values().SetId, FWinter); // October: the winter set
    EXPECT_EQ(page.Values().OldSetId, FSummer);
    // The storage place of the set coming off is proposed for putting it back.
    EXPECT_EQ(page.Values().Storage, "Garage");
    EXPECT_EQ(RowTitles(), QStringList({"Continental Modell"})); // neither the fitted nor the disposed set
    TKXListRow* chosen = Visible<TKXListRow>()[0];
    EXPECT_TRUE(chosen->Selected());
    EXPECT_TRUE(VisibleTexts().contains("gewählt"));
    EXPECT_TRUE(VisibleTexts().contains("Aktuell montiert: Sommer · Michelin Modell"));
    EXPECT_FALSE(VisibleTexts().contains("Zurück"));
    Screenshot("tire-change-1-desktop-de");

    Click("Weiter");
    EXPECT_EQ(page.Step(), 2);
    EXPECT_TRUE(VisibleTexts().contains("Zuletzt erfasst: 20.000 km"));
    Screenshot("tire-change-2-desktop-de");
    TKXNumberField* counter = Captioned(Visible<TKXNumberField>(), "Zählerstand");
    // Equal to the last reading, which is allowed; only a lower one brings the hint.
    Type(counter, "20000");
    Click("Weiter");
    EXPECT_TRUE(FShell.Toasts.isEmpty()); // the reading before: no hint
    Click("Zurück");
    // The field is looked up again after each change of step, as the steps put up their own
    // fields.
    Type(Captioned(Visible<TKXNumberField>(), "Zählerstand"), "19999");
    Click("Weiter");
    // The low reading is only pointed out here and the wizard goes on to step 3. The question that
    // can stop it comes at the save.
    EXPECT_EQ(FShell.Toasts.last(), "Hinweis: Zählerstand liegt unter dem zuletzt erfassten (20.000 km).");
    EXPECT_EQ(page.Step(), 3);
    Type(Captioned(Visible<TKXNumberField>(), "Vorn links"), "7,5");
    Screenshot("tire-change-3-desktop-de");
    Click("Weiter");
    EXPECT_EQ(page.Step(), 4);
    EXPECT_TRUE(VisibleTexts().contains("Wechsel speichern"));
    EXPECT_TRUE(VisibleTexts().contains(
        "14.10.2026: Winter · Continental Modell wird montiert. Sommer · Michelin Modell wird abmontiert und "
        "eingelagert (Garage)."));
    EXPECT_TRUE(VisibleTexts().contains("Zählerstand 19.999 km"));
    EXPECT_TRUE(VisibleTexts().contains("Kleiner als der letzte Stand (20.000 km) – bitte prüfen"));
    EXPECT_TRUE(VisibleTexts().contains("Profil: kleinster Wert 7,5 mm"));
    // An amount makes the save write a logbook entry as well, since the switch for it is on from
    // the start.
    Type(Visible<TKXMoneyField>()[0], "45,00");
    Screenshot("tire-change-4-desktop-de");
    Click("Wechsel speichern");

    EXPECT_EQ(
        FShell.Questions,
        QStringList(
            {"Der Zählerstand 19.999 km liegt unter dem vorigen Stand 20.000 km. Trotzdem speichern?"}));
    EXPECT_EQ(FShell.Toasts.last(), "Reifenwechsel gespeichert");
    EXPECT_EQ(FShell.Calls.last(), "pop");
    // Fitting, removal and entry are reported as one change, of the kind for entries.
    EXPECT_EQ(FChanges, std::vector<TKXChange>{chEntries});
    EXPECT_TRUE(Repo().LoadTireSet(FWinter)->Active);
    EXPECT_FALSE(Repo().LoadTireSet(FSummer)->Active);
    const std::optional<TKXTireEvent> mount = Repo().TireEvents(FWinter).front();
    EXPECT_EQ(mount->Kind, tekMount);
    EXPECT_EQ(mount->CounterValue, 19999);
    EXPECT_EQ(mount->TreadFl, 7.5);
    // The fitting event holds the id of the entry made with it, which is how the two find each
    // other.
    const std::optional<TKXEntry> entry = Repo().LoadEntry(mount->EntryId);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Kind, ekTire);
    EXPECT_EQ(entry->Title, "Reifenwechsel: Winter · Continental Modell");
    EXPECT_EQ(entry->Amount, Currency::Units(45));
    EXPECT_EQ(entry->CounterValue, 19999);
    EXPECT_FALSE(entry->CategoryId.isEmpty());
}

// Three parts: when an entry is built at all, that a failed save leaves nothing behind, and the
// wizard with its entry switched off.
TEST_F(TireChangeTest, WithoutAmountNoEntryAndAFailedChangeLeavesNeitherHalf) {
    TKXTireChangeValues v;
    v.VehicleId = FCar;
    // The vehicle has no counter here, so the reading of 500 given below must not reach the entry.
    v.CounterKind = ckNone;
    v.SetId = FWinter;
    v.Date = KToday;
    v.Counter = 500;
    v.Amount = Currency::Units(30);
    v.CreateEntry = false;
    // Either condition alone prevents the entry: the switch being off, or an amount of zero.
    EXPECT_FALSE(TireChangeEntry(Repo(), v, {}));
    v.CreateEntry = true;
    v.Amount = Currency();
    EXPECT_FALSE(TireChangeEntry(Repo(), v, {}));
    v.Amount = Currency::Units(30);
    // The function passed in answers for a category id. On a No the entry falls back to the
    // general tyre category, on a Yes it gets the one for a wheel swap.
    const std::optional<TKXEntry> entry = TireChangeEntry(Repo(), v, [](const QString&) { return false; });
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->CategoryId, "cost.tire");
    EXPECT_EQ(entry->CounterValue, 0); // no counter
    EXPECT_EQ(TireChangeEntry(Repo(), v, [](const QString&) { return true; })->CategoryId,
              "cost.tire.wheel_swap");

    const size_t entriesBefore = Repo().Entries(FCar, 0, 0, {}).size();
    // Makes each insert of a tyre event fail, so the save breaks off partway. The entry and the
    // flags of both sets must then be as before, which holds only if everything is written in one
    // transaction.
    FStore.Store().Exec("CREATE TEMP TRIGGER refuse_event BEFORE INSERT ON tire_event "
                        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    const TKXTireChange change{.VehicleId = v.VehicleId,
                               .SetId = v.SetId,
                               .Date = v.Date,
                               .Counter = v.Counter,
                               .Tread = {},
                               .Storage = {}};
    EXPECT_ANY_THROW(SaveTireChange(TKXApp::Current(), change, entry));
    EXPECT_EQ(Repo().Entries(FCar, 0, 0, {}).size(), entriesBefore);
    EXPECT_TRUE(Repo().LoadTireSet(FSummer)->Active);
    // Has to go before the wizard part, which stores real events.
    FStore.Store().Exec("DROP TRIGGER refuse_event");

    Wizard();
    // Three clicks lead from step 1 to step 4, with the proposed values left as they are.
    for (int step = 2; step <= 4; ++step)
        Click("Weiter");
    Type(Visible<TKXMoneyField>()[0], "30");
    // Switches the entry off although an amount is typed: the switch wins.
    Visible<TKXSwitchField>()[0]->Switch()->Click();
    Click("Wechsel speichern");
    // With no entry written the change is reported as one of tyres. As the list holds nothing
    // else, the failed save above reported nothing.
    EXPECT_EQ(FChanges, std::vector<TKXChange>{chTires});
    EXPECT_EQ(Repo().Entries(FCar, 0, 0, {}).size(), entriesBefore);
}

TEST_F(TireChangeTest, NoOtherSetNoVehicleAndAllSeasonPreselection) {
    TKXTireSet winter = *Repo().LoadTireSet(FWinter);
    winter.KindId = "tt.all_season";
    Repo().Save(winter);
    // The season's own kind is preferred, but all-season tyres are chosen when there is no such
    // set.
    EXPECT_EQ(Wizard().Values().SetId, FWinter); // only an all-season set is stored
    DeleteTireSetWithEvents(Repo(), FWinter);
    auto& page = Wizard(ffMobile, 390);
    EXPECT_TRUE(page.Values().SetId.isEmpty());
    // Only the fitted and the disposed set are left, and neither can be put on, so a placeholder
    // row takes the place of the list.
    EXPECT_EQ(RowTitles(), QStringList({"Kein anderer Satz vorhanden"}));
    Screenshot("tire-change-1-phone-de");
    Click("Weiter");
    EXPECT_EQ(FShell.Toasts.last(), "error: Bitte den Satz wählen, der montiert wird.");
    // Without a chosen set the wizard does not leave the first step.
    EXPECT_EQ(page.Step(), 1);

    // A set made meanwhile in the set editor shows up, as the first step rebuilds on data changes.
    AddSet(FCar, "tt.winter", "Neu", EncodeDate(2026, 10, 1));
    page.DataChanged(); // as the shell passes the change on
    ProcessQueued();
    EXPECT_EQ(RowTitles(), QStringList({"Neu Modell"}));

    // With no current vehicle set and an id that is not stored, the page has no car to work on and
    // must say so instead of failing.
    TKXApp::Current().SetCurrentVehicleId({});
    Show<TKXTireChangePage>(ffDesktop, 1100, "gone");
    EXPECT_TRUE(VisibleTexts().contains("Noch kein Fahrzeug"));
}

TEST_F(TireChangeTest, StepsInEnglishOnThePhone) {
    SetLanguage("en");
    auto& page = Wizard(ffMobile, 390);
    Screenshot("tire-change-1-phone-en");
    // The number is both the step expected after the click and part of the picture's name.
    for (int step = 2; step <= 4; ++step) {
        Click("Next");
        EXPECT_EQ(page.Step(), step);
        Screenshot(QStringLiteral("tire-change-%1-phone-en").arg(step));
    }
    EXPECT_TRUE(VisibleTexts().contains("Save change"));
    SetLanguage("de");
}

// A tractor counted in hours: 1,000 h on 1 September and 1,100.5 h on 10 October; the change is
// entered today and dated back to 15 September.
TEST_F(TireChangeTest, ABackDatedChangeTakesTheReadingBeforeItsDate) {
    const QString tractor = AddVehicle("vt.tractor", ckHours, {});
    for (const auto& [date, value] :
         {std::pair{EncodeDate(2026, 9, 1), 1000.0}, std::pair{EncodeDate(2026, 10, 10), 1100.5}}) {
        TKXEntry reading;
        reading.Kind = ekCost;
        reading.Date = date;
        reading.CounterValue = value;
        // Names the vehicle's main counter explicitly, here the one in hours.
        reading.CounterId = Repo().LoadVehicle(tractor)->MainCounterId;
        reading.Amount = Currency::Units(10);
        AddEntry(reading);
    }
    const QString set = AddSet(tractor, "tt.agri", "Trelleborg", EncodeDate(2024, 4, 1));
    auto& page = Show<TKXTireChangePage>(ffDesktop, 1100, tractor);
    EXPECT_EQ(page.Values().Counter, 1100.5); // dated today: the newest reading
    page.SelectSetClick(set);
    ProcessQueued();
    Click("Weiter");
    ASSERT_EQ(page.Step(), 2);
    TKXDateField* date = Visible<TKXDateField>()[0];
    // Set and signalled by hand, as setText alone does not count as typing.
    date->Edit()->setText("15.09.2026");
    emit date->Edit()->textEdited("15.09.2026");
    // On 15 September the reading of 10 October was not there yet, so the 1,000 h of 1 September
    // is proposed and named as the last one.
    EXPECT_EQ(page.Values().Counter, 1000);
    EXPECT_EQ(Captioned(Visible<TKXNumberField>(), "Zählerstand")->Text(), "1.000,0");
    EXPECT_TRUE(VisibleTexts().contains("Zuletzt erfasst: 1.000 h"));
    Screenshot("tire-change-2-dated-back-desktop-de");

    // Lies between the two readings, which is right for a date between them. Compared with the
    // newest reading, 1,100.5 h, it would wrongly look too low.
    Type(Captioned(Visible<TKXNumberField>(), "Zählerstand"), "1050,5");
    Click("Weiter");
    EXPECT_EQ(page.Step(), 3);
    EXPECT_TRUE(FShell.Toasts.isEmpty()); // below the later reading, above the one before
    Click("Zurück");
    EXPECT_EQ(Captioned(Visible<TKXNumberField>(), "Zählerstand")->Text(), "1.050,5"); // typed: it stays
    Type(Captioned(Visible<TKXNumberField>(), "Zählerstand"), "950");
    Click("Weiter");
    // Compares the whole list: 950 h brought the one hint of this test, measured against the 1,000
    // h before the date.
    EXPECT_EQ(FShell.Toasts,
              QStringList({"Hinweis: Zählerstand liegt unter dem zuletzt erfassten (1.000 h)."}));
    Click("Weiter");
    Click("Wechsel speichern");
    EXPECT_EQ(
        FShell.Questions,
        QStringList({"Der Zählerstand 950 h liegt unter dem vorigen Stand 1.000 h. Trotzdem speichern?"}));
    const std::vector<TKXTireEvent> events = Repo().TireEvents(set);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Date, EncodeDate(2026, 9, 15));
    EXPECT_EQ(events[0].CounterValue, 950);
}

// The change stands at step 3 with 20,500 km (above the 20,000 km of 1 October) when another editor
// saves 21,000 km dated 10 October; at step 4 one more saves 21,500 km dated 12 October.
TEST_F(TireChangeTest, AHigherReadingSavedMeanwhileIsAskedAtSave) {
    // Stores a reading past the open wizard. The wizard must therefore not rely on the last
    // reading it saw at step 2.
    const auto saveReading = [this](TDate date, double counter) {
        TKXEntry reading;
        reading.VehicleId = FCar;
        reading.Kind = ekCost;
        reading.Date = date;
        reading.CounterValue = counter;
        reading.Amount = Currency::Units(10);
        TKXEntryTireLink link;
        SaveEntryWithLinks(TKXApp::Current(), reading, QString(), link);
    };
    auto& page = Wizard();
    Click("Weiter");
    Type(Captioned(Visible<TKXNumberField>(), "Zählerstand"), "20500");
    Click("Weiter");
    ASSERT_EQ(page.Step(), 3);
    // 20,500 km is above the only reading so far, so no hint appears.
    EXPECT_TRUE(FShell.Toasts.isEmpty());

    saveReading(EncodeDate(2026, 10, 10), 21000);
    Click("Weiter");
    ASSERT_EQ(page.Step(), 4);
    // Returns the label rather than just whether it is there, because its colour is checked as
    // well. Null if the text is not shown.
    const auto warning = [this](const QString& text) -> TKXText* {
        for (TKXText* label : Visible<TKXText>())
            if (label->Text() == text)
                return label;
        return nullptr;
    };
    // Step 4 compares again when it is put up and now finds the 21,000 km saved a moment ago.
    TKXText* lower = warning("Kleiner als der letzte Stand (21.000 km) – bitte prüfen");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->Color(), TKXTheme::ErrorText);
    EXPECT_TRUE(VisibleTexts().contains("Zählerstand 20.500 km"));
    Screenshot("tire-change-4-lower-desktop-de");

    saveReading(EncodeDate(2026, 10, 12), 21500);
    FShell.ConfirmAnswer = false;
    Click("Wechsel speichern");
    // The question names 21,500 km, not the 21,000 km shown at step 4, so the save looks the
    // previous reading up once more.
    EXPECT_EQ(FShell.Questions, QStringList({"Der Zählerstand 20.500 km liegt unter dem vorigen Stand 21.500 "
                                             "km. Trotzdem speichern?"}));
    // After No nothing may be half done: no fitting, the summer set still on the car and the page
    // still open.
    EXPECT_TRUE(Repo().TireEvents(FWinter).empty());
    EXPECT_TRUE(Repo().LoadTireSet(FSummer)->Active);
    EXPECT_FALSE(FShell.Calls.contains("pop"));

    SetLanguage("en");
    // Building the page again must keep the step and the typed 20,500 km, and the warning now
    // takes in the newest reading.
    page.Rebuild();
    EXPECT_TRUE(warning("Lower than the last reading (21,500 km) – please check"));
    Screenshot("tire-change-4-lower-desktop-en");
    Click("Save change");
    EXPECT_EQ(FShell.Questions.last(),
              "The reading 20,500 km is below the previous reading 21,500 km. Save anyway?");
    SetLanguage("de");
    page.Rebuild();

    FShell.ConfirmAnswer = true;
    Click("Wechsel speichern");
    EXPECT_EQ(FShell.Toasts.last(), "Reifenwechsel gespeichert");
    EXPECT_EQ(FShell.Calls.last(), "pop");
    ASSERT_EQ(Repo().TireEvents(FWinter).size(), 1u);
    // Yes stores the value as typed; it is not raised to the previous reading.
    EXPECT_EQ(Repo().TireEvents(FWinter).front().CounterValue, 20500);
    EXPECT_TRUE(Repo().LoadTireSet(FWinter)->Active);
}

// Readings of 20,000 km on 1 September, 21,000 km on 1 October and one dated after today.
TEST_F(TiresPageTest, ATyreEventAndAFittingTodayTakeTheReadingBeforeTheirDate) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    for (const auto& [date, value] :
         {std::pair{EncodeDate(2026, 9, 1), 20000.0}, std::pair{EncodeDate(2026, 10, 1), 21000.0},
          std::pair{EncodeDate(2026, 10, 20), 30000.0}}) {
        // The 30,000 km is dated 20 October, after the test day, and must not be proposed for an
        // event of today.
        AddReading(date, value);
    }
    const QString summer = AddSet(car, "tt.summer", "Michelin", EncodeDate(2024, 4, 1));
    auto& page = Show<TKXTireEventEditPage>(ffDesktop, 1100, "new:" + summer + ":2");
    EXPECT_EQ(page.Event()->CounterValue, 21000);
    TKXDateField* date = Visible<TKXDateField>()[0];
    // Uses the same date field each time, so a change of date must not replace the field.
    const auto dateTo = [date](const char* text) {
        date->Edit()->setText(text);
        emit date->Edit()->textEdited(text);
    };
    dateTo("15.09.2026");
    // A proposed reading follows the date: on 15 September the latest one was 20,000 km.
    EXPECT_EQ(page.Event()->CounterValue, 20000);
    EXPECT_EQ(Captioned(Visible<TKXNumberField>(), "Zählerstand")->Text(), "20.000");
    Type(Captioned(Visible<TKXNumberField>(), "Zählerstand"), "20500");
    dateTo("05.10.2026");
    EXPECT_EQ(page.Event()->CounterValue, 20500); // typed: it stays

    TKXTireSet winter;
    winter.VehicleId = car;
    winter.KindId = "tt.winter";
    // Fits the set without the editor. The event this creates has to pick its reading by the same
    // rule: 21,000 km, not the later 30,000 km.
    SaveTireSet(TKXApp::Current(), winter, tfFitToday);
    const std::vector<TKXTireEvent> fitted = Repo().TireEvents(winter.Id);
    ASSERT_EQ(fitted.size(), 1u);
    EXPECT_EQ(fitted[0].CounterValue, 21000);
}

// Two counters compete for being the main one: the km counter by its own flag, the hour counter
// because the vehicle names it. The vehicle's word counts.
TEST_F(TiresPageTest, TheTyrePagesTakeTheCounterTheVehicleNamesAsMain) {
    const QString car = AddVehicle("vt.car", ckKm, {}); // its km counter flagged as main
    TKXCounter hours;
    hours.VehicleId = car;
    hours.Kind = ckHours;
    Repo().Save(hours);
    TKXVehicle vehicle = *Repo().LoadVehicle(car);
    vehicle.MainCounterId = hours.Id;
    Repo().Save(vehicle);
    const TKXTireCounter counter = TireCounterOf(Repo(), car);
    EXPECT_EQ(counter.Id, hours.Id);
    EXPECT_EQ(counter.Kind, ckHours);
    // Without a vehicle there is no counter, and the call still gives a usable answer.
    EXPECT_EQ(TireCounterOf(Repo(), QString()).Kind, ckNone);
}

// ---- command-line sample data ----

TEST(TireSeedRules, CommandLineValues) {
    struct Row {
        QStringList Arguments;
        const char* Name;
        const char* Value;
    };
    // Leading dashes and slashes are skipped in any mix, the name is compared without case, and
    // the value keeps its case. The first match wins, so "Change" beats "tires". The name has to
    // match in full: "tireseeds" is not "tireseed". An absent name and an empty value both give an
    // empty text.
    const Row rows[] = {
        {{"--tireseed=1"}, "tireseed", "1"}, {{"data=/x", "/TIRESEED=yes"}, "tireseed", "yes"},
        {{"tireseed="}, "tireseed", ""},     {{"-/-tiretest=Change", "tiretest=tires"}, "tiretest", "Change"},
        {{"tireseeds=1"}, "tireseed", ""},   {{}, "tireseed", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Arguments.join(' ').toStdString());
        EXPECT_EQ(ReadCommandLineValue(row.Arguments, row.Name), QString::fromUtf8(row.Value));
    }
    EXPECT_EQ(StartTireSeeder({"tiretest=tires"}), nullptr); // a mode alone does nothing
    // An empty value counts as not asked for.
    EXPECT_EQ(StartTireSeeder({"tireseed="}), nullptr);
}

TEST_F(TiresPageTest, SeederGivesUpAfterSixtyOneTicks) {
    int asked = 0;
    // The seeder asks this function for the shell at each tick; null means that there is no window
    // yet. Calling Tick directly saves the test from waiting for a timer.
    TKXTireSeeder seeder(nullptr, "tires", [&]() -> IKXShell* {
        ++asked;
        return nullptr;
    });
    for (int tick = 1; tick <= 60; ++tick)
        seeder.Tick();
    EXPECT_TRUE(seeder.Running());
    // The 61st tick still asks once more and then stops, hence 61 questions in all.
    seeder.Tick();
    EXPECT_FALSE(seeder.Running());
    EXPECT_EQ(asked, 61);
    EXPECT_TRUE(Repo().TireSets(VehicleOfType("vt.car")).empty());
}

// Each mode must lead to exactly one page call, and the sample sets must be added only once
// however often the seeder runs.
TEST_F(TiresPageTest, SeedModesOpenTheirPages) {
    TTestVehicle car, tractor, moto, trailer;
    tractor.Type = "vt.tractor";
    moto.Type = "vt.motorcycle";
    trailer.Type = "vt.trailer";
    const QString carId = SaveVehicle(car);
    const QString tractorId = SaveVehicle(tractor);
    const QString motoId = SaveVehicle(moto);
    const QString trailerId = SaveVehicle(trailer);
    int changes = 0;
    TKXApp::Current().AddListener([&](TKXChange change) { changes += change == chTires; });
    // The first run adds the sample sets; the three of the car are checked here, and the whole run
    // reports one change.
    RunTireSeed(&FShell, "");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Repo().TireSets(carId).size(), 3u);
    // Finds the set that mode "stored" should open: not fitted and with a storage place. Empty if
    // there is none.
    const QString stored = [&] {
        for (const TKXTireSet& set : Repo().TireSets(carId))
            if (!set.Active && !set.Storage.isEmpty())
                return set.Id;
        return QString();
    }();
    const QString fitted = Repo().TireSets(carId).front().Id;
    struct Row {
        const char* Mode;
        QString Call;
    };
    const Row rows[] = {
        {"tires", "push tires "},
        {"stored", "push tireset_edit " + stored},
        {"event", "push tire_event_edit new:" + fitted + ":2"},
        {"Change", "push tire_change "},
        {"vehicle", "navigate vehicle"},
        {"entry", "push entry_edit new:tire"},
        {"new", "push tireset_edit new:" + carId},
        {"agri", "push tires " + tractorId},
        {"moto", "push tires " + motoId},
        {"trailer", "push tires " + trailerId},
        {"nothing", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Mode);
        FShell.Calls.clear();
        RunTireSeed(&FShell, row.Mode);
        // Compares the whole list of calls, so a mode that opens a second page fails too. An
        // unknown mode opens nothing.
        EXPECT_EQ(FShell.Calls, row.Call.isEmpty() ? QStringList() : QStringList({row.Call}));
    }
    EXPECT_EQ(changes, 1); // the later runs added no sets
    // Takes the storage place from the sets that are not fitted. Mode "stored" then has no set to
    // open and must do nothing, rather than open an editor with an empty id.
    for (const TKXTireSet& set : Repo().TireSets(carId))
        if (!set.Active) {
            TKXTireSet unstored = set;
            unstored.Storage.clear();
            Repo().Save(unstored);
        }
    FShell.Calls.clear();
    RunTireSeed(&FShell, "stored");
    EXPECT_TRUE(FShell.Calls.isEmpty());
}

namespace {

// Lets the real main window run in a test without any GPS work.
class TIdleGps : public IKXGpsHost {
public:
    void Start() override {}
    void Shutdown() override {}
};

} // namespace

// The only seeder test with the real window as the shell, so route, page and sample data have to
// fit together.
TEST_F(TiresPageTest, CommandLineSeedOpensTheTyresPageInTheWindow) {
    // The window can open a page by its route only once the pages are registered.
    RegisterPages();
    const QString car = AddVehicle("vt.car", ckKm, {});
    // The options hold plain pointers to both hosts. They are declared before the window so that
    // they outlive it.
    TKXIdleSyncHost sync;
    TIdleGps gps;
    TKXMainOptions options;
    options.SystemLanguage = QStringLiteral("de");
    options.SyncHost = &sync;
    options.GpsHost = &gps;
    auto window = std::make_unique<TfrmMain>(options);
    window->SetSize(1100, 800);
    window->show();
    ProcessQueued();

    TKXTireSeeder seeder(nullptr, ReadCommandLineValue({"tireseed=1", "tiretest=tires"}, "tiretest"),
                         [&]() -> IKXShell* { return window.get(); });
    // The window is there from the start, so a single tick does the work and ends the seeder.
    seeder.Tick();
    ProcessQueued();
    EXPECT_FALSE(seeder.Running());
    auto pages = window->findChildren<TKXTiresPage*>();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->VehicleId(), car);
    EXPECT_TRUE(kx::test::VisibleTexts(pages[0]).contains("Michelin Primacy 4+"));
    // Closed here, while hosts and database still exist; the queued work left by the closing is
    // then run as well.
    window.reset();
    ProcessQueued();
}

// The question as the program's window asks it over each tyre editor, in both languages: 19,500 km
// typed with 20,000 km read on 1 October.
TEST_F(TireChangeTest, TheWindowAsksOverTheTyreEditors) {
    RegisterPages();
    TKXIdleSyncHost sync;
    TIdleGps gps;
    struct Row {
        const char* Name;
        QString Route;
        QString Argument;
        // An ASSERT inside such a function leaves only the function, not the test. The check for
        // the overlay further down catches a save that never came about.
        std::function<void(TfrmMain&)> Save; // types the reading and clicks the save
    };
    const Row rows[] = {
        {"tire-change", QStringLiteral("tire_change"), FCar,
         [this](TfrmMain& window) {
             const auto pages = window.findChildren<TKXTireChangePage*>();
             ASSERT_EQ(pages.size(), 1u);
             TKXTireChangePage* page = pages[0];
             page->NextClick();
             ProcessQueued();
             // The caption goes through Tr because each row also runs in English.
             Type(Captioned(Visible<TKXNumberField>(page), Tr("Zählerstand")), "19500");
             // The first click led to step 2, two more lead to the last step, which has the save.
             for (int step = 3; step <= 4; ++step) {
                 page->NextClick();
                 ProcessQueued();
             }
             ASSERT_EQ(page->Step(), 4);
             page->SaveClick();
         }},
        {"tire-event", QStringLiteral("tire_event_edit"), "new:" + FWinter + ":0",
         [this](TfrmMain& window) {
             const auto pages = window.findChildren<TKXTireEventEditPage*>();
             ASSERT_EQ(pages.size(), 1u);
             Type(Captioned(Visible<TKXNumberField>(pages[0]), Tr("Zählerstand")), "19500");
             pages[0]->SaveClick();
         }},
    };
    for (const Row& row : rows)
        for (const char* lang : {"de", "en"}) {
            SCOPED_TRACE(std::string(row.Name) + " " + lang);
            TKXMainOptions options;
            // Each window is started in its language through an argument, and the expected
            // question is built with Tr and FormatCounter, so one check serves both.
            options.Arguments = {QStringLiteral("lang=") + lang};
            options.SystemLanguage = QStringLiteral("de");
            options.SyncHost = &sync;
            options.GpsHost = &gps;
            auto window = std::make_unique<TfrmMain>(options);
            window->SetSize(1100, 860);
            window->show();
            ProcessQueued();
            window->Push(row.Route, row.Argument);
            ProcessQueued();
            row.Save(*window);
            ProcessQueued();
            // The save returns while the question is still open in the overlay. The check has to
            // stop the test here, as the overlay is used next.
            ASSERT_NE(window->Overlay(), nullptr);
            EXPECT_TRUE(
                VisibleTexts(window->Overlay())
                    .contains(Tr("Der Zählerstand %1 liegt unter dem vorigen Stand %2. Trotzdem speichern?")
                                  .arg(FormatCounter(ckKm, 19500), FormatCounter(ckKm, 20000))));
            SaveScreenshot(window.get(), QStringLiteral(KX_SCREENSHOT_DIR),
                           QStringLiteral("%1-question-desktop-%2").arg(row.Name, lang));
            // The window closes with the question unanswered, which must not count as a Yes.
            window.reset();
            ProcessQueued();
        }
    SetLanguage("de");
    EXPECT_TRUE(Repo().TireEvents(FWinter).empty()); // never answered
}

} // namespace kx::test

namespace kx::test {

TEST_F(TiresPageTest, TextOrNegativeInANumberFieldBlocksTheSave) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    const QString summer = AddSet(car, "tt.summer", "Michelin", EncodeDate(2024, 4, 1));
    auto& set = Show<TKXTireSetEditPage>(ffDesktop, 1100, "new:" + car);
    // The helper gets the save as one function and the number of stored sets as the other, so it
    // can tell whether a refused save wrote something.
    ExpectBadNumbersRefused([&set] { set.SaveClick(); },
                            [this, car] { return static_cast<int>(Repo().TireSets(car).size()); });
    // Fitting and tread check, the two kinds whose depths the save rule above keeps.
    for (const char* kind : {"0", "2"}) {
        SCOPED_TRACE(kind);
        auto& event = Show<TKXTireEventEditPage>(ffDesktop, 1100, "new:" + summer + ":" + kind);
        ExpectBadNumbersRefused(
            [&event] { event.SaveClick(); },
            [this, summer] { return static_cast<int>(Repo().TireEvents(summer).size()); });
    }
}

TEST_F(TireChangeTest, TextOrNegativeInANumberFieldKeepsTheStepAndBlocksTheSave) {
    auto& page = Wizard();
    // A refused step is not left (its value would be lost) and nothing is written.
    const auto stepAndEvents = [this, &page] {
        // Packs step and number of events into one value, so that a change of either shows: step 2
        // without events is 2000, leaving it would give 3000 and writing an event 2001.
        return page.Step() * 1000 + static_cast<int>(Repo().TireEvents(FWinter).size());
    };
    for (const int step : {2, 3, 4}) {
        SCOPED_TRACE(step);
        // Leaves the step of the round before, so its fields must hold acceptable values again by
        // now.
        Click("Weiter");
        ASSERT_EQ(page.Step(), step);
        // On the last step the button that must refuse is the save itself.
        const QString go = step == 4 ? QStringLiteral("Wechsel speichern") : QStringLiteral("Weiter");
        ExpectBadNumbersRefused([this, go] { Click(go); }, stepAndEvents);
    }
}

} // namespace kx::test
