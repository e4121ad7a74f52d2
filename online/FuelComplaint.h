#pragma once
// KX.FuelComplaint: the report of wrong filling station data (open state, a price, name or address,
// position) to the complaint service, which passes it on to the Market Transparency Unit for Fuels:
// the kinds and their texts, validation, the form request, the answer, and the journal that keeps one
// day's reports from being sent twice.

#include "core/Dates.h"
#include "core/Money.h"
#include "online/FuelPrices.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace kx {

// Order is significant; the keys are the service's values of "type_of_complaint".
enum TKXComplaintKind {
    ckStatusOpen,
    ckStatusClosed,
    ckPriceE5,
    ckPriceE10,
    ckPriceDiesel,
    ckName,
    ckBrand,
    ckStreet,
    ckHouseNumber,
    ckPostcode,
    ckPlace,
    ckLocation
};
inline constexpr int KComplaintKindCount = 12;
enum TKXComplaintGroup { cgStatus, cgPrice, cgMaster, cgLocation };

struct TKXComplaint {
    QString StationId;
    QString StationVersion = QStringLiteral("1");
    TDateTime IssueTime = 0; // UTC
    TKXComplaintKind Kind = ckStatusOpen;
    Currency Price;          // the correct price of a price complaint
    double Lat = 0, Lng = 0; // the correct position of a location complaint
    QString Text;            // the correct value or a description

    // A complaint about the station of that kind, issued now (UTC, program clock).
    static TKXComplaint Create(const QString& stationId, TKXComplaintKind kind);
};

struct TKXComplaintResult {
    bool Ok = false;
    int HttpStatus = 0; // 0 without an HTTP answer
    QString Message;    // for the user
    int Id = 0;         // the service's report id; 0 when none
};

// One form POST: URL, URL-encoded body, time-out. Empty result when an HTTP answer of any status
// arrived, else the transport's message.
using TKXFormPost = std::function<QString(const QString& url, const QByteArray& body, int timeoutMs,
                                          int& status, QByteArray& response)>;

QString ComplaintKindKey(TKXComplaintKind kind);
// The trimmed key compared with each kind's key ignoring ASCII case; false and ckStatusOpen when none.
bool TryComplaintKindFromKey(const QString& key, TKXComplaintKind& kind);
QString ComplaintKindText(TKXComplaintKind kind);
QString ComplaintGroupText(TKXComplaintGroup group);
// The caption of the free-text field; empty for the kinds without one (prices, location).
QString ComplaintValueCaption(TKXComplaintKind kind);
TKXComplaintGroup ComplaintGroupOf(TKXComplaintKind kind);

// The first rule the complaint breaks sets the message; true when none.
bool ValidateComplaint(const TKXComplaint& complaint, QString& message);
// The form fields of the complaint, URL-form-encoded.
QByteArray ComplaintFormBody(const TKXComplaint& complaint);
// The complaint endpoint: the environment (KARVEX_FUEL_COMPLAINT_URL) for a run, else the setting
// fuel_complaint_url, else the service's default address.
QString ComplaintEndpoint(const TKXSettingGetter& setting);
// Validates and sends the complaint (post: none = DefaultFormPost; endpoint: empty = the default
// address). Blocks; every failure is a result with a user text. Any thread.
TKXComplaintResult SendComplaint(const TKXComplaint& complaint, const TKXFormPost& post = {},
                                 const QString& endpoint = QString());
// The service's answer (or the transport's error text) as a result.
TKXComplaintResult ParseComplaintAnswer(int status, const QByteArray& response, const QString& error);
// libcurl, HTTPS only (plain HTTP to loopback only), user agent "Karvex (Velteric)".
QString DefaultFormPost(const QString& url, const QByteArray& body, int timeoutMs, int& status,
                        QByteArray& response);

// "abc-123|wrongPriceE10@2024-05-01"
QString ComplaintJournalKey(const QString& stationId, TKXComplaintKind kind, TDate date);
bool ComplaintAlreadySent(const QString& journal, const QString& stationId, TKXComplaintKind kind,
                          TDate date);
// The journal with only that day's items and the new key (once).
QString AddToComplaintJournal(const QString& journal, const QString& stationId, TKXComplaintKind kind,
                              TDate date);

void RegisterFuelComplaintTexts();

} // namespace kx
