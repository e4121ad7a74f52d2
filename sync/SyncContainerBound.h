#pragma once
// The size bounds of sync objects: how many bytes the container format adds around its content, and the
// bound of the objects that are no receipt, so a store can refuse an object larger than any the engine
// writes before reading it.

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
// short meta pairs: with the upload limit, the bound of a receipt's object.
constexpr qint64 SyncContainerBound(qint64 blockBytes) {
    using namespace synccontainer;
    const qint64 blockPages = (blockBytes + KBlockBytesPerPage - 1) / KBlockBytesPerPage;
    return KFrameBytes + (blockPages + KFixedPages) * KPageBytes;
}

// The bound of every object that is no receipt: packages, snapshots (which hold the whole database) and
// the small JSON objects. The cloud clients cap an answer at it and the folder store refuses a larger
// file unread. Far above what the engine writes: a snapshot of 30,000 refuels takes about 35 MB.
inline constexpr qint64 KSyncObjectBound = 512LL * 1024 * 1024;

} // namespace kx
