#pragma once
// Helpers of the photo widget tests: pictures written as files (JPEG with an EXIF orientation too)
// and attachments stored through the shared service.

#include "core/Model.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kx::test {

// A picture of that size filled with one colour, with a red block in its top-left quarter so that
// turns and mirrors show.
QImage MarkedPicture(int width, int height, QRgb fill = 0xFF2060C0);
// The JPEG encoding of a picture with an EXIF block that says orientation (none for 0).
QByteArray JpegWithOrientation(const QImage& image, int orientation, int quality = 90);
// Writes bytes to a file; answers the path.
QString WriteFile(const QString& path, const QByteArray& bytes);
QString WritePng(const QString& path, const QImage& image);
// Stores a picture as an attachment of the owner (saved row) with document type "doc.photo"; the
// file is a JPEG written as given, without the photo widgets' re-encoding.
TKXAttachment StorePhoto(const QString& folder, TKXOwnerType ownerType, const QString& ownerId,
                         const QImage& image, const QString& docType = "doc.photo");
// The mean colour of the centre pixel area of a picture.
QRgb CentreColour(const QImage& image);

} // namespace kx::test
