/*
 * Makes test pictures and files and stores them as attachments. StorePhoto() encodes an image as
 * JPEG, writes it to a folder and imports it from there, so tests use the same import as real
 * files.
 */
#include "tests/ui/PhotosFixture.h"

#include "ui/Photos.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QUuid>
#include <gtest/gtest.h>

namespace kx::test {

// The red upper left quarter shows which way up a picture is: for 400 x 300 it covers 200 x 150.
QImage MarkedPicture(int width, int height, QRgb fill) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width / 2, height / 2), QColor(Qt::red));
    return image;
}

QByteArray JpegWithOrientation(const QImage& image, int orientation, int quality) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    if (orientation <= 0)
        return jpeg;
    // APP1 "Exif" with a big-endian TIFF header and one IFD entry: tag 0x0112, SHORT, count 1.
    QByteArray tiff = QByteArray::fromHex("4d4d002a00000008"
                                          "0001"
                                          "011200030000000100") +
                      char(orientation) +
                      QByteArray::fromHex("0000"
                                          "00000000");
    // The length is given because the two zero bytes would end a plain C string.
    QByteArray app1 = QByteArray("Exif", 4) + QByteArray(2, '\0') + tiff;
    // The length counts its own two bytes but not the marker: 6 + 26 + 2 = 34.
    const int length = int(app1.size()) + 2;
    QByteArray segment = QByteArray::fromHex("ffe1");
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += app1;
    // The segment goes directly behind the two-byte start marker; the pixels stay unrotated.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

QString WritePng(const QString& path, const QImage& image) {
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

TKXAttachment StorePhoto(const QString& folder, TKXOwnerType ownerType, const QString& ownerId,
                         const QImage& image, const QString& docType) {
    // A fresh name for each call keeps several photos in one folder from overwriting each other.
    const QString source = WriteFile(folder + "/" + QUuid::createUuid().toString(QUuid::Id128) + ".jpg",
                                     JpegWithOrientation(image, 0));
    return SharedAttachments().ImportFile(source, ownerType, ownerId, docType, QString(), imSave);
}

QRgb CentreColour(const QImage& image) {
    return image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace kx::test
