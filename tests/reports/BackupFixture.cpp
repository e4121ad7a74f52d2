/*
 * Builds what backup tests work on: a data folder with a real database, and archives from ordinary
 * to deliberately odd. The constructor opens the store and migrates it before adding rows, since
 * the inserts need the tables. WriteRawZip lets libzip lay out the archive and then patches names
 * in the finished file, while WriteBombZip assembles each record itself, so a declared size need
 * not match the content. Failures are reported through gtest inside the helpers; a failed ASSERT
 * leaves only the helper, and its caller goes on.
 */
#include "tests/reports/BackupFixture.h"

#include "core/Clock.h"
#include "core/Migrate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

namespace kx::test {

// FDataDir is computed from FDir, so FDir must stay declared before it. FStore is declared last
// and therefore destroyed first, while the folder object still exists.
TBackupData::TBackupData() : FDataDir(FDir.File(QStringLiteral("data"))) {
    QDir().mkpath(FDataDir);
    FStore = std::make_unique<TKXStore>(DbFile());
    EXPECT_TRUE(FStore->Open()) << FStore->LastError().toStdString();
    MigrateSchema(*FStore);
    AddVehicle(QStringLiteral("v1"));
    AddVehicle(QStringLiteral("v2"), true);
}

// The deleted flag goes to the vehicle, its entry and its attachment alike. Their ids derive from
// the vehicle's: v1 gets e-v1 and a-v1.
void TBackupData::AddVehicle(const QString& id, bool deleted) {
    FStore->Exec(
        QStringLiteral("INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at, deleted) "
                       "VALUES (:p0, 'vt.car', 'Golf', 'x', 'x', :p1)"),
        {id, deleted});
    FStore->Exec(
        QStringLiteral("INSERT INTO entry (id, vehicle_id, kind, date, created_at, updated_at, deleted) "
                       "VALUES (:p0, :p1, 0, '2025-01-01', 'x', 'x', :p2)"),
        {QStringLiteral("e-") + id, id, deleted});
    FStore->Exec(QStringLiteral("INSERT INTO attachment (id, owner_type, owner_id, file_name, created_at, "
                                "updated_at, deleted) VALUES (:p0, 0, :p1, 'a.pdf', 'x', 'x', :p2)"),
                 {QStringLiteral("a-") + id, id, deleted});
}

void TBackupData::WriteFile(const QString& path, const QByteArray& bytes) {
    WriteBytes(path, bytes);
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TDateTime LocalTime(int year, int month, int day, int hour, int minute) {
    return DateTimeFromQ(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

// Bash parses the whole string, so paths must go through Quoted. A failing command is reported,
// but its output is still returned.
QString Shell(const QString& command) {
    QProcess process;
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << command.toStdString() << "\n"
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Inside single quotes only a single quote is special to the shell: it closes the string, adds an
// escaped quote and reopens it, so a'b becomes 'a'\''b'.
QString Quoted(const QString& path) {
    QString text = path;
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadAllOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteRawZip(const QString& path, const std::vector<TRawEntry>& entries) {
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    std::vector<std::pair<QByteArray, QByteArray>> patches; // placeholder name, real name
    for (const TRawEntry& entry : entries) {
        QByteArray name = entry.Name;
        // libzip takes names as C strings, which a NUL would cut short. A placeholder of the same
        // length goes in instead, so the lengths and offsets libzip writes still hold after the
        // patch.
        if (name.contains('\0')) {
            QByteArray placeholder = name;
            placeholder.replace('\0', '\x01');
            patches.push_back({placeholder, name});
            name = placeholder;
        }
        zip_int64_t index = -1;
        if (entry.Folder) {
            index = zip_dir_add(zip, name.constData(), ZIP_FL_ENC_RAW);
        } else {
            // The last argument 0 leaves the buffer with the caller: libzip reads it only in
            // zip_close, so entries must live until then.
            zip_source_t* src =
                zip_source_buffer(zip, entry.Data.constData(), zip_uint64_t(entry.Data.size()), 0);
            index = zip_file_add(zip, name.constData(), src, ZIP_FL_ENC_RAW);
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        ASSERT_GE(index, 0) << zip_strerror(zip);
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes: S_IFLNK | 0777
        // is 0xA1FF, stored as 0xA1FF0000.
        if (entry.Symlink)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(zip), 0);
    if (patches.empty())
        return;
    // Each name stands in the local header and in the central directory, and the replacement
    // reaches both. It runs over the whole file, so entry data must not contain a placeholder.
    QByteArray bytes = ReadAllOf(path);
    for (const auto& [placeholder, real] : patches)
        bytes.replace(placeholder, real);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

namespace {

// Zip numbers are little-endian: 0x1234 is written as 34 12. Higher bits are dropped.
void Put16(QByteArray& out, uint32_t value) {
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}
void Put32(QByteArray& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// One mebibyte of zeros as deflate blocks that end byte-aligned after a full flush: the same bytes
// repeated give any number of mebibytes, and two bytes (an empty final block) end the stream.
QByteArray DeflatedZeroMiB() {
    z_stream z{};
    // Window bits of -15 give raw deflate without a zlib header, the form a zip entry holds.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray in(1 << 20, '\0');
    QByteArray out(64 * 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // A full flush also resets the history, so no copy of the block refers to data before it. One
    // call is enough: a mebibyte of zeros shrinks to about a kilobyte, far below the 64 KiB of
    // output space.
    deflate(&z, Z_FULL_FLUSH);
    out.resize(qsizetype(out.size() - z.avail_out));
    deflateEnd(&z);
    return out;
}

} // namespace

void WriteBombZip(const QString& path, const std::vector<TBombEntry>& entries) {
    QByteArray file, directory;
    const QByteArray zeroMiB = DeflatedZeroMiB();
    const uLong zeroCrc =
        crc32(0, reinterpret_cast<const Bytef*>(QByteArray(1 << 20, '\0').constData()), 1 << 20);
    for (const TBombEntry& entry : entries) {
        QByteArray data;
        uint32_t crc = 0;
        int64_t size = 0;
        uint16_t method = 0;
        if (entry.ZeroMiB > 0) {
            method = 8;
            for (int64_t i = 0; i < entry.ZeroMiB; ++i) {
                data += zeroMiB;
                // Joins the checksums of the parts without unpacking them; the start value 0 is
                // the checksum of no data.
                crc = uint32_t(crc32_combine(crc, zeroCrc, 1 << 20));
            }
            data += QByteArray("\x03\x00", 2);
            size = entry.ZeroMiB << 20;
        } else {
            data = entry.Data;
            crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
            size = data.size();
        }
        // The field has 32 bits and no zip64 record is written, so sizes must stay below 4 GiB:
        // 4096 MiB would be declared as 0.
        const uint32_t declared = uint32_t(entry.DeclaredSize >= 0 ? entry.DeclaredSize : size);
        // Taken before the local header is appended, because the directory entry must point at its
        // first byte; the first entry gets 0.
        const uint32_t offset = uint32_t(file.size());
        // These fields have the same order in both records, so they are built once and both
        // declare the same size.
        QByteArray header;
        Put32(header, crc);
        Put32(header, uint32_t(data.size()));
        Put32(header, declared);
        Put16(header, uint16_t(entry.Name.size()));
        Put16(header, 0); // no extra field
        file += QByteArray("PK\x03\x04", 4);
        Put16(file, 20);
        Put16(file, 0);
        Put16(file, method);
        Put32(file, 0); // time and date
        file += header + entry.Name + data;
        directory += QByteArray("PK\x01\x02", 4);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, method);
        Put32(directory, 0);
        directory += header;
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, 0); // external attributes
        Put32(directory, offset);
        directory += entry.Name;
    }
    // The end record needs the directory's start, which is the file's length before the directory
    // is added.
    const uint32_t directoryAt = uint32_t(file.size());
    file += directory;
    file += QByteArray("PK\x05\x06", 4);
    Put16(file, 0);
    Put16(file, 0);
    Put16(file, uint16_t(entries.size()));
    Put16(file, uint16_t(entries.size()));
    Put32(file, uint32_t(directory.size()));
    Put32(file, directoryAt);
    Put16(file, 0);
    WriteBytes(path, file);
}

// Size and hash come from the same bytes, so a test that changes the database afterwards needs a
// new manifest, unless the mismatch is wanted.
QJsonObject ManifestFor(const QByteArray& db) {
    return QJsonObject{
        {QStringLiteral("format"), QStringLiteral("Karvex-Backup")},
        {QStringLiteral("format_version"), 1},
        {QStringLiteral("kind"), QStringLiteral("manual")},
        {QStringLiteral("schema"), 8},
        {QStringLiteral("created"), QStringLiteral("2026-03-14T09:05:00")},
        {QStringLiteral("db_size"), double(db.size())},
        {QStringLiteral("db_sha256"),
         QString::fromLatin1(QCryptographicHash::hash(db, QCryptographicHash::Sha256).toHex())},
    };
}

QByteArray JsonBytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson();
}

} // namespace kx::test
