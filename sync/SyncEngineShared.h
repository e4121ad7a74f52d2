#pragma once
// What the units of the sync engine share: the storage kinds it knows by name, the default device name
// and small helpers. Internal to the sync library; callers use sync/SyncEngine.h.

#include "core/Errors.h"
#include "sync/SyncCode.h"
#include "sync/SyncCrypto.h"
#include "sync/SyncState.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <exception>

namespace kx::syncengine {

inline const QString KVelteric = QStringLiteral("velteric");
inline const QString KFolder = QStringLiteral("folder");
// The platform's name, as the platform name of the stores is.
inline const QString KDefaultDeviceName = QStringLiteral("Linux");
// How long a set-up or a move waits for a cancelled run to end.
inline constexpr int KStopWaitMs = 60000;

inline QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The state of a failed run: cancelled, auth, wrong code, quota, space missing, else error.
TKXSyncState StatusOfException(const std::exception& error);
// The object of a JSON text; empty for anything else.
QJsonObject ParseObject(const QString& json);
// The text with the code, space id, access token and key of the space masked (any case), for the log.
QString MaskedSecrets(QString text, const TKXSyncKeys& keys);
// Inside a catch block: logs the failure a part of the engine goes on without. Never raises.
void LogSwallowed(const char* what, const TKXSyncKeys* keys, const TKXSyncKeys* other = nullptr) noexcept;

} // namespace kx::syncengine
