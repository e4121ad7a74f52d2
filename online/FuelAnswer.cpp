/*
 * Turns the JSON bytes of a price answer into station records, or into a status and message when
 * the answer reports an error. ParseFuelAnswer parses the bytes, lets ErrorObject look at a
 * top-level object first and then hands an array to TReader::StationArray or an object to
 * TReader::Container. Those two walk the possible shapes and pass each candidate to ReadStation,
 * which looks fields up through Member and the key lists, then runs SplitStreet and ReadPrices.
 * The reader appends to the caller's vector, and Container compares its size before and after a
 * nested search to see whether that search found anything.
 */
#include "online/FuelAnswer.h"

#include "core/Clock.h"
#include "core/Text.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTime>

#include <cmath>
#include <initializer_list>

namespace kx {

namespace {

using TKeys = std::initializer_list<const char*>;

// The order inside each list is a ranking: Member returns the first spelling present, so an object
// with both "id" and "uuid" is known by "id". A new spelling goes behind those that should win
// over it.
const TKeys KIdKeys = {"id", "station_id", "stationId", "uuid"};
const TKeys KNameKeys = {"name", "station_name", "title"};
const TKeys KBrandKeys = {"brand", "brand_name", "brandName"};
const TKeys KStreetKeys = {"street", "street_name", "address"};
const TKeys KHouseKeys = {"houseNumber", "house_number", "housenumber", "house_no"};
const TKeys KPostKeys = {"postCode", "post_code", "postcode", "zip", "zip_code", "plz"};
const TKeys KPlaceKeys = {"place", "city", "town", "ort"};
const TKeys KLatKeys = {"lat", "latitude", "geo_lat"};
const TKeys KLngKeys = {"lng", "lon", "longitude", "geo_lng"};
const TKeys KDistKeys = {"dist", "distance", "dist_km", "distance_km"};
const TKeys KOpenKeys = {"isOpen", "is_open", "open", "opened", "status"};
const TKeys KHoursKeys = {"opening_hours", "openingHours", "hours"};
const TKeys KNextKeys = {"next_opening", "nextOpening"};
const TKeys KClosesKeys = {"closes_soon", "closesSoon"};
const TKeys KStampKeys = {"updated", "updated_at", "last_update", "lastChange", "timestamp", "date"};
// Container tries these in this order. "data" may also hold one single station, which Container
// checks for later.
const TKeys KContainerKeys = {"stations", "results", "data", "items", "station_list"};
const TKeys KPlainPriceKeys = {"price", "preis"};
const TKeys KPriceListKeys = {"prices", "fuels"};
const TKeys KLastChangeKeys = {"last_change", "last_changes", "changed"};
const TKeys KMessageKeys = {"message", "error", "detail", "msg"};
const TKeys KTypeNameKeys = {"type", "fuel", "fuel_type", "sorte"};
// Indexed by fuel type number, so the rows must stay in the order of KTypeKeys and of the type
// enumeration.
const TKeys KPriceKeys[KFuelTypeCount] = {
    {"e5", "price_e5", "e5_price", "super_e5", "supere5"},
    {"e10", "price_e10", "e10_price", "super_e10", "supere10"},
    {"diesel", "price_diesel", "diesel_price"},
};
// The plain type names: the stem of "e5_updated" and the like, the keys of a last-change object
// and the names matched in a price array.
const char* const KTypeKeys[KFuelTypeCount] = {"e5", "e10", "diesel"};

// The member under the first spelling present (ASCII case ignored); an undefined value when none.
QJsonValue Member(const QJsonObject& o, TKeys keys) {
    // Spelling ranks above case: for {"lat", "latitude"} a member "LAT" is taken before
    // "latitude". The direct lookup is case-sensitive, hence the scan over the members when it
    // misses. A member holding null counts as present and hides the later spellings.
    for (const char* key : keys) {
        const QLatin1String wanted(key);
        const auto exact = o.constFind(wanted);
        if (exact != o.constEnd())
            return *exact;
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            if (SameAscii(it.key(), QString(wanted)))
                return *it;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// True for a null member too, because only an absent one is undefined.
bool Has(const QJsonObject& o, TKeys keys) {
    return !Member(o, keys).isUndefined();
}

// JSON numbers arrive as doubles. A whole number below 1e15 is exact there and fits qint64, so an
// id 12345 becomes "12345" without exponent or fraction. Anything else gets 17 significant digits,
// enough to tell two doubles apart. The finite test must come before the cast.
QString NumberText(double v) {
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', 17);
}

// Null, arrays, objects and an undefined value give an empty text, so Text(Member(...)) needs no
// test for an absent field.
QString Text(const QJsonValue& v) {
    if (v.isString())
        return v.toString().trimmed();
    if (v.isDouble())
        return NumberText(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return QString();
}

// Accepts a number or a text holding one. out may have been written even on false (a non-finite
// number), so callers use it only on true.
bool Number(const QJsonValue& v, double& out) {
    if (v.isDouble()) {
        out = v.toDouble();
        return std::isfinite(out);
    }
    if (v.isString())
        return TryParseDecimal(v.toString(), out);
    return false;
}

// Open is the default: a text counts as closed only when it is in the list, compared in lower
// case. Null or an empty text therefore means open, and so does an unknown word. Of the numbers,
// only 0 is closed.
bool OpenState(const QJsonValue& v) {
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    const QString t = Text(v).toLower();
    static const char* const closed[] = {"closed", "false", "0", "geschlossen", "no prices", "no stations"};
    for (const char* c : closed)
        if (t == QString::fromUtf8(c))
            return false;
    return true;
}

// Gives local time, or 0 for no usable stamp. The negated comparison also turns away NaN, and the
// upper limit keeps the cast to qint64 in range.
TDateTime FromUnixSeconds(double seconds) {
    if (!(seconds > 0) || seconds > 1e13)
        return 0;
    return DateTimeFromQ(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds)).toLocalTime());
}

// Above 1e11 the number is taken as milliseconds: 1700000000000 becomes 1700000000 seconds, while
// 1700000000 is used as it is.
TDateTime FromUnixNumber(double n) {
    return FromUnixSeconds(n > 100000000000.0 ? n / 1000.0 : n);
}

// A part that is missing or not numeric reads as 0. A date without a time thus means midnight,
// while a missing month or day makes the date invalid in ByPosition.
int Part(const QString& t, int from, int length) {
    bool ok = false;
    const int v = t.mid(from, length).toInt(&ok);
    return ok ? v : 0;
}

// Year, month, day, hour, minute and second read by position as a local date-time; 0 when invalid.
TDateTime ByPosition(const QString& t) {
    // The separators are not looked at, so "2024-05-01T06:00:00" and "2024.05.01 06:00" read
    // alike. Both give the date plus 21600 / 86400 = 0.25 of a day.
    const QDate date(Part(t, 0, 4), Part(t, 5, 2), Part(t, 8, 2));
    const int hour = Part(t, 11, 2), minute = Part(t, 14, 2), second = Part(t, 17, 2);
    if (!date.isValid() || t.size() < 10 || !QTime::isValid(hour, minute, second))
        return 0;
    return FromQDate(date) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// Returns local time, 0 when the value can't be read. Numbers are Unix times; texts are tried as a
// zoned ISO time, as a local time by position or as a Unix number in digits.
TDateTime Stamp(const QJsonValue& v) {
    if (v.isDouble())
        return FromUnixNumber(v.toDouble());
    if (!v.isString())
        return 0;
    const QString t = v.toString().trimmed();
    // The sign of an offset is searched from position 16, right behind "2024-05-01T12:30", so that
    // the hyphens of the date are not taken for a time zone.
    const bool zoned = t.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive) ||
                       t.indexOf(QLatin1Char('+'), 16) >= 0 || t.indexOf(QLatin1Char('-'), 16) >= 0;
    // "2024-05-01T12:30:15Z" has 20 characters, the shortest zoned text with seconds. Shorter or
    // unzoned texts are read by position first.
    if (t.size() < 20 || !zoned) {
        const TDateTime local = ByPosition(t);
        if (local != 0)
            return local;
        // A Unix time sent as text: "1700000000" has "00" where the month is expected, fails by
        // position and is converted here. The lower bound keeps small numbers from becoming dates
        // in the early 1970s.
        bool ok = false;
        const double n = t.toDouble(&ok);
        return ok && n > 100000000 ? FromUnixNumber(n) : 0;
    }
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    return iso.isValid() ? DateTimeFromQ(iso.toLocalTime()) : 0;
}

// The first spelling present decides, even if its value is unreadable and gives 0; later spellings
// are not tried then.
TDateTime StampOf(const QJsonObject& o, TKeys keys) {
    const QJsonValue v = Member(o, keys);
    return v.isUndefined() ? 0 : Stamp(v);
}

// A price value: an object with its price and stamp, or a number; above 100 it is in tenths of a cent.
bool ReadPrice(const QJsonValue& v, TKXFuelPrice& price) {
    double n = 0;
    TDateTime stamp = 0;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        const QJsonValue inner = Member(o, {"price", "value", "preis"});
        if (inner.isUndefined() || !Number(inner, n))
            return false;
        stamp = StampOf(o, KStampKeys);
    } else if (!Number(v, n)) {
        return false;
    }
    // 1799 becomes 1.799, while 1.799 stays as it is.
    if (n > 100)
        n /= 1000;
    // Zero, a negative number and NaN mean that the type has no price.
    if (!(n > 0))
        return false;
    price.Price = CurrencyFromDouble(3, n);
    price.Stamp = stamp;
    // Tested again after the conversion, which can bring a tiny amount down to zero. price is
    // already overwritten by then, so callers use it only on true.
    return price.Price > Currency();
}

// The stamp of "<type>_updated", "_change" or "_date" replaces the price's when one is present.
void TypeStamp(const QJsonObject& station, int type, TKXFuelPrice& price) {
    // For type e5 the names are "e5_updated", "e5_change" and "e5_date". The byte arrays are named
    // variables because Member receives bare pointers into them, which must stay valid during the
    // call.
    const QByteArray key = KTypeKeys[type];
    const QByteArray updated = key + "_updated", change = key + "_change", date = key + "_date";
    const QJsonValue v = Member(station, {updated.constData(), change.constData(), date.constData()});
    if (!v.isUndefined())
        price.Stamp = Stamp(v);
}

// Fills s.Prices from up to three places: the typed members of the station, its untyped price and
// its price list. An earlier place wins, since the later steps skip a type that already has a
// price.
void ReadPrices(const QJsonObject& o, TKXFuelType requested, TKXFuelStation& s) {
    const TDateTime stationStamp = StampOf(o, KStampKeys);
    // Decides the stamp of a price: the station's "<type>_..." member if asked for and present,
    // else the price's own stamp, else the stamp of the station. A type stamp that can't be read
    // gives 0 and so also ends at the station's.
    auto settle = [&](int type, TKXFuelPrice price, bool typeStamp) {
        if (typeStamp)
            TypeStamp(o, type, price);
        if (price.Stamp == 0)
            price.Stamp = stationStamp;
        s.Prices[type] = price;
    };
    for (int type = 0; type < KFuelTypeCount; ++type) {
        const QJsonValue v = Member(o, KPriceKeys[type]);
        TKXFuelPrice price;
        if (!v.isUndefined() && ReadPrice(v, price))
            settle(type, price, true);
    }
    // An untyped price is credited to the requested type, and only when no typed member gave it
    // one: {"price": 1.799} becomes the diesel price when diesel was asked for.
    if (!s.HasPrice(requested)) {
        TKXFuelPrice price;
        const QJsonValue v = Member(o, KPlainPriceKeys);
        if (!v.isUndefined() && ReadPrice(v, price))
            settle(requested, price, true);
    }
    const QJsonValue list = Member(o, KPriceListKeys);
    if (list.isObject()) {
        const QJsonObject prices = list.toObject();
        // The change times may stand inside the price object or beside it on the station; the
        // inner ones are preferred.
        QJsonValue changes = Member(prices, KLastChangeKeys);
        if (!changes.isObject())
            changes = Member(o, KLastChangeKeys);
        for (int type = 0; type < KFuelTypeCount; ++type) {
            if (s.Prices[type].Available())
                continue;
            const QJsonValue v = Member(prices, KPriceKeys[type]);
            TKXFuelPrice price;
            if (v.isUndefined() || !ReadPrice(v, price))
                continue;
            // The change time is used only when the price has no stamp of its own. It must be set
            // before settle, which would otherwise fill in the station's stamp.
            if (price.Stamp == 0 && changes.isObject()) {
                const QJsonValue c = Member(changes.toObject(), {KTypeKeys[type]});
                if (!c.isUndefined())
                    price.Stamp = Stamp(c);
            }
            settle(type, price, false);
        }
    } else if (list.isArray()) {
        for (const QJsonValue& element : list.toArray()) {
            if (!element.isObject())
                continue;
            // "Super E10" becomes "super e10" and then "e10", which matches KTypeKeys. The element
            // itself goes to ReadPrice, which finds price and stamp among its members.
            QString name = Text(Member(element.toObject(), KTypeNameKeys)).toLower();
            name.remove(QStringLiteral("super_")).remove(QStringLiteral("super "));
            for (int type = 0; type < KFuelTypeCount; ++type) {
                TKXFuelPrice price;
                if (name == QLatin1String(KTypeKeys[type]) && !s.Prices[type].Available() &&
                    ReadPrice(element, price))
                    settle(type, price, false);
            }
        }
    }
}

// "Hauptstr. 5, 12345 Neustadt" in the street alone: post code and place move out of it.
void SplitStreet(TKXFuelStation& s) {
    // Post code or place sent as a field of its own means the address is already split, and the
    // street stays untouched.
    if (!s.PostCode.isEmpty() || !s.Place.isEmpty())
        return;
    // The last comma is used, so earlier commas stay in the street. In the example above, the tail
    // "12345 Neustadt" starts with five digits and is cut into "12345" and "Neustadt", leaving
    // "Hauptstr. 5".
    const qsizetype comma = s.Street.lastIndexOf(QLatin1Char(','));
    if (comma < 0)
        return;
    const QString tail = s.Street.mid(comma + 1).trimmed();
    qsizetype digits = 0;
    while (digits < tail.size() && tail[digits] >= u'0' && tail[digits] <= u'9')
        ++digits;
    // Only four or five leading digits count as a post code. "Hauptstr., 5" has one and stays
    // whole.
    if (digits != 4 && digits != 5)
        return;
    s.PostCode = tail.left(digits);
    s.Place = tail.mid(digits).trimmed();
    s.Street = s.Street.left(comma).trimmed();
}

// Fills s from one object, starting from an empty record. defaultId is the key under which the
// object was found, used when it has no id of its own. Without either the result is false and the
// object is dropped.
bool ReadStation(const QJsonObject& o, const QString& defaultId, TKXFuelType requested, TKXFuelStation& s) {
    s = TKXFuelStation();
    s.Id = Text(Member(o, KIdKeys));
    if (s.Id.isEmpty())
        s.Id = defaultId.trimmed();
    if (s.Id.isEmpty())
        return false;
    s.Name = Text(Member(o, KNameKeys));
    s.Brand = Text(Member(o, KBrandKeys));
    s.Street = Text(Member(o, KStreetKeys));
    s.HouseNumber = Text(Member(o, KHouseKeys));
    s.PostCode = Text(Member(o, KPostKeys));
    s.Place = Text(Member(o, KPlaceKeys));
    // n is reused for several fields and keeps its old value when Number fails, so it is read only
    // on true. Unknown coordinates become 0, an unknown distance -1, which sets it apart from a
    // real distance of 0.
    double n = 0;
    s.Lat = Number(Member(o, KLatKeys), n) ? n : 0;
    s.Lng = Number(Member(o, KLngKeys), n) ? n : 0;
    s.Dist = Number(Member(o, KDistKeys), n) ? n : -1;
    // A station that says nothing about its state counts as open.
    const QJsonValue open = Member(o, KOpenKeys);
    s.IsOpen = open.isUndefined() || OpenState(open);
    // Line breaks are unified here; the one-line test on the opening hours below relies on "\n".
    s.OpeningHours = Text(Member(o, KHoursKeys)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.NextOpening = StampOf(o, KNextKeys);
    // Minutes, rounded; 0 means no closing is announced. The cap of 1e9 keeps the cast within int.
    s.ClosesInMin =
        Number(Member(o, KClosesKeys), n) && n > 0 ? static_cast<int>(std::min(std::round(n), 1e9)) : 0;
    SplitStreet(s);
    // A single line such as "00:00-24:00" means open round the clock, so a closing announcement
    // contradicts it and is dropped. With several lines the times may belong to different days,
    // and the announcement stays.
    if (s.ClosesInMin > 0 && s.OpeningHours.contains(QLatin1String("00:00")) &&
        s.OpeningHours.contains(QLatin1String("24:00")) && !s.OpeningHours.contains(QLatin1Char('\n')))
        s.ClosesInMin = 0;
    ReadPrices(o, requested, s);
    return true;
}

// An id alone is not enough, since a wrapper around the stations may carry one too; a name,
// position, brand or price must come with it.
bool LooksLikeStation(const QJsonObject& o) {
    return Has(o, KIdKeys) &&
           (Has(o, KNameKeys) || Has(o, KLatKeys) || Has(o, KBrandKeys) || Has(o, KPriceKeys[ftE5]) ||
            Has(o, KPriceKeys[ftDiesel]) || Has(o, KPlainPriceKeys));
}

// Walks one answer and appends to the vector given to it, which must outlive the reader. Objects
// without a usable id are passed over silently.
class TReader {
public:
    TReader(TKXFuelType requested, std::vector<TKXFuelStation>& out) : FRequested(requested), FOut(out) {}

    // Reads a list of stations. Elements that are not objects are skipped.
    void StationArray(const QJsonArray& array, int nesting) {
        if (nesting > KFuelAnswerMaxNesting)
            return;
        for (const QJsonValue& element : array) {
            if (!element.isObject())
                continue;
            const QJsonObject o = element.toObject();
            // An element with a "stations" array but no id is a group and is entered; with an id
            // it is read as a station itself. The level counter bounds the recursion on deeply
            // nested input.
            const QJsonValue nested = Member(o, {"stations"});
            if (nested.isArray() && !Has(o, KIdKeys))
                StationArray(nested.toArray(), nesting + 1);
            else
                Station(o, QString());
        }
    }

    // Searches an object for stations, from the most explicit shape to the least: a known
    // container, the object itself as a station, a single wrapped station, then a price list. The
    // first shape that matches ends the search.
    void Container(const QJsonObject& o, int depth) {
        for (const char* key : KContainerKeys) {
            const QJsonValue v = Member(o, {key});
            if (v.isArray()) {
                // An array under a container key settles the search, even when it is empty.
                StationArray(v.toArray(), 0);
                return;
            }
            // Objects are entered from depth 0 and 1 only, so {"data": {"results": {"items":
            // [...]}}} is still found and recursion stays short. One that looks like a station is
            // left for the single-station step below.
            if (v.isObject() && depth <= 1 && !LooksLikeStation(v.toObject())) {
                // A nested object that added nothing doesn't end the search; the next container
                // key gets its turn.
                const size_t before = FOut.size();
                Container(v.toObject(), depth + 1);
                if (FOut.size() > before)
                    return;
            }
        }
        if (LooksLikeStation(o)) {
            Station(o, QString());
            return;
        }
        // "station" is preferred to "data". Here an id suffices, as the wrapper already tells what
        // the object is.
        const QJsonValue single = Has(o, {"station"}) ? Member(o, {"station"}) : Member(o, {"data"});
        if (single.isObject()) {
            Station(single.toObject(), QString());
            return;
        }
        const QJsonValue list = Member(o, KPriceListKeys);
        if (list.isArray()) {
            StationArray(list.toArray(), 0);
        } else if (list.isObject() && !OnlyFuelKeys(list.toObject())) {
            // A map from station id to prices: {"prices": {"abc": {"e5": 1.799}}} gives a station
            // with id "abc".
            const QJsonObject map = list.toObject();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                if (it->isObject())
                    Station(it->toObject(), it.key());
        }
    }

private:
    // Tells one station's price object, keyed by fuel, from a map keyed by station id. Without it
    // "e5" would be taken for a station id. An empty object counts as fuel keys and yields no
    // station.
    static bool OnlyFuelKeys(const QJsonObject& o) {
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            if (!SameAscii(it.key(), u"e5") && !SameAscii(it.key(), u"e10") &&
                !SameAscii(it.key(), u"diesel"))
                return false;
        return true;
    }

    void Station(const QJsonObject& o, const QString& defaultId) {
        TKXFuelStation s;
        if (ReadStation(o, defaultId, FRequested, s))
            FOut.push_back(std::move(s));
    }

    TKXFuelType FRequested;
    std::vector<TKXFuelStation>& FOut;
};

// An error object inside the answer: false flag "ok"/"success", or "error" without any station key.
bool ErrorObject(const QJsonObject& o, TKXFuelStatus& status, QString& message) {
    // A flag that is present decides alone: with "ok": true, an "error" member beside it is
    // ignored.
    const QJsonValue flag = Member(o, {"ok", "success"});
    bool failed = flag.isBool() && !flag.toBool();
    if (flag.isUndefined() && Has(o, {"error"})) {
        // An "error" member next to station data doesn't make the answer a failure; the data is
        // still read.
        failed = !Has(o, KContainerKeys) && !Has(o, {"station", "prices", "fuels"});
    }
    if (!failed)
        return false;
    // The text may sit one level deeper, as in {"error": {"message": "..."}}, so an object is
    // opened once.
    QJsonValue text = Member(o, KMessageKeys);
    if (text.isObject())
        text = Member(text.toObject(), KMessageKeys);
    const QString service = Text(text);
    const QString lower = service.toLower();
    auto mentions = [&lower](TKeys words) {
        for (const char* w : words)
            if (lower.contains(QString::fromUtf8(w)))
                return true;
        return false;
    };
    // Matches parts of words in lower case. The key words come first, so a text mentioning both a
    // key and a limit is reported as an invalid key.
    if (mentions({"key", "schlüssel", "unauthor", "forbidden"}))
        status = fpInvalidKey;
    else if (mentions({"limit", "quota", "kontingent", "too many"}))
        status = fpQuota;
    else
        status = fpServer;
    // The status text comes first; the service's own words follow in brackets when there are any.
    message = FuelStatusText(status, 0);
    if (!service.isEmpty())
        message += QStringLiteral(" (") + service + QLatin1Char(')');
    return true;
}

} // namespace

bool ParseFuelAnswer(QByteArrayView answer, TKXFuelType requested, std::vector<TKXFuelStation>& stations,
                     TKXFuelStatus& status, QString& message) {
    // The results are reset before anything can fail, so no station or message of an earlier call
    // survives.
    stations.clear();
    status = fpOk;
    message.clear();
    try {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(answer.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || (!doc.isArray() && !doc.isObject())) {
            status = fpBadResponse;
            message = FuelStatusText(fpBadResponse, 0);
            return false;
        }
        TReader reader(requested, stations);
        if (doc.isArray()) {
            reader.StationArray(doc.array(), 0);
            return true;
        }
        const QJsonObject top = doc.object();
        // The answer was readable, hence true: callers must look at status as well as at the
        // return value.
        if (ErrorObject(top, status, message))
            return true;
        // Finding no station is no failure: the list is then empty and the status stays fpOk.
        reader.Container(top, 0);
        return true;
    } catch (...) { // out of memory on a huge answer: unreadable, not a crash
        // Stations read before the exception are discarded, so a failure never leaves half a list.
        stations.clear();
        status = fpBadResponse;
        message = FuelStatusText(fpBadResponse, 0);
        return false;
    }
}

} // namespace kx
