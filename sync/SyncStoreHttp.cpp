// The default sender of the maker's cloud store: one libcurl transfer per request.
#include "sync/SyncStore.h"

#include "core/Text.h"
#include "sync/CurlTransfer.h"

namespace kx {

namespace {

constexpr long KConnectTimeoutMs = 15000;
constexpr long KResponseTimeoutMs = 120000;

TKXHttpResponse Perform(const TKXHttpRequest& request, const std::atomic<bool>* abort) {
    TKXCurlCall call;
    const QString method = AsciiUpper(request.Method);
    call.Method = method == QLatin1String("GET") || method == QLatin1String("PUT") ? method.toLatin1()
                                                                                   : QByteArray("POST");
    call.SendBody = call.Method != "GET";
    call.Url = request.Url.toUtf8();
    for (const TKXHeader& header : request.Headers)
        if (!SameAscii(header.Name, u"Content-Type"))
            call.HeaderLines.push_back((header.Name + QStringLiteral(": ") + header.Value).toUtf8());
    if (!request.ContentType.isEmpty())
        call.HeaderLines.push_back(("Content-Type: " + request.ContentType).toUtf8());
    call.Body = request.Body;
    call.ConnectTimeoutMs = KConnectTimeoutMs;
    call.TimeoutMs = KResponseTimeoutMs;
    // No object of a space is larger; an answer beyond it is no answer of the service.
    call.MaxAnswerBytes = KSyncObjectBound;
    call.Abort = abort;
    TKXCurlAnswer answer = CurlPerform(call);
    TKXHttpResponse response;
    response.Status = answer.Status;
    response.Body = std::move(answer.Body);
    for (const auto& [name, value] : answer.Headers)
        if (SameAscii(name, u"ETag"))
            response.ETag = value;
    return response;
}

} // namespace

TKXHttpFunc DefaultHttpFunc(std::shared_ptr<const std::atomic<bool>> abort) {
    return [abort](const TKXHttpRequest& request) { return Perform(request, abort.get()); };
}

} // namespace kx
