// The tyre change wizard and its step bar.
#include "pages/tyres/TireChange.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "logic/ReadingCheck.h"
#include "logic/TireSave.h"
#include "pages/tyres/Tires.h"
#include "pages/tyres/TiresLook.h"
#include "ui/FormCheck.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>
#include <QPainter>
#include <algorithm>

namespace kx {

namespace {

using L = TKXTiresLook;

// Builds a four-step wizard that records which tyre set goes on a vehicle, when and at what
// reading, with which tread and at what cost. One FValues struct carries the input: field handlers
// write to it, and BuildContent draws the current step afresh from it after each move. LoadData
// fills it once, on the first build, with suggestions from the store. The counter reference is
// read again at several points, because other editors can save readings while the wizard is open.
// Nothing is stored until SaveClick on the last step, which may ask a question first and then
// hands over to Write.
struct TWizardLook {
    static constexpr double MaxWidth = 760;
    static constexpr int Steps = 4;
    static constexpr double StepGap = 6;
    static constexpr double StepRadius = 3;
    static constexpr double StepBarHeight = 6;
    static constexpr double HeadPadding = 18;
    static constexpr double HeadGap = 10;
    static constexpr double HeadRow = 24;
    static constexpr double CardPadding = 18;
    static constexpr double CardGap = 12;
    static constexpr double NoteCardPadding = 16;
    static constexpr double NoteCardGap = 8;
    static constexpr double SummaryGap = 8;
    static constexpr double ColumnMin = 240;
    static constexpr double GridGap = 14;
    static constexpr double ButtonRow = 44;
    static constexpr double NextMin = 150;
    static constexpr double BackMin = 120;
};

// The default branch serves step 4, so a step added to the wizard needs its own case here as well
// as in BuildContent.
QString StepHeading(int step) {
    switch (step) {
    case 1:
        return Tr("Welcher Satz kommt drauf?");
    case 2:
        return Tr("Wann und bei welchem Zählerstand?");
    case 3:
        return Tr("Profil messen (optional)");
    default:
        return Tr("Kosten (optional)");
    }
}

// Reads the events of each set, because whether a set is disposed of follows from its events and
// not from a field of the set. The ids keep sets out of both the suggestion in LoadData and the
// list in BuildStepSet.
std::vector<QString> DisposedSetIds(TKXRepo& repo, const std::vector<TKXTireSet>& sets) {
    std::vector<QString> ids;
    for (const TKXTireSet& set : sets)
        if (IsSetDisposed(repo.TireEvents(set.Id)))
            ids.push_back(set.Id);
    return ids;
}

bool Contains(const std::vector<QString>& ids, const QString& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

// ---- step bar ----

std::vector<TKXStepSegment> StepBarSegments(double width, double height, int step) {
    using W = TWizardLook;
    // Four segments share what the three gaps leave. At width 418 that is (418 - 18) / 4 = 100
    // each, starting at 0, 106, 212 and 318, so the last one ends exactly at 418.
    const double w = (width - W::StepGap * (W::Steps - 1)) / W::Steps;
    std::vector<TKXStepSegment> segments;
    // Steps count from 1, as FStep does, while the offset counts from 0. With step 2 the first two
    // segments are done, so the current step is already coloured.
    for (int i = 1; i <= W::Steps; ++i)
        segments.push_back(
            {QRectF((w + W::StepGap) * (i - 1), 0, w, height), i <= step ? L::StepDone : L::StepOpen});
    return segments;
}

TKXStepBar::TKXStepBar(QWidget* parent) : TKXControl(parent) {
    SetHeight(TWizardLook::StepBarHeight);
}

void TKXStepBar::SetStep(int step) {
    FStep = step;
    update();
}

void TKXStepBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const TKXStepSegment& segment : StepBarSegments(Width(), Height(), FStep)) {
        painter.setBrush(QColor::fromRgba(segment.Color));
        painter.drawRoundedRect(segment.Rect, TWizardLook::StepRadius, TWizardLook::StepRadius);
    }
}

// ---- decisions ----

QString TireSetLabel(TKXRepo& repo, const QString& setId) {
    // An empty id is answered without touching the store. Callers put the result straight into a
    // sentence, so a set that is gone leaves a gap in the text and not an error.
    if (setId.isEmpty())
        return {};
    const std::optional<TKXTireSet> set = repo.LoadTireSet(setId);
    if (!set)
        return {};
    return TireKindText(set->KindId) + QStringLiteral(" · ") + TireSetName(*set);
}

QString TireChangeSummary(TKXRepo& repo, const TKXTireChangeValues& v) {
    QString text = Tr("%1: %2 wird montiert.").arg(FormatDateOrDash(v.Date), TireSetLabel(repo, v.SetId));
    // The second sentence grows in parts: the set that comes off, then its storage place if one is
    // given, then the full stop. The stop is added last so that it closes both the short and the
    // long form.
    if (!v.OldSetId.isEmpty()) {
        text += QLatin1Char(' ') + Tr("%1 wird abmontiert").arg(TireSetLabel(repo, v.OldSetId));
        if (!v.Storage.trimmed().isEmpty())
            text += QLatin1Char(' ') + Tr("und eingelagert (%1)").arg(v.Storage.trimmed());
        text += QLatin1Char('.');
    }
    return text;
}

std::optional<TKXEntry> TireChangeEntry(TKXRepo& repo, const TKXTireChangeValues& v,
                                        const std::function<bool(const QString&)>& categoryKnown) {
    // Both conditions must hold: with the switch on and an amount of 0 there is no entry, and an
    // amount of 50 with the switch off gives none either. The change of sets itself does not
    // depend on this.
    if (!v.CreateEntry || v.Amount <= Currency())
        return std::nullopt;
    TKXEntry entry;
    entry.VehicleId = v.VehicleId;
    entry.Kind = ekTire;
    entry.Date = v.Date;
    // A counter of 0 means no reading, so the entry then gets neither value nor counter id. The
    // two are set together so that an id never stands without its reading.
    if (v.CounterKind != ckNone && v.Counter > 0) {
        entry.CounterValue = v.Counter;
        entry.CounterId = v.MainCounterId;
    }
    entry.Amount = v.Amount;
    const QString swap = QStringLiteral("cost.tire.wheel_swap");
    // The function object is tested before it is called, since calling an empty std::function
    // throws. Without it, or when the catalog lacks the specific item, the entry falls back to the
    // general tyre category.
    entry.CategoryId = categoryKnown && categoryKnown(swap) ? swap : QStringLiteral("cost.tire");
    entry.Title = Tr("Reifenwechsel: %1").arg(TireSetLabel(repo, v.SetId));
    return entry;
}

// ---- page ----

TKXTireChangePage::TKXTireChangePage(QWidget* parent) : TKXPage(parent) {}

QString TKXTireChangePage::Title() const {
    return Tr("Reifen wechseln");
}

QString TKXTireChangePage::Subtitle() const {
    return FVehicle ? FVehicle->Name : QString();
}

double TKXTireChangePage::ContentMaxWidth() const {
    return TWizardLook::MaxWidth;
}

// Later steps are not rebuilt here. They pick up new readings on their own: BuildStepWhen,
// NextClick, BuildStepCost and SaveClick each ask the store again.
void TKXTireChangePage::DataChanged() {
    if (FStep == 1)
        QueueRebuild();
}

// Posts the rebuild instead of running it at once, because the callers include click handlers of
// controls that belong to the very content being rebuilt.
void TKXTireChangePage::QueueRebuild() {
    QueueToMain(this, [this] { Rebuild(); });
}

void TKXTireChangePage::LoadData() {
    // Set before anything can return, so BuildContent loads once even when there is no vehicle. A
    // second load would replace everything entered so far with the suggestions.
    FLoaded = true;
    TKXRepo& repo = TKXApp::Current().Repo();
    const TDate today = TKXClock::Today();
    FStep = 1;
    FVehicle = LoadVehicleOrCurrent(repo, FParam);
    FValues = TKXTireChangeValues();
    FValues.Date = today;
    FValues.CreateEntry = true;
    if (!FVehicle)
        return;
    FValues.VehicleId = FVehicle->Id;
    const TKXTireCounter counter = TireCounterOf(repo, FVehicle->Id);
    FValues.CounterKind = counter.Kind;
    FValues.MainCounterId = counter.Id;
    // ReadReference treats a counter equal to the last reference as pre-filled. Both are 0 at this
    // point, so its first call takes the stored reading over as the suggestion.
    FLastCounter = 0;
    ReadReference();
    const std::vector<TKXTireSet> sets = repo.TireSets(FVehicle->Id);
    const std::vector<QString> disposed = DisposedSetIds(repo, sets);
    const int fitted = ActiveSetIndex(sets);
    // A negative index means no set is fitted. OldSetId then stays empty, and with it the note on
    // the fitted set, the storage field and the summary's second sentence drop out.
    if (fitted >= 0) {
        FValues.OldSetId = sets[fitted].Id;
        FValues.Storage = sets[fitted].Storage;
    }
    FValues.SetId = SuggestSetToMount(sets, disposed, today);
    // When the set coming off has no storage place of its own, the place of the set going on is
    // proposed instead.
    if (FValues.Storage.isEmpty() && !FValues.SetId.isEmpty())
        for (const TKXTireSet& set : sets)
            if (set.Id == FValues.SetId)
                FValues.Storage = set.Storage;
}

// Moves the reference to the chosen date and takes the counter along only while it still equals
// the old reference. Say 48000 was pre-filled and the date goes back to where 45000 was the last
// reading: both become 45000. Had the user typed 48500, only the reference would change. A typed
// value that happens to equal the reference counts as pre-filled.
void TKXTireChangePage::ReadReference() {
    if (FValues.CounterKind == ckNone)
        return;
    // The old reference must be kept before the next line overwrites it, as it is the only way to
    // tell a pre-filled reading from a typed one.
    const double previous = FLastCounter;
    FLastCounter = TireReadingBefore(TKXApp::Current().Repo(), FValues.VehicleId, FValues.Date);
    if (FValues.Counter != previous || FValues.Counter == FLastCounter)
        return;
    FValues.Counter = FLastCounter;
    // The field exists only while step 2 is shown. LoadData and the start of BuildStepWhen run
    // without it and change the value alone. For a reference of 0 the field is emptied, since 0
    // stands for no reading.
    if (FCounterField) {
        if (FLastCounter > 0)
            FCounterField->SetValue(FLastCounter);
        else
            FCounterField->SetText(QString());
    }
}

// Needs FLastCounter to be current, so it is called after ReadReference. The note is hidden, not
// just emptied, when there is no earlier reading.
void TKXTireChangePage::ShowReference() {
    if (!FReferenceNote)
        return;
    FReferenceNote->SetText(
        FLastCounter > 0 ? Tr("Zuletzt erfasst: %1").arg(FormatCounter(FValues.CounterKind, FLastCounter))
                         : QString());
    FReferenceNote->SetVisible(FLastCounter > 0);
}

void TKXTireChangePage::BuildContent() {
    FTrackChanges = true;
    if (!FLoaded)
        LoadData();
    ClearHeaderActions();
    // The step builders dereference FVehicle without a check of their own. They rely on this
    // return.
    if (!FVehicle) {
        TKXKit::Empty(FBody, QStringLiteral("car"), Tr("Noch kein Fahrzeug"),
                      Tr("Lege zuerst ein Fahrzeug an."), QString(), nullptr);
        return;
    }
    using W = TWizardLook;
    TKXCard* head = TKXKit::Card(FBody, W::HeadPadding, W::HeadGap);
    TKXControl* row = TKXKit::Row(head, W::HeadRow);
    auto* label = new TKXLabel(row);
    label->SetAlign(alClient);
    label->SetStyle(L::FieldLabel);
    label->SetText(Tr("Schritt %1 von %2").arg(FStep).arg(W::Steps));
    auto* bar = new TKXStepBar(head);
    bar->SetStep(FStep);
    TKXKit::Text(head, StepHeading(FStep), L::StepHeading);

    // Cleared before the step is built, and each builder sets just the pointers it needs.
    // BuildStepWhen counts on this: its call to ReadReference must find no field, because the new
    // one is created afterwards.
    FStatus = nullptr;
    FCounterField = nullptr;
    FReferenceNote = nullptr;
    switch (FStep) {
    case 1:
        BuildStepSet();
        break;
    case 2:
        BuildStepWhen();
        break;
    case 3:
        BuildStepTread();
        break;
    default:
        BuildStepCost();
        break;
    }
    // Added last so that the button row stands below the cards of whichever step was built.
    BuildButtons();
}

void TKXTireChangePage::BuildStepSet() {
    using W = TWizardLook;
    TKXRepo& repo = TKXApp::Current().Repo();
    if (!FValues.OldSetId.isEmpty()) {
        TKXCard* card = TKXKit::Card(FBody, W::NoteCardPadding, W::NoteCardGap);
        TKXKit::Text(card, Tr("Aktuell montiert: %1").arg(TireSetLabel(repo, FValues.OldSetId)),
                     L::LeadStrong);
        TKXKit::Text(card, Tr("Er wird beim Speichern abmontiert."), L::Note);
    }
    const std::vector<TKXTireSet> sets = repo.TireSets(FVehicle->Id);
    const std::vector<QString> disposed = DisposedSetIds(repo, sets);
    TKXCard* list = TKXKit::ListCard(FBody);
    bool any = false;
    for (const TKXTireSet& set : sets) {
        // The set already on the vehicle cannot be fitted again, and a disposed one is no longer
        // offered. If this leaves nothing, a plain row without a click handler explains the empty
        // list.
        if (set.Active || Contains(disposed, set.Id))
            continue;
        any = true;
        QRgb back = 0, fore = 0;
        TireKindColors(set.KindId, back, fore);
        QString sub = TireKindText(set.KindId);
        if (!set.Size.isEmpty())
            sub += QStringLiteral(" · ") + set.Size;
        if (!set.Storage.isEmpty())
            sub += QStringLiteral(" · ") + set.Storage;
        // The handler runs long after the loop has ended, so it captures a copy of the id and not
        // the loop's reference.
        const QString setId = set.Id;
        TKXListRow* row = TKXKit::ListRow(
            list, QStringLiteral("tire"), back, fore, TireSetName(set), sub, QString(), QString(),
            [this, setId](QObject*) { SelectSetClick(setId); }, false);
        if (SameAscii(set.Id, FValues.SetId)) {
            row->SetSelectedColor(L::SelectedRow);
            row->SetSelected(true);
            row->SetBadge(Tr("gewählt"), dsGood, false);
        }
    }
    if (!any)
        TKXKit::ListRow(list, QStringLiteral("info"), TKXTheme::AccentPale, TKXTheme::Accent,
                        Tr("Kein anderer Satz vorhanden"),
                        Tr("Lege zuerst den Satz an, der jetzt montiert wird."), QString(), QString(),
                        nullptr, false);
    TKXControl* row = TKXKit::Row(FBody, W::ButtonRow);
    // The id travels by value through both lambdas. The editor is opened from the queue, after
    // this click has been handled, and a set saved there shows up in the list through DataChanged.
    const QString vehicleId = FVehicle->Id;
    TKXButton* add = TKXKit::Button(
        row, Tr("Neuen Reifensatz anlegen"), TKXTheme::OutlineButton,
        [this, vehicleId](QObject*) {
            QueueToMain(this, [this, vehicleId] {
                FShell->Push(QStringLiteral("tireset_edit"), "new:" + vehicleId);
            });
        },
        QStringLiteral("plus"));
    add->SetAlign(alLeft);

    if (!FValues.OldSetId.isEmpty()) {
        TKXCard* card = TKXKit::Card(FBody, W::CardPadding, W::HeadGap);
        TKXTextField* storage =
            TKXKit::TextField(card, Tr("Lagerort des abmontierten Satzes"), FValues.Storage);
        storage->Edit()->setPlaceholderText(Tr("z. B. Reifenhotel Autohaus, Keller"));
        // Each edit goes straight into FValues, so the text survives the rebuild that follows a
        // click on another set.
        OnChange(storage, this, [this, storage](QObject*) { FValues.Storage = storage->Text().trimmed(); });
        TKXKit::Text(card, Tr("Leer lassen, wenn der Satz nicht eingelagert wird."), L::Note);
    }
}

void TKXTireChangePage::SelectSetClick(const QString& setId) {
    FValues.SetId = setId;
    // Fills the storage place only while it is empty. A place already typed or suggested stays
    // when the user picks another set, so the choice of set never overwrites it.
    if (FValues.Storage.isEmpty())
        if (const std::optional<TKXTireSet> set = TKXApp::Current().Repo().LoadTireSet(setId))
            FValues.Storage = set->Storage;
    QueueRebuild();
}

void TKXTireChangePage::BuildStepWhen() {
    using W = TWizardLook;
    TKXCard* card = TKXKit::Card(FBody, W::CardPadding, W::CardGap);
    TKXGrid* grid = TKXKit::Grid(card, W::ColumnMin, TKXMaxColumns(2), W::GridGap);
    TKXDateField* date = TKXKit::DateField(grid, Tr("Datum"), FValues.Date);
    // A change dated back is compared with the reading before its new date, not the newest one.
    OnChange(date, this, [this, date](QObject*) {
        // An empty or unreadable date is ignored and FValues.Date keeps its last valid value, so
        // the reference is never looked up for a missing date.
        if (date->Value() <= KNoDate)
            return;
        // The order matters: the date is stored first because ReadReference looks up the reading
        // for FValues.Date, and the note is refreshed last because it shows the result.
        FValues.Date = date->Value();
        ReadReference();
        ShowReference();
    });
    const TKXCounterKind kind = FValues.CounterKind;
    // Without a counter the step consists of the date alone. FCounterField and FReferenceNote stay
    // null, which makes ShowReference do nothing when the date changes.
    if (kind == ckNone) {
        TKXKit::Text(grid,
                     Tr("Dieses Fahrzeug hat keinen Zähler – die Laufleistung je Satz wird nicht gerechnet."),
                     L::Note);
        return;
    }
    // A reading saved while the wizard was open counts.
    ReadReference();
    TKXNumberField* counter =
        TKXKit::NumberField(grid, Tr("Zählerstand"), CounterUnitText(kind), CounterDecimals(kind));
    if (FValues.Counter > 0)
        counter->SetValue(FValues.Counter);
    // An emptied field means no reading. While the text is not a valid number the last valid one
    // is kept, and MarkBadNumbers stops the user from moving on. A negative value is stored as 0.
    OnChange(counter, this, [this, counter](QObject*) {
        if (counter->IsEmpty())
            FValues.Counter = 0;
        else if (counter->IsValid())
            FValues.Counter = std::max(0.0, counter->Value());
    });
    FCounterField = counter;
    FReferenceNote = TKXKit::Text(card, QString(), L::Note);
    ShowReference();
}

void TKXTireChangePage::BuildStepTread() {
    using W = TWizardLook;
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXCard* card = TKXKit::Card(FBody, W::CardPadding, W::CardGap);
    TKXKit::Text(card, Tr("Profil des Satzes „%1“ beim Aufziehen.").arg(TireSetLabel(repo, FValues.SetId)),
                 L::Lead);
    const std::optional<TKXTireSet> set = repo.LoadTireSet(FValues.SetId);
    // The limits depend on the vehicle, the kind of set and the date. None of these can change
    // while this step is shown, so the handler below may keep a copy.
    const TKXTreadLimits limits =
        TreadLimitsForVehicle(&*FVehicle, set ? set->KindId : QString(), FValues.Date);
    // The callback looks FStatus up when it runs, not when it is created, so the label can be made
    // after the fields and still be updated by them.
    BuildTreadFields(card, this, WheelCount(FVehicle->VehicleTypeId), FValues.Tread,
                     [this, limits](int wheel, double depth) {
                         SetTreadValue(FValues.Tread, wheel, depth);
                         UpdateTreadStatus(FStatus, FValues.Tread, limits);
                     });
    FStatus = TKXKit::Text(card, QString(), L::NoteStrong);
    // Run once by hand, so that values entered on an earlier visit to this step are rated as soon
    // as it opens again.
    UpdateTreadStatus(FStatus, FValues.Tread, limits);
}

void TKXTireChangePage::BuildStepCost() {
    using W = TWizardLook;
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXCard* card = TKXKit::Card(FBody, W::CardPadding, W::CardGap);
    TKXMoneyField* amount = TKXKit::MoneyField(card, Tr("Kosten Radwechsel (brutto)"), 2);
    amount->SetSuffix(CurrencySymbol(FVehicle->CurrencyCode));
    amount->SetValue(FValues.Amount);
    // Works like the counter field: empty becomes a zero amount, for which TireChangeEntry makes
    // no entry, and an invalid text leaves the last valid amount in place.
    OnChange(amount, this, [this, amount](QObject*) {
        if (amount->IsEmpty())
            FValues.Amount = Currency();
        else if (amount->IsValid())
            FValues.Amount = amount->Value();
    });
    TKXSwitchField* entry = TKXKit::SwitchField(
        card, Tr("Als Logbuch-Eintrag speichern"),
        Tr("Eintrag „Reifen“ mit Datum, Zählerstand und Betrag – zählt zu den Kosten des Satzes."),
        FValues.CreateEntry);
    OnChange(entry, this, [this, entry](QObject*) { FValues.CreateEntry = entry->Checked(); });

    TKXCard* summary = TKXKit::Card(FBody, W::CardPadding, W::SummaryGap);
    summary->SetFillColor(L::SummaryFill);
    TKXKit::Text(summary, Tr("Zusammenfassung"), L::SummaryHeading);
    // The summary is built once and not refreshed. Neither field above it, amount or switch,
    // appears in its text, and everything that does was fixed in earlier steps.
    TKXKit::Text(summary, TireChangeSummary(repo, FValues), L::Lead);
    if (FValues.CounterKind != ckNone && FValues.Counter > 0) {
        TKXKit::Text(summary, Tr("Zählerstand %1").arg(FormatCounter(FValues.CounterKind, FValues.Counter)),
                     L::Note);
        // Read now: a reading another editor saved while the wizard stood at an earlier step counts.
        if (const std::optional<TKXLowerReading> lower =
                TireReadingCheck(repo, FValues.VehicleId, FValues.Date, FValues.Counter))
            TKXKit::Text(summary, lower->Warning, L::NoteStrong)->SetColor(L::Warning);
    }
    if (!FValues.Tread.IsEmpty())
        TKXKit::Text(summary, Tr("Profil: kleinster Wert %1").arg(MmText(FValues.Tread.MinValue())), L::Note);
}

void TKXTireChangePage::BuildButtons() {
    using W = TWizardLook;
    TKXControl* row = TKXKit::Row(FBody, W::ButtonRow);
    // Captured by value in the handler. This is sound because each change of step builds a new
    // button with its own answer.
    const bool last = FStep >= W::Steps;
    TKXButton* main = TKXKit::Button(
        row, last ? Tr("Wechsel speichern") : Tr("Weiter"), TKXTheme::PrimaryButton,
        [this, last](QObject*) {
            if (last)
                SaveClick();
            else
                NextClick();
        },
        last ? QStringLiteral("check") : QStringLiteral("chevron_right"));
    // The minimum widens short labels only: a button 130 wide becomes 150, while one of 180 for a
    // longer translation keeps its width.
    main->SetWidth(std::max(W::NextMin, main->Width()));
    main->SetAlign(alRight);
    if (FStep > 1) {
        TKXButton* back = TKXKit::Button(
            row, Tr("Zurück"), TKXTheme::OutlineButton, [this](QObject*) { BackClick(); },
            QStringLiteral("chevron_left"));
        back->SetWidth(std::max(W::BackMin, back->Width()));
        back->SetAlign(alLeft);
    }
}

void TKXTireChangePage::NextClick() {
    // A step with text or a negative value in a number field is not left: its value would be lost.
    if (MarkBadNumbers(Body())) {
        RefuseSave(*this);
        return;
    }
    if (FStep == 1 && FValues.SetId.isEmpty()) {
        FShell->Toast(Tr("Bitte den Satz wählen, der montiert wird."), true);
        return;
    }
    if (FStep == 2) {
        if (FValues.Date <= KNoDate) {
            FShell->Toast(Tr("Bitte ein Datum wählen."), true);
            return;
        }
        // Decided on the store as it is now, not on what the step read when it was built.
        if (FValues.CounterKind != ckNone)
            FLastCounter = TireReadingBefore(TKXApp::Current().Repo(), FValues.VehicleId, FValues.Date);
        // Only a hint; the step is still left. The reference was renewed above without touching
        // FValues.Counter, so the comparison uses the reading the user saw. The question that can
        // hold up the change comes in SaveClick.
        if (ReadingBelowReference(FValues.Counter, FLastCounter))
            FShell->Toast(Tr("Hinweis: Zählerstand liegt unter dem zuletzt erfassten (%1).")
                              .arg(FormatCounter(FValues.CounterKind, FLastCounter)),
                          false);
    }
    if (FStep < TWizardLook::Steps)
        ++FStep;
    QueueRebuild();
}

// Does not check the number fields as NextClick does. The step is drawn again from FValues, so a
// text that was no valid number gives way to the last valid one.
void TKXTireChangePage::BackClick() {
    if (FStep > 1)
        --FStep;
    QueueRebuild();
}

void TKXTireChangePage::SaveClick() {
    if (!FShell)
        return;
    if (MarkBadNumbers(Body())) {
        RefuseSave(*this);
        return;
    }
    // Saving is a public method and can be called from a step other than the last, so the one
    // value a change cannot do without is checked again here. The user is taken back to the step
    // where it is chosen.
    if (FValues.SetId.isEmpty()) {
        FStep = 1;
        QueueRebuild();
        return;
    }
    // A reading below the one before the change's date is asked first, as the entry editor asks it.
    // Another editor may have saved a reading since step 2: the store decides, not what it read then.
    if (const std::optional<TKXLowerReading> lower =
            TireReadingCheck(TKXApp::Current().Repo(), FValues.VehicleId, FValues.Date, FValues.Counter)) {
        // The answer may come after the page has been closed, so the callback holds a guarded
        // pointer and writes only if the page still exists. Declining leaves the wizard as it was.
        QPointer<TKXTireChangePage> self(this);
        FShell->Confirm(lower->Question, [self] {
            if (self)
                RunGuarded(self, "save tyre change", [&] { self->Write(); });
        });
        return;
    }
    Write();
}

// Expects that SaveClick has done its checks and makes none itself. The entry is worked out before
// the save and passed along with the change, in one call.
void TKXTireChangePage::Write() {
    TKXApp& app = TKXApp::Current();
    TKXCatalog& catalog = app.Catalog();
    std::optional<TKXEntry> entry = TireChangeEntry(app.Repo(), FValues, [&catalog](const QString& id) {
        // An item without a name counts as unknown, which sends TireChangeEntry to its general
        // category.
        return !catalog.ItemName(id, false).isEmpty();
    });
    const TKXTireChange change{.VehicleId = FValues.VehicleId,
                               .SetId = FValues.SetId,
                               .Date = FValues.Date,
                               .Counter = FValues.Counter,
                               .Tread = FValues.Tread,
                               .Storage = FValues.Storage};
    SaveTireChange(app, change, std::move(entry));
    // Reached only if the save did not throw; otherwise the page stays open with its values. The
    // page is marked unchanged before it is popped.
    ClearDirty();
    if (FShell) {
        FShell->Toast(Tr("Reifenwechsel gespeichert"), false);
        FShell->Pop();
    }
}

} // namespace kx
