#include "sync/QrCode.h"

#include "sync/Texts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace kx {

namespace {

constexpr int KMinVersion = 1;
constexpr int KMaxVersion = 40;

// Error-correction codewords per block and number of blocks, by level (L, M, Q, H) and version 1 to 40:
// the standard's table of error-correction characteristics.
constexpr std::array<std::array<int8_t, 40>, 4> KEccPerBlock{{
    {7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
}};
constexpr std::array<std::array<int8_t, 40>, 4> KBlockCount{{
    {1, 1, 1, 1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7,  8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
}};

// The two format-indicator bits of each level (L, M, Q, H).
constexpr std::array<int, 4> KFormatIndicator{1, 0, 3, 2};

constexpr std::array<bool, 11> KFinderLike{true, false, true,  true,  true, false,
                                           true, false, false, false, false};

int LevelIndex(TQrStufe level) {
    return static_cast<int>(level);
}
int EccPerBlock(int version, TQrStufe level) {
    return KEccPerBlock[LevelIndex(level)][version - 1];
}
int BlockCount(int version, TQrStufe level) {
    return KBlockCount[LevelIndex(level)][version - 1];
}
int CountFieldBits(int version) {
    return version <= 9 ? 8 : 16;
}

uint8_t GfMultiply(uint8_t x, uint8_t y) {
    int z = 0;
    for (int i = 7; i >= 0; --i) {
        z = (z << 1) ^ ((z >> 7) * 0x11D);
        z ^= ((y >> i) & 1) * x;
    }
    return static_cast<uint8_t>(z);
}

// Coefficients of the product of (x - 2^i), i < degree, highest power first, leading 1 left out.
std::vector<uint8_t> ReedSolomonDivisor(int degree) {
    std::vector<uint8_t> result(degree, 0);
    result[degree - 1] = 1;
    uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        for (int j = 0; j < degree; ++j) {
            result[j] = GfMultiply(result[j], root);
            if (j + 1 < degree)
                result[j] ^= result[j + 1];
        }
        root = GfMultiply(root, 0x02);
    }
    return result;
}

std::vector<uint8_t> ReedSolomonRemainder(const std::vector<uint8_t>& data,
                                          const std::vector<uint8_t>& divisor) {
    std::vector<uint8_t> result(divisor.size(), 0);
    for (uint8_t b : data) {
        const uint8_t factor = b ^ result.front();
        result.erase(result.begin());
        result.push_back(0);
        for (size_t i = 0; i < result.size(); ++i)
            result[i] ^= GfMultiply(divisor[i], factor);
    }
    return result;
}

// A growable bit sequence, most significant bit of each appended value first.
class TBits {
public:
    void Append(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            FBits.push_back(((value >> i) & 1) != 0);
    }
    size_t Size() const { return FBits.size(); }
    std::vector<uint8_t> Pack() const {
        std::vector<uint8_t> bytes(FBits.size() / 8, 0);
        for (size_t i = 0; i < FBits.size(); ++i)
            if (FBits[i])
                bytes[i >> 3] |= static_cast<uint8_t>(1 << (7 - (i & 7)));
        return bytes;
    }

private:
    std::vector<bool> FBits;
};

std::vector<uint8_t> DataCodewordsOf(QByteArrayView data, int version, TQrStufe level) {
    const size_t capacity = static_cast<size_t>(qr::DataCodewords(version, level)) * 8;
    TBits bits;
    bits.Append(0x4, 4);
    bits.Append(static_cast<uint32_t>(data.size()), CountFieldBits(version));
    for (char c : data)
        bits.Append(static_cast<uint8_t>(c), 8);
    bits.Append(0, static_cast<int>(std::min<size_t>(4, capacity - bits.Size())));
    bits.Append(0, static_cast<int>((8 - bits.Size() % 8) % 8));
    for (uint8_t pad = 0xEC; bits.Size() < capacity; pad ^= 0xEC ^ 0x11)
        bits.Append(pad, 8);
    return bits.Pack();
}

// Splits the data into blocks, adds each block's error correction and interleaves the codewords.
std::vector<uint8_t> InterleavedCodewords(const std::vector<uint8_t>& data, int version, TQrStufe level) {
    const int numBlocks = BlockCount(version, level);
    const int eccLen = EccPerBlock(version, level);
    const int raw = qr::RawDataModules(version) / 8;
    const int numShort = numBlocks - raw % numBlocks;
    const int shortLen = raw / numBlocks;
    const std::vector<uint8_t> divisor = ReedSolomonDivisor(eccLen);

    std::vector<std::vector<uint8_t>> blocks;
    size_t offset = 0;
    for (int i = 0; i < numBlocks; ++i) {
        const size_t dataLen = static_cast<size_t>(shortLen - eccLen + (i < numShort ? 0 : 1));
        std::vector<uint8_t> block(data.begin() + offset, data.begin() + offset + dataLen);
        offset += dataLen;
        const std::vector<uint8_t> ecc = ReedSolomonRemainder(block, divisor);
        if (i < numShort)
            block.push_back(0);
        block.insert(block.end(), ecc.begin(), ecc.end());
        blocks.push_back(std::move(block));
    }

    std::vector<uint8_t> result;
    result.reserve(static_cast<size_t>(raw));
    for (int i = 0; i <= shortLen; ++i)
        for (int j = 0; j < numBlocks; ++j)
            if (i != shortLen - eccLen || j >= numShort)
                result.push_back(blocks[static_cast<size_t>(j)][static_cast<size_t>(i)]);
    return result;
}

bool MaskCondition(int mask, int x, int y) {
    switch (mask) {
    case 0:
        return (x + y) % 2 == 0;
    case 1:
        return y % 2 == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (x + y) % 3 == 0;
    case 4:
        return (x / 3 + y / 2) % 2 == 0;
    case 5:
        return x * y % 2 + x * y % 3 == 0;
    case 6:
        return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
        return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

// The symbol under construction: modules and the marks of the function patterns.
class TQr {
public:
    TQr(int version, TQrStufe level)
        : FGroesse(version * 4 + 17), FVersion(version), FStufe(level), FM(Square(FGroesse)),
          FFkt(Square(FGroesse)) {}

    // Function patterns and codewords, before any mask.
    void Prepare(const std::vector<uint8_t>& codewords) {
        DrawFunctionPatterns();
        DrawCodewords(codewords);
    }

    TQrMatrix Encode(const std::vector<uint8_t>& codewords, int mask) {
        Prepare(codewords);
        if (mask == -1)
            mask = BestMask();
        ApplyMask(mask);
        DrawFormatBits(mask);
        return std::move(FM);
    }

    std::array<long, 8> MaskScores() {
        std::array<long, 8> scores{};
        for (int m = 0; m < 8; ++m) {
            ApplyMask(m);
            DrawFormatBits(m);
            scores[static_cast<size_t>(m)] = PenaltyScore();
            ApplyMask(m);
        }
        return scores;
    }

    // The first mask with the lowest score: a later one wins only with a strictly lower score.
    int BestMask() {
        const std::array<long, 8> scores = MaskScores();
        return static_cast<int>(std::min_element(scores.begin(), scores.end()) - scores.begin());
    }

private:
    void DrawFunctionPatterns() {
        for (int i = 0; i < FGroesse; ++i) {
            SetFunction(6, i, i % 2 == 0);
            SetFunction(i, 6, i % 2 == 0);
        }
        DrawFinder(3, 3);
        DrawFinder(FGroesse - 4, 3);
        DrawFinder(3, FGroesse - 4);
        const std::vector<int> positions = qr::AlignmentPositions(FVersion);
        const size_t n = positions.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                const bool onFinder = (i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0);
                if (!onFinder)
                    DrawAlignment(positions[i], positions[j]);
            }
        DrawFormatBits(0);
        DrawVersionBits();
    }

    static TQrMatrix Square(int size) {
        return TQrMatrix(static_cast<size_t>(size), std::vector<bool>(static_cast<size_t>(size), false));
    }

    void SetFunction(int x, int y, bool dark) {
        FM[static_cast<size_t>(y)][static_cast<size_t>(x)] = dark;
        FFkt[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
    }

    void DrawFinder(int cx, int cy) {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int dist = std::max(std::abs(dx), std::abs(dy));
                const int x = cx + dx, y = cy + dy;
                if (x >= 0 && x < FGroesse && y >= 0 && y < FGroesse)
                    SetFunction(x, y, dist != 2 && dist != 4);
            }
    }

    void DrawAlignment(int cx, int cy) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                SetFunction(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }

    void DrawFormatBits(int mask) {
        const int bits = qr::FormatBits(FStufe, mask);
        auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };
        for (int i = 0; i <= 5; ++i)
            SetFunction(8, i, bit(i));
        SetFunction(8, 7, bit(6));
        SetFunction(8, 8, bit(7));
        SetFunction(7, 8, bit(8));
        for (int i = 9; i < 15; ++i)
            SetFunction(14 - i, 8, bit(i));
        for (int i = 0; i < 8; ++i)
            SetFunction(FGroesse - 1 - i, 8, bit(i));
        for (int i = 8; i < 15; ++i)
            SetFunction(8, FGroesse - 15 + i, bit(i));
        SetFunction(8, FGroesse - 8, true);
    }

    void DrawVersionBits() {
        if (FVersion < 7)
            return;
        const int bits = qr::VersionBits(FVersion);
        for (int i = 0; i < 18; ++i) {
            const bool dark = ((bits >> i) & 1) != 0;
            const int a = FGroesse - 11 + i % 3, b = i / 3;
            SetFunction(a, b, dark);
            SetFunction(b, a, dark);
        }
    }

    void DrawCodewords(const std::vector<uint8_t>& codewords) {
        const size_t totalBits = codewords.size() * 8;
        size_t k = 0;
        for (int right = FGroesse - 1; right >= 1; right -= 2) {
            if (right == 6)
                right = 5;
            const bool upward = ((right + 1) & 2) == 0;
            for (int vert = 0; vert < FGroesse; ++vert)
                for (int j = 0; j < 2; ++j) {
                    const int x = right - j;
                    const int y = upward ? FGroesse - 1 - vert : vert;
                    auto sx = static_cast<size_t>(x), sy = static_cast<size_t>(y);
                    if (!FFkt[sy][sx] && k < totalBits) {
                        FM[sy][sx] = ((codewords[k >> 3] >> (7 - (k & 7))) & 1) != 0;
                        ++k;
                    }
                }
        }
    }

    void ApplyMask(int mask) {
        for (int y = 0; y < FGroesse; ++y)
            for (int x = 0; x < FGroesse; ++x) {
                auto sx = static_cast<size_t>(x), sy = static_cast<size_t>(y);
                if (!FFkt[sy][sx] && MaskCondition(mask, x, y))
                    FM[sy][sx] = !FM[sy][sx];
            }
    }

    bool Module(int x, int y, bool column) const {
        return column ? FM[static_cast<size_t>(x)][static_cast<size_t>(y)]
                      : FM[static_cast<size_t>(y)][static_cast<size_t>(x)];
    }

    // Runs and finder-like windows of one row (or column, with the axes swapped).
    long LinePenalty(int line, bool column) const {
        long score = 0;
        int run = 0;
        bool colour = false;
        for (int i = 0; i < FGroesse; ++i) {
            const bool m = Module(i, line, column);
            if (i > 0 && m == colour) {
                ++run;
            } else {
                colour = m;
                run = 1;
            }
            if (run == 5)
                score += 3;
            else if (run > 5)
                score += 1;
        }
        for (int start = 0; start + 11 <= FGroesse; ++start) {
            bool forward = true, backward = true;
            for (int i = 0; i < 11 && (forward || backward); ++i) {
                const bool m = Module(start + i, line, column);
                forward = forward && m == KFinderLike[static_cast<size_t>(i)];
                backward = backward && m == KFinderLike[static_cast<size_t>(10 - i)];
            }
            if (forward)
                score += 40;
            if (backward)
                score += 40;
        }
        return score;
    }

    long PenaltyScore() const {
        long score = 0;
        for (int line = 0; line < FGroesse; ++line)
            score += LinePenalty(line, false) + LinePenalty(line, true);
        long dark = 0;
        for (int y = 0; y < FGroesse; ++y)
            for (int x = 0; x < FGroesse; ++x) {
                const bool m = Module(x, y, false);
                dark += m ? 1 : 0;
                if (x + 1 < FGroesse && y + 1 < FGroesse && m == Module(x + 1, y, false) &&
                    m == Module(x, y + 1, false) && m == Module(x + 1, y + 1, false))
                    score += 3;
            }
        const long total = static_cast<long>(FGroesse) * FGroesse;
        const long k = (std::labs(20 * dark - 10 * total) + total - 1) / total - 1;
        return score + 10 * k;
    }

    int FGroesse;
    int FVersion;
    TQrStufe FStufe;
    TQrMatrix FM;
    TQrMatrix FFkt;
};

const char* const KBadMask = "Ungültige QR-Maske";
const char* const KTooLong = "Daten zu lang für einen QR-Code";

void CheckMask(int mask) {
    if (mask < -1 || mask > 7)
        throw EQrCode(QString::fromUtf8(KBadMask));
}

int VersionOrRaise(QByteArrayView data, TQrStufe level) {
    const int version = qr::ChooseVersion(static_cast<int>(std::min<qsizetype>(data.size(), 1 << 20)), level);
    if (version == 0)
        throw EQrCode(QString::fromUtf8(KTooLong));
    return version;
}

} // namespace

void RegisterQrCodeTexts() {
    // clang-format off
    RegisterErrorTexts({
        KBadMask, "Invalid QR mask",
        KTooLong, "Data too long for a QR code",
    });
    // clang-format on
}

namespace qr {

int RawDataModules(int version) {
    int result = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int a = version / 7 + 2;
        result -= (25 * a - 10) * a - 55;
        if (version >= 7)
            result -= 36;
    }
    return result;
}

int DataCodewords(int version, TQrStufe level) {
    return RawDataModules(version) / 8 - EccPerBlock(version, level) * BlockCount(version, level);
}

std::vector<int> AlignmentPositions(int version) {
    if (version == 1)
        return {};
    const int count = version / 7 + 2;
    const int size = version * 4 + 17;
    const int step = 2 * ((8 * version + 3 * count + 5) / (4 * count - 4));
    std::vector<int> result(static_cast<size_t>(count));
    result.front() = 6;
    for (int i = count - 1, pos = size - 7; i >= 1; --i, pos -= step)
        result[static_cast<size_t>(i)] = pos;
    return result;
}

int FormatBits(TQrStufe level, int mask) {
    const int data = KFormatIndicator[static_cast<size_t>(LevelIndex(level))] << 3 | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return (data << 10 | rem) ^ 0x5412;
}

int VersionBits(int version) {
    int rem = version;
    for (int i = 0; i < 12; ++i)
        rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    return version << 12 | rem;
}

int ChooseVersion(int byteCount, TQrStufe level) {
    for (int v = KMinVersion; v <= KMaxVersion; ++v)
        if (4 + CountFieldBits(v) + 8L * byteCount <= 8L * DataCodewords(v, level))
            return v;
    return 0;
}

std::array<long, 8> MaskScores(QByteArrayView data, TQrStufe level) {
    const int version = VersionOrRaise(data, level);
    TQr symbol(version, level);
    symbol.Prepare(InterleavedCodewords(DataCodewordsOf(data, version, level), version, level));
    return symbol.MaskScores();
}

} // namespace qr

TQrMatrix QrEncodeBytes(QByteArrayView data, TQrStufe level, int mask) {
    CheckMask(mask);
    const int version = VersionOrRaise(data, level);
    const std::vector<uint8_t> codewords =
        InterleavedCodewords(DataCodewordsOf(data, version, level), version, level);
    return TQr(version, level).Encode(codewords, mask);
}

TQrMatrix QrEncodeText(const QString& text, TQrStufe level, int mask) {
    return QrEncodeBytes(text.toUtf8(), level, mask);
}

} // namespace kx
