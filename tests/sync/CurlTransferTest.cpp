#include "sync/CurlTransfer.h"

#include "core/Lang.h"
#include "tests/support/FakeWebServer.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

namespace kx {
namespace {

struct TLanguageGuard {
    ~TLanguageGuard() { SetLanguage(QStringLiteral("de")); }
};

// Every failure without an answer reads in the program's words in both languages and names the host;
// the library's English text is only the detail.
TEST(CurlTransfer, FailuresReadInTheProgramsWordsNamingTheHost) {
    TLanguageGuard language;
    const struct {
        const char* Name;
        int Code;
        const char* Url;
        const char* German;
        const char* English;
    } rows[] = {
        {"host not found", CURLE_COULDNT_RESOLVE_HOST,
         "https://www.googleapis.com/drive/v3/files?access_token=t1",
         "Server „www.googleapis.com“ nicht gefunden", "Server “www.googleapis.com” not found"},
        {"proxy not found", CURLE_COULDNT_RESOLVE_PROXY, "https://sync.example/x",
         "Proxy-Server nicht gefunden", "Proxy server not found"},
        {"no connection", CURLE_COULDNT_CONNECT, "http://127.0.0.1:9/x",
         "Server „127.0.0.1“ nicht erreichbar", "Server “127.0.0.1” cannot be reached"},
        {"time-out", CURLE_OPERATION_TIMEDOUT, "https://api.zapfolux.de/v1/api.php",
         "Server „api.zapfolux.de“ antwortet nicht (Zeitüberschreitung)",
         "Server “api.zapfolux.de” does not answer (timed out)"},
        {"certificate", CURLE_PEER_FAILED_VERIFICATION, "https://content.dropboxapi.com/2/files",
         "Das Zertifikat von „content.dropboxapi.com“ wird nicht anerkannt",
         "The certificate of “content.dropboxapi.com” is not trusted"},
        {"tls handshake", CURLE_SSL_CONNECT_ERROR, "https://graph.microsoft.com/v1.0/me",
         "Keine sichere Verbindung zu „graph.microsoft.com“ möglich",
         "No secure connection to “graph.microsoft.com” possible"},
        {"broken off", CURLE_RECV_ERROR, "https://sync.example/obj",
         "Verbindung zu „sync.example“ abgebrochen", "Connection to “sync.example” broken off"},
        {"empty answer", CURLE_GOT_NOTHING, "https://sync.example/obj",
         "Verbindung zu „sync.example“ abgebrochen", "Connection to “sync.example” broken off"},
        // Only the host, never the user info, path or query.
        {"bad address", CURLE_URL_MALFORMAT, "https://user:secret@bad host/path?key=k1",
         "Ungültige Adresse: bad host", "Invalid address: bad host"},
        {"cancelled", CURLE_ABORTED_BY_CALLBACK, "https://sync.example/x", "Übertragung abgebrochen",
         "Transfer cancelled"},
        {"no memory", CURLE_OUT_OF_MEMORY, "https://sync.example/x",
         "Zu wenig Arbeitsspeicher für die Übertragung", "Not enough memory for the transfer"},
        {"any other", CURLE_TOO_MANY_REDIRECTS, "https://sync.example/x",
         "Übertragung mit „sync.example“ fehlgeschlagen (Fehler 47)",
         "Transfer with “sync.example” failed (error 47)"},
    };
    const QString library = QStringLiteral("Could not do it: libcurl's own words");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const EKXHttpTransport failure = CurlFailure(row.Code, QString::fromUtf8(row.Url), library);
        EXPECT_TRUE(RegisteredErrorTexts().contains(failure.Text()));
        EXPECT_EQ(failure.Detail(), library);
        SetLanguage(QStringLiteral("de"));
        EXPECT_EQ(failure.UserMessage(), QString::fromUtf8(row.German));
        SetLanguage(QStringLiteral("en"));
        EXPECT_EQ(failure.UserMessage(), QString::fromUtf8(row.English));
    }
}

// The real transfer raises the mapped failure: a refused connection names the host, not libcurl.
TEST(CurlTransfer, ARefusedConnectionRaisesTheMappedFailure) {
    int port = 0;
    {
        const test::TFakeWebServer gone;
        port = gone.Port();
    }
    TKXCurlCall call;
    call.Method = "GET";
    call.Url = QStringLiteral("http://127.0.0.1:%1/x?token=t1").arg(port).toUtf8();
    try {
        CurlPerform(call);
        ADD_FAILURE() << "no failure";
    } catch (const EKXHttpTransport& e) {
        EXPECT_EQ(e.UserMessage(), QStringLiteral("Server „127.0.0.1“ nicht erreichbar"));
        EXPECT_FALSE(e.Detail().isEmpty());
        EXPECT_FALSE(e.UserMessage().contains(e.Detail()));
    }
}

} // namespace
} // namespace kx
