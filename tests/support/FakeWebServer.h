#pragma once
// A small HTTP server for the fakes of the cloud drives, OAuth and the GPS portal: plain HTTP on
// 127.0.0.1, a port the system picks, one thread that answers one request per connection through a
// handler. It records every request; answers scripted by the test come before the handler's.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kx::test {

class TFakeWebServer {
public:
    struct TRequest {
        QString Method;
        QString Target; // path and query as sent
        std::vector<std::pair<QString, QString>> Headers;
        QByteArray Body;
        // The first header of that name, any case; empty when none.
        QString Header(const QString& name) const;
        QString Path() const;                     // the target up to "?"
        QString Query(const QString& name) const; // a decoded query value
    };
    struct TAnswer {
        TAnswer() = default;
        TAnswer(int status, QByteArray body = {}, std::vector<std::pair<QByteArray, QByteArray>> headers = {},
                int delayMs = 0)
            : Status(status), Body(std::move(body)), Headers(std::move(headers)), DelayMs(delayMs) {}
        int Status = 200;
        QByteArray Body;
        std::vector<std::pair<QByteArray, QByteArray>> Headers;
        int DelayMs = 0; // waits before answering (for time-out tests)
    };
    using THandler = std::function<TAnswer(const TRequest&)>;

    // Without a handler every request gets 404.
    explicit TFakeWebServer(THandler handler = nullptr);
    ~TFakeWebServer();
    TFakeWebServer(const TFakeWebServer&) = delete;
    TFakeWebServer& operator=(const TFakeWebServer&) = delete;

    // "http://127.0.0.1:<port>"
    QString BaseUrl() const;
    int Port() const { return FPort; }
    void SetHandler(THandler handler);
    // The next request gets this answer instead of the handler's.
    void Script(TAnswer answer);
    std::vector<TRequest> Requests() const;
    int RequestCount() const;
    void ClearRequests();

    // JSON answer helper.
    static TAnswer Json(int status, const QByteArray& json);

private:
    void Serve();
    void Handle(int socket);

    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    THandler FHandler;
    std::deque<TAnswer> FScript;
    std::vector<TRequest> FRequests;
    std::thread FThread;
};

} // namespace kx::test
