/*
 * Runs one browser sign-in at a time, from opening a local port to reporting the outcome. A start
 * takes a new session number, opens the loopback listener, starts the watchdog and hands the
 * provider's address to the browser. The listener thread queues the redirect to the main thread,
 * which compares the state and has a helper thread exchange the code. Redirect, time-out, cancel
 * and a failed start all end in FinishOAuthSignIn, which acts once per session. Start, cancel and
 * shutdown must stay on the main thread, as they change the shared record without a lock.
 */
#include "sync/OAuthSignIn.h"

#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Lang.h"
#include "sync/CloudConfig.h"
#include "sync/CloudHttp.h"
#include "sync/OAuth.h"
#include "sync/Texts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kx {

namespace {

// The German texts double as the keys handed to Tr and RegisterTranslations, so a text is changed
// here and both uses follow.
const char* const KCancelled = "Anmeldung abgebrochen.";
const char* const KFailed = "Anmeldung fehlgeschlagen:";
const char* const KInvalid = "Anmeldung fehlgeschlagen (ungültige Antwort).";
const char* const KTimedOut = "Zeit für die Anmeldung abgelaufen. Bitte erneut versuchen.";
const char* const KNoBrowser = "Kein Browser gefunden.";
const char* const KBrowserRefused = "Der Browser kann nicht geöffnet werden.";
const char* const KPageRefused = "Die Anmeldeseite kann nicht geöffnet werden.";
const char* const KUnsupported = "Die Anmeldung wird auf diesem Gerät nicht unterstützt.";
const char* const KNoPort = "Für die Anmeldung konnte kein lokaler Port geöffnet werden.";
const char* const KOkTitle = "Anmeldung erfolgreich";
const char* const KOkText = "Du kannst dieses Fenster schließen und zu Karvex zurückkehren.";
const char* const KFailTitle = "Anmeldung nicht abgeschlossen";
const char* const KFailText = "Du kannst dieses Fenster schließen und es in Karvex erneut versuchen.";
const char* const KComingSoon = "%1 folgt demnächst.";

// Checked before each read, so a request can pass it by one piece: at 16384 bytes another 4096 may
// still arrive, which makes 20480 the most held.
constexpr qsizetype KMaxRequestBytes = 16384;
constexpr int KReadPiece = 4096;

// Leaves -1 behind, so a second call on the same variable closes nothing.
void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The step runs later in the event loop, even when queued from the main thread itself. Without an
// application object it is dropped.
void QueueOnMain(std::function<void()> step) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(step), Qt::QueuedConnection);
}

// A listening socket on 127.0.0.1 with its thread and the pipe that wakes the thread at once.
struct TListener {
    int Fd = -1;
    // Wake[0] is polled by the thread, Wake[1] is written by the destructor. The byte is not read
    // back, so every later wait of the thread returns at once too.
    int Wake[2] = {-1, -1};
    std::atomic<bool> Stop{false};
    std::thread Thread;

    ~TListener() {
        // Stop is set before the byte is written, so the woken thread finds it set and leaves its
        // loop instead of waiting again.
        Stop = true;
        if (Wake[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(Wake[1], &byte, 1);
        }
        if (Thread.joinable())
            Thread.join();
        // Closed only after the join: the thread polls these descriptors, and a number freed
        // earlier could already belong to another file.
        CloseFd(Fd);
        CloseFd(Wake[0]);
        CloseFd(Wake[1]);
    }
};

// A background thread that marks itself done, so it can be joined without waiting.
struct THelper {
    std::thread Thread;
    // Shared with the thread, so the flag keeps its place when the helper is moved into or within
    // the vector.
    std::shared_ptr<std::atomic<bool>> Done = std::make_shared<std::atomic<bool>>(false);
};

// The process-wide sign-in. Written on the main thread; the worker threads read only the session number
// and the active flag.
struct TSignIn {
    // Counts up and is not reset, so a step queued by session 3 cannot be taken for one of session
    // 4.
    std::atomic<int> Session{0};
    std::atomic<bool> Active{false};
    QString Kind;
    TKXPkce Pkce;
    QString Redirect;
    TKXSignInDone Done;
    std::unique_ptr<TListener> Listener;
    // Listeners of ended sign-ins, kept until their close delay is over, the next sign-in needs
    // the ports, or shutdown.
    std::vector<std::shared_ptr<TListener>> Closing;
    std::thread Watchdog;
    // Guards no data of its own; it only orders the end of a sign-in against the watchdog's check
    // and wait.
    std::mutex WatchLock;
    std::condition_variable WatchWake;
    std::vector<THelper> Helpers;
    TKXBrowserOpen Browser;
    std::mutex TimingsLock;
    TKXSignInTimings Timings;

    ~TSignIn() { ShutdownThreads(); }

    // Both parts are needed: the number rejects steps of earlier sign-ins, the flag rejects late
    // steps of the last one after it has ended.
    bool IsCurrent(int session) const { return Session.load() == session && Active.load(); }

    // Expects the sign-in to be ended or replaced already, else the join lasts until the deadline.
    // Taking the lock once, empty as the block is, means the watchdog has either not yet checked
    // the state, and will see the end, or is already waiting and gets the notify. Without it the
    // notify could fall between check and wait, and the join would last a whole step.
    void StopWatchdog() {
        { std::lock_guard guard(WatchLock); }
        WatchWake.notify_all();
        if (Watchdog.joinable())
            Watchdog.join();
    }

    // With all false, only threads that have set their flag are joined. That is their last step,
    // so the caller hardly waits. With all true, it also waits for code exchanges still running.
    void ReapHelpers(bool all) {
        for (auto it = Helpers.begin(); it != Helpers.end();) {
            if (all || it->Done->load()) {
                if (it->Thread.joinable())
                    it->Thread.join();
                it = Helpers.erase(it);
            } else {
                ++it;
            }
        }
    }

    void ShutdownThreads() {
        // Cleared first, since the loops of the listener and the watchdog end on it. Each thread
        // has to be joined here, because destroying a joinable std::thread terminates the program.
        Active = false;
        StopWatchdog();
        Listener.reset();
        Closing.clear();
        ReapHelpers(true);
    }
};

TSignIn& State() {
    static TSignIn state;
    return state;
}

// Returns a copy, so a sign-in keeps the waits it started with when they are set anew. Only the
// close delay is read again at its end.
TKXSignInTimings Timings() {
    TSignIn& state = State();
    std::lock_guard guard(state.TimingsLock);
    return state.Timings;
}

// Content-Length counts the bytes of the UTF-8 body, not its characters. Any status but 200 gets
// the reason "Not Found".
void SendLoopbackResponse(int client, int status, const QByteArray& body) {
    QByteArray reply =
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + (status == 200 ? "OK" : "Not Found") +
        "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
    qsizetype sent = 0;
    // send may take only part of the reply, so the loop goes on from the offset. MSG_NOSIGNAL
    // turns a browser that has hung up into an error return; otherwise SIGPIPE could end the
    // process.
    while (sent < reply.size()) {
        const ssize_t n =
            ::send(client, reply.constData() + sent, static_cast<size_t>(reply.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

// Waits for fd to become readable or for the wake pipe; false on the wake, a time-out or an error.
bool WaitReadable(int fd, int wake, int timeoutMs) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0)
        return false;
    // The wake wins even if fd is readable too, so closing is not held up by a busy peer. A
    // hang-up or error counts as readable, because the next read or accept then reports it.
    return (fds[1].revents & POLLIN) == 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// The request head, read in pieces until the blank line, the peer's end, the time-out or the cap.
QByteArray ReadRequest(int client, int wake, int timeoutMs) {
    QByteArray request;
    // Real time, not the program's clock: this guards against a peer that stops sending.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char piece[KReadPiece];
    // The deadline covers the whole request, not each piece: after 4000 of 5000 ms, the next wait
    // gets at most 1000 ms. A peer sending byte by byte cannot stretch it. Whatever has arrived by
    // then is returned, even if incomplete.
    while (request.size() <= KMaxRequestBytes && !request.contains("\r\n\r\n")) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(client, wake, static_cast<int>(left.count())))
            break;
        const ssize_t got = ::recv(client, piece, sizeof piece, 0);
        if (got <= 0)
            break;
        request.append(piece, got);
    }
    return request;
}

void HandleRedirect(int session, const QString& target);
void FinishOAuthSignIn(int session, bool ok, const QString& message);

// Runs on the listener's thread and touches no sign-in data but the session check. The pages are
// passed in ready-made, and the target goes to the main thread as a copy.
void ServeListener(TListener* listener, int session, QByteArray okPage, QByteArray failPage,
                   TKXSignInTimings timings) {
    TSignIn& state = State();
    while (state.IsCurrent(session) && !listener->Stop.load()) {
        try {
            // False also covers a plain time-out; going round then checks the session and Stop
            // again, by default every 500 ms.
            if (!WaitReadable(listener->Fd, listener->Wake[0], timings.AcceptWaitMs))
                continue;
            const int client = ::accept4(listener->Fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const QByteArray request = ReadRequest(client, listener->Wake[0], timings.ReceiveTimeoutMs);
            const QString target = RequestTarget(request);
            const bool hasCode = !QueryParam(target, QStringLiteral("code")).isEmpty();
            const bool hasError = !QueryParam(target, QStringLiteral("error")).isEmpty();
            // Browsers also ask for things like /favicon.ico. Such a request gets a 404 and the
            // listener keeps waiting for the real redirect.
            if (!hasCode && !hasError) {
                SendLoopbackResponse(client, 404, {});
                ::close(client);
                continue;
            }
            SendLoopbackResponse(client, 200, hasCode ? okPage : failPage);
            QueueOnMain([session, target] {
                // Runs in the event loop: nothing may escape from here.
                try {
                    HandleRedirect(session, target);
                } catch (const std::exception& e) {
                    FinishOAuthSignIn(session, false, UserMessageOf(e));
                }
            });
            ::close(client);
            // One redirect per sign-in: the thread ends here, while the socket stays open until
            // the TListener is destroyed.
            return;
        } catch (...) {
            // A broken request must not end the sign-in: the browser may try again.
        }
    }
}

QString Message(const char* german) {
    return Tr(german);
}

// The single end of a sign-in, on the main thread. The first call for a session clears Active, so
// a later one, such as a time-out queued just before a cancel, returns at once and done is not
// called twice.
void FinishOAuthSignIn(int session, bool ok, const QString& message) {
    TSignIn& state = State();
    if (!state.IsCurrent(session))
        return;
    state.Active = false;
    // Taken out of the record first, so that done, called last, finds everything reset and may
    // itself start the next sign-in.
    TKXSignInDone done = std::move(state.Done);
    state.Done = nullptr;
    state.Pkce.Wipe();
    state.Redirect.clear();
    // Joining here cannot block on itself: the watchdog never calls this function directly but
    // queues it.
    state.StopWatchdog();
    // The listener stays a moment, so that the browser still gets its page.
    if (state.Listener) {
        std::shared_ptr<TListener> closing(std::move(state.Listener));
        state.Closing.push_back(closing);
        const int delay = Timings().CloseDelayMs;
        if (QCoreApplication* app = QCoreApplication::instance())
            QTimer::singleShot(delay, app, [weak = std::weak_ptr<TListener>(closing)] {
                // The timer holds only a weak pointer, so clearing Closing earlier really frees
                // the port. The lock then gives null and the erase removes nothing.
                auto& list = State().Closing;
                const std::shared_ptr<TListener> listener = weak.lock();
                std::erase(list, listener);
            });
    }
    if (done)
        done(ok, message);
}

void QueueFinish(int session, bool ok, const QString& message) {
    QueueOnMain([session, ok, message] { FinishOAuthSignIn(session, ok, message); });
}

void HandleRedirect(int session, const QString& target) {
    TSignIn& state = State();
    if (!state.IsCurrent(session))
        return;
    const QString error = QueryParam(target, QStringLiteral("error"));
    if (!error.isEmpty()) {
        if (error.compare(QLatin1String("access_denied"), Qt::CaseInsensitive) == 0)
            FinishOAuthSignIn(session, false, Message(KCancelled));
        else
            FinishOAuthSignIn(session, false, Message(KFailed) + QLatin1Char(' ') + error);
        return;
    }
    const QString code = QueryParam(target, QStringLiteral("code"));
    // The returned state must equal the one sent in the authorise address; otherwise the answer
    // does not belong to this sign-in and its code is not used.
    if (code.isEmpty() || QueryParam(target, QStringLiteral("state")) != state.Pkce.State) {
        FinishOAuthSignIn(session, false, Message(KInvalid));
        return;
    }
    THelper helper;
    // The exchange talks to the network, so it runs off the main thread, with copies of all it
    // needs because the record may be wiped meanwhile. The sign-in stays active until the result
    // is queued, so the time limit covers the exchange too. After a cancel, the result arrives
    // with an old session number and is ignored.
    helper.Thread = std::thread([session, kind = state.Kind, code, verifier = state.Pkce.Verifier,
                                 redirect = state.Redirect, done = helper.Done] {
        try {
            OAuthClient(kind)->ExchangeCode(code, verifier, redirect);
            QueueFinish(session, true, {});
        } catch (const std::exception& e) {
            QueueFinish(session, false, UserMessageOf(e));
        } catch (...) {
            QueueFinish(session, false, UserMessageOf(std::current_exception()));
        }
        done->store(true);
    });
    state.Helpers.push_back(std::move(helper));
}

// A socket listening on 127.0.0.1:port with a queue of 4; -1 when that port cannot be had.
int ListenOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Lets a fixed port be bound again while old connections on it are still in TIME_WAIT, as
    // after a quick retry.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// For a socket bound to port 0 this is the port the system chose, converted from network byte
// order.
int PortOf(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// Opens the listener and starts its thread; the error text when no port could be had.
QString OpenLoopbackListener(int session, const TKXOAuthProviderInfo& info, const TKXSignInTimings& timings) {
    TSignIn& state = State();
    // Listeners of earlier sign-ins still showing their page give up their ports now: a retry of a
    // Dropbox sign-in must get its first registered port again.
    state.Listener.reset();
    state.Closing.clear();
    // Port 0 lets the system pick any free port. Dropbox gets its fixed list instead: with 53682
    // taken, 53683 is tried, then 53684, and only when all fail is there no port.
    std::vector<int> ports{0};
    if (info.Kind == QLatin1String("dropbox"))
        ports.assign(timings.DropboxPorts.begin(), timings.DropboxPorts.end());
    int fd = -1;
    for (const int port : ports)
        if ((fd = ListenOn(port)) >= 0)
            break;
    if (fd < 0)
        return Message(KNoPort);
    auto listener = std::make_unique<TListener>();
    listener->Fd = fd;
    if (::pipe2(listener->Wake, O_CLOEXEC) != 0)
        return Message(KNoPort);
    // Built from the port really obtained, and therefore before the authorise address. The same
    // text goes into the code exchange, where OAuth requires it to match.
    state.Redirect = LoopbackRedirectUri(info.LoopbackHost, PortOf(fd));
    listener->Thread =
        std::thread(ServeListener, listener.get(), session, SignInResultPage(true, Tr(KOkTitle), Tr(KOkText)),
                    SignInResultPage(false, Tr(KFailTitle), Tr(KFailText)), timings);
    state.Listener = std::move(listener);
    return {};
}

void StartWatchdog(int session, const TKXSignInTimings& timings) {
    TSignIn& state = State();
    state.StopWatchdog();
    // The deadline is on the program's clock but the waits are in real time, so a clock that is
    // moved forward is noticed within one step. By default that is 300000 ms, or five minutes,
    // looked at every 500 ms.
    const qint64 deadline = TKXClock::NowUnixMs() + timings.TimeLimitMs;
    state.Watchdog = std::thread([session, deadline, step = timings.WatchdogStepMs] {
        TSignIn& s = State();
        std::unique_lock lock(s.WatchLock);
        while (s.IsCurrent(session) && TKXClock::NowUnixMs() < deadline)
            s.WatchWake.wait_for(lock, std::chrono::milliseconds(step));
        if (s.IsCurrent(session))
            QueueFinish(session, false, Message(KTimedOut));
    });
}

// Returns the empty text on success. No opener set, a refusal and an exception all give the
// refusal message, the last with its detail.
QString OpenBrowser(const QString& address) {
    const TKXBrowserOpen open = State().Browser;
    try {
        if (open && open(address))
            return {};
        return Message(KBrowserRefused);
    } catch (const std::exception& e) {
        return Message(KBrowserRefused) + QLatin1Char(' ') + UserMessageOf(e);
    }
}

} // namespace

void RegisterOAuthSignInTexts() {
    // clang-format off
    RegisterTranslations({
        KCancelled, "Sign-in cancelled.",
        KFailed, "Sign-in failed:",
        KInvalid, "Sign-in failed (invalid response).",
        KTimedOut, "Sign-in timed out. Please try again.",
        KNoBrowser, "No browser found.",
        KBrowserRefused, "The browser cannot be opened.",
        KPageRefused, "The sign-in page cannot be opened.",
        KUnsupported, "Sign-in is not supported on this device.",
        KNoPort, "Could not open a local port for sign-in.",
        KOkTitle, "Signed in successfully",
        KOkText, "You can close this window and return to Karvex.",
        KFailTitle, "Sign-in not completed",
        KFailText, "You can close this window and try again in Karvex.",
        KComingSoon, "%1 is coming soon.",
    });
    // clang-format on
}

void StartOAuthSignIn(const QString& kind, TKXSignInDone done) {
    // Comes before anything else, so the earlier caller hears of the cancel before the new one's
    // data is stored, even if the new kind turns out not to be configured.
    CancelOAuthSignIn();
    TSignIn& state = State();
    state.ReapHelpers(false);
    if (!OAuthConfigured(kind)) {
        if (done)
            done(false, Tr(KComingSoon).replace(QLatin1String("%1"), OAuthDisplayName(kind)));
        return;
    }
    const TKXOAuthProviderInfo info = OAuthProviderInfo(kind);
    const TKXSignInTimings timings = Timings();
    const int session = state.Session.fetch_add(1) + 1;
    state.Kind = info.Kind;
    state.Redirect.clear();
    state.Done = std::move(done);
    // Set before the listener and the watchdog start, since their threads would otherwise find no
    // current sign-in and end at once.
    state.Active = true;
    QString error;
    try {
        state.Pkce = TKXPkce::New();
        error = OpenLoopbackListener(session, info, timings);
        if (error.isEmpty()) {
            const QString address =
                BuildAuthorizeUrl(info, state.Redirect, state.Pkce.State, state.Pkce.Challenge);
            // Runs before the browser opens, so the time limit also applies when the opener is
            // slow to return.
            StartWatchdog(session, timings);
            error = OpenBrowser(address);
        }
    } catch (const std::exception& e) {
        error = UserMessageOf(e);
    }
    // A failed start is reported from within this call, so done may run before StartOAuthSignIn
    // returns.
    if (!error.isEmpty())
        FinishOAuthSignIn(session, false, error);
}

void CancelOAuthSignIn() {
    const TSignIn& state = State();
    if (state.Active.load())
        FinishOAuthSignIn(state.Session.load(), false, Message(KCancelled));
}

bool OAuthSignInActive() {
    return State().Active.load();
}

void ShutdownOAuthSignIn() {
    // The cancel comes first so that done is still called; ShutdownThreads alone would end the
    // sign-in without a report.
    CancelOAuthSignIn();
    State().ShutdownThreads();
}

// The swap leaves the previous opener in the parameter, which is then returned, so a caller can
// put it back later.
TKXBrowserOpen SetSignInBrowser(TKXBrowserOpen open) {
    std::swap(State().Browser, open);
    return open;
}

void SetSignInTimings(const TKXSignInTimings& timings) {
    TSignIn& state = State();
    std::lock_guard guard(state.TimingsLock);
    state.Timings = timings;
}

TKXSignInTimings SignInTimings() {
    return Timings();
}

QByteArray SignInResultPage(bool ok, const QString& title, const QString& text) {
    QString page = QStringLiteral(
        "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width,initial-scale=1\"><title>Karvex</"
        "title><style>body{margin:0;background:#"
        "0E2A5C;font-family:-apple-system,\"Segoe "
        "UI\",Roboto,Arial,sans-serif;display:flex;align-items:center;"
        "justify-content:center;min-height:100vh;color:#0E2A5C}.c{background:#fff;border-radius:16px;padding:"
        "32px 28px;max-width:420px;margin:16px;text-align:center;box-shadow:0 10px 30px rgba(0,0,0,.25)}.b{"
        "width:56px;height:56px;border-radius:50%;margin:0 auto 16px;background:");
    page += ok ? QStringLiteral("#F7941D") : QStringLiteral("#D64545");
    page += QStringLiteral(";color:#0E2A5C;font-size:30px;line-height:56px;font-weight:800}");
    page += QStringLiteral("h1{font-size:22px;margin:0 0 8px}p{margin:0;color:#4A5875;line-height:1.5}"
                           ".m{margin-top:20px;font-size:13px;color:#8A94A8}");
    page += QStringLiteral("</style></head><body><div class=\"c\"><div class=\"b\">");
    // A tick on orange for success, an exclamation mark on red for failure.
    page += ok ? QStringLiteral("&#10003;") : QStringLiteral("!");
    page += QStringLiteral("</div><h1>") + title + QStringLiteral("</h1><p>") + text +
            QStringLiteral("</p><p class=\"m\">Karvex</p></div></body></html>");
    return page.toUtf8();
}

// "GET /?code=a&state=b HTTP/1.1" gives "/?code=a&state=b", still percent-encoded. Trimming drops
// the CR before the line feed, a request without a line feed is taken as one line, and the version
// is not required.
QString RequestTarget(const QByteArray& request) {
    const qsizetype end = request.indexOf('\n');
    const QByteArray line = (end < 0 ? request : request.left(end)).trimmed();
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 2 || parts[0].toUpper() != "GET")
        return {};
    return QString::fromUtf8(parts[1]);
}

} // namespace kx
