#pragma once
// One HTTP transfer through libcurl: the one place that sets up a curl handle, shared by the sender of
// the maker's cloud store and the cloud HTTP layer. Internal to sync; curl never shows in a header.

#include <QByteArray>
#include <QString>
#include <atomic>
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

// Whether host names this machine: localhost, 127.0.0.0/8 or ::1 (brackets allowed).
bool IsLoopbackHost(const QString& host);

// Registers the transfer's error texts (called by RegisterSyncStoreTexts).
void RegisterCurlTransferTexts();

} // namespace kx
