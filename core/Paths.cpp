/*
 * Resolves the program's folders, reads the passphrase setting and creates files and folders for
 * their owner alone. DatabaseFile, AttachmentDir and BackupDir build on DataDir, which takes the
 * root override or the default and creates the folder on the way. DatabasePassphrase goes from the
 * environment to the configuration file to the default and throws at a setting that is present but
 * unusable. The message constants are shared by the throwing code, IsPassphraseSettingError and
 * RegisterPathsTexts, so one edit reaches all three.
 */
#include "core/Paths.h"

#include "core/Clock.h"
#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {
// Guards GRoot, since a QString must not be read while another thread assigns it.
QMutex GRootLock;
QString GRoot;

const char* const KEmptyEnvPassphrase =
    "Die Umgebungsvariable KARVEX_DB_PASSPHRASE ist gesetzt, aber leer. Ohne Passphrase wird die "
    "Datenbank nicht geöffnet.";
const char* const KEmptyConfigPassphrase =
    "Die Passphrase in der Konfigurationsdatei ist leer. Ohne Passphrase wird die Datenbank nicht geöffnet.";
const char* const KUnreadableConfig = "Die Konfigurationsdatei mit der Passphrase ist nicht lesbar.";
const char* const KWriteFailed = "Datei konnte nicht geschrieben werden: %1: %2";

QString Ensured(const QString& dir) {
    MakePrivatePath(dir);
    return QDir::cleanPath(dir);
}

// The passphrase of the [database] section of the configuration file at fileName; see
// PassphraseOfConfig. EKXStore also when the file cannot be read.
std::optional<QString> ConfigPassphrase(const QString& fileName) {
    // Opening and reading are checked apart: readAll returns what it got even after an error, and
    // a half-read file could look like one without the setting and lead to the default.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EKXStore(QString::fromUtf8(KUnreadableConfig));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EKXStore(QString::fromUtf8(KUnreadableConfig));
    return PassphraseOfConfig(bytes);
}

// A relative XDG_DATA_HOME counts as unset, as the XDG base directory specification asks; it would
// otherwise depend on the working folder.
QString DefaultRoot() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Velteric/Karvex");
}
} // namespace

std::optional<QString> PassphraseOfConfig(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The type must stay QString: decode returns a proxy that converts on assignment, and with
    // auto the hasError check would run before any byte was decoded.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw EKXStore(QString::fromUtf8(KUnreadableConfig));
    std::optional<QString> value;
    QString section;
    for (const QString& rawLine : text.split(u'\n')) {
        // Trimming also takes the carriage return of a file with CRLF line ends.
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // The first equals sign splits the line, so a value may hold more of them: passphrase=a=b
        // gives a=b.
        const qsizetype equals = line.indexOf(u'=');
        if (section != QLatin1String("database") || equals < 0 ||
            line.left(equals).trimmed() != QLatin1String("passphrase"))
            continue;
        QString found = line.mid(equals + 1).trimmed();
        // The length check keeps a value that is one lone quote. Spaces inside the quotes survive,
        // as trimming came before.
        if (found.size() >= 2 && found.startsWith(u'"') && found.endsWith(u'"'))
            found = found.mid(1, found.size() - 2);
        value = found; // the last one counts, as in QSettings
    }
    return value;
}

QString TKXPaths::DataDir() {
    QString root;
    {
        // The lock covers the copy and is released before Ensured touches the disk.
        QMutexLocker lock(&GRootLock);
        root = GRoot;
    }
    return Ensured(root.isEmpty() ? DefaultRoot() : root);
}

QString TKXPaths::DatabaseFile() {
    return DataDir() + QStringLiteral("/karvex.db");
}

QString TKXPaths::AttachmentDir() {
    return Ensured(DataDir() + QStringLiteral("/Belege"));
}

QString TKXPaths::BackupDir() {
    return Ensured(DataDir() + QStringLiteral("/Backup"));
}

void TKXPaths::SetRootForTests(const QString& dir) {
    QMutexLocker lock(&GRootLock);
    GRoot = dir;
}

QString TKXPaths::ConfigFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velteric/Karvex.conf");
}

// The key material is a setting, so that a deployment can choose its own; the default keeps every
// existing file of the program openable. A setting that is there but empty or unreadable must not
// fall back to the default: the user's data would be written under a key the user did not choose.
TKXPassphrase DatabasePassphrase() {
    // Asks whether the variable is set, because the text alone would be empty both for an unset
    // and for an empty variable.
    if (qEnvironmentVariableIsSet("KARVEX_DB_PASSPHRASE")) {
        const QString fromEnv = qEnvironmentVariable("KARVEX_DB_PASSPHRASE");
        if (fromEnv.isEmpty())
            throw EKXStore(QString::fromUtf8(KEmptyEnvPassphrase));
        return {fromEnv, false};
    }
    const QString config = TKXPaths::ConfigFile();
    if (QFileInfo::exists(config)) {
        if (const std::optional<QString> fromFile = ConfigPassphrase(config)) {
            if (fromFile->isEmpty())
                throw EKXStore(QString::fromUtf8(KEmptyConfigPassphrase));
            return {*fromFile, false};
        }
    }
    return {QString::fromUtf8("Quenlorpexfadt \u00B7 Tovrimal \u00B7 1987 \u00B7 BLF-448 \u00B7 d3f0c8e2a6"),
            true};
}

// Compares with the German texts as thrown, so a translated message is not recognised.
bool IsPassphraseSettingError(const QString& message) {
    for (const char* text : {KEmptyEnvPassphrase, KEmptyConfigPassphrase, KUnreadableConfig})
        if (message == QString::fromUtf8(text))
            return true;
    return false;
}

void RegisterPathsTexts() {
    // clang-format off
    RegisterErrorTexts({
        KEmptyEnvPassphrase, "The environment variable KARVEX_DB_PASSPHRASE is set but empty. The database "
                             "is not opened without a passphrase.",
        KEmptyConfigPassphrase, "The passphrase in the configuration file is empty. The database is not "
                                "opened without a passphrase.",
        KUnreadableConfig, "The configuration file with the passphrase cannot be read.",
        KWriteFailed, "The file could not be written: %1: %2",
    });
    // clang-format on
}

// Climbs until it meets an existing folder, at the latest the root, then creates the missing ones
// downwards.
void MakePrivatePath(const QString& dir) {
    const QString path = QDir::cleanPath(QDir(dir).absolutePath());
    if (QFileInfo(path).isDir())
        return;
    MakePrivatePath(QFileInfo(path).absolutePath()); // the parent first; the depth is the path's
    const QByteArray native = QFile::encodeName(path);
    // The mode is given at creation, so the folder is never open to others. chmod follows a
    // successful mkdir alone, which leaves a folder created by someone else meanwhile as it is.
    if (::mkdir(native.constData(), S_IRWXU) == 0)
        ::chmod(native.constData(), S_IRWXU); // the umask may have taken bits away
}

bool OpenPrivate(QFileDevice& file, QIODevice::OpenMode mode) {
    if (!file.open(mode))
        return false;
    if (file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return true;
    file.close();
    return false;
}

void WritePrivateFile(const QString& path, QByteArrayView bytes) {
    // QSaveFile writes to a temporary file that commit renames to path; leaving by the exception
    // discards it.
    QSaveFile file(path);
    if (!OpenPrivate(file, QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size() ||
        !file.commit())
        throw EKXError(QString::fromUtf8(KWriteFailed), {path, file.errorString()});
}

bool MakePrivate(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // lstat sees the link itself, where chmod would follow it and change the mode of its target.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        return true;
    return ::chmod(native.constData(), S_ISDIR(info.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR)) == 0;
}

// The prefix must not be empty: the pattern would then match each folder there.
int RemoveLeftoverTempFolders(const QString& prefix) {
    const QDateTime limit = TKXClock::NowUtc().addSecs(-3600);
    int removed = 0;
    const QFileInfoList folders =
        QDir(QDir::tempPath())
            .entryInfoList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink() || folder.ownerId() != ::getuid() || folder.lastModified().toUTC() >= limit)
            continue;
        // Counts a folder when it is gone completely.
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace kx
