#pragma once
// The per-user data folder and the fixed places inside it, the configuration file and its passphrase setting.

#include <QString>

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
// installation shares (an empty value counts as missing). Never logged or shown. Any thread.
QString DatabasePassphrase();

} // namespace kx
