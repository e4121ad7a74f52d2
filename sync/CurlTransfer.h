#pragma once
// One HTTP transfer through libcurl: the one place that sets up a curl handle, shared by the sender of
// the maker's cloud store and the cloud HTTP layer, and the one place that puts libcurl's failures into
// the program's words (the online services' sender uses it too). curl never shows in a header.

#include "sync/SyncStore.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <exception>
#include <utility>
#include <vector>

namespace kx {

struct TKXCurlCall {
    QByteArray Method; // upper case: GET, POST, PUT, PATCH, DELETE ...
    QByteArray Url;
    std::vector<QByteArray> HeaderLines; // "Name: value"
    QByteArray Body;
    bool SendBody = false; // also an empty body (POST with Content-Length 0)
    long ConnectTimeoutMs = 15000;
    long TimeoutMs = 60000;
    // An answer body above this many bytes ends the transfer with EKXSyncNetwork.
    qint64 MaxAnswerBytes = 0;
    const std::atomic<bool>* Abort = nullptr; // set from another thread: EKXSyncCancelled
};

struct TKXCurlAnswer {
    int Status = 0;
    std::vector<std::pair<QString, QString>> Headers; // of the final answer, in arrival order
    QByteArray Body;
};

// Performs the transfer with TLS verification on. Raises EKXHttpTransport (sync/SyncStore.h) when no
// answer could be had, EKXSyncCancelled when the abort flag was set, and EKXSyncNetwork "Ungültige
// Antwort: mehr als %1 Bytes" when the answer exceeds its cap. Any thread.
TKXCurlAnswer CurlPerform(const TKXCurlCall& call);

// A transfer that got no answer, in the program's words by libcurl's result code: host not found, no
// connection, no answer in time, certificate or TLS refused, connection broken, invalid address, out of
// memory, cancelled, and any other code with its number. The text names the host of url (never its path or
// query, which may hold a token); libraryText, the library's own English text, stays the last value, the
// detail, which the text does not show. Any thread.
EKXHttpTransport CurlFailure(int curlCode, const QString& url, const QString& libraryText);

// The message of a failure that becomes a value of another error's text ("Keine Verbindung zum
// Speicher (%1)."): an own error (a CurlFailure) in the active language, a foreign one's own text. The
// layers that wrap a transfer's failure fill their text with it, so its words show in the user's language.
QString CauseMessageOf(const std::exception& error);

// Whether host names this machine: localhost, 127.0.0.0/8 or ::1 (brackets allowed).
bool IsLoopbackHost(const QString& host);

// Registers the transfer's error texts (called by RegisterSyncStoreTexts).
void RegisterCurlTransferTexts();

} // namespace kx
