// Fuzz target for the PDF writer's JPEG header walk: any bytes are read within their bounds, and data
// that is accepted is embedded and written into a complete file.
#include "reports/Pdf.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    kx::TKXJpegInfo info;
    const bool accepted = kx::TKXPdf::ReadJpegInfo(bytes, info);
    kx::TKXPdf pdf;
    const int index = pdf.AddJpeg(bytes);
    if (accepted != (index == 0))
        __builtin_trap();
    if (index >= 0) {
        pdf.DrawImageFit(index, 42, 50, 120, 80, true, 6);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        pdf.SaveToStream(buffer);
    }
    return 0;
}
