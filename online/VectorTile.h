#pragma once
// KX.Mvt: the decoder of one map tile in the Mapbox Vector Tile format (protocol buffers, OpenMapTiles
// layers). Keeps only what the map draws: ten layers, a few attributes per feature and the geometry in
// tile units (0 to 1 across the tile, y downwards).

#include "core/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace kx {

enum TKXGeomType { gtUnknown, gtPoint, gtLine, gtPolygon };
// The index of TKXVectorTile::Layers.
enum TKXMapLayer {
    mlLandcover,
    mlLanduse,
    mlPark,
    mlWater,
    mlWaterway,
    mlAeroway,
    mlBuilding,
    mlBoundary,
    mlTransportation,
    mlPlace
};
inline constexpr int KMapLayerCount = 10;

struct TKXTilePoint {
    float X = 0, Y = 0;
    bool operator==(const TKXTilePoint&) const = default;
};
using TKXTilePart = std::vector<TKXTilePoint>;

struct TKXMapFeature {
    TKXGeomType Geom = gtUnknown;
    QString Cls;     // tag "class"
    QString Sub;     // tag "subclass"
    QString Brunnel; // tag "brunnel": bridge, tunnel, ford
    QString Name;    // "name:de" when not empty, else "name"
    int Rank = 0;    // "rank" or "admin_level"; 0 when absent, -1 for a maritime boundary
    std::vector<TKXTilePart> Parts;
    bool operator==(const TKXMapFeature&) const = default;
};

// One decoded tile with its address. A value: the store owns the tiles it keeps.
struct TKXVectorTile {
    int Z = 0, X = 0, Y = 0;
    std::array<std::vector<TKXMapFeature>, KMapLayerCount> Layers;
    int FeatureCount() const;
};

// Errors of the decoder: "varint", "varint lang", "wire", "skip", "len", "float", "double", "cmd", and
// the caps below ("groesse", "anzahl").
class EMvt : public EKXError {
public:
    using EKXError::EKXError;
};

// Caps of one tile: what lies beyond them fails the tile.
inline constexpr qint64 KMaxTileBytes = 16 << 20; // inflated
inline constexpr int KMaxTileLayers = 1000;       // layer messages of any name
inline constexpr int KMaxTileFeatures = 500000;   // features read over all kept layers
inline constexpr qint64 KMaxTilePoints = 8000000; // geometry points over the whole tile

// The bytes inflated when they are gzip (1F 8B) or zlib (78 xx, the pair divisible by 31); else, and
// for fewer than 2 bytes, unchanged. Raises EMvt when inflating fails or passes KMaxTileBytes.
QByteArray DecompressTile(QByteArrayView bytes);
// Decodes caller-owned bytes (inflated first when compressed) into a tile of address z, x, y. Raises
// EMvt on malformed data.
TKXVectorTile DecodeTileOrThrow(QByteArrayView bytes, int z, int x, int y);
// The same without raising: false (and tile untouched) on any error. Any thread.
bool DecodeTile(QByteArrayView bytes, int z, int x, int y, TKXVectorTile& tile);

} // namespace kx
