#pragma once
// The sync code: generation, display form, the tolerant parser with its check characters, the keys every
// device derives from the code, and the cryptographic primitives of sync.

#include "core/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace kx {

// The secure random source of the system failed; no code or key was produced. Not part of the EKXSync
// family: it says nothing about a store.
class ESyncRandom : public EKXError {
public:
    using EKXError::EKXError;
};

// Everything a device needs of one code. A value; any thread.
struct TKXSyncKeys {
    QString Code20;    // the 20 payload characters, upper case
    QString SpaceId;   // 32 lower-case hex characters: the space's name in a store
    QString AuthToken; // 64 lower-case hex characters: the access token of the maker's cloud
    QByteArray EncKey; // 32 bytes: the key of every container of the space

    bool IsValid() const { return !Code20.isEmpty() && EncKey.size() == 32 && !SpaceId.isEmpty(); }
    QString EncKeyHex() const;
};

enum class TKXCodeCheck { ccOk, ccEmpty, ccLength, ccChar, ccChecksum };

// ---- primitives (OpenSSL); any thread ---------------------------------------------------------------
// count bytes of the system's secure random generator; raises ESyncRandom when it fails.
QByteArray SecureRandomBytes(int count);
QString RandomHex(int byteCount); // lower case, two characters per byte
QString BytesToHex(const QByteArray& bytes);
QByteArray Sha256Bytes(const QByteArray& bytes);
QString Sha256Hex(const QString& text); // of the UTF-8 bytes
QByteArray HmacSha256(const QByteArray& key, QByteArrayView data);
QString HmacSha256Hex(const QByteArray& key, const QString& text); // over the UTF-8 bytes
// PBKDF2 with HMAC-SHA-256 (RFC 8018); iterations >= 1 and keyLength >= 1, else EKXSync.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength);

// ---- codes ---------------------------------------------------------------------------------------
// A new code in display form "KXS-XXXX-XXXX-XXXX-XXXX-XXXX-CC" (100 random bits); raises ESyncRandom.
QString NewSyncCode();
// The display form of 20 payload characters.
QString FormatSyncCode(const QString& payload20);
// The two check characters of 20 payload characters.
QString SyncCodeCheckChars(const QString& payload20);
// Reads a typed or scanned code in any case, with or without the "KXS" prefix, hyphens, blanks, dots or
// underscores, I and L for 1 and O for 0. payload20 is the upper-case payload for ccOk, else empty.
// Never raises.
TKXCodeCheck ParseSyncCode(const QString& typed, QString& payload20);
// The user's text for a parser result (German, translated by Tr); empty for ccOk.
QString SyncCodeCheckText(TKXCodeCheck check);

// ---- derivations (the code is upper-cased first; the engine passes the 20 payload characters) -----
QString SyncSpaceId(const QString& code);
QByteArray DeriveSyncKey(const QString& code, const QString& label); // 32 bytes; 100,000 PBKDF2 rounds
QString SyncAuthToken(const QString& code);
QByteArray SyncEncKey(const QString& code);
// The full key set of a code. The most recent set is cached process-wide, so asking again for the same
// code costs no derivation. Any thread; two threads may derive the same set at once.
TKXSyncKeys DeriveSyncKeys(const QString& code);
// How many key sets DeriveSyncKeys has derived in this process (the cache's misses).
int64_t SyncKeySetDerivations();

// Registers the unit's text pairs.
void RegisterSyncCodeTexts();

} // namespace kx
