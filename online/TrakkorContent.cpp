/*
 * Turns portal trips and refuels into logbook entries and decides whether an entry already stored
 * may be written again. TripDataFromApi reduces a portal trip to the form kept in ext_data; the
 * two Build functions derive the visible fields from such trips or from a refuel and attach the
 * ext_data as JSON. UpsertTrakkorEntry then weighs three fingerprints in one transaction: that of
 * the new content, the one kept from the last import and that of the row as it stands now. Both
 * the JSON text and the fingerprint must come out identical for identical input, because a
 * difference counts as a change or as an edit by the user.
 */
#include "online/TrakkorContent.h"

#include "catalog/EntryCalc.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Money.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

// Stands in ExtHash in place of a fingerprint once the import itself has deleted an entry. A
// fingerprint is 40 hex digits, so the word cannot collide with one, and UpsertTrakkorEntry can
// tell the import's deletions from the user's.
const QString KRemoved = QStringLiteral("removed");

// ---- ext_data writing ------------------------------------------------------------------------------

// A JSON string with every character outside printable ASCII as \uXXXX (UTF-16 units).
void AppendString(QString& out, const QString& text) {
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"')
            out += QStringLiteral("\\\"");
        else if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u < 0x20 || u > 0x7E)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += u'"';
}

// Writes one JSON object straight into a string owned by the caller. The constructor opens the
// brace and the destructor closes it, so the text is complete only after the writer has left its
// scope. Nested objects use a second writer on the same string while the outer one is still open.
class TJsonObjectWriter {
public:
    explicit TJsonObjectWriter(QString& out) : FOut(out) { FOut += u'{'; }
    ~TJsonObjectWriter() { FOut += u'}'; }
    // The name goes out unescaped and must therefore be plain ASCII without quotes or backslashes.
    // Key alone leaves the value to the caller, as ExtDataToJson does for the trips array.
    void Key(const char* name) {
        if (!FFirst)
            FOut += u',';
        FFirst = false;
        FOut += u'"' + QLatin1String(name) + QStringLiteral("\":");
    }
    void Str(const char* name, const QString& value) {
        Key(name);
        AppendString(FOut, value);
    }
    void Int(const char* name, qint64 value) {
        Key(name);
        FOut += QString::number(value);
    }
    void Pair(const char* name, qint64 a, qint64 b) {
        Key(name);
        FOut += u'[' + QString::number(a) + u',' + QString::number(b) + u']';
    }

private:
    QString& FOut;
    bool FFirst = true;
};

// Members equal to their default are mostly left out to keep the text short; ReadTripData puts the
// same defaults back. The order of members is fixed because UpsertTrakkorEntry compares ext_data
// as text: a reordering here would make stored entries differ and be written again.
void AppendTrip(QString& out, const TGpsTripData& t) {
    TJsonObjectWriter w(out);
    w.Str("id", t.Id);
    w.Int("s", t.StartAt);
    w.Int("e", t.EndAt);
    if (!t.FromAddr.isEmpty())
        w.Str("fa", t.FromAddr);
    if (!t.ToAddr.isEmpty())
        w.Str("ta", t.ToAddr);
    if (t.HasFrom)
        w.Pair("fp", t.FromLat, t.FromLng);
    if (t.HasTo)
        w.Pair("tp", t.ToLat, t.ToLng);
    w.Int("m", t.DistanceM);
    const std::pair<const char*, qint64> readings[] = {
        {"os", t.OdoStartM}, {"oe", t.OdoEndM}, {"hs", t.HoursStartS}, {"he", t.HoursEndS}};
    // A reading of 0 is a real value and is written; only negative ones, meaning none given, are
    // left out.
    for (const auto& [name, value] : readings)
        if (value >= 0)
            w.Int(name, value);
    if (!t.DriveType.isEmpty())
        w.Str("dt", t.DriveType);
    if (t.IsPrivate)
        w.Int("p", 1);
    if (t.AddressPending)
        w.Int("ap", 1);
    if (t.Provisional)
        w.Int("nf", 1);
    if (!t.Driver.isEmpty())
        w.Str("drv", t.Driver);
    w.Int("u", t.UpdatedAt);
    if (!t.Polyline.isEmpty())
        w.Str("pl", t.Polyline);
}

// ---- ext_data reading ------------------------------------------------------------------------------

qint64 IntOf(const QJsonValue& v, qint64 def) {
    // Takes whole numbers and also numbers sent as text; the default answers for a fraction, a
    // missing member or another type.
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The bound lies just below 2^63 (about 9.223e18), so the cast to qint64 is defined.
        // toInteger then delivers the exact stored integer, which the double would round beyond
        // 2^53. 12.5 fails the trunc test and gives the default.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18)
            return v.toInteger(qint64(d));
        return def;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : def;
    }
    return def;
}

qint64 IntOf(const QJsonObject& o, const char* name, qint64 def) {
    return IntOf(o.value(QLatin1String(name)), def);
}

// A counter reading below zero is no reading: ext_data leaves it out, so it must read back as -1, or the
// stored trip never equals the portal's and is written again at every run.
qint64 Reading(qint64 value) {
    return value < 0 ? -1 : value;
}

QString TextOf(const QJsonObject& o, const char* name) {
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isString() ? v.toString() : QString();
}

// On false a and b keep the values they had, so the caller's zeros remain. An element that is no
// whole number reads as 0, yet the pair still counts as present.
bool PairOf(const QJsonObject& o, const char* name, qint64& a, qint64& b) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (!v.isArray() || v.toArray().size() != 2)
        return false;
    a = IntOf(v.toArray().at(0), 0);
    b = IntOf(v.toArray().at(1), 0);
    return true;
}

// The counterpart of AppendTrip: a member added in one needs the same key and the same default in
// the other, or a trip changes by being stored and read back.
TGpsTripData ReadTripData(const QJsonObject& o) {
    TGpsTripData t;
    t.Id = TextOf(o, "id");
    t.StartAt = IntOf(o, "s", 0);
    t.EndAt = IntOf(o, "e", 0);
    t.FromAddr = TextOf(o, "fa");
    t.ToAddr = TextOf(o, "ta");
    t.HasFrom = PairOf(o, "fp", t.FromLat, t.FromLng);
    t.HasTo = PairOf(o, "tp", t.ToLat, t.ToLng);
    t.DistanceM = IntOf(o, "m", 0);
    t.OdoStartM = Reading(IntOf(o, "os", -1));
    t.OdoEndM = Reading(IntOf(o, "oe", -1));
    t.HoursStartS = Reading(IntOf(o, "hs", -1));
    t.HoursEndS = Reading(IntOf(o, "he", -1));
    t.DriveType = TextOf(o, "dt");
    // The flags are stored as the number 1 or not at all. A JSON true is neither number nor text
    // for IntOf and would read as false.
    t.IsPrivate = IntOf(o, "p", 0) != 0;
    t.AddressPending = IntOf(o, "ap", 0) != 0;
    t.Provisional = IntOf(o, "nf", 0) != 0;
    t.Driver = TextOf(o, "drv");
    t.UpdatedAt = IntOf(o, "u", 0);
    t.Polyline = TextOf(o, "pl");
    return t;
}

// ---- entry content ---------------------------------------------------------------------------------

qint64 MicroDegrees(double degrees) {
    // Rounds instead of truncating, since the product may land just below the whole number:
    // 13.404954 degrees becomes 13404954.
    return qint64(std::nearbyint(degrees * 1000000.0));
}

double Tenths(double value) {
    return std::nearbyint(value) / 10;
}

bool IsCountry(const QString& part) {
    static const QStringList countries{"deutschland", "germany", "de",         "österreich",
                                       "austria",     "schweiz", "switzerland"};
    return countries.contains(part.trimmed().toLower());
}

// One line of the note of an entry with several trips. A private trip shows a word instead of its
// places; with only one place known the arrow stays and the other side is blank.
QString TripLine(const TGpsTripData& t, TKXCounterKind kind) {
    QString line = TrakkorLocalTime(t.StartAt) + QStringLiteral("–") + TrakkorLocalTime(t.EndAt);
    if (t.IsPrivate) {
        line += QStringLiteral(" · ") + Tr("privat");
    } else {
        const QString from = ShortAddress(t.FromAddr), to = ShortAddress(t.ToAddr);
        if (!from.isEmpty() || !to.isEmpty())
            line += QStringLiteral(" · ") + from + QStringLiteral(" → ") + to;
    }
    return line + QStringLiteral(" · ") + TrakkorDistanceText(t.DistanceM, kind);
}

// Reads c.Trip.PlaceFrom and PlaceTo, so these must be set before the call, and needs at least one
// trip. The note is filled only for several trips; a single trip leaves it as it was.
void SetTitleAndNote(TGpsEntryContent& c, const std::vector<TGpsTripData>& trips, TKXCounterKind kind) {
    qint64 total = 0;
    for (const TGpsTripData& t : trips)
        total += t.DistanceM;
    const QString distance = TrakkorDistanceText(total, kind);
    if (trips.size() > 1) {
        // The values are filled by position, so a translation must keep the count before the
        // distance.
        c.Title = FillTrakkorText(Tr("%d Fahrten · %s"), {QString::number(trips.size()), distance});
        QStringList lines;
        for (const TGpsTripData& t : trips)
            lines += TripLine(t, kind);
        c.Note = lines.join(u'\n');
    } else if (trips.front().IsPrivate) {
        c.Title = Tr("Private Fahrt") + QStringLiteral(" · ") + distance;
    } else if (c.Trip.PlaceFrom.isEmpty() || c.Trip.PlaceTo.isEmpty()) {
        c.Title = Tr("Fahrt") + QStringLiteral(" · ") + distance;
    } else {
        c.Title = FillTrakkorText(Tr("Fahrt %s → %s"), {c.Trip.PlaceFrom, c.Trip.PlaceTo});
    }
}

// Lists the distinct drivers in the order of their first trip.
QString Drivers(const std::vector<TGpsTripData>& trips) {
    QString list;
    for (const TGpsTripData& t : trips) {
        if (t.Driver.isEmpty())
            continue;
        const QString sep = QStringLiteral(", ");
        // Separators around both sides make this a comparison of whole names: with "Anna, Bob" in
        // the list, ", Ann, " is not found and Ann is still added.
        if ((sep + list + sep).contains(sep + t.Driver + sep))
            continue;
        list += (list.isEmpty() ? QString() : sep) + t.Driver;
    }
    return list;
}

// ---- fingerprint -----------------------------------------------------------------------------------

QString IntText(qint64 v) {
    // Zero and an absent value give the same empty text, so an entry that stores one as the other
    // keeps its fingerprint.
    return v == 0 ? QString() : QString::number(v);
}

QString DecimalText(double v) {
    // 15 significant digits drop the noise in the last bits of a double: 0.1 + 0.2 gives "0.3",
    // the same text as a plain 0.3.
    return v == 0 ? QString() : QString::number(v, 'g', 15);
}

// The date comes as text because a stored row brings its own while new content is formatted by
// ContentHash; both must have the same form. The number, order and formatting of the parts are
// bound to the fingerprints already stored: changing them makes untouched entries look edited by
// the user. CounterId, ImportId and ExtData are not included, so a change in these alone is no
// edit.
QString HashOf(const TGpsEntryContent& c, const QString& dateText) {
    QStringList parts{
        IntText(int(c.Kind)),    c.VehicleId,  dateText, c.TimeText, DecimalText(c.CounterValue),
        IntText(c.Amount.Raw()), c.CategoryId, c.Title,  c.Note};
    if (c.HasTrip) {
        const TKXTripPart& t = c.Trip;
        parts << t.StartAt << t.EndAt << DecimalText(t.CounterFrom) << DecimalText(t.CounterTo) << t.PlaceFrom
              << t.PlaceTo << t.PurposeId << t.PurposeText << t.Driver;
    } else {
        // Nine blanks stand for the nine trip parts and six below for the fuel parts, so the list
        // has 24 parts for every kind of entry and a value keeps its position.
        for (int i = 0; i < 9; ++i)
            parts << QString();
    }
    if (c.HasFuel) {
        const TKXFuelPart& f = c.Fuel;
        parts << IntText(f.TankNr) << f.EnergyId << DecimalText(f.Quantity) << IntText(f.UnitPrice.Raw())
              << IntText(f.FullTank ? 1 : 0) << f.StationName;
    } else {
        for (int i = 0; i < 6; ++i)
            parts << QString();
    }
    // The control character 0x1F between the parts keeps neighbours apart: "ab" and "c" hash
    // differently from "a" and "bc".
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

// ---- ext_data --------------------------------------------------------------------------------------

qint64 TGpsExtData::DistanceM() const {
    qint64 sum = 0;
    for (const TGpsTripData& t : Trips)
        sum += t.DistanceM;
    return sum;
}

bool TGpsExtData::HasTrack() const {
    return std::any_of(Trips.begin(), Trips.end(),
                       [](const TGpsTripData& t) { return !t.Polyline.isEmpty(); });
}

bool TGpsExtData::AddressPending() const {
    return std::any_of(Trips.begin(), Trips.end(), [](const TGpsTripData& t) { return t.AddressPending; });
}

bool TGpsEntryState::LocallyChanged() const {
    // The removed mark is no fingerprint; compared with CurHash it would differ every time and
    // report an edit.
    return Exists && !Deleted && ExtHash != KRemoved && CurHash != ExtHash;
}

// Produces the same form that ReadTripData yields from stored text, with negative readings as -1
// and missing positions as 0, so that SameTripData can compare a fresh trip with a stored one. The
// polyline stays empty because a trip record carries none.
TGpsTripData TripDataFromApi(const TTrakkorTrip& trip) {
    TGpsTripData d;
    d.Id = trip.Id;
    d.StartAt = trip.StartAt;
    d.EndAt = trip.EndAt;
    d.DistanceM = trip.DistanceM;
    d.OdoStartM = Reading(trip.OdoStartM);
    d.OdoEndM = Reading(trip.OdoEndM);
    d.HoursStartS = Reading(trip.HoursStartS);
    d.HoursEndS = Reading(trip.HoursEndS);
    d.DriveType = trip.DriveType;
    d.Driver = trip.Driver;
    d.UpdatedAt = trip.UpdatedAt;
    d.IsPrivate = trip.IsPrivate;
    d.Provisional = !trip.IsFinal;
    // The addresses of a private trip are dropped below, so waiting for them would have no end.
    d.AddressPending = trip.AddressPending && !trip.IsPrivate;
    if (!trip.IsPrivate) {
        d.FromAddr = trip.Start.Address;
        d.ToAddr = trip.Finish.Address;
        d.HasFrom = trip.Start.HasPos;
        d.HasTo = trip.Finish.HasPos;
        if (d.HasFrom) {
            d.FromLat = MicroDegrees(trip.Start.Lat);
            d.FromLng = MicroDegrees(trip.Start.Lng);
        }
        if (d.HasTo) {
            d.ToLat = MicroDegrees(trip.Finish.Lat);
            d.ToLng = MicroDegrees(trip.Finish.Lng);
        }
    }
    return d;
}

// std::tie compares by reference without copying the strings. A new member of TGpsTripData has to
// be added to this list, or a change in it goes unnoticed. The polyline is left out since
// TripDataFromApi cannot supply it.
bool SameTripData(const TGpsTripData& a, const TGpsTripData& b) {
    auto fields = [](const TGpsTripData& t) {
        return std::tie(t.Id, t.StartAt, t.EndAt, t.FromAddr, t.ToAddr, t.HasFrom, t.HasTo, t.FromLat,
                        t.FromLng, t.ToLat, t.ToLng, t.DistanceM, t.OdoStartM, t.OdoEndM, t.HoursStartS,
                        t.HoursEndS, t.DriveType, t.IsPrivate, t.AddressPending, t.Provisional, t.Driver,
                        t.UpdatedAt);
    };
    return fields(a) == fields(b);
}

QString ExtDataToJson(const TGpsExtData& data) {
    QString out;
    {
        // The inner block ends the writer's life before out is returned; without it the closing
        // brace could be appended after the result was already taken.
        TJsonObjectWriter w(out);
        w.Int("v", 1);
        w.Str("src", QStringLiteral("trakkor"));
        w.Str("cust", data.Customer);
        w.Str("dev", data.Device);
        w.Str("mode", data.Mode);
        if (!data.Day.isEmpty())
            w.Str("day", data.Day);
        if (data.Mode == QLatin1String("fuel")) {
            w.Str("fid", data.FuelId);
            // In the outer object "u" is the update time of the refuel; inside a trip object the
            // same key belongs to that trip.
            w.Int("u", data.FuelUpdated);
        } else {
            w.Key("trips");
            out += u'[';
            for (size_t i = 0; i < data.Trips.size(); ++i) {
                if (i > 0)
                    out += u',';
                AppendTrip(out, data.Trips[i]);
            }
            out += u']';
        }
    }
    return out;
}

TGpsExtData ParseExtData(const QString& text) {
    TGpsExtData data;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return data;
    const QJsonObject o = doc.object();
    data.Customer = TextOf(o, "cust");
    data.Device = TextOf(o, "dev");
    data.Mode = TextOf(o, "mode");
    data.Day = TextOf(o, "day");
    data.FuelId = TextOf(o, "fid");
    data.FuelUpdated = IntOf(o, "u", 0);
    // A missing or wrongly typed "trips" gives an empty array, and elements that are no objects
    // are skipped, so damaged text yields fewer trips instead of an error.
    for (const QJsonValue& trip : o.value(QLatin1String("trips")).toArray())
        if (trip.isObject())
            data.Trips.push_back(ReadTripData(trip.toObject()));
    return data;
}

QString ShortAddress(const QString& address) {
    QStringList parts = address.split(u',');
    // Drops blank parts and country names from the end, so that the part holding the town comes
    // last: "Ring 5, A-1010 Wien, Österreich" loses its third part.
    while (!parts.isEmpty() && (parts.last().trimmed().isEmpty() || IsCountry(parts.last())))
        parts.removeLast();
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        QString part = parts[i].trimmed();
        for (const char* mark : {"D-", "A-", "CH-"})
            if (part.startsWith(QLatin1String(mark))) {
                // Removes the country mark in front of a postal code: "A-1010 Wien" becomes "1010
                // Wien", and the digit loop below leaves "Wien".
                part = part.mid(part.indexOf(u'-') + 1);
                break;
            }
        qsizetype digits = 0;
        while (digits < part.size() && part[digits] >= u'0' && part[digits] <= u'9')
            ++digits;
        part = part.mid(digits).trimmed();
        // A part holding nothing but a postal code is blank by now, and the search moves one part
        // to the left: "Berlin, 10115" gives "Berlin".
        if (!part.isEmpty())
            return part;
    }
    return {};
}

// The divisors turn metres or seconds into tenths of the counter's unit: 100 m are 0.1 km,
// 160.9344 m are 0.1 miles and 360 s are 0.1 h. An end reading of 45000 s is 125 tenths and
// returns 12.5.
double TrakkorCounterValue(const TGpsTripData& trip, TKXCounterKind kind, bool start) {
    double value = 0;
    switch (kind) {
    case ckKm:
        value = Tenths((start ? trip.OdoStartM : trip.OdoEndM) / 100.0);
        break;
    case ckMiles:
        value = Tenths((start ? trip.OdoStartM : trip.OdoEndM) / 160.9344);
        break;
    case ckHours:
        value = Tenths((start ? trip.HoursStartS : trip.HoursEndS) / 360.0);
        break;
    case ckNone:
        break;
    }
    // Covers the missing reading, which arrives as -1, and also treats a counter below one full
    // unit as having no reading.
    return value < 1 ? 0 : value;
}

QString TrakkorDistanceText(qint64 metres, TKXCounterKind kind) {
    // Only a miles counter selects miles; an hour counter and a vehicle without a counter show
    // kilometres.
    const bool miles = kind == ckMiles;
    const double value = miles ? metres / 1609.344 : metres / 1000.0;
    // The number of decimals is chosen from the unrounded value, so 9.96 km is still formatted
    // with one decimal.
    return FormatDecimal(value >= 10 ? 0 : 1, value) + u' ' +
           (miles ? QStringLiteral("mi") : QStringLiteral("km"));
}

// The private flag wins over the drive type. The comparison is case-sensitive, and an unknown type
// gives no purpose.
QString TrakkorPurposeId(const TGpsTripData& trip) {
    if (trip.IsPrivate || trip.DriveType == QLatin1String("private"))
        return QStringLiteral("use.private");
    if (trip.DriveType == QLatin1String("business"))
        return QStringLiteral("use.business");
    if (trip.DriveType == QLatin1String("commute"))
        return QStringLiteral("use.commute");
    return {};
}

TGpsVehicleCounter LoadVehicleCounter(TKXStore& store, const QString& vehicleId) {
    const TKXVehicleCounterRow row = VehicleCounterRow(store, vehicleId);
    // Without a counter id the kind is forced to ckNone, which makes the Build functions leave out
    // the counter readings.
    return {vehicleId, row.CounterId, row.CounterId.isEmpty() ? ckNone : row.Kind, row.EnergyId};
}

// %s and %d are treated alike: "%d Fahrten · %s" with "3" and "42 km" gives "3 Fahrten · 42 km".
// Surplus values are ignored and surplus placeholders stay in the text.
QString FillTrakkorText(QString text, const QStringList& values) {
    qsizetype from = 0;
    for (const QString& value : values) {
        qsizetype at = -1;
        for (qsizetype i = from; i + 1 < text.size(); ++i)
            if (text[i] == u'%' && (text[i + 1] == u's' || text[i + 1] == u'd')) {
                at = i;
                break;
            }
        if (at < 0)
            break;
        text.replace(at, 2, value);
        // Continues behind the inserted value, so a place name containing "%s" does not swallow
        // the next value.
        from = at + value.size();
    }
    return text;
}

// OwnRefuelExists passes the same prefix to tell imported refuels from the user's own; change both
// together.
QString TrakkorImportId(const QString& deviceId) {
    return QStringLiteral("trakkor:") + deviceId;
}

TGpsEntryContent BuildTripEntryContent(const QString& id, const TGpsVehicleCounter& counter,
                                       const QString& deviceId, const QString& customer,
                                       const std::vector<TGpsTripData>& trips, bool perDay,
                                       const TTrakkorOptions& opts) {
    // front and back are undefined on an empty vector, so the caller must pass at least one trip.
    // The start comes from the first trip and the end from the last, which is right only for
    // sorted trips.
    const TGpsTripData& first = trips.front();
    const TGpsTripData& last = trips.back();
    TGpsEntryContent c;
    c.Id = id;
    c.VehicleId = counter.VehicleId;
    c.Kind = ekTrip;
    c.HasTrip = true;
    c.ImportId = TrakkorImportId(deviceId);
    c.Date = TrakkorLocalDay(first.StartAt);
    c.TimeText = TrakkorLocalTime(first.StartAt);
    c.Trip.StartAt = TrakkorLocalStamp(first.StartAt);
    c.Trip.EndAt = TrakkorLocalStamp(last.EndAt);
    if (opts.Counter && counter.Kind != ckNone) {
        double from = TrakkorCounterValue(first, counter.Kind, true);
        const double to = TrakkorCounterValue(last, counter.Kind, false);
        // An end below the start cannot belong to one running counter, for example 50000 at the
        // start and 120.4 at the end. The start is dropped and the end kept. A missing end (0)
        // leaves the start alone.
        if (to > 0 && to < from)
            from = 0;
        c.Trip.CounterFrom = from;
        c.Trip.CounterTo = to;
        if (to > 0) {
            c.CounterValue = to;
            c.CounterId = counter.CounterId;
        }
    }
    c.Trip.PlaceFrom = ShortAddress(first.FromAddr);
    c.Trip.PlaceTo = ShortAddress(last.ToAddr);
    // The purpose is set only when all trips agree; a day with a business and a commute trip gets
    // none.
    const QString purpose = TrakkorPurposeId(first);
    if (std::all_of(trips.begin(), trips.end(),
                    [&](const TGpsTripData& t) { return TrakkorPurposeId(t) == purpose; }))
        c.Trip.PurposeId = purpose;
    c.Trip.Driver = Drivers(trips);
    // Must follow the two places, from which the title of a single trip is built.
    SetTitleAndNote(c, trips, counter.Kind);

    TGpsExtData ext;
    ext.Customer = customer;
    ext.Device = deviceId;
    ext.Mode = perDay ? QStringLiteral("day") : QStringLiteral("trip");
    if (perDay)
        ext.Day = DateToIso(c.Date);
    ext.Trips = trips;
    c.ExtData = ExtDataToJson(ext);
    return c;
}

TGpsEntryContent BuildFuelEntryContent(const QString& id, const TGpsVehicleCounter& counter,
                                       const QString& deviceId, const QString& customer,
                                       const TTrakkorFueling& fueling, const TTrakkorOptions& opts) {
    TGpsEntryContent c;
    c.Id = id;
    c.VehicleId = counter.VehicleId;
    c.Kind = ekFuel;
    c.ImportId = TrakkorImportId(deviceId);
    c.Date = TrakkorLocalDay(fueling.FueledAt);
    c.TimeText = TrakkorLocalTime(fueling.FueledAt);
    // The portal gives the reading of a refuel in metres, so a counter of hours receives none.
    if (opts.Counter && fueling.OdometerM > 0 && (counter.Kind == ckKm || counter.Kind == ckMiles)) {
        c.CounterValue = Tenths(fueling.OdometerM / (counter.Kind == ckKm ? 100.0 : 160.9344));
        c.CounterId = counter.CounterId;
    }
    qint64 raw = 0; // a cent is 100 raw units; an absurd amount saturates instead of wrapping
    // The builtin returns true on overflow. The lower limit is min + 1, the exact negative of max,
    // so the amount can still change its sign without overflowing.
    if (__builtin_mul_overflow(fueling.CostCents, qint64{100}, &raw))
        raw = fueling.CostCents < 0 ? std::numeric_limits<qint64>::min() + 1
                                    : std::numeric_limits<qint64>::max();
    c.Amount = Currency::FromRaw(raw);
    c.HasFuel = true;
    c.Fuel.TankNr = 1;
    c.Fuel.EnergyId = EnergyForDrivetrain(fueling.FuelType, counter.EnergyId);
    // Rounds to hundredths of a litre, 41.237 to 41.24. The unit price is then taken from the
    // rounded quantity, so that it fits the two figures shown: 82.48 / 41.24 is 2.00.
    c.Fuel.Quantity = std::nearbyint(fueling.Liters * 100) / 100;
    // Tests the rounded value: 0.004 litres have become 0 and would otherwise be a division by
    // zero.
    if (c.Fuel.Quantity > 0)
        c.Fuel.UnitPrice = CurrencyFromDouble(3, c.Amount.ToDouble() / c.Fuel.Quantity);
    c.Fuel.FullTank = fueling.IsFull;
    c.Fuel.StationName = fueling.StationName;
    c.CategoryId = FuelCostCategory(c.Fuel.EnergyId, cpNone);

    TGpsExtData ext;
    ext.Customer = customer;
    ext.Device = deviceId;
    ext.Mode = QStringLiteral("fuel");
    ext.FuelId = fueling.Id;
    ext.FuelUpdated = fueling.UpdatedAt;
    c.ExtData = ExtDataToJson(ext);
    return c;
}

QString ContentHash(const TGpsEntryContent& content) {
    return HashOf(content, DateToIso(content.Date));
}

TGpsEntryState LoadEntryState(TKXStore& store, const QString& id) {
    TGpsEntryState state;
    const std::optional<TKXImportedEntryRow> row = LoadImportedEntryRow(store, id);
    if (!row)
        return state;
    state.Exists = true;
    state.Deleted = row->Deleted;
    state.ExtHash = row->ExtHash;
    state.ExtData = row->Content.ExtData;
    state.ImportId = row->Content.ImportId;
    // Hashes the date text as stored, without parsing it, in the same way as ContentHash does for
    // new content; only so can CurHash equal ExtHash for an untouched entry.
    state.CurHash = HashOf(row->Content, row->DateText);
    return state;
}

TGpsUpsertOutcome UpsertTrakkorEntry(TKXStore& store, const TGpsEntryContent& content) {
    TGpsUpsertOutcome outcome = guUnchanged;
    JoinOrRunInTransaction(store, [&] {
        // State is read and acted on within one transaction, so no other write can come between
        // the decision and the update. The order of the tests matters: deletion and edits by the
        // user are ruled out before new content is considered.
        const QString hash = ContentHash(content);
        const TGpsEntryState state = LoadEntryState(store, content.Id);
        if (!state.Exists) {
            InsertImportedEntry(store, content, hash);
            outcome = guInserted;
        } else if (state.Deleted && state.ExtHash != KRemoved) {
            // Deleted without the removed mark means the user did it; the entry must not come back
            // with the next import.
            outcome = guUserDeleted;
        } else if (state.Deleted) {
            // The import had deleted this entry itself, and the portal now delivers it again, so
            // it is rewritten.
            UpdateImportedEntry(store, content, hash);
            outcome = guRevived;
        } else if (state.CurHash != state.ExtHash) {
            // The row no longer matches what the import last wrote. The edit wins completely: not
            // even ext_data is refreshed.
            outcome = guLocal;
        } else if (hash != state.ExtHash) {
            UpdateImportedEntry(store, content, hash);
            outcome = guUpdated;
        } else if (content.ExtData == state.ExtData) {
            outcome = guUnchanged;
        } else {
            // The visible content is the same and only the portal data differs, such as a newly
            // fetched route. The stored fingerprint stays valid because ext_data is not part of
            // it.
            SetEntryExtData(store, content.Id, content.ExtData);
            outcome = guExtOnly;
        }
    });
    return outcome;
}

bool OwnRefuelExists(TDate date, double litres, TKXStore& store, const QString& vehicleId) {
    if (litres <= 0)
        return false;
    const std::vector<double> own =
        OwnRefuelQuantities(store, vehicleId, date - 1, date + 1, QStringLiteral("trakkor:"));
    // The tolerance is relative to the portal's quantity: 40 litres match 39.2 to 40.8. The tiny
    // constant absorbs floating-point error at the limits.
    return std::any_of(own.begin(), own.end(),
                       [&](double q) { return std::abs(q - litres) <= 0.02 * litres + 0.000000001; });
}

void RegisterTrakkorContentTexts() {
    // A flat list of German text and English translation in turn. The German side must equal the
    // text passed to Tr character for character, and both sides need their placeholders in the
    // same order.
    static const char* const pairs[] = {
        "Private Fahrt", "Private trip",    "Fahrt",         "Trip",   "Fahrt %s → %s",
        "Trip %s → %s",  "%d Fahrten · %s", "%d trips · %s", "privat", "private",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
