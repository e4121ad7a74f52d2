// Received row objects written into every synchronised table of a migrated database; the first byte
// picks the table, the rest is the JSON text. Each write is rolled back, so runs stay independent.
#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLocal.h"
#include "sync/SyncRowCodec.h"

#include <QTemporaryDir>
#include <cstdint>
#include <exception>
#include <memory>

namespace {

struct TTarget {
    TTarget() : Store(Dir.filePath(QStringLiteral("fuzz.db"))), Codec(Store) {
        Store.EnsureOpen();
        kx::MigrateSchema(Store);
    }
    QTemporaryDir Dir;
    kx::TKXStore Store;
    kx::TKXSyncRowCodec Codec;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TTarget target;
    if (size < 1)
        return 0;
    const int pos = data[0] % kx::KSyncTableCount;
    const QString json =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    target.Store.StartTransaction();
    try {
        target.Codec.WriteRow(pos, QStringLiteral("k1"), json);
        kx::TKXRowFacts facts;
        target.Codec.RowJson(pos, QStringLiteral("k1"), facts);
    } catch (const std::exception&) {
    }
    target.Store.Rollback();
    return 0;
}
