#pragma once
// The base of the photo widgets: pictures read at a bounded size with their EXIF orientation, the
// bitmap steps the widgets share, the one cache of square thumbnails with their files, the shared
// attachment service, the registry of live photo widgets, painted icons and badges, and the small
// texts and platform routines of attachments.

#include "core/Dates.h"
#include "core/Model.h"
#include "logic/Attachments.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QRgb>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QIODevice;
class QPainter;

namespace kx {

// ---- sizes and qualities of the photo widgets ----
inline constexpr int KThumbSmall = 96;
inline constexpr int KThumbLarge = 480;
inline constexpr int KPhotoMaxEdge = 2000;   // longer side of stored photos
inline constexpr int KPhotoJpegQuality = 85; // stored photos
inline constexpr int KThumbJpegQuality = 82; // thumbnail files

// ---- image routines (bitmaps are QImage values; main thread) ----

// The picture of a file, its longer side at most about maxEdge (0 or less: no limit; up to 5 % more is
// kept), turned upright by its EXIF orientation when its extension is .jpg/.jpeg. The decoder itself
// never turns a picture, so PNG, HEIC and the rest stay as stored. Raises EKXAttachment "Bild konnte
// nicht gelesen werden" for an unreadable or empty picture.
QImage LoadBitmapScaled(const QString& fileName, int maxEdge);
// The size a loaded picture keeps (longer side within 5 % of maxEdge, or maxEdge <= 0) or is reduced
// to: the longer side maxEdge, each side rounded and at least 1.
QSize ToleratedSize(QSize loaded, int maxEdge);
// Turns or mirrors in place by an EXIF orientation (2..8); other values and a null image change nothing.
void ApplyExifOrientation(QImage& image, int orientation);
// A copy of exactly width x height, reduced in halving steps first so strong reductions stay smooth.
QImage DownscaleByHalves(const QImage& image, int width, int height);
// The largest centred region of a size whose width / height is aspect.
QRect CropRect(QSize size, double aspect);
QImage CropToAspect(const QImage& image, double aspect);
// The centred square, reduced to size x size when larger (never enlarged).
QImage SquareThumb(const QImage& image, int size);
// Draws the picture over opaque white (transparent parts become white) before it is stored as JPEG.
void FlattenOnWhite(QImage& image);
// Appends the JPEG encoding at quality (0..100) to the device. Raises EKXAttachment "Bild konnte nicht
// gespeichert werden" when the encoder refuses.
void SaveBitmapJpeg(const QImage& image, QIODevice& stream, int quality);
// The thumbnail size for a side of that many logical units on a screen of that device-pixel ratio:
// 480 when it covers more than 96 device pixels, else 96.
int ThumbSizeFor(double side, double scale);
// The device-pixel factor of what a painter really paints on (the window's backing store, or an image
// a widget is rendered into), not of the widget it was opened on.
double CanvasScale(const QPainter& painter);

// ---- thumbnail cache ----

// The process-wide cache of square thumbnails (96 and 480 px) under the keys "<id>_<size>", at most
// 160 of them, evicted in the order they were first put. Thumbnails are also kept as JPEG files at
// TKXAttachments::ThumbPath. A picture that cannot be made is tried once per size until Invalidate.
// Images handed out are shared copies; callers keep them as long as they like. Main thread only.
class TThumbCache {
public:
    static constexpr int Capacity = 160;

    // The thumbnail of an image attachment, from the cache, a fresh thumbnail file or the picture
    // itself (decoded at a reduced size, oriented, squared, its file written). Null for none, an empty
    // id, a document (never marked failed), a failed key and a picture that cannot be read. Never raises.
    QImage Get(const TKXAttachment* attachment, int size);
    // Seeds both sizes of an attachment from a picture the caller keeps, clearing failure marks and
    // writing the thumbnail files (write failures are ignored). Raises only when a square cannot be made.
    void StoreFrom(const QImage& image, const QString& id);
    // Forgets the cached thumbnails and failure marks of one attachment ("<id>_" prefix, so another id
    // that merely begins with this one keeps its entries).
    void Invalidate(const QString& id);
    // Adds or replaces an entry; a replaced entry keeps its place in the eviction order.
    void Put(const QString& key, const QImage& image);

    bool Contains(const QString& key) const { return FItems.contains(key); }
    bool IsFailed(const QString& key) const { return FFailed.contains(key); }
    // Keys oldest first.
    const QStringList& Keys() const { return FOrder; }
    void Clear();

    static QString Key(const QString& id, int size);

private:
    QImage Make(const TKXAttachment& attachment, int size);

    QHash<QString, QImage> FItems;
    QStringList FOrder;
    QSet<QString> FFailed;
};

TThumbCache& ThumbCache();
// Get on the shared cache.
QImage CachedThumb(const TKXAttachment* attachment, int size);
// For a non-empty id: Invalidate on the shared cache and delete the thumbnail files.
void ForgetThumbs(const QString& id);

// ---- service and small routines ----

// The attachment service on the repository of the current application context; made again when the
// context holds another repository (a reopened data store).
TKXAttachments& SharedAttachments();
// There is no camera or photo library to capture from on the desktop.
bool CameraSupported();
// Attachment files can be handed to their default application.
bool CanOpenExternally();
// Opens the attachment's file with its default application (OpenExternal); false when it has no
// resolvable file, the file is missing or the opener refuses.
bool OpenAttachmentExternally(const TKXAttachment& attachment);
// "1 Beleg" or "%d Belege" in the UI language.
QString ReceiptCountText(int count);
// "512 B", "14 KB", "2,4 MB" with the active language's decimal sign.
QString FileSizeText(int64_t bytes);
// The date part of the creation time; KNoDate when it is missing.
TDate AttachmentDate(const TKXAttachment& attachment);
// Runs work on a later turn of the main thread, after the current event (also when called there).
void QueueProc(std::function<void()> work);
// The registry of live photo widgets: queued steps and dialog callbacks ask it before touching one.
void TrackLiveObject(const void* object, bool alive);
bool IsLiveObject(const void* object);

// ---- painting ----

// An icon of the icon table centred in rect at the shorter side, stroked 2 units wide (filled first
// for a "_fill" name); an unknown name draws nothing.
void PaintIcon(QPainter& painter, const QString& iconName, const QRectF& rect, QRgb color, double opacity);
// A pill in fill with an optional 16-unit icon at the left and the text centred in bold.
void PaintBadge(QPainter& painter, const QRectF& rect, QRgb fill, QRgb textColor, const QString& text,
                const QString& iconName, double opacity, double fontSize);
// The width PaintBadge needs: the text's bold width + 24, + 22 with an icon.
double BadgeWidth(const QString& text, const QString& iconName, double fontSize);

void RegisterPhotosTexts();

} // namespace kx
