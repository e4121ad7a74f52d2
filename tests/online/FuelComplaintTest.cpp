/*
 * Checks the way of a fuel price complaint from its creation to the remembered journal entry:
 * validation, form encoding, the mapping of kinds to keys and texts, sending, and the detection of
 * repeats. Complaint builds the input at a fixed time, which makes the encoded body predictable.
 * Sending runs against a local fake server whose scripted answers and recorded requests are
 * compared with what SendComplaint returns and ComplaintFormBody produces. The journal tests work
 * on plain strings and need no server.
 */
#include "online/FuelComplaint.h"

#include "core/Clock.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// Given in UTC because the form body states the issue time in UTC with a trailing Z: 08:15 here
// appears there as 08:15:00Z.
const QDateTime KNow(QDate(2024, 5, 1), QTime(8, 15, 0), Qt::UTC);

// The fixed clock has to exist before Create runs, since the issue time is taken there. Price,
// text and position are left for the caller to set.
TKXComplaint Complaint(const char* station, TKXComplaintKind kind) {
    TFixedClock clock(KNow);
    return TKXComplaint::Create(QString::fromLatin1(station), kind);
}

// The first broken rule supplies the message. The price sample has no valid price yet, so the rows
// without station or time also show that those two rules come before the price rule.
TEST(FuelComplaint, ValidationOrderAndMessages) {
    const QString priceText = QStringLiteral("Bitte den richtigen Literpreis eingeben, z. B. 1,799.");
    const QString locationText = QStringLiteral(
        "Bitte den richtigen Standort angeben (auf der Karte wählen oder Breiten-/Längengrad).");
    const QString lengthText = QStringLiteral("Der Text darf höchstens 1024 Zeichen lang sein.");
    struct Row {
        const char* Name;
        TKXComplaint C;
        // Empty means that the complaint is valid; the loop derives the expected return value from
        // it.
        QString Message;
    };
    // Takes the complaint by value and returns the changed copy, so the shared samples stay as
    // they are for the following rows.
    auto with = [](TKXComplaint c, auto change) {
        change(c);
        return c;
    };
    const TKXComplaint price = Complaint("abc", ckPriceE10);
    const TKXComplaint location = Complaint("abc", ckLocation);
    // Raw prices carry four decimals, so 4990 is 0.499 and 5000 is 0.500; valid prices run from
    // 0.500 to 9.999. A position of 0, 0 counts as not entered. A status complaint needs no text,
    // but a wrong name needs the right one. The text limit of 1024 characters is inclusive.
    const Row rows[] = {
        {"no station", with(price, [](auto& c) { c.StationId = QStringLiteral("  "); }), "Tankstelle fehlt."},
        {"sample station", Complaint("DEMO_1_2_0", ckStatusOpen),
         "Beispieldaten können nicht gemeldet werden."},
        {"no time", with(price, [](auto& c) { c.IssueTime = 0; }), "Zeitpunkt fehlt."},
        {"price 0.499", with(price, [](auto& c) { c.Price = Currency::FromRaw(4990); }), priceText},
        {"price 0.500", with(price, [](auto& c) { c.Price = Currency::FromRaw(5000); }), ""},
        {"price 9.999", with(price, [](auto& c) { c.Price = Currency::FromRaw(99990); }), ""},
        {"price 10.000", with(price, [](auto& c) { c.Price = Currency::FromRaw(100000); }), priceText},
        {"status without text", Complaint("abc", ckStatusOpen), ""},
        {"name without text", Complaint("abc", ckName), "Bitte den richtigen Wert eintragen."},
        {"location 0, 0", location, locationText},
        {"latitude -91", with(location, [](auto& c) { c.Lat = -91, c.Lng = 8; }), locationText},
        {"location ok", with(location, [](auto& c) { c.Lat = 50, c.Lng = 8; }), ""},
        {"text 1024", with(Complaint("abc", ckStatusOpen), [](auto& c) { c.Text = QString(1024, u'x'); }),
         ""},
        {"text 1025", with(Complaint("abc", ckStatusOpen), [](auto& c) { c.Text = QString(1025, u'x'); }),
         lengthText},
        {"an earlier rule wins over the length", with(price, [](auto& c) { c.Text = QString(2000, u'x'); }),
         priceText},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Starts with a leftover text to prove that a valid complaint clears the message and
        // doesn't just leave it alone.
        QString message = QStringLiteral("stale");
        EXPECT_EQ(ValidateComplaint(row.C, message), row.Message.isEmpty());
        EXPECT_EQ(message, row.Message);
    }
}

TEST(FuelComplaint, FormBodyEncoding) {
    TKXComplaint price = Complaint("abc-123", ckPriceDiesel);
    price.Price = CurrencyFromDouble(3, 1.799);
    // Covers the cases of form encoding: outer blanks are trimmed, inner ones become "+", a real
    // plus becomes %2B, "*" stays, "~" becomes %7E and the ß is sent as its two UTF-8 bytes.
    price.Text = QStringLiteral(" Auto & Co 1+1 *~ß ");
    EXPECT_EQ(
        ComplaintFormBody(price),
        "petrol_station_id=abc-123&petrol_station_version=1&complaint_issue_time=2024-05-01T08%3A15%3A00Z"
        "&type_of_complaint=wrongPriceDiesel&content_of_price_complaint=1.799"
        "&content_of_complaint=Auto+%26+Co+1%2B1+*%7E%C3%9F");
    TKXComplaint location = Complaint("x", ckLocation);
    location.Lat = 52.5;
    location.Lng = -13.25;
    // Even without a station version the body carries version 1.
    location.StationVersion = QString();
    // Coordinates are written with a decimal point and seven decimals. The location complaint has
    // no text, so the text field is left out altogether.
    EXPECT_EQ(ComplaintFormBody(location),
              "petrol_station_id=x&petrol_station_version=1&complaint_issue_time=2024-05-01T08%3A15%3A00Z"
              "&type_of_complaint=wrongPetrolStationLocation&location_latitude=52.5000000"
              "&location_longitude=-13.2500000");
}

TEST(FuelComplaint, KindsKeysAndGroups) {
    // Starts with a kind that neither lookup yields, so that each result must have been written by
    // the call.
    TKXComplaintKind kind = ckName;
    EXPECT_TRUE(TryComplaintKindFromKey(QStringLiteral(" WRONGPRICEE10 "), kind));
    EXPECT_EQ(kind, ckPriceE10);
    EXPECT_FALSE(TryComplaintKindFromKey(QStringLiteral("wrong"), kind));
    // A failed lookup doesn't keep the earlier ckPriceE10: it resets the kind to ckStatusOpen, so
    // callers must look at the return value.
    EXPECT_EQ(kind, ckStatusOpen);
    EXPECT_EQ(ComplaintGroupOf(ckHouseNumber), cgMaster);
    // Price kinds have no caption for a corrected text value.
    EXPECT_EQ(ComplaintValueCaption(ckPriceE5), "");
    EXPECT_EQ(ComplaintValueCaption(ckPlace), "Richtiger Ort");
    EXPECT_EQ(ComplaintKindText(ckLocation), "Falscher Standort auf der Karte");
}

TEST(FuelComplaint, SendingAndAnswers) {
    TFakeHttpServer server;
    const QString endpoint = server.BaseUrl() + QStringLiteral("/complaint/api.php");
    // Success needs both a success status and a JSON true: the string "true" fails despite status
    // 200, and a JSON true fails with status 500. The service's own message is shown if there is
    // one, otherwise the HTTP status. The id stays 0 on failure.
    struct Row {
        const char* Name;
        int Status;
        const char* Body;
        bool Ok;
        int Id;
        const char* Message;
    } const rows[] = {
        {"accepted", 201, R"({"success":true,"id":17})", true, 17,
         "Danke! Deine Meldung ist eingegangen und wird an die Markttransparenzstelle weitergegeben."},
        {"success as a string", 200, R"({"success":"true"})", false, 0,
         "Die Meldung konnte nicht gesendet werden (HTTP 200)."},
        {"refused with a message", 422, R"({"success":false,"message":"Preis unplausibel"})", false, 0,
         "Die Meldung wurde nicht angenommen: Preis unplausibel"},
        {"success but status 500", 500, R"({"success":true})", false, 0,
         "Die Meldung konnte nicht gesendet werden (HTTP 500)."},
        {"not json", 200, "<html>", false, 0, "Die Meldung konnte nicht gesendet werden (HTTP 200)."},
    };
    TKXComplaint c = Complaint("abc", ckName);
    c.Text = QStringLiteral("Aral Mitte");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // One answer is scripted for each send, so the recorded requests line up with the rows.
        server.Script({row.Status, row.Body, {}});
        const TKXComplaintResult r = SendComplaint(c, {}, endpoint);
        EXPECT_EQ(r.Ok, row.Ok);
        EXPECT_EQ(r.Id, row.Id);
        EXPECT_EQ(r.HttpStatus, row.Status);
        EXPECT_EQ(r.Message, QString::fromUtf8(row.Message));
    }
    const auto requests = server.Requests();
    // Must stop the test on a mismatch, because the next checks index into the list.
    ASSERT_EQ(requests.size(), std::size(rows));
    EXPECT_EQ(requests[0].Path, "/complaint/api.php");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Karvex (Velteric)");
    EXPECT_EQ(requests[0].Body, ComplaintFormBody(c));

    // Invalid input sends nothing; a missing service is "no connection".
    const TKXComplaintResult invalid = SendComplaint(Complaint("demo_1_2_3", ckStatusOpen), {}, endpoint);
    EXPECT_FALSE(invalid.Ok);
    EXPECT_EQ(invalid.Message, "Beispieldaten können nicht gemeldet werden.");
    // The count is still that of the rows, so the sample station was refused before any request
    // went out. Its lower-case id shows that the check ignores case.
    EXPECT_EQ(server.RequestCount(), static_cast<int>(std::size(rows)));
    // The function passed here takes the place of the real request. The text it returns is
    // reported as the connection error, and the HTTP status stays 0 because no answer arrived.
    const TKXComplaintResult offline = SendComplaint(c, [](auto&&...) { return QStringLiteral("timeout"); });
    EXPECT_EQ(offline.Message, "Keine Verbindung – bitte Internetverbindung prüfen. (timeout)");
    EXPECT_EQ(offline.HttpStatus, 0);
    EXPECT_FALSE(SendComplaint(c, {}, QStringLiteral("http://example.org/complaint/api.php")).Ok);
}

TEST(FuelComplaint, JournalKeepsOneDayAndSeesRepeats) {
    const TDate day = EncodeDate(2024, 5, 1);
    // Entries have the form station|kind@date and are separated by semicolons. The first one is
    // from the day before, the second from the day under test.
    const QString journal = QStringLiteral("x|wrongpricee5@2024-04-30;abc|wrongPriceE10@2024-05-01");
    // The station id is trimmed and put in lower case, so different spellings of one station give
    // the same key.
    EXPECT_EQ(ComplaintJournalKey(QStringLiteral(" ABC-123 "), ckPriceE10, day),
              "abc-123|wrongPriceE10@2024-05-01");
    // A repeat needs the same station, kind and day; the same station with another kind is a new
    // complaint.
    EXPECT_TRUE(ComplaintAlreadySent(journal, QStringLiteral("ABC"), ckPriceE10, day));
    EXPECT_FALSE(ComplaintAlreadySent(journal, QStringLiteral("ABC"), ckPriceE5, day));
    // Adding also drops the entry of 30 April, so the journal doesn't grow from day to day.
    EXPECT_EQ(AddToComplaintJournal(journal, QStringLiteral("def"), ckName, day),
              "abc|wrongPriceE10@2024-05-01;def|wrongPetrolStationName@2024-05-01");
    // An entry that is already there isn't added twice, but the older day is removed all the same.
    EXPECT_EQ(AddToComplaintJournal(journal, QStringLiteral("ABC"), ckPriceE10, day),
              "abc|wrongPriceE10@2024-05-01");
    // An empty journal yields the entry alone, with no separator in front.
    EXPECT_EQ(AddToComplaintJournal(QString(), QStringLiteral("a"), ckName, day),
              "a|wrongPetrolStationName@2024-05-01");
}

} // namespace
