#pragma once
// What the backup units say about an archive: its failure and what its manifest records.

#include "core/Dates.h"
#include "core/Errors.h"

#include <QString>
#include <cstdint>

namespace kx {

// Every failure of creating or restoring an archive, with its German text.
class EKXBackup : public EKXError {
public:
    using EKXError::EKXError;
};

// What an archive says about itself (its manifest) and whether it can be restored. Value type.
struct TKXBackupInfo {
    QString FileName; // full path of the archive
    int64_t FileSize = 0;
    bool Valid = false; // the archive can be restored
    QString Error;      // the reason when not valid, in the UI language
    QString Kind;       // "manual", "auto", "safety" or whatever a writer put there
    QString AppVersion;
    int Schema = 0;
    TDateTime Created = 0; // local time; 0 when missing or malformed (ListBackups then takes the file time)
    QString Device;
    QString PlatformText;
    int Vehicles = 0;
    int Entries = 0;
    int Attachments = 0;
    int AttachmentFiles = 0;   // receipt entries the archive holds at most
    int64_t ReceiptsSize = -1; // their bytes in total; -1 in archives written before it was recorded
    int64_t DbSize = 0;
    QString DbSha256; // lower case
    bool SchemaOk = false;
    bool ChecksumChecked = false; // the database entry was hashed
    bool ChecksumOk = false;      // its size and hash match the manifest
};

} // namespace kx
