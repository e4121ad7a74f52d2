/*
 * Wraps libzip and OpenSSL behind handles that are released when an error is thrown. A writer only
 * queues sources as entries are added; the bytes are read, compressed and written in Close, so
 * source files must last until then. A reader pairs its libzip handle with a list taken from the
 * raw directory, both addressed by the same entry index. Whole entries are read through the
 * streaming path, which applies the limit to the bytes really unpacked, not to the declared size.
 */
#include "reports/BackupZip.h"

#include "core/Paths.h"

#include <QFile>
#include <algorithm>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace kx {

namespace {

constexpr int64_t KPieceSize = 256 * 1024;

// Discarding drops the queued changes without writing, so a writer abandoned by an exception
// writes no archive.
struct TZipDiscarder {
    void operator()(zip_t* zip) const noexcept { zip_discard(zip); }
};
struct TZipFileCloser {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};
using TZipHandle = std::unique_ptr<zip_t, TZipDiscarder>;
using TZipFileHandle = std::unique_ptr<zip_file_t, TZipFileCloser>;

// Reads the archive's latest error, so it must follow the failed call before another libzip call
// on that archive replaces it.
[[noreturn]] void Fail(zip_t* zip) {
    throw EZipError(zip_strerror(zip));
}

QByteArray Utf8(const QString& text) {
    return text.toUtf8();
}

} // namespace

QString CauseOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const EKXError*>(&error))
        return own->UserMessage();
    return QString::fromUtf8(error.what());
}

struct TZipWriter::TImpl {
    QString FileName;
    TZipHandle Zip;
    std::vector<QByteArray> Buffers; // libzip reads them only while Close writes
};

TZipWriter::TZipWriter(const QString& fileName) : F(std::make_unique<TImpl>()) {
    F->FileName = fileName;
    int code = 0;
    F->Zip.reset(zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    // A failed open gives no archive to ask, so Fail cannot be used here. The text is copied
    // before zip_error_fini frees what it may point to.
    if (!F->Zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw EZipError(text);
    }
}

TZipWriter::~TZipWriter() = default;

void TZipWriter::Add(const QString& name, void* source, TZipMethod method) {
    auto* src = static_cast<zip_source_t*>(source);
    if (!src)
        Fail(F->Zip.get());
    // On success the archive owns src; on failure it still belongs to this method and must be
    // freed here. Freeing it after a later failure would free it twice. A name already in the
    // archive makes the call fail, as no overwrite flag is given.
    const zip_int64_t index = zip_file_add(F->Zip.get(), Utf8(name).constData(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        Fail(F->Zip.get());
    }
    const zip_int32_t zipMethod = method == TZipMethod::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(F->Zip.get(), zip_uint64_t(index), zipMethod, 0) < 0)
        Fail(F->Zip.get());
}

void TZipWriter::AddBuffer(const QString& name, QByteArray data) {
    // Growing the vector moves the QByteArray objects but not their heap data, so the pointers
    // libzip holds for earlier entries stay valid.
    F->Buffers.push_back(std::move(data));
    const QByteArray& kept = F->Buffers.back();
    Add(name, zip_source_buffer(F->Zip.get(), kept.constData(), zip_uint64_t(kept.size()), 0),
        TZipMethod::Deflate);
}

void TZipWriter::AddFile(const QString& name, const QString& path, int64_t size, TZipMethod method) {
    // libzip reads a length of 0 as "to the end", so an empty file goes in as an empty buffer.
    if (size <= 0) {
        Add(name, zip_source_buffer(F->Zip.get(), nullptr, 0, 0), method);
        return;
    }
    Add(name, zip_source_file(F->Zip.get(), QFile::encodeName(path).constData(), 0, size), method);
}

void TZipWriter::Close() {
    // On failure the handle is still owned, so Fail can read it and the destructor discards it. On
    // success libzip has freed it, hence release and not reset; no entry can be added afterwards.
    if (zip_close(F->Zip.get()) < 0)
        Fail(F->Zip.get());
    (void)F->Zip.release(); // zip_close freed it
    F->Buffers.clear();
    // The zip library gives a new archive the umask's mode; an archive holds the receipts unencrypted.
    if (!MakePrivate(F->FileName))
        throw EZipError("cannot protect " + QFile::encodeName(F->FileName).toStdString());
}

namespace {

// Builds the value from the last byte down: the bytes 34 12 (hex) give 0x12, then 0x12 << 8 | 0x34
// = 0x1234. The caller must make sure that at + size lies within bytes.
uint64_t LittleEndian(const QByteArray& bytes, qsizetype at, int size) {
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes.at(at + i));
    return value;
}

// For each entry of the central directory, in its order (libzip's index order): whether the stored
// name holds a NUL byte. libzip hands such names out with the NUL replaced, so the raw directory is
// read once here. Empty when the directory cannot be found; libzip then judges the archive alone.
std::vector<bool> NamesWithNul(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    // The end record takes 22 bytes plus a comment of up to 65535, and a zip64 locator of 20 may
    // stand before it. A file of 100000 bytes is read from 34423, one below 65577 from 0.
    const qint64 tailStart = std::max<qint64>(0, size - (65535 + 22 + 20));
    file.seek(tailStart);
    const QByteArray tail = file.readAll();
    const qsizetype eocd = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > tail.size())
        return {};
    uint64_t count = LittleEndian(tail, eocd + 10, 2);
    uint64_t cdSize = LittleEndian(tail, eocd + 12, 4);
    uint64_t cdOffset = LittleEndian(tail, eocd + 16, 4);
    if ((count == 0xFFFF || cdOffset == 0xFFFFFFFF) && eocd >= 20 &&
        tail.mid(eocd - 20, 4) == QByteArray("PK\x06\x07", 4)) {
        const uint64_t zip64At = LittleEndian(tail, eocd - 20 + 8, 8);
        if (zip64At > uint64_t(size) - 56 || !file.seek(qint64(zip64At)))
            return {};
        const QByteArray record = file.read(56);
        if (record.size() < 56 || !record.startsWith(QByteArray("PK\x06\x06", 4)))
            return {};
        count = LittleEndian(record, 32, 8);
        cdSize = LittleEndian(record, 40, 8);
        cdOffset = LittleEndian(record, 48, 8);
    }
    // Testing the offset first keeps the subtraction from wrapping: with a file of 1000 bytes and
    // an offset of 900, a directory size of up to 100 passes.
    if (cdOffset > uint64_t(size) || cdSize > uint64_t(size) - cdOffset || !file.seek(qint64(cdOffset)))
        return {};
    const QByteArray cd = file.read(qint64(cdSize));
    std::vector<bool> result;
    qsizetype at = 0;
    while (result.size() < count && at + 46 <= cd.size() && cd.mid(at, 4) == QByteArray("PK\x01\x02", 4)) {
        const qsizetype nameLength = qsizetype(LittleEndian(cd, at + 28, 2));
        // A directory header has 46 fixed bytes, then name, extra field and comment. With lengths
        // of 10, 4 and 0 the next header starts 60 bytes on.
        const qsizetype rest =
            nameLength + qsizetype(LittleEndian(cd, at + 30, 2) + LittleEndian(cd, at + 32, 2));
        if (at + 46 + nameLength > cd.size())
            break;
        result.push_back(cd.mid(at + 46, nameLength).contains('\0'));
        at += 46 + rest;
    }
    // A list that does not reach the declared count is dropped whole, since its positions might
    // not match libzip's indexes.
    return result.size() == count ? result : std::vector<bool>();
}

} // namespace

struct TZipReader::TImpl {
    TZipHandle Zip;
    std::vector<bool> Nul; // per entry, see NamesWithNul
};

TZipReader::TZipReader(std::unique_ptr<TImpl> impl) : F(std::move(impl)) {}
TZipReader::TZipReader(TZipReader&&) noexcept = default;
TZipReader::~TZipReader() = default;

// An open failure gives nullopt and its code is dropped. The name list comes from a second opening
// of the file; if that fails, the reader still works with an empty list.
std::optional<TZipReader> TZipReader::TryOpen(const QString& fileName) {
    int code = 0;
    TZipHandle zip(zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code));
    if (!zip)
        return std::nullopt;
    auto impl = std::make_unique<TImpl>();
    impl->Zip = std::move(zip);
    impl->Nul = NamesWithNul(fileName);
    return TZipReader(std::move(impl));
}

int64_t TZipReader::Count() const {
    return zip_get_num_entries(F->Zip.get(), 0);
}

QString TZipReader::Name(int64_t index) const {
    const char* name = zip_get_name(F->Zip.get(), zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    if (!name)
        Fail(F->Zip.get());
    return QString::fromUtf8(name);
}

bool TZipReader::NameHasNul(int64_t index) const {
    return index >= 0 && size_t(index) < F->Nul.size() && F->Nul[size_t(index)];
}

bool TZipReader::IsSymlink(int64_t index) const {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(F->Zip.get(), zip_uint64_t(index), 0, &system, &attributes) < 0)
        Fail(F->Zip.get());
    // The upper 16 bits are a Unix mode only if the entry was made on Unix: 0xA1FF0000 gives
    // 0xA1FF, octal 120777, a link.
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

int64_t TZipReader::Locate(const QString& name) const {
    return zip_name_locate(F->Zip.get(), Utf8(name).constData(), ZIP_FL_ENC_GUESS);
}

TZipReader::TSizes TZipReader::Sizes(int64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(F->Zip.get(), zip_uint64_t(index), 0, &stat) < 0)
        Fail(F->Zip.get());
    TSizes sizes;
    // The directory's fields are 64-bit unsigned; anything beyond the signed range is no real size.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size <= zip_uint64_t(INT64_MAX))
        sizes.Size = int64_t(stat.size);
    if ((stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size <= zip_uint64_t(INT64_MAX))
        sizes.Compressed = int64_t(stat.comp_size);
    return sizes;
}

// A zero-length entry gives an empty array too, so the result alone does not tell it from one that
// is too long.
QByteArray TZipReader::ReadAll(int64_t index, int64_t limit) const {
    QByteArray data;
    const int64_t size = Stream(index, limit, [&](const char* piece, int64_t n) { data.append(piece, n); });
    return size > limit ? QByteArray() : data;
}

int64_t TZipReader::Stream(int64_t index, int64_t limit,
                           const std::function<void(const char*, int64_t)>& sink) const {
    const TZipFileHandle file(zip_fopen_index(F->Zip.get(), zip_uint64_t(index), 0));
    if (!file)
        Fail(F->Zip.get());
    std::vector<char> piece(KPieceSize);
    int64_t total = 0;
    // At exactly limit bytes the loop reads once more, to tell a full entry from a longer one. The
    // piece that passes the limit is counted but not handed to sink: with a limit of 300000 and
    // reads of 262144 and 200000, sink gets 262144 bytes and the result is 462144.
    while (total <= limit) {
        const zip_int64_t n = zip_fread(file.get(), piece.data(), zip_uint64_t(piece.size()));
        if (n < 0)
            throw EZipError(zip_file_strerror(file.get()));
        if (n == 0)
            break;
        total += n;
        if (total <= limit)
            sink(piece.data(), n);
    }
    return total;
}

struct TStreamedSha::TImpl {
    struct TFree {
        void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, TFree> Context{EVP_MD_CTX_new()};
};

TStreamedSha::TStreamedSha() : F(std::make_unique<TImpl>()) {
    if (!F->Context || EVP_DigestInit_ex(F->Context.get(), EVP_sha256(), nullptr) != 1)
        throw EZipError("SHA-256 not available");
}

TStreamedSha::~TStreamedSha() = default;

void TStreamedSha::Add(const char* data, int64_t size) {
    if (size > 0 && EVP_DigestUpdate(F->Context.get(), data, size_t(size)) != 1)
        throw EZipError("SHA-256 failed");
}

// Finalising closes the context to further Add calls. The length comes back as 32 bytes, which
// toHex turns into 64 digits.
QString TStreamedSha::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(F->Context.get(), digest, &length) != 1)
        throw EZipError("SHA-256 failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length)).toHex());
}

} // namespace kx
