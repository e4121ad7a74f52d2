/*
 * Runs one HTTP request through libcurl on the calling thread and returns an error text, empty on
 * success. SendWebRequest checks the address with IsAllowedServiceUrl, builds the header list,
 * sets up a fresh easy handle and blocks in curl_easy_perform. Meanwhile libcurl calls back into
 * CollectBody, which gathers the answer up to a limit, and CheckAbort, which polls the caller's
 * flag. Calls share nothing but the one-time libcurl setup, so several can run in parallel.
 */
#include "online/Http.h"

#include "core/Errors.h"
#include "sync/CurlTransfer.h"

#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kx {

namespace {

// The same words as the sync transfers use for these failures.
const char* const KInsecure = "Unsichere Adresse (nur HTTPS erlaubt): %1";
const char* const KTooLarge = "Ungültige Antwort: mehr als %1 Bytes";

struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TCurl = std::unique_ptr<CURL, TCurlDeleter>;
using TSlist = std::unique_ptr<curl_slist, TSlistDeleter>;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TSink {
    QByteArray* Body;
    qint64 Limit;
    bool Overflow = false;
};

// Takes a chunk whole or not at all. With a limit of 10 and 8 bytes collected, a chunk of 2 still
// fits and one of 3 sets Overflow, which later lets SendWebRequest tell this stop from other write
// errors.
size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<TSink*>(target);
    const size_t bytes = size * count;
    if (sink->Body->size() + static_cast<qint64>(bytes) > sink->Limit) {
        sink->Overflow = true;
        return 0; // makes libcurl stop with a write error
    }
    sink->Body->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

int CheckAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(flag);
    return abort != nullptr && abort->load() ? 1 : 0;
}

bool AppendHeader(curl_slist*& list, const QByteArray& line) {
    curl_slist* grown = curl_slist_append(list, line.constData());
    // A failed append leaves the old list untouched, so list keeps its value and the caller can
    // still free it.
    if (grown == nullptr)
        return false;
    list = grown;
    return true;
}

} // namespace

bool IsAllowedServiceUrl(const QString& url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Whole host names are compared and the port plays no part: localhost on port 8080 passes,
    // other loopback addresses do not. QUrl gives an IPv6 host without its brackets.
    const QString host = parsed.host().toLower();
    return scheme == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
            host == QLatin1String("::1"));
}

QString SendWebRequest(const TKXWebRequest& request, TKXWebResponse& response,
                       const std::atomic<bool>* abort) {
    response = TKXWebResponse();
    if (!IsAllowedServiceUrl(request.Url)) {
        // Scheme and host only: a query may hold a key.
        const QUrl url(request.Url.trimmed());
        return EKXError(QString::fromUtf8(KInsecure), {url.scheme() + QStringLiteral("://") + url.host()})
            .UserMessage();
    }
    InitCurlOnce();
    TCurl curl(curl_easy_init());
    if (!curl)
        return CurlFailure(CURLE_FAILED_INIT, request.Url, QStringLiteral("libcurl could not start"))
            .UserMessage();
    CURL* h = curl.get();

    curl_slist* list = nullptr;
    // A header name with nothing after the colon removes libcurl's own header, here the "Expect:
    // 100-continue" that can hold back a larger POST body until the server answers.
    bool headersOk = AppendHeader(list, "Expect:");
    for (const auto& [name, value] : request.Headers)
        headersOk = headersOk && AppendHeader(list, name + ": " + value);
    // Takes ownership before the check, so a list cut short by a failed append is freed on the
    // early return too.
    TSlist headers(list);
    if (!headersOk)
        return CurlFailure(CURLE_OUT_OF_MEMORY, request.Url, QStringLiteral("out of memory")).UserMessage();

    const QByteArray url = request.Url.trimmed().toUtf8();
    char error[CURL_ERROR_SIZE] = {0};
    QByteArray body;
    TSink sink{&body, request.MaxBodyBytes};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, KWebUserAgent);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.TimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TimeoutMs));
    // A redirect comes back as an ordinary answer with its 3xx status; following it could lead to
    // an address IsAllowedServiceUrl has not seen.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    if (abort != nullptr) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckAbort);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    if (request.Method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so request.Body must stay unchanged until
        // curl_easy_perform returns. The explicit size lets a body contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.Body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    const CURLcode code = curl_easy_perform(h);
    // Statuses such as 404 or 500 still give CURLE_OK here, so callers must look at
    // response.Status as well as the result.
    if (code != CURLE_OK) {
        if (sink.Overflow)
            return EKXError(QString::fromUtf8(KTooLarge), {QString::number(request.MaxBodyBytes)})
                .UserMessage();
        return CurlFailure(code, request.Url,
                           QString::fromUtf8(error[0] != 0 ? error : curl_easy_strerror(code)))
            .UserMessage();
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.Status = static_cast<int>(status);
    response.Body = std::move(body);
    return QString();
}

} // namespace kx
