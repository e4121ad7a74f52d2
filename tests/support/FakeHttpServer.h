#pragma once
// A small HTTP server for tests of the network clients: plain HTTP on 127.0.0.1, a port the system
// picks, its own thread, one connection at a time. A handler given by the test answers each request;
// answers queued with Script come first. Every request is recorded for the test to read.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kx::test {

class TFakeHttpServer {
public:
    struct TRequest {
        QString Method;
        QString Path;                       // with the query, as sent
        std::map<QString, QString> Headers; // names lower-cased
        QByteArray Body;
        QString Header(const char* name) const;
    };
    struct TAnswer {
        int Status = 200;
        QByteArray Body;
        std::vector<std::pair<QByteArray, QByteArray>> Headers;
    };
    using THandler = std::function<TAnswer(const TRequest&)>;

    // handler: answers every request no scripted answer is left for; none answers 404.
    explicit TFakeHttpServer(THandler handler = {});
    ~TFakeHttpServer();
    TFakeHttpServer(const TFakeHttpServer&) = delete;
    TFakeHttpServer& operator=(const TFakeHttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    QString BaseUrl() const;
    int Port() const { return FPort; }
    // The answer to the next request, before the handler.
    void Script(TAnswer answer);
    void SetHandler(THandler handler);
    std::vector<TRequest> Requests() const;
    int RequestCount() const;
    void ClearRequests();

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
