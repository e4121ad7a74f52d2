// The readers of what cloud services and the browser send: error bodies, token answers, Retry-After
// values, query strings and the loopback listener's request line. Beyond "no crash": percent encoding
// round-trips, and a value put into a query is read back unchanged.
#include "fuzz/FuzzSupport.h"
#include "sync/CloudHttp.h"
#include "sync/OAuth.h"
#include "sync/OAuthSignIn.h"

#include <QJsonObject>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = kx::fuzz::Text(data, size);

    kx::TKXCloudResponse response;
    response.Status = size > 0 ? 400 + data[0] % 200 : 500;
    response.Body = bytes;
    kx::fuzz::Check(!kx::CloudErrorText(response).isEmpty(), "error text is never empty");
    if (const std::optional<QJsonObject> object = response.JsonObject()) {
        for (const QString& key : object->keys()) {
            kx::JsonInt64(*object, key, 0);
            kx::JsonMemberText(*object, key);
        }
    }
    const kx::TKXOAuthToken token = kx::TKXOAuthToken::FromJson(text);
    kx::fuzz::Check(token.ExpiresAt >= 0, "expiry is never negative");
    if (!token.IsEmpty())
        kx::fuzz::Check(kx::TKXOAuthToken::FromJson(token.ToJson()).ToJson() == token.ToJson(),
                        "token round trip");

    const int wait = kx::RetryAfterMs(text);
    kx::fuzz::Check(wait >= -1 && wait <= 60000, "Retry-After within its cap");
    kx::IsoToUtc(text);
    kx::RequestTarget(bytes);
    kx::QueryParam(text, QStringLiteral("code"));
    kx::PercentDecode(text);

    kx::fuzz::Check(kx::PercentDecode(kx::PercentEncode(text)) == text, "percent encoding round trip");
    const QString url = QStringLiteral("/?x=1&code=") + kx::PercentEncode(text) + QStringLiteral("&state=s");
    kx::fuzz::Check(kx::QueryParam(url, QStringLiteral("code")) == text, "query value read back");
    return 0;
}
