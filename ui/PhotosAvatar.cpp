/*
 * Shows a vehicle's photos on its pages: a small avatar with the title photo or the type icon, a
 * larger photo view, and the head of the vehicle page built from them. Setters only store the
 * attachment, drop cached bitmaps and request a repaint; the picture is fetched in paintEvent,
 * when the size is known. A failure flag stops further attempts until another attachment is set,
 * and a placeholder icon is painted meanwhile. Clicks lead either to the gallery, with a parameter
 * of vehicle id and photo index, or to the add gesture.
 */
#include "ui/PhotosAvatar.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "ui/Page.h"
#include "ui/Photos.h"
#include "ui/PhotosAdd.h"
#include "ui/PhotosStrip.h"
#include "ui/PhotosTheme.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kx {

using P = TKXPhotoTheme;

namespace {

// Painted without a pen, since an outline would reach half its width beyond the rectangle.
void FillRounded(QPainter& painter, const QRectF& r, double radius, const QBrush& brush) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(r, radius, radius);
}

// The image is stretched to the rectangle, so callers pass one that already has its proportions.
// Save and restore keep the clip from cutting what is painted afterwards, such as the selection
// ring or the badge.
void DrawImageRounded(QPainter& painter, const QRectF& r, double radius, const QImage& image) {
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(r, image);
    painter.restore();
}

// The vehicle pages rebuild with an added photo: its use case announces the vehicle's change.
void AddVehiclePhotos(IKXShell* shell, const QString& vehicleId) {
    // The null list has each photo recorded at once, the empty callback relies on that
    // announcement for the refresh, and -1 leaves the choice between camera and library to the
    // user.
    AddAttachmentsInteractive(shell, otVehicle, vehicleId, QStringLiteral("doc.photo"), true, nullptr, {},
                              -1);
}

void PushGallery(IKXShell* shell, const QString& param) {
    // Queued so that the page change runs after the click event has finished; the parameter is
    // copied for that later turn.
    if (shell)
        QueueProc([shell, param] { shell->Push(QStringLiteral("photo_gallery"), param); });
}

// The camera badge of the head avatar, painted over the avatar; lets clicks through.
class TKXCameraBadge : public TKXControl {
public:
    using TKXControl::TKXControl;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A 28-unit square in the lower right corner. The circle is inset by 1, half the pen
        // width, so its outline stays inside, and the icon inset by 6 leaves 16 units.
        const QRectF square(Width() - 28, Height() - 28, 28, 28);
        painter.setPen(QPen(QColor::fromRgba(TKXTheme::Brand), 2));
        painter.setBrush(QColor::fromRgba(TKXTheme::Surface));
        painter.drawEllipse(square.adjusted(1, 1, -1, -1));
        PaintIcon(painter, QStringLiteral("camera"), square.adjusted(6, 6, -6, -6), TKXTheme::Brand, 1);
    }
};

} // namespace

// ---- avatar ----

TKXVehicleAvatar::TKXVehicleAvatar(QWidget* parent) : TKXControl(parent) {
    SetInitialSize(40, 40);
    UpdateColors();
}

// Looks up the title photo itself, one request per avatar. An empty id, an application not yet
// started or a failing store all end with the type icon instead of an error.
void TKXVehicleAvatar::Setup(const QString& vehicleId, const QString& typeKey, bool selected) {
    std::optional<TKXAttachment> photo;
    if (!vehicleId.isEmpty() && TKXApp::Current().Started()) {
        try {
            photo = SharedAttachments().TitlePhoto(vehicleId);
        } catch (const std::exception& error) {
            qCDebug(lcKxUi) << "avatar without photo:" << error.what();
        }
    }
    SetupWithPhoto(vehicleId, typeKey, selected, std::move(photo));
}

// Takes a photo the caller already has, without asking the store. The cached thumbnail belongs to
// the previous vehicle and is dropped, and the failure mark is cleared so the new photo gets its
// own attempt. The muted state and the radius are kept.
void TKXVehicleAvatar::SetupWithPhoto(const QString& vehicleId, const QString& typeKey, bool selected,
                                      std::optional<TKXAttachment> photo) {
    FVehicleId = vehicleId;
    FTypeKey = typeKey;
    FSelected = selected;
    FPhoto = std::move(photo);
    FBrush = QImage();
    FBrushSize = 0;
    FFailed = false;
    UpdateColors();
    update();
}

void TKXVehicleAvatar::UpdateColors() {
    // Muted is tested first, so a muted avatar keeps its muted colours even when selected.
    if (FMuted) {
        FBackColor = P::AvatarMutedGround;
        FIconColor = P::AvatarMutedGlyph;
    } else if (FSelected) {
        FBackColor = P::AvatarSelectedGround;
        FIconColor = P::AvatarSelectedGlyph;
    } else {
        FBackColor = P::AvatarGround;
        FIconColor = P::AvatarGlyph;
    }
}

void TKXVehicleAvatar::SetSelected(bool selected) {
    FSelected = selected;
    UpdateColors();
    update();
}

void TKXVehicleAvatar::SetMuted(bool muted) {
    FMuted = muted;
    UpdateColors();
    update();
}

double TKXVehicleAvatar::Radius() const {
    // The automatic radius follows the shorter side: at 40 x 40 it is 11.6, rounded to 12.
    // SetRadius turns this off for good.
    return FAutoRadius ? std::round(std::min(Width(), Height()) * 0.29) : FRadius;
}

void TKXVehicleAvatar::SetRadius(double radius) {
    FRadius = radius;
    FAutoRadius = false;
    update();
}

// Paints the photo if a thumbnail can be had, otherwise the ground with the type icon. The
// thumbnail is fetched here because its size depends on the painter's device scale.
void TKXVehicleAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF r = LocalRect();
    const double radius = Radius();
    const double opacity = AbsoluteOpacity();
    if (FPhoto && !FFailed) {
        // A 40-unit avatar covers 80 device pixels at scale 2 and takes the 96 thumbnail; at scale
        // 3 it covers 120 and takes the 480 one.
        const int size = ThumbSizeFor(std::max(Width(), Height()), CanvasScale(painter));
        // The thumbnail is kept between paints and fetched again only when the required size
        // changes, for example after a move to a denser screen.
        if (FBrush.isNull() || FBrushSize != size) {
            const QImage thumb = CachedThumb(&*FPhoto, size);
            if (thumb.isNull()) {
                FFailed = true; // an older brush still serves this paint
            } else {
                FBrush = thumb;
                FBrushSize = size;
            }
        }
        if (!FBrush.isNull()) {
            painter.setOpacity(FMuted ? 0.55 * opacity : opacity);
            DrawImageRounded(painter, r, radius, FBrush);
            if (FSelected) {
                // Sets the full opacity again, so the ring is not dimmed along with a muted photo.
                // The inset of 1 keeps the 2-unit pen inside the control, and the radius shrinks
                // by the same amount to stay parallel to the edge.
                painter.setOpacity(opacity);
                painter.setPen(QPen(QColor::fromRgba(P::AvatarRing), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
            }
            return;
        }
    }
    painter.setOpacity(opacity);
    FillRounded(painter, r, radius, QColor::fromRgba(FBackColor));
    // Leaves 22 % free on each side: at 40 x 40 the inset is 8.8 and the icon gets 22.4 units.
    const double inset = 0.22 * std::min(Width(), Height());
    PaintIcon(painter, TKXKit::VehicleIcon(FTypeKey), r.adjusted(inset, inset, -inset, -inset), FIconColor,
              opacity);
}

TKXVehicleAvatar* CreateVehicleAvatar(QWidget* parent, const QString& vehicleId, const QString& typeKey,
                                      bool selected, double size) {
    auto* avatar = new TKXVehicleAvatar(parent);
    avatar->SetSize(size, size);
    avatar->Setup(vehicleId, typeKey, selected);
    return avatar;
}

// Fetches the title photos of a whole list in one call, for the CreateVehicleAvatar overload that
// takes a photo. A failure gives an empty map, so the list still appears, with icons.
std::map<QString, TKXAttachment> ListTitlePhotos(const std::vector<TKXVehicle>& vehicles) {
    if (!TKXApp::Current().Started())
        return {};
    try {
        return SharedAttachments().TitlePhotos(vehicles);
    } catch (const std::exception& error) {
        qCDebug(lcKxUi) << "avatars without photos:" << error.what();
        return {};
    }
}

TKXVehicleAvatar* CreateVehicleAvatar(QWidget* parent, const QString& vehicleId, const QString& typeKey,
                                      bool selected, double size, std::optional<TKXAttachment> photo) {
    auto* avatar = new TKXVehicleAvatar(parent);
    avatar->SetSize(size, size);
    avatar->SetupWithPhoto(vehicleId, typeKey, selected, std::move(photo));
    return avatar;
}

// ---- photo view ----

TKXPhotoView::TKXPhotoView(QWidget* parent) : TKXControl(parent), Back(P::PhotoGround) {
    SetInitialSize(200, 200);
}

// Keeps its own copy, so the pointer need only be valid during the call; BuildVehicleHeadMedia
// passes an element of a local vector. Decoding waits for the next paint.
void TKXPhotoView::SetAttachment(const TKXAttachment* attachment) {
    if (attachment)
        FAtt = *attachment;
    else
        FAtt.reset();
    FBitmap = QImage();
    FBrush = QImage();
    FFailed = false;
    update();
}

// With a ratio of 0.5 and a maximum of 320, a width of 500 gives 250, while 800 would give 400 and
// is capped at 320. Without a ratio the current height stays.
double TKXPhotoView::HeightForWidth(double width) {
    if (Ratio > 0)
        return std::min(std::round(Ratio * width), MaxHeight);
    return Height();
}

// Called on every paint but decodes once per attachment: a loaded bitmap or an earlier failure
// returns at once, so an unreadable file is not opened again with each repaint.
void TKXPhotoView::LoadPicture() {
    if (!FBitmap.isNull() || FFailed || !FAtt)
        return;
    try {
        FBitmap = LoadBitmapScaled(TKXAttachments::FullPath(&*FAtt), MaxEdge);
    } catch (const std::exception&) {
        FFailed = true;
    }
}

void TKXPhotoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(AbsoluteOpacity());
    const QRectF r = LocalRect();
    FillRounded(painter, r, Radius, QColor::fromRgba(Back));
    LoadPicture();
    if (FBitmap.isNull()) {
        const QPointF c = r.center();
        PaintIcon(painter, QStringLiteral("file"), QRectF(c.x() - 24, c.y() - 24, 48, 48),
                  TKXTheme::TextMuted, AbsoluteOpacity());
        return;
    }
    if (Fit == pfContain) {
        // The limit of 1 prevents enlargement. A 2000 x 1000 bitmap in a 400 x 300 view gives
        // min(0.2, 0.3, 1) = 0.2 and is drawn 400 x 200, centred on the ground.
        const double s = std::min({r.width() / FBitmap.width(), r.height() / FBitmap.height(), 1.0});
        QRectF target(0, 0, FBitmap.width() * s, FBitmap.height() * s);
        target.moveCenter(r.center());
        painter.drawImage(target, FBitmap);
    } else {
        // The crop is kept until the view's proportions shift by more than 0.02; smaller changes
        // only stretch it slightly, which spares a new crop at every step of a resize. The minimum
        // height of 1 avoids a division by zero.
        const double aspect = r.width() / std::max(1.0, r.height());
        if (FBrush.isNull() || std::abs(aspect - FBrushAspect) > 0.02) {
            FBrush = CropToAspect(FBitmap, aspect);
            FBrushAspect = aspect;
        }
        DrawImageRounded(painter, r, Radius, FBrush);
    }
    if (!Badge.isEmpty()) {
        const double width = BadgeWidth(Badge, QStringLiteral("camera"), 13);
        const QRectF badge(r.right() - 12 - width, r.bottom() - 12 - 30, width, 30);
        PaintBadge(painter, badge, P::Scrim, P::OnScrim, Badge, QStringLiteral("camera"), AbsoluteOpacity(),
                   13);
    }
}

// ---- head media ----

TKXHeadAvatar::TKXHeadAvatar(QWidget* parent) : TKXPressable(parent) {}

// The avatar must already be a child of this control, or the badge would not end up on top. A
// repeated call replaces the badge instead of adding a second one.
void TKXHeadAvatar::SetAvatar(TKXVehicleAvatar* avatar) {
    FAvatar = avatar;
    delete FBadge;
    // Created after the avatar, so it paints above it.
    FBadge = new TKXCameraBadge(this);
    FBadge->SetAlign(alContents);
}

// Returns false before creating anything when there is no id or no photo, so the caller's parent
// stays unchanged. Otherwise it builds the large first photo and below it a row of tiles with an
// add button.
bool BuildVehicleHeadMedia(IKXShell* shell, QWidget* parent, const QString& vehicleId) {
    if (vehicleId.isEmpty())
        return false;
    const std::vector<TKXAttachment> photos = SharedAttachments().Photos(vehicleId);
    if (photos.empty())
        return false;
    const bool phone = shell && shell->FormFactor() == ffMobile;

    auto* view = new TKXPhotoView(parent);
    view->Fit = pfCover;
    view->Radius = 14;
    view->Ratio = phone ? 0.62 : 0.5;
    view->MaxHeight = phone ? 260 : 320;
    if (photos.size() > 1)
        view->Badge = QStringLiteral("1 / %1").arg(photos.size());
    view->SetAttachment(&photos.front());
    // Covers the whole view and takes its clicks; index 0 opens the gallery at the photo shown
    // here.
    auto* hero = new TKXHeroPressable(view);
    hero->SetAlign(alContents);
    OnClick(hero, hero,
            [shell, vehicleId](QObject*) { PushGallery(shell, vehicleId + QStringLiteral(":0")); });

    TKXControl* row = TKXKit::Row(parent, 56);
    TKXDashedButton* add = CreateDashedButton(
        row, QString(), QStringLiteral("plus"),
        [shell, vehicleId](QObject*) { AddVehiclePhotos(shell, vehicleId); }, true, 56, 15);
    add->SetWidth(56);
    add->SetMargins(TKXMargins(8, 0, 0, 0));
    add->setToolTip(Tr("Fotos hinzufügen …"));
    // The button takes the right edge, and the strip, aligned as client, fills the width that
    // remains.
    add->SetAlign(alRight);
    auto* strip = new TKXScrollBox(row, scHorizontal);
    strip->SetAlign(alClient);
    for (size_t i = 0; i < photos.size(); ++i) {
        auto* tile = new TKXAttachTile(strip);
        tile->Setup(photos[i], true, false);
        // Tiles of 56 units at a step of 64 leave gaps of 8: the third one starts at 128. Its
        // index in photos goes into the gallery parameter.
        tile->SetBounds(double(i) * 64, 0, 56, 56);
        const QString param = vehicleId + QLatin1Char(':') + QString::number(i);
        OnClick(tile, tile, [shell, param](QObject*) { PushGallery(shell, param); });
    }
    strip->RealignContent();
    return true;
}

// The avatar is created inside the pressable head first and then handed to SetAvatar, which puts
// the badge above it. It is built as selected, so it carries the selected colours or the ring
// around a photo.
TKXHeadAvatar* CreateHeadAvatar(IKXShell* shell, QWidget* parent, const QString& vehicleId,
                                const QString& typeKey, double size) {
    auto* head = new TKXHeadAvatar(parent);
    head->SetSize(size, size);
    head->SetHoverColor(0);
    head->setToolTip(Tr("Foto hinzufügen"));
    TKXVehicleAvatar* avatar = CreateVehicleAvatar(head, vehicleId, typeKey, true, size);
    avatar->SetAlign(alContents);
    head->SetAvatar(avatar);
    OnClick(head, head, [shell, vehicleId](QObject*) { AddVehiclePhotos(shell, vehicleId); });
    return head;
}

} // namespace kx
