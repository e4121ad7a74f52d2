/*
 * Computes the distance of a trip and words the lines shown for it and for an entry's items, with
 * the English texts of these sections. TripDistanceHint first judges the order of the readings and
 * then words what TripDistance returns, so the line follows the same rule as the distance. No
 * state is kept here, but the texts go through Tr, so the German strings in RegisterEntryKindTexts
 * have to match those passed to Tr.
 */
#include "pages/entries/EntryEditKinds.h"

#include "catalog/EntryCalc.h"
#include "core/Format.h"
#include "core/Lang.h"

#include <cmath>

namespace kx {

namespace {

constexpr double KMetresPerKm = 1000;
constexpr double KMetresPerMile = 1609.344;
constexpr double KSameReading = 0.5; // a reading within this of the loaded one counts as unchanged

} // namespace

// The typed total is named only when it differs from the sum: items of 80.00 with 100.00 typed
// show both amounts, with 80.00 typed just the sum.
QString ItemSumText(Currency itemsTotal, Currency amount, bool amountManual, const QString& currencyCode) {
    const QString total = FormatMoney(itemsTotal, currencyCode);
    if (amountManual && amount != itemsTotal)
        return Tr("Summe der Positionen: %1 · Gesamtbetrag von Hand: %2")
            .arg(total, FormatMoney(amount, currencyCode));
    return Tr("Summe der Positionen: %1").arg(total);
}

double TripDistance(const TKXTripDistanceInput& input) {
    const bool portalUnit = input.Kind == ckKm || input.Kind == ckMiles;
    // Both readings must hold, since editing either one makes the portal's metres stale. The limit
    // is exclusive: a reading moved by exactly 0.5 counts as changed.
    const bool unchanged = std::abs(input.From - input.GpsFrom) < KSameReading &&
                           std::abs(input.To - input.GpsTo) < KSameReading;
    // On a km counter 12345 metres give 12.345, even where the readings 100 and 112 differ by 12.
    // Once the end is typed as 113, the readings decide and give 13.
    if (input.GpsMetres > 0 && portalUnit && unchanged)
        return double(input.GpsMetres) / (input.Kind == ckKm ? KMetresPerKm : KMetresPerMile);
    return CounterDistance(input.From, input.To);
}

TKXHint TripDistanceHint(const TKXTripDistanceInput& input) {
    // Tested before the distance, because a portal trip with unchanged readings would otherwise
    // show its distance and hide the wrong order. An end of 0 counts as not entered and gives no
    // warning.
    if (input.To > 0 && input.To < input.From)
        return {Tr("Zählerstand bis ist kleiner als von"), htWarning};
    const double distance = TripDistance(input);
    if (distance > 0)
        return {Tr("Strecke: %1").arg(FormatCounter(input.Kind, distance)), htHeading};
    return {Tr("Strecke: –"), htHeading};
}

void RegisterEntryKindTexts() {
    // German and English alternate, so one missing string would shift every pair after it.
    // Placeholders such as %1 belong in both halves.
    static const char* const pairs[] = {
        "Kosten",
        "Costs",
        "Reifen",
        "Tires",
        "Kategorie",
        "Category",
        "Titel",
        "Title",
        "z. B. Reifenwechsel auf Winterreifen",
        "e.g. switch to winter tires",
        "z. B. Waschanlage",
        "e.g. car wash",
        "Werkstatt / Anbieter",
        "Workshop / provider",
        "Preis",
        "Price",
        "Betrag (brutto)",
        "Amount (gross)",
        "Gesamtbetrag (brutto)",
        "Total amount (gross)",
        "Wartung",
        "Maintenance",
        "Betriebsstoff",
        "Fluid",
        "z. B. Inspektion mit Ölwechsel",
        "e.g. Service with oil change",
        "Titel (optional)",
        "Title (optional)",
        "z. B. Öl nachgefüllt",
        "e.g. topped up oil",
        "Betriebsstoffe",
        "Fluids",
        "Positionen",
        "Items",
        "Position %1",
        "Item %1",
        "– auswählen –",
        "– choose –",
        "Menge",
        "Quantity",
        "Einzelpreis",
        "Unit price",
        "Position hinzufügen",
        "Add item",
        "Summe der Positionen: %1 · Gesamtbetrag von Hand: %2",
        "Items total: %1 · total entered manually: %2",
        "Summe der Positionen: %1",
        "Items total: %1",
        "Fahrt",
        "Trip",
        "Zählerstand von",
        "Counter from",
        "Zählerstand bis",
        "Counter to",
        "Von (Ort)",
        "From (place)",
        "Nach (Ort)",
        "To (place)",
        "Zweck",
        "Purpose",
        "Fahrer",
        "Driver",
        "Fläche",
        "Area",
        "Auftraggeber",
        "Client",
        "Logeintrag zur Fahrt – kein steuerliches Fahrtenbuch.",
        "Trip log entry – not a tax-compliant mileage log.",
        "Kosten (optional)",
        "Costs (optional)",
        "Betrag",
        "Amount",
        "Ereignis",
        "Event",
        "z. B. Steinschlag, Panne, Unfall",
        "e.g. stone chip, breakdown, accident",
        "Betrag (optional)",
        "Amount (optional)",
        "Notiz",
        "Note",
        "Zählerstand bis ist kleiner als von",
        "Counter \"to\" is lower than \"from\"",
        "Strecke: %1",
        "Distance: %1",
        "Strecke: –",
        "Distance: –",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
