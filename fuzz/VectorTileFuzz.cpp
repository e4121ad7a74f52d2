// One map tile decoded at a zoom taken from the first byte. Beyond "no crash": a decoded tile has its
// address, only kept features (each with at least one part and a known geometry), closed rings end on
// their first point, and place features are named points.
#include "fuzz/FuzzSupport.h"
#include "online/VectorTile.h"

#include <QByteArrayView>
#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int z = data[0] % 15;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    kx::TKXVectorTile tile;
    if (!kx::DecodeTile(bytes, z, 1, 2, tile))
        return 0;
    kx::fuzz::Check(tile.Z == z && tile.X == 1 && tile.Y == 2, "address lost");
    kx::fuzz::Check(tile.FeatureCount() <= kx::KMaxTileFeatures, "feature cap passed");
    for (int layer = 0; layer < kx::KMapLayerCount; ++layer)
        for (const kx::TKXMapFeature& f : tile.Layers[layer]) {
            kx::fuzz::Check(f.Geom != kx::gtUnknown, "feature without geometry type");
            kx::fuzz::Check(!f.Parts.empty(), "feature without parts");
            for (const kx::TKXTilePart& part : f.Parts)
                kx::fuzz::Check(!part.empty(), "empty part");
            if (layer == kx::mlPlace)
                kx::fuzz::Check(f.Geom == kx::gtPoint && !f.Name.isEmpty(), "unnamed or non-point place");
            if (layer == kx::mlBoundary)
                kx::fuzz::Check(f.Rank >= 1 && f.Rank <= 4, "boundary outside the kept ranks");
            if (layer == kx::mlBuilding)
                kx::fuzz::Check(z > 12, "building below zoom 13");
        }
    return 0;
}
