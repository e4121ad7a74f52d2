#pragma once
// The interactive sign-in of a cloud drive: the provider's page in the default browser, the redirect
// received by a one-shot HTTP listener on 127.0.0.1, the PKCE check, the code exchange, and one outcome
// reported on the main thread.

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

namespace kx {

// Called exactly once per started sign-in, on the main thread: (true, empty) after the tokens are
// stored, (false, the message in the UI language) otherwise.
using TKXSignInDone = std::function<void(bool ok, const QString& message)>;
// Hands an address to the default browser; false when it was refused. May raise.
using TKXBrowserOpen = std::function<bool(const QString& address)>;

// The waits of a sign-in; tests shorten them (the time limit is measured on the program's clock).
struct TKXSignInTimings {
    int AcceptWaitMs = 500;      // the listener looks at the sign-in's state this often
    int ReceiveTimeoutMs = 5000; // a browser's request must arrive within this
    qint64 TimeLimitMs = 300000; // an abandoned sign-in ends after this
    int WatchdogStepMs = 500;    // the watchdog looks at the clock this often
    int CloseDelayMs = 1500;     // the listener stays open this long after the end
    std::array<int, 3> DropboxPorts{53682, 53683, 53684}; // registered with the provider, in this order
};

// Starts a sign-in of the kind (a running one is cancelled first). A kind that is not configured gets
// (false, "%1 folgt demnächst.") at once and nothing opens. Main thread.
void StartOAuthSignIn(const QString& kind, TKXSignInDone done);
// Ends a running sign-in with (false, "Anmeldung abgebrochen."). Main thread.
void CancelOAuthSignIn();
// A sign-in is running.
bool OAuthSignInActive();
// Ends a running sign-in, closes every listener and waits for the sign-in's threads. Main thread, before
// the application object goes.
void ShutdownOAuthSignIn();

// Sets the browser opener (the program sets the desktop's opener at start); returns the previous one.
TKXBrowserOpen SetSignInBrowser(TKXBrowserOpen open);
void SetSignInTimings(const TKXSignInTimings& timings);
TKXSignInTimings SignInTimings();

// The small result page the browser shows (title and text inserted as they are).
QByteArray SignInResultPage(bool ok, const QString& title, const QString& text);
// The target of a "GET <target> HTTP/1.1" request line (any case of GET); empty otherwise.
QString RequestTarget(const QByteArray& request);

} // namespace kx
