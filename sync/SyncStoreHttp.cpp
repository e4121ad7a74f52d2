// The default sender of the sync stores: one libcurl transfer per request.
#include "sync/SyncStore.h"

#include "core/Text.h"

#include <curl/curl.h>

#include <mutex>

namespace kx {

namespace {

constexpr long KConnectTimeoutMs = 15000;
constexpr long KResponseTimeoutMs = 120000;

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

size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* target) {
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare("etag", Qt::CaseInsensitive) == 0)
        *static_cast<QString*>(target) = QString::fromLatin1(line.mid(colon + 1).trimmed());
    return size * count;
}

int CheckAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(flag);
    return abort != nullptr && abort->load() ? 1 : 0;
}

TSlist HeaderList(const TKXHttpRequest& request) {
    curl_slist* list = nullptr;
    auto add = [&list](const QString& line) {
        curl_slist* grown = curl_slist_append(list, line.toUtf8().constData());
        if (grown == nullptr)
            throw EKXHttpTransport(QStringLiteral("out of memory"));
        list = grown;
    };
    // libcurl would add "Expect: 100-continue" to large uploads and wait for the server first.
    add(QStringLiteral("Expect:"));
    for (const TKXHeader& header : request.Headers)
        if (!SameAscii(header.Name, u"Content-Type"))
            add(header.Name + QStringLiteral(": ") + header.Value);
    if (!request.ContentType.isEmpty())
        add(QStringLiteral("Content-Type: ") + request.ContentType);
    return TSlist(list);
}

TKXHttpResponse Perform(const TKXHttpRequest& request, const std::atomic<bool>* abort) {
    InitCurlOnce();
    TCurl curl(curl_easy_init());
    if (!curl)
        throw EKXHttpTransport(QStringLiteral("libcurl could not start"));
    CURL* h = curl.get();
    const QByteArray url = request.Url.toUtf8();
    const QString method = AsciiUpper(request.Method);
    TSlist headers = HeaderList(request);
    TKXHttpResponse response;
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, KConnectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, KResponseTimeoutMs);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.Body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &response.ETag);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (method == QLatin1String("GET")) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        if (method == QLatin1String("PUT"))
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.Body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    }

    const CURLcode code = curl_easy_perform(h);
    if (code == CURLE_ABORTED_BY_CALLBACK)
        throw EKXSyncCancelled(QStringLiteral("Abgebrochen"));
    if (code != CURLE_OK)
        throw EKXHttpTransport(QString::fromUtf8(error[0] != 0 ? error : curl_easy_strerror(code)));
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.Status = static_cast<int>(status);
    return response;
}

} // namespace

TKXHttpFunc DefaultHttpFunc(std::shared_ptr<const std::atomic<bool>> abort) {
    return [abort](const TKXHttpRequest& request) { return Perform(request, abort.get()); };
}

} // namespace kx
