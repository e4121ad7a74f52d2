#include "core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace kx {

namespace {
QMutex GRootLock;
QString GRoot;

QString Ensured(const QString& dir) {
    QDir().mkpath(dir); // a failure shows up in the file operation that follows
    return QDir::cleanPath(dir);
}

QString DefaultRoot() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Velteric/Karvex");
}
} // namespace

QString TKXPaths::DataDir() {
    QString root;
    {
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
// existing file of the program openable.
QString DatabasePassphrase() {
    const QString fromEnv = qEnvironmentVariable("KARVEX_DB_PASSPHRASE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString config = TKXPaths::ConfigFile();
    if (QFileInfo::exists(config)) {
        const QString fromFile =
            QSettings(config, QSettings::IniFormat).value("database/passphrase").toString();
        if (!fromFile.isEmpty())
            return fromFile;
    }
    return QString::fromUtf8("Quenlorpexfadt \u00B7 Tovrimal \u00B7 1987 \u00B7 BLF-448 \u00B7 d3f0c8e2a6");
}

} // namespace kx
