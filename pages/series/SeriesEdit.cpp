// The series editor of the recurring cost pages.
#include "catalog/App.h"
#include "catalog/EntryCalc.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Series.h"
#include "logic/SeriesRun.h"
#include "logic/SeriesSave.h"
#include "pages/series/Series.h"
#include "pages/series/SeriesLook.h"
#include "ui/CatalogChoices.h"
#include "ui/FormCheck.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace kx {

using Look = TKXSeriesLook;

namespace {

// The route parameter that asks for a blank series. LoadData takes every other parameter for a
// series id and looks it up.
const QString KNew = QStringLiteral("new");

TKXGrid* FieldGrid(QWidget* parent) {
    return TKXKit::Grid(parent, Look::GridMinColumn, TKXMaxColumns(Look::GridColumns), Look::GridGap);
}

} // namespace

TKXSeriesEditPage::TKXSeriesEditPage(QWidget* parent) : TKXPage(parent) {}

TKXSeriesEditPage::~TKXSeriesEditPage() = default;

// FIsNew is still false until LoadData has run, so the parameter alone marks a new series up to
// then. For an id that could not be loaded it is the other way round: the parameter is not "new",
// but LoadData has set FIsNew.
QString TKXSeriesEditPage::Title() const {
    return FIsNew || Param() == KNew ? Tr("Neue Serie") : Tr("Serie bearbeiten");
}

double TKXSeriesEditPage::ContentMaxWidth() const {
    return Look::EditorMaxWidth;
}

// The empty override keeps what is being typed: the fields stay the same objects, and FSeries is
// not read again from the store.
void TKXSeriesEditPage::DataChanged() {}

// Called once per page, guarded by FLoaded. On return FSeries is never null; the card builders,
// Validate and the field handlers dereference it without a check.
void TKXSeriesEditPage::LoadData() {
    FLoaded = true;
    TKXApp& app = TKXApp::Current();
    TKXRepo& repo = app.Repo();
    FIsNew = Param() == KNew;
    if (!FIsNew) {
        std::optional<TKXCostSeries> loaded = repo.LoadCostSeries(Param());
        // A series marked as deleted counts as missing: FSeries stays null, FIsNew turns true, and
        // the block below creates a fresh series instead.
        if (loaded && !loaded->Deleted)
            FSeries = std::make_unique<TKXCostSeries>(std::move(*loaded));
        FIsNew = !FSeries;
    }
    if (!FSeries) {
        // The defaults make a monthly series that is first due today, so the preview has a count
        // and a start from the beginning. The amount and the title stay empty, and Validate
        // insists on both.
        FSeries = std::make_unique<TKXCostSeries>();
        FSeries->VehicleId = app.CurrentVehicleId();
        FSeries->StartDate = TKXClock::Today();
        FSeries->IntervalCount = 1;
        FSeries->IntervalUnit = iuMonth;
    } else if (FSeries->Note.isEmpty()) {
        // Only an empty note is looked up through the series id; a note that came with the loaded
        // series is kept.
        FSeries->Note = SeriesNote(repo, FSeries->Id);
    }
    if (!FSeries->VehicleId.isEmpty())
        FVehicle = repo.LoadVehicle(FSeries->VehicleId);
    // Has to follow the vehicle lookup, because the default rate depends on the vehicle's country.
    // A stored series keeps its own rate even where that differs from the default.
    if (FIsNew && FVehicle)
        FSeries->VatRate = DefaultVatRate(FVehicle->Country);
}

// Can run again for the same page. The data is loaded the first time only, and the fields are
// filled from FSeries, which every handler writes to, so a second build shows the unsaved edits
// again.
void TKXSeriesEditPage::BuildContent() {
    FTrackChanges = true;
    if (!FLoaded)
        LoadData();
    ClearHeaderActions();
    // The cost card is built before the preview text exists. Null makes UpdatePreview return at
    // once instead of reaching a text from an earlier build.
    FPreview = nullptr;
    // A new series has nothing stored that could be deleted. This also covers an id that was not
    // found, since LoadData turned that into a new series.
    if (!FIsNew)
        AddHeaderAction(
            QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); },
            TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("check"), Tr("Speichern"), [this](QObject*) { SaveClick(); }, TKXTheme::PrimaryButton);
    // Must be set before the cards are built: the suffix of the amount, the preview and the booked
    // total all read FCurrency.
    FCurrency =
        FVehicle && !FVehicle->CurrencyCode.isEmpty() ? FVehicle->CurrencyCode : QStringLiteral("EUR");

    BuildCostCard();
    BuildRhythmCard();
    BuildBookedCard();
    BuildNoteCard();
}

// Each field here gets its value first and its change handler afterwards, so filling the form does
// not write back into FSeries.
void TKXSeriesEditPage::BuildCostCard() {
    TKXCard* card = TKXKit::Card(FBody, Look::CardPadding, Look::CardGap);
    TKXKit::Text(card, Tr("Kosten"), Look::CardHeading);
    FTitleField = TKXKit::TextField(card, Tr("Titel"), FSeries->Title);
    FTitleField->SetRequired(true);
    FTitleField->Edit()->setPlaceholderText(Tr("z. B. Kfz-Versicherung, Leasingrate"));
    // The handler captures this local pointer, not the member, and so keeps reading the field it
    // was connected to even when a later build points FTitleField elsewhere.
    TKXTextField* title = FTitleField;
    OnChange(title, this, [this, title](QObject*) { FSeries->Title = title->Text().trimmed(); });

    TKXGrid* grid = FieldGrid(card);
    const QString vehicleType = FVehicle ? FVehicle->VehicleTypeId : QString();
    TKXChoiceField* category = TKXKit::ChoiceField(grid, Tr("Kostenart"));
    LoadCatalogChoices(*category, QStringLiteral("cost_category"), vehicleType, FSeries->VehicleId, true);
    category->SetKey(FSeries->CategoryId);
    OnChange(category, this,
             [this, category](QObject*) { CategoryChosen(category->Key(), category->KeyText()); });

    TKXChoiceField* payment = TKXKit::ChoiceField(grid, Tr("Zahlungsart"));
    LoadCatalogChoices(*payment, QStringLiteral("payment"), vehicleType, FSeries->VehicleId, true);
    payment->SetKey(FSeries->PaymentId);
    OnChange(payment, this, [this, payment](QObject*) { FSeries->PaymentId = payment->Key(); });

    FAmountField = TKXKit::MoneyField(grid, Tr("Betrag (brutto)"), 2);
    FAmountField->SetRequired(true);
    FAmountField->SetSuffix(CurrencySymbol(FCurrency));
    // An amount at its default counts as not entered, so the required field stays blank instead of
    // showing a zero.
    if (FSeries->Amount != Currency())
        FAmountField->SetValue(FSeries->Amount);
    TKXMoneyField* amount = FAmountField;
    // An emptied field resets the amount and a valid one is taken over, but unreadable text leaves
    // the last good amount in place. After 120 and then a typing error FSeries still holds 120,
    // which is why Validate checks the fields themselves before it looks at the amount.
    OnChange(amount, this, [this, amount](QObject*) {
        if (amount->IsEmpty())
            FSeries->Amount = Currency();
        else if (amount->IsValid())
            FSeries->Amount = amount->Value();
        UpdatePreview();
    });

    TKXChoiceField* vat = TKXKit::ChoiceField(grid, Tr("MwSt-Satz"));
    vat->SetAllowEmpty(false);
    // Without a vehicle the country chosen in the settings supplies the rates.
    const TKXCountry country = FVehicle ? FVehicle->Country : TKXApp::Current().Country();
    const std::vector<double> rates = VatRates(country);
    for (double rate : rates)
        vat->AddItem(VatRateKey(rate), VatRateText(rate));
    // A rate stored earlier or elsewhere stays choosable and chosen.
    if (std::find(rates.begin(), rates.end(), FSeries->VatRate) == rates.end())
        vat->AddItem(VatRateKey(FSeries->VatRate), VatRateText(FSeries->VatRate));
    vat->SetKey(VatRateKey(FSeries->VatRate));
    OnChange(vat, this, [this, vat](QObject*) {
        bool ok = false;
        const double rate = vat->Key().toDouble(&ok); // the invariant format of VatRateKey
        if (ok)
            FSeries->VatRate = rate;
    });
}

// Lets the title follow the cost category until the user writes a title of their own. With the
// title "Steuer" taken from the category, choosing "Leasing" changes it to "Leasing"; a title such
// as "Rate Golf" matches no category text and stays. Clearing the category keeps a title that is
// already there.
void TKXSeriesEditPage::CategoryChosen(const QString& key, const QString& text) {
    // Has to be read before CategoryId is overwritten, otherwise the title would be compared with
    // the new category's name.
    const QString oldText = SeriesCategoryText(FSeries->CategoryId);
    FSeries->CategoryId = key;
    const QString title = FSeries->Title.trimmed();
    if (title.isEmpty() || (title == oldText && !key.isEmpty())) {
        FSeries->Title = text;
        if (FTitleField)
            FTitleField->SetText(text);
    }
}

// The preview text comes last on the card, so changes to the fields above it reach UpdatePreview
// only once all of them exist.
void TKXSeriesEditPage::BuildRhythmCard() {
    TKXCard* card = TKXKit::Card(FBody, Look::CardPadding, Look::CardGap);
    TKXKit::Text(card, Tr("Rhythmus"), Look::CardHeading);
    TKXGrid* grid = FieldGrid(card);

    FCountField = TKXKit::NumberField(grid, Tr("Wiederholen alle"), QString(), 0);
    FCountField->SetRequired(true);
    FCountField->SetValue(FSeries->IntervalCount);
    TKXNumberField* count = FCountField;
    // The count is rounded to a whole number and cut off at 0, so -3 becomes 0. Empty or invalid
    // input also becomes 0, which Validate refuses as less than 1.
    OnChange(count, this, [this, count](QObject*) {
        FSeries->IntervalCount = count->IsValid() && !count->IsEmpty()
                                     ? std::max(0, static_cast<int>(std::nearbyint(count->Value())))
                                     : 0;
        UpdatePreview();
    });

    TKXChoiceField* unit = TKXKit::ChoiceField(grid, Tr("Einheit"));
    unit->SetAllowEmpty(false);
    for (TKXIntervalUnit item : {iuDay, iuWeek, iuMonth, iuYear})
        unit->AddItem(SeriesUnitKey(item), SeriesUnitText(item));
    unit->SetKey(SeriesUnitKey(FSeries->IntervalUnit));
    OnChange(unit, this, [this, unit](QObject*) {
        // The result can be ignored because the choice holds only keys made by SeriesUnitKey and
        // allows no empty one.
        SeriesUnitOfKey(unit->Key(), FSeries->IntervalUnit);
        UpdatePreview();
    });

    FStartField = TKXKit::DateField(grid, Tr("Erste Fälligkeit"), FSeries->StartDate);
    FStartField->SetRequired(true);
    TKXDateField* start = FStartField;
    OnChange(start, this, [this, start](QObject*) {
        FSeries->StartDate = start->Value();
        UpdatePreview();
    });

    FEndField = TKXKit::DateField(grid, Tr("Ende (optional)"), FSeries->EndDate);
    FEndField->SetAllowEmpty(true);
    TKXDateField* end = FEndField;
    OnChange(end, this, [this, end](QObject*) {
        // Lifts anything below KNoDate to KNoDate, so a missing end has one value. Validate looks
        // at the end date only when it is above 0.
        FSeries->EndDate = std::max<TDate>(KNoDate, end->Value());
        UpdatePreview();
    });

    FPreview = TKXKit::Text(card, QString(), Look::Preview);
    // The handlers were connected after the fields had been filled, so none of them has written
    // the preview yet.
    UpdatePreview();
}

// The figures are read from the store while the card is built; editing the form does not change
// them.
void TKXSeriesEditPage::BuildBookedCard() {
    if (FIsNew)
        return;
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXCard* card = TKXKit::Card(FBody, Look::CardPadding, Look::BookedGap);
    card->SetFillColor(Look::BookedFill);
    card->SetStrokeColor(Look::BookedFill);
    TKXKit::Text(card, Tr("Bereits gebucht"), Look::BookedHeading);
    const int count = SeriesEntryCount(repo, FSeries->Id);
    // The count replaces %1 on its own; the call with two strings then fills %2 and %3 in one
    // pass, so text inside the formatted sum is not taken for a place to fill.
    const QString text = count == 0 ? Tr("Noch keine Einträge aus dieser Serie.")
                                    : Tr("%1 Einträge im Logbuch, zusammen %2, zuletzt am %3. Änderungen "
                                         "gelten für künftige Buchungen.")
                                          .arg(count)
                                          .arg(FormatMoney(SeriesEntrySum(repo, FSeries->Id), FCurrency),
                                               FormatDateOrDash(SeriesLastBooked(repo, FSeries->Id)));
    TKXKit::Text(card, text, Look::BookedText);
}

void TKXSeriesEditPage::BuildNoteCard() {
    TKXCard* card = TKXKit::Card(FBody, Look::CardPadding, Look::CardGap);
    TKXMemoField* memo = TKXKit::MemoField(card, Tr("Notiz"), FSeries->Note);
    OnChange(memo, this, [this, memo](QObject*) { FSeries->Note = memo->Text(); });
    TKXKit::Text(card, Tr("Die Notiz wird in jeden gebuchten Eintrag übernommen (z. B. Vertragsnummer)."),
                 Look::Hint);
}

// Asks for today's date on each call, so a form left open past midnight previews from the new day
// at its next change.
void TKXSeriesEditPage::UpdatePreview() {
    if (!FPreview)
        return;
    FPreview->SetText(SeriesPreviewText(*FSeries, FCurrency, TKXClock::Today()));
}

// ---- actions ----

bool TKXSeriesEditPage::Validate() {
    // Text or a negative value in a number field is named as such, before the rules below see the
    // value the field left behind.
    bool valid = !MarkBadNumbers(Body());
    // The first message on a field wins: one already marked as a bad number keeps that text, but
    // the form still counts as invalid. No rule returns early, so the user sees all problems at
    // once.
    const auto fail = [&valid](TKXField* field, const char* message) {
        if (field && !field->ErrorShown())
            field->SetError(Tr(message));
        valid = false;
    };
    FSeries->Title = FSeries->Title.trimmed();
    if (FSeries->Title.isEmpty())
        fail(FTitleField, "Bitte einen Titel eingeben");
    if (FSeries->Amount <= Currency())
        fail(FAmountField, "Bitte einen Betrag eingeben");
    if (FSeries->IntervalCount < 1)
        fail(FCountField, "Mindestens 1");
    if (FSeries->StartDate <= 0)
        fail(FStartField, "Bitte ein Datum wählen");
    // Compared only when both dates are set, so a missing start is reported at the start field
    // alone. An end on the same day as the start is allowed.
    if (FSeries->EndDate > 0 && FSeries->StartDate > 0 && FSeries->EndDate < FSeries->StartDate)
        fail(FEndField, "Ende liegt vor dem Start");
    // Called once, after all rules have run, so every field error is already in place.
    if (!valid)
        RefuseSave(*this);
    return valid;
}

// When SaveSeries throws, nothing after it runs: the page stays open with its input and is still
// marked as changed.
void TKXSeriesEditPage::SaveClick() {
    if (!Validate())
        return;
    // A note of blanks alone is stored as empty; other notes keep their spaces and line breaks as
    // typed.
    if (FSeries->Note.trimmed().isEmpty())
        FSeries->Note.clear();
    const int booked = SaveSeries(TKXApp::Current(), *FSeries);
    FIsNew = false;
    FShell->Toast(SeriesSavedText(booked), false);
    // Comes before Pop, so the page no longer counts as having unsaved changes when it is left.
    ClearDirty();
    FShell->Pop();
}

// Without booked entries this goes straight to the confirmation. Otherwise the picker's answer
// decides withEntries, DoDelete asks for confirmation, and only DeleteConfirmed touches the store.
void TKXSeriesEditPage::DeleteClick() {
    const int count = SeriesEntryCount(TKXApp::Current().Repo(), FSeries->Id);
    if (count == 0) {
        DoDelete(false);
        return;
    }
    const std::vector<TKXChoiceItem> items = {
        {QStringLiteral("keep"), Tr("Serie löschen, %1 gebuchte Einträge behalten").arg(count), 0,
         QStringLiteral("archive")},
        {QStringLiteral("all"), Tr("Serie und %1 gebuchte Einträge löschen").arg(count), 0,
         QStringLiteral("trash")},
    };
    // The picker can outlive the page; the guard turns null when the page is destroyed, and a late
    // answer is then dropped.
    QPointer<TKXSeriesEditPage> guard(this);
    FShell->ShowPicker(Tr("Serie löschen"), items, QString(), [guard](const QString& key) {
        if (!guard || key.isEmpty())
            return;
        const bool withEntries = key == QStringLiteral("all");
        // The confirmation is queued, so it opens after the picker's callback has returned. The
        // page may vanish in between, hence the second look at the guard.
        QueueToMain(guard, [guard, withEntries] {
            if (guard)
                guard->DoDelete(withEntries);
        });
    });
}

// Only asks. The title shown is the one in the form, which may differ from the stored one while
// edits are unsaved.
void TKXSeriesEditPage::DoDelete(bool withEntries) {
    const QString question =
        withEntries ? Tr("Serie „%1“ und alle daraus gebuchten Einträge löschen?").arg(FSeries->Title)
                    : Tr("Serie „%1“ löschen? Die bereits gebuchten Einträge bleiben im Logbuch.")
                          .arg(FSeries->Title);
    QPointer<TKXSeriesEditPage> guard(this);
    FShell->Confirm(question, [guard, withEntries] {
        if (guard)
            RunGuarded(guard, "delete series", [&] { guard->DeleteConfirmed(withEntries); });
    });
}

// The deletion comes first: if it throws, there is no "Gelöscht" toast and the page stays open.
// Edits to a series that no longer exists are dropped by clearing the dirty mark before Pop.
void TKXSeriesEditPage::DeleteConfirmed(bool withEntries) {
    DeleteSeries(TKXApp::Current(), FSeries->Id, withEntries);
    FShell->Toast(Tr("Gelöscht"), false);
    ClearDirty();
    FShell->Pop();
}

} // namespace kx
