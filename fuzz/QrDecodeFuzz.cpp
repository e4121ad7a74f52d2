// Grey pictures of any size and content through every image operation and the whole decode series.
#include "sync/QrDecode.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    int32_t width = 0, height = 0;
    std::memcpy(&width, data, 4);
    std::memcpy(&height, data + 4, 4);
    // Keep most sizes small enough to run quickly, but let hostile ones through unchanged.
    if ((width & 0x40000000) == 0)
        width %= 512;
    if ((height & 0x40000000) == 0)
        height %= 512;
    kx::TKXGrayImage image{width, height, std::vector<uint8_t>(data + 8, data + size)};
    kx::ResizeGray(image, 1 + (width & 63), 1 + (height & 63));
    kx::ScaleGrayToMax(image, 64);
    kx::RotateGray90(image);
    kx::CropGray(image, width / 3, height / 3, width, height);
    kx::StretchGrayContrast(image);
    kx::InvertGray(image);
    QString text;
    kx::DecodeQrMultiPass(image, text, 256);
    return 0;
}
