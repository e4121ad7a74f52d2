/*
 * Runs one blocking HTTP exchange with libcurl and turns what goes wrong into exceptions with
 * translatable texts. CurlPerform makes a fresh handle per call, and libcurl then calls back into
 * CollectBody, CollectHeader and CheckAbort, which work on one TTransfer on its stack and on the
 * caller's abort flag. After the transfer it sorts the outcome in a fixed order: cancelled, too
 * large, failed, answered. An HTTP error status counts as an answer and is returned. Calls share
 * no state but the one-time global start of libcurl, so several threads may transfer at once.
 */
#include "sync/CurlTransfer.h"

#include "core/Lang.h"
#include "core/Text.h"
#include "sync/SyncStore.h"

#include <QHostAddress>
#include <QUrl>
#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kx {

namespace {

const char* const KTooLarge = "Ungültige Antwort: mehr als %1 Bytes";
// libcurl's failures in the program's words; %1 is the host.
const char* const KHostNotFound = "Server „%1“ nicht gefunden";
const char* const KProxyNotFound = "Proxy-Server nicht gefunden";
const char* const KNoConnect = "Server „%1“ nicht erreichbar";
const char* const KTimedOut = "Server „%1“ antwortet nicht (Zeitüberschreitung)";
const char* const KCertificate = "Das Zertifikat von „%1“ wird nicht anerkannt";
const char* const KNoTls = "Keine sichere Verbindung zu „%1“ möglich";
const char* const KInterrupted = "Verbindung zu „%1“ abgebrochen";
const char* const KBadAddress = "Ungültige Adresse: %1";
const char* const KNoMemory = "Zu wenig Arbeitsspeicher für die Übertragung";
const char* const KNoStart = "Die Übertragung konnte nicht gestartet werden";
const char* const KAborted = "Übertragung abgebrochen";
const char* const KOther = "Übertragung mit „%1“ fehlgeschlagen (Fehler %2)";

// Which of the texts above a libcurl result code gets.
const char* FailureText(int code) {
    // Codes that mean the same to a user share a text. A code without a case still gets a message,
    // because KOther carries its number.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return KHostNotFound;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return KProxyNotFound;
    case CURLE_COULDNT_CONNECT:
        return KNoConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return KTimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return KCertificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CLIENTCERT:
        return KNoTls;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
        return KInterrupted;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return KBadAddress;
    case CURLE_OUT_OF_MEMORY:
        return KNoMemory;
    case CURLE_FAILED_INIT:
        return KNoStart;
    // CurlPerform turns this code into EKXSyncCancelled before it gets as far as CurlFailure, so
    // this text serves callers that pass the code themselves.
    case CURLE_ABORTED_BY_CALLBACK:
        return KAborted;
    default:
        return KOther;
    }
}

// The host a message may name: never the path or the query of the address, which may hold a token.
QString ShownHost(const QString& url) {
    // QUrl splits off user name, password and port by itself, so a parsed address yields the bare
    // host.
    const QUrl parsed(url.trimmed());
    if (!parsed.host().isEmpty())
        return parsed.host();
    // An address that does not parse: its text up to the path, without anything that may be a secret.
    QString head = url.trimmed().section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    const qsizetype scheme = head.indexOf(QLatin1String("://"));
    const qsizetype slash = head.indexOf(QLatin1Char('/'), scheme < 0 ? 0 : scheme + 3);
    if (slash >= 0)
        head.truncate(slash);
    // Everything up to the last "@" goes, as user name and password stand before it; the scheme
    // goes with them.
    if (const qsizetype at = head.lastIndexOf(QLatin1Char('@')); at >= 0)
        head = head.mid(at + 1);
    // Keeps a long piece of garbage from filling the message.
    return head.left(100);
}

struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TCurl = std::unique_ptr<CURL, TCurlDeleter>;
using TSlist = std::unique_ptr<curl_slist, TSlistDeleter>;

// libcurl's global start must be over before handles are made, and threads may arrive here
// together: call_once lets one run it while the others wait.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks gather during one transfer. A Cap of 0 means no limit. TooLarge records why
// CollectBody stopped, since libcurl itself reports just a write error.
struct TTransfer {
    TKXCurlAnswer Answer;
    qint64 Cap = 0;
    bool TooLarge = false;
};

// libcurl hands over the body in pieces of its own size. The cap is checked before the append, so
// Body never grows beyond it: with a cap of 100 and 90 bytes held, 10 more are taken, while 20
// more end the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    auto* transfer = static_cast<TTransfer*>(target);
    const qint64 bytes = static_cast<qint64>(size * count);
    if (transfer->Cap > 0 && transfer->Answer.Body.size() + bytes > transfer->Cap) {
        transfer->TooLarge = true;
        return 0; // ends the transfer with a write error
    }
    transfer->Answer.Body.append(data, bytes);
    return size * count;
}

// Gets one header line per call, the status line and the closing blank line included. It returns
// the full count even for lines it drops, because any other number would make libcurl end the
// transfer.
size_t CollectHeader(char* data, size_t size, size_t count, void* target) {
    auto* headers = &static_cast<TTransfer*>(target)->Answer.Headers;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    // Each answer of a redirect chain starts with its status line: keep the last answer's headers.
    if (line.startsWith("HTTP/")) {
        headers->clear();
        return size * count;
    }
    const qsizetype colon = line.indexOf(':');
    // Splits at the first colon, so a value may contain more of them. The blank line has no colon
    // and is skipped.
    if (colon > 0)
        headers->emplace_back(QString::fromLatin1(line.left(colon).trimmed()),
                              QString::fromUtf8(line.mid(colon + 1).trimmed()));
    return size * count;
}

// A result other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. A null flag means the
// call cannot be cancelled.
int CheckAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(flag);
    return abort != nullptr && abort->load() ? 1 : 0;
}

// Builds the list that libcurl reads during the transfer; the result must therefore outlive
// curl_easy_perform. The lines themselves are copied by curl_slist_append.
TSlist HeaderList(const std::vector<QByteArray>& lines) {
    curl_slist* list = nullptr;
    auto add = [&list](const QByteArray& line) {
        curl_slist* grown = curl_slist_append(list, line.constData());
        // A failed append leaves the old list as it was and still ours to free; no TSlist owns it
        // yet, so it has to happen before the throw.
        if (grown == nullptr) {
            curl_slist_free_all(list);
            throw CurlFailure(CURLE_OUT_OF_MEMORY, QString(), QStringLiteral("out of memory"));
        }
        list = grown;
    };
    // libcurl would add "Expect: 100-continue" to large uploads and wait for the server first.
    add("Expect:");
    for (const QByteArray& line : lines)
        add(line);
    return TSlist(list);
}

} // namespace

void RegisterCurlTransferTexts() {
    // clang-format off
    RegisterErrorTexts({
        KTooLarge, "Invalid answer: more than %1 bytes",
        KHostNotFound, "Server “%1” not found",
        KProxyNotFound, "Proxy server not found",
        KNoConnect, "Server “%1” cannot be reached",
        KTimedOut, "Server “%1” does not answer (timed out)",
        KCertificate, "The certificate of “%1” is not trusted",
        KNoTls, "No secure connection to “%1” possible",
        KInterrupted, "Connection to “%1” broken off",
        KBadAddress, "Invalid address: %1",
        KNoMemory, "Not enough memory for the transfer",
        KNoStart, "The transfer could not be started",
        KAborted, "Transfer cancelled",
        KOther, "Transfer with “%1” failed (error %2)",
    });
    // clang-format on
}

// The values follow the placeholders of the text: the host is %1, for KOther the code is %2, and
// the library's text comes last. A write error (23) gives host, "23", text; a failed host lookup
// gives host, text.
EKXHttpTransport CurlFailure(int curlCode, const QString& url, const QString& libraryText) {
    const char* text = FailureText(curlCode);
    QStringList values{ShownHost(url)};
    // Compares addresses, not characters, which works because FailureText returns this very
    // constant.
    if (text == KOther)
        values << QString::number(curlCode);
    values << libraryText;
    return EKXHttpTransport(QString::fromUtf8(text), values);
}

QString CauseMessageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const EKXError*>(&error))
        return own->UserMessage();
    return QString::fromUtf8(error.what());
}

bool IsLoopbackHost(const QString& host) {
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    if (SameAscii(bare, u"localhost"))
        return true;
    const QHostAddress address(bare);
    return !address.isNull() && address.isLoopback();
}

TKXCurlAnswer CurlPerform(const TKXCurlCall& call) {
    InitCurlOnce();
    TCurl curl(curl_easy_init());
    if (!curl)
        throw CurlFailure(CURLE_FAILED_INIT, QString::fromUtf8(call.Url),
                          QStringLiteral("libcurl could not start"));
    CURL* h = curl.get();
    // Held in a local until the end of the function, because the handle keeps just a pointer to
    // the list. The same goes for transfer, error and the caller's Url and Body.
    TSlist headers = HeaderList(call.HeaderLines);
    TTransfer transfer;
    transfer.Cap = call.MaxAnswerBytes;
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, call.Url.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, call.ConnectTimeoutMs);
    // Limits the whole transfer, connecting included, so a large body needs a larger value from
    // the caller.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, call.TimeoutMs);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed but returned with its 3xx status and headers for the caller to
    // judge.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Stops early when the server announces a length above the cap. An answer without a stated
    // length is caught by CollectBody while it arrives.
    if (call.MaxAnswerBytes > 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(call.MaxAnswerBytes));
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(call.Abort));
    // CheckAbort is called only when progress reports are switched on, which this 0 does.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (call.Method == "GET" && !call.SendBody) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (call.SendBody) {
        // CURLOPT_POST makes libcurl send POSTFIELDS as the body; for PUT or PATCH the custom
        // request below changes just the method word. An empty Body with SendBody set goes out
        // with length 0.
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, call.Body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.Body.size()));
        if (call.Method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, call.Method.constData());
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, call.Method.constData());
    }

    const CURLcode code = curl_easy_perform(h);
    if (code == CURLE_ABORTED_BY_CALLBACK)
        throw EKXSyncCancelled(QStringLiteral("Abgebrochen"));
    // Must come before the general check: a stop by CollectBody arrives as a write error and would
    // otherwise be reported as an unknown failure.
    if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw EKXSyncTooLarge(QString::fromUtf8(KTooLarge), {QString::number(call.MaxAnswerBytes)});
    if (code != CURLE_OK)
        throw CurlFailure(code, QString::fromUtf8(call.Url),
                          QString::fromUtf8(error[0] != 0 ? error : curl_easy_strerror(code)));
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    transfer.Answer.Status = static_cast<int>(status);
    // The answer is a member of a local, which return would copy; the move hands over the body
    // without that.
    return std::move(transfer.Answer);
}

} // namespace kx
