#pragma once
// The database self test: proves on a given file that the encrypted store works end to end here.

#include <QString>
#include <QStringList>

namespace kx {

// Opens (or creates) the file, migrates it, writes a test vehicle with a known amount and a non-ASCII
// name, checks that the file on disk is encrypted, reopens it, reads the values back and removes the
// row again. Each step appends one line to lines (when given): a description, or "OK  ..." /
// "FEHLER  ..." (prefixes never translated, the rest through Tr). The last two lines are the
// duration and "Selbsttest bestanden" or "Selbsttest fehlgeschlagen". Never raises: a failing step
// is reported as "FEHLER  <class>: <message>" and skips the remaining database steps. True when
// every step passed. Uses its own store on the file; main thread or any other, one run at a time.
bool RunSelfTest(const QString& fileName, QStringList* lines);

// The name of the platform this build runs on, for texts that send the user to the program there.
QString PlatformName();
// The platform for the about page and the self test: "Linux 6.8 · x86_64".
QString PlatformDescription();
// How PlatformDescription is composed: "Linux " + major.minor of the kernel version, ".patch" when the
// patch is above 0, then " · " and the architecture (6.8.0-1015-aws, x86_64 -> "Linux 6.8 · x86_64").
QString PlatformText(const QString& kernelVersion, const QString& architecture);

} // namespace kx
