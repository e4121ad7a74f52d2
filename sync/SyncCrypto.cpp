#include "sync/SyncCrypto.h"

#include "core/Paths.h"
#include "core/Store.h"
#include "sync/SyncCode.h"
#include "sync/SyncStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <fcntl.h>
#include <mutex>
#include <openssl/crypto.h>
#include <string_view>
#include <unistd.h>

namespace kx {

namespace {

const char* const KKeyMissing = "Sync-Schlüssel fehlt";
const char* const KNotContainer = "Kein Karvex-Sync-Objekt";
const char* const KNewerObject = "Sync-Objekt aus einer neueren Version – bitte die App aktualisieren";
const char* const KMacMismatch = "Sync-Daten passen nicht zum Code oder sind beschädigt";
const char* const KSpaceDamaged = "space.json ist beschädigt";
const char* const KNewerSpace = "Sync-Raum aus einer neueren Version – bitte die App aktualisieren";
const char* const KTempFile = "Temporäre Sync-Datei nicht schreibbar: %1";

constexpr std::string_view KMagic = "KXSC";
constexpr char KVersion = 1;
constexpr int KHeaderSize = 5;
constexpr int KMacSize = 32;
static_assert(synccontainer::KFrameBytes == KHeaderSize + KMacSize);
constexpr int KKeySize = 32;

// Fixed labels of the keys below the encryption key; every device must use exactly these (a
// known-answer test pins them).
constexpr std::string_view KDatabaseLabel = "kxsc-db-k1";
constexpr std::string_view KMacLabel = "kxsc-mac-k1";
constexpr std::string_view KCheckLabel = "space-check";
static_assert(KDatabaseLabel.size() == 10 && KMacLabel.size() == 11);

QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void CheckKey(const QByteArray& encKey) {
    if (encKey.size() != KKeySize)
        throw EKXSync(QString::fromUtf8(KKeyMissing));
}

// Handed to the database layer as a raw key, so a container costs no password derivation.
QByteArray DatabaseKeyHex(const QByteArray& encKey) {
    return HmacSha256(encKey, Bytes(KDatabaseLabel)).toHex();
}

QByteArray MacKey(const QByteArray& encKey) {
    return HmacSha256(encKey, Bytes(KMacLabel));
}

// A folder only this user can enter (0700), removed with everything in it when the object goes, on
// every path out of an encode. Holds one container database being written and its journal.
class TPrivateFile {
public:
    TPrivateFile() : FDir(NewFolder()) {
        if (!FDir.isValid())
            throw EKXSync(QString::fromUtf8(KTempFile), {FDir.errorString()});
        FPath = FDir.filePath(QStringLiteral("kxsync_") + RandomHex(8) + QStringLiteral(".db"));
    }
    const QString& Path() const { return FPath; }

    // Creates the file empty and exclusively with mode 0600; the database opens it as a new one.
    void Create() const {
        const QByteArray name = QFile::encodeName(FPath);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw EKXSync(QString::fromUtf8(KTempFile), {QString::fromLocal8Bit(strerror(errno))});
        ::close(fd);
    }

    // The file's bytes after head, read straight into one array with room for tail more bytes, so
    // that a container of many megabytes is not copied again to be framed.
    QByteArray ReadFramed(const QByteArray& head, qsizetype tail) const {
        QFile file(FPath);
        if (!file.open(QIODevice::ReadOnly))
            throw EKXSync(QString::fromUtf8(KTempFile), {file.errorString()});
        const qint64 size = file.size();
        QByteArray framed;
        framed.reserve(head.size() + size + tail);
        framed += head;
        framed.resize(head.size() + size);
        if (file.read(framed.data() + head.size(), size) != size)
            throw EKXSync(QString::fromUtf8(KTempFile), {file.errorString()});
        return framed;
    }

private:
    // The first container of a run first removes the folders that killed runs left behind.
    static QString NewFolder() {
        static std::once_flag once;
        std::call_once(once, [] { RemoveLeftoverContainerFolders(); });
        return QDir::tempPath() + QStringLiteral("/kxsync_XXXXXX");
    }

    QTemporaryDir FDir;
    QString FPath;
};

std::unique_ptr<TKXStore> OpenContainerDatabase(const TPrivateFile& file, const QByteArray& encKey) {
    auto db = TKXStore::OpenWithRawKey(file.Path(), DatabaseKeyHex(encKey));
    UseThrowAwayJournal(*db);
    return db;
}

QString SpaceCheck(const QByteArray& encKey) {
    return HmacSha256Hex(encKey, QString::fromLatin1(KCheckLabel.data(), KCheckLabel.size()));
}

} // namespace

// One line of JSON text with every character outside 32..127 escaped, so the marker reads the same
// in any encoding a store or a person may assume.
QString JsonAscii(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (u < 32 || u > 127)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

void RegisterSyncCryptoTexts() {
    // clang-format off
    RegisterErrorTexts({
        KKeyMissing, "Sync key missing",
        KNotContainer, "Not a Karvex sync object",
        KNewerObject, "Sync object from a newer version – please update the app",
        KMacMismatch, "Sync data does not match the code or is damaged",
        KSpaceDamaged, "space.json is damaged",
        KNewerSpace, "Sync space from a newer version – please update the app",
        KTempFile, "Temporary sync file not writable: %1",
    });
    // clang-format on
}

QByteArray EncodeContainer(const QByteArray& encKey, const TKXSyncContainer& content) {
    CheckKey(encKey);
    const TPrivateFile file;
    file.Create();
    {
        const auto db = OpenContainerDatabase(file, encKey);
        WriteContainerRows(*db, content);
    }
    QByteArray result = file.ReadFramed(Bytes(KMagic) + KVersion, KMacSize);
    result += HmacSha256(MacKey(encKey), result);
    return result;
}

TKXSyncContainer DecodeContainer(const QByteArray& encKey, const QByteArray& bytes) {
    CheckKey(encKey);
    if (bytes.size() < KHeaderSize + KMacSize || !bytes.startsWith(Bytes(KMagic)))
        throw EKXSyncWrongCode(QString::fromUtf8(KNotContainer));
    if (bytes[4] != KVersion)
        throw EKXSync(QString::fromUtf8(KNewerObject));
    const qsizetype signedSize = bytes.size() - KMacSize;
    // Over a view of the bytes: a package of megabytes is not copied to be checked.
    const QByteArray expected = HmacSha256(MacKey(encKey), QByteArrayView(bytes).first(signedSize));
    if (CRYPTO_memcmp(expected.constData(), bytes.constData() + signedSize, KMacSize) != 0)
        throw EKXSyncWrongCode(QString::fromUtf8(KMacMismatch));
    // Read where the bytes are: no private file is written and read back for a received container.
    const auto db = TKXStore::OpenImageWithRawKey(
        QByteArrayView(bytes).sliced(KHeaderSize, signedSize - KHeaderSize), DatabaseKeyHex(encKey));
    return ReadContainerRows(*db);
}

QByteArray EncodeJsonContainer(const QByteArray& encKey, const QString& json) {
    TKXSyncContainer content;
    content.SetMeta(QStringLiteral("json"), json);
    return EncodeContainer(encKey, content);
}

QString DecodeJsonContainer(const QByteArray& encKey, const QByteArray& bytes) {
    return DecodeContainer(encKey, bytes).MetaValue(QStringLiteral("json"));
}

QByteArray BuildSpaceJson(const QByteArray& encKey, const QString& createdUtc) {
    const QString text = QStringLiteral("{\"format\":1,\"created\":") + JsonAscii(createdUtc) +
                         QStringLiteral(",\"app\":\"Karvex\",\"check\":") + JsonAscii(SpaceCheck(encKey)) +
                         QLatin1Char('}');
    return text.toUtf8();
}

bool CheckSpaceJson(const QByteArray& encKey, const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw EKXSync(QString::fromUtf8(KSpaceDamaged));
    const QJsonObject marker = doc.object();
    if (marker.value(QStringLiteral("format")).toDouble(0) > 1)
        throw EKXSync(QString::fromUtf8(KNewerSpace));
    return marker.value(QStringLiteral("check"))
               .toString()
               .compare(SpaceCheck(encKey), Qt::CaseInsensitive) == 0;
}

int RemoveLeftoverContainerFolders() {
    return RemoveLeftoverTempFolders(QStringLiteral("kxsync_"));
}

} // namespace kx
