/*
 * Checks the sync code from its hash functions up to the derived key set. The primitives are
 * compared with published vectors, and the check characters with a second calculation made here.
 * Formatting and parsing are run against each other and against mistyped input. The last tests pin
 * the derived values and the caching of the key set, where the order of calls matters because the
 * derivation counter is compared before and after.
 */
#include "sync/SyncCode.h"

#include "core/Lang.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <thread>

using namespace kx;

namespace {

// 32 characters, so each stands for 5 bits; I, L, O and U are left out. The parser reads the first
// three as 1, 1 and 0 and refuses U.
const QString KAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
const QString KPayload = "0123456789ABCDEFGHJK";

// The check characters as the format defines them, computed apart from the unit.
QString ExpectedCheckChars(const QString& payload) {
    const QByteArray d = QCryptographicHash::hash(payload.toUpper().toUtf8(), QCryptographicHash::Sha256);
    // The first 10 bits of the digest, 0 to 1023, split into two 5-bit characters. Digest bytes FF
    // C0 would give 1020 + 3 = 1023, which is 31 and 31, so ZZ.
    const int v = (quint8(d[0]) << 2) | (quint8(d[1]) >> 6);
    return QString(KAlphabet[v / 32]) + KAlphabet[v % 32];
}

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

} // namespace

TEST(SyncCode, HmacAndPbkdf2MatchTheRfcVectors) {
    // RFC 4231 cases 1, 2 and 6 (a key longer than a block).
    EXPECT_EQ(HmacSha256(QByteArray(20, '\x0b'), "Hi There").toHex(),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(HmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(
        HmacSha256(QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First").toHex(),
        "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    // RFC 7914 section 11: PBKDF2-HMAC-SHA256 over two blocks.
    EXPECT_EQ(Pbkdf2Sha256("passwd", "salt", 1, 64),
              Hex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                  "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    EXPECT_EQ(Pbkdf2Sha256("Password", "NaCl", 80000, 64),
              Hex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                  "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Zero iterations raise an error instead of returning a key.
    EXPECT_THROW(Pbkdf2Sha256("p", "s", 0, 32), EKXError);
}

TEST(SyncCode, RandomBytesAndHex) {
    EXPECT_TRUE(SecureRandomBytes(0).isEmpty());
    EXPECT_EQ(SecureRandomBytes(20).size(), 20);
    // Two equal draws of 16 bytes would have a chance of 1 in 2^128, so a match points to a
    // generator that repeats itself.
    EXPECT_NE(SecureRandomBytes(16), SecureRandomBytes(16));
    const QString hex = RandomHex(8);
    EXPECT_EQ(hex.size(), 16);
    EXPECT_EQ(hex, hex.toLower());
    // The length is passed because the leading zero byte would otherwise end the string at once.
    EXPECT_EQ(BytesToHex(QByteArray("\x00\xff\x1a", 3)), "00ff1a");
}

TEST(SyncCode, DisplayFormAndCheckCharacters) {
    const QString code = FormatSyncCode(KPayload);
    EXPECT_EQ(code, "KXS-0123-4567-89AB-CDEF-GHJK-" + ExpectedCheckChars(KPayload));
    // 3 prefix letters, 20 payload and 2 check characters, and 6 hyphens.
    EXPECT_EQ(code.size(), 31);
    // Random codes take the round trip through parser and formatter with many payloads, beyond the
    // one fixed example.
    for (int i = 0; i < 50; ++i) {
        const QString fresh = NewSyncCode();
        QString payload;
        ASSERT_EQ(ParseSyncCode(fresh, payload), TKXCodeCheck::ccOk) << fresh.toStdString();
        EXPECT_EQ(SyncCodeCheckChars(payload), ExpectedCheckChars(payload));
        EXPECT_EQ(FormatSyncCode(payload), fresh);
    }
}

TEST(SyncCode, ParserToleranceAndResults) {
    const QString code = FormatSyncCode(KPayload);
    const QString bare = QString(code).remove('-').mid(3); // 22 characters without prefix
    QString swapped = bare;
    // Characters 3 and 4 are '3' and '4', so the swap changes the payload while length and
    // alphabet stay valid; the check characters alone can catch it.
    std::swap(swapped[3], swapped[4]);
    // Valid input has 22 characters, or 25 with the prefix, once separators are gone. "KXS" plus
    // 21 characters makes 24, which fits neither and is a length error. The cases with U and the
    // euro sign keep 22 characters, so they reach the character check.
    struct TCase {
        const char* Name;
        QString Typed;
        TKXCodeCheck Result;
    } const cases[] = {
        {"display form", code, TKXCodeCheck::ccOk},
        {"lower case", code.toLower(), TKXCodeCheck::ccOk},
        {"no hyphens", QString(code).remove('-'), TKXCodeCheck::ccOk},
        {"blanks and dots", QString(code).replace('-', ' ').replace(8, 1, '.'), TKXCodeCheck::ccOk},
        {"tabs, newlines, underscores", "\t" + QString(code).replace('-', '_') + "\r\n", TKXCodeCheck::ccOk},
        {"22 without prefix", bare, TKXCodeCheck::ccOk},
        {"O for zero, I and L for one", "KXS-O" + QString(code).mid(5, 1).replace('1', 'l') + code.mid(6),
         TKXCodeCheck::ccOk},
        {"empty", "", TKXCodeCheck::ccEmpty},
        {"only separators", " - . _ ", TKXCodeCheck::ccEmpty},
        {"one payload character missing", code.left(10) + code.mid(11), TKXCodeCheck::ccLength},
        {"24 starting with KXS", "KXS" + bare.left(21), TKXCodeCheck::ccLength},
        {"letter U", "U" + bare.mid(1), TKXCodeCheck::ccChar},
        {"beyond Latin-1", QString(QChar(0x20AC)) + bare.mid(1), TKXCodeCheck::ccChar},
        {"swapped characters", swapped, TKXCodeCheck::ccChecksum},
        {"wrong check character", bare.left(21) + (bare[21] == 'A' ? "B" : "A"), TKXCodeCheck::ccChecksum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The old value shows that a failed parse clears the payload instead of leaving it.
        QString payload = "stale";
        EXPECT_EQ(ParseSyncCode(c.Typed, payload), c.Result);
        EXPECT_EQ(payload, c.Result == TKXCodeCheck::ccOk ? KPayload : QString());
    }
    SetLanguage("de");
    EXPECT_EQ(SyncCodeCheckText(TKXCodeCheck::ccOk), "");
    EXPECT_EQ(SyncCodeCheckText(TKXCodeCheck::ccChecksum),
              "Der Sync-Code ist nicht korrekt – bitte auf Tippfehler prüfen.");
    SetLanguage("en");
    EXPECT_EQ(SyncCodeCheckText(TKXCodeCheck::ccLength), "The sync code is too short or too long.");
    // Back to German, so that later tests in the same process don't run with the English texts.
    SetLanguage("de");
}

// Pins the fixed salt prefix and labels: a change here would split devices that share a code.
TEST(SyncCode, KnownDerivedValues) {
    // Lower case goes in and the upper-case payload comes out in Code20, so how the code was typed
    // does not change the keys.
    const TKXSyncKeys keys = DeriveSyncKeys(KPayload.toLower());
    EXPECT_TRUE(keys.IsValid());
    EXPECT_EQ(keys.Code20, KPayload);
    EXPECT_EQ(keys.SpaceId, "a99a005c53d3afb21a98c9f1bac894ef");
    EXPECT_EQ(keys.AuthToken, "4b2c07fad5b790e0f05460c6d71883e8f5c1c47c545417d62401322b6d824d3b");
    EXPECT_EQ(keys.EncKeyHex(), "4a07b46a3496ee567d4795019939a1e710b8b5e6d053443521dd846b933f9ec2");
    EXPECT_EQ(SyncSpaceId(KPayload), keys.SpaceId);
}

TEST(SyncCode, TwoDevicesShareKeysAndOtherCodesDoNot) {
    // Differs from KPayload in the last character alone, yet the space id, token and key must each
    // come out different.
    const QString other = "0123456789ABCDEFGHJM";
    // Two "devices": threads deriving on their own.
    TKXSyncKeys a, b;
    // Each thread writes its own key set, and both are joined before the sets are read; reading
    // earlier would be a data race.
    std::thread first([&] {
        a = {KPayload, SyncSpaceId(KPayload), SyncAuthToken(KPayload), SyncEncKey(KPayload)};
    });
    std::thread second([&] { b = {other, SyncSpaceId(other), SyncAuthToken(other), SyncEncKey(other)}; });
    first.join();
    second.join();
    const TKXSyncKeys cached = DeriveSyncKeys(KPayload);
    EXPECT_EQ(a.SpaceId, cached.SpaceId);
    EXPECT_EQ(a.AuthToken, cached.AuthToken);
    EXPECT_EQ(a.EncKey, cached.EncKey);
    EXPECT_NE(b.SpaceId, a.SpaceId);
    EXPECT_NE(b.AuthToken, a.AuthToken);
    EXPECT_NE(b.EncKey, a.EncKey);
    EXPECT_EQ(b.EncKey.size(), 32);
}

TEST(SyncCode, OneDerivationPerCode) {
    const QString code = "ZZZZYYYYXXXXWWWWVVVV";
    // The counter keeps running across tests, so it is compared by difference. This code is used
    // in no other test here, so an earlier one does not leave it cached.
    const int64_t before = SyncKeySetDerivations();
    const TKXSyncKeys first = DeriveSyncKeys(code);
    // The lower-case form must hit the same cached set, so the count rises by one for both calls.
    const TKXSyncKeys again = DeriveSyncKeys(code.toLower());
    EXPECT_EQ(SyncKeySetDerivations(), before + 1);
    EXPECT_EQ(first.EncKey, again.EncKey);
    DeriveSyncKeys(KPayload); // replaces the cached set
    DeriveSyncKeys(code);
    // The cache holds one set: the first call, the change to KPayload and the return to this code
    // each derive once, which makes 3.
    EXPECT_EQ(SyncKeySetDerivations(), before + 3);
}
