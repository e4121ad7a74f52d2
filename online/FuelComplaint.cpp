/*
 * Checks a user's report about wrong station data, sends it as a web form and keeps a text journal
 * of reports already sent that day. A report starts with TKXComplaint::Create and is completed by
 * the caller; SendComplaint then validates it, encodes it with ComplaintFormBody, posts it and
 * lets ParseComplaintAnswer turn the reply into a result with a message for the user. The table
 * KKinds ties each kind to its key, texts and group, and the group decides which fields are
 * checked and sent. SendComplaint doesn't touch the journal: asking ComplaintAlreadySent before
 * and storing the text from AddToComplaintJournal after is up to the caller.
 */
#include "online/FuelComplaint.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "online/FuelLive.h"
#include "online/Http.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace kx {

namespace {

constexpr int KTimeoutMs = 15000;
// Counted in QString units (UTF-16), not in the bytes sent.
constexpr int KMaxTextLength = 1024;
// Used when neither the environment nor the settings name an address.
constexpr const char* KDefaultEndpoint = "https://meldung.zapfolux.de/complaint/api.php";

// One kind of report: the key sent to the service and used in the journal, the German text that Tr
// translates, the group and the caption of the text field. An empty caption means the kind has
// none.
struct TKindRow {
    const char* Key;
    const char* Text;
    TKXComplaintGroup Group;
    const char* Caption;
};
// Indexed by TKXComplaintKind, so the rows must follow the order of the enumeration. Changing a
// key changes what is sent and makes journal entries under the old key unrecognisable.
const TKindRow KKinds[KComplaintKindCount] = {
    {"wrongStatusOpen", "Falsch als geöffnet angezeigt", cgStatus, "Beschreibung (optional)"},
    {"wrongStatusClosed", "Falsch als geschlossen angezeigt", cgStatus, "Beschreibung (optional)"},
    {"wrongPriceE5", "Falscher Preis Super E5", cgPrice, ""},
    {"wrongPriceE10", "Falscher Preis Super E10", cgPrice, ""},
    {"wrongPriceDiesel", "Falscher Preis Diesel", cgPrice, ""},
    {"wrongPetrolStationName", "Falscher Tankstellenname", cgMaster, "Richtiger Name"},
    {"wrongPetrolStationBrand", "Falsche Marke", cgMaster, "Richtige Marke"},
    {"wrongPetrolStationStreet", "Falsche Straße", cgMaster, "Richtige Straße"},
    {"wrongPetrolStationHouseNumber", "Falsche Hausnummer", cgMaster, "Richtige Hausnummer"},
    {"wrongPetrolStationPostcode", "Falsche Postleitzahl", cgMaster, "Richtige Postleitzahl"},
    {"wrongPetrolStationPlace", "Falscher Ort", cgMaster, "Richtiger Ort"},
    {"wrongPetrolStationLocation", "Falscher Standort auf der Karte", cgLocation, ""},
};

// UTF-8, then letters, digits and "-._*" kept, a blank as "+", every other byte as %XX.
QByteArray FormEncode(const QString& value) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char ch : value.toUtf8()) {
        // char may be signed; without the cast, bytes above 127 could be negative and index
        // outside the hex table.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '*') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            // High half first, then low half: "ü" is the bytes C3 BC in UTF-8 and becomes
            // "%C3%BC".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The "Z" is fixed text and nothing is converted here, so the value must already be in UTC, as
// Create stores it.
QString IssueTimeText(TDateTime utc) {
    return QFromDateTime(utc).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// An empty journal gives one empty item, not none. It does no harm, because it matches neither a
// key nor a date suffix.
QStringList JournalItems(const QString& journal) {
    return journal.split(QLatin1Char(';'));
}

} // namespace

// Only station, kind and time are set; price, text or position come from the caller, depending on
// the group.
TKXComplaint TKXComplaint::Create(const QString& stationId, TKXComplaintKind kind) {
    TKXComplaint c;
    c.StationId = stationId;
    c.Kind = kind;
    const QDateTime utc = TKXClock::NowUtc();
    // Date plus the elapsed part of the day, in UTC: 06:00 is 21600000 / 86400000 = 0.25.
    c.IssueTime = FromQDate(utc.date()) + utc.time().msecsSinceStartOfDay() / 86400000.0;
    return c;
}

// kind must be a valid row number; the table is read without a range check, as in the other
// lookups by kind below.
QString ComplaintKindKey(TKXComplaintKind kind) {
    return QString::fromLatin1(KKinds[kind].Key);
}

// Ignores surrounding blanks and ASCII case. An unknown key returns false but still sets kind to
// ckStatusOpen, so callers must test the result to tell it from a real match.
bool TryComplaintKindFromKey(const QString& key, TKXComplaintKind& kind) {
    const QString k = key.trimmed();
    for (int i = 0; i < KComplaintKindCount; ++i)
        if (SameAscii(k, QString::fromLatin1(KKinds[i].Key))) {
            kind = static_cast<TKXComplaintKind>(i);
            return true;
        }
    kind = ckStatusOpen;
    return false;
}

// The table holds the German source text; the translation is looked up at each call.
QString ComplaintKindText(TKXComplaintKind kind) {
    return Tr(KKinds[kind].Text);
}

// The switch has no default branch, which lets compilers warn about a group without a text. A
// value outside the enumeration gives an empty text.
QString ComplaintGroupText(TKXComplaintGroup group) {
    switch (group) {
    case cgStatus:
        return Tr("Öffnungsstatus");
    case cgPrice:
        return Tr("Preise");
    case cgMaster:
        return Tr("Name und Adresse");
    case cgLocation:
        return Tr("Standort");
    }
    return QString();
}

// An empty caption is returned as such without asking Tr, so callers can tell that the kind has no
// text field.
QString ComplaintValueCaption(TKXComplaintKind kind) {
    const char* caption = KKinds[kind].Caption;
    return caption[0] == 0 ? QString() : Tr(caption);
}

TKXComplaintGroup ComplaintGroupOf(TKXComplaintKind kind) {
    return KKinds[kind].Group;
}

// Reports only the first problem found, in the order of the checks; an empty message means the
// report may be sent.
bool ValidateComplaint(const TKXComplaint& c, QString& message) {
    message.clear();
    // Station and time are needed for every kind. Ids starting with "demo_" belong to sample data
    // and must not reach the service.
    if (c.StationId.trimmed().isEmpty())
        message = Tr("Tankstelle fehlt.");
    else if (StartsWithAscii(c.StationId, u"demo_"))
        message = Tr("Beispieldaten können nicht gemeldet werden.");
    else if (!(c.IssueTime > 0))
        message = Tr("Zeitpunkt fehlt.");
    else {
        switch (ComplaintGroupOf(c.Kind)) {
        case cgPrice:
            // Both bounds are themselves allowed. A price left at zero is below the lower one and
            // is refused.
            if (c.Price < Currency::FromRaw(5000) || c.Price > Currency::FromRaw(99990))
                message = Tr("Bitte den richtigen Literpreis eingeben, z. B. 1,799.");
            break;
        case cgMaster:
            // These kinds report a corrected value, and the text is that value, so blanks alone
            // are not enough.
            if (c.Text.trimmed().isEmpty())
                message = Tr("Bitte den richtigen Wert eintragen.");
            break;
        case cgLocation:
            // The finite tests are needed because NaN passes the range comparisons. Latitude and
            // longitude both 0 count as not chosen, while 0 in just one of them is accepted.
            if (!std::isfinite(c.Lat) || !std::isfinite(c.Lng) || std::fabs(c.Lat) > 90 ||
                std::fabs(c.Lng) > 180 || (c.Lat == 0 && c.Lng == 0))
                message = Tr("Bitte den richtigen Standort angeben (auf der Karte wählen oder "
                             "Breiten-/Längengrad).");
            break;
        // The kind says it all here; the description is optional.
        case cgStatus:
            break;
        }
    }
    // Applies to all groups, but only when nothing else was wrong. The text is measured with its
    // outer blanks, although it is sent without them.
    if (message.isEmpty() && c.Text.size() > KMaxTextLength)
        message = Tr("Der Text darf höchstens %1 Zeichen lang sein.").arg(KMaxTextLength);
    return message.isEmpty();
}

// Expects a report that has passed ValidateComplaint; nothing is checked again here.
QByteArray ComplaintFormBody(const TKXComplaint& c) {
    QList<QByteArray> fields;
    // Only the value is encoded. The names consist of letters and underscores, which need no
    // encoding.
    auto add = [&fields](const char* name, const QString& value) {
        fields << QByteArray(name) + '=' + FormEncode(value);
    };
    const QString version = c.StationVersion.trimmed();
    add("petrol_station_id", c.StationId.trimmed());
    // A report without a station version is sent as version 1.
    add("petrol_station_version", version.isEmpty() ? QStringLiteral("1") : version);
    add("complaint_issue_time", IssueTimeText(c.IssueTime));
    add("type_of_complaint", ComplaintKindKey(c.Kind));
    const TKXComplaintGroup group = ComplaintGroupOf(c.Kind);
    // Rounded as Currency before it becomes a double, so that binary fractions can't affect the
    // last digit.
    if (group == cgPrice)
        add("content_of_price_complaint", FormatDecimals(3, RoundCurrency(c.Price, 3).ToDouble()));
    if (group == cgLocation) {
        add("location_latitude", FormatDecimals(7, c.Lat));
        add("location_longitude", FormatDecimals(7, c.Lng));
    }
    // Sent for any group, so a price or location report may carry a text too; a blank one is left
    // out altogether.
    if (!c.Text.trimmed().isEmpty())
        add("content_of_complaint", c.Text.trimmed());
    return fields.join('&');
}

// The environment variable wins over the setting, and the setting over the built-in address. A
// value of blanks counts as not set in both.
QString ComplaintEndpoint(const TKXSettingGetter& setting) {
    const QByteArray env = qgetenv("KARVEX_FUEL_COMPLAINT_URL").trimmed();
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    // The getter may be empty, as in the call from SendComplaint, and is tested before use.
    const QString set =
        setting ? setting(QStringLiteral("fuel_complaint_url"), QString()).trimmed() : QString();
    return set.isEmpty() ? QString::fromLatin1(KDefaultEndpoint) : set;
}

// Failures come back as a result with a message. An invalid report returns early with its
// validation text and no request is made.
TKXComplaintResult SendComplaint(const TKXComplaint& complaint, const TKXFormPost& post,
                                 const QString& endpoint) {
    TKXComplaintResult result;
    if (!ValidateComplaint(complaint, result.Message))
        return result;
    // Without an endpoint from the caller, only the environment and the built-in address are
    // considered: no setting can be read here, so callers who want it pass ComplaintEndpoint's
    // result.
    const QString url = endpoint.trimmed().isEmpty() ? ComplaintEndpoint({}) : endpoint.trimmed();
    int status = 0;
    QByteArray response;
    QString error;
    try {
        // An empty post means DefaultFormPost; passing another one replaces the network.
        error = (post ? post : TKXFormPost(DefaultFormPost))(url, ComplaintFormBody(complaint), KTimeoutMs,
                                                             status, response);
    } catch (const std::exception& e) {
        // An exception from post is turned into error text, so it ends in the same connection
        // message as a failed request.
        error = QString::fromUtf8(e.what());
    } catch (...) {
        // The text must not be empty, since ParseComplaintAnswer takes an empty error for a
        // completed request.
        error = QStringLiteral("?");
    }
    return ParseComplaintAnswer(status, response, error);
}

// Turns the outcome of a post into a result. A non-empty error means the request failed, and then
// the response is not looked at.
TKXComplaintResult ParseComplaintAnswer(int status, const QByteArray& response, const QString& error) {
    TKXComplaintResult result;
    result.HttpStatus = status;
    if (!error.isEmpty()) {
        result.Message = Tr("Keine Verbindung – bitte Internetverbindung prüfen.") + QStringLiteral(" (") +
                         error + QLatin1Char(')');
        return result;
    }
    // A reply that is not a JSON object, such as an HTML error page, skips the block and ends in
    // the general message with the HTTP status.
    const QJsonDocument doc = QJsonDocument::fromJson(response);
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        const QJsonValue success = o.value(QStringLiteral("success"));
        // Both must agree: a JSON true under "success" and a 2xx status. The text "true" or the
        // number 1 is not accepted.
        result.Ok = success.isBool() && success.toBool() && status >= 200 && status <= 299;
        const QJsonValue message = o.value(QStringLiteral("message"));
        if (!message.isUndefined() && !message.isNull())
            result.Message = message.isString() ? message.toString() : QString();
        const QJsonValue id = o.value(QStringLiteral("id"));
        // The bound keeps the cast within int; a larger number leaves Id unchanged. A text that is
        // no number gives 0.
        if (id.isDouble() && std::fabs(id.toDouble()) < 2147483647.0)
            result.Id = static_cast<int>(id.toDouble());
        else if (id.isString())
            result.Id = id.toString().trimmed().toInt();
    }
    // On success the service's own message is replaced by the thanks. On refusal it is kept behind
    // an introduction, and without one the HTTP status is shown instead.
    if (result.Ok)
        result.Message = Tr("Danke! Deine Meldung ist eingegangen und wird an die Markttransparenzstelle "
                            "weitergegeben.");
    else if (!result.Message.isEmpty())
        result.Message = Tr("Die Meldung wurde nicht angenommen:") + QLatin1Char(' ') + result.Message;
    else
        result.Message = Tr("Die Meldung konnte nicht gesendet werden (HTTP %1).").arg(status);
    return result;
}

// The real transport behind SendComplaint. Returns the error text, empty on success; status and
// response are filled in either case.
QString DefaultFormPost(const QString& url, const QByteArray& body, int timeoutMs, int& status,
                        QByteArray& response) {
    TKXWebRequest request;
    request.Method = "POST";
    request.Url = url;
    request.Body = body;
    request.TimeoutMs = timeoutMs;
    // The content type must fit what ComplaintFormBody produces: form fields with their values
    // encoded from UTF-8.
    request.Headers = {{"Accept", "application/json"},
                       {"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
    TKXWebResponse answer;
    // Runs under the abort object of FuelRequestsAbort rather than one of its own, so an abort
    // raised there reaches this post as well.
    const QString error = SendWebRequest(request, answer, &FuelRequestsAbort());
    status = answer.Status;
    response = answer.Body;
    return error;
}

// Gives, for example, "abc|wrongPriceE5@2024-05-01". The date stands last so that
// AddToComplaintJournal can pick out a day by the end of an item.
QString ComplaintJournalKey(const QString& stationId, TKXComplaintKind kind, TDate date) {
    return AsciiLower(stationId.trimmed()) + QLatin1Char('|') + ComplaintKindKey(kind) + QLatin1Char('@') +
           DateToIso(date);
}

// The date is part of the key, so the same report about the same station counts as new on another
// day.
bool ComplaintAlreadySent(const QString& journal, const QString& stationId, TKXComplaintKind kind,
                          TDate date) {
    const QString key = ComplaintJournalKey(stationId, kind, date);
    for (const QString& item : JournalItems(journal))
        if (SameAscii(item.trimmed(), key))
            return true;
    return false;
}

// Returns the new journal text; storing it is up to the caller. Items of other dates are dropped,
// which keeps the journal from growing: adding a report for 2024-05-02 to
// "a|wrongPriceE5@2024-05-01;b|wrongPriceE10@2024-05-02" keeps only the second item and appends
// the new one.
QString AddToComplaintJournal(const QString& journal, const QString& stationId, TKXComplaintKind kind,
                              TDate date) {
    const QString suffix = QLatin1Char('@') + DateToIso(date);
    const QString key = ComplaintJournalKey(stationId, kind, date);
    QStringList kept;
    bool present = false;
    for (const QString& item : JournalItems(journal)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.endsWith(suffix))
            continue;
        kept << trimmed;
        present = present || SameAscii(trimmed, key);
    }
    // A report already noted that day is not added twice.
    if (!present)
        kept << key;
    return kept.join(QLatin1Char(';'));
}

// Registers the English texts for the German ones used above. The list alternates German and
// English, so a missing entry would shift all later pairs. A German text must equal the one given
// to Tr character for character; a changed wording has to be changed here too.
void RegisterFuelComplaintTexts() {
    static const char* const pairs[] = {
        "Falsch als geöffnet angezeigt",
        "Wrongly shown as open",
        "Falsch als geschlossen angezeigt",
        "Wrongly shown as closed",
        "Falscher Preis Super E5",
        "Wrong price Super E5",
        "Falscher Preis Super E10",
        "Wrong price Super E10",
        "Falscher Preis Diesel",
        "Wrong price Diesel",
        "Falscher Tankstellenname",
        "Wrong station name",
        "Falsche Marke",
        "Wrong brand",
        "Falsche Straße",
        "Wrong street",
        "Falsche Hausnummer",
        "Wrong house number",
        "Falsche Postleitzahl",
        "Wrong postcode",
        "Falscher Ort",
        "Wrong town",
        "Falscher Standort auf der Karte",
        "Wrong position on the map",
        "Öffnungsstatus",
        "Opening status",
        "Name und Adresse",
        "Name and address",
        "Standort",
        "Location",
        "Beschreibung (optional)",
        "Description (optional)",
        "Richtiger Name",
        "Correct name",
        "Richtige Marke",
        "Correct brand",
        "Richtige Straße",
        "Correct street",
        "Richtige Hausnummer",
        "Correct house number",
        "Richtige Postleitzahl",
        "Correct postcode",
        "Richtiger Ort",
        "Correct town",
        "Tankstelle fehlt.",
        "Filling station missing.",
        "Beispieldaten können nicht gemeldet werden.",
        "Sample data cannot be reported.",
        "Zeitpunkt fehlt.",
        "Time missing.",
        "Bitte den richtigen Literpreis eingeben, z. B. 1,799.",
        "Please enter the correct price per liter, e.g. 1.799.",
        "Bitte den richtigen Wert eintragen.",
        "Please enter the correct value.",
        "Bitte den richtigen Standort angeben (auf der Karte wählen oder Breiten-/Längengrad).",
        "Please enter the correct location (choose on the map or enter latitude/longitude).",
        "Der Text darf höchstens %1 Zeichen lang sein.",
        "The text may be at most %1 characters long.",
        "Keine Verbindung – bitte Internetverbindung prüfen.",
        "No connection – please check your internet connection.",
        "Danke! Deine Meldung ist eingegangen und wird an die Markttransparenzstelle weitergegeben.",
        "Thank you! Your report has been received and will be passed on to the Market Transparency Unit.",
        "Die Meldung wurde nicht angenommen:",
        "The report was not accepted:",
        "Die Meldung konnte nicht gesendet werden (HTTP %1).",
        "The report could not be sent (HTTP %1).",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
