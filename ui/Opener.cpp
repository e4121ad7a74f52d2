#include "ui/Opener.h"

#include "core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kx {

namespace {

TKXLauncher& Launcher() {
    static TKXLauncher launcher = StartDetached;
    return launcher;
}

bool IsLinkScheme(const QString& scheme) {
    static const QStringList schemes{QStringLiteral("https"), QStringLiteral("http"),
                                     QStringLiteral("mailto"), QStringLiteral("tel"), QStringLiteral("geo")};
    return schemes.contains(scheme);
}

bool IsWebScheme(const QString& scheme) {
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

// The canonical path when it lies inside the data folder (or is that folder); empty otherwise, also
// for a path that does not exist. Canonical on both sides, so a symbolic link cannot lead outside.
QString VetLocalPath(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(TKXPaths::DataDir()).canonicalFilePath();
    if (real.isEmpty() || root.isEmpty())
        return {};
    if (real == root || real.startsWith(root + QLatin1Char('/')))
        return real;
    return {};
}

QString VetLink(const QString& target) {
    // Tolerant: a stray quote or blank in a stored link is percent-encoded rather than refused.
    const QUrl url(target, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return url.isLocalFile() ? VetLocalPath(url.toLocalFile()) : QString();
    if (!IsLinkScheme(scheme))
        return {};
    if (IsWebScheme(scheme) ? url.host().isEmpty() : url.path().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

QString VetExternalTarget(const QString& target) {
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return {};
    // An absolute path is taken as a file before any URL reading, so a folder name with a colon
    // cannot pass for a scheme.
    if (trimmed.startsWith(QLatin1Char('/')))
        return VetLocalPath(trimmed);
    return VetLink(trimmed);
}

bool OpenExternal(const QString& target) {
    const QString argument = VetExternalTarget(target);
    if (argument.isEmpty())
        return false;
    const TKXLauncher& launcher = Launcher();
    return launcher && launcher(QStringLiteral("xdg-open"), QStringList{argument});
}

TKXLauncher SetLauncher(TKXLauncher launcher) {
    TKXLauncher previous = std::move(Launcher());
    Launcher() = launcher ? std::move(launcher) : TKXLauncher(StartDetached);
    return previous;
}

bool StartDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace kx
