// Fuzz target for reading a picture the user picked or a sync peer sent: any bytes under a .jpg name
// are decoded at a bounded size (EXIF orientation included) or refused with the program's error, and
// what is accepted stays within the size bound and can be squared into a thumbnail.
#include "fuzz/FuzzSupport.h"
#include "ui/Photos.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picked.jpg"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    constexpr int KMaxEdge = 480;
    try {
        const QImage image = kx::LoadBitmapScaled(path, KMaxEdge);
        kx::fuzz::Check(!image.isNull(), "an accepted picture is not empty");
        kx::fuzz::Check(std::max(image.width(), image.height()) <= KMaxEdge * 1.05, "size bound");
        kx::fuzz::Check(kx::SquareThumb(image, 96).width() <= 96, "thumbnail bound");
    } catch (const kx::EKXAttachment&) {
        // refused with "Bild konnte nicht gelesen werden"
    }
    return 0;
}
