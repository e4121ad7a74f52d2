/*
 * Checks the QR encoder from its parts up to whole symbols. Version choice, format and version
 * bits and alignment positions are compared with fixed tables, and the automatic mask with the
 * scores the encoder reports. Finished matrices are then painted and read back, by zxing-cpp
 * directly or by the program's own multi-pass decoder. The helpers derive a symbol's version from
 * its side and the byte count that fills a version, so payloads can sit exactly on a boundary.
 */
#include "sync/QrCode.h"
#include "tests/sync/QrTestImages.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::PaintQr;
using test::ZxingDecode;

// The format bits test indexes this array and its table with the same number, so the order here
// must stay that of the table's rows.
constexpr TQrStufe KLevels[] = {TQrStufe::qsL, TQrStufe::qsM, TQrStufe::qsQ, TQrStufe::qsH};

int SideOf(const TQrMatrix& m) {
    return static_cast<int>(m.size());
}
// A side is 4 * version + 17 modules, so 21 gives version 1 and 177 gives 40.
int VersionOf(const TQrMatrix& m) {
    return (SideOf(m) - 17) / 4;
}

// The most bytes a version holds at a level.
int ByteCapacity(int version, TQrStufe level) {
    // Taken off are 4 mode bits and the length field, 8 bits wide up to version 9 and 16 from
    // version 10 on. Version 1 at M has 16 data codewords: (128 - 4 - 8) / 8 = 14 bytes.
    return (8 * qr::DataCodewords(version, level) - 4 - (version <= 9 ? 8 : 16)) / 8;
}

// Bytes from '!' (33) to 'z' (122), so each is one ASCII character and reads the same as Latin-1
// or UTF-8.
QByteArray Printable(int length, int seed) {
    QByteArray bytes(length, ' ');
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>('!' + (i * 7 + seed * 13) % 90);
    return bytes;
}

// An empty result means that nothing was raised, which lets a test expect success in the same way
// as a message.
QString MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const EQrCode& e) {
        return e.Message();
    }
    return {};
}

// Pairs such as 14 and 15 bytes at M sit on both sides of a limit; 180 and 181 also cross the
// point where the length field widens. Each size is checked in the version choice alone and in the
// side of the encoded matrix.
TEST(QrCode, VersionGrowsAtEachLevelsCapacityBoundary) {
    struct Row {
        TQrStufe Level;
        int Bytes;
        int Version;
    } const rows[] = {
        {TQrStufe::qsL, 17, 1},    {TQrStufe::qsL, 18, 2},    {TQrStufe::qsM, 14, 1},
        {TQrStufe::qsM, 15, 2},    {TQrStufe::qsQ, 11, 1},    {TQrStufe::qsQ, 12, 2},
        {TQrStufe::qsH, 7, 1},     {TQrStufe::qsH, 8, 2},     {TQrStufe::qsM, 180, 9},
        {TQrStufe::qsM, 181, 10},  {TQrStufe::qsL, 2953, 40}, {TQrStufe::qsM, 2331, 40},
        {TQrStufe::qsQ, 1663, 40}, {TQrStufe::qsH, 1273, 40}, {TQrStufe::qsM, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "level " << int(row.Level) << ", " << row.Bytes << " bytes");
        EXPECT_EQ(qr::ChooseVersion(row.Bytes, row.Level), row.Version);
        EXPECT_EQ(VersionOf(QrEncodeBytes(Printable(row.Bytes, 1), row.Level, -1)), row.Version);
    }
    EXPECT_EQ(SideOf(QrEncodeText(QString(), TQrStufe::qsM, -1)), 21);
    // An umlaut counts its two UTF-8 bytes: 7 of them fill version 1 at M, 8 need version 2.
    EXPECT_EQ(VersionOf(QrEncodeText(QString(7, QChar(0xE4)), TQrStufe::qsM, -1)), 1);
    EXPECT_EQ(VersionOf(QrEncodeText(QString(8, QChar(0xE4)), TQrStufe::qsM, -1)), 2);
}

TEST(QrCode, RefusesBadMasksFirstAndDataNoVersionHolds) {
    const QString badMask = QStringLiteral("Ungültige QR-Maske");
    const QString tooLong = QStringLiteral("Daten zu lang für einen QR-Code");
    EXPECT_EQ(MessageOf([] { QrEncodeText(QString(), TQrStufe::qsM, 8); }), badMask);
    EXPECT_EQ(MessageOf([] { QrEncodeText(QString(), TQrStufe::qsM, -2); }), badMask);
    EXPECT_EQ(MessageOf([] { QrEncodeBytes(Printable(2332, 0), TQrStufe::qsM, -1); }), tooLong);
    // Both inputs are bad here, 5000 bytes and mask 9; the mask message shows which check comes
    // first.
    EXPECT_EQ(MessageOf([] { QrEncodeBytes(Printable(5000, 0), TQrStufe::qsM, 9); }), badMask);
    EXPECT_EQ(MessageOf([] { QrEncodeBytes(Printable(2331, 0), TQrStufe::qsM, 3); }), QString());
}

// M with mask 0 has five zero data bits, so its entry 0x5412 is the bare pattern XORed onto the
// format bits. Version bits hold the version in front of a 12-bit remainder: 7 gives 0x07 followed
// by 0xC94.
TEST(QrCode, FormatAndVersionBitsMatchTheStandardsTables) {
    const int format[4][8] = {
        {0x77C4, 0x72F3, 0x7DAA, 0x789D, 0x662F, 0x6318, 0x6C41, 0x6976},
        {0x5412, 0x5125, 0x5E7C, 0x5B4B, 0x45F9, 0x40CE, 0x4F97, 0x4AA0},
        {0x355F, 0x3068, 0x3F31, 0x3A06, 0x24B4, 0x2183, 0x2EDA, 0x2BED},
        {0x1689, 0x13BE, 0x1CE7, 0x19D0, 0x0762, 0x0255, 0x0D0C, 0x083B},
    };
    for (int level = 0; level < 4; ++level)
        for (int mask = 0; mask < 8; ++mask)
            EXPECT_EQ(qr::FormatBits(KLevels[level], mask), format[level][mask]) << level << "/" << mask;
    const std::pair<int, int> versions[] = {{7, 0x07C94},  {8, 0x085BC},  {9, 0x09A99},  {10, 0x0A4D3},
                                            {20, 0x149A6}, {27, 0x1B08E}, {33, 0x216F0}, {40, 0x28C69}};
    for (const auto& [version, bits] : versions)
        EXPECT_EQ(qr::VersionBits(version), bits) << version;
}

// The last position is the side minus 7, as 177 - 7 = 170 for version 40. The gaps after the first
// are equal and the first takes up the difference: version 36 has 18, then 26 each time.
TEST(QrCode, AlignmentPositionsMatchTheStandardsTable) {
    const std::pair<int, std::vector<int>> rows[] = {
        {1, {}},
        {2, {6, 18}},
        {7, {6, 22, 38}},
        {14, {6, 26, 46, 66}},
        {15, {6, 26, 48, 70}},
        {16, {6, 26, 50, 74}},
        {32, {6, 34, 60, 86, 112, 138}},
        {36, {6, 24, 50, 76, 102, 128, 154}},
        {40, {6, 30, 58, 86, 114, 142, 170}},
    };
    for (const auto& [version, positions] : rows)
        EXPECT_EQ(qr::AlignmentPositions(version), positions) << version;
}

TEST(QrCode, SameOutputOnEveryRunAndTheAutomaticMaskIsTheLowestScore) {
    const QString link =
        QStringLiteral("com.velteric.karvex://sync?c=KXS1-ABCD-EFGH-JKLM-NPQR-STUV&p=folder");
    EXPECT_EQ(QrEncodeText(link, TQrStufe::qsM, -1), QrEncodeText(link, TQrStufe::qsM, -1));
    for (int seed = 0; seed < 40; ++seed) {
        const QByteArray data = Printable(10 + seed * 5, seed);
        const std::array<long, 8> scores = qr::MaskScores(data, TQrStufe::qsM);
        // min_element returns the first of equal scores, so a tie gives the lower mask number here
        // too.
        const int lowest = static_cast<int>(std::min_element(scores.begin(), scores.end()) - scores.begin());
        EXPECT_EQ(QrEncodeBytes(data, TQrStufe::qsM, -1), QrEncodeBytes(data, TQrStufe::qsM, lowest)) << seed;
    }
}

TEST(QrCode, ATieBetweenMasksGoesToTheLowerNumber) {
    // Search short payloads for one on which two masks share the lowest score.
    QByteArray data;
    std::array<long, 8> scores{};
    long best = 0;
    // Lengths 1 to 14 fit version 1 at M. The loop stops once data is set, so scores and best
    // still belong to that payload afterwards.
    for (int seed = 0; seed < 2000 && data.isEmpty(); ++seed) {
        const QByteArray candidate = Printable(1 + seed % 14, seed);
        scores = qr::MaskScores(candidate, TQrStufe::qsM);
        best = *std::min_element(scores.begin(), scores.end());
        if (std::count(scores.begin(), scores.end(), best) >= 2)
            data = candidate;
    }
    ASSERT_FALSE(data.isEmpty());
    const int lowest = static_cast<int>(std::find(scores.begin(), scores.end(), best) - scores.begin());
    EXPECT_EQ(QrEncodeBytes(data, TQrStufe::qsM, -1), QrEncodeBytes(data, TQrStufe::qsM, lowest));
}

TEST(QrCode, EveryVersionAndLevelFilledToCapacityDecodes) {
    for (int version = 1; version <= 40; ++version)
        for (TQrStufe level : KLevels) {
            const QByteArray data = Printable(ByteCapacity(version, level), version);
            SCOPED_TRACE(testing::Message() << "version " << version << ", level " << int(level));
            const TQrMatrix matrix = QrEncodeBytes(data, level, -1);
            // ASSERT leaves the whole test, so one wrong version also ends the remaining
            // combinations.
            ASSERT_EQ(VersionOf(matrix), version);
            EXPECT_EQ(ZxingDecode(PaintQr(matrix, version >= 30 ? 4 : 2)), QString::fromLatin1(data));
        }
}

TEST(QrCode, EveryFixedMaskDecodes) {
    const QString text = QStringLiteral("Fahrzeug Prüfung – Öl & Größe");
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        const TQrMatrix matrix = QrEncodeText(text, TQrStufe::qsQ, mask);
        EXPECT_EQ(ZxingDecode(PaintQr(matrix)), text);
        QString decoded;
        EXPECT_TRUE(DecodeQrMultiPass(test::GrayOf(PaintQr(matrix)), decoded, 1600));
        EXPECT_EQ(decoded, text);
    }
}

TEST(QrCode, SyncLinkRoundTripsThroughTheProgramsDecoder) {
    const QString link = QStringLiteral("com.velteric.karvex://sync?c=KXS") + QString(64, QChar('7')) +
                         QStringLiteral("&p=velteric");
    const TQrMatrix matrix = QrEncodeText(link, TQrStufe::qsM, -1);
    QString decoded;
    ASSERT_TRUE(DecodeQrMultiPass(test::GrayOf(PaintQr(matrix, 4)), decoded, 1600));
    EXPECT_EQ(decoded, link);
}

} // namespace
} // namespace kx
