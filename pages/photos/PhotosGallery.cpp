/*
 * Shows a vehicle's photos one at a time on a dark canvas, with swipe, arrow button and keyboard
 * navigation. Free functions decide positions and steps, TKXGalleryView paints and handles input,
 * and TKXPhotoGalleryPage supplies the photos and header actions. Input ends in Go, whose
 * IndexChanged signal makes the page remember the photo's id and rebuild. The view reads the
 * page's FPhotos through a pointer, so SetPhotos must follow whenever that vector is replaced.
 * Across rebuilds the page finds its place by id, not by index.
 */
#include "pages/photos/PhotosGallery.h"
#include "pages/photos/PhotosGalleryLook.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "logic/PhotoSave.h"
#include "pages/photos/PhotosAttachmentView.h"
#include "ui/Photos.h"
#include "ui/PhotosSeed.h"
#include "ui/Texts.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace kx {

// ---- decisions ----

TKXGalleryParam ParseGalleryParam(const QString& param, const QString& currentVehicleId) {
    // Splits at the first colon: "v7:3" gives vehicle v7 and start 3, "current:2" the current
    // vehicle and start 2, ":x" the current vehicle and start 0. "v7:1:2" also starts at 0,
    // because "1:2" is no number. A negative or too large start passes through here and is clamped
    // by SetPhotos.
    const qsizetype colon = param.indexOf(QLatin1Char(':'));
    TKXGalleryParam result;
    result.VehicleId = colon < 0 ? param : param.left(colon);
    if (result.VehicleId.isEmpty() || SameAscii(result.VehicleId, QStringLiteral("current")))
        result.VehicleId = currentVehicleId;
    if (colon >= 0) {
        bool ok = false;
        const int start = param.mid(colon + 1).toInt(&ok);
        result.Start = ok ? start : 0;
    }
    return result;
}

int ClampPhotoIndex(int index, int count) {
    // An empty list gives 0, so callers must still check the count before they use the index. The
    // test also keeps std::clamp from getting an upper bound of -1.
    return count > 0 ? std::clamp(index, 0, count - 1) : 0;
}

double SwipeThreshold(double width) {
    // The share of the width governs wide views; on narrow ones the fixed minimum keeps a small
    // slip of the finger from turning the page.
    return std::max(TKXGalleryLook::MinSwipe, width * TKXGalleryLook::SwipeShare);
}

int SwipeStep(double dx, double width) {
    // A drag of exactly the threshold does not count yet. Dragging to the left (negative dx)
    // brings in the next photo, hence +1.
    if (std::abs(dx) <= SwipeThreshold(width))
        return 0;
    return dx < 0 ? 1 : -1;
}

double DragOffset(double dx, int index, int count) {
    if (count < 2)
        return 0;
    // The picture follows the pointer one to one, except where no neighbour exists: there the
    // distance is divided, so that the end of the list can be felt. With three photos, index 0
    // resists a drag to the right and index 2 one to the left.
    const bool pastFirst = index == 0 && dx > 0;
    const bool pastLast = index == count - 1 && dx < 0;
    return pastFirst || pastLast ? dx / TKXGalleryLook::EndResistance : dx;
}

QRectF GalleryPhotoArea(QSizeF size, bool mobile) {
    // The second point is the bottom right corner, not a size. A phone uses the full width; the
    // desktop keeps 84 free on each side for the arrows. A desktop view of 800 x 600 gives (84,
    // 20) to (716, 532), an area of 632 x 512. Both leave room at the bottom for the counter.
    if (mobile)
        return QRectF(QPointF(0, 12), QPointF(size.width(), size.height() - 64));
    return QRectF(QPointF(84, 20), QPointF(size.width() - 84, size.height() - 68));
}

QRectF FitPicture(QSizeF picture, const QRectF& area, double offsetX) {
    if (picture.isEmpty())
        return QRectF();
    // The 1.0 keeps small pictures at their own size instead of enlarging them. A picture of 2400
    // x 1200 in the area of 632 x 512 gets min(0.263, 0.427, 1), about 0.263, and becomes 632 x
    // 316, centred at a top of 118. The early return above keeps a zero width or height out of
    // these divisions.
    const double scale = std::min({area.width() / picture.width(), area.height() / picture.height(), 1.0});
    const QSizeF target = picture * scale;
    return QRectF(area.center().x() - target.width() / 2 + offsetX, area.center().y() - target.height() / 2,
                  target.width(), target.height());
}

// ---- gallery view ----

TKXGalleryView::TKXGalleryView(QWidget* parent) : TKXControl(parent) {
    using L = TKXGalleryLook;
    SetHitTest(true);
    // Strong focus lets a click or the tab key bring the focus here, without which keyPressEvent
    // gets no arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    const auto arrow = [this](const char* icon, const char* hint, int delta) {
        TKXPressable* button = TKXKit::IconButton(
            this, QString::fromLatin1(icon), [this, delta](QObject*) { Go(delta); }, TKXTheme::OnDark,
            L::Veil, L::Arrow);
        button->SetRadius(L::Arrow / 2);
        button->setToolTip(Tr(hint));
        return button;
    };
    FPrev = arrow("chevron_left", "Vorheriges Bild", -1);
    FNext = arrow("chevron_right", "Nächstes Bild", +1);
    // The page's queued focus request asks IsLiveObject about this view before it uses the
    // pointer; the destructor takes the entry out again.
    TrackLiveObject(this, true);
    UpdateArrows();
}

TKXGalleryView::~TKXGalleryView() {
    TrackLiveObject(this, false);
}

void TKXGalleryView::SetPhotos(const std::vector<TKXAttachment>* photos, int index, const QString& coverId,
                               bool mobile) {
    // Only the pointer is kept: the vector must outlive its use here and stay in place. The index
    // is clamped against the new list before the cache and the arrows are worked out from it. No
    // IndexChanged is emitted, so a rebuild by the page does not set off another one.
    FPhotos = photos;
    FCoverId = coverId;
    FMobile = mobile;
    FIndex = ClampPhotoIndex(index, Count());
    PruneCache();
    UpdateArrows();
    update();
}

void TKXGalleryView::Go(int delta) {
    if (!FPhotos)
        return;
    // Widened first: Home and End step by about a billion.
    const int target = ClampPhotoIndex(int(std::clamp<qint64>(qint64(FIndex) + delta, 0, Count())), Count());
    // The drag ends in any case. At either end of the list the target equals the current index,
    // and the repaint lets the picture jump back without a signal.
    FDragX = 0;
    if (target == FIndex) {
        update();
        return;
    }
    FIndex = target;
    PruneCache();
    UpdateArrows();
    update();
    // Emitted last, when index, cache and arrows agree, because the page's handler reads CurrentId
    // and rebuilds, which calls SetPhotos on this view again.
    emit IndexChanged();
}

QString TKXGalleryView::CurrentId() const {
    if (!FPhotos || FIndex < 0 || FIndex >= Count())
        return QString();
    return (*FPhotos)[FIndex].Id;
}

QImage TKXGalleryView::BitmapAt(int index) {
    if (!FPhotos || index < 0 || index >= Count())
        return QImage();
    const TKXAttachment& photo = (*FPhotos)[index];
    // Pictures are loaded on first use, so a neighbour is read only once a drag brings it into
    // view. The cache goes by id, not index, and stays right when the list changes. PruneCache
    // leaves FFailed alone, so moving away and back does not retry a failed file.
    if (const auto cached = FBitmaps.find(photo.Id); cached != FBitmaps.end())
        return cached->second;
    if (FFailed.count(photo.Id))
        return QImage();
    try {
        QImage picture = LoadBitmapScaled(TKXAttachments::FullPath(&photo), TKXGalleryLook::MaxEdge);
        FBitmaps[photo.Id] = picture;
        return picture;
    } catch (const std::exception&) {
        // A missing or unreadable file shows a placeholder icon; trying again on every paint would
        // only repeat the failure.
        FFailed.insert(photo.Id);
        return QImage();
    }
}

std::set<QString> TKXGalleryView::CachedIds() const {
    std::set<QString> ids;
    for (const auto& [id, picture] : FBitmaps)
        ids.insert(id);
    return ids;
}

void TKXGalleryView::PruneCache() {
    if (!FPhotos) {
        FBitmaps.clear();
        return;
    }
    std::set<QString> keep;
    // Keeps the shown photo and its direct neighbours, at most three full pictures: index 0 of 5
    // keeps 0 and 1, index 2 keeps 1 to 3. With an empty list the loop does not run and the cache
    // is emptied.
    for (int i = std::max(FIndex - 1, 0); i <= std::min(Count() - 1, FIndex + 1); ++i)
        keep.insert((*FPhotos)[i].Id);
    std::erase_if(FBitmaps, [&keep](const auto& item) { return !keep.count(item.first); });
}

void TKXGalleryView::UpdateArrows() {
    // An arrow is shown only where Go can move that way; phones have none and rely on swiping.
    // With no photos the second test reads 0 < -1, so both stay hidden.
    FPrev->SetVisible(!FMobile && FIndex > 0);
    FNext->SetVisible(!FMobile && FIndex < Count() - 1);
}

void TKXGalleryView::DoResized() {
    using L = TKXGalleryLook;
    const double y = (Height() - L::Arrow) / 2 - L::ArrowLift;
    FPrev->SetPosition(L::ArrowSide, y);
    FNext->SetPosition(Width() - L::ArrowSide - L::Arrow, y);
}

void TKXGalleryView::DrawPhoto(QPainter& painter, int index, double offsetX) {
    const QRectF area = GalleryPhotoArea(size(), FMobile);
    const QImage picture = BitmapAt(index);
    if (!picture.isNull()) {
        painter.drawImage(FitPicture(picture.deviceIndependentSize(), area, offsetX), picture);
        return;
    }
    // A null picture has two causes. An index outside the list comes from dragging past the first
    // or last photo and draws nothing; an index inside it means an unreadable file and gets the
    // icon, which moves with the drag.
    if (index < 0 || index >= Count())
        return;
    const double side = TKXGalleryLook::MissingIconSize;
    const QRectF icon(area.center().x() - side / 2 + offsetX, area.center().y() - side / 2, side, side);
    PaintIcon(painter, QStringLiteral("file"), icon, TKXGalleryLook::MissingIcon, AbsoluteOpacity());
}

void TKXGalleryView::paintEvent(QPaintEvent*) {
    using L = TKXGalleryLook;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor::fromRgba(L::Canvas));
    const double opacity = AbsoluteOpacity();
    if (Count() == 0) {
        painter.setFont(TKXTheme::Font(L::EmptyStyle));
        painter.setPen(QColor::fromRgba(L::EmptyText));
        painter.drawText(rect(), Qt::AlignCenter, Tr("Keine Fotos"));
        return;
    }
    painter.setOpacity(opacity);
    DrawPhoto(painter, FIndex, FDragX);
    // The neighbour is drawn one view width away, so both move as one strip: at width 800 and a
    // drag of -200 the next photo is shifted by 600. Without a drag only the current photo is
    // drawn and loaded.
    if (FDragX < 0)
        DrawPhoto(painter, FIndex + 1, FDragX + Width());
    else if (FDragX > 0)
        DrawPhoto(painter, FIndex - 1, FDragX - Width());

    const QString counter = QStringLiteral("%1 / %2").arg(FIndex + 1).arg(Count());
    const double counterWidth = BadgeWidth(counter, QString(), L::CounterText);
    PaintBadge(
        painter,
        QRectF((Width() - counterWidth) / 2, Height() - L::CounterBottom, counterWidth, L::CounterHeight),
        L::Veil, TKXTheme::OnDark, counter, QString(), opacity, L::CounterText);
    // The comparison uses ids, so the badge stays with its photo when the order changes. The
    // return for an empty list above keeps two empty ids from matching here.
    if (CurrentId() == FCoverId) {
        const QString cover = Tr("Titelbild");
        const double coverWidth = std::round(BadgeWidth(cover, QStringLiteral("star_fill"), L::CoverText));
        PaintBadge(painter, QRectF(L::CoverInset, L::CoverInset, coverWidth, L::CoverHeight),
                   TKXTheme::Action, TKXTheme::Brand, cover, QStringLiteral("star_fill"), opacity,
                   L::CoverText);
    }
}

void TKXGalleryView::mousePressEvent(QMouseEvent* event) {
    TKXControl::mousePressEvent(event);
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // A press of another button clears FDown, so moves and the release after it are not taken for
    // a swipe.
    FDown = event->button() == Qt::LeftButton;
    FDownX = event->position().x();
    FDragX = 0;
}

void TKXGalleryView::mouseMoveEvent(QMouseEvent* event) {
    TKXControl::mouseMoveEvent(event);
    if (!FDown || Count() < 2)
        return;
    // FDragX is only for painting. It may be damped at the ends, so the release measures the
    // distance again from FDownX.
    FDragX = DragOffset(event->position().x() - FDownX, FIndex, Count());
    update();
}

void TKXGalleryView::mouseReleaseEvent(QMouseEvent* event) {
    TKXControl::mouseReleaseEvent(event);
    if (!FDown)
        return;
    FDown = false;
    // Past the last photo this still gives a step; Go clamps it and puts the picture back. Below
    // the threshold the lines at the end do the same.
    const int step = SwipeStep(event->position().x() - FDownX, Width());
    if (step != 0) {
        Go(step);
        return;
    }
    FDragX = 0;
    update();
}

void TKXGalleryView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        Go(-1);
        break;
    case Qt::Key_Right:
        Go(+1);
        break;
    case Qt::Key_Home:
        Go(-TKXGalleryLook::FarAway);
        break;
    case Qt::Key_End:
        Go(TKXGalleryLook::FarAway);
        break;
    default:
        // Other keys go to the base class and return before the accept below, so this view does
        // not swallow them. The handled keys are accepted even when the list ends and Go does not
        // move.
        TKXControl::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ---- gallery page ----

TKXPhotoGalleryPage::TKXPhotoGalleryPage(QWidget* parent) : TKXPage(parent) {}

QString TKXPhotoGalleryPage::Title() const {
    return Tr("Fotos");
}

QString TKXPhotoGalleryPage::Subtitle() const {
    // The id is known only after the first build has read the parameter.
    if (FVehicleId.isEmpty())
        return QString();
    return TKXApp::Current().Repo().VehicleName(FVehicleId);
}

void TKXPhotoGalleryPage::BuildContent() {
    // Parsed once: "current" is resolved on the first build and the gallery then stays with that
    // vehicle, even if another becomes current while it is open.
    if (!FParsed) {
        const TKXGalleryParam param = ParseGalleryParam(FParam, TKXApp::Current().CurrentVehicleId());
        FVehicleId = param.VehicleId;
        FStart = param.Start;
        FParsed = true;
    }
    ClearHeaderActions();
    // The gallery covers the whole page; the content column stays empty.
    FScroll->SetVisible(false);
    FScrollBar->SetVisible(false);

    TKXAttachments& attachments = SharedAttachments();
    std::vector<TKXAttachment> photos = attachments.Photos(FVehicleId);
    FTitleId = TKXAttachments::EffectiveTitleId(&photos, attachments.TitlePhotoId(FVehicleId));
    int start = FStart;
    // FStart counts only until a photo has been shown. Afterwards its id decides, so photos added
    // or removed before it do not shift the view; if the id is gone, FStart applies again.
    if (!FCurrentId.isEmpty()) {
        const auto shown = std::find_if(photos.begin(), photos.end(), [this](const TKXAttachment& photo) {
            return photo.Id == FCurrentId;
        });
        if (shown != photos.end())
            start = int(shown - photos.begin());
    }
    // The view is made once and survives rebuilds, which keeps its loaded pictures. The signal is
    // connected here for the same reason: connecting on each build would handle one step several
    // times.
    if (!FView) {
        FView = new TKXGalleryView(this);
        FView->SetAlign(alClient);
        Listen(FView, &TKXGalleryView::IndexChanged, this, [this](QObject*) { IndexChanged(); });
    }
    // The view points at this member, so its address stays the same while its contents change. The
    // old index may lie outside the new list until SetPhotos has run, so nothing may use the view
    // between the two lines. The search above needs the local vector and has to come before the
    // move.
    FPhotos = std::move(photos);
    FView->SetPhotos(&FPhotos, start, FTitleId, IsMobile());
    FView->raise();
    // Read back from the view because it clamps: a start of 9 with four photos shows index 3, and
    // that photo's id is the one to remember. Without photos the id becomes empty.
    FCurrentId = FView->CurrentId();

    if (!FPhotos.empty()) {
        const bool cover = FCurrentId == FTitleId;
        AddHeaderAction(
            cover ? QStringLiteral("star_fill") : QStringLiteral("star"),
            cover ? Tr("Titelbild") : Tr("Als Titelbild setzen"), [this](QObject*) { StarClick(); },
            TKXTheme::OutlineButton);
        if (CanOpenExternally())
            AddHeaderAction(
                QStringLiteral("file"), Tr("Datei öffnen"), [this](QObject*) { OpenClick(); },
                TKXTheme::OutlineButton);
        AddHeaderAction(
            QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); },
            TKXTheme::OutlineButton);
    }
    // The focus is requested after the build, and by then the page or view may be gone or hidden.
    // The checks therefore run in this order when the job is due: page, pointer, live object,
    // visibility.
    const QPointer<TKXPhotoGalleryPage> page(this);
    QueueProc([page] {
        if (page && page->FView && IsLiveObject(page->FView) && page->FView->isVisible() && page->isVisible())
            page->FView->setFocus(Qt::OtherFocusReason);
    });
}

void TKXPhotoGalleryPage::IndexChanged() {
    // The id must be stored before the rebuild, which otherwise would look up the previous photo
    // and step back to it.
    FCurrentId = FView->CurrentId();
    Rebuild();
}

void TKXPhotoGalleryPage::StarClick() {
    const QString id = FCurrentId;
    if (id.isEmpty() || id == FTitleId) {
        if (FShell)
            FShell->Toast(Tr("Das ist bereits das Titelbild."), false);
        return;
    }
    IKXShell* shell = FShell;
    const QString vehicleId = FVehicleId;
    // Queued so that the click returns first: a rebuild clears the header actions, among them the
    // button just clicked. The job holds its own copies of both ids, so a step to another photo in
    // between does not change which one becomes the cover.
    QueueToMain(this, [shell, vehicleId, id] {
        try {
            SetTitlePhoto(TKXApp::Current(), SharedAttachments(), vehicleId, id);
            if (shell)
                shell->Toast(Tr("Als Titelbild gesetzt"), false);
        } catch (const std::exception& error) {
            if (shell)
                shell->Toast(UserMessageOf(error), true);
        }
    });
}

void TKXPhotoGalleryPage::OpenClick() {
    // Looked up by id, which also covers an empty gallery: the search finds nothing and the click
    // has no effect.
    const auto photo = std::find_if(FPhotos.begin(), FPhotos.end(),
                                    [this](const TKXAttachment& item) { return item.Id == FCurrentId; });
    if (photo == FPhotos.end())
        return;
    if (!OpenAttachmentExternally(*photo) && FShell)
        FShell->Toast(Tr("Datei konnte nicht geöffnet werden"), true);
}

void TKXPhotoGalleryPage::DeleteClick() {
    const QString id = FCurrentId;
    if (id.isEmpty() || !FShell)
        return;
    // The photo to show after the deletion: the following one, else the one before, else none. Of
    // a, b, c, deleting b leads to c and deleting c to b; deleting the only photo leaves the id
    // empty.
    QString next;
    for (size_t i = 0; i < FPhotos.size(); ++i) {
        if (FPhotos[i].Id != id)
            continue;
        if (i + 1 < FPhotos.size())
            next = FPhotos[i + 1].Id;
        else if (i > 0)
            next = FPhotos[i - 1].Id;
    }
    IKXShell* shell = FShell;
    const QPointer<TKXPhotoGalleryPage> page(this);
    shell->Confirm(Tr("Dieses Foto löschen?"), [page, shell, id, next] {
        // If the page has gone while the question was open, nothing is deleted.
        if (!page)
            return;
        // The deletion's announcement rebuilds the page, which then shows the neighbour.
        const QString shown = std::exchange(page->FCurrentId, next);
        int remaining = 0;
        try {
            FailAs("Löschen fehlgeschlagen: %1", [&] {
                remaining = DeletePhoto(TKXApp::Current(), SharedAttachments(), page->FVehicleId, id);
            });
        } catch (...) {
            // The photo still exists after a failure, so its id is put back; otherwise the next
            // rebuild would move to the neighbour. The rethrow skips the thumbnails and the
            // success message below.
            page->FCurrentId = shown;
            throw;
        }
        ForgetThumbs(id);
        // Queued so that the confirmation finishes before the page may be popped. With photos left
        // the page stays and shows the neighbour; without any it closes.
        QueueToMain(page, [shell, remaining] {
            shell->Toast(Tr("Gelöscht"), false);
            if (remaining == 0)
                shell->Pop();
        });
    });
}

// ---- registration ----

void RegisterPhotoPages() {
    // The route names are what callers open the pages by; the factories make a new page for the
    // parent they are given.
    RegisterPage(QStringLiteral("photo_gallery"),
                 [](QWidget* parent) { return new TKXPhotoGalleryPage(parent); });
    RegisterPage(QStringLiteral("attachment_view"),
                 [](QWidget* parent) { return new TKXAttachmentViewPage(parent); });
    StartSeederIfRequested();
}

void RegisterPhotoPagesTexts() {
    // German text and English translation alternate, so a left-out entry would shift all pairs
    // after it. The German side must match the text given to Tr character for character, including
    // %1 and the quotation marks. The words of the attachment page are registered here too.
    RegisterTranslations({
        "Als Titelbild gesetzt",
        "Set as cover photo",
        "Das ist bereits das Titelbild.",
        "This already is the cover photo.",
        "Datei öffnen",
        "Open file",
        "Datei konnte nicht geöffnet werden",
        "The file could not be opened",
        "Gelöscht",
        "Deleted",
        "Keine Fotos",
        "No photos",
        "Vorheriges Bild",
        "Previous photo",
        "Nächstes Bild",
        "Next photo",
        "Dokument",
        "Document",
        "Dokument nicht gefunden",
        "Document not found",
        "Der Anhang wurde gelöscht.",
        "The attachment was deleted.",
        "%1-Datei – keine Vorschau in der App.",
        "%1 file – no preview in the app.",
        "Mit „Datei öffnen“ in der passenden App ansehen.",
        "Use “Open file” to view it in a suitable app.",
        "Angaben",
        "Details",
        "Bezeichnung",
        "Name",
        "Dokumentart",
        "Document type",
        "hinzugefügt am %1",
        "added on %1",
    });
    RegisterPhotosTexts(); // the photo words the pages share with the strips
}

} // namespace kx
