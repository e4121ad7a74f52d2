#pragma once
// Test helpers of the backup unit: a data folder with a migrated store and receipts, outside tools run
// on archives, and a raw zip writer for archives that the program itself would never write.

#include "core/Dates.h"
#include "core/Store.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kx::test {

// A data folder "data" with karvex.db (open, migrated, one live and one deleted vehicle with one
// entry and attachment each) in its own temporary folder.
class TBackupData {
public:
    TBackupData();
    TKXStore& Store() { return *FStore; }
    QString DataDir() const { return FDataDir; }
    QString DbFile() const { return FDataDir + QStringLiteral("/karvex.db"); }
    QString Receipts() const { return FDataDir + QStringLiteral("/Belege"); }
    QString Backups() const { return FDataDir + QStringLiteral("/Backup"); }
    QString Outside() const { return FDir.File(QStringLiteral("outside")); } // beside the data folder
    QString Temp(const QString& name) const { return FDir.File(name); }
    void AddVehicle(const QString& id, bool deleted = false);
    void WriteFile(const QString& path, const QByteArray& bytes);

private:
    TTempDir FDir;
    QString FDataDir;
    std::unique_ptr<TKXStore> FStore;
};

// Local date and time as the program's day number.
TDateTime LocalTime(int year, int month, int day, int hour = 0, int minute = 0);

// Runs a shell command line; its standard output. The test fails when it exits with another status.
QString Shell(const QString& command);
// Quotes a path for Shell.
QString Quoted(const QString& path);
QByteArray ReadAllOf(const QString& path);
// Writes a file, creating its folder.
void WriteBytes(const QString& path, const QByteArray& bytes);

// One entry of a hand-made zip file.
struct TRawEntry {
    QByteArray Name;
    QByteArray Data;
    bool Symlink = false; // Unix link entry pointing at Data
    bool Folder = false;  // a directory entry (Name ends with "/")
};
// Writes entries as they are, stored without compression; a NUL in a name is patched into the file.
void WriteRawZip(const QString& path, const std::vector<TRawEntry>& entries);
// One entry of a hand-written zip file: Data stored as it is, or ZeroMiB mebibytes of zeros deflated
// (a few kilobytes), with the uncompressed size the directory declares (-1: the true one).
struct TBombEntry {
    QByteArray Name;
    QByteArray Data;
    int64_t ZeroMiB = 0;
    int64_t DeclaredSize = -1;
};
// Writes a zip file byte by byte, so that an entry can unpack to gigabytes or to more than it declares.
void WriteBombZip(const QString& path, const std::vector<TBombEntry>& entries);

// A manifest that a reader recognises, describing db; fields can be overwritten afterwards.
QJsonObject ManifestFor(const QByteArray& db);
QByteArray JsonBytes(const QJsonObject& object);

} // namespace kx::test
