#include "sync/SyncCrypto.h"

#include "core/Errors.h"
#include "sync/SyncCode.h"
#include "sync/SyncStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <utime.h>

using namespace kx;

namespace {

// The encryption key of the code 0123456789ABCDEFGHJK (see the sync code's known answers).
const QByteArray KKey =
    QByteArray::fromHex("4a07b46a3496ee567d4795019939a1e710b8b5e6d053443521dd846b933f9ec2");
const QByteArray KOtherKey = QByteArray(32, '\x42');

// Points the temporary folder at a fresh one of the test's own while it lives, so files that other
// test processes leave meanwhile are not counted.
class TOwnTempFolder {
public:
    TOwnTempFolder() : FTmpDir("TMPDIR", FDir.Path().toLocal8Bit()) {}
    QStringList Entries() const {
        return QDir(FDir.Path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    test::TTempDir FDir;
    test::TEnvGuard FTmpDir;
};

TKXSyncContainer Sample() {
    TKXSyncContainer c;
    c.SetMeta("kind", "pk");
    c.SetMeta("device", "0123456789abcdef");
    c.SetMeta("kind", "snap"); // replaces, keeps the place
    for (int i = 0; i < 5; ++i)
        c.Rows.push_back({"entry", QString("e%1").arg(4 - i), QString("000000000100%1-0000-ab").arg(i), "ab",
                          i == 2 ? QString() : QString(R"({"id":"e%1","note":"Öl – \"x\""})").arg(4 - i)});
    c.Blob = QByteArray("\x00\x01\xff binary\x00", 11);
    return c;
}

// The message of the exception that f raises, and that it is of the family E.
template <class E, class F>
QString MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString("other exception: ") + e.what();
    }
    return "no exception";
}

const QString KWrongCode = "Sync-Daten passen nicht zum Code oder sind beschädigt";

} // namespace

TEST(SyncCrypto, RoundTripKeepsMetaRowsAndBlob) {
    const TOwnTempFolder temp;
    const TKXSyncContainer in = Sample();
    const QByteArray bytes = EncodeContainer(KKey, in);
    EXPECT_TRUE(bytes.startsWith("KXSC\x01"));
    EXPECT_FALSE(bytes.contains("binary")) << "the blob travels encrypted";
    const TKXSyncContainer out = DecodeContainer(KKey, bytes);
    EXPECT_EQ(out.Meta, in.Meta);
    EXPECT_EQ(out.MetaValue("kind"), "snap");
    EXPECT_EQ(out.MetaValue("KIND", "none"), "none");
    EXPECT_EQ(out.Rows, in.Rows);
    EXPECT_TRUE(out.Rows[2].Json.isEmpty());
    EXPECT_EQ(out.Blob, in.Blob);
    EXPECT_EQ(temp.Entries(), QStringList());
}

TEST(SyncCrypto, EmptyContainerAndJsonContainer) {
    const QByteArray bytes = EncodeContainer(KKey, {});
    EXPECT_GT(bytes.size(), 37);
    const TKXSyncContainer out = DecodeContainer(KKey, bytes);
    EXPECT_TRUE(out.Meta.empty());
    EXPECT_TRUE(out.Rows.empty());
    EXPECT_TRUE(out.Blob.isEmpty());
    EXPECT_EQ(DecodeJsonContainer(KKey, bytes), "");
    EXPECT_EQ(DecodeJsonContainer(KKey, EncodeJsonContainer(KKey, R"({"name":"Büro"})")),
              R"({"name":"Büro"})");
}

// A receipt's container never outgrows the bound the folder store caps objects by, and the bound stays
// close to the receipt's own size. The blocks straddle the page's share of a block.
TEST(SyncCrypto, ReceiptContainerStaysWithinItsBound) {
    const qint64 sizes[] = {0, 1, 4011, 4012, 4013, 100000, 3 * 1024 * 1024 + 7};
    for (const qint64 size : sizes) {
        SCOPED_TRACE(size);
        TKXSyncContainer receipt;
        receipt.SetMeta("type", "attachment");
        receipt.SetMeta("file_name", "2026/0123456789abcdef0123456789abcdef.pdf");
        receipt.Blob = QByteArray(static_cast<qsizetype>(size), 'r');
        const qint64 encoded = EncodeContainer(KKey, receipt).size();
        EXPECT_LE(encoded, SyncContainerBound(size));
        EXPECT_LT(SyncContainerBound(size), size * 103 / 100 + 128 * 1024);
    }
}

TEST(SyncCrypto, DecodeErrors) {
    const TOwnTempFolder temp;
    const QByteArray good = EncodeContainer(KKey, Sample());
    QByteArray newer = good;
    newer[4] = 2; // the version is read before the MAC
    QByteArray badMagic = good;
    badMagic[0] = 'X';
    struct TCase {
        const char* Name;
        QByteArray Key;
        QByteArray Bytes;
        QString Message;
        bool WrongCode;
    } const cases[] = {
        {"short", KKey, good.left(36), "Kein Karvex-Sync-Objekt", true},
        {"bad magic", KKey, badMagic, "Kein Karvex-Sync-Objekt", true},
        {"newer version", KKey, newer, "Sync-Objekt aus einer neueren Version – bitte die App aktualisieren",
         false},
        {"other code's key", KOtherKey, good, KWrongCode, true},
        {"truncated", KKey, good.left(good.size() - 1), KWrongCode, true},
        {"key of another length", KKey.left(31), good, "Sync-Schlüssel fehlt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MessageOf<EKXSync>([&] { DecodeContainer(c.Key, c.Bytes); }), c.Message);
        EXPECT_EQ(MessageOf<EKXSyncWrongCode>([&] { DecodeContainer(c.Key, c.Bytes); }) == c.Message,
                  c.WrongCode);
    }
    EXPECT_EQ(MessageOf<EKXSync>([&] { EncodeContainer(QByteArray(16, 'k'), {}); }), "Sync-Schlüssel fehlt");
    EXPECT_EQ(temp.Entries(), QStringList());
}

TEST(SyncCrypto, AnyFlippedByteIsCaught) {
    const QByteArray good = EncodeContainer(KKey, Sample());
    // Every byte after the version, the MAC included: one bit flipped is a wrong-code error.
    for (qsizetype i = 5; i < good.size(); i += (i < 64 || i > good.size() - 40) ? 1 : 97) {
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x01);
        EXPECT_EQ(MessageOf<EKXSyncWrongCode>([&] { DecodeContainer(KKey, bad); }), KWrongCode)
            << "byte " << i;
    }
}

// Pins the MAC label and layout: the HMAC computed apart (Python hmac) over magic, version and body.
TEST(SyncCrypto, KnownContainerMac) {
    const TOwnTempFolder temp;
    const QByteArray signedPart = QByteArray("KXSC\x01", 5) + "not a database";
    const QByteArray bytes =
        signedPart + QByteArray::fromHex("e86e23be86ec6391d5f6d19b45971fb2799f4a27956152dc3db684b6ef21a87d");
    // The MAC matches, so the failure comes from the body, which is no database.
    const QString message = MessageOf<EKXError>([&] { DecodeContainer(KKey, bytes); });
    EXPECT_NE(message, KWrongCode);
    EXPECT_NE(message, "no exception");
    EXPECT_EQ(temp.Entries(), QStringList()) << "removed when reading fails too";
}

TEST(SyncCrypto, SpaceMarker) {
    const QByteArray json = BuildSpaceJson(KKey, "2025-03-07T14:05:09Z");
    EXPECT_EQ(json, R"({"format":1,"created":"2025-03-07T14:05:09Z","app":"Karvex",)"
                    R"("check":"589713187e24e2129f1f406cf8d36e3b92fb7d61dc828d83088279ff99ca51ef"})");
    EXPECT_TRUE(CheckSpaceJson(KKey, json));
    EXPECT_FALSE(CheckSpaceJson(KOtherKey, json));
    const QByteArray check = "589713187e24e2129f1f406cf8d36e3b92fb7d61dc828d83088279ff99ca51ef";
    EXPECT_TRUE(CheckSpaceJson(KKey, QByteArray(json).replace(check, check.toUpper())));
    EXPECT_EQ(BuildSpaceJson(KKey, "ä\n").mid(0, 36), R"({"format":1,"created":"\u00e4\u000a")");
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        QString Message;
    } const cases[] = {
        {"not JSON", "space", "space.json ist beschädigt"},
        {"an array", "[1]", "space.json ist beschädigt"},
        {"format 2", R"({"format":2,"check":"x"})",
         "Sync-Raum aus einer neueren Version – bitte die App aktualisieren"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MessageOf<EKXSync>([&] { CheckSpaceJson(KKey, c.Bytes); }), c.Message);
    }
    EXPECT_FALSE(CheckSpaceJson(KKey, R"({"check":"abc"})")); // format 0 when absent
}

namespace kx {
namespace {

// Folders of killed container runs go once they are an hour old; newer ones may belong to another
// instance of the program, and other folders are not ours.
TEST(SyncCrypto, LeftoverContainerFoldersOlderThanAnHourGo) {
    test::TTempDir temp;
    const test::TEnvGuard tmpdir("TMPDIR", QFile::encodeName(temp.Path()));
    const auto folder = [&](const char* name, int ageSeconds) {
        const QString path = temp.File(QString::fromLatin1(name));
        QDir().mkpath(path);
        const time_t when = ::time(nullptr) - ageSeconds;
        const utimbuf times{when, when};
        ::utime(QFile::encodeName(path).constData(), &times);
    };
    folder("kxsync_old1", 7200);
    folder("kxsync_old2", 3700);
    folder("kxsync_new", 60);
    folder("other_old", 7200);
    EXPECT_EQ(RemoveLeftoverContainerFolders(), 2);
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"kxsync_new", "other_old"}));
}

} // namespace
} // namespace kx
