/*
 * Feeds hand-written JSON to ParseFuelAnswer and checks what comes back: the return value, the
 * station list, the status and the message. Parse bundles those four into one TParsed, so a test
 * can state an answer and its outcome side by side. The tests go from finding stations in
 * differently shaped containers, through unreadable answers and error objects, to station fields,
 * prices, time stamps and the nesting limit. An answer without stations can still be a readable
 * one, so the return value and the list are checked separately.
 */
#include "online/FuelAnswer.h"

#include "core/Clock.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kx;

namespace {

struct TParsed {
    bool Parsed = false;
    std::vector<TKXFuelStation> Stations;
    TKXFuelStatus Status = fpOk;
    QString Message;
    // Keeps the order in which the parser found the stations, so comparing the joined ids checks
    // order as well as number.
    QStringList Ids() const {
        QStringList ids;
        for (const TKXFuelStation& s : Stations)
            ids << s.Id;
        return ids;
    }
};

// The requested type decides which fuel a bare "price" belongs to; the default suits the tests
// whose answers have no such price.
TParsed Parse(const char* json, TKXFuelType requested = ftE10) {
    TParsed p;
    p.Parsed = ParseFuelAnswer(QByteArray(json), requested, p.Stations, p.Status, p.Message);
    return p;
}

// Turns the expected value into Currency first, so prices are compared as Currency and not as
// doubles.
Currency AnswerPrice(double value) {
    return CurrencyFromDouble(3, value);
}

// An empty Ids column means that no station is found, which is still a readable answer with status
// fpOk. The top object counts as a station when it has an id and a name, but not with an id and a
// prices object alone; inside an array the latter is accepted, as PricesInEveryForm shows. Keys of
// a prices object are taken as station ids unless they are fuel names.
TEST(FuelAnswer, FindsTheStationsInEachContainerShape) {
    struct Row {
        const char* Name;
        const char* Json;
        const char* Ids;
    } const rows[] = {
        {"top array", R"([{"id":"a"},{"name":"no id"},{"id":"b"}])", "a,b"},
        {"nested stations array", R"([{"stations":[{"id":"a"}]},{"id":"b"}])", "a,b"},
        {"stations", R"({"stations":[{"id":"a"}]})", "a"},
        {"results", R"({"results":[{"id":"a"}]})", "a"},
        {"data in data", R"({"data":{"data":{"stations":[{"id":"a"}]}}})", "a"},
        {"three levels down is too deep", R"({"data":{"data":{"data":{"stations":[{"id":"a"}]}}}})", ""},
        {"the object is a station", R"({"id":"a","name":"Aral"})", "a"},
        {"single station member", R"({"station":{"id":"a"}})", "a"},
        {"data as a station", R"({"data":{"id":"a","name":"x"}})", "a"},
        {"price map by id", R"({"prices":{"s1":{"e5":1.7},"s2":{"diesel":1.6}}})", "s1,s2"},
        {"fuel keys only are no map", R"({"prices":{"e5":1.7,"diesel":1.6}})", ""},
        {"prices array", R"({"fuels":[{"id":"a"}]})", "a"},
        {"a prices object alone has no station", R"({"id":"a","prices":{"e5":1789}})", ""},
        {"empty object", "{}", ""},
        {"StationID key in any case", R"([{"StationID":"x"}])", "x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TParsed p = Parse(row.Json);
        EXPECT_TRUE(p.Parsed);
        EXPECT_EQ(p.Status, fpOk);
        EXPECT_EQ(p.Ids().join(QLatin1Char(',')), QString::fromLatin1(row.Ids));
    }
}

// Separates two kinds of failure. Text that is no JSON, or JSON that is neither object nor array,
// returns false with fpBadResponse. A readable error object returns true, and its status follows
// from the service's own text, as the parser is given no HTTP status: a rejected key, a used-up
// quota, or fpServer for other wording such as "Wartung". That text is appended in parentheses. An
// "error" of null is no error.
TEST(FuelAnswer, UnreadableAnswersAndErrorObjects) {
    struct Row {
        const char* Json;
        bool Parsed;
        TKXFuelStatus Status;
        const char* Message;
    } const rows[] = {
        {"null", false, fpBadResponse, "Antwort des Preisdienstes nicht lesbar."},
        {"<html>", false, fpBadResponse, "Antwort des Preisdienstes nicht lesbar."},
        {"42", false, fpBadResponse, "Antwort des Preisdienstes nicht lesbar."},
        {R"({"ok":false,"message":"API key invalid"})", true, fpInvalidKey,
         "Der Preisdienst hat den Zugriff abgelehnt. (API key invalid)"},
        {R"({"success":false,"error":{"msg":"Rate limit reached"}})", true, fpQuota,
         "Abrufkontingent des Preisdienstes erschöpft – bitte später erneut versuchen. (Rate limit reached)"},
        {R"({"error":"Wartung"})", true, fpServer, "Der Preisdienst meldet einen Fehler. (Wartung)"},
        {R"({"error":null,"stations":[]})", true, fpOk, ""},
        {R"({"ok":true,"stations":[]})", true, fpOk, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Json);
        const TParsed p = Parse(row.Json);
        EXPECT_EQ(p.Parsed, row.Parsed);
        EXPECT_EQ(p.Status, row.Status);
        // The expected texts contain umlauts and a dash outside Latin-1, so they must be read as
        // UTF-8.
        EXPECT_EQ(p.Message, QString::fromUtf8(row.Message));
        EXPECT_TRUE(p.Stations.empty());
    }
}

TEST(FuelAnswer, FieldsStreetSplitAndOpenStates) {
    // Station a mixes value forms on purpose: a decimal comma in a string, a plain number, a
    // decimal point in a string and a numeric house number. The others cover fields that are
    // missing or can't be interpreted.
    const TParsed p = Parse(R"({"stations":[
        {"id":"a","name":" Aral ","brand":"ARAL","address":"Hauptstr. 5, 12345 Neustadt","lat":"52,5","lon":13.4,
         "dist":"1.25","status":"geschlossen","house_no":7},
        {"id":"b","street":"Hauptstr. 5, 123 Neustadt","isOpen":1,"opening_hours":"00:00-24:00","closes_soon":15},
        {"id":"c","opening_hours":"Mo 06:00-22:00\r\nSo 00:00-24:00","closes_soon":14.6,"open":"no prices"},
        {"id":"d","opened":"irgendwas"}
    ]})");
    ASSERT_EQ(p.Stations.size(), 4u);
    const TKXFuelStation& a = p.Stations[0];
    EXPECT_EQ(a.Name, "Aral");
    EXPECT_EQ(a.Brand, "ARAL");
    EXPECT_EQ(a.Street, "Hauptstr. 5");
    EXPECT_EQ(a.PostCode, "12345");
    EXPECT_EQ(a.Place, "Neustadt");
    EXPECT_EQ(a.HouseNumber, "7");
    EXPECT_DOUBLE_EQ(a.Lat, 52.5);
    EXPECT_DOUBLE_EQ(a.Lng, 13.4);
    EXPECT_DOUBLE_EQ(a.Dist, 1.25);
    EXPECT_FALSE(a.IsOpen);
    const TKXFuelStation& b = p.Stations[1];
    // "123" is too short for a post code, so the address is not split and the whole text stays in
    // the street; "12345" above is split off.
    EXPECT_EQ(b.Street, "Hauptstr. 5, 123 Neustadt");
    EXPECT_TRUE(b.PostCode.isEmpty());
    EXPECT_TRUE(b.IsOpen);
    EXPECT_EQ(b.ClosesInMin, 0); // round the clock
    // A missing distance is -1, which keeps it apart from a station at distance 0.
    EXPECT_DOUBLE_EQ(b.Dist, -1);
    const TKXFuelStation& c = p.Stations[2];
    EXPECT_EQ(c.OpeningHours, "Mo 06:00-22:00\nSo 00:00-24:00");
    // 14.6 minutes are rounded to 15. The Sunday line with 00:00-24:00 doesn't clear the value, as
    // it does for station b, because the hours here have a second line with a closing time.
    EXPECT_EQ(c.ClosesInMin, 15);
    EXPECT_FALSE(c.ClosesSoon()); // closed: "no prices"
    EXPECT_FALSE(c.IsOpen);
    // An unknown text in the open state leaves the station open; only recognised wording such as
    // "geschlossen" or "no prices" closes it in this test.
    EXPECT_TRUE(p.Stations[3].IsOpen);
}

TEST(FuelAnswer, PricesInEveryForm) {
    // Prices come as numbers or strings, with point or comma, and also in thousandths: 1789 means
    // 1.789 and 1650 means 1.650. Entries of a price array may name their fuel under "type",
    // "fuel" or "sorte" and the amount under "price", "value" or "preis".
    const TParsed p = Parse(R"([
        {"id":"a","prices":{"e5":1789}},
        {"id":"b","PRICE_E5":"1,749","diesel":0,"e10":"x"},
        {"id":"c","price":1.659},
        {"id":"d","fuels":[{"type":"Super E5","price":1.8},{"fuel":"super_e10","value":"1.75"},{"sorte":"diesel","preis":1650}]},
        {"id":"e","e5":{"price":1.9,"updated":1700000000}}
    ])",
                            ftDiesel);
    ASSERT_EQ(p.Stations.size(), 5u);
    EXPECT_EQ(p.Stations[0].Price(ftE5), AnswerPrice(1.789));
    EXPECT_EQ(p.Stations[1].Price(ftE5), AnswerPrice(1.749));
    // Zero and unreadable text both count as no price, so a station never appears to sell fuel for
    // nothing.
    EXPECT_FALSE(p.Stations[1].HasPrice(ftDiesel));
    EXPECT_FALSE(p.Stations[1].HasPrice(ftE10));
    EXPECT_EQ(p.Stations[2].Price(ftDiesel), AnswerPrice(1.659)); // the single price is the requested type's
    EXPECT_FALSE(p.Stations[2].HasPrice(ftE10));
    EXPECT_EQ(p.Stations[3].Price(ftE5), AnswerPrice(1.8));
    EXPECT_EQ(p.Stations[3].Price(ftE10), AnswerPrice(1.75));
    EXPECT_EQ(p.Stations[3].Price(ftDiesel), AnswerPrice(1.65));
    EXPECT_EQ(p.Stations[4].Price(ftE5), AnswerPrice(1.9));
    // The "updated" inside the price object becomes that price's stamp, given in Unix seconds and
    // compared in local time.
    EXPECT_EQ(QFromDateTime(p.Stations[4].Prices[ftE5].Stamp),
              QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime());
}

// Numbers and texts with a zone are converted to local time, while a text without a zone is taken
// as local already. The offset row shows the steps: 10:30 at +02:00 is 08:30 UTC, which is 09:30
// in Berlin in winter.
TEST(FuelAnswer, TimeStampsAsNumbersAndTexts) {
    // The test entry point runs in Europe/Berlin: UTC+1 in winter.
    const QDateTime utc(QDate(2024, 1, 15), QTime(10, 30, 0), Qt::UTC);
    struct Row {
        const char* Name;
        const char* Stamp;
        QDateTime Expected; // local
    } const rows[] = {
        {"unix seconds", "1705314600", utc.toLocalTime()},
        {"unix milliseconds", "1705314600000", utc.toLocalTime()},
        {"seconds as text", "\"1705314600\"", utc.toLocalTime()},
        {"local text", "\"2024-01-15 10:30:00\"", QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0))},
        {"iso with Z", "\"2024-01-15T10:30:00Z\"", QDateTime(QDate(2024, 1, 15), QTime(11, 30, 0))},
        {"iso with offset", "\"2024-01-15T10:30:00+02:00\"", QDateTime(QDate(2024, 1, 15), QTime(9, 30, 0))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Stamp is inserted as raw JSON, so the quotes within a row decide whether the parser sees
        // a number or a string.
        const QByteArray json = QByteArray(R"([{"id":"a","e10":1.7,"updated":)") + row.Stamp + "}]";
        std::vector<TKXFuelStation> stations;
        TKXFuelStatus status;
        QString message;
        ASSERT_TRUE(ParseFuelAnswer(json, ftE10, stations, status, message));
        ASSERT_EQ(stations.size(), 1u);
        EXPECT_EQ(QFromDateTime(stations[0].Prices[ftE10].Stamp), row.Expected);
    }
    // A stamp of the type's own key replaces the station's; an unreadable one falls back to it.
    const TParsed typed = Parse(R"([{"id":"a","e10":1.7,"e5":1.8,"updated":"2024-01-15 10:30:00",
        "e10_updated":"2024-01-15 11:00:00","e5_change":"garbage"}])");
    EXPECT_EQ(QFromDateTime(typed.Stations[0].Prices[ftE10].Stamp).time(), QTime(11, 0));
    EXPECT_EQ(QFromDateTime(typed.Stations[0].Prices[ftE5].Stamp).time(), QTime(10, 30));
}

// The limit is inclusive: at exactly KFuelAnswerMaxNesting wrappings the inner station is still
// found. Beyond it the answer still counts as parsed but yields no station, so excessive depth
// isn't reported as an error.
TEST(FuelAnswer, DeeplyNestedStationArraysStopAtTheLimit) {
    // Zero levels is the bare array; each further level wraps the text so far in an array holding
    // one object with a "stations" member.
    auto nested = [](int levels) {
        QByteArray json = R"([{"id":"in"}])";
        for (int i = 0; i < levels; ++i)
            json = "[{\"stations\":" + json + "}]";
        return Parse(json.constData());
    };
    EXPECT_EQ(nested(KFuelAnswerMaxNesting).Ids(), QStringList{"in"});
    const TParsed deep = nested(200);
    EXPECT_TRUE(deep.Parsed);
    EXPECT_TRUE(deep.Stations.empty());
}

} // namespace
