#pragma once
// The encrypted sync container ("KXSC": magic, version, an encrypted database, a MAC) that carries
// metadata, rows and one block of bytes, and the space marker space.json.

#include "core/SyncContainerRows.h"
#include "sync/SyncContainerBound.h"

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace kx {

// The container bytes of content under the 32-byte encryption key of a code (TKXSyncKeys::EncKey).
// The database goes through a temporary file of its own (0600, in a private folder), removed on every
// path. Raises EKXSync "Sync-Schlüssel fehlt" for a key of another length; store failures propagate.
// Any thread; calls do not share state.
QByteArray EncodeContainer(const QByteArray& encKey, const TKXSyncContainer& content);
// Reads container bytes (caller-owned, outside input). Checks, before any byte reaches a file: the key
// length (EKXSync "Sync-Schlüssel fehlt"), the length and magic (EKXSyncWrongCode "Kein Karvex-Sync-
// Objekt"), the version (EKXSync "Sync-Objekt aus einer neueren Version ..."), the MAC in constant time
// (EKXSyncWrongCode "Sync-Daten passen nicht zum Code oder sind beschädigt": a wrong code and damaged
// data look the same). Failures of the database propagate after the temporary files are removed.
TKXSyncContainer DecodeContainer(const QByteArray& encKey, const QByteArray& bytes);

// A container whose only content is the meta pair "json" (device records, the move notice).
QByteArray EncodeJsonContainer(const QByteArray& encKey, const QString& json);
// The "json" meta value of a container; empty when it has none. Fails as DecodeContainer.
QString DecodeJsonContainer(const QByteArray& encKey, const QByteArray& bytes);

// One line of JSON text with every character outside 32..127 escaped, so a marker or record reads the
// same in any encoding a store or a person may assume.
QString JsonAscii(const QString& text);

// The UTF-8 bytes of space.json: format 1, the creation time text, the app name and the check value of
// the key; one line, every character outside 32..127 escaped.
QByteArray BuildSpaceJson(const QByteArray& encKey, const QString& createdUtc);
// Whether a space.json belongs to the key. Raises EKXSync "space.json ist beschädigt" when it is no JSON
// object, and "Sync-Raum aus einer neueren Version ..." when its format is above 1.
bool CheckSpaceJson(const QByteArray& encKey, const QByteArray& bytes);

// Registers the unit's text pairs.
// Removes the private temporary folders ("kxsync_*" in the system's temporary folder, this user's)
// that container runs killed before their clean-up left behind, once they are older than an hour (a
// run of another instance of the program may still be using a newer one). Returns how many went.
int RemoveLeftoverContainerFolders();

void RegisterSyncCryptoTexts();

} // namespace kx
