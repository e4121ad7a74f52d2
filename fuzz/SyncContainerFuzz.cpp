// Sync containers from outside through the decoder: raw bytes, and the same bytes wrapped as a
// container with a valid MAC, so the encrypted database behind the MAC check is read as well. The
// space marker checker reads the bytes too.
#include "sync/SyncCode.h"
#include "sync/SyncCrypto.h"

#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QByteArray key(32, '\x2a');
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        kx::DecodeContainer(key, bytes);
    } catch (const std::exception&) {
    }
    try {
        kx::CheckSpaceJson(key, bytes);
    } catch (const std::exception&) {
    }
    // The MAC key as the decoder derives it: a signed body reaches the database layer.
    static const QByteArray macKey = kx::HmacSha256(key, "kxsc-mac-k1");
    QByteArray signedBytes = QByteArray("KXSC\x01", 5) + bytes;
    signedBytes += kx::HmacSha256(macKey, signedBytes);
    try {
        kx::DecodeContainer(key, signedBytes);
    } catch (const std::exception&) {
    }
    return 0;
}
