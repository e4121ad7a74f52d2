/*
 * Turns the state of the entry editor into hint lines, a list of problems and finally an entry
 * ready to be written. ParseEntryParam settles what is edited, and EntryCounterOf and
 * ReferenceReading fetch the counter and the reading that CounterHint compares with. The other
 * hint functions work from their arguments alone. On saving, EntryKindProblems comes before
 * CompleteEntry, which fills in missing values from those the checks have demanded. Only
 * CompleteEntry and its helpers change the entry, and they do so in place.
 */
#include "pages/entries/EntryEditRules.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "core/Repo.h"
#include "pages/entries/EntryServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace kx {

TKXEntryParam ParseEntryParam(const QString& param) {
    TKXEntryParam result;
    QString base;
    SplitStationParam(param, base, result.StationId);
    result.IsNew = ParseNewEntryRoute(base, result.Kind, result.Charge);
    if (!result.IsNew) {
        // The split may already have cut a station off, so the id is taken from the untouched
        // parameter and the station dropped. Otherwise an existing entry would carry a station
        // nobody asked for.
        result.EntryId = param;
        result.StationId.clear();
    }
    return result;
}

TKXEntryCounter EntryCounterOf(TKXRepo& repo, const TKXEntry& entry, const TKXVehicleInfo& info) {
    // The main counter's kind is already in info, so the store is read only for another counter.
    if (entry.CounterId.isEmpty() || entry.CounterId == info.MainCounterId)
        return {info.MainCounterId, info.CounterKind};
    const std::optional<TKXCounter> counter = repo.LoadCounter(entry.CounterId);
    return {entry.CounterId, counter ? counter->Kind : info.CounterKind};
}

double ReferenceReading(TKXRepo& repo, const TKXEntry& entry, bool isNew, const QString& counterId) {
    // A new entry has no stored reading to leave out, hence the empty id. The last argument is set
    // for an edited entry and excludes its whole day.
    return repo.CounterReadingBefore(entry.VehicleId, counterId, entry.Date, isNew ? QString() : entry.Id,
                                     !isNew);
}

// The cases run from the most serious to the plainest. With 12000 as the last reading, 12350 shows
// the last one and +350, while 12000 again shows the last one alone.
TKXHint CounterHint(bool valid, double value, double lastCounter, TKXCounterKind kind) {
    if (!valid)
        return {Tr("Keine gültige Zahl"), htWarning};
    const bool hasLast = lastCounter > 0;
    // Has to come before the plain texts below, which would show a lower reading without any
    // warning.
    if (const std::optional<TKXLowerReading> lower = LowerReadingOf(value, lastCounter, kind))
        return {lower->Warning, htWarning};
    const QString last = hasLast ? FormatCounter(kind, lastCounter) : QString();
    if (hasLast && value > lastCounter)
        return {Tr("zuletzt %1 · +%2").arg(last, FormatCounter(kind, value - lastCounter)), htMuted};
    if (hasLast)
        return {Tr("zuletzt %1").arg(last), htMuted};
    return {Tr("Noch kein Zählerstand erfasst"), htMuted};
}

namespace {

// Decides between no decimal and one: 19 is shown whole, 8.1 with its decimal. The tolerance keeps
// rounding noise in a whole rate from counting as a fraction.
bool HasFraction(double value) {
    return std::abs(value - std::round(value)) > 1e-9;
}

} // namespace

QString NetVatText(Currency amount, double vatRate, const QString& currencyCode) {
    if (vatRate <= 0)
        return Tr("Ohne MwSt: Netto = Brutto");
    if (amount <= Currency())
        return Tr("Netto und MwSt (%1 %) werden aus dem Betrag berechnet.")
            .arg(FormatDecimal(HasFraction(vatRate) ? 1 : 0, vatRate));
    // The VAT is the rest after the net amount and not a second calculation, so both parts add up
    // to the gross: 119.00 at 19 % gives 100.00 net and 19.00 VAT.
    const Currency net = NetFromGross(amount, vatRate);
    return Tr("Netto %1 · MwSt %2")
        .arg(FormatMoney(net, currencyCode), FormatMoney(amount - net, currencyCode));
}

QString FuelTripleHintText(TKXFuelValue computed) {
    switch (computed) {
    case fvQuantity:
        return Tr("Zwei Werte eingeben – die Menge wird aus Betrag ÷ Preis berechnet.");
    case fvUnitPrice:
        return Tr("Zwei Werte eingeben – der Preis je Einheit wird aus Betrag ÷ Menge berechnet.");
    // Shares the text after the switch, which also covers a value outside the enum.
    case fvAmount:
        break;
    }
    return Tr("Zwei Werte eingeben – der Betrag wird aus Menge × Preis berechnet.");
}

// Each guard returns the first reason why there is nothing to calculate, so their order decides
// which text appears. Only an entry that passes them all becomes a fill point and is tried against
// the stored ones.
TKXHint ConsumptionPreviewHint(const TKXEntry& entry, const std::vector<TKXFillPoint>& fills,
                               const TKXPreviewInput& input) {
    if (input.CounterKind == ckNone)
        return {QString(), htHeading};
    // A stored fill of no energy takes its tank's kind, which would preview a refuel of an electric car
    // as a charge: in the editor, until an energy is chosen, the fill is of the kind the user enters.
    const bool energyChosen = !entry.Fuel.EnergyId.trimmed().isEmpty();
    const TKXFillKind fillKind =
        energyChosen ? FillKindOf(entry.Fuel.EnergyId, input.TankEnergyId) : input.Entering;
    // A tank of no known energy takes every fill (IsOwnKindFill).
    const TKXFillKind tankKind =
        input.TankEnergyId.trimmed().isEmpty() ? fillKind : TankFillKind(input.TankEnergyId);
    if (fillKind != tankKind && !energyChosen)
        return {QString(), htMuted}; // nothing to say of a fuel not chosen yet
    if (fillKind != tankKind)
        return {tankKind == fkCharge ? Tr("Eine Tankung zählt nicht zum Verbrauch des Akkus.")
                                     : Tr("Eine Ladung zählt nicht zum Verbrauch des Kraftstofftanks."),
                htMuted};
    // From here on the fill and the tank are of the same kind, so one flag picks the wording for
    // both.
    const bool battery = tankKind == fkCharge;
    if (!entry.Fuel.FullTank)
        return {battery ? Tr("Teilladung – der Verbrauch wird bei der nächsten vollen Ladung gerechnet.")
                        : Tr("Teilbetankung – der Verbrauch wird bei der nächsten Volltankung gerechnet."),
                htMuted};
    // Both values are needed for a consumption; zero stands for a field not filled in yet.
    if (entry.CounterValue <= 0 || entry.Fuel.Quantity <= 0)
        return {Tr("Zählerstand und Menge eingeben, um den Verbrauch zu sehen."), htMuted};
    TKXFillPoint point;
    // A new entry gets a placeholder id, so that the search below, which skips the fill with the
    // point's own id, has something to compare. An edited entry keeps its id and so is not taken
    // for its own predecessor.
    point.Id = input.IsNew ? QStringLiteral("#neu") : entry.Id;
    point.Date = entry.Date;
    point.Counter = entry.CounterValue;
    point.Quantity = entry.Fuel.Quantity;
    point.Full = entry.Fuel.FullTank;
    point.MissedBefore = entry.Fuel.MissedBefore;
    point.LevelAfterPct = -1;
    TKXConsumptionInterval interval;
    // A false result means that no interval ends at this fill. An interval that was found but
    // can't be used is handled further down by its Valid flag.
    if (!PreviewConsumption(fills, point, input.CounterKind, input.TankCapacity, interval)) {
        // The intervals run in the order of the readings: a full fill dated before this one but with
        // a higher reading is no start for it, and must not read as missing.
        const TKXFillPoint* higher = nullptr;
        // Picks the latest dated of the full fills that stand in the way. If this fill reads 10400
        // and a full one dated earlier reads 10900, the warning names the latter. Among fills of
        // the same date the first in the list stays.
        for (const TKXFillPoint& fill : fills)
            if (fill.Id != point.Id && !fill.OtherKind && fill.Full && fill.Date <= point.Date &&
                fill.Counter > point.Counter && (!higher || fill.Date > higher->Date))
                higher = &fill;
        if (higher)
            return {
                (battery ? Tr("Kein Verbrauch berechenbar: Der Zählerstand liegt unter dem der vollen "
                              "Ladung vom %1 (%2).")
                         : Tr("Kein Verbrauch berechenbar: Der Zählerstand liegt unter dem der Volltankung "
                              "vom %1 (%2)."))
                    .arg(FormatDateOrDash(higher->Date), FormatCounter(input.CounterKind, higher->Counter)),
                htWarning};
        return {battery ? Tr("Noch keine frühere volle Ladung – der Verbrauch wird ab der nächsten Ladung "
                             "gerechnet.")
                        : Tr("Noch keine frühere Volltankung – der Verbrauch wird ab der nächsten Tankung "
                             "gerechnet."),
                htMuted};
    }
    // The reason is itself a key for Tr and is translated before it goes into the sentence.
    if (!interval.Valid)
        return {Tr("Verbrauch nicht berechenbar: %1").arg(Tr(interval.Reason)), htWarning};
    return {(battery ? Tr("Verbrauch seit der letzten vollen Ladung: %1 auf %2")
                     : Tr("Verbrauch seit der letzten Volltankung: %1 auf %2"))
                .arg(FormatConsumption(input.CounterKind, input.Unit, interval.Value),
                     FormatCounter(input.CounterKind, interval.Distance)),
            htHeading};
}

TKXHint MarketPriceHint(Currency marketPrice, Currency unitPrice, double quantity,
                        const QString& currencyCode) {
    // Written as a negated comparison so that a quantity that is not a number ends here too.
    if (marketPrice <= Currency() || unitPrice <= Currency() || !(quantity > 0))
        return {QString(), htMuted};
    // Positive when the user paid less than the market price. The sign only chooses the wording;
    // the amounts are worked out from the absolute gap.
    const Currency difference = marketPrice - unitPrice;
    if (difference.IsZero())
        return {Tr("Genau zum Marktpreis getankt"), htMuted};
    const Currency gap = difference < Currency() ? -difference : difference;
    // One cent is 100 raw units; a rest below that is a fraction of a cent.
    const bool fraction = gap.Raw() % 100 != 0;
    // A gap of 0.05 is 500 raw units and shows as 5 ct; 0.049 is 490 raw units and shows as 4.9
    // ct. For 40 units the gap of 0.05 makes 2.00 saved or overpaid.
    const QString cents = FormatDecimal(fraction ? 1 : 0, static_cast<double>(gap.Raw()) / 100.0);
    const QString money = FormatMoney(MulCurrency(gap, quantity), currencyCode);
    if (difference > Currency())
        return {Tr("%1 ct unter dem Marktpreis – %2 gespart").arg(cents, money), htGood};
    return {Tr("%1 ct über dem Marktpreis – %2 mehr bezahlt").arg(cents, money), htWarning};
}

bool SameVatRate(double a, double b) {
    // The fixed part lets rates at or near 0 match, where a purely relative limit would shrink to
    // nothing. Above 1 the relative part takes over: at 19 the limit is 1.9e-11.
    return std::abs(a - b) <= std::max(1e-12, 1e-12 * std::min(std::abs(a), std::abs(b)));
}

QString VatKey(double rate) {
    // Fifteen significant digits drop the noise of binary fractions: 0.1 + 0.2 becomes "0.3". The
    // decimal point doesn't depend on the user's locale.
    return QString::number(rate, 'g', 15);
}

std::vector<TKXChoiceItem> VatChoiceItems(TKXCountry country, double entryRate) {
    std::vector<double> rates = VatRates(country);
    // Without this an entry with a rate the country doesn't list would find no matching choice. If
    // the list were 19 and 7, an entry at 16 would get 16 as a third item. The tolerant comparison
    // avoids a near duplicate.
    if (std::none_of(rates.begin(), rates.end(), [&](double rate) { return SameVatRate(rate, entryRate); }))
        rates.push_back(entryRate);
    std::vector<TKXChoiceItem> items;
    for (double rate : rates)
        items.push_back({VatKey(rate), FormatPercent(HasFraction(rate) ? 1 : 0, rate), 0, QString()});
    return items;
}

// Collects every failed check of the kind instead of stopping at the first, so the form can mark
// several fields at once.
std::vector<TKXEntryProblem> EntryKindProblems(const TKXEntry& entry) {
    std::vector<TKXEntryProblem> problems;
    const auto refuse = [&](bool condition, TKXEntryField field, const char* text) {
        if (condition)
            problems.push_back({field, Tr(text)});
    };
    switch (entry.Kind) {
    case ekFuel:
        refuse(entry.Fuel.EnergyId.isEmpty(), efEnergy, "Bitte die Energie wählen");
        refuse(!(entry.Fuel.Quantity > 0), efQuantity, "Bitte die Menge angeben");
        // One of the two is enough, because CompleteFuel works out the other from the quantity,
        // which the check above requires.
        refuse(entry.Amount <= Currency() && entry.Fuel.UnitPrice <= Currency(), efAmount,
               "Betrag oder Preis angeben");
        break;
    case ekService:
    case ekFluid: {
        // Only an item chosen by its id counts here. A row with just a part text or a price is
        // kept by CompleteItems but does not describe the entry by itself.
        const bool anyItem = std::any_of(entry.ServiceItems.begin(), entry.ServiceItems.end(),
                                         [](const TKXServiceItem& item) { return !item.ItemId.isEmpty(); });
        refuse(entry.Title.isEmpty() && entry.CategoryId.isEmpty() && !anyItem, efTitle,
               "Titel, Kategorie oder eine Position angeben");
        break;
    }
    case ekTrip:
        // An end of 0 means not entered, so a trip with only a start reading passes.
        refuse(entry.Trip.CounterTo > 0 && entry.Trip.CounterTo < entry.Trip.CounterFrom, efTo,
               "Kleiner als der Stand „von“");
        break;
    case ekEvent:
        refuse(entry.Title.isEmpty(), efTitle, "Bitte einen Titel angeben");
        break;
    case ekCost:
    case ekTire:
        refuse(entry.Amount <= Currency(), efAmount, "Bitte den Betrag angeben");
        refuse(entry.CategoryId.isEmpty() && entry.Title.isEmpty(), efCategory,
               "Kategorie oder Titel angeben");
        break;
    }
    return problems;
}

namespace {

bool IsItemKind(TKXEntryKind kind) {
    return kind == ekService || kind == ekFluid;
}

void CompleteFuel(TKXEntry& entry, const TKXEntryCompletion& how) {
    TKXFuelPart& fuel = entry.Fuel;
    // The amount comes first because the unit price below is derived from it. With 40 units at
    // 1.75 the amount becomes 70.00; with 70.00 for 40 units the price becomes 1.75. Where both
    // were entered, neither is changed.
    if (entry.Amount <= Currency())
        entry.Amount = MulCurrency(fuel.UnitPrice, fuel.Quantity);
    // The test of the quantity also guards the division.
    if (fuel.UnitPrice <= Currency() && fuel.Quantity > 0)
        fuel.UnitPrice = CurrencyFromDouble(3, entry.Amount.ToDouble() / fuel.Quantity);
    // Cleared before the category is chosen, since FuelCostCategory takes the place into account
    // and a refuel must not keep one from an earlier charge.
    if (!how.Charge)
        fuel.ChargePlace = cpNone;
    // A category the user chose outside the fuel categories stays; a fuel category follows the energy.
    if (entry.CategoryId.isEmpty() || entry.CategoryId.startsWith(QLatin1String("cost.fuel"))) {
        const QString category = FuelCostCategory(fuel.EnergyId, fuel.ChargePlace);
        const bool known = !how.CategoryKnown || how.CategoryKnown(category);
        // A category the catalog doesn't know falls back to the general one. That id still passes
        // the prefix test above, so a later save can choose again.
        entry.CategoryId = known ? category : QStringLiteral("cost.fuel");
    }
}

// A reading stays on the counter it was taken on; one of no counter belongs to the main counter.
void NameReadingCounter(TKXEntry& entry, const QString& mainCounterId) {
    if (entry.CounterId.isEmpty())
        entry.CounterId = mainCounterId;
}

void CompleteItems(TKXEntry& entry, const TKXEntryCompletion& how) {
    std::vector<TKXServiceItem>& items = entry.ServiceItems;
    // Runs before the numbering, so that Sort has no gaps: of three rows with an empty one in the
    // middle, the remaining two get 0 and 1.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const TKXServiceItem& item) {
                                   return item.ItemId.isEmpty() && item.PartText.isEmpty() &&
                                          item.Price.IsZero();
                               }),
                items.end());
    for (size_t i = 0; i < items.size(); ++i)
        items[i].Sort = static_cast<int>(i);
    // A typed total stands even when it differs from the items.
    if (!how.AmountManual)
        entry.Amount = ServiceItemsTotal(items);
}

} // namespace

void CompleteEntry(TKXEntry& entry, const TKXEntryCompletion& how) {
    entry.TimeText = NormalizeTimeText(entry.TimeText);
    if (entry.CounterValue > 0)
        NameReadingCounter(entry, how.MainCounterId);
    // The flags and the item list follow the kind alone, so parts left over from a kind chosen
    // earlier don't stay marked as present.
    entry.HasFuel = entry.Kind == ekFuel;
    entry.HasTrip = entry.Kind == ekTrip;
    if (!IsItemKind(entry.Kind))
        entry.ServiceItems.clear();
    switch (entry.Kind) {
    case ekFuel:
        CompleteFuel(entry, how);
        break;
    case ekService:
    case ekFluid:
        CompleteItems(entry, how);
        break;
    case ekTrip:
        // The end reading replaces the entry's own. The counter has to be named again here,
        // because the step above skips an entry whose reading was still 0. Without an end reading,
        // CounterValue stays as it was.
        if (entry.Trip.CounterTo > 0) {
            entry.CounterValue = entry.Trip.CounterTo;
            NameReadingCounter(entry, how.MainCounterId);
        }
        break;
    default:
        break;
    }
    // Comes last, because completing a refuel or the items may have just set the amount. A rate of
    // 0 or below stores a net amount of zero.
    entry.AmountNet = entry.VatRate > 0 ? NetFromGross(entry.Amount, entry.VatRate) : Currency();
}

} // namespace kx
