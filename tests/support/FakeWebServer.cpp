/*
 * Runs a small HTTP server on a loopback port, with one thread that takes connections one after
 * another. Serve accepts a client, Handle reads its single request, records it, chooses an answer
 * and sends it, and the connection is then closed. A scripted answer goes before the handler, and
 * with neither the reply is 404. FLock guards the handler, the script and the record, which the
 * test's thread may use at the same time.
 */
#include "tests/support/FakeWebServer.h"

#include <QUrlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::test {

namespace {

const char* ReasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    // Other codes the fakes send, such as 400 and 403, get this filler; clients go by the number.
    default:
        return "Status";
    }
}

// Reads one request: head up to the blank line, then Content-Length bytes of body.
bool ReadRequest(int socket, QByteArray& head, QByteArray& body) {
    QByteArray data;
    std::vector<char> buffer(1 << 16);
    qsizetype headEnd = -1;
    qsizetype length = 0;
    for (;;) {
        if (headEnd < 0) {
            // Searches from the start again after each read, because the blank line may arrive
            // split over two reads.
            headEnd = data.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                head = data.left(headEnd);
                // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes. Without
                // the header the length stays 0 and the request ends with its head.
                for (const QByteArray& line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                data.reserve(headEnd + 4 + length);
            }
        }
        // Tested before reading on, as a client that has sent everything now waits for the answer
        // and recv would block. A head of 100 bytes and a body of 20 are complete at 124, with 4
        // for the blank line.
        if (headEnd >= 0 && data.size() >= headEnd + 4 + length) {
            body = data.mid(headEnd + 4, length);
            return true;
        }
        const ssize_t got = recv(socket, buffer.data(), buffer.size(), 0);
        // The client closed early or the read failed; Handle then drops the connection without
        // recording a request.
        if (got <= 0)
            return false;
        data.append(buffer.data(), got);
    }
}

} // namespace

// If a header is repeated, the first one counts.
QString TFakeWebServer::TRequest::Header(const QString& name) const {
    for (const auto& [key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString TFakeWebServer::TRequest::Path() const {
    const qsizetype question = Target.indexOf(QLatin1Char('?'));
    return question < 0 ? Target : Target.left(question);
}

QString TFakeWebServer::TRequest::Query(const QString& name) const {
    const qsizetype question = Target.indexOf(QLatin1Char('?'));
    if (question < 0)
        return {};
    return QUrlQuery(Target.mid(question + 1)).queryItemValue(name, QUrl::FullyDecoded);
}

TFakeWebServer::TFakeWebServer(THandler handler) : FHandler(std::move(handler)) {
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so servers can run side by side; getsockname below
    // reads which it was.
    address.sin_port = 0;
    bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(FListener, 16);
    socklen_t size = sizeof address;
    getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size);
    FPort = ntohs(address.sin_port);
    // Started last, since the thread uses the listening socket. Clients can connect as soon as the
    // constructor returns, even before the thread polls, because the socket is already listening.
    FThread = std::thread([this] { Serve(); });
}

TFakeWebServer::~TFakeWebServer() {
    // Serve sees the flag after at most one 50 ms poll when idle, or after the current request
    // including its delay. The socket is closed after the join because the thread still polls it
    // until then.
    FStop = true;
    FThread.join();
    close(FListener);
}

QString TFakeWebServer::BaseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

// Takes effect with the next request; one already being answered keeps the handler it copied.
void TFakeWebServer::SetHandler(THandler handler) {
    std::lock_guard guard(FLock);
    FHandler = std::move(handler);
}

void TFakeWebServer::Script(TAnswer answer) {
    std::lock_guard guard(FLock);
    FScript.push_back(std::move(answer));
}

std::vector<TFakeWebServer::TRequest> TFakeWebServer::Requests() const {
    std::lock_guard guard(FLock);
    return FRequests;
}

int TFakeWebServer::RequestCount() const {
    std::lock_guard guard(FLock);
    return static_cast<int>(FRequests.size());
}

void TFakeWebServer::ClearRequests() {
    std::lock_guard guard(FLock);
    FRequests.clear();
}

TFakeWebServer::TAnswer TFakeWebServer::Json(int status, const QByteArray& json) {
    return {status, json, {{"Content-Type", "application/json"}}, 0};
}

void TFakeWebServer::Serve() {
    while (!FStop) {
        pollfd waiting{FListener, POLLIN, 0};
        // The timeout brings the loop back to check FStop even if no client comes.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Handled on this same thread, so handler calls never overlap and a delayed answer holds
        // up the clients behind it.
        Handle(client);
        close(client);
    }
}

void TFakeWebServer::Handle(int socket) {
    QByteArray head, body;
    if (!ReadRequest(socket, head, body))
        return;
    TRequest request;
    const QList<QByteArray> lines = head.split('\n');
    // From "GET /a?b=1 HTTP/1.1" come the method "GET" and the target "/a?b=1". value() gives an
    // empty string if a part is missing.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = QString::fromLatin1(first.value(0));
    request.Target = QString::fromLatin1(first.value(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.Headers.emplace_back(QString::fromLatin1(lines[i].left(colon).trimmed()),
                                         QString::fromUtf8(lines[i].mid(colon + 1).trimmed()));
    }
    request.Body = std::move(body);

    TAnswer answer;
    THandler handler;
    bool scripted = false;
    {
        std::lock_guard guard(FLock);
        // Recorded before the answer is sent, so a client that has its reply can rely on finding
        // the request in Requests().
        FRequests.push_back(request);
        if (!FScript.empty()) {
            answer = std::move(FScript.front());
            FScript.pop_front();
            scripted = true;
        }
        // Copied so that the handler runs without FLock and may itself call Script, Requests or
        // SetHandler.
        handler = FHandler;
    }
    if (!scripted)
        answer = handler ? handler(request) : TAnswer{404, {}, {}, 0};
    if (answer.DelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(answer.DelayMs));
    QByteArray reply =
        "HTTP/1.1 " + QByteArray::number(answer.Status) + " " + ReasonOf(answer.Status) + "\r\n";
    for (const auto& [name, value] : answer.Headers)
        reply += name + ": " + value + "\r\n";
    // The length and the close are added here, so an answer's own headers should not contain them.
    reply += "Content-Length: " + QByteArray::number(answer.Body.size()) + "\r\nConnection: close\r\n\r\n";
    reply += answer.Body;
    qsizetype sent = 0;
    while (sent < reply.size()) {
        // send may take just part of the reply, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone away into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t n =
            send(socket, reply.constData() + sent, static_cast<size_t>(reply.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
}

} // namespace kx::test
