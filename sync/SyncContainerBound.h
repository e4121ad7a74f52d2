#pragma once
// The size bound of a sync container: how many bytes the container format adds around its content, so a
// store can refuse an object larger than any the engine writes before reading it.

#include <QtGlobal>

namespace kx {

// The container's own bytes around a block of content, derived from its format: the frame (magic and
// version before the database, the MAC after it) and the pages of the encrypted database. A page is
// the cipher's default of 4096 bytes and keeps 80 of them for its IV (16) and HMAC (64); a page of the
// block's overflow chain carries the rest less its 4-byte link to the next page. The schema, the meta
// pairs of a receipt and the leaf pages take a few whole pages more.
namespace synccontainer {
inline constexpr qint64 KFrameBytes = 5 + 32;
inline constexpr qint64 KPageBytes = 4096;
inline constexpr qint64 KBlockBytesPerPage = KPageBytes - 80 - 4;
inline constexpr qint64 KFixedPages = 16;
} // namespace synccontainer

// The most bytes EncodeContainer makes of a container whose content is a block of blockBytes and a few
// short meta pairs (a receipt): the bound of the largest object the engine writes.
constexpr qint64 SyncContainerBound(qint64 blockBytes) {
    using namespace synccontainer;
    const qint64 blockPages = (blockBytes + KBlockBytesPerPage - 1) / KBlockBytesPerPage;
    return KFrameBytes + (blockPages + KFixedPages) * KPageBytes;
}

} // namespace kx
