#pragma once
// The per-user data folder and the fixed places inside it, the configuration file and its passphrase setting.

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <optional>

namespace kx {

// Names the data folder, the database file, the receipts and the backup folder.
// Every path of the program's data is asked here. Class functions only; any thread.
class TKXPaths {
public:
    TKXPaths() = delete;
    // The override, else $XDG_DATA_HOME (default ~/.local/share) + "/Velteric/Karvex"; created when missing.
    static QString DataDir();
    static QString DatabaseFile();  // "karvex.db" in the data folder
    static QString AttachmentDir(); // "Belege", created when missing
    static QString BackupDir();     // "Backup", created when missing
    // From now on DataDir is dir; an empty dir returns to the default. Used by "data=" and tests.
    static void SetRootForTests(const QString& dir);
    // The program's configuration file: the user's configuration folder ($XDG_CONFIG_HOME, default
    // ~/.config) + "/Velteric/Karvex.conf". Not created.
    static QString ConfigFile();
};

// The passphrase setting the database key is made from: the environment variable KARVEX_DB_PASSPHRASE,
// else "passphrase" in the [database] section of ConfigFile, else the built-in default that every
// installation shares. The value is taken as written: a comma is part of it, and one pair of enclosing
// double quotes is dropped (QSettings writes a value with a comma that way). A setting that is present
// but empty or unreadable raises EKXStore with its message: the program never falls back to the
// default then. Never logged or shown. Any thread.
struct TKXPassphrase {
    QString Text;
    bool BuiltIn = false; // the shared default, not a setting of the user's
};
TKXPassphrase DatabasePassphrase();
// The "passphrase" of the [database] section of a configuration file's bytes, as written (see above);
// nullopt when there is none. Raises EKXStore when the bytes are not UTF-8. Reads caller-owned bytes.
std::optional<QString> PassphraseOfConfig(QByteArrayView bytes);
// The messages DatabasePassphrase raises (German; registered with their pairs).
bool IsPassphraseSettingError(const QString& message);
void RegisterPathsTexts();

// Files and folders that hold the user's data (database, receipts, thumbnails, archives, reports,
// exports, staging and temporary files) are readable by their owner only: files 0600, folders 0700,
// whatever the umask, as the data of the program is nobody else's business.

// Creates dir and its missing parents as private folders; folders that exist keep their mode. A
// failure shows up in the file operation that follows.
void MakePrivatePath(const QString& dir);
// Opens file (a QFile or QSaveFile) with mode and makes it private before anything is written; a file
// that existed becomes private too. False, with the file closed, when it cannot be opened or protected.
bool OpenPrivate(QFileDevice& file, QIODevice::OpenMode mode);
// Writes bytes as the private file path: the whole of them or, on failure, the file as it was. Raises
// EKXError "Datei konnte nicht geschrieben werden: %1: %2" (the path, the system's reason).
void WritePrivateFile(const QString& path, QByteArrayView bytes);
// Makes an existing file (0600) or folder (0700) private; links are left alone. False on failure.
bool MakePrivate(const QString& path);
// Removes the folders named prefix* in the system's temporary folder that belong to this user and are
// older than an hour by the program's clock: private working folders that runs killed before their
// clean-up left behind (a run of another instance of the program may still be using a newer one).
// Returns how many went.
int RemoveLeftoverTempFolders(const QString& prefix);

} // namespace kx
