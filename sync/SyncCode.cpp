/*
 * Turns random bytes into a typeable code, reads such codes back and derives from them a space
 * name, an access token and an encryption key. NewSyncCode draws a payload and FormatSyncCode adds
 * its check characters; ParseSyncCode undoes this and yields the bare payload that the derivations
 * take. DeriveSyncKeys bundles the derivations behind a one-entry cache under a mutex, with an
 * atomic count of its misses beside it. The hash, HMAC and PBKDF2 functions wrap OpenSSL and keep
 * no state between calls.
 */
#include "sync/SyncCode.h"

#include "core/Lang.h"
#include "sync/SyncStore.h"

#include <atomic>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <string_view>

namespace kx {

namespace {

const char* const KRandomFailed = "SecRandomCopyBytes fehlgeschlagen";
const char* const KDeriveFailed = "Schlüsselableitung fehlgeschlagen";

const char* const KCheckEmpty = "Bitte den Sync-Code eingeben.";
const char* const KCheckLength = "Der Sync-Code ist zu kurz oder zu lang.";
const char* const KCheckChar = "Der Sync-Code enthält ungültige Zeichen.";
const char* const KCheckChecksum = "Der Sync-Code ist nicht korrekt – bitte auf Tippfehler prüfen.";

// A character's position is its 5-bit value, so reordering would change the check characters of
// codes already in use. I, L, O and U are absent; the parser maps the first three to digits and
// refuses U.
constexpr std::string_view KAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int KPayloadLength = 20;
constexpr int KDerivationRounds = 100000;
constexpr int KKeyLength = 32;

// The fixed inputs of the derivations. Every device must use exactly these: changing one splits
// devices that share a code (a known-answer test pins the results).
constexpr std::string_view KSaltPrefix = "karvex|sync|code|keyderivation-v1|";
constexpr std::string_view KSpaceLabel = "kx-space-id-1|";
constexpr std::string_view KTokenLabel = "auth-token-1";
constexpr std::string_view KEncLabel = "enc-key-v01";
// Stops the build when a label gains or loses a character; a change of equal length passes here.
static_assert(KSaltPrefix.size() == 34 && KSpaceLabel.size() == 14 && KTokenLabel.size() == 12 &&
              KEncLabel.size() == 11);

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Touches only a to z, so the length stays the same and no locale matters. QString::toUpper would
// turn "ß" into "SS".
QString UpperAscii(const QString& text) {
    QString upper = text;
    for (QChar& c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

// Lock guards Keys. There is one slot, so alternating between two codes derives anew each time.
struct TKeyCache {
    std::mutex Lock;
    TKXSyncKeys Keys;
};

TKeyCache& KeyCache() {
    static TKeyCache cache;
    return cache;
}

// Atomic because DeriveSyncKeys raises it outside the cache lock.
std::atomic<int64_t> GDerivations{0};

} // namespace

void RegisterSyncCodeTexts() {
    // clang-format off
    RegisterErrorTexts({
        KRandomFailed, "SecRandomCopyBytes failed",
        KDeriveFailed, "Key derivation failed",
    });
    // These four go through Tr in SyncCodeCheckText, while the two above are thrown as exception
    // texts, hence the separate registrations.
    RegisterTranslations({
        KCheckEmpty, "Please enter the sync code.",
        KCheckLength, "The sync code is too short or too long.",
        KCheckChar, "The sync code contains invalid characters.",
        KCheckChecksum, "The sync code is not correct – please check for typos.",
    });
    // clang-format on
}

QString TKXSyncKeys::EncKeyHex() const {
    return BytesToHex(EncKey);
}

// ---- primitives ----------------------------------------------------------------------------------

QByteArray SecureRandomBytes(int count) {
    // A count of zero or less gives an empty array without asking the generator. On failure the
    // exception keeps the uninitialised bytes from reaching the caller.
    QByteArray bytes(std::max(count, 0), Qt::Uninitialized);
    if (bytes.isEmpty())
        return bytes;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        throw ESyncRandom(QString::fromUtf8(KRandomFailed));
    return bytes;
}

QString RandomHex(int byteCount) {
    return BytesToHex(SecureRandomBytes(byteCount));
}

QString BytesToHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

QByteArray Sha256Bytes(const QByteArray& bytes) {
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()),
           reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

QString Sha256Hex(const QString& text) {
    return BytesToHex(Sha256Bytes(text.toUtf8()));
}

// Takes the data as a view so that DecodeContainer can check a large container without copying it.
QByteArray HmacSha256(const QByteArray& key, QByteArrayView data) {
    QByteArray mac(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    unsigned int length = 0;
    // An empty key is a valid HMAC key; OpenSSL wants a non-null pointer for it.
    static const char KNoKey = 0;
    HMAC(EVP_sha256(), key.isEmpty() ? &KNoKey : key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()),
         reinterpret_cast<unsigned char*>(mac.data()), &length);
    return mac;
}

QString HmacSha256Hex(const QByteArray& key, const QString& text) {
    return BytesToHex(HmacSha256(key, text.toUtf8()));
}

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength) {
    // Checked before the array is made, since keyLength is also its size.
    if (iterations < 1 || keyLength < 1)
        throw EKXSync(QString::fromUtf8(KDeriveFailed));
    QByteArray key(keyLength, Qt::Uninitialized);
    static const char KEmpty = 0;
    if (PKCS5_PBKDF2_HMAC(password.isEmpty() ? &KEmpty : password.constData(),
                          static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.isEmpty() ? &KEmpty : salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), keyLength,
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw EKXSync(QString::fromUtf8(KDeriveFailed));
    return key;
}

// ---- codes ---------------------------------------------------------------------------------------

QString NewSyncCode() {
    const QByteArray random = SecureRandomBytes(KPayloadLength);
    QString payload;
    payload.reserve(KPayloadLength);
    // 256 is a multiple of 32, so masking to five bits keeps the characters equally likely: byte
    // 0xE7 (231) gives 7, the character '7'. Twenty of them carry the 100 bits.
    for (const char byte : random)
        payload += QLatin1Char(KAlphabet[static_cast<unsigned char>(byte) & 0x1F]);
    return FormatSyncCode(payload);
}

QString FormatSyncCode(const QString& payload20) {
    QString code = QStringLiteral("KXS");
    for (int i = 0; i < KPayloadLength; i += 4)
        code += QLatin1Char('-') + payload20.mid(i, 4);
    return code + QLatin1Char('-') + SyncCodeCheckChars(payload20);
}

QString SyncCodeCheckChars(const QString& payload20) {
    const QByteArray digest = Sha256Bytes(UpperAscii(payload20).toUtf8());
    // The top 10 bits of the digest, 0 to 1023, split into two alphabet positions. Digest bytes
    // 0xAB 0xCD give 171 * 4 + 3 = 687, then 21 and 15, so "NF". A random typo slips through about
    // once in 1024.
    const int v = (static_cast<unsigned char>(digest[0]) << 2) | (static_cast<unsigned char>(digest[1]) >> 6);
    const char chars[2] = {KAlphabet[v / 32], KAlphabet[v % 32]};
    return QString::fromLatin1(chars, 2);
}

TKXCodeCheck ParseSyncCode(const QString& typed, QString& payload20) {
    // Cleared first, so each early return leaves it empty.
    payload20.clear();
    QString code;
    code.reserve(typed.size());
    for (const QChar c : UpperAscii(typed))
        if (!QStringView(u"\t\n\r -._").contains(c))
            code += c;
    if (code.isEmpty())
        return TKXCodeCheck::ccEmpty;
    // 25 is the prefix (3), payload (20) and check characters (2). K, X and S are also alphabet
    // characters, so a bare 22-character code may begin with "KXS" and must keep it; the length
    // tells the two apart.
    if (code.size() == 25 && code.startsWith(QLatin1String("KXS")))
        code.remove(0, 3);
    if (code.size() != KPayloadLength + 2)
        return TKXCodeCheck::ccLength;
    // Runs over the check characters too, so a misread 0 or 1 there is mended before the
    // comparison.
    for (QChar& c : code) {
        if (c == QLatin1Char('I') || c == QLatin1Char('L'))
            c = QLatin1Char('1');
        else if (c == QLatin1Char('O'))
            c = QLatin1Char('0');
        // The range test comes before the narrowing to char; otherwise U+0141 would be cut to 0x41
        // and pass as 'A'.
        if (c.unicode() > 0x7F || KAlphabet.find(static_cast<char>(c.unicode())) == std::string_view::npos)
            return TKXCodeCheck::ccChar;
    }
    const QString payload = code.left(KPayloadLength);
    if (code.mid(KPayloadLength) != SyncCodeCheckChars(payload))
        return TKXCodeCheck::ccChecksum;
    payload20 = payload;
    return TKXCodeCheck::ccOk;
}

QString SyncCodeCheckText(TKXCodeCheck check) {
    switch (check) {
    case TKXCodeCheck::ccOk:
        return {};
    case TKXCodeCheck::ccEmpty:
        return Tr(KCheckEmpty);
    case TKXCodeCheck::ccLength:
        return Tr(KCheckLength);
    case TKXCodeCheck::ccChar:
        return Tr(KCheckChar);
    case TKXCodeCheck::ccChecksum:
        return Tr(KCheckChecksum);
    }
    return {};
}

// ---- derivations ---------------------------------------------------------------------------------

QString SyncSpaceId(const QString& code) {
    // One hash and no PBKDF2, cut to half the digest (128 bits). Only case is evened out, here and
    // in DeriveSyncKey: a code with its hyphens or prefix gives different results from its bare
    // payload.
    return Sha256Hex(Latin1(KSpaceLabel) + UpperAscii(code)).left(32);
}

QByteArray DeriveSyncKey(const QString& code, const QString& label) {
    // The label ends the salt, which is what makes the token and the encryption key of one code
    // differ.
    return Pbkdf2Sha256(UpperAscii(code).toUtf8(), (Latin1(KSaltPrefix) + label).toUtf8(), KDerivationRounds,
                        KKeyLength);
}

QString SyncAuthToken(const QString& code) {
    return BytesToHex(DeriveSyncKey(code, Latin1(KTokenLabel)));
}

QByteArray SyncEncKey(const QString& code) {
    return DeriveSyncKey(code, Latin1(KEncLabel));
}

TKXSyncKeys DeriveSyncKeys(const QString& code) {
    const QString upper = UpperAscii(code);
    TKeyCache& cache = KeyCache();
    {
        const std::lock_guard guard(cache.Lock);
        // A fresh cache holds an empty Code20, so without the first test an empty code would match
        // it and get back an unfilled key set.
        if (!upper.isEmpty() && cache.Keys.Code20 == upper)
            return cache.Keys;
    }
    // The slow part runs outside the lock, so other threads are not held up by it.
    TKXSyncKeys keys;
    keys.Code20 = upper;
    keys.SpaceId = SyncSpaceId(upper);
    // This and the next line each run the full 100,000 rounds, so a miss costs 200,000.
    keys.AuthToken = SyncAuthToken(upper);
    keys.EncKey = SyncEncKey(upper);
    ++GDerivations;
    const std::lock_guard guard(cache.Lock);
    // Stored only once complete, so a reader never sees a half-filled set. When two threads derive
    // at once, the later one stays in the slot.
    cache.Keys = keys;
    return keys;
}

int64_t SyncKeySetDerivations() {
    return GDerivations.load();
}

} // namespace kx
