// The portal page's device list: the filter, one card per device with its vehicle choice and the
// suggestion, and the import options of a mapped device with the question before entries are rebuilt.
#include "pages/gps/Trakkor.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "online/TrakkorPortal.h"
#include "online/TrakkorSave.h"
#include "online/TrakkorVehicles.h"
#include "pages/gps/TrakkorLook.h"
#include "pages/gps/TrakkorParts.h"
#include "ui/GpsHost.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Layout.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Routines.h"

#include <QPointer>
#include <cmath>
#include <map>
#include <memory>

namespace kx {

namespace {

using L = TTrakkorLook;

// Makes a new portal object over the current app's repository on each call. Click handlers and
// queued steps call it again instead of capturing one, so they work on the repository that is
// current when they run.
TKXTrakkorPortal DevicesPortal() {
    return TKXTrakkorPortal(TKXApp::Current().Repo());
}

TKXLabel* AddDeviceLabel(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetHitTest(false);
    label->SetStyle(style);
    label->SetText(text);
    return label;
}

// Gives the text in brackets behind a suggested vehicle. gmNone and any value without a case give
// an empty string.
QString ReasonText(TGpsMatchReason reason) {
    switch (reason) {
    case gmVin:
        return Tr("FIN stimmt überein");
    case gmPlate:
        return Tr("Kennzeichen stimmt überein");
    case gmName:
        return Tr("Name passt");
    default:
        return {};
    }
}

// Searches linearly and returns a pointer into the caller's vector, or nullptr if no vehicle has
// the id. The pointer holds only while that vector lives unchanged, so code that runs later must
// copy the id out of it, as the suggestion button does.
const TGpsVehicleRef* FindVehicle(const std::vector<TGpsVehicleRef>& vehicles, const QString& id) {
    for (const TGpsVehicleRef& vehicle : vehicles)
        if (vehicle.Id == id)
            return &vehicle;
    return nullptr;
}

// A stored mapping has three states: empty means nothing was decided yet, "-" means the user chose
// not to import, and anything else is a vehicle id. This is true for the last state alone; code
// that must tell the first two apart tests isEmpty() itself.
bool Mapped(const QString& mapping) {
    return !mapping.isEmpty() && mapping != QLatin1String("-");
}

} // namespace

// ---- rules --------------------------------------------------------------------------------------------

QString TrakkorDeviceFilter(int deviceCount, int importantCount, const QString& chosen) {
    // Below seven devices a stored choice is ignored, because BuildDevices shows no filter chips
    // then and the user could not leave a narrower filter. With 6 devices and "mapped" chosen the
    // result is "all"; with 7 it is "mapped".
    if (deviceCount < 7)
        return QStringLiteral("all");
    // The choice is taken as it stands, even if nothing matches it: "mapped" without a mapped
    // device gives an empty list and the note about hidden devices.
    if (!chosen.isEmpty())
        return chosen;
    return importantCount > 0 ? QStringLiteral("main") : QStringLiteral("all");
}

// Collects the parts that have a value and joins them at the end, so a missing part leaves no
// stray separator. The device number is added without a condition, which keeps the line from ever
// being empty.
QString TrakkorDeviceDetail(const TTrakkorDevice& device, bool phone) {
    QStringList parts;
    if (!device.Plate.trimmed().isEmpty())
        parts << device.Plate.trimmed();
    if (!phone && !device.Model.isEmpty())
        parts << device.Model;
    // The number is tested and shown in its normalised form, so one that normalises to nothing is
    // left out like a missing one.
    const QString vin = NormalizeIdentKey(device.Vin);
    if (!phone && !vin.isEmpty())
        parts << QStringLiteral("FIN ") + vin;
    parts << TrakkorFilled("Nr. %s", device.Id);
    // Metres become whole kilometres: 12,345,499 m gives 12,345 and 12,345,500 m gives 12,346. A
    // reading of 0 or less drops the part, while 1 to 499 m still shows as 0 km.
    if (device.OdometerM > 0)
        parts << FormatCounter(ckKm, std::round(static_cast<double>(device.OdometerM) / 1000.0));
    if (device.LastSeen > 0)
        parts << TrakkorFilled("zuletzt %s", TrakkorUnixTimeText(device.LastSeen));
    if (device.PrivacyActive)
        parts << Tr("Privatmodus aktiv");
    return parts.join(QStringLiteral(" · "));
}

// The fetch mark decides first: once it is set, the start date no longer appears. Before the first
// fetch the line tells from when trips will be taken.
QString TrakkorOptionsStatus(qint64 since, int count, const TTrakkorOptions& options) {
    if (since > 0) {
        const QString when = TrakkorUnixTimeText(since);
        // One entry needs a sentence of its own for the singular; 0 entries use the plural
        // sentence.
        if (count == 1)
            return TrakkorFilled("Stand: Änderungen bis %s · 1 Eintrag übernommen", when);
        // The values fill the placeholders in order, so the time must come before the count.
        return TrakkorFill("Stand: Änderungen bis %s · %d Einträge übernommen",
                           {when, QString::number(count)});
    }
    // KNoDate stands for no lower limit, which is worded as all trips.
    if (options.FromDate != KNoDate)
        return TrakkorFilled("Noch nicht abgerufen · Fahrten ab %s", FormatDateOrDash(options.FromDate));
    return Tr("Noch nicht abgerufen · alle Fahrten");
}

// ---- device list --------------------------------------------------------------------------------------

void TKXTrakkorPage::BuildDevices() {
    // Each device's mapping and rank are worked out once, then the sorted list is filtered by rank
    // and handed on as cards. The ranks give both the numbers on the chips and the decision what
    // to hide, so the two agree.
    const int total = static_cast<int>(FDevices.size());
    TKXKit::Section(Body(), total == 1 ? Tr("Gerät") : TrakkorCounted("Geräte (%d)", total), QString(),
                    nullptr);
    if (FDevices.empty()) {
        TKXKit::Empty(
            Body(), QStringLiteral("pin"), Tr("Keine Geräte"),
            Tr("Der Schlüssel sieht keine Geräte. Prüfe die Gerätegruppe des Schlüssels im Portal und "
               "tippe dann auf „Verbindung prüfen“."),
            Tr("Verbindung prüfen"), [this](QObject*) { CheckClick(); });
        return;
    }
    TKXKit::Text(Body(), Tr("Ordne jedes Gerät einem Fahrzeug zu. Nur zugeordnete Geräte werden abgerufen."),
                 L::Note14);
    const TKXTrakkorPortal portal = DevicesPortal();
    const std::vector<TGpsVehicleRef> vehicles = portal.VehicleRefs();
    std::map<QString, QString> mappings;
    std::map<QString, int> relevance;
    int mappedCount = 0;
    int importantCount = 0;
    for (const TTrakkorDevice& device : FDevices) {
        QString mapped = portal.MappedVehicle(device.Id);
        mappings[device.Id] = mapped;
        const int rank = DeviceRelevance(device, mapped);
        relevance[device.Id] = rank;
        // Rank 0 counts as mapped and ranks 0 and 1 as important, so each mapped device is in both
        // counts. Ranks 0, 0, 1 and 2 give 2 mapped and 3 important devices.
        mappedCount += rank == 0 ? 1 : 0;
        importantCount += rank <= 1 ? 1 : 0;
    }
    // The sort asks for mappings through the map filled above, so comparing devices does not go
    // back to the portal.
    const std::vector<TTrakkorDevice> sorted =
        SortGpsDevices(FDevices, [&mappings](const QString& id) { return mappings[id]; });
    const QString filter = TrakkorDeviceFilter(total, importantCount, FDeviceFilter);
    // This limit must match the one in TrakkorDeviceFilter. If the chips appeared later than the
    // rule starts to filter, devices would be hidden with no way to show them.
    if (total >= 7) {
        auto* chips = new TKXSegmented(Body());
        chips->setObjectName(QStringLiteral("device_filter"));
        chips->Add(QStringLiteral("main"), TrakkorCounted("Wichtige (%d)", importantCount));
        chips->Add(QStringLiteral("mapped"), TrakkorCounted("Zugeordnete (%d)", mappedCount));
        chips->Add(QStringLiteral("all"), TrakkorCounted("Alle (%d)", total));
        // The selection is set before the listener is attached, so building the chips cannot
        // itself count as a user's choice and queue another rebuild.
        chips->SetSelected(filter);
        Listen(chips, &TKXSegmented::Changed, this, [this, chips](QObject*) {
            // The handler just stores the choice and asks for a rebuild. That rebuild runs after
            // the current event, so the chips are not replaced while their own signal is still
            // being handled.
            FDeviceFilter = chips->Selected();
            QueueRebuild();
        });
    }
    int hidden = 0;
    auto shown = std::make_shared<std::vector<TTrakkorDevice>>();
    for (const TTrakkorDevice& device : sorted) {
        const int rank = relevance[device.Id];
        // "main" keeps ranks 0 and 1, "mapped" keeps rank 0, and "all" matches neither test and
        // hides nothing. With ranks 0, 0, 1 and 2, "main" hides one device and "mapped" hides two.
        if ((filter == QLatin1String("main") && rank > 1) ||
            (filter == QLatin1String("mapped") && rank > 0)) {
            ++hidden;
            continue;
        }
        shown->push_back(device);
    }
    // Both lists are passed in shared ownership because cards are made while scrolling, long after
    // this method's local vectors are gone.
    BuildDeviceCards(shown, std::make_shared<const std::vector<TGpsVehicleRef>>(vehicles));
    if (hidden > 0)
        TKXKit::Text(
            Body(),
            TrakkorCounted("%d weitere Geräte ausgeblendet (ohne Kennzeichen bzw. nicht zugeordnet) – "
                           "„Alle“ zeigt sie. Sie werden nicht abgerufen.",
                           hidden),
            L::Note13);
}

// An account may see hundreds of devices: the cards are made as they come into view, in a stack of their
// own whose cards stand apart by the page's gap. A card's height is known once it was made (kept for the
// page's later builds, so that a build at the scroll position places the cards in view where they
// were); a card not made yet counts with the average of those known.
void TKXTrakkorPage::BuildDeviceCards(std::shared_ptr<const std::vector<TTrakkorDevice>> devices,
                                      std::shared_ptr<const std::vector<TGpsVehicleRef>> vehicles) {
    if (devices->empty())
        return;
    const double gap = Body()->Gap();
    double known = 0;
    for (const auto& [id, height] : FCardHeights)
        known += height;
    // The average runs over every height remembered, including devices the filter hides now: known
    // heights of 200 and 240 make the guess 220. Before the first card was made there is nothing
    // to divide by, so a fixed guess for phone or computer is used.
    const double guess = !FCardHeights.empty() ? known / FCardHeights.size()
                         : IsMobile()          ? L::DeviceCardGuessPhone
                                               : L::DeviceCardGuess;
    std::vector<double> heights;
    for (const TTrakkorDevice& device : *devices) {
        const auto height = FCardHeights.find(device.Id);
        // Each row after the first includes the gap above its card. With a gap of 16 and cards of
        // 200 and 220 the rows are 200 and 236 high. The margin set when the card is made must add
        // the same gap, or the rows drift from their places.
        heights.push_back((heights.empty() ? 0 : gap) +
                          (height != FCardHeights.end() ? height->second : guess));
    }
    // The stack has no gap of its own, since the row heights and card margins already contain it.
    auto* list = TKXKit::Stack(Body(), 0);
    // The callback holds the shared lists, which keeps the device and vehicles valid for a card
    // made much later.
    new TKXLazyRows(list, Scroll(), heights, [this, devices, vehicles, gap](int index, TKXStack* stack) {
        RunGuarded(this, "device card", [&] {
            const TTrakkorDevice& device = (*devices)[static_cast<size_t>(index)];
            TKXCard* card = BuildDeviceCard(stack, device, *vehicles);
            if (index > 0)
                card->SetMargins(TKXMargins(0, gap, 0, 0));
            // The resize listener gets its own copy of the id, because it does not hold the device
            // list and may outlast it.
            const QString id = device.Id;
            // The height is stored without the gap, which the next build adds again by the
            // device's place in the list. Including it here would count it twice.
            Listen(card, &TKXControl::Resized, this,
                   [this, card, id](QObject*) { FCardHeights[id] = card->Height(); });
        });
    });
}

// Builds the head, the vehicle choice and then one of three endings: an undecided device gets a
// suggestion or a hint, a mapped one its import options, and a declined one ("-") nothing more.
TKXCard* TKXTrakkorPage::BuildDeviceCard(QWidget* parent, const TTrakkorDevice& device,
                                         const std::vector<TGpsVehicleRef>& vehicles) {
    TKXCard* card = TKXKit::Card(parent, TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
    card->setObjectName(QStringLiteral("device_") + device.Id);
    TKXControl* head = TKXKit::Row(card, L::DeviceHeader);
    TKXRectangle* tile = TrakkorIconTile(head, L::DeviceTile, TKXTheme::AccentPale,
                                         TKXKit::VehicleIcon(VehicleTypeForDevice(device.VehicleType)),
                                         L::DeviceIcon, TKXTheme::Accent);
    tile->SetAlign(alLeft);
    tile->SetMargins(TKXTheme::ListRowIconMargins);
    auto* column = new TKXControl(head);
    column->SetHitTest(false);
    column->SetAlign(alClient);
    // A device without a name is headed by its id, so the card still has a title.
    TKXLabel* name = AddDeviceLabel(column, device.Name.isEmpty() ? device.Id : device.Name, L::Heading17);
    name->SetHeight(L::DeviceNameLine);
    name->SetAlign(alTop);
    if (IsMobile()) {
        name->SetAlign(alClient); // the detail line wraps below the head on a phone
        TKXKit::Text(card, TrakkorDeviceDetail(device, true), L::Note13);
    } else {
        AddDeviceLabel(column, TrakkorDeviceDetail(device, false), L::Note13)->SetAlign(alClient);
    }

    // The mapping is read again here instead of being passed in, because a card may be made well
    // after the list was built.
    QString mapped = DevicesPortal().MappedVehicle(device.Id);
    if (Mapped(mapped) && !FindVehicle(vehicles, mapped))
        mapped.clear(); // a vehicle that is gone counts as no mapping
    TKXChoiceField* choice = TKXKit::ChoiceField(card, Tr("Fahrten übernehmen in"));
    choice->setObjectName(QStringLiteral("map_") + device.Id);
    // The empty entry means "do not import". Picking it reports an empty key, which MapChanged
    // stores as "-".
    choice->SetAllowEmpty(true);
    choice->SetEmptyText(Tr("Nicht übernehmen"));
    for (const TGpsVehicleRef& vehicle : vehicles)
        choice->AddItem(vehicle.Id, vehicle.Name, 0, QStringLiteral("car"));
    // "+new" is a command and not a vehicle id; MapChanged must catch it before anything is stored
    // as a mapping.
    choice->AddItem(QStringLiteral("+new"), Tr("Neues Fahrzeug aus Gerät anlegen"), 0,
                    QStringLiteral("plus"));
    // An undecided and a declined device both show the empty entry; the difference is visible in
    // the suggestion below. The key is set before the change handler is attached, so filling the
    // field does not reach MapChanged.
    choice->SetKey(Mapped(mapped) ? mapped : QString());
    const QString deviceId = device.Id;
    OnChange(choice, this, [this, choice, deviceId](QObject*) { MapChanged(deviceId, choice->Key()); });

    // The suggestion is offered while nothing is decided, which includes a mapping cleared above
    // because its vehicle is gone. A stored "-" does not get here, so a declined device is not
    // asked about again.
    if (mapped.isEmpty()) {
        TGpsMatchReason reason = gmNone;
        const QString suggested = SuggestVehicle(device, vehicles, reason);
        // The suggested id is looked up in the list, so an id with no vehicle behind it falls
        // through to the hint below.
        if (const TGpsVehicleRef* vehicle = FindVehicle(vehicles, suggested)) {
            TKXKit::Text(card, TrakkorFill("Vorschlag: %s (%s)", {vehicle->Name, ReasonText(reason)}),
                         L::Strong14);
            StartButtons(card);
            // Copied because the vehicle pointer leads into the list, while the click may come at
            // any later time.
            const QString vehicleId = vehicle->Id;
            const QPointer<TKXTrakkorPage> self(this);
            AddButton(TrakkorFilled("%s übernehmen", vehicle->Name), TKXTheme::DarkButton,
                      QStringLiteral("check"), [self, deviceId, vehicleId] {
                          // The mapping is stored after the click has been handled, since the
                          // rebuild replaces the button. The page may close in between, so the
                          // queued step tests the guarded pointer and IsLive() first.
                          QueueToMain(self, [self, deviceId, vehicleId] {
                              if (!self || !self->IsLive())
                                  return;
                              DevicesPortal().SetMappedVehicle(deviceId, vehicleId);
                              self->QueueRebuild();
                          });
                      });
        } else if (!device.Plate.trimmed().isEmpty() || !NormalizeIdentKey(device.Vin).isEmpty()) {
            // The hint appears if the device has a plate or a vehicle number to match by. With
            // neither, no failed match is reported.
            TKXKit::Text(card,
                         Tr("Kein passendes Fahrzeug gefunden – wähle eines oder lege es aus dem Gerät an."),
                         L::Note13);
        }
    } else if (Mapped(mapped)) {
        BuildOptions(card, device.Id);
    }
    return card;
}

// Handles the three kinds of key from the choice field: empty, a vehicle id, and "+new", which
// first creates a vehicle from the device.
void TKXTrakkorPage::MapChanged(const QString& deviceId, const QString& key) {
    if (key != QLatin1String("+new")) {
        // Empty becomes "-" to record a decision. Stored as empty, the device would count as
        // undecided and its suggestion would come back with the next build.
        DevicesPortal().SetMappedVehicle(deviceId, key.isEmpty() ? QStringLiteral("-") : key);
        QueueRebuild();
        return;
    }
    const TTrakkorDevice* found = nullptr;
    for (const TTrakkorDevice& device : FDevices)
        if (device.Id == deviceId)
            found = &device;
    // The device may have left the list since the card was made. The rebuild then takes the field
    // back from "+new" to what is stored.
    if (!found) {
        QueueRebuild();
        return;
    }
    // The queued step works on a copy, because FDevices may be refilled before it runs and a
    // pointer into it would dangle.
    const TTrakkorDevice device = *found;
    const QPointer<TKXTrakkorPage> self(this);
    QueueToMain(this, [self, device] {
        if (!self || !self->IsLive())
            return;
        TKXApp& app = TKXApp::Current();
        const QString domain = DevicesPortal().ImportDomain();
        const QString vehicleId = AddVehicleForDevice(app, domain, device);
        // The new vehicle is loaded back to name it in the message. If that finds nothing, the
        // message appears with an empty name.
        const auto vehicle = app.Repo().LoadVehicle(vehicleId);
        const QString name = vehicle ? vehicle->Name : QString();
        self->Toast(TrakkorFilled("Fahrzeug „%s“ angelegt", name), false);
        self->QueueRebuild();
    });
}

// ---- options ------------------------------------------------------------------------------------------

void TKXTrakkorPage::BuildOptions(QWidget* parent, const QString& deviceId) {
    const TDate today = TKXClock::Today();
    const TKXTrakkorPortal portal = DevicesPortal();
    const TTrakkorOptions options = portal.Options(deviceId, today);
    // An empty list of scopes counts as everything granted, so fuel and route are not shown as
    // locked while the key's rights are unknown.
    const auto granted = [this](const char* scope) {
        return FMe.Scopes.isEmpty() || FMe.HasScope(QString::fromLatin1(scope));
    };
    const bool fuelGranted = granted("fuel");
    const bool trackGranted = granted("track");

    TKXGrid* grid = TKXKit::Grid(parent, L::OptionColumn, TKXMaxColumns(2), L::OptionGap);
    TKXStack* from = TKXKit::Stack(grid, L::OptionStackGap);
    AddDeviceLabel(from, Tr("Fahrten ab"), L::NoteStrong13)->SetHeight(L::OptionCaptionLine);
    auto* fromChips = new TKXSegmented(from);
    fromChips->setObjectName(QStringLiteral("from_") + deviceId);
    fromChips->Add(QStringLiteral("today"), Tr("Heute"));
    fromChips->Add(QStringLiteral("30"), Tr("30 Tage"));
    fromChips->Add(QStringLiteral("90"), Tr("90 Tage"));
    fromChips->Add(QStringLiteral("all"), Tr("Alles"));
    // The array is indexed by the stored kind, so its order must follow the values of TGpsFromKind
    // from 0 to 3. A new or moved value there needs the same change here, or the wrong chip is
    // selected or the read runs past the end.
    const char* const fromKeys[] = {"today", "30", "90", "all"};
    fromChips->SetSelected(QString::fromLatin1(fromKeys[options.FromKind]));
    Listen(fromChips, &TKXSegmented::Changed, this, [this, fromChips, deviceId](QObject*) {
        // The options are read afresh instead of captured at build time. Otherwise a change made
        // through another control since then would be overwritten with its old value.
        TTrakkorOptions changed = DevicesPortal().Options(deviceId, TKXClock::Today());
        const QString key = fromChips->Selected();
        // The selected key is turned back into the kind; a key that is none of the three tested
        // counts as today.
        const TGpsFromKind kind = key == QLatin1String("30")    ? gf30
                                  : key == QLatin1String("90")  ? gf90
                                  : key == QLatin1String("all") ? gfAll
                                                                : gfToday;
        // Today is asked for again, so on a page left open past midnight the period counts from
        // the new day.
        changed.SetFromKind(kind, TKXClock::Today());
        ApplyOptions(deviceId, changed);
    });
    TKXStack* form = TKXKit::Stack(grid, L::OptionStackGap);
    AddDeviceLabel(form, Tr("Einträge im Logbuch"), L::NoteStrong13)->SetHeight(L::OptionCaptionLine);
    auto* formChips = new TKXSegmented(form);
    formChips->setObjectName(QStringLiteral("form_") + deviceId);
    formChips->Add(QStringLiteral("day"), Tr("Je Tag zusammengefasst"));
    formChips->Add(QStringLiteral("trip"), Tr("Jede Fahrt einzeln"));
    formChips->SetSelected(options.PerDay ? QStringLiteral("day") : QStringLiteral("trip"));
    Listen(formChips, &TKXSegmented::Changed, this, [this, formChips, deviceId](QObject*) {
        TTrakkorOptions changed = DevicesPortal().Options(deviceId, TKXClock::Today());
        changed.PerDay = formChips->Selected() == QLatin1String("day");
        ApplyOptions(deviceId, changed);
    });

    TKXGrid* switches = TKXKit::Grid(parent, L::OptionColumn, TKXMaxColumns(2), L::OptionGap);
    // Adds one switch whose handler loads the stored options, lets apply change its one field and
    // passes the result to ApplyOptions. The handler captures apply by value because it outlives
    // this method; the by-reference capture serves just the calls below.
    const auto addSwitch = [&](const char* name, const QString& caption, const QString& hint, bool on,
                               std::function<void(TTrakkorOptions&, bool)> apply) {
        TKXSwitchField* field = TKXKit::SwitchField(switches, caption, hint, on);
        field->setObjectName(QString::fromLatin1(name) + QLatin1Char('_') + deviceId);
        Listen(field, &TKXSwitchField::Changed, this, [this, field, deviceId, apply](QObject*) {
            TTrakkorOptions changed = DevicesPortal().Options(deviceId, TKXClock::Today());
            apply(changed, field->Checked());
            ApplyOptions(deviceId, changed);
        });
    };
    // The stored setting is a mode, not a flag: on means import without places, off means skip
    // private trips.
    addSwitch("private", Tr("Private Fahrten übernehmen"),
              Tr("Ohne Orte und ohne Route. Aus: private Fahrten auslassen."),
              options.PrivateMode == gpNoPlaces,
              [](TTrakkorOptions& o, bool on) { o.PrivateMode = on ? gpNoPlaces : gpSkip; });
    addSwitch("counter", Tr("Zählerstand übernehmen"),
              Tr("Kilometerstand aus GPS – speist Fristen nach Laufleistung (Betriebsstunden liefert Trakkor "
                 "nicht)."),
              options.Counter, [](TTrakkorOptions& o, bool on) { o.Counter = on; });
    // Without the right the switch shows off, whatever is stored. The stored value itself is not
    // touched by this, so it shows again once the right is there. The route switch works the same
    // way.
    addSwitch("fuel", Tr("Tankvorgänge übernehmen"),
              fuelGranted ? Tr("Aus dem Tankbuch von Trakkor; eigene Tankungen (gleicher Tag ±1, Liter ±2 %) "
                               "werden erkannt.")
                          : Tr("Dem Schlüssel fehlt das Recht „Tankvorgänge“."),
              options.Fuel && fuelGranted, [](TTrakkorOptions& o, bool on) { o.Fuel = on; });
    addSwitch("track", Tr("Route speichern"),
              trackGranted ? Tr("Vereinfachte Linie für die Karte im Eintrag.")
                           : Tr("Dem Schlüssel fehlt das Recht „Positionen“."),
              options.Track && trackGranted, [](TTrakkorOptions& o, bool on) { o.Track = on; });

    TKXText* status = TKXKit::Text(
        parent,
        TrakkorOptionsStatus(portal.SinceMark(deviceId), portal.ImportedEntryCount(deviceId), options),
        L::Note13);
    status->setObjectName(QStringLiteral("status_") + deviceId);
}

// Saves a change at once unless it switches between daily and single entries while imported ones
// exist; then the user is asked first, since those entries will be removed.
void TKXTrakkorPage::ApplyOptions(const QString& deviceId, const TTrakkorOptions& options) {
    const TKXTrakkorPortal portal = DevicesPortal();
    const TTrakkorOptions old = portal.Options(deviceId, TKXClock::Today());
    // Entries are counted just when the form changes. A new start date gives 0 and is saved
    // without a question; switching the form with 12 entries imported gives 12 and asks, and with
    // none imported it saves directly.
    const int count = old.PerDay != options.PerDay ? portal.ImportedEntryCount(deviceId) : 0;
    const QPointer<TKXTrakkorPage> self(this);
    if (count == 0) {
        // Saving waits until the control's signal is done, because SaveOptions queues a rebuild
        // that replaces that control.
        QueueToMain(this, [self, deviceId, options] {
            if (self && self->IsLive())
                self->SaveOptions(deviceId, options);
        });
        return;
    }
    QueueToMain(this, [self, deviceId, options, count] {
        if (!self || !self->IsLive() || !self->Shell())
            return;
        self->Shell()->ConfirmEx(
            Tr("Einträge neu aufbauen?"),
            TrakkorCounted("Die %d bisher übernommenen Einträge dieses Geräts werden entfernt "
                           "und beim nächsten Abruf in der neuen Form übernommen. Von dir "
                           "geänderte Einträge bleiben.",
                           count),
            Tr("Umstellen"), Tr("Abbrechen"), [self, deviceId, options] {
                // The page is tested again because it may have been closed while the question was
                // open. Nothing is saved in that case, nor on cancelling.
                if (self && self->IsLive())
                    self->SaveOptions(deviceId, options);
            });
    });
    QueueRebuild(); // a cancelled change shows the stored options again
}

// Stores the options and reports how many entries that removed; with none removed there is no
// message. The rebuild follows in both cases, so the controls and the status line show what is
// stored now.
void TKXTrakkorPage::SaveOptions(const QString& deviceId, const TTrakkorOptions& options) {
    const int removed = SaveDeviceOptions(TKXApp::Current(), deviceId, options);
    if (removed > 0) {
        Toast(TrakkorCounted("%d bisherige Einträge entfernt – der nächste Abruf übernimmt neu.", removed),
              false);
    }
    QueueRebuild();
}

} // namespace kx
