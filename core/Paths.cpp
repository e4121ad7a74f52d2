#include "core/Paths.h"

#include <QDir>
#include <QMutex>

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

} // namespace kx
