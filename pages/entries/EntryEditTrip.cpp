// The trip and event sections of the entry editor: the trip card with readings, places, purpose and
// driver (area and client for agricultural vehicles) and its distance line, the portal's card of an
// imported trip, the optional costs; and the event card with its note.

#include "core/Format.h"
#include "core/Lang.h"
#include "pages/entries/EntryEdit.h"
#include "pages/entries/EntryEditKinds.h"
#include "pages/entries/EntryEditLook.h"
#include "pages/gps/GpsTrips.h"
#include "ui/CatalogChoices.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"

#include <QLineEdit>

namespace kx {

// Builds the trip and event forms of the entry editor on the shared entry FEntry and keeps the
// created fields in FC, where later refreshes find them. Fields take their value from the entry
// first and are then wired to FieldChanged. For a trip that is already saved, the portal distance
// and the loaded readings are remembered once and the portal's card is placed between trip card
// and costs. RefreshDistance later hands the current and the remembered readings together to
// TripDistanceHint, which supplies the distance line.
void TKXEntryEditPage::BuildTripSections() {
    BuildTripCard();
    if (!FIsNew) {
        // The portal's distance counts only while the readings stay as they were loaded.
        if (!FGpsRecorded) {
            // The flag makes this a single snapshot. Without it, a later build of the form would
            // take whatever FEntry holds by then for the loaded readings, and edited readings
            // would look unchanged.
            FGpsRecorded = true;
            FGpsDistM = IsGpsTripEntry(FEntry->Id);
            FGpsFrom = FEntry->Trip.CounterFrom;
            FGpsTo = FEntry->Trip.CounterTo;
        }
        BuildGpsTripCard(this, Body(), FEntry->Id);
    }
    TKXCard* costs = SectionCard(QStringLiteral("euro"), Tr("Kosten (optional)"));
    TKXGrid* grid = FieldGrid(costs);
    AddAmountField(grid, Tr("Betrag"));
    AddPayment(grid);
    AddFurtherDetails();
}

void TKXEntryEditPage::BuildTripCard() {
    const TKXTripPart& trip = FEntry->Trip;
    const auto changed = [this](QObject*) { FieldChanged(); };
    TKXCard* card = SectionCard(QStringLiteral("route"), Tr("Fahrt"));
    TKXGrid* grid = FieldGrid(card);
    AddDateCounter(grid, true, false);
    // A vehicle without a counter gets no reading fields here, so FC.From and FC.To are not set by
    // this method. Operating hours are entered with one decimal, such as 12.5; other counters take
    // whole units.
    if (FCounter.Kind != ckNone) {
        const QString unit = CounterUnitText(FCounter.Kind);
        const int decimals = FCounter.Kind == ckHours ? 1 : 0;
        FC.From = TKXKit::NumberField(grid, Tr("Zählerstand von"), unit, decimals);
        // The value goes in before the handler is attached, so filling the form does not run it.
        // The other fields here keep the same order.
        FC.From->SetValue(trip.CounterFrom);
        OnChange(FC.From, this, changed);
        FC.To = TKXKit::NumberField(grid, Tr("Zählerstand bis"), unit, decimals);
        FC.To->SetValue(trip.CounterTo);
        OnChange(FC.To, this, changed);
    }
    FC.PlaceFrom = TKXKit::TextField(grid, Tr("Von (Ort)"), trip.PlaceFrom);
    OnChange(FC.PlaceFrom, this, changed);
    FC.PlaceTo = TKXKit::TextField(grid, Tr("Nach (Ort)"), trip.PlaceTo);
    OnChange(FC.PlaceTo, this, changed);
    FC.Purpose = TKXKit::ChoiceField(grid, Tr("Zweck"));
    // The list is filled before SetKey, so the stored purpose is chosen among loaded entries.
    LoadCatalogChoices(*FC.Purpose, QStringLiteral("usage"), FInfo.VehicleType, FInfo.Id, true);
    FC.Purpose->SetKey(trip.PurposeId);
    OnChange(FC.Purpose, this, changed);
    FC.Driver = TKXKit::TextField(grid, Tr("Fahrer"), trip.Driver);
    OnChange(FC.Driver, this, changed);
    if (FIsAgri) {
        FC.Area = TKXKit::NumberField(grid, Tr("Fläche"), QStringLiteral("ha"), 2);
        FC.Area->SetValue(trip.AreaHa);
        OnChange(FC.Area, this, changed);
        FC.Client = TKXKit::TextField(grid, Tr("Auftraggeber"), trip.Client);
        OnChange(FC.Client, this, changed);
    }
    // Left without text here; RefreshDistance writes the line.
    FC.DistText = AddHintText(card, TEntryEditLook::Summary);
    AddHintText(card, TEntryEditLook::Hint)
        ->SetText(Tr("Logeintrag zur Fahrt – kein steuerliches Fahrtenbuch."));
}

void TKXEntryEditPage::BuildEventSections() {
    TKXCard* card = SectionCard(QStringLiteral("alert"), Tr("Ereignis"));
    TKXGrid* grid = FieldGrid(card);
    AddDateCounter(grid, true, true);
    FC.TitleF = TKXKit::TextField(grid, Tr("Titel"), FEntry->Title);
    FC.TitleF->Edit()->setPlaceholderText(Tr("z. B. Steinschlag, Panne, Unfall"));
    OnChange(FC.TitleF, this, [this](QObject*) { FieldChanged(); });
    AddContactField(grid, QString());
    AddAmountField(grid, Tr("Betrag (optional)"));
    FC.Note = TKXKit::MemoField(card, Tr("Notiz"), FEntry->Note);
    OnChange(FC.Note, this, [this](QObject*) { FieldChanged(); });
}

// Shared by both sections, which differ only in the caption. The suffix follows the currency in
// FInfo instead of a fixed euro sign.
void TKXEntryEditPage::AddAmountField(TKXGrid* grid, const QString& caption) {
    FC.Amount = TKXKit::MoneyField(grid, caption, 2);
    FC.Amount->SetSuffix(CurrencySymbol(FInfo.CurrencyCode));
    FC.Amount->SetValue(FEntry->Amount);
    OnChange(FC.Amount, this, [this](QObject*) { FieldChanged(); });
}

void TKXEntryEditPage::RefreshDistance() {
    // The text is made by BuildTripCard, so a form without that card has nothing to refresh.
    if (!FC.DistText)
        return;
    const TKXTripPart& trip = FEntry->Trip;
    // If the readings were loaded as 1000 to 1050 and the end is now 1060, CounterTo and FGpsTo
    // differ, and the portal's distance no longer counts.
    ShowHint(FC.DistText, TripDistanceHint({trip.CounterFrom, trip.CounterTo, FCounter.Kind, FGpsDistM,
                                            FGpsFrom, FGpsTo}));
}

} // namespace kx
