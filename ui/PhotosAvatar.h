#pragma once
// Pictures of a vehicle: the avatar (title photo or type icon in a rounded square), the photo view
// (one attachment shown large), and the head media and head avatar of the vehicle data sheet.

#include "core/Model.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"

#include <QImage>
#include <map>
#include <optional>
#include <vector>

namespace kx {

class IKXShell;

// A vehicle's title photo, or its type icon on a coloured ground when it has none (or the thumbnail
// cannot be had). Reads the photo only in Setup; paints the 96 or 480 px thumbnail of the shared
// cache by its size in device pixels. Takes no clicks. Owned by its parent; main thread only.
class TKXVehicleAvatar : public TKXControl {
    Q_OBJECT
public:
    explicit TKXVehicleAvatar(QWidget* parent = nullptr);

    void Setup(const QString& vehicleId, const QString& typeKey, bool selected);
    // The same with the title photo the caller read (a list reads those of all its vehicles at once).
    void SetupWithPhoto(const QString& vehicleId, const QString& typeKey, bool selected,
                        std::optional<TKXAttachment> photo);
    // A title photo is loaded and its thumbnail has not failed.
    bool HasPhoto() const { return FPhoto.has_value() && !FFailed; }

    bool Selected() const { return FSelected; }
    void SetSelected(bool selected);
    bool Muted() const { return FMuted; }
    void SetMuted(bool muted);
    // The corner radius: 0.29 of the shorter side, rounded, until a fixed one is set.
    double Radius() const;
    void SetRadius(double radius);
    QRgb BackColor() const { return FBackColor; }
    void SetBackColor(QRgb color) { FBackColor = color; }
    QRgb IconColor() const { return FIconColor; }
    void SetIconColor(QRgb color) { FIconColor = color; }
    const QString& VehicleId() const { return FVehicleId; }
    // The thumbnail size the last paint used (0: none yet).
    int BrushSize() const { return FBrushSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateColors();

    QString FVehicleId;
    QString FTypeKey;
    std::optional<TKXAttachment> FPhoto;
    bool FSelected = false;
    bool FMuted = false;
    double FRadius = 0;
    bool FAutoRadius = true;
    QRgb FBackColor = 0;
    QRgb FIconColor = 0;
    QImage FBrush;
    int FBrushSize = 0;
    bool FFailed = false;
};

TKXVehicleAvatar* CreateVehicleAvatar(QWidget* parent, const QString& vehicleId, const QString& typeKey,
                                      bool selected, double size);
// The title photos of a list's vehicles for CreateVehicleAvatar, read at once (TKXAttachments::TitlePhotos);
// none when the program is not started or the read fails (the avatars then show the type icon, as
// Setup does).
std::map<QString, TKXAttachment> ListTitlePhotos(const std::vector<TKXVehicle>& vehicles);
// The same with the title photo the caller read.
TKXVehicleAvatar* CreateVehicleAvatar(QWidget* parent, const QString& vehicleId, const QString& typeKey,
                                      bool selected, double size, std::optional<TKXAttachment> photo);

enum TKXPhotoFit { pfCover, pfContain };

// One attachment shown large: cropped to fill (cover) or whole and never enlarged (contain), on a
// rounded ground, with an optional badge at the bottom right; the file icon when there is no picture.
// Loads the picture on first paint at MaxEdge and keeps it; a failure is remembered for that
// attachment. Takes no clicks. Owned by its parent; main thread only.
class TKXPhotoView : public TKXControl, public IKXAutoHeight {
    Q_OBJECT
public:
    explicit TKXPhotoView(QWidget* parent = nullptr);

    // Shows a copy of the attachment; nullptr clears.
    void SetAttachment(const TKXAttachment* attachment);
    // ratio * width (at most MaxHeight) when Ratio > 0, else the current height.
    double HeightForWidth(double width) override;

    TKXPhotoFit Fit = pfCover;
    double Radius = 14;
    QRgb Back;
    double Ratio = 0;
    double MaxHeight = 10000;
    int MaxEdge = 1800;
    QString Badge;

    bool Failed() const { return FFailed; }
    const QImage& Picture() const { return FBitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadPicture();

    std::optional<TKXAttachment> FAtt;
    QImage FBitmap;
    QImage FBrush;
    double FBrushAspect = 0;
    bool FFailed = false;
};

// An invisible click surface (over a photo view).
class TKXHeroPressable : public TKXPressable {
    Q_OBJECT
public:
    using TKXPressable::TKXPressable;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The data sheet's avatar that adds photos: a selected avatar under a camera badge in its bottom-right
// corner.
class TKXHeadAvatar : public TKXPressable {
    Q_OBJECT
public:
    explicit TKXHeadAvatar(QWidget* parent = nullptr);
    TKXVehicleAvatar* Avatar() const { return FAvatar; }
    void SetAvatar(TKXVehicleAvatar* avatar);

private:
    TKXVehicleAvatar* FAvatar = nullptr;
    TKXControl* FBadge = nullptr;
};

// Adds the hero photo (with "1 / n" when there are several), a row of thumbnails and an add button to
// the parent; false, and nothing added, when the vehicle has no photo. Photos open the gallery.
bool BuildVehicleHeadMedia(IKXShell* shell, QWidget* parent, const QString& vehicleId);
TKXHeadAvatar* CreateHeadAvatar(IKXShell* shell, QWidget* parent, const QString& vehicleId,
                                const QString& typeKey, double size);

} // namespace kx
