/*
 * Turns portal data into stable local keys and dates, without touching a store or the network.
 * Options travel as text through Encode and Decode and carry their start day as a fixed date.
 * Record ids are hashes of a name built from customer, device and a last part, so the same portal
 * record gets the same id on a later run. OffsetAt serves both the conversion to local time and
 * the way back from a local day. The device helpers compare normalized VINs and plates, rank the
 * device list and map portal words to catalog keys.
 */
#include "online/TrakkorImport.h"

#include "core/Text.h"

#include <QCryptographicHash>
#include <QHash>
#include <QUuid>

namespace kx {

namespace {

// The ids made here depend on this value and on the layout built by Name. Changing either gives
// known records new ids, so a later import would no longer find their entries.
const char* const KNamespace = "3f8e5a2c-7b1d-4c6e-9a0f-5d2b8c4e1a7f";

QString Name(const QString& customer, const QString& device, const QString& rest) {
    return QStringLiteral("trakkor|") + customer + QLatin1Char('|') + device + QLatin1Char('|') + rest;
}

QDateTime Utc(qint64 unix) {
    return QDateTime::fromSecsSinceEpoch(unix, Qt::UTC);
}

// 01:00 UTC on the last Sunday of the month.
qint64 LastSundayOneUtc(int year, int month) {
    // Starts at the month's last day and steps back at most six days; dayOfWeek counts Sunday as
    // 7. October 2024 ends on a Thursday, so four steps lead to the 27th.
    QDate day(year, month, QDate(year, month, 1).daysInMonth());
    while (day.dayOfWeek() != 7)
        day = day.addDays(-1);
    return QDateTime(day, QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
}

// Seconds ahead of UTC. The March instant already belongs to summer time, the October one to
// winter time: in 2024, 1711846800 (March 31, 01:00 UTC) is the first second with 7200 and
// 1729990800 (October 27, 01:00 UTC) the first with 3600 again.
qint64 OffsetAt(qint64 unix) {
    const int year = Utc(unix).date().year();
    return unix >= LastSundayOneUtc(year, 3) && unix < LastSundayOneUtc(year, 10) ? 7200 : 3600;
}

qint64 IdNumber(const QString& id) {
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    return ok ? number : 0;
}

} // namespace

TTrakkorOptions TTrakkorOptions::Defaults(TDate today) {
    TTrakkorOptions options;
    options.FromDate = today;
    return options;
}

// A key missing from the text keeps its default, and a key given twice takes the later value. For
// from=30 or 90 the date is not worked out again: it comes from the date key, or is today without
// one.
TTrakkorOptions TTrakkorOptions::Decode(const QString& text, TDate today) {
    TTrakkorOptions options = Defaults(today);
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = part.left(equals);
        const QString value = part.mid(equals + 1);
        // Unexpected words fall back to today here, to one entry per day for mode and to noplaces
        // for private; the three flags stay on unless the value is "0".
        if (key == QLatin1String("from"))
            options.FromKind = value == QLatin1String("30")    ? gf30
                               : value == QLatin1String("90")  ? gf90
                               : value == QLatin1String("all") ? gfAll
                                                               : gfToday;
        else if (key == QLatin1String("date"))
            options.FromDate = IsoToDate(value);
        else if (key == QLatin1String("mode"))
            options.PerDay = value != QLatin1String("trip");
        else if (key == QLatin1String("private"))
            options.PrivateMode = value == QLatin1String("skip") ? gpSkip : gpNoPlaces;
        else if (key == QLatin1String("counter"))
            options.Counter = value != QLatin1String("0");
        else if (key == QLatin1String("fuel"))
            options.Fuel = value != QLatin1String("0");
        else if (key == QLatin1String("track"))
            options.Track = value != QLatin1String("0");
    }
    // Done after the loop so that "all" lifts the limit whatever date the text carries and in
    // whichever order the keys stand.
    if (options.FromKind == gfAll)
        options.FromDate = KNoDate;
    return options;
}

QString TTrakkorOptions::Encode() const {
    // Indexed by FromKind, so the order must follow TGpsFromKind, and the words must match those
    // Decode compares with.
    static const char* const KFrom[] = {"today", "30", "90", "all"};
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringLiteral("from=") + QLatin1String(KFrom[FromKind]) + QStringLiteral(";date=") +
           (FromDate > KNoDate ? DateToIso(FromDate) : QString()) + QStringLiteral(";mode=") +
           (PerDay ? QStringLiteral("day") : QStringLiteral("trip")) + QStringLiteral(";private=") +
           (PrivateMode == gpSkip ? QStringLiteral("skip") : QStringLiteral("noplaces")) +
           QStringLiteral(";counter=") + flag(Counter) + QStringLiteral(";fuel=") + flag(Fuel) +
           QStringLiteral(";track=") + flag(Track);
}

// Fixes the start day at the moment of choice. Encode stores that date beside the kind, so a
// 30-day window does not move on with later imports.
void TTrakkorOptions::SetFromKind(TGpsFromKind kind, TDate today) {
    FromKind = kind;
    FromDate = kind == gfToday ? today : kind == gf30 ? today - 30 : kind == gf90 ? today - 90 : KNoDate;
}

QString TrakkorNameUuid(const QString& name) {
    QByteArray input = QUuid(QString::fromLatin1(KNamespace)).toRfc4122();
    input += name.toUtf8();
    QByteArray bytes = QCryptographicHash::hash(input, QCryptographicHash::Sha1).left(16);
    // Version 5 goes into the high half of byte 6 and the variant bits 10 into the top of byte 8:
    // 0xA7 becomes 0x57 and 0xE1 becomes 0xA1.
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

QString TrakkorTripEntryId(const QString& customer, const QString& device, const QString& tripId) {
    return TrakkorNameUuid(Name(customer, device, tripId));
}

QString TrakkorDayEntryId(const QString& customer, const QString& device, TDate day) {
    return TrakkorNameUuid(Name(customer, device, DateToIso(day)));
}

// The "fuel:" prefix keeps a refuel apart from a trip of the same device with the same portal id;
// without it both would share one entry.
QString TrakkorFuelEntryId(const QString& customer, const QString& device, const QString& fuelingId) {
    return TrakkorNameUuid(Name(customer, device, QStringLiteral("fuel:") + fuelingId));
}

QString TrakkorVehicleId(const QString& customer, const QString& device) {
    return TrakkorNameUuid(Name(customer, device, QStringLiteral("vehicle")));
}

QString TrakkorCounterId(const QString& customer, const QString& device) {
    return TrakkorNameUuid(Name(customer, device, QStringLiteral("counter")));
}

QString TrakkorTankId(const QString& customer, const QString& device) {
    return TrakkorNameUuid(Name(customer, device, QStringLiteral("tank1")));
}

QDateTime UnixToCentralEuropean(qint64 unix) {
    // The wall-clock time carried as a UTC value, so that no machine zone shifts it again.
    return Utc(unix + OffsetAt(unix));
}

// The day follows local time, not UTC: a trip starting on January 10 at 23:30 UTC is 00:30 local
// and belongs to January 11.
TDate TrakkorLocalDay(qint64 unix) {
    return FromQDate(UnixToCentralEuropean(unix).date());
}

QString TrakkorLocalStamp(qint64 unix) {
    if (unix <= 0)
        return {};
    return UnixToCentralEuropean(unix).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString TrakkorLocalTime(qint64 unix) {
    return UnixToCentralEuropean(unix).toString(QStringLiteral("HH:mm"));
}

// Reads the day's midnight as if it were UTC, then takes off the offset valid one hour earlier.
// The switches fall at 01:00 UTC, after local midnight, so on a switch day the old offset still
// applies. For July 1 2024, 1719792000 less 7200 gives 1719784800, which is 22:00 UTC on June 30.
qint64 TrakkorDayStartUnix(TDate day) {
    const qint64 u = QDateTime(ToQDate(day), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    return u - OffsetAt(u - 3600);
}

// Makes spellings comparable: "b-ab 123" and "B AB123" both become "BAB123". Text without letters
// or digits gives an empty key, which callers must rule out before matching.
QString NormalizeIdentKey(const QString& text) {
    QString key;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            key += c.toUpper();
    return key;
}

namespace {

// The one vehicle whose key equals the device's; empty when none, or when two different ones do.
QString UniqueMatch(const QString& key, const std::vector<TGpsVehicleRef>& vehicles,
                    const std::function<QString(const TGpsVehicleRef&)>& keyOf, bool& ambiguous) {
    QString found;
    ambiguous = false;
    for (const TGpsVehicleRef& vehicle : vehicles) {
        if (NormalizeIdentKey(keyOf(vehicle)) != key)
            continue;
        if (!found.isEmpty() && found != vehicle.Id) {
            ambiguous = true;
            return {};
        }
        found = vehicle.Id;
    }
    return found;
}

} // namespace

QString SuggestVehicle(const TTrakkorDevice& device, const std::vector<TGpsVehicleRef>& vehicles,
                       TGpsMatchReason& reason) {
    reason = gmNone;
    bool ambiguous = false;
    const QString vin = NormalizeIdentKey(device.Vin);
    // A VIN key needs at least five characters and a plate key three, so that empty or stub values
    // do not match vehicles whose field is just as empty.
    if (vin.size() > 4) {
        const QString id = UniqueMatch(
            vin, vehicles, [](const TGpsVehicleRef& v) { return v.Ident; }, ambiguous);
        // Two vehicles with the device's VIN end the search; the plate is not asked to decide
        // between them.
        if (ambiguous)
            return {};
        if (!id.isEmpty()) {
            reason = gmVin;
            return id;
        }
    }
    const QString plate = NormalizeIdentKey(device.Plate);
    if (plate.size() > 2) {
        const QString id = UniqueMatch(
            plate, vehicles, [](const TGpsVehicleRef& v) { return v.Plate; }, ambiguous);
        if (!id.isEmpty()) {
            reason = gmPlate;
            return id;
        }
    }
    return {};
}

int DeviceRelevance(const TTrakkorDevice& device, const QString& mappedVehicle) {
    if (!mappedVehicle.isEmpty() && mappedVehicle != QLatin1String("-"))
        return 0;
    if (!device.Plate.trimmed().isEmpty() || !NormalizeIdentKey(device.Vin).isEmpty())
        return 1;
    return device.OdometerM > 0 ? 2 : 3;
}

std::vector<TTrakkorDevice> SortGpsDevices(const std::vector<TTrakkorDevice>& devices,
                                           const std::function<QString(const QString&)>& mappedOf) {
    std::vector<std::pair<int, TTrakkorDevice>> ranked;
    // The rank is worked out once per device before sorting, so the comparisons do not call
    // mappedOf. Without mappedOf the devices rank as unmapped.
    for (const TTrakkorDevice& device : devices)
        ranked.emplace_back(DeviceRelevance(device, mappedOf ? mappedOf(device.Id) : QString()), device);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (const int byName = CompareAscii(a.second.Name, b.second.Name); byName != 0)
            return byName < 0;
        // Numeric ids sort by value, so "9" comes before "10"; the final text comparison settles
        // ids with equal numbers, such as "7" and "07".
        if (IdNumber(a.second.Id) != IdNumber(b.second.Id))
            return IdNumber(a.second.Id) < IdNumber(b.second.Id);
        return a.second.Id < b.second.Id;
    });
    std::vector<TTrakkorDevice> sorted;
    for (auto& [relevance, device] : ranked)
        sorted.push_back(std::move(device));
    return sorted;
}

QString VehicleTypeForDevice(const QString& vehicleType) {
    const QString w = vehicleType.trimmed().toLower();
    if (w.startsWith(QLatin1String("vt.")))
        return w;
    static const QHash<QString, QString> KTypes = [] {
        QHash<QString, QString> types;
        const auto add = [&types](std::initializer_list<const char*> words, const char* type) {
            for (const char* word : words)
                types.insert(QString::fromLatin1(word), QString::fromLatin1(type));
        };
        add({"van", "transporter", "lcv"}, "vt.van");
        add({"truck", "lorry", "truck_medium"}, "vt.truck_medium");
        add({"truck_heavy", "hgv"}, "vt.truck_heavy");
        add({"tractor_unit", "semi"}, "vt.tractor_unit");
        add({"tractor", "agri"}, "vt.tractor");
        add({"combine"}, "vt.combine");
        add({"motorcycle", "motorbike", "bike"}, "vt.motorcycle");
        add({"scooter"}, "vt.scooter");
        add({"bus"}, "vt.bus");
        add({"trailer"}, "vt.trailer");
        for (const char* same :
             {"excavator", "forklift", "boat", "motorhome", "wheel_loader", "telehandler", "generator"})
            types.insert(QString::fromLatin1(same), QStringLiteral("vt.") + QString::fromLatin1(same));
        add({"machine", "construction"}, "vt.wheel_loader");
        add({"bicycle", "person", "other"}, "vt.other");
        return types;
    }();
    return KTypes.value(w, QStringLiteral("vt.car"));
}

QString EnergyForDrivetrain(const QString& word, const QString& fallback) {
    QString w = word.trimmed().toLower();
    // Brings spellings to the table's form: "Plugin-Hybrid" becomes "plugin_hybrid" and is then
    // found as energy.e5.
    w.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    if (w.startsWith(QLatin1String("energy.")))
        return w;
    static const QHash<QString, QString> KEnergies = [] {
        QHash<QString, QString> energies;
        const auto add = [&energies](std::initializer_list<const char*> words, const char* energy) {
            for (const char* each : words)
                energies.insert(QString::fromLatin1(each), QString::fromLatin1(energy));
        };
        add({"e5", "petrol", "gasoline", "super", "benzin", "hybrid", "plugin_hybrid"}, "energy.e5");
        add({"e10"}, "energy.e10");
        add({"super_plus", "superplus", "e5_plus"}, "energy.super_plus");
        add({"diesel"}, "energy.diesel");
        add({"hvo", "hvo100"}, "energy.hvo100");
        add({"lpg", "autogas", "gas"}, "energy.lpg");
        add({"hydrogen"}, "energy.hydrogen");
        add({"cng"}, "energy.cng");
        add({"lng"}, "energy.lng");
        add({"electric", "ev", "ac", "electricity"}, "energy.ac");
        add({"dc"}, "energy.dc");
        return energies;
    }();
    const auto it = KEnergies.constFind(w);
    if (it != KEnergies.constEnd())
        return *it;
    return fallback.isEmpty() ? QStringLiteral("energy.diesel") : fallback;
}

} // namespace kx
