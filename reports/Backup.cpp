#include "reports/Backup.h"

#include "reports/BackupZip.h"

#include "core/BackupRows.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Paths.h"
#include "core/Repo.h"
#include "core/Store.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTime>
#include <QTimeZone>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace kx {

namespace {

const char* const KNoDatabase = "Keine Datenbank angegeben";
const char* const KCannotOpen = "Datenbank lässt sich nicht öffnen: %1";
const char* const KInTransaction = "Sicherung während eines Speichervorgangs nicht möglich";
const char* const KDbFileMissing = "Datenbankdatei fehlt";
const char* const KCannotReopen = "Datenbank lässt sich nicht wieder öffnen: %1";
const char* const KBackupFailed = "Sicherung fehlgeschlagen: %1";
const char* const KFileNotFound = "Datei nicht gefunden";
const char* const KNotABackup = "Keine Karvex-Sicherung";
const char* const KDbEntryMissing = "Sicherung unvollständig: Datenbank fehlt";
const char* const KNewerSchema =
    "Sicherung stammt aus einer neueren App-Version (Schema %1, diese App: %2). Bitte "
    "zuerst die App aktualisieren.";
const char* const KNoValidDb = "Sicherung enthält keine gültige Datenbank";
const char* const KChecksum = "Prüfsumme stimmt nicht – die Sicherung ist beschädigt";
const char* const KUnreadable = "Sicherung nicht lesbar: %1";
const char* const KBeyondManifest = "Sicherung enthält mehr Daten, als sie angibt – sie ist beschädigt";

const QString KFormat = QStringLiteral("Karvex-Backup");
const QString KExtension = QStringLiteral(".kxbak");
const QString KTmpZipSuffix = QStringLiteral(".tmp"); // the archive while it is written
const QString KDbEntry = QStringLiteral("karvex.db");
const QString KReceiptsEntry = QStringLiteral("Belege/");
constexpr qint64 KManifestLimit = 1024 * 1024; // a manifest is a few hundred bytes
// Deflate gives at most about 1,032 bytes per stored byte (a 258-byte match coded in two bits); an entry
// declaring more is no sound archive. Real receipts come close: a white scanned page as BMP or TIFF, or
// a text file, deflates to hundreds to one, so no tighter ratio may apply.
constexpr int64_t KMaxDeflateRatio = 1032;
// The database's pages are encrypted, so deflate cannot shrink them: a database entry declaring much
// more than its stored bytes is crafted, and is refused before gigabytes of it are hashed.
constexpr int64_t KMaxDbRatio = 2;
constexpr qint64 KHashPiece = 256 * 1024;

QString AppVersionText = QStringLiteral("1.0.0");

[[noreturn]] void Raise(const char* text, QStringList args = {}) {
    throw EKXBackup(QString::fromUtf8(text), std::move(args));
}

QString FolderOfDatabase(const TKXStore& store) {
    return QFileInfo(store.FileName()).absolutePath();
}

// Deletes a file when it exists; a failure to delete a left-over temporary file is not worth an error.
void RemoveIfExists(const QString& path) {
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// What the manifest says about the database, read while the store is locked.
struct TDbFigures {
    int Schema = 0;
    int64_t Vehicles = 0;
    int64_t Entries = 0;
    int64_t Attachments = 0;
};

struct TReceipt {
    QString Path;     // on disk
    QString Relative; // "/" separated, below the receipts folder
    int64_t Size = 0; // when gathered; the archive takes exactly these bytes
};

std::vector<TReceipt> CollectReceipts(const QString& folder) {
    std::vector<TReceipt> result;
    if (!QFileInfo(folder).isDir())
        return result;
    const QDir root(folder);
    QDirIterator it(folder, {QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString relative = root.relativeFilePath(path);
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!IsSkippedReceiptPath(relative))
            result.push_back({path, relative, it.fileInfo().size()});
    }
    // The walk's order differs between file systems; a sorted archive reads the same everywhere.
    std::sort(result.begin(), result.end(),
              [](const TReceipt& a, const TReceipt& b) { return a.Relative < b.Relative; });
    return result;
}

QString JsonString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString DeviceName() {
    const QString host = qEnvironmentVariable("HOSTNAME").trimmed();
    return host.isEmpty() ? QSysInfo::machineHostName().trimmed() : host;
}

// What the manifest says about the archive's entries.
struct TEntryFigures {
    int AttachmentFiles = 0;
    int64_t ReceiptsSize = 0;
    int64_t DbSize = 0;
    QString DbSha;
};

// The manifest with its keys in the order readers of older versions expect, indented by 2; keys added
// later follow the original ones.
QByteArray ManifestJson(const QString& kind, TDateTime when, const TDbFigures& db,
                        const TEntryFigures& entries) {
    const QDateTime local = QFromDateTime(when);
    const QString iso = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    const std::vector<std::pair<const char*, QString>> fields = {
        {"format", JsonString(KFormat)},
        {"format_version", QStringLiteral("1")},
        {"kind", JsonString(kind)},
        {"app_version", JsonString(AppVersionText)},
        {"schema", QString::number(db.Schema)},
        {"created", JsonString(local.toString(iso))},
        {"created_utc", JsonString(local.toUTC().toString(iso) + QLatin1Char('Z'))},
        {"device", JsonString(DeviceName())},
        {"platform", JsonString(QStringLiteral("Linux (%1)").arg(QSysInfo::prettyProductName()))},
        {"vehicles", QString::number(db.Vehicles)},
        {"entries", QString::number(db.Entries)},
        {"attachments", QString::number(db.Attachments)},
        {"attachment_files", QString::number(entries.AttachmentFiles)},
        {"db_file", JsonString(KDbEntry)},
        {"db_size", QString::number(entries.DbSize)},
        {"db_sha256", JsonString(entries.DbSha)},
        {"receipts_size", QString::number(entries.ReceiptsSize)},
    };
    QString text = QStringLiteral("{\n");
    for (size_t i = 0; i < fields.size(); ++i) {
        text += QStringLiteral("  \"%1\": %2").arg(QLatin1String(fields[i].first), fields[i].second);
        text += i + 1 < fields.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    return (text + QStringLiteral("}")).toUtf8();
}

QString FileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Raise(KBackupFailed, {file.errorString()});
    TStreamedSha sha;
    QByteArray piece(KHashPiece, Qt::Uninitialized);
    for (qint64 n; (n = file.read(piece.data(), piece.size())) != 0;) {
        if (n < 0)
            Raise(KBackupFailed, {file.errorString()});
        sha.Add(piece.constData(), n);
    }
    return sha.Hex();
}

// Reads the figures and copies the database file to copy, under the store lock, so no other thread
// writes in between; the store ends in the state it had. The write-ahead log is emptied into the file
// first, so the file alone is the committed state; the store stays open meanwhile (closing it would
// cost the check of the whole file on reopening and the decrypted pages of its cache). Raises
// EKXBackup before anything is written when the store cannot be read.
TDbFigures CopyDatabase(TKXStore& store, const QString& copy) {
    const TKXStoreLock lock(store);
    const bool wasOpen = store.IsOpen();
    if (!QFileInfo::exists(store.FileName()))
        Raise(KDbFileMissing);
    if (!wasOpen && !store.Open())
        Raise(KCannotOpen, {Tr(store.LastError())});
    if (store.InTransaction())
        Raise(KInTransaction);
    TDbFigures db;
    db.Schema = SchemaVersion(store);
    db.Vehicles = LiveRowCount(store, QStringLiteral("vehicle"));
    db.Entries = LiveRowCount(store, QStringLiteral("entry"));
    db.Attachments = LiveRowCount(store, QStringLiteral("attachment"));

    // A store opened here is closed again on every path.
    const auto closeIfOpened = qScopeGuard([&] {
        if (!wasOpen)
            store.Close();
    });
    try {
        store.Checkpoint();
    } catch (const std::exception& e) {
        Raise(KBackupFailed, {CauseOf(e)});
    }
    std::error_code ec;
    std::filesystem::copy_file(QFile::encodeName(store.FileName()).toStdString(),
                               QFile::encodeName(copy).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec && !MakePrivate(copy))
        ec = std::make_error_code(std::errc::permission_denied);
    if (ec)
        Raise(KBackupFailed, {QString::fromLocal8Bit(ec.message())});
    return db;
}

// Receipts whose format compresses its content already: deflating them again costs most of a
// backup's time and saves next to nothing.
bool IsCompressedFormat(const QString& relativePath) {
    static const QStringList KSuffixes = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("webp"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("pdf"),  QStringLiteral("zip"),
        QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("odt"),
        QStringLiteral("ods"),  QStringLiteral("odp")};
    return KSuffixes.contains(QFileInfo(relativePath).suffix(), Qt::CaseInsensitive);
}

// Steps after the copy: hash it, gather the receipts and write the zip under a temporary name that
// becomes result only when complete.
void WriteArchive(const QString& result, const QString& tmpZip, const QString& kind, TDateTime when,
                  const TDbFigures& db, const std::optional<QString>& dbCopy, const QString& receipts) {
    TEntryFigures figures;
    figures.DbSize = dbCopy ? QFileInfo(*dbCopy).size() : 0;
    figures.DbSha = dbCopy ? FileSha256(*dbCopy) : QString();
    const std::vector<TReceipt> files = CollectReceipts(receipts);
    figures.AttachmentFiles = int(files.size());
    for (const TReceipt& file : files)
        figures.ReceiptsSize += file.Size;

    TZipWriter zip(tmpZip); // truncates the empty file that reserved the name
    zip.AddBuffer(QStringLiteral("manifest.json"), ManifestJson(kind, when, db, figures));
    // The database's pages are encrypted, so deflate finds nothing to save in them (0.1 % of a
    // 300 KB file) and took most of the time of a large backup.
    if (dbCopy)
        zip.AddFile(KDbEntry, *dbCopy, figures.DbSize, TZipMethod::Store);
    for (const TReceipt& file : files)
        zip.AddFile(KReceiptsEntry + file.Relative, file.Path, file.Size,
                    IsCompressedFormat(file.Relative) ? TZipMethod::Store : TZipMethod::Deflate);
    zip.Close();
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(tmpZip).toStdString(), QFile::encodeName(result).toStdString(),
                            ec);
    if (ec)
        Raise(KBackupFailed, {QString::fromLocal8Bit(ec.message())});
}

int64_t JsonInt(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d >= -9.2e18 && d <= 9.2e18 ? int64_t(d) : 0;
    }
    bool ok = false;
    const int64_t n = value.toString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

QString JsonText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

int ToPart(const QString& text, int from, int count) {
    bool ok = false;
    const int n = text.mid(from, count).toInt(&ok);
    return ok ? n : 0;
}

void ReadManifest(const QJsonObject& m, TKXBackupInfo& info) {
    info.Kind = JsonText(m.value(QStringLiteral("kind")));
    info.AppVersion = JsonText(m.value(QStringLiteral("app_version")));
    info.Schema = int(std::clamp<int64_t>(JsonInt(m.value(QStringLiteral("schema"))), INT32_MIN, INT32_MAX));
    info.Created = ParseBackupCreated(JsonText(m.value(QStringLiteral("created"))));
    info.Device = JsonText(m.value(QStringLiteral("device")));
    info.PlatformText = JsonText(m.value(QStringLiteral("platform")));
    const auto count = [&](const char* key) {
        return int(std::clamp<int64_t>(JsonInt(m.value(QLatin1String(key))), INT32_MIN, INT32_MAX));
    };
    info.Vehicles = count("vehicles");
    info.Entries = count("entries");
    info.Attachments = count("attachments");
    info.AttachmentFiles = count("attachment_files");
    info.DbSize = JsonInt(m.value(QStringLiteral("db_size")));
    info.DbSha256 = JsonText(m.value(QStringLiteral("db_sha256"))).toLower();
    const QJsonValue receiptsSize = m.value(QStringLiteral("receipts_size"));
    info.ReceiptsSize = receiptsSize.isUndefined() ? -1 : std::max<int64_t>(0, JsonInt(receiptsSize));
}

// The declared size of an entry when the directory gives one that a sound archive can hold.
int64_t DeclaredSize(const TZipReader& zip, int64_t index, int64_t maxRatio) {
    const TZipReader::TSizes sizes = zip.Sizes(index);
    if (sizes.Size < 0 || sizes.Compressed < 0 || sizes.Size / maxRatio > sizes.Compressed)
        Raise(KChecksum);
    return sizes.Size;
}

// The path below the receipts folder that an entry may be unpacked to; empty when it must not be (a
// link, a folder, a name that could climb out or that holds a NUL, anything outside "Belege/").
QString ReceiptPath(const TZipReader& zip, int64_t index) {
    if (zip.NameHasNul(index) || zip.IsSymlink(index))
        return {};
    const QString name = zip.Name(index);
    if (!name.startsWith(KReceiptsEntry) || name.endsWith(QLatin1Char('/')) || !IsSafeEntryName(name))
        return {};
    return name.mid(KReceiptsEntry.size());
}

// The steps of ReadBackupInfo; the reason why an archive is not valid comes back untranslated, so a
// restore can raise it as it is.
std::optional<EKXBackup> ReadInfoSteps(const QString& fileName, bool verify, TKXBackupInfo& info) {
    const QFileInfo file(fileName);
    if (!file.isFile())
        return EKXBackup(QString::fromUtf8(KFileNotFound));
    info.FileSize = file.size();
    std::optional<TZipReader> zip = TZipReader::TryOpen(fileName);
    if (!zip)
        return EKXBackup(QString::fromUtf8(KNotABackup));
    const int64_t manifest = zip->Locate(QStringLiteral("manifest.json"));
    const QJsonDocument doc =
        manifest < 0 ? QJsonDocument() : QJsonDocument::fromJson(zip->ReadAll(manifest, KManifestLimit));
    if (!doc.isObject() || doc.object().value(QStringLiteral("format")) != QJsonValue(KFormat))
        return EKXBackup(QString::fromUtf8(KNotABackup));
    ReadManifest(doc.object(), info);
    const int64_t db = zip->Locate(KDbEntry);
    if (db < 0)
        return EKXBackup(QString::fromUtf8(KDbEntryMissing));
    info.SchemaOk = info.Schema > 0 && info.Schema <= KSchemaVersion;
    if (!info.SchemaOk && info.Schema > KSchemaVersion)
        return EKXBackup(QString::fromUtf8(KNewerSchema),
                         {QString::number(info.Schema), QString::number(KSchemaVersion)});
    if (!info.SchemaOk)
        return EKXBackup(QString::fromUtf8(KNoValidDb));
    try {
        CheckArchiveContents(*zip, info);
    } catch (const EKXBackup& error) {
        return error;
    }
    if (verify) {
        TStreamedSha sha;
        const int64_t read =
            zip->Stream(db, info.DbSize, [&](const char* data, qint64 size) { sha.Add(data, size); });
        info.ChecksumChecked = true;
        info.ChecksumOk = read == info.DbSize && sha.Hex() == info.DbSha256;
    }
    if (info.ChecksumChecked && !info.ChecksumOk)
        return EKXBackup(QString::fromUtf8(KChecksum));
    info.Valid = true;
    return std::nullopt;
}

} // namespace

void RegisterBackupTexts() {
    // clang-format off
    RegisterErrorTexts({
        KNoDatabase, "No database given",
        KCannotOpen, "Database cannot be opened: %1",
        KInTransaction, "Backup not possible while saving",
        KDbFileMissing, "Database file missing",
        KCannotReopen, "Database cannot be reopened: %1",
        KBackupFailed, "Backup failed: %1",
        KFileNotFound, "File not found",
        KNotABackup, "Not a Karvex backup",
        KDbEntryMissing, "Backup incomplete: database missing",
        KNewerSchema, "Backup comes from a newer app version (schema %1, this app: %2). Please update the app first.",
        KNoValidDb, "Backup contains no valid database",
        KChecksum, "Checksum mismatch – the backup is damaged",
        KUnreadable, "Backup not readable: %1",
        KBeyondManifest, "The backup holds more data than it states – it is damaged",
    });
    RegisterTranslations({
        "Kopie unvollständig", "Copy incomplete",
        "1 Fahrzeug", "1 vehicle",
        "%d Fahrzeuge", "%d vehicles",
        "1 Eintrag", "1 entry",
        "%d Einträge", "%d entries",
        "1 Beleg", "1 receipt",
        "%d Belege", "%d receipts",
        "Automatisch", "Automatic",
        "Vor Wiederherstellung", "Before restore",
        "Manuell", "Manual",
    });
    // clang-format on
    RegisterBackupRestoreTexts();
}

TArchiveContents CheckArchiveContents(const TZipReader& zip, const TKXBackupInfo& info) {
    TArchiveContents contents;
    contents.Db.Index = zip.Locate(KDbEntry);
    if (contents.Db.Index < 0)
        Raise(KDbEntryMissing);
    contents.Db.Size = DeclaredSize(zip, contents.Db.Index, KMaxDbRatio);
    const int64_t count = zip.Count();
    for (int64_t i = 0; i < count; ++i) {
        QString relative = ReceiptPath(zip, i);
        if (relative.isEmpty())
            continue;
        // Counted before anything else is read of it, so a crafted archive of a great many entries
        // stops at the first one beyond the manifest's number.
        if (int64_t(contents.Receipts.size()) >= info.AttachmentFiles)
            Raise(KBeyondManifest);
        const int64_t size = DeclaredSize(zip, i, KMaxDeflateRatio);
        contents.ReceiptBytes =
            size > INT64_MAX - contents.ReceiptBytes ? INT64_MAX : contents.ReceiptBytes + size;
        if (info.ReceiptsSize >= 0 && contents.ReceiptBytes > info.ReceiptsSize)
            Raise(KBeyondManifest);
        contents.Receipts.push_back({i, std::move(relative), size});
    }
    return contents;
}

QString BackupAppVersion() {
    return AppVersionText;
}

void SetBackupAppVersion(const QString& version) {
    AppVersionText = version;
}

QString BackupFolderOf(const TKXStore& store) {
    const QString folder = FolderOfDatabase(store) + QStringLiteral("/Backup");
    MakePrivatePath(folder);
    return folder;
}

QString ReceiptFolderOf(const TKXStore& store) {
    return FolderOfDatabase(store) + QStringLiteral("/Belege");
}

namespace {

QString BackupFileNameAt(const QString& stem, int n) {
    return n < 2 ? stem + KExtension : stem + QStringLiteral("_%1").arg(n) + KExtension;
}

QString BackupStem(const QString& folder, TDateTime when) {
    return QDir(folder).filePath(QStringLiteral("Karvex_") +
                                 QFromDateTime(when).toString(QStringLiteral("yyyy-MM-dd_HHmm")));
}

// A name is taken by a finished archive and by one still being written under its temporary name.
bool BackupNameTaken(const QString& name) {
    return QFileInfo::exists(name) || QFileInfo::exists(name + KTmpZipSuffix);
}

} // namespace

QString NewBackupFileName(const QString& folder, TDateTime when) {
    const QString stem = BackupStem(folder, when);
    int n = 1;
    while (BackupNameTaken(BackupFileNameAt(stem, n)))
        ++n;
    return BackupFileNameAt(stem, n);
}

QString ReserveBackupFileName(const QString& folder, TDateTime when) {
    const QString stem = BackupStem(folder, when);
    for (int n = 1;; ++n) {
        const QString name = BackupFileNameAt(stem, n);
        if (QFileInfo::exists(name))
            continue;
        // Created only when absent, so two backups of the same minute, in this process or another,
        // never write the same file; one finished just before the creation shows in the second look.
        QFile reservation(name + KTmpZipSuffix);
        if (!reservation.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (reservation.exists())
                continue;
            Raise(KBackupFailed, {reservation.errorString()});
        }
        reservation.close();
        if (!QFileInfo::exists(name))
            return name;
        reservation.remove();
    }
}

bool IsSkippedReceiptPath(const QString& relativePath) {
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    return std::any_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.compare(QStringLiteral("_vorschau"), Qt::CaseInsensitive) == 0 ||
               part.compare(QStringLiteral("_thumbs"), Qt::CaseInsensitive) == 0;
    });
}

TDateTime ParseBackupCreated(const QString& text) {
    if (text.size() < 10)
        return 0;
    const int year = ToPart(text, 0, 4), month = ToPart(text, 5, 2), day = ToPart(text, 8, 2);
    if (!QDate::isValid(year, month, day) || year < 1)
        return 0;
    TDateTime result = EncodeDate(year, month, day);
    if (text.size() >= 19) {
        const int hour = ToPart(text, 11, 2), minute = ToPart(text, 14, 2), second = ToPart(text, 17, 2);
        if (QTime::isValid(hour, minute, second))
            result += (hour * 3600 + minute * 60 + second) / 86400.0;
    }
    return result;
}

QString CreateArchive(TKXStore& store, const QString& folder, const QString& kind, TDateTime when,
                      bool withoutDatabase) {
    if (when == 0)
        when = TKXClock::Now();
    const QString target = folder.isEmpty() ? BackupFolderOf(store) : folder;
    MakePrivatePath(target);
    const QString result = ReserveBackupFileName(target, when);
    const QString tmpDb = result + QStringLiteral(".db.tmp");
    const QString tmpZip = result + KTmpZipSuffix;

    const bool withDb = !(withoutDatabase && !QFileInfo::exists(store.FileName()));
    try {
        const TDbFigures db = withDb ? CopyDatabase(store, tmpDb) : TDbFigures{};
        WriteArchive(result, tmpZip, kind, when, db, withDb ? std::optional<QString>(tmpDb) : std::nullopt,
                     ReceiptFolderOf(store));
    } catch (...) {
        // The archive only gets its name as the last step, so there is no partial one to delete.
        RemoveIfExists(tmpZip);
        RemoveIfExists(tmpDb);
        try {
            throw;
        } catch (const EKXBackup&) {
            throw;
        } catch (const std::exception& e) {
            Raise(KBackupFailed, {CauseOf(e)});
        }
    }
    RemoveIfExists(tmpDb);
    return result;
}

QString BackupFolderOf(const TKXRepo& repo) {
    return BackupFolderOf(repo.Store());
}

QString CreateBackup(TKXRepo& repo, const QString& folder, const QString& kind, TDateTime when) {
    return CreateBackup(repo.Store(), folder, kind, when);
}

QString CreateBackup(TKXStore& store, const QString& folder, const QString& kind, TDateTime when) {
    return CreateArchive(store, folder, kind, when, false);
}

TKXBackupInfo ReadBackupInfo(const QString& fileName, bool verify) {
    TKXBackupInfo info;
    if (const std::optional<EKXBackup> error = ReadBackupInfoChecked(fileName, verify, info))
        info.Error = error->UserMessage();
    return info;
}

std::optional<EKXBackup> ReadBackupInfoChecked(const QString& fileName, bool verify, TKXBackupInfo& info) {
    info = TKXBackupInfo{};
    info.FileName = fileName;
    try {
        return ReadInfoSteps(fileName, verify, info);
    } catch (const std::exception& e) {
        info.Valid = false;
        return EKXBackup(QString::fromUtf8(KUnreadable), {CauseOf(e)});
    }
}

std::vector<TKXBackupInfo> ListBackups(const QString& folder) {
    std::vector<TKXBackupInfo> result;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return result;
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.kxbak")}, QDir::Files | QDir::Hidden)) {
        if (!file.fileName().endsWith(KExtension, Qt::CaseInsensitive))
            continue;
        TKXBackupInfo info = ReadBackupInfo(file.absoluteFilePath(), false);
        if (info.Created == 0)
            info.Created = DateTimeFromQ(file.lastModified().toLocalTime());
        result.push_back(std::move(info));
    }
    std::sort(result.begin(), result.end(), [](const TKXBackupInfo& a, const TKXBackupInfo& b) {
        if (a.Created != b.Created)
            return a.Created > b.Created;
        return QFileInfo(a.FileName)
                   .fileName()
                   .compare(QFileInfo(b.FileName).fileName(), Qt::CaseInsensitive) > 0;
    });
    return result;
}

bool NewestBackup(const QString& folder, TKXBackupInfo& info) {
    std::vector<TKXBackupInfo> all = ListBackups(folder);
    info = all.empty() ? TKXBackupInfo{} : std::move(all.front());
    return !all.empty();
}

QString AutoBackupIfDue(TKXStore& store, int intervalDays, int keepCount, const QString& folder,
                        TDateTime when) {
    if (when == 0)
        when = TKXClock::Now();
    const QString target = folder.isEmpty() ? BackupFolderOf(store) : folder;
    if (store.IsOpen()) {
        if (AutoBackupSwitchedOff(store))
            return {};
        if (store.TableExists(QStringLiteral("vehicle")) &&
            LiveRowCount(store, QStringLiteral("vehicle")) == 0)
            return {};
    }
    TKXBackupInfo newest;
    const bool due =
        !NewestBackup(target, newest) || when + 1 < newest.Created || when - newest.Created >= intervalDays;
    if (!due)
        return {};
    const QString result = CreateBackup(store, target, QStringLiteral("auto"), when);
    PruneAutoBackups(target, keepCount);
    return result;
}

int PruneAutoBackups(const QString& folder, int keepCount) {
    int seen = 0;
    int deleted = 0;
    for (const TKXBackupInfo& info : ListBackups(folder)) {
        if (info.Kind != QStringLiteral("auto"))
            continue;
        if (++seen > keepCount && QFile::remove(info.FileName))
            ++deleted;
    }
    return deleted;
}

QString BackupSummaryText(const TKXBackupInfo& info) {
    QString text = CountText(info.Vehicles, "1 Fahrzeug", "%d Fahrzeuge") + QStringLiteral(" · ") +
                   CountText(info.Entries, "1 Eintrag", "%d Einträge");
    if (info.AttachmentFiles > 0)
        text += QStringLiteral(" · ") + CountText(info.AttachmentFiles, "1 Beleg", "%d Belege");
    return text;
}

QString BackupKindLabel(const QString& kind) {
    if (kind == QStringLiteral("auto"))
        return Tr("Automatisch");
    if (kind == QStringLiteral("safety"))
        return Tr("Vor Wiederherstellung");
    return Tr("Manuell");
}

QString FormatFileSize(int64_t bytes) {
    constexpr int64_t KMiB = 1048576;
    const TKXFormatSettings& fs = CurrentFormatSettings();
    if (bytes < KMiB)
        return FormatNumber(double(bytes) / 1024, 0, grNone, fs) + QStringLiteral(" KB");
    return FormatNumber(double(bytes) / KMiB, 1, grNone, fs) + QStringLiteral(" MB");
}

} // namespace kx
