#pragma once
// QR code encoder (model 2, byte mode): a text or bytes to the module matrix of the smallest symbol.

#include "core/Errors.h"

#include <QByteArrayView>
#include <QString>
#include <array>
#include <vector>

namespace kx {

// Error-correction level, in the standard's order of strength.
enum class TQrStufe : unsigned char { qsL, qsM, qsQ, qsH };

// Modules of a symbol, [row][column] = [y][x], true for dark; square, 21 to 177 modules, no quiet zone.
using TQrMatrix = std::vector<std::vector<bool>>;

// The encoder's only failure: an invalid mask or data that no version holds.
class EQrCode : public EKXError {
public:
    using EKXError::EKXError;
};

// Mask -1 chooses the mask with the lowest penalty score (the lower number on a tie); 0 to 7 fixes it.
// Raises EQrCode "Ungültige QR-Maske" for any other mask (checked first) and "Daten zu lang für einen
// QR-Code" when no version 1 to 40 holds the data at the level. Pure; any thread.
TQrMatrix QrEncodeBytes(QByteArrayView data, TQrStufe level, int mask);
// The text's UTF-8 bytes, without a byte-order mark, through QrEncodeBytes.
TQrMatrix QrEncodeText(const QString& text, TQrStufe level, int mask);

// Parts of the encoder that tests check against the standard's tables.
namespace qr {
int RawDataModules(int version);
int DataCodewords(int version, TQrStufe level);
std::vector<int> AlignmentPositions(int version);
// The 15 format bits for a level and mask, bit 0 least significant.
int FormatBits(TQrStufe level, int mask);
// The 18 version bits of versions 7 to 40.
int VersionBits(int version);
// The version QrEncodeBytes picks for n bytes, 0 when none holds them.
int ChooseVersion(int byteCount, TQrStufe level);
// The penalty score of each mask 0 to 7 for these bytes; the automatic choice takes the first lowest.
std::array<long, 8> MaskScores(QByteArrayView data, TQrStufe level);
} // namespace qr

} // namespace kx
