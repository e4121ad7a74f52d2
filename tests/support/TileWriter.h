#pragma once
// A writer of Mapbox Vector Tiles for tests, benchmarks and fuzz seeds: protocol buffer messages of a
// tile's layers, features, keys, values and geometry commands, written from the format's description
// (checked once against `protoc --decode_raw`).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace kx::test {

class TTileWriter {
public:
    // A tag value: text (field 1), integer (field 4), double (field 3) or boolean (field 7).
    using TValue = std::variant<QString, int64_t, double, bool>;
    using TTags = std::vector<std::pair<QString, TValue>>;
    using TPoints = std::vector<std::pair<int, int>>; // tile coordinates of the extent

    // Starts a layer; the features below go into it.
    TTileWriter& Layer(const QString& name, uint32_t extent = 4096);
    // A feature of type 1 point, 2 line or 3 polygon with a raw command stream.
    TTileWriter& Feature(int type, const TTags& tags, const std::vector<uint32_t>& geometry);
    // Convenience: points (each a MoveTo), one line, one closed ring.
    TTileWriter& Points(const TTags& tags, const TPoints& points);
    TTileWriter& Line(const TTags& tags, const TPoints& points);
    TTileWriter& Polygon(const TTags& tags, const TPoints& ring);
    QByteArray Bytes() const;

    static uint32_t Command(int id, int count) { return static_cast<uint32_t>((count << 3) | id); }
    static uint32_t Zig(int v) { return static_cast<uint32_t>((v << 1) ^ (v >> 31)); }
    // MoveTo the first point, LineTo the rest, from the cursor (0, 0); close adds ClosePath.
    static std::vector<uint32_t> Path(const TPoints& points, bool close);

private:
    struct TFeature {
        int Type;
        std::vector<uint32_t> Tags;
        std::vector<uint32_t> Geometry;
    };
    struct TLayer {
        QString Name;
        uint32_t Extent;
        std::vector<QString> Keys;
        std::vector<TValue> Values;
        std::vector<TFeature> Features;
    };
    uint32_t KeyIndex(const QString& key);
    uint32_t ValueIndex(const TValue& value);
    std::vector<TLayer> FLayers;
};

// The bytes compressed as gzip (gzip) or zlib (!gzip).
QByteArray CompressTile(const QByteArray& plain, bool gzip);

} // namespace kx::test
