/*
 * Drives a sign-in from StartOAuthSignIn to its callback against a fake provider on the local
 * machine. The fixture points Dropbox at that provider and replaces the browser by a hook, which
 * records the authorisation address and may start a thread that requests the redirect address as a
 * browser would. The test meanwhile runs the event loop until the callback has filled a TOutcome,
 * then compares the outcome, the pages the thread received and the stored tokens. Provider entry,
 * token store, timings and browser hook are global settings, so SetUp installs them and TearDown
 * puts them back.
 */
#include "sync/OAuthSignIn.h"

#include "core/Clock.h"
#include "sync/OAuth.h"
#include "tests/support/FakeOAuthServer.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/CloudTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace kx {
namespace {

using test::TFakeOAuthServer;
using test::TFakeWebServer;

// A socket listening on a port the system chose, for as long as it lives.
class THeldPort {
public:
    THeldPort() {
        FFd = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero from the initialisation, which asks the system for a free one;
        // getsockname below is what reveals the choice.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(FFd, 1);
        socklen_t size = sizeof address;
        getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &size);
        FPort = ntohs(address.sin_port);
    }
    ~THeldPort() { Release(); }
    // May be called more than once: the descriptor is set to -1, so the destructor does nothing
    // after an explicit release. FPort is kept, so Port() still names the port that has just
    // become free.
    void Release() {
        if (FFd >= 0)
            close(FFd);
        FFd = -1;
    }
    int Port() const { return FPort; }

private:
    int FFd = -1;
    int FPort = 0;
};

// What the callback reported. Calls is a count and not a flag, so that a callback coming twice is
// noticed as well as one that never came.
struct TOutcome {
    int Calls = 0;
    bool Ok = false;
    QString Message;
};

// The HTTP status and text that one request of the pretend browser got back.
struct TBrowserVisit {
    int Status = 0;
    QString Page;
};

class SignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from the built-in entry and replaces just the client id and the two addresses, so
        // the remaining Dropbox settings take part in the tests.
        TKXOAuthProviderInfo info = OAuthProviderInfo(QStringLiteral("dropbox"));
        info.ClientId = QStringLiteral("app-key");
        info.AuthUrl = Fake.AuthUrl();
        info.TokenUrl = Fake.TokenUrl();
        OverrideOAuthProvider(QStringLiteral("dropbox"), info);
        SetOAuthTokenStore(Tokens);
        TKXSignInTimings timings;
        timings.AcceptWaitMs = 20;
        timings.WatchdogStepMs = 5;
        timings.CloseDelayMs = 10;
        // All three are held at the same time, so the system must choose three different ports.
        // They are given back when SetUp returns, before the test body starts a sign-in.
        THeldPort a, b, c;
        timings.DropboxPorts = {a.Port(), b.Port(), c.Port()};
        SetSignInTimings(timings);
        // Returning true reports the browser as opened. With no Visit set nobody ever answers the
        // redirect, which is how the cancel and watchdog tests keep a sign-in pending.
        SetSignInBrowser([this](const QString& address) {
            Opened.push_back(address);
            if (Visit)
                Visit(address);
            return true;
        });
    }
    void TearDown() override {
        ShutdownOAuthSignIn();
        // The visit threads write to Pages and VisitLock, so they have to end before the fixture
        // goes; destroying a std::thread that was not joined would also terminate the program.
        JoinVisits();
        // The hook captures this fixture and must not outlive it.
        SetSignInBrowser(nullptr);
        SetSignInTimings({});
        OverrideOAuthProvider(QStringLiteral("dropbox"), std::nullopt);
        SetOAuthTokenStore(nullptr);
    }

    // The callback keeps a reference, so the outcome has to live until the sign-in has ended or
    // been cancelled.
    TKXSignInDone Recorder(TOutcome& outcome) {
        return [&outcome](bool ok, const QString& message) {
            ++outcome.Calls;
            outcome.Ok = ok;
            outcome.Message = message;
        };
    }
    // Lets the browser ask for the paths the function makes of the authorisation address, one after the
    // other, on its own thread, as a real browser would.
    void BrowseTo(std::function<QStringList(const QString& address)> paths) {
        Visit = [this, paths](const QString& address) {
            const QString redirect = QueryParam(address, QStringLiteral("redirect_uri"));
            // Runs inside the browser hook, before the thread exists. A test can therefore
            // register the expected code with the fake server here and be sure that it is in place
            // before the redirect is requested.
            const QStringList targets = paths(address);
            // Redirect and targets are captured by value because the thread goes on after this
            // hook has returned.
            Visits.emplace_back([this, redirect, targets] {
                for (const QString& target : targets) {
                    const TKXCloudResponse page =
                        CloudSend(nullptr, TKXCloudRequest::Create("GET", redirect + target), nullptr, 1);
                    // Taken after the answer has arrived, so the lock is not held during network
                    // traffic.
                    std::lock_guard guard(VisitLock);
                    Pages.push_back({page.Status, page.Text()});
                }
            });
        };
    }
    void JoinVisits() {
        for (std::thread& visit : Visits)
            visit.join();
        Visits.clear();
    }
    // Runs the event loop until the outcome came (bounded in real time; the work is local I/O only).
    void WaitFor(const TOutcome& outcome) {
        // After ten seconds the loop gives up with Calls still 0, and the caller's expectations
        // fail instead of the test hanging.
        QElapsedTimer timer;
        timer.start();
        while (outcome.Calls == 0 && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::vector<TBrowserVisit> BrowserPages() {
        // Without the join the list could lack a page whose request is still under way.
        JoinVisits();
        std::lock_guard guard(VisitLock);
        return Pages;
    }

    TFakeOAuthServer Fake;
    std::shared_ptr<TKXOAuthMemoryTokenStore> Tokens = std::make_shared<TKXOAuthMemoryTokenStore>();
    std::vector<QString> Opened;
    // Empty until BrowseTo is called.
    std::function<void(const QString&)> Visit;
    std::vector<std::thread> Visits;
    std::mutex VisitLock;
    std::vector<TBrowserVisit> Pages;
};

QString StateOf(const QString& address) {
    return QueryParam(address, QStringLiteral("state"));
}

TEST_F(SignInTest, CompletesWithTheCodeAndStoresTheTokens) {
    BrowseTo([this](const QString& address) {
        // The fake provider gets the challenge from the address and later has to match it with the
        // verifier sent along with the code.
        Fake.ExpectCode("the-code", QueryParam(address, QStringLiteral("code_challenge")));
        return QStringList{"/favicon.ico", "/?code=the-code&state=" + StateOf(address)};
    });
    TOutcome outcome;
    StartOAuthSignIn(QStringLiteral("dropbox"), Recorder(outcome));
    WaitFor(outcome);
    EXPECT_EQ(outcome.Calls, 1);
    EXPECT_TRUE(outcome.Ok) << outcome.Message.toStdString();
    EXPECT_TRUE(outcome.Message.isEmpty());
    // The token in the store is the one the fake provider issued, so the code was really
    // exchanged.
    EXPECT_EQ(TKXOAuthToken::FromJson(Tokens->LoadToken("dropbox")).AccessToken, Fake.AccessToken());
    const std::vector<TBrowserVisit> pages = BrowserPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Status, 404); // the listener kept waiting after the icon request
    EXPECT_EQ(pages[1].Status, 200);
    EXPECT_TRUE(pages[1].Page.contains(QStringLiteral("Anmeldung erfolgreich")));
    EXPECT_TRUE(pages[1].Page.contains(QStringLiteral("#F7941D")));
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_TRUE(Opened[0].startsWith(Fake.AuthUrl() + "?client_id=app-key&response_type=code"));
    EXPECT_FALSE(OAuthSignInActive());
}

TEST_F(SignInTest, ProviderErrorsAndWrongStateFail) {
    const struct {
        const char* Name;
        const char* Query; // %1: the state sent
        const char* Message;
        // Speaks of the page in the browser and not of the outcome, which is a failure in each
        // row.
        bool OkPage;
    } rows[] = {
        {"denied", "/?error=ACCESS_DENIED&state=%1", "Anmeldung abgebrochen.", false},
        {"other error", "/?error=server_error&state=%1", "Anmeldung fehlgeschlagen: server_error", false},
        {"wrong state", "/?code=c&state=not-%1", "Anmeldung fehlgeschlagen (ungültige Antwort).", true},
        {"no state", "/?code=c&x=%1", "Anmeldung fehlgeschlagen (ungültige Antwort).", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Needs no lock: BrowserPages has joined the threads of the row before, and the new one is
        // not started yet.
        Pages.clear();
        BrowseTo([&row](const QString& address) {
            return QStringList{QString::fromLatin1(row.Query).arg(StateOf(address))};
        });
        TOutcome outcome;
        StartOAuthSignIn(QStringLiteral("dropbox"), Recorder(outcome));
        WaitFor(outcome);
        EXPECT_EQ(outcome.Calls, 1);
        EXPECT_FALSE(outcome.Ok);
        // The messages hold umlauts and are read as UTF-8, whereas the plain ASCII queries above
        // can go through fromLatin1.
        EXPECT_EQ(outcome.Message, QString::fromUtf8(row.Message));
        const std::vector<TBrowserVisit> pages = BrowserPages();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].Page.contains(QStringLiteral("Anmeldung erfolgreich")), row.OkPage);
        EXPECT_TRUE(Tokens->LoadToken("dropbox").isEmpty());
        // The listener of the row before, still showing its page, gave the first port back.
        EXPECT_EQ(QueryParam(Opened.back(), QStringLiteral("redirect_uri")),
                  QStringLiteral("http://127.0.0.1:%1").arg(SignInTimings().DropboxPorts[0]));
    }
}

TEST_F(SignInTest, DropboxFallsBackToTheNextRegisteredPort) {
    // Three sockets held together give three different ports. Releasing the last two leaves the
    // first one occupied, so the redirect address must name the second.
    THeldPort taken;
    THeldPort second;
    THeldPort third;
    second.Release();
    third.Release();
    TKXSignInTimings timings = SignInTimings();
    timings.DropboxPorts = {taken.Port(), second.Port(), third.Port()};
    SetSignInTimings(timings);
    TOutcome outcome;
    StartOAuthSignIn(QStringLiteral("dropbox"), Recorder(outcome));
    // Checked without running the event loop: the port is chosen and the browser opened before
    // StartOAuthSignIn returns.
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(QueryParam(Opened[0], QStringLiteral("redirect_uri")),
              QStringLiteral("http://127.0.0.1:%1").arg(second.Port()));
    EXPECT_EQ(outcome.Calls, 0);
    CancelOAuthSignIn();
    // Cancelling reports through the callback before it returns.
    EXPECT_EQ(outcome.Calls, 1);
}

TEST_F(SignInTest, AllPortsTakenFailsAtOnce) {
    THeldPort a, b, c;
    TKXSignInTimings timings = SignInTimings();
    timings.DropboxPorts = {a.Port(), b.Port(), c.Port()};
    SetSignInTimings(timings);
    TOutcome outcome;
    StartOAuthSignIn(QStringLiteral("dropbox"), Recorder(outcome));
    // The callback has come by the time StartOAuthSignIn returns, and the browser was never asked,
    // as there is no redirect address to give it.
    EXPECT_EQ(outcome.Calls, 1);
    EXPECT_EQ(outcome.Message, QStringLiteral("Für die Anmeldung konnte kein lokaler Port geöffnet werden."));
    EXPECT_TRUE(Opened.empty());
}

TEST_F(SignInTest, SecondStartCancelsTheFirst) {
    TOutcome first, second;
    StartOAuthSignIn(QStringLiteral("dropbox"), Recorder(first));
    StartOAuthSignIn(QStringLiteral("dropbox"), Recorder(second));
    // Starting anew ends the pending sign-in through its own callback, with the message of a
    // cancelled one.
    EXPECT_EQ(first.Calls, 1);
    EXPECT_EQ(first.Message, QStringLiteral("Anmeldung abgebrochen."));
    EXPECT_EQ(second.Calls, 0);
    EXPECT_TRUE(OAuthSignInActive());
    CancelOAuthSignIn();
    EXPECT_EQ(second.Calls, 1);
    // Cancelling the second must not report to the first again.
    EXPECT_EQ(first.Calls, 1);
}

TEST_F(SignInTest, WatchdogEndsAnAbandonedSignInOnTheProgramsClock) {
    const QDateTime start(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
    test::TFixedClock clock(start);
    TOutcome outcome;
    StartOAuthSignIn(QStringLiteral("dropbox"), Recorder(outcome));
    // The limit is bracketed on the fixed clock: at 299.5 seconds the sign-in must still wait, at
    // 300 seconds, five minutes after the start, it must end.
    TKXClock::Fix(start.addMSecs(299500));
    QElapsedTimer timer;
    timer.start();
    // A tenth of a second of real time is twenty times the 5 ms step set in SetUp, so a watchdog
    // that ended too early would have had its chance.
    while (timer.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(outcome.Calls, 0);
    TKXClock::Fix(start.addMSecs(300000));
    WaitFor(outcome);
    EXPECT_EQ(outcome.Calls, 1);
    EXPECT_EQ(outcome.Message, QStringLiteral("Zeit für die Anmeldung abgelaufen. Bitte erneut versuchen."));
}

TEST_F(SignInTest, UnconfiguredKindAndRefusingBrowserFailAtOnce) {
    TKXOAuthProviderInfo placeholder = OAuthProviderInfo(QStringLiteral("onedrive"));
    placeholder.ClientId = QStringLiteral("TODO-onedrive");
    OverrideOAuthProvider(QStringLiteral("onedrive"), placeholder);
    TOutcome outcome;
    StartOAuthSignIn(QStringLiteral("onedrive"), Recorder(outcome));
    // The override can go before the checks, since the failure is reported within
    // StartOAuthSignIn.
    OverrideOAuthProvider(QStringLiteral("onedrive"), std::nullopt);
    EXPECT_EQ(outcome.Calls, 1);
    EXPECT_EQ(outcome.Message, QStringLiteral("OneDrive folgt demnächst."));
    EXPECT_TRUE(Opened.empty());

    // Takes the place of the fixture's hook, so this attempt is not recorded in Opened. TearDown
    // resets the hook.
    SetSignInBrowser([](const QString&) { return false; });
    TOutcome refused;
    StartOAuthSignIn(QStringLiteral("dropbox"), Recorder(refused));
    EXPECT_EQ(refused.Message, QStringLiteral("Der Browser kann nicht geöffnet werden."));
    EXPECT_FALSE(OAuthSignInActive());
}

TEST(SignInParts, RequestTargetAndResultPage) {
    // The method is matched without regard to case, and the query stays part of the target.
    // Another method or a line without a target gives an empty string.
    EXPECT_EQ(RequestTarget("get /?code=1 HTTP/1.1\r\nHost: x\r\n\r\n"), QStringLiteral("/?code=1"));
    EXPECT_EQ(RequestTarget("POST /?code=1 HTTP/1.1\r\n"), QString());
    EXPECT_EQ(RequestTarget("GET"), QString());
    const QByteArray failure = SignInResultPage(false, QStringLiteral("T"), QStringLiteral("X"));
    EXPECT_TRUE(failure.startsWith("<!doctype html><html><head><meta charset=\"utf-8\">"));
    EXPECT_TRUE(failure.contains("background:#D64545;color:#0E2A5C;font-size:30px"));
    EXPECT_TRUE(failure.endsWith(
        "<div class=\"b\">!</div><h1>T</h1><p>X</p><p class=\"m\">Karvex</p></div></body></html>"));
}

} // namespace
} // namespace kx
