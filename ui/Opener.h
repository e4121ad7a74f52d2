#pragma once
// The one way the program hands a web address or one of its own files to the desktop's default
// application (browser, mail program, PDF viewer, picture viewer).

#include <QString>
#include <QStringList>
#include <functional>

namespace kx {

// Starts an outside program with an argument list: never through a shell, so no character of an
// argument is read as shell syntax. True when the program was started.
using TKXLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

// Opens a target with the default application; false when it is refused or cannot be started (the
// caller shows its own error toast). Accepted targets:
//   - web and contact links of the schemes https, http (both with a host), mailto, tel and geo;
//   - a file or folder, given as an absolute path or as a file: URL, whose real path (symbolic links
//     followed) lies inside the data folder (TKXPaths::DataDir: receipts, reports, backups, exports).
// Anything else (an empty text, another scheme, a relative path, a missing file, a file elsewhere)
// is refused without starting anything. Names arrive from sync peers and backups, hence the checks.
// The opener program is "xdg-open" with the vetted target as its only argument; it is started and
// not waited for. Main thread only.
bool OpenExternal(const QString& target);

// The argument OpenExternal would hand to the opener program: the normalised link for a link, the
// canonical path for a file; empty when the target is refused. Pure apart from reading the file
// system for paths.
QString VetExternalTarget(const QString& target);

// Replaces the launcher (an empty one restores the default that starts the real program detached) and
// answers the previous one. Tests install a fake so that nothing is ever launched.
TKXLauncher SetLauncher(TKXLauncher launcher);

// The default launcher: QProcess::startDetached of the program with the arguments.
bool StartDetached(const QString& program, const QStringList& arguments);

// Installs a launcher for its lifetime and puts the previous one back afterwards; for tests:
//   std::vector<QStringList> calls;
//   TKXLauncherOverride fake([&](const QString&, const QStringList& args) {
//       calls.push_back(args);
//       return true;
//   });
class TKXLauncherOverride {
public:
    explicit TKXLauncherOverride(TKXLauncher launcher) : FPrevious(SetLauncher(std::move(launcher))) {}
    ~TKXLauncherOverride() { SetLauncher(std::move(FPrevious)); }
    TKXLauncherOverride(const TKXLauncherOverride&) = delete;
    TKXLauncherOverride& operator=(const TKXLauncherOverride&) = delete;

private:
    TKXLauncher FPrevious;
};

} // namespace kx
