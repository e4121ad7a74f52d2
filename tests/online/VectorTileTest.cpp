/*
 * Checks the decoding of vector map tiles built byte by byte with a tile writer. A tile is
 * unpacked if compressed, its layers and features are filtered by name and attributes, and the
 * geometry commands become points scaled by the layer's extent. DecodeTileOrThrow reports a broken
 * tile by an exception with a short text, while DecodeTile returns false and leaves the caller's
 * tile alone.
 */
#include "online/VectorTile.h"

#include "tests/support/TileWriter.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

using TW = TTileWriter;

TKXVectorTile Decode(const QByteArray& bytes, int z = 14) {
    TKXVectorTile tile;
    EXPECT_TRUE(DecodeTile(bytes, z, 1, 2, tile));
    return tile;
}

// Returns the text of the decoding error, or "decoded" if there was none, so a tile that is
// wrongly accepted shows up as a plain mismatch.
QString Failure(const QByteArray& bytes) {
    try {
        DecodeTileOrThrow(bytes, 14, 0, 0);
    } catch (const EMvt& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("decoded");
}

// Each layer mixes features to keep with ones to drop. Dropped are the layer "Water", since names
// are case-sensitive, roads without a class or under construction, the border of level 6, the
// place without a name, and the place drawn as a line.
TEST(VectorTile, KeepRulesByLayerAndAttribute) {
    const QByteArray bytes =
        TW().Layer("Water")
            .Polygon({}, {{0, 0}, {10, 0}, {10, 10}})
            .Layer("water")
            .Polygon({{"class", QString("lake")}}, {{0, 0}, {10, 0}, {10, 10}})
            .Layer("transportation")
            .Line({{"class", QString("primary_construction")}}, {{0, 0}, {5, 5}})
            .Line({{"class", QString("primary")}, {"brunnel", QString("tunnel")}}, {{0, 0}, {5, 5}})
            .Line({}, {{0, 0}, {5, 5}})
            .Layer("boundary")
            .Line({{"admin_level", int64_t(2)}, {"maritime", true}}, {{0, 0}, {5, 5}})
            .Line({{"admin_level", int64_t(6)}}, {{0, 0}, {5, 5}})
            .Line({{"maritime", int64_t(1)}, {"admin_level", QString("4")}}, {{0, 0}, {5, 5}})
            .Layer("place")
            .Points({{"class", QString("city")},
                     {"name", QString("Berlin")},
                     {"name:de", QString("Berlin DE")},
                     {"rank", int64_t(3)}},
                    {{100, 200}})
            .Points({{"class", QString("town")}}, {{1, 1}})
            .Feature(2, {{"name", QString("line place")}}, TW::Path({{0, 0}, {1, 1}}, false))
            .Layer("building")
            .Polygon({}, {{0, 0}, {4, 0}, {4, 4}})
            .Layer("unknown")
            .Polygon({}, {{0, 0}, {4, 0}, {4, 4}})
            .Bytes();
    const TKXVectorTile at14 = Decode(bytes, 14);
    EXPECT_EQ(at14.Z, 14);
    EXPECT_EQ(at14.Layers[mlWater].size(), 1u);
    EXPECT_EQ(at14.Layers[mlWater][0].Cls, "lake");
    ASSERT_EQ(at14.Layers[mlTransportation].size(), 1u);
    EXPECT_EQ(at14.Layers[mlTransportation][0].Brunnel, "tunnel");
    ASSERT_EQ(at14.Layers[mlBoundary].size(), 1u); // admin level 4 after maritime
    // The level arrives as the text "4" and still has to be read as a number.
    EXPECT_EQ(at14.Layers[mlBoundary][0].Rank, 4);
    ASSERT_EQ(at14.Layers[mlPlace].size(), 1u);
    // The German name wins over the general one.
    EXPECT_EQ(at14.Layers[mlPlace][0].Name, "Berlin DE");
    EXPECT_EQ(at14.Layers[mlPlace][0].Rank, 3);
    EXPECT_EQ(at14.Layers[mlBuilding].size(), 1u);
    // One feature is left in each of five layers: water, transportation, boundary, place and
    // building.
    EXPECT_EQ(at14.FeatureCount(), 5);
    // Buildings are kept from zoom 13 on, so the same bytes lose them at 12.
    EXPECT_TRUE(Decode(bytes, 12).Layers[mlBuilding].empty());
    EXPECT_EQ(Decode(bytes, 13).Layers[mlBuilding].size(), 1u);
}

TEST(VectorTile, GeometryCommands) {
    const QByteArray bytes =
        TW().Layer("water", 512)
            .Polygon({}, {{0, 0}, {256, 0}, {256, 512}})
            .Feature(3, {},
                     {TW::Command(1, 1), TW::Zig(1), TW::Zig(1), TW::Command(2, 1), TW::Zig(2), TW::Zig(2),
                      TW::Command(7, 1)})
            .Layer("aeroway", 512)
            .Feature(1, {},
                     {TW::Command(1, 3), TW::Zig(256), TW::Zig(512), TW::Zig(-256), TW::Zig(0), TW::Zig(1),
                      TW::Zig(-1)})
            .Layer("waterway", 1)
            .Feature(2, {},
                     {TW::Command(1, 1), TW::Zig(1), TW::Zig(1), TW::Command(2, 1), TW::Zig(1), TW::Zig(0),
                      TW::Command(1, 1), TW::Zig(5), TW::Zig(5), TW::Command(2, 1), TW::Zig(1), TW::Zig(0)})
            .Bytes();
    const TKXVectorTile tile = Decode(bytes);
    ASSERT_EQ(tile.Layers[mlWater].size(), 2u);
    const TKXTilePart& ring = tile.Layers[mlWater][0].Parts.at(0);
    // The triangle has three corners, and closing it repeats the first, which makes four points.
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring.back(), ring.front());
    EXPECT_EQ(ring[2], (TKXTilePoint{0.5f, 1.0f}));
    EXPECT_EQ(tile.Layers[mlWater][1].Parts.at(0).size(), 2u); // two points stay two when closed
    const TKXMapFeature& points = tile.Layers[mlAeroway].at(0);
    ASSERT_EQ(points.Parts.size(), 3u);
    EXPECT_EQ(points.Parts[0], (TKXTilePart{{0.5f, 1.0f}}));
    // Offsets add up from point to point: (256, 512), then (0, 512), then (1, 511). Divided by the
    // extent of 512 the last one is (0.001953125, 0.998046875).
    EXPECT_EQ(points.Parts[2], (TKXTilePart{{0.001953125f, 0.998046875f}}));
    const TKXMapFeature& lines = tile.Layers[mlWaterway].at(0); // extent 1 counts as scale 1
    ASSERT_EQ(lines.Parts.size(), 2u);
    // The second move counts from the end of the first line, not from the origin: (2, 1) plus (5,
    // 5) is (7, 6), and the line then goes on to (8, 6).
    EXPECT_EQ(lines.Parts[1], (TKXTilePart{{7, 6}, {8, 6}}));
}

TEST(VectorTile, EmptyCompressedAndBrokenTiles) {
    TKXVectorTile empty;
    // Zero bytes are a valid tile without features, not an error, and the tile still receives its
    // coordinates.
    ASSERT_TRUE(DecodeTile(QByteArray(), 3, 4, 5, empty));
    EXPECT_EQ(empty.FeatureCount(), 0);
    EXPECT_EQ(empty.Y, 5);

    const QByteArray plain =
        TW().Layer("park").Polygon({{"class", QString("nature")}}, {{0, 0}, {9, 0}, {9, 9}}).Bytes();
    const TKXVectorTile a = Decode(plain);
    // The same tile packed as gzip and as zlib must give the same layers as the plain bytes,
    // without the caller saying which form it passes.
    const TKXVectorTile gz = Decode(CompressTile(plain, true));
    const TKXVectorTile zl = Decode(CompressTile(plain, false));
    EXPECT_EQ(gz.Layers, a.Layers);
    EXPECT_EQ(zl.Layers, a.Layers);
    EXPECT_EQ(a.FeatureCount(), 1);

    // Each row breaks one reading step and names the exact error text it must end in. The layer
    // row, for instance, announces five bytes but holds one, so the length check has to stop
    // before reading past the end.
    struct Row {
        const char* Name;
        QByteArray Bytes;
        const char* Error;
    } const rows[] = {
        {"command 3", TW().Layer("water").Feature(3, {}, {TW::Command(3, 1)}).Bytes(), "cmd"},
        {"cut varint", QByteArray("\x1a\x80", 2), "varint"},
        {"eleven varint bytes", QByteArray(11, '\xff').prepend('\x08'), "varint lang"},
        {"wire type 7", QByteArray("\x0f", 1), "wire"},
        {"skip past the end", QByteArray("\x09\x01\x02", 3), "skip"},
        {"layer past the end", QByteArray("\x1a\x05\x01", 3), "len"},
        {"cut gzip", CompressTile(plain, true).left(12), "zlib"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(Failure(row.Bytes), QString::fromLatin1(row.Error));
        TKXVectorTile untouched;
        // The 99 is a marker: if decoding wrote into the tile before failing, it would be
        // overwritten.
        untouched.Z = 99;
        EXPECT_FALSE(DecodeTile(row.Bytes, 1, 1, 1, untouched));
        EXPECT_EQ(untouched.Z, 99);
    }
}

TEST(VectorTile, InflatedSizeIsCapped) {
    // One byte above the limit. Zeros pack into very little, so the limit must apply to the
    // unpacked size and not to the bytes received.
    QByteArray huge(KMaxTileBytes + 1, '\0');
    EXPECT_EQ(Failure(CompressTile(huge, true)), "groesse");
}

} // namespace
