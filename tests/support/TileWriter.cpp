/*
 * Collects layers and features in memory and encodes them as protocol buffer bytes at the end.
 * Points, Line and Polygon turn coordinates into commands and hand them to Feature, which stores
 * the tags as indexes into the key and value lists of the last layer. Bytes then builds the
 * messages from the inside out, because a nested message is preceded by its length. Layer has to
 * be called before the first feature, as there is no last layer until then.
 */
#include "tests/support/TileWriter.h"

#include <zlib.h>

#include <cstring>

namespace kx::test {

namespace {

// Writes seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes
// AC 02. Zero still takes one byte.
void Varint(QByteArray& out, uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// The low three bits hold the wire type, the rest the field number: field 3 with wire type 2 gives
// 26.
void Key(QByteArray& out, int field, int wire) {
    Varint(out, static_cast<uint64_t>((field << 3) | wire));
}

void Block(QByteArray& out, int field, const QByteArray& block) {
    Key(out, field, 2);
    Varint(out, static_cast<uint64_t>(block.size()));
    out += block;
}

QByteArray Packed(const std::vector<uint32_t>& values) {
    QByteArray out;
    for (uint32_t v : values)
        Varint(out, v);
    return out;
}

QByteArray ValueMessage(const TTileWriter::TValue& value) {
    QByteArray out;
    if (const auto* text = std::get_if<QString>(&value)) {
        Block(out, 1, text->toUtf8());
    } else if (const auto* integer = std::get_if<int64_t>(&value)) {
        // A negative integer is cast to its 64-bit two's complement and so takes ten bytes.
        Key(out, 4, 0);
        Varint(out, static_cast<uint64_t>(*integer));
    } else if (const auto* real = std::get_if<double>(&value)) {
        Key(out, 3, 1);
        char bytes[8];
        // The format wants the eight bytes little-endian; the copy keeps the host's order, which
        // matches on a little-endian machine.
        std::memcpy(bytes, real, 8);
        out.append(bytes, 8);
    } else {
        Key(out, 7, 0);
        Varint(out, std::get<bool>(value) ? 1 : 0);
    }
    return out;
}

} // namespace

TTileWriter& TTileWriter::Layer(const QString& name, uint32_t extent) {
    FLayers.push_back({name, extent, {}, {}, {}});
    return *this;
}

// Returns the position of an equal key or appends it, so features of a layer share one entry.
// Positions must not change afterwards, because stored tags refer to them.
uint32_t TTileWriter::KeyIndex(const QString& key) {
    auto& keys = FLayers.back().Keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key)
            return static_cast<uint32_t>(i);
    keys.push_back(key);
    return static_cast<uint32_t>(keys.size() - 1);
}

// Variants are equal only when they hold the same type, so the integer 1 and the double 1.0 get
// separate entries.
uint32_t TTileWriter::ValueIndex(const TValue& value) {
    auto& values = FLayers.back().Values;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value)
            return static_cast<uint32_t>(i);
    values.push_back(value);
    return static_cast<uint32_t>(values.size() - 1);
}

TTileWriter& TTileWriter::Feature(int type, const TTags& tags, const std::vector<uint32_t>& geometry) {
    TFeature feature{type, {}, geometry};
    for (const auto& [key, value] : tags) {
        feature.Tags.push_back(KeyIndex(key));
        feature.Tags.push_back(ValueIndex(value));
    }
    FLayers.back().Features.push_back(std::move(feature));
    return *this;
}

// Each point is written as its zigzag-coded distance from the one before. (10,10) and (20,10) give
// 9, 20, 20, 10, 20, 0: MoveTo once, +10, +10, LineTo once, +10, 0. The single LineTo command
// counts all points after the first, so one point alone gets none.
std::vector<uint32_t> TTileWriter::Path(const TPoints& points, bool close) {
    std::vector<uint32_t> out;
    int x = 0, y = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            out.push_back(Command(1, 1));
        else if (i == 1)
            out.push_back(Command(2, static_cast<int>(points.size() - 1)));
        out.push_back(Zig(points[i].first - x));
        out.push_back(Zig(points[i].second - y));
        x = points[i].first;
        y = points[i].second;
    }
    if (close)
        out.push_back(Command(7, 1));
    return out;
}

TTileWriter& TTileWriter::Points(const TTags& tags, const TPoints& points) {
    // One MoveTo carries the count of all points: two points give (2 << 3) | 1 = 17.
    std::vector<uint32_t> geometry{Command(1, static_cast<int>(points.size()))};
    int x = 0, y = 0;
    for (const auto& [px, py] : points) {
        geometry.push_back(Zig(px - x));
        geometry.push_back(Zig(py - y));
        x = px;
        y = py;
    }
    return Feature(1, tags, geometry);
}

TTileWriter& TTileWriter::Line(const TTags& tags, const TPoints& points) {
    return Feature(2, tags, Path(points, false));
}

// ClosePath draws the edge back to the start, so the ring is passed without repeating its first
// point.
TTileWriter& TTileWriter::Polygon(const TTags& tags, const TPoints& ring) {
    return Feature(3, tags, Path(ring, true));
}

QByteArray TTileWriter::Bytes() const {
    QByteArray tile;
    for (const TLayer& layer : FLayers) {
        QByteArray message;
        Key(message, 15, 0); // version
        Varint(message, 2);
        Block(message, 1, layer.Name.toUtf8());
        for (const TFeature& f : layer.Features) {
            QByteArray feature;
            Key(feature, 1, 0); // id
            Varint(feature, 1);
            Block(feature, 2, Packed(f.Tags));
            Key(feature, 3, 0);
            Varint(feature, static_cast<uint64_t>(f.Type));
            Block(feature, 4, Packed(f.Geometry));
            Block(message, 2, feature);
        }
        // Keys and values go out in list order, since the tags written above refer to them by
        // position.
        for (const QString& key : layer.Keys)
            Block(message, 3, key.toUtf8());
        for (const TValue& value : layer.Values)
            Block(message, 4, ValueMessage(value));
        Key(message, 5, 0);
        Varint(message, layer.Extent);
        Block(tile, 3, message);
    }
    return tile;
}

QByteArray CompressTile(const QByteArray& plain, bool gzip) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8,
                 Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream; its upper bound gives room for the single
    // Z_FINISH call below to take the whole input, and the resize then cuts the array to the bytes
    // written.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(plain.size())) + 32), 0);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace kx::test
