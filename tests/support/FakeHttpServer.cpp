/*
 * Runs a listening socket and a thread that takes a client, parses its request, records it, picks
 * an answer and writes it back. Test threads use the same object meanwhile, so the script queue,
 * the handler and the recorded requests are touched only under FLock. A connection carries a
 * single request and is closed after the reply.
 */
#include "tests/support/FakeHttpServer.h"
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::test {

namespace {

// Reads one request: head up to the blank line, then Content-Length bytes of body.
bool ReadRequest(int socket, QByteArray& head, QByteArray& body) {
    QByteArray data;
    char buffer[65536];
    qsizetype headEnd = -1;
    qsizetype length = 0;
    for (;;) {
        if (headEnd < 0) {
            headEnd = data.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                head = data.left(headEnd);
                // Splitting at '\n' leaves a '\r' on the lines, which trimmed() removes; 15 is the
                // length of "content-length:". Without that header the length stays 0 and the body
                // is empty.
                for (const QByteArray& line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
            }
        }
        // TCP may deliver the request in any pieces, so reading goes on until all of it is there:
        // with headEnd 40 and length 5, the body starts at 44 and 49 bytes are needed.
        if (headEnd >= 0 && data.size() >= headEnd + 4 + length) {
            body = data.mid(headEnd + 4, length);
            return true;
        }
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        // The peer closed or failed before the request was complete; Handle then neither records
        // nor answers it.
        if (got <= 0)
            return false;
        data.append(buffer, got);
    }
}

} // namespace

QString TFakeHttpServer::TRequest::Header(const char* name) const {
    const auto it = Headers.find(QString::fromLatin1(name).toLower());
    return it == Headers.end() ? QString() : it->second;
}

TFakeHttpServer::TFakeHttpServer(THandler handler) : FHandler(std::move(handler)) {
    FListener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(FListener, 16);
    socklen_t size = sizeof address;
    // Reads back the port chosen for port 0, which BaseUrl needs.
    getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size);
    FPort = ntohs(address.sin_port);
    // Started last, since Serve needs the listening socket.
    FThread = std::thread([this] { Serve(); });
}

TFakeHttpServer::~TFakeHttpServer() {
    // The thread must have ended before the listener it polls is closed.
    FStop = true;
    FThread.join();
    close(FListener);
}

QString TFakeHttpServer::BaseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

void TFakeHttpServer::Script(TAnswer answer) {
    std::lock_guard guard(FLock);
    FScript.push_back(std::move(answer));
}

void TFakeHttpServer::SetHandler(THandler handler) {
    std::lock_guard guard(FLock);
    FHandler = std::move(handler);
}

std::vector<TFakeHttpServer::TRequest> TFakeHttpServer::Requests() const {
    std::lock_guard guard(FLock);
    return FRequests;
}

int TFakeHttpServer::RequestCount() const {
    std::lock_guard guard(FLock);
    return static_cast<int>(FRequests.size());
}

void TFakeHttpServer::ClearRequests() {
    std::lock_guard guard(FLock);
    FRequests.clear();
}

void TFakeHttpServer::Serve() {
    while (!FStop) {
        pollfd waiting{FListener, POLLIN, 0};
        // The 50 ms timeout lets an idle thread notice FStop.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = accept(FListener, nullptr, nullptr);
        if (client < 0)
            continue;
        Handle(client);
        close(client);
    }
}

void TFakeHttpServer::Handle(int socket) {
    QByteArray head, body;
    if (!ReadRequest(socket, head, body))
        return;
    TRequest request;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = QString::fromLatin1(first.value(0));
    request.Path = QString::fromLatin1(first.value(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.Headers[QString::fromLatin1(lines[i].left(colon).trimmed()).toLower()] =
                QString::fromUtf8(lines[i].mid(colon + 1).trimmed());
    }
    request.Body = body;

    TAnswer answer{404, {}, {}};
    THandler handler;
    {
        std::lock_guard guard(FLock);
        // Recorded before the reply goes out, so a client that has its answer will find its
        // request in Requests().
        FRequests.push_back(request);
        if (!FScript.empty()) {
            answer = FScript.front();
            FScript.pop_front();
        } else {
            handler = FHandler;
        }
    }
    // The handler runs outside the lock, so that it may call back into the server.
    if (handler)
        answer = handler(request);
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.Status) + " Status\r\n";
    for (const auto& [name, value] : answer.Headers)
        reply += name + ": " + value + "\r\n";
    reply += "Content-Length: " + QByteArray::number(answer.Body.size()) + "\r\nConnection: close\r\n\r\n";
    reply += answer.Body;
    // MSG_NOSIGNAL keeps a client that has already hung up from ending the test process with
    // SIGPIPE.
    send(socket, reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL);
}

} // namespace kx::test
