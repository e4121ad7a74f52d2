/*
 * Reads, turns, crops and scales pictures, serves square thumbnails and paints icons and badges. A
 * thumbnail request goes from memory to a fresh thumbnail file and then to the picture itself, and
 * a key that failed is remembered. The cache, the attachment service and the list of live objects
 * are function-local statics without a lock of their own. Texts raised or translated here are
 * looked up by their German wording, which RegisterPhotosTexts registers with its English
 * counterpart.
 */
#include "ui/Photos.h"

#include "catalog/App.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "ui/Opener.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kx {

// Both lists are flat pairs, German then English, so adding one text without its partner would
// shift every pair after it. Placeholders such as %d and %1 must stand in both halves.
void RegisterPhotosTexts() {
    RegisterErrorTexts({
        "Bild konnte nicht gelesen werden",
        "The image could not be read",
        "Bild konnte nicht gespeichert werden",
        "The image could not be saved",
        "Kein Bild erhalten",
        "No image received",
    });
    RegisterTranslations({
        "1 Beleg",
        "1 receipt",
        "%d Belege",
        "%d receipts",
        // adding
        "Hinzufügen",
        "Add",
        "Foto aufnehmen",
        "Take photo",
        "Aus Fotos wählen",
        "Choose from photos",
        "Datei hinzufügen",
        "Add file",
        "Bilder",
        "Images",
        "Bilder und PDF",
        "Images and PDF",
        "Alle Dateien",
        "All files",
        "Datei konnte nicht übernommen werden: %1",
        "The file could not be added: %1",
        "Foto konnte nicht übernommen werden: %1",
        "The photo could not be added: %1",
        "%1: größer als 24 MB, wird nicht synchronisiert",
        "%1: larger than 24 MB, it will not be synchronised",
        "Foto",
        "Photo",
        "Beleg",
        "Receipt",
        // strip
        "Fotos",
        "Photos",
        "Belege",
        "Receipts",
        "Dokumente",
        "Documents",
        "Löschen",
        "Delete",
        "Als Titelbild setzen",
        "Set as cover photo",
        "Titelbild",
        "Cover photo",
        "Alle Bilder (%d)",
        "All photos (%d)",
        "Beleg fotografieren",
        "Photograph receipt",
        "Datei hinzufügen …",
        "Add file …",
        "Fotos hinzufügen …",
        "Add photos …",
        "Bilder oder PDF",
        "Images or PDF",
        "JPG oder PNG – wird auf 2000 px verkleinert",
        "JPG or PNG – resized to 2000 px",
        "Dieses Foto löschen?",
        "Delete this photo?",
        "Diesen Anhang löschen?",
        "Delete this attachment?",
        // avatar and head media
        "Foto hinzufügen",
        "Add photo",
    });
}

namespace {

// Judges by the file name alone. suffix() returns no dot, so one is put in front before
// NormalizeExt.
bool IsJpegName(const QString& fileName) {
    return TKXAttachments::NormalizeExt(QLatin1Char('.') + QFileInfo(fileName).suffix()) ==
           QLatin1String(".jpg");
}

// A reader that never turns the picture itself: the EXIF table is applied once, by us, and only to JPEG.
void PrepareReader(QImageReader& reader) {
    reader.setAutoTransform(false);
    reader.setQuality(100); // smooth scaled decoding
}

// Rounds each edge but keeps at least one pixel: 3000 x 1 at a factor of 0.1 gives 300 x 1, not an
// empty size.
QSize ScaledAtLeastOne(QSize size, double factor) {
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

// Reports failure by its result instead of raising. The flush is part of the result, so an error
// while buffered bytes are written out counts too.
bool WriteJpegFile(const QImage& image, const QString& path, int quality) {
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!OpenPrivate(file, QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QImageWriter writer(&file, "jpg");
    writer.setQuality(quality);
    return writer.write(image) && file.flush();
}

} // namespace

// ---- image routines ----

QSize ToleratedSize(QSize loaded, int maxEdge) {
    // Leaves a picture alone when it is up to 5 % over the limit. With maxEdge 2000, a longer edge
    // of 2100 stays, while 2200 x 1100 becomes 2000 x 1000. A maxEdge of 0 or less means no limit.
    const int longer = std::max(loaded.width(), loaded.height());
    if (maxEdge <= 0 || longer <= 0 || longer <= maxEdge * 1.05)
        return loaded;
    return ScaledAtLeastOne(loaded, double(maxEdge) / longer);
}

QImage LoadBitmapScaled(const QString& fileName, int maxEdge) {
    QImageReader reader(fileName);
    PrepareReader(reader);
    const QSize size = reader.size(); // invalid when the codec cannot tell
    const int longer = size.isValid() ? std::max(size.width(), size.height()) : 0;
    // Lets the reader deliver the smaller picture directly: 4000 x 3000 with maxEdge 2000 is read
    // as 2000 x 1500. When the size is unknown beforehand, the picture is read whole and reduced
    // below.
    if (maxEdge > 0 && longer > maxEdge)
        reader.setScaledSize(ScaledAtLeastOne(size, double(maxEdge) / longer));
    QImage image = reader.read();
    if (image.isNull())
        throw EKXAttachment(QStringLiteral("Bild konnte nicht gelesen werden"));
    const QSize tolerated = ToleratedSize(image.size(), maxEdge);
    if (tolerated != image.size())
        image = DownscaleByHalves(image, tolerated.width(), tolerated.height());
    // Turning comes last, because the sizes above are those of the stored, unturned pixels. A
    // quarter turn swaps the edges but not the longer length, so the limit still holds.
    if (IsJpegName(fileName))
        ApplyExifOrientation(image, TKXAttachments::ExifOrientationOfFile(fileName));
    return image;
}

// Changes the pixels so that the picture stands upright without its EXIF value. 1 means upright
// already, and values outside 2 to 8 are ignored.
void ApplyExifOrientation(QImage& image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.isNull())
        return;
    const auto turned = [&](int degrees) { return image.transformed(QTransform().rotate(degrees)); };
    switch (orientation) {
    case 2:
        image = image.mirrored(true, false);
        break;
    case 3:
        image = image.mirrored(true, true);
        break;
    case 4:
        image = image.mirrored(false, true);
        break;
    case 5:
        // The clockwise turn takes pixel (x, y) to (h-1-y, x), and the mirror then takes it to (y,
        // x), which swaps rows and columns. Mirroring before the turn would give case 7 instead.
        image = turned(90).mirrored(true, false);
        break;
    case 6:
        image = turned(90);
        break;
    case 7:
        image = turned(90).mirrored(false, true);
        break;
    case 8:
        image = turned(270);
        break;
    }
}

// Halves while both edges stay at or above the target, then does the rest in one step: 1000 x 1000
// to 300 x 300 goes through 500 x 500. The aspect ratio is the caller's business. The width test
// ends the loop even for a target of 0, and a smaller source is scaled up.
QImage DownscaleByHalves(const QImage& image, int width, int height) {
    QImage current = image;
    while (current.width() / 2 >= width && current.height() / 2 >= height && current.width() > 1)
        current = current.scaled(current.width() / 2, current.height() / 2, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    if (current.width() == width && current.height() == height)
        return current;
    return current.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The largest centred part with the given width-to-height ratio. 400 x 300 at ratio 1 loses its
// sides and gives x 50, width 300; a picture too tall loses top and bottom. A height of 0 counts
// as 1 to avoid dividing by zero.
QRect CropRect(QSize size, double aspect) {
    const int w = size.width();
    const int h = size.height() > 0 ? size.height() : 1;
    int cropW = w;
    int cropH = h;
    if (double(w) / h > aspect)
        cropW = std::max(1, int(std::lround(aspect * h)));
    else
        cropH = std::max(1, int(std::lround(w / aspect)));
    return QRect((w - cropW) / 2, (h - cropH) / 2, cropW, cropH);
}

QImage CropToAspect(const QImage& image, double aspect) {
    const QRect crop = CropRect(image.size(), aspect);
    // A square thumbnail in a square tile is taken as it is: no copy of its pixels on every new tile.
    return crop == image.rect() ? image : image.copy(crop);
}

// Cuts the centre square, then reduces it. 4000 x 3000 is cut to 3000 x 3000 from x 500. A picture
// whose shorter edge is below size is not enlarged, so the result can be smaller than asked. A
// null image stays null.
QImage SquareThumb(const QImage& image, int size) {
    const int side = std::min(image.width(), image.height());
    QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    if (size < side)
        return DownscaleByHalves(square, size, size);
    return square;
}

// JPEG has no transparency, so transparent parts are given a white ground first.
void FlattenOnWhite(QImage& image) {
    if (image.isNull())
        return;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before flat is assigned, so no painting is open on the
        // pixels that image then shares.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    image = flat;
}

// Raises where WriteJpegFile returns false. The caller supplies a stream open for writing and
// keeps it.
void SaveBitmapJpeg(const QImage& image, QIODevice& stream, int quality) {
    QImageWriter writer(&stream, "jpg");
    writer.setQuality(quality);
    if (image.isNull() || !writer.write(image))
        throw EKXAttachment(QStringLiteral("Bild konnte nicht gespeichert werden"));
}

// Asks the device the engine draws on first, since it can differ from painter.device() when
// painting is redirected.
double CanvasScale(const QPainter& painter) {
    if (const QPaintEngine* engine = painter.paintEngine(); engine && engine->paintDevice())
        return engine->paintDevice()->devicePixelRatioF();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

// Works in device pixels, rounded up: a side of 100 at scale 1.5 needs 150. Anything above
// KThumbSmall takes the large size, even when it exceeds that too.
int ThumbSizeFor(double side, double scale) {
    return std::ceil(side * scale) > KThumbSmall ? KThumbLarge : KThumbSmall;
}

// ---- thumbnail cache ----

QString TThumbCache::Key(const QString& id, int size) {
    // The underscore closes the id, so Invalidate can find its sizes by prefix without "12_" also
    // matching "123_".
    return id + QLatin1Char('_') + QString::number(size);
}

QImage TThumbCache::Get(const TKXAttachment* attachment, int size) {
    if (!attachment || attachment->Id.isEmpty())
        return {};
    const QString key = Key(attachment->Id, size);
    if (const auto it = FItems.constFind(key); it != FItems.constEnd())
        return *it;
    // Without the failed set, a broken or absent picture would be tried again on each request. The
    // mark stays until StoreFrom, Invalidate or Clear removes it.
    if (FFailed.contains(key) || TKXAttachments::KindOf(*attachment) != akImage)
        return {};
    try {
        if (TKXAttachments::ThumbIsFresh(attachment, size)) {
            // A damaged thumbnail file is made again from the picture below rather than failing.
            const QImage stored(TKXAttachments::ThumbPath(attachment->Id, size));
            if (!stored.isNull()) {
                Put(key, stored);
                return stored;
            }
        }
        const QImage made = Make(*attachment, size);
        if (!made.isNull())
            return made;
    } catch (const std::exception& error) {
        qCDebug(lcKxUi) << "thumbnail" << key << "failed:" << error.what();
    }
    // Reached when Make gave no picture and also after an exception, so callers see an empty image
    // in both cases.
    FFailed.insert(key);
    return {};
}

QImage TThumbCache::Make(const TKXAttachment& attachment, int size) {
    const QString path = TKXAttachments::FullPath(&attachment);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QImageReader reader(path);
    PrepareReader(reader);
    const QSize full = reader.size();
    const int shorter = full.isValid() ? std::min(full.width(), full.height()) : 0;
    // Reads with half as much again as needed, measured on the shorter edge because that one fills
    // the square. For size 200, 4000 x 3000 is read as 400 x 300, cut to 300 x 300 and smoothed
    // down to 200.
    if (shorter > 1.5 * size)
        reader.setScaledSize(ScaledAtLeastOne(full, 1.5 * size / shorter));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (IsJpegName(path))
        ApplyExifOrientation(image, TKXAttachments::ExifOrientationOfFile(path));
    const QImage square = SquareThumb(image, size);
    Put(Key(attachment.Id, size), square);
    // The result is ignored on purpose: the thumbnail is already in memory, and a missing file
    // only means making it again later.
    WriteJpegFile(square, TKXAttachments::ThumbPath(attachment.Id, size), KThumbJpegQuality);
    return square;
}

// Makes both sizes from a picture already in memory. No EXIF turn happens here, so the image must
// be upright.
void TThumbCache::StoreFrom(const QImage& image, const QString& id) {
    for (const int size : {KThumbSmall, KThumbLarge}) {
        const QImage square = SquareThumb(image, size);
        if (square.isNull())
            throw EKXAttachment(QStringLiteral("Bild konnte nicht gespeichert werden"));
        const QString key = Key(id, size);
        Put(key, square);
        // Get looks at FItems first, so an old mark would show only after eviction, when it would
        // block the reload.
        FFailed.remove(key);
        WriteJpegFile(square, TKXAttachments::ThumbPath(id, size), KThumbJpegQuality);
    }
}

void TThumbCache::Invalidate(const QString& id) {
    const QString prefix = id + QLatin1Char('_');
    // Runs backwards so that removing an entry does not shift those still to be visited.
    for (qsizetype i = FOrder.size() - 1; i >= 0; --i) {
        if (FOrder[i].startsWith(prefix)) {
            FItems.remove(FOrder[i]);
            FOrder.removeAt(i);
        }
    }
    for (auto it = FFailed.begin(); it != FFailed.end();)
        it = it->startsWith(prefix) ? FFailed.erase(it) : std::next(it);
}

void TThumbCache::Put(const QString& key, const QImage& image) {
    // Replacing keeps the key's place in FOrder. A second entry for one key would let the eviction
    // of the first drop an item that is still listed.
    if (FItems.contains(key)) {
        FItems[key] = image;
        return;
    }
    FItems.insert(key, image);
    FOrder.append(key);
    // Evicts the keys put in first, regardless of how recently they were read.
    while (FOrder.size() > Capacity)
        FItems.remove(FOrder.takeFirst());
}

void TThumbCache::Clear() {
    FItems.clear();
    FOrder.clear();
    FFailed.clear();
}

TThumbCache& ThumbCache() {
    static TThumbCache cache;
    return cache;
}

QImage CachedThumb(const TKXAttachment* attachment, int size) {
    return ThumbCache().Get(attachment, size);
}

void ForgetThumbs(const QString& id) {
    if (id.isEmpty())
        return;
    // Memory and files go together; a file left behind could be loaded again by Get.
    ThumbCache().Invalidate(id);
    TKXAttachments::DeleteThumbs(id);
}

// ---- service and small routines ----

TKXAttachments& SharedAttachments() {
    static std::unique_ptr<TKXAttachments> service;
    static const TKXRepo* madeFor = nullptr;
    TKXRepo& repo = TKXApp::Current().Repo();
    // A different repository object gets a new service and the old one is freed, so callers should
    // fetch the reference anew instead of keeping it.
    if (!service || madeFor != &repo) {
        service = std::make_unique<TKXAttachments>(repo);
        madeFor = &repo;
    }
    return *service;
}

bool CameraSupported() {
    return false;
}

bool CanOpenExternally() {
    return true;
}

bool OpenAttachmentExternally(const TKXAttachment& attachment) {
    const QString path = TKXAttachments::FullPath(&attachment);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return OpenExternal(path);
}

QString ReceiptCountText(int count) {
    if (count == 1)
        return Tr("1 Beleg");
    // The number goes in after Tr, because the translation is registered under the text with %d.
    // Zero takes the plural.
    return Tr("%d Belege").replace(QLatin1String("%d"), QString::number(count));
}

QString FileSizeText(int64_t bytes) {
    if (bytes < 1024)
        return FormatDecimal(0, double(bytes)) + QStringLiteral(" B");
    // 1048575 is one byte below a megabyte, so 1048576 is the first size shown in MB. 1572864
    // bytes give 1.5.
    if (bytes > 1048575)
        return FormatDecimal(1, bytes / 1048576.0) + QStringLiteral(" MB");
    return FormatDecimal(0, bytes / 1024.0) + QStringLiteral(" KB");
}

TDate AttachmentDate(const TKXAttachment& attachment) {
    // Takes the date as written in the first ten characters, with no time zone conversion;
    // anything shorter counts as no date.
    if (attachment.CreatedAt.size() < 10)
        return KNoDate;
    return IsoToDate(attachment.CreatedAt.left(10));
}

void QueueProc(std::function<void()> work) {
    QueueToMain(nullptr, std::move(work));
}

namespace {
std::vector<const void*>& LiveObjects() {
    static std::vector<const void*> objects;
    return objects;
}
} // namespace

// The pointers are only compared, not followed, so asking about a freed object is possible. Each
// registration needs its own removal, since one call erases one entry.
void TrackLiveObject(const void* object, bool alive) {
    auto& objects = LiveObjects();
    if (alive) {
        objects.push_back(object);
        return;
    }
    if (const auto it = std::find(objects.begin(), objects.end(), object); it != objects.end())
        objects.erase(it);
}

bool IsLiveObject(const void* object) {
    const auto& objects = LiveObjects();
    return object && std::find(objects.begin(), objects.end(), object) != objects.end();
}

// ---- painting ----

namespace {
// The theme's badge, at the size the caller's badge is drawn in.
TKXTextStyle BadgeStyle(double fontSize, QRgb color) {
    TKXTextStyle style = TKXTheme::Badge.WithColor(color);
    style.Size = fontSize;
    return style;
}
} // namespace

void PaintIcon(QPainter& painter, const QString& iconName, const QRectF& rect, QRgb color, double opacity) {
    const QPainterPath& path = IconDrawing(iconName);
    if (path.isEmpty())
        return;
    const double k = std::min(rect.width(), rect.height()) / TKXTheme::IconBox;
    QTransform transform;
    // Qt applies the scale to a point first and the move second, so the drawing's point (12, 12)
    // lands on the centre of rect.
    transform.translate(rect.center().x() - 12 * k, rect.center().y() - 12 * k);
    transform.scale(k, k);
    const QPainterPath drawn = transform.map(path);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(opacity);
    const QColor colour = QColor::fromRgba(color);
    if (IsFilledIconName(iconName))
        painter.fillPath(drawn, colour);
    // The path was mapped instead of scaling the painter, so the pen width needs the factor k
    // itself. Filled icons get this outline as well.
    painter.strokePath(drawn, QPen(colour, 2 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

void PaintBadge(QPainter& painter, const QRectF& rect, QRgb fill, QRgb textColor, const QString& text,
                const QString& iconName, double opacity, double fontSize) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(fill));
    const double radius = rect.height() / 2;
    painter.drawRoundedRect(rect, radius, radius);
    QRectF textArea = rect;
    if (!iconName.isEmpty()) {
        const QRectF icon(rect.left() + 10, rect.center().y() - 8, 16, 16);
        // The opacity is passed on because PaintIcon sets it anew on the painter instead of
        // multiplying it.
        PaintIcon(painter, iconName, icon, textColor, opacity);
        // Works with BadgeWidth. A text 50 wide with an icon gives a badge of 96; centred between
        // 22 and 96 it runs from 34 to 84, 8 after the icon's end at 26 and 12 before the right
        // edge.
        textArea.setLeft(rect.left() + 22);
    }
    painter.setFont(TKXTheme::Font(BadgeStyle(fontSize, textColor)));
    painter.setPen(QColor::fromRgba(textColor));
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

double BadgeWidth(const QString& text, const QString& iconName, double fontSize) {
    // Needs the same fontSize as PaintBadge. The colour does not affect the width; 24 is a margin
    // of 12 on either side, and 22 is the room for the icon.
    return TextWidth(text, BadgeStyle(fontSize, TKXTheme::Text)) + 24 + (iconName.isEmpty() ? 0 : 22);
}

} // namespace kx
