#pragma once
// Inside the backup unit: the zip archive reader and writer over libzip, a streamed SHA-256 and the
// parts that the archive, restore and list code share. Not for use outside reports/Backup*.cpp.

#include "core/Dates.h"
#include "reports/BackupInfo.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kx {

class TKXStore;

// A failure reported by libzip or by the file system below it; its text is the library's own.
class EZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message of a lower failure for use as the detail of a backup text.
QString CauseOf(const std::exception& error);

// How an entry's bytes go into the archive: deflated, or stored as they are (for bytes that are
// compressed or encrypted already, which deflate only slows down).
enum class TZipMethod { Deflate, Store };

// Writes a new zip file entry by entry, in the order added. Owns the archive handle; a writer
// destroyed without Close leaves no file behind. Raises EZipError.
class TZipWriter {
public:
    explicit TZipWriter(const QString& fileName);
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    void AddBuffer(const QString& name, QByteArray data); // deflated; the bytes are kept until Close
    // Read from disk while Close writes: exactly size bytes (a file that shrank meanwhile fails Close).
    void AddFile(const QString& name, const QString& path, int64_t size, TZipMethod method);
    void Close(); // writes the archive; compression happens here

private:
    void Add(const QString& name, void* source, TZipMethod method);
    struct TImpl;
    std::unique_ptr<TImpl> F;
};

// Reads entries of a zip file. Owns the archive handle. Raises EZipError on damaged data.
class TZipReader {
public:
    // An empty result when the file is no readable zip archive.
    static std::optional<TZipReader> TryOpen(const QString& fileName);
    TZipReader(TZipReader&&) noexcept;
    ~TZipReader();

    int64_t Count() const;
    // The entry's name as stored (UTF-8 or guessed); Raw is its exact bytes, which may hold a NUL.
    QString Name(int64_t index) const;
    bool NameHasNul(int64_t index) const;
    bool IsSymlink(int64_t index) const;       // stored with the Unix file type of a symbolic link
    int64_t Locate(const QString& name) const; // -1 when there is none
    // What the central directory declares of an entry; -1 for a size it does not give.
    struct TSizes {
        int64_t Size = -1;       // uncompressed
        int64_t Compressed = -1; // as stored
    };
    TSizes Sizes(int64_t index) const;
    // The whole entry; an entry longer than limit yields an empty array.
    QByteArray ReadAll(int64_t index, int64_t limit) const;
    // Hands the entry's bytes to sink in pieces and returns how many were handed; stops as soon as
    // more than limit bytes came, so at most limit + 1 piece size is read.
    int64_t Stream(int64_t index, int64_t limit, const std::function<void(const char*, int64_t)>& sink) const;

private:
    struct TImpl;
    explicit TZipReader(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> F;
};

// SHA-256 (OpenSSL's) fed piece by piece. Raises EZipError when the library fails.
class TStreamedSha {
public:
    TStreamedSha();
    ~TStreamedSha();
    TStreamedSha(const TStreamedSha&) = delete;
    TStreamedSha& operator=(const TStreamedSha&) = delete;

    void Add(const char* data, int64_t size);
    QString Hex(); // 64 lower-case digits; ends the hash, so it is called once

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};

// One entry that a restore unpacks: its index, its path below the receipts folder ("/" separated; empty
// for the database) and the size the zip directory declares of it.
struct TArchiveEntry {
    int64_t Index = -1;
    QString Relative;
    int64_t Size = 0;
};
// Everything of an archive that a restore unpacks; other entries (hostile names, links, folders,
// anything outside "Belege/") are left out.
struct TArchiveContents {
    TArchiveEntry Db;
    std::vector<TArchiveEntry> Receipts;
    int64_t ReceiptBytes = 0; // declared total of the receipts
};
// The one check of an archive's directory against its manifest, shared by the list, the verification
// and the restore, so what one calls sound the other unpacks: no more receipts than "attachment_files",
// their declared total within "receipts_size" when the manifest records it, and no entry declaring
// more than deflate can give of its stored bytes. Reads the directory only. Raises EKXBackup.
TArchiveContents CheckArchiveContents(const TZipReader& zip, const TKXBackupInfo& info);

// "created" of a manifest: yyyy-mm-dd with an optional Thh:nn:ss; 0 when the date is not valid.
TDateTime ParseBackupCreated(const QString& text);
// ReadBackupInfo with the reason kept untranslated, so a restore can raise it as it is.
std::optional<EKXBackup> ReadBackupInfoChecked(const QString& fileName, bool verify, TKXBackupInfo& info);
// CreateBackup; withoutDatabase lets a store without database file give an archive of its receipts only.
QString CreateArchive(TKXStore& store, const QString& folder, const QString& kind, TDateTime when,
                      bool withoutDatabase);
void RegisterBackupRestoreTexts();

} // namespace kx
