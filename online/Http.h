#pragma once
// One HTTP request of the online services (fuel prices, complaints, map tiles) through libcurl.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <utility>
#include <vector>

namespace kx {

struct TKXWebRequest {
    QByteArray Method = "GET"; // "GET" or "POST"
    QString Url;
    std::vector<std::pair<QByteArray, QByteArray>> Headers; // name, value
    QByteArray Body;                                        // sent with POST
    int TimeoutMs = 8000;                                   // connection and whole-transfer time-out
    qint64 MaxBodyBytes = 32 << 20;                         // a longer answer fails the request
};

struct TKXWebResponse {
    int Status = 0; // 0 without an HTTP answer
    QByteArray Body;
};

// The user agent every request of the online services sends.
inline constexpr const char* KWebUserAgent = "Karvex (Velteric)";

// A service address the online clients may send to: HTTPS, or plain HTTP to the loopback interface
// only (the test fakes). Credentials and other users' data never travel in the clear.
bool IsAllowedServiceUrl(const QString& url);

// Sends the request on the calling thread and blocks until the answer or the time-out. The result is
// empty when an HTTP answer (of any status) arrived; otherwise it is the failure in the program's words
// and the active language, naming the host (CurlFailure: no connection, time-out, TLS; or a refused
// address, an answer over MaxBodyBytes), and response.Status stays 0. abort, when given and set, cancels the
// transfer. Never raises. Any thread.
QString SendWebRequest(const TKXWebRequest& request, TKXWebResponse& response,
                       const std::atomic<bool>* abort = nullptr);

} // namespace kx
