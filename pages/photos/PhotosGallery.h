#pragma once
// A vehicle's photos one at a time, as large as the window allows: the gallery control (swipe, arrow
// buttons, keys, counter and cover badge) and the photo gallery page with its cover, open and delete
// actions. The geometry and swipe decisions are pure functions below, tested without widgets.

#include "core/Model.h"
#include "ui/Page.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <map>
#include <set>
#include <vector>

namespace kx {

class TKXPressable;

// ---- the gallery's decisions ----

// The page parameter: the vehicle ("" or "current" in any letter case: the current vehicle), then
// optionally ":" and the 0-based start index (text that is no number counts as 0).
struct TKXGalleryParam {
    QString VehicleId;
    int Start = 0;
};
TKXGalleryParam ParseGalleryParam(const QString& param, const QString& currentVehicleId);

// The index clamped to the photos (0 without any).
int ClampPhotoIndex(int index, int count);
// How far a swipe must go before it moves to another photo: max(50, 12 % of the width).
double SwipeThreshold(double width);
// The step a released swipe of dx makes: +1 (to the left: next), -1 (previous) or 0 (snap back).
int SwipeStep(double dx, double width);
// The painted offset while dragging dx: nothing with fewer than two photos; a third of it when
// dragging past the first or the last photo.
double DragOffset(double dx, int index, int count);
// Where the photos are painted in a control of that size.
QRectF GalleryPhotoArea(QSizeF size, bool mobile);
// A picture fitted into area (never enlarged), centred, moved right by offsetX.
QRectF FitPicture(QSizeF picture, const QRectF& area, double offsetX);

// The photo area of the gallery page: a dark canvas that paints the current photo fitted into it. It
// only references the photo list (the page owns it); it decodes pictures when first painted and keeps
// at most the shown photo and its two neighbours. Takes the keyboard focus; main thread only.
class TKXGalleryView : public TKXControl {
    Q_OBJECT
public:
    explicit TKXGalleryView(QWidget* parent);
    ~TKXGalleryView() override;

    // Shows photos (kept by reference; nullptr for none) starting at index (clamped), with the badge on
    // coverId. Does not raise IndexChanged.
    void SetPhotos(const std::vector<TKXAttachment>* photos, int index, const QString& coverId, bool mobile);
    // Moves by delta photos (clamped); raises IndexChanged when the shown photo changed.
    void Go(int delta);
    // The id of the shown photo; empty without photos.
    QString CurrentId() const;
    int Index() const { return FIndex; }
    int Count() const { return FPhotos ? int(FPhotos->size()) : 0; }
    double DragX() const { return FDragX; }
    // The decoded picture of the photo at index, decoding it on first use; null for an index outside
    // the list or a picture that could not be read (not tried again while the control lives).
    QImage BitmapAt(int index);
    // The ids whose decoded picture is kept.
    std::set<QString> CachedIds() const;
    TKXPressable* PrevButton() const { return FPrev; }
    TKXPressable* NextButton() const { return FNext; }

signals:
    void IndexChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void DoResized() override;

private:
    void DrawPhoto(QPainter& painter, int index, double offsetX);
    void PruneCache();
    void UpdateArrows();

    const std::vector<TKXAttachment>* FPhotos = nullptr;
    int FIndex = 0;
    QString FCoverId;
    std::map<QString, QImage> FBitmaps;
    std::set<QString> FFailed;
    bool FDown = false;
    double FDownX = 0;
    double FDragX = 0;
    bool FMobile = false;
    TKXPressable* FPrev;
    TKXPressable* FNext;
};

// The photo gallery page (route "photo_gallery"): one vehicle's photos, cover first; the shown photo
// stays across rebuilds, deletes and cover changes.
class TKXPhotoGalleryPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXPhotoGalleryPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    QString Subtitle() const override;

    void IndexChanged();
    void StarClick();
    void OpenClick();
    void DeleteClick();

    TKXGalleryView* View() const { return FView; }
    const QString& CurrentId() const { return FCurrentId; }

private:
    QString FVehicleId;
    QString FCurrentId;
    int FStart = 0;
    bool FParsed = false;
    std::vector<TKXAttachment> FPhotos;
    TKXGalleryView* FView = nullptr;
    QString FTitleId;
};

// Registers the routes "photo_gallery" and "attachment_view", and starts the photo seeder when the
// command line asks for it. Main thread, at start.
void RegisterPhotoPages();
// Registers the text pairs of the gallery and the attachment view.
void RegisterPhotoPagesTexts();

} // namespace kx
