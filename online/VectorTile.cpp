/*
 * Decodes one map tile by walking nested messages: tile, layers, features, geometry.
 * DecodeTileOrThrow checks the size and inflates, then TDecoder passes TReader views down the
 * levels; these reference the one inflated buffer, which must outlive the decoding, while the
 * resulting tile owns its data. The feature and point counts live in TDecoder and run over the
 * whole tile, so each tile needs a fresh decoder. Malformed structure and exceeded caps throw EMvt
 * through Fail and give up the whole tile, whereas features that are not drawn are just left out.
 */
#include "online/VectorTile.h"

#include <QLocale>

#include <zlib.h>

#include <cstring>
#include <optional>

namespace kx {

namespace {

// The order must match TKXMapLayer: the position found here is cast to that enum and is also the
// index into Layers.
const char* const KLayerNames[KMapLayerCount] = {"landcover",      "landuse", "park",     "water",
                                                 "waterway",       "aeroway", "building", "boundary",
                                                 "transportation", "place"};

[[noreturn]] void Fail(const char* what) {
    throw EMvt(QString::fromLatin1(what));
}

// A protocol buffer reader over a byte range it only references.
class TReader {
public:
    TReader(const char* data, qsizetype size)
        : FPos(reinterpret_cast<const uint8_t*>(data)), FEnd(FPos + size) {}

    bool AtEnd() const { return FPos >= FEnd; }
    qsizetype Left() const { return FEnd - FPos; }

    // Seven bits per byte, lowest group first; a set high bit means another byte follows. AC 02
    // gives 44 + (2 << 7) = 300. Ten bytes are enough for 64 bits, so a tenth byte that still
    // announces another fails.
    uint64_t Varint() {
        uint64_t value = 0;
        for (int i = 0; i < 10; ++i) {
            if (FPos >= FEnd)
                Fail("varint");
            const uint8_t b = *FPos++;
            value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0)
                return value;
        }
        Fail("varint lang");
    }
    // The low three bits are the wire type, the rest the field number: 0x1A (26) is field 3 with
    // wire type 2, the key of a layer in Tile.
    void Key(uint32_t& field, uint32_t& wire) {
        const uint64_t key = Varint();
        field = static_cast<uint32_t>(key >> 3);
        wire = static_cast<uint32_t>(key & 7);
    }
    // Lets the callers pass over fields they don't know or that come with another wire type than
    // expected. Wire types other than 0, 1, 2 and 5 fail the tile, as their length is not known
    // here.
    void Skip(uint32_t wire) {
        switch (wire) {
        case 0:
            Varint();
            return;
        case 1:
            Advance(8, "skip");
            return;
        case 2: {
            const uint64_t length = Varint();
            // Compared unsigned and before the pointer moves, so a huge length can't turn negative
            // or lead past the end.
            if (length > static_cast<uint64_t>(Left()))
                Fail("skip");
            FPos += length;
            return;
        }
        case 5:
            Advance(4, "skip");
            return;
        default:
            Fail("wire");
        }
    }
    // The outer reader moves past the block at once, so it stands at the next field however much
    // of the inner one is read. The inner reader can't see beyond its block.
    TReader Block() {
        const uint64_t length = Varint();
        if (length > static_cast<uint64_t>(Left()))
            Fail("len");
        TReader inner(reinterpret_cast<const char*>(FPos), static_cast<qsizetype>(length));
        FPos += length;
        return inner;
    }
    QString Text() {
        TReader block = Block();
        return QString::fromUtf8(reinterpret_cast<const char*>(block.FPos), block.Left());
    }
    // Copies instead of casting the pointer, since the value may lie at any address, aligned or
    // not.
    void Bytes(void* target, int count, const char* what) {
        if (Left() < count)
            Fail(what);
        std::memcpy(target, FPos, static_cast<size_t>(count));
        FPos += count;
    }

private:
    void Advance(int count, const char* what) {
        if (Left() < count)
            Fail(what);
        FPos += count;
    }

    const uint8_t* FPos;
    const uint8_t* FEnd;
};

// Undoes the folding of signed numbers into small unsigned ones: 0, 1, 2, 3 stand for 0, -1, 1,
// -2.
int64_t ZigZag(uint64_t n) {
    return static_cast<int64_t>(n >> 1) ^ -static_cast<int64_t>(n & 1);
}

// The C locale keeps the text independent of the user's settings, and 17 digits keep every double
// distinct. A whole number gets no decimal point (3.0 gives "3"), so toInt in ApplyTags can still
// read it as a rank.
QString FloatText(double value) {
    return QLocale::c().toString(value, 'g', 17);
}

// Brings every value type to text, so that ApplyTags compares strings only. A message without a
// known field gives an empty text, which must still take its place in Values because tags refer to
// values by position.
QString DecodeValue(TReader value) {
    QString text;
    while (!value.AtEnd()) {
        uint32_t field = 0, wire = 0;
        value.Key(field, wire);
        if (field == 1 && wire == 2) {
            text = value.Text();
        } else if (field == 2 && wire == 5) {
            float f = 0;
            value.Bytes(&f, 4, "float"); // little-endian, as every machine this runs on
            text = FloatText(f);
        } else if (field == 3 && wire == 1) {
            double d = 0;
            value.Bytes(&d, 8, "double");
            text = FloatText(d);
        } else if (field == 4 && wire == 0) {
            // Negative numbers come as the 64-bit two's complement, so the cast restores the sign.
            text = QString::number(static_cast<int64_t>(value.Varint()));
        } else if (field == 5 && wire == 0) {
            text = QString::number(value.Varint());
        } else if (field == 6 && wire == 0) {
            text = QString::number(ZigZag(value.Varint()));
        } else if (field == 7 && wire == 0) {
            text = value.Varint() != 0 ? QStringLiteral("true") : QStringLiteral("false");
        } else {
            value.Skip(wire);
        }
    }
    return text;
}

// A layer as collected in the first pass: the features are still unread blocks, and Extent holds
// the format's default for a layer that doesn't state one.
struct TLayer {
    QString Name;
    std::vector<TReader> Features;
    std::vector<QString> Keys, Values;
    uint32_t Extent = 4096;
};

class TDecoder {
public:
    TDecoder(int z) : FZ(z) {}

    void Tile(TReader tile, TKXVectorTile& out) {
        int layers = 0;
        while (!tile.AtEnd()) {
            uint32_t field = 0, wire = 0;
            tile.Key(field, wire);
            if (field == 3 && wire == 2) {
                // Counted before the name is known, so layers that are dropped later count too.
                if (++layers > KMaxTileLayers)
                    Fail("anzahl");
                Layer(tile.Block(), out);
            } else {
                tile.Skip(wire);
            }
        }
    }

private:
    // Works in two passes, because the name, keys and values may come after the features in the
    // stream, and Feature needs the complete tables.
    void Layer(TReader reader, TKXVectorTile& out) {
        TLayer layer;
        while (!reader.AtEnd()) {
            uint32_t field = 0, wire = 0;
            reader.Key(field, wire);
            if (field == 1 && wire == 2)
                layer.Name = reader.Text();
            else if (field == 2 && wire == 2)
                layer.Features.push_back(reader.Block());
            else if (field == 3 && wire == 2)
                layer.Keys.push_back(reader.Text());
            else if (field == 4 && wire == 2)
                layer.Values.push_back(DecodeValue(reader.Block()));
            else if (field == 5 && wire == 0)
                layer.Extent = static_cast<uint32_t>(reader.Varint());
            else
                reader.Skip(wire);
        }
        int index = -1;
        for (int i = 0; i < KMapLayerCount; ++i)
            if (layer.Name == QLatin1String(KLayerNames[i]))
                index = i;
        // A layer that isn't drawn ends here, before its features are read or counted.
        if (index < 0)
            return;
        std::vector<TKXMapFeature> kept;
        for (const TReader& feature : layer.Features) {
            // Counts every feature read, also those that Feature then rejects.
            if (++FFeatures > KMaxTileFeatures)
                Fail("anzahl");
            TKXMapFeature f;
            if (Feature(feature, layer, static_cast<TKXMapLayer>(index), f))
                kept.push_back(std::move(f));
        }
        // Replaces the list, so of several layers with the same name the last one stays.
        out.Layers[index] = std::move(kept);
    }

    // Collects the fields first, as they may come in any order, then applies tags, filter and
    // geometry. False means the feature is to be dropped; f may be partly filled by then.
    bool Feature(TReader reader, const TLayer& layer, TKXMapLayer index, TKXMapFeature& f) {
        std::vector<uint64_t> tags;
        std::optional<TReader> geometry;
        uint64_t type = 0;
        while (!reader.AtEnd()) {
            uint32_t field = 0, wire = 0;
            reader.Key(field, wire);
            if (field == 2 && wire == 2) {
                TReader packed = reader.Block();
                while (!packed.AtEnd())
                    tags.push_back(packed.Varint());
            } else if (field == 3 && wire == 0) {
                type = reader.Varint();
            } else if (field == 4 && wire == 2) {
                geometry = reader.Block();
            } else {
                reader.Skip(wire);
            }
        }
        // Must come before the cast: 1 to 3 are exactly gtPoint, gtLine and gtPolygon. A missing
        // type leaves 0 and drops the feature.
        if (type < 1 || type > 3)
            return false;
        f.Geom = static_cast<TKXGeomType>(type);
        ApplyTags(tags, layer, f);
        // Filtering before Geometry spares decoding points nobody draws, and keeps them out of the
        // tile's point count.
        if (!Keep(index, f) || !geometry)
            return false;
        Geometry(*geometry, layer.Extent, f);
        return !f.Parts.empty();
    }

    static void ApplyTags(const std::vector<uint64_t>& tags, const TLayer& layer, TKXMapFeature& f) {
        QString nameDe, name;
        // Tags are pairs of positions in Keys and Values: 0, 3, 2, 1 means key 0 with value 3 and
        // key 2 with value 1. Writing the test as i + 1 ignores a single index left at the end and
        // holds for an empty list.
        for (size_t i = 0; i + 1 < tags.size(); i += 2) {
            // A pair pointing outside the tables is passed over; it doesn't fail the tile.
            if (tags[i] >= layer.Keys.size() || tags[i + 1] >= layer.Values.size())
                continue;
            const QString& key = layer.Keys[tags[i]];
            const QString& value = layer.Values[tags[i + 1]];
            if (key == QLatin1String("class"))
                f.Cls = value;
            else if (key == QLatin1String("subclass"))
                f.Sub = value;
            else if (key == QLatin1String("brunnel"))
                f.Brunnel = value;
            else if (key == QLatin1String("name:de"))
                nameDe = value;
            else if (key == QLatin1String("name"))
                name = value;
            else if (key == QLatin1String("rank") || key == QLatin1String("admin_level"))
                f.Rank = value.toInt();
            else if (key == QLatin1String("maritime") &&
                     (value == QLatin1String("1") || value == QLatin1String("true")))
                f.Rank = -1;
        }
        f.Name = nameDe.isEmpty() ? name : nameDe;
    }

    bool Keep(TKXMapLayer layer, const TKXMapFeature& f) const {
        switch (layer) {
        case mlBuilding:
            // Buildings appear from zoom 13 on.
            return FZ > 12;
        case mlBoundary:
            // Rank 0 (no level given) and -1 (maritime) fall outside the range too.
            return f.Rank >= 1 && f.Rank <= 4;
        case mlTransportation:
            return !f.Cls.isEmpty() && !f.Cls.endsWith(QLatin1String("_construction"));
        case mlPlace:
            return !f.Name.isEmpty() && f.Geom == gtPoint;
        default:
            return true;
        }
    }

    // Reads a stream of commands, each with its repeat count, followed by coordinate steps. For
    // extent 4096, the numbers 9, 50, 34 mean: 9 is command 1 (move) once, 50 and 34 are steps of
    // 25 and 17, so the point lies at 25/4096 and 17/4096, about 0.0061 and 0.0042.
    void Geometry(TReader stream, uint32_t extent, TKXMapFeature& f) {
        // Keeps an extent of 0 from dividing by zero.
        const double scale = extent < 2 ? 1.0 : 1.0 / extent;
        // The cursor runs on through the whole stream: a new part starts relative to the last
        // point of the one before, so finish must not reset it.
        int32_t x = 0, y = 0;
        TKXTilePart part;
        // Ends the current part, if it has points. Closing repeats the first point at the end, but
        // only from three points on.
        auto finish = [&f, &part](bool close) {
            if (close && part.size() > 2)
                part.push_back(part.front());
            if (!part.empty())
                f.Parts.push_back(std::move(part));
            // A moved-from vector has no guaranteed content, so the next part starts from a new
            // one.
            part = TKXTilePart();
        };
        while (!stream.AtEnd()) {
            const uint64_t value = stream.Varint();
            const uint64_t command = value & 7;
            const uint64_t count = value >> 3;
            if (command == 1 || command == 2) {
                // Each point takes at least two bytes: a larger count cannot be in the stream.
                if (count > static_cast<uint64_t>(stream.Left()) / 2 + 1)
                    Fail("cmd");
                for (uint64_t i = 0; i < count; ++i) {
                    // A move starts a new line or ring, so the one before is ended first. Points
                    // instead become a part each, right after they are added.
                    if (command == 1 && f.Geom != gtPoint)
                        finish(false);
                    // Added as unsigned numbers, because signed overflow is undefined; steps that
                    // are too large just wrap around.
                    x = static_cast<int32_t>(static_cast<uint32_t>(x) +
                                             static_cast<uint32_t>(ZigZag(stream.Varint())));
                    y = static_cast<int32_t>(static_cast<uint32_t>(y) +
                                             static_cast<uint32_t>(ZigZag(stream.Varint())));
                    if (++FPoints > KMaxTilePoints)
                        Fail("anzahl");
                    part.push_back({static_cast<float>(x * scale), static_cast<float>(y * scale)});
                    if (f.Geom == gtPoint)
                        finish(false);
                }
            } else if (command == 7) {
                // Closing doesn't move the cursor: the next move counts from the last vertex read,
                // not from the repeated first point.
                finish(true);
            } else {
                Fail("cmd");
            }
        }
        // Lines have no closing command, so their last part is stored here. After a closed ring
        // the part is empty and nothing is added.
        finish(false);
    }

    int FZ;
    int FFeatures = 0;
    qint64 FPoints = 0;
};

// Inflates in pieces of up to 64 KB and checks the cap before each is appended, so a small input
// can't grow past KMaxTileBytes. windowBits tells zlib which header to expect.
QByteArray Inflate(QByteArrayView bytes, int windowBits) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        Fail("zlib");
    QByteArray out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            // The stream's memory isn't freed by leaving the function, so inflateEnd must come
            // before Fail here and at the exits below.
            inflateEnd(&stream);
            Fail("zlib");
        }
        const qsizetype produced = static_cast<qsizetype>(sizeof buffer - stream.avail_out);
        if (out.size() + produced > KMaxTileBytes) {
            inflateEnd(&stream);
            Fail("groesse");
        }
        out.append(buffer, produced);
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            inflateEnd(&stream);
            Fail("zlib"); // the stream ended before its end mark
        }
    }
    inflateEnd(&stream);
    return out;
}

} // namespace

int TKXVectorTile::FeatureCount() const {
    int count = 0;
    for (const auto& layer : Layers)
        count += static_cast<int>(layer.size());
    return count;
}

QByteArray DecompressTile(QByteArrayView bytes) {
    if (bytes.size() < 2)
        return bytes.toByteArray();
    const auto b0 = static_cast<uint8_t>(bytes[0]);
    const auto b1 = static_cast<uint8_t>(bytes[1]);
    // Adding 16 to the window bits makes zlib expect a gzip header instead of its own.
    if (b0 == 0x1F && b1 == 0x8B)
        return Inflate(bytes, 16 + MAX_WBITS);
    // For example 78 9C: 0x789C is 30876 = 996 * 31. An uncompressed tile that begins with a layer
    // starts with 0x1A and matches neither test.
    if (b0 == 0x78 && ((b0 << 8) | b1) % 31 == 0)
        return Inflate(bytes, MAX_WBITS);
    return bytes.toByteArray();
}

TKXVectorTile DecodeTileOrThrow(QByteArrayView bytes, int z, int x, int y) {
    // Limits the bytes as they came; Inflate applies the same cap to its output, so compressed and
    // plain tiles are both bounded.
    if (bytes.size() > KMaxTileBytes)
        Fail("groesse");
    // Must stay alive until Tile returns, since the readers point into it.
    const QByteArray plain = DecompressTile(bytes);
    TKXVectorTile tile;
    tile.Z = z;
    tile.X = x;
    tile.Y = y;
    TDecoder(z).Tile(TReader(plain.constData(), plain.size()), tile);
    return tile;
}

bool DecodeTile(QByteArrayView bytes, int z, int x, int y, TKXVectorTile& tile) {
    try {
        // Assigned only once decoding has succeeded, which keeps the caller's tile unchanged on an
        // error.
        tile = DecodeTileOrThrow(bytes, z, x, y);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kx
