/*
 * Shows the photos or documents of one owner as a card with a header, a flow of tiles and buttons
 * for adding more. The strip reads its items from a pending list or from the shared attachment
 * service and builds its whole content anew in Refresh. Adding, deleting and choosing a title
 * photo all end in AfterChange, which settles the title photo and queues the next Refresh. Queued
 * and delayed callbacks hold a weak pointer and check that the strip is still alive, since it may
 * have gone before they run.
 */
#include "ui/PhotosStrip.h"

#include "catalog/App.h"
#include "core/Errors.h"
#include "core/Lang.h"
#include "logic/PhotoSave.h"
#include "ui/Page.h"
#include "ui/Photos.h"
#include "ui/PhotosAdd.h"
#include "ui/PhotosTheme.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kx {

using P = TKXPhotoTheme;

// ---- tile flow ----

TKXTileFlow::TKXTileFlow(QWidget* parent) : TKXControl(parent) {
    SetInitialSize(100, 100);
}

// n tiles need n * MinTile + (n - 1) * Gap, so one Gap is added to the width before dividing. With
// Gap 10, MinTile 100 and width 340 this is 350 / 110, hence 3 columns, unless MaxCols is lower.
// The result is at least 1, which TileWidth and the row count rely on when they divide by it.
int TKXTileFlow::Columns(double width) const {
    const int fit = int(std::trunc((width + Gap) / (Gap + MinTile)));
    return std::max(1, std::min(fit, MaxCols));
}

// Spreads the width left after the gaps evenly: 340 in 3 columns with Gap 10 gives 320 / 3, about
// 106.7. In a single narrow column a tile may be smaller than MinTile.
double TKXTileFlow::TileWidth(double width) const {
    const int columns = Columns(width);
    return (width - (columns - 1) * Gap) / columns;
}

// Extra is a fixed part that does not grow with the width, such as the text lines of a document
// tile. With Ratio 0.72 and Extra 42 a tile 100 wide is 114 high.
double TKXTileFlow::TileHeight(double width) const {
    return TileWidth(width) * Ratio + Extra;
}

// Must count by the same test that DoRealign places by; otherwise the reserved height would not
// fit the rows laid out.
int TKXTileFlow::VisibleTiles() const {
    int count = 0;
    for (QObject* child : children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && IsShownChild(widget))
            ++count;
    }
    return count;
}

double TKXTileFlow::HeightForWidth(double width) {
    const int count = VisibleTiles();
    if (count == 0 || width <= 0)
        return 0;
    const int columns = Columns(width);
    // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    return (rows - 1) * Gap + rows * TileHeight(width);
}

void TKXTileFlow::DoRealign() {
    const double width = Width();
    if (width <= 0)
        return;
    const int columns = Columns(width);
    const double tileW = TileWidth(width);
    const double tileH = TileHeight(width);
    int k = 0;
    // Tiles are placed in the order of the child list, which is the order of their creation. Only
    // shown tiles advance k, so a hidden one leaves no hole. With 3 columns, k = 4 lands in the
    // second column of the second row.
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || !IsShownChild(widget))
            continue;
        SetChildBounds(widget,
                       QRectF((tileW + Gap) * (k % columns), (tileH + Gap) * (k / columns), tileW, tileH));
        ++k;
    }
}

// ---- tile ----

TKXAttachTile::TKXAttachTile(QWidget* parent) : TKXPressable(parent) {}

// Can be called again for another attachment: the cached picture and the failure mark are dropped,
// so that the tile neither shows the former picture nor refuses to load the new one.
void TKXAttachTile::Setup(const TKXAttachment& attachment, bool photoMode, bool isTitle) {
    FAtt = attachment;
    FPhotoMode = photoMode;
    FIsTitle = isTitle;
    FBrush = QImage();
    FBrushSize = 0;
    FFailed = false;
    SetRadius(P::TileRadius);
    SetHoverColor(0);
    delete FType;
    delete FName;
    // Cleared before the early return, as a photo tile creates no labels and would otherwise keep
    // pointers to deleted ones.
    FType = FName = nullptr;
    if (photoMode)
        return;
    // Docked from the bottom up: the type line lowest, the name line right above it.
    FType = new TKXLabel(this);
    FType->SetHeight(17);
    FType->SetAlign(alBottom);
    FType->SetStyle(P::TileType);
    FType->SetTrimming(ttCharacter);
    QString typeName;
    if (!attachment.DocTypeId.isEmpty()) {
        try {
            typeName = TKXApp::Current().Catalog().ItemName(attachment.DocTypeId, IsEnglish());
        } catch (const std::exception&) {
            typeName.clear(); // the extension stands in
        }
    }
    // The extension also stands in when there is no document type or the catalogue gives an empty
    // name.
    FType->SetText(typeName.isEmpty() ? TKXAttachments::ExtLabel(attachment) : typeName);
    FName = new TKXLabel(this);
    FName->SetHeight(19);
    FName->SetAlign(alBottom);
    FName->SetStyle(P::TileName);
    FName->SetTrimming(ttCharacter);
    FName->SetText(TKXAttachments::DisplayName(&attachment));
}

TKXPressable* TKXAttachTile::AddRoundButton(const QString& icon, QRgb color, const QString& hint) {
    TKXPressable* button = TKXKit::IconButton(this, icon, {}, color, P::Scrim, P::RoundButton);
    // Half the side as radius makes the square button a circle.
    button->SetRadius(P::RoundButton / 2);
    button->setToolTip(hint);
    return button;
}

TKXPressable* TKXAttachTile::AddTrashButton() {
    FTrash = AddRoundButton(QStringLiteral("trash"), P::OnScrim, Tr("Löschen"));
    PlaceButtons();
    return FTrash;
}

TKXPressable* TKXAttachTile::AddStarButton(bool isTitle) {
    FStar = AddRoundButton(isTitle ? QStringLiteral("star_fill") : QStringLiteral("star"),
                           isTitle ? P::Star : P::OnScrim, Tr("Als Titelbild setzen"));
    PlaceButtons();
    // A tile with a star does not paint the title badge, so adding the star changes the picture as
    // well.
    update();
    return FStar;
}

// On a document tile the picture ends above the band that holds the two labels. The lower limit of
// 0 covers a tile that is still lower than the band.
QRectF TKXAttachTile::ImageRect() const {
    if (FPhotoMode)
        return LocalRect();
    return QRectF(0, 0, Width(), std::max(0.0, Height() - P::DocumentBand));
}

// The buttons have fixed positions, so they are placed again after each resize and whenever one is
// added. The trash button sits at the top right of the tile; the star sits at the bottom left of
// the picture, which on a document tile lies above the labels.
void TKXAttachTile::PlaceButtons() {
    if (FTrash)
        FTrash->SetPosition(Width() - FTrash->Width() - P::RoundButtonInset, P::RoundButtonInset);
    if (FStar)
        FStar->SetPosition(P::RoundButtonInset, ImageRect().bottom() - FStar->Height() - P::RoundButtonInset);
}

void TKXAttachTile::DoResized() {
    PlaceButtons();
}

void TKXAttachTile::PaintDocumentCard(QPainter& painter, const QRectF& r) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(P::TileGround));
    painter.drawRoundedRect(r, P::TileRadius, P::TileRadius);
    const QPointF c = r.center();
    // Icon and extension form one group around the centre: the icon ends 8 below it and the text
    // starts 10 below it, which leaves a gap of 2.
    PaintIcon(painter, QStringLiteral("file"), QRectF(c.x() - 15, c.y() - 22, 30, 30), P::TileGlyph, 1);
    painter.setFont(TKXTheme::Font(P::TileExt));
    painter.setPen(QColor::fromRgba(P::TileExt.Color));
    painter.drawText(QRectF(r.left(), c.y() + 10, r.width(), 18), Qt::AlignCenter | Qt::TextSingleLine,
                     TKXAttachments::ExtLabel(FAtt));
}

// Fetches the thumbnail only when it is painted, and keeps the cropped result until the needed
// size or the shape changes. Without a picture, or for an attachment that is no image, the
// document card is painted instead.
void TKXAttachTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(AbsoluteOpacity());
    const QRectF r = ImageRect();
    if (TKXAttachments::KindOf(FAtt) == akImage && !FFailed && r.width() > 0 && r.height() > 0) {
        const int size = ThumbSizeFor(std::max(r.width(), r.height()), CanvasScale(painter));
        const double aspect = r.width() / r.height();
        // The tolerance spares a new crop for tiny changes of shape: going from 106 x 106 to 107 x
        // 106 moves the aspect by about 0.009 and keeps the picture, which is then stretched
        // slightly.
        if (FBrush.isNull() || FBrushSize != size || std::abs(FBrushAspect - aspect) > 0.02) {
            const QImage thumb = CachedThumb(&FAtt, size);
            if (thumb.isNull()) {
                // Remembered until the next Setup, so that a missing thumbnail is not asked for at
                // each paint. A picture loaded earlier at another size stays in FBrush and is
                // still drawn.
                FFailed = true;
            } else {
                FBrush = CropToAspect(thumb, aspect);
                FBrushSize = size;
                FBrushAspect = aspect;
            }
        }
    }
    if (!FBrush.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(r, P::TileRadius, P::TileRadius);
        // drawImage cannot round corners, so a clip does it; restoring removes the clip before the
        // border is drawn.
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(r, FBrush);
        painter.restore();
    } else {
        PaintDocumentCard(painter, r);
    }
    painter.setPen(QPen(QColor::fromRgba(P::TileBorder), 1));
    painter.setBrush(Qt::NoBrush);
    // The inset of half the pen width keeps the border line inside the picture.
    painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), P::TileRadius, P::TileRadius);
    // With a star button the filled star already marks the title photo, so the badge is for tiles
    // without one.
    if (FPhotoMode && FIsTitle && !FStar) {
        const QString text = Tr("Titelbild");
        const QRectF badge(r.left() + 6, r.top() + 6, BadgeWidth(text, QString(), 12), 22);
        PaintBadge(painter, badge, P::TitleBadge, P::TitleBadgeText, text, QString(), AbsoluteOpacity(), 12);
    }
}

// ---- dashed button ----

TKXDashedButton::TKXDashedButton(QWidget* parent) : TKXPressable(parent) {}

void TKXDashedButton::Setup(const QString& caption, const QString& icon, bool dark, double fontSize) {
    FDark = dark;
    SetRadius(P::DashedRadius);
    const QRgb content = dark ? TKXTheme::OnDark : TKXTheme::Brand;
    SetHoverColor(dark ? P::DashedHoverDark : P::DashedHoverLight);
    const TKXTextStyle style{fontSize, content, true, false};
    // The icon and the caption are children of the content and are deleted with it; FCaption is
    // set again below.
    delete FContent;
    FContent = new TKXControl(this);
    // 28 is the icon's 20 plus its right margin of 8; the other 4 give the caption a little slack.
    FContentWidth = TextWidth(caption, style) + 4 + 28;
    FContent->SetSize(FContentWidth, 24);
    FContent->SetAlign(alCenter);
    TKXIcon* glyph = CreateIcon(FContent, icon, content, 20);
    glyph->SetMargins(TKXMargins(0, 0, 8, 0));
    glyph->SetAlign(alLeft);
    FCaption = new TKXLabel(FContent);
    FCaption->SetStyle(style);
    FCaption->SetTrimming(ttFit);
    FCaption->SetText(caption);
    FCaption->SetAlign(alClient);
    FitContent();
}

// A caption wider than a narrow button (two buttons side by side on a phone) shrinks or takes a second
// line instead of running over the dashed border: the content then gets the button's height for it.
void TKXDashedButton::FitContent() {
    // Resizing can come before Setup has created the content, as CreateDashedButton sets the
    // height first. In a button 180 wide and 48 high, a content of 200 is cut to 164 x 40, which
    // leaves 136 for the caption. The minimum of 28 keeps room for the icon.
    if (FContent && Width() > 0)
        FContent->SetSize(std::min(FContentWidth, std::max(28.0, Width() - 16)),
                          std::max(24.0, Height() - 8));
}

void TKXDashedButton::DoResized() {
    FitContent();
}

void TKXDashedButton::paintEvent(QPaintEvent* event) {
    // The base class paints first, so that the dashes lie on top of its ground.
    TKXPressable::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(AbsoluteOpacity());
    QPen pen(QColor::fromRgba(FDark ? P::DashDark : P::DashLight), 1.5, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // 0.75 is half the pen width and keeps the dashes inside the button.
    painter.drawRoundedRect(LocalRect().adjusted(0.75, 0.75, -0.75, -0.75), P::DashedRadius, P::DashedRadius);
}

TKXDashedButton* CreateDashedButton(QWidget* parent, const QString& caption, const QString& icon,
                                    TKXNotifyEvent onClick, bool dark, double height, double fontSize) {
    auto* button = new TKXDashedButton(parent);
    button->SetHeight(height);
    button->Setup(caption, icon, dark, fontSize);
    OnClick(button, button, std::move(onClick));
    return button;
}

// ---- strip ----

TKXAttachmentStrip::TKXAttachmentStrip(QWidget* parent) : TKXCard(parent) {
    SetPadding(TKXMargins(P::StripPadding));
    SetGap(P::StripGap);
    // Entered in the list of live objects that the delayed callbacks ask through IsLiveObject.
    TrackLiveObject(this, true);
}

TKXAttachmentStrip::~TKXAttachmentStrip() {
    // A QPointer is cleared only by the base class destructors, which run after this one. Leaving
    // the list here makes the callbacks refuse the strip from the start of its destruction.
    TrackLiveObject(this, false);
}

// Stores the settings and builds the content at once, so anything the build needs must be set
// before. Photo strips ignore docType and always use "doc.photo".
void TKXAttachmentStrip::Setup(IKXShell* shell, TKXOwnerType ownerType, const QString& ownerId,
                               TKXStripMode mode, const QString& title, const QString& icon,
                               const QString& docType, bool editable, TKXPendingAttachments* pending) {
    FShell = shell;
    FOwnerType = ownerType;
    FOwnerId = ownerId;
    FMode = mode;
    FTitle = title;
    FIcon = icon;
    FDocType = mode == smPhotos ? QStringLiteral("doc.photo") : docType;
    FEditable = editable;
    FPending = pending;
    // Without an owner id there is nowhere to store attachments but the pending list, so one of
    // the two is required. The check comes before anything is built.
    if (ownerId.isEmpty() && !pending)
        throw EKXAttachment(QStringLiteral("Vorläufige Anhänge brauchen eine Liste"));
    Refresh();
}

void TKXAttachmentStrip::SetEmptyHint(const QString& hint) {
    if (hint == FEmptyHint)
        return;
    FEmptyHint = hint;
    // The hint shows only in an empty strip, so other strips need no rebuild. Before Setup there
    // is no shell yet, and the text just waits for the first Refresh.
    if (FShell && FItems.empty())
        Refresh();
}

// Rebuilds everything instead of updating single tiles. The items must be loaded first, since the
// header shows their count and the tiles need the title id. Not to be called directly from a
// tile's own click; QueueRefresh is for that.
void TKXAttachmentStrip::Refresh() {
    const bool phone = FShell && FShell->FormFactor() == ffMobile;
    BeginUpdate();
    try {
        Clear();
        FFlow = nullptr;
        LoadItems();
        BuildHeader();
        if (!FItems.empty()) {
            FFlow = new TKXTileFlow(this);
            FFlow->Gap = 10;
            FFlow->MinTile = phone ? 100 : (Photos() ? 132 : 140);
            FFlow->Ratio = Photos() ? 1 : 0.72;
            // Photo tiles are square; document tiles are flatter and get 42 more in height for
            // their name and type lines.
            FFlow->Extra = Photos() ? 0 : 42;
            const bool vehiclePhotos = Photos() && FOwnerType == otVehicle;
            for (size_t i = 0; i < FItems.size(); ++i) {
                const TKXAttachment& item = FItems[i];
                const bool isTitle = vehiclePhotos && item.Id == FTitleId;
                auto* tile = new TKXAttachTile(FFlow);
                tile->Setup(item, Photos(), isTitle);
                // The index is the item's place in FItems. It stays right because tiles and items
                // are always replaced together.
                OnClick(tile, this, [this, i](QObject* sender) { TileClick(sender, int(i)); });
                if (!FEditable)
                    continue;
                OnClick(tile->AddTrashButton(), this, [this](QObject* sender) { TrashClick(sender); });
                // The star stands for a vehicle's title photo; other owners have none.
                if (vehiclePhotos)
                    OnClick(tile->AddStarButton(isTitle), this,
                            [this](QObject* sender) { StarClick(sender); });
            }
        } else if (!FEmptyHint.isEmpty()) {
            TKXKit::Text(this, FEmptyHint, P::StripEmpty);
        }
        BuildAddArea(phone);
    } catch (...) {
        // Matches BeginUpdate on the failing path too, so that an error while loading does not
        // leave the card with its layout suspended. The error then goes on to the caller.
        EndUpdate();
        Relayout();
        throw;
    }
    EndUpdate();
    Relayout();
}

void TKXAttachmentStrip::LoadItems() {
    FItems.clear();
    if (IsPending()) {
        if (FPending) {
            for (const TKXAttachment& attachment : FPending->List()) {
                // Comparing the two answers serves both modes: a photo strip keeps the photos, a
                // document strip keeps what is no photo.
                if (TKXAttachments::IsPhoto(&attachment) == Photos())
                    FItems.push_back(attachment);
            }
        }
        if (Photos()) {
            // The title of a pending owner is held only in FTitleId. It is first checked against
            // the current items, as the chosen photo may have been removed, and the result then
            // decides the order.
            FTitleId = TKXAttachments::EffectiveTitleId(&FItems, FTitleId);
            TKXAttachments::OrderPhotos(FItems, FTitleId);
        }
        return;
    }
    TKXAttachments& service = SharedAttachments();
    if (!Photos()) {
        FItems = service.Documents(FOwnerType, FOwnerId);
    } else if (FOwnerType == otVehicle) {
        FItems = service.Photos(FOwnerId);
        FTitleId = TKXAttachments::EffectiveTitleId(&FItems, service.TitlePhotoId(FOwnerId));
    } else {
        // Photos of another owner (a tyre set): listed by owner, oldest first, without a title photo.
        for (TKXAttachment& attachment : service.List(FOwnerType, FOwnerId)) {
            if (TKXAttachments::IsPhoto(&attachment))
                FItems.push_back(std::move(attachment));
        }
    }
}

void TKXAttachmentStrip::BuildHeader() {
    TKXControl* row = TKXKit::Row(this, P::StripHeader);
    const int count = int(FItems.size());
    // The link leads to the gallery, which this strip opens only for vehicles. An editable strip
    // shows the plain count instead.
    const bool allButton = Photos() && !FEditable && count > 0 && FOwnerType == otVehicle;
    if (allButton) {
        const QString text = Tr("Alle Bilder (%d)").replace(QLatin1String("%d"), QString::number(count));
        auto* button = new TKXPressable(row);
        button->SetRadius(8);
        button->SetWidth(TextWidth(text, P::StripLink) + 16);
        button->SetAlign(alRight);
        auto* label = new TKXLabel(button);
        label->SetStyle(P::StripLink);
        label->SetHAlign(taCenter);
        label->SetText(text);
        label->SetAlign(alClient);
        OnClick(button, this, [this](QObject* sender) { AllClick(sender); });
    } else if (count > 0) {
        auto* label = new TKXLabel(row);
        label->SetWidth(60);
        label->SetStyle(P::StripCount);
        label->SetHAlign(taTrailing);
        label->SetText(QString::number(count));
        label->SetAlign(alRight);
    }
    auto* tile = new TKXRectangle(row);
    tile->SetWidth(36);
    tile->SetRadius(10);
    tile->SetFill(TKXTheme::AccentPale);
    tile->SetStroke(0);
    tile->SetHitTest(false);
    tile->SetMargins(TKXMargins(0, 0, 10, 0));
    tile->SetAlign(alLeft);
    CreateIcon(tile, FIcon, TKXTheme::Accent, 20)->SetAlign(alCenter);
    auto* title = new TKXLabel(row);
    title->SetStyle(P::StripTitle);
    title->SetTrimming(ttCharacter);
    title->SetText(FTitle);
    // The title takes the width left by the icon and by the count or link, and is trimmed when
    // that is too little.
    title->SetAlign(alClient);
}

void TKXAttachmentStrip::BuildAddArea(bool phone) {
    // The number is handed on unchanged as the source of the pictures: 1 for the camera, 0 for
    // choosing from the photos, and -1 from the single desktop button, which names no source.
    const auto add = [this](int source) { return [this, source](QObject*) { AddClick(source); }; };
    if (phone) {
        TKXGrid* grid = TKXKit::Grid(this, 140, TKXMaxColumns(2), 10);
        const bool receipt = !Photos() && FDocType == QLatin1String("doc.receipt");
        CreateDashedButton(grid, receipt ? Tr("Beleg fotografieren") : Tr("Foto aufnehmen"),
                           QStringLiteral("camera"), add(1), false, P::AddRow, 14);
        CreateDashedButton(grid, Tr("Aus Fotos wählen"), QStringLiteral("plus"), add(0), false, P::AddRow,
                           14);
        return;
    }
    TKXControl* row = TKXKit::Row(this, P::AddRow);
    const QString caption = Photos() ? Tr("Fotos hinzufügen …") : Tr("Datei hinzufügen …");
    TKXDashedButton* button =
        CreateDashedButton(row, caption, QStringLiteral("plus"), add(-1), false, P::AddRow, 15);
    // The content needs 32 beyond the caption and FitContent holds back 16, so 76 leaves room to
    // spare. This holds while P::AddCaption measures like the button's own style of size 15, bold.
    button->SetWidth(TextWidth(caption, P::AddCaption) + 76);
    button->SetAlign(alLeft);
    auto* hint = new TKXLabel(row);
    hint->SetStyle(P::StripHint);
    hint->SetTrimming(ttCharacter);
    hint->SetText(Photos() ? Tr("JPG oder PNG – wird auf 2000 px verkleinert") : Tr("Bilder oder PDF"));
    hint->SetMargins(TKXMargins(14, 0, 0, 0));
    hint->SetAlign(alClient);
}

void TKXAttachmentStrip::AddClick(int source) {
    // The pending list is held weakly and may already be gone; there is then nowhere to add to.
    if (IsPending() && !FPending)
        return;
    QPointer<TKXAttachmentStrip> self(this);
    AddAttachmentsInteractive(
        FShell, FOwnerType, FOwnerId, FDocType, Photos(), IsPending() ? FPending.data() : nullptr,
        [self](int) {
            if (self && IsLiveObject(self.data()))
                self->AfterChange();
        },
        source);
}

void TKXAttachmentStrip::AllClick(QObject*) {
    IKXShell* shell = FShell;
    const QString owner = FOwnerId;
    // The queued call uses copies of the shell and the owner id, so it does not need the strip any
    // more. Without an index in the parameter, no particular photo is named.
    if (shell)
        QueueProc([shell, owner] { shell->Push(QStringLiteral("photo_gallery"), owner); });
}

namespace {
// The tile a click came from: the tile itself or the tile holding the clicked button.
TKXAttachTile* TileOf(QObject* sender) {
    for (QObject* object = sender; object; object = object->parent()) {
        if (auto* tile = qobject_cast<TKXAttachTile*>(object))
            return tile;
    }
    return nullptr;
}
} // namespace

// Opens the clicked item, except in a pending strip. The id is copied from the tile first, because
// the page is pushed later, when the tile may be gone.
void TKXAttachmentStrip::TileClick(QObject* sender, int index) {
    TKXAttachTile* tile = TileOf(sender);
    if (IsPending() || !tile || !FShell)
        return;
    IKXShell* shell = FShell;
    const QString id = tile->Attachment().Id;
    if (!Photos() || FOwnerType != otVehicle) {
        // Documents, and photos of owners without a gallery, open one by one.
        QueueProc([shell, id] { shell->Push(QStringLiteral("attachment_view"), id); });
        return;
    }
    // The third photo of owner "v7" gives "v7:2", as the index counts from 0.
    const QString param = FOwnerId + QLatin1Char(':') + QString::number(index);
    QueueProc([shell, param] { shell->Push(QStringLiteral("photo_gallery"), param); });
}

void TKXAttachmentStrip::TrashClick(QObject* sender) {
    TKXAttachTile* tile = TileOf(sender);
    if (!tile || !FShell)
        return;
    // Taken before the question is asked: the strip may be rebuilt before the answer comes, and
    // this tile would then be deleted.
    const QString id = tile->Attachment().Id;
    QPointer<TKXAttachmentStrip> self(this);
    FShell->Confirm(Photos() ? Tr("Dieses Foto löschen?") : Tr("Diesen Anhang löschen?"), [self, id] {
        if (self && IsLiveObject(self.data()))
            self->DeleteNow(id);
    });
}

void TKXAttachmentStrip::DeleteNow(const QString& id) {
    FailAs("Löschen fehlgeschlagen: %1", [&] {
        if (IsPending()) {
            if (FPending)
                FPending->Remove(id);
        } else {
            DeleteAttachment(TKXApp::Current(), SharedAttachments(), id);
        }
        // Reached only when the removal did not throw, so a failed deletion keeps its thumbnails.
        ForgetThumbs(id);
    });
    AfterChange();
}

void TKXAttachmentStrip::StarClick(QObject* sender) {
    TKXAttachTile* tile = TileOf(sender);
    if (!tile)
        return;
    const QString id = tile->Attachment().Id;
    // A click on the present title photo changes nothing and must not mark the page as changed.
    if (id == FTitleId)
        return;
    if (IsPending()) {
        // A pending owner has no record to write to, so the choice stays here and reaches the page
        // through OnTitleChange.
        FTitleId = id;
    } else {
        try {
            SetTitlePhoto(TKXApp::Current(), SharedAttachments(), FOwnerId, id);
        } catch (const std::exception& error) {
            if (FShell)
                FShell->Toast(UserMessageOf(error), true);
            // Nothing was stored, so the strip stays as it is, with the star on the old title
            // photo.
            return;
        }
    }
    AfterChange();
}

// Common end of each change. The title id is worked out anew first, since adding or deleting can
// change it without a click on a star. OnTitleChange is then called even if the id stayed the
// same.
void TKXAttachmentStrip::AfterChange() {
    if (Photos() && FOwnerType == otVehicle) {
        FTitleId = IsPending() ? (FPending ? TKXAttachments::EffectiveTitleId(&FPending->List(), FTitleId)
                                           : QString())
                               : SharedAttachments().TitlePhotoId(FOwnerId);
        if (OnTitleChange)
            OnTitleChange(FTitleId);
    }
    // Only pending changes still wait to be saved with the page; the others are already stored.
    if (IsPending())
        MarkPageDirty(this);
    QueueRefresh();
}

// Refresh deletes the tiles, among them the one whose click may still be running. Queuing lets
// that handler return first.
void TKXAttachmentStrip::QueueRefresh() {
    QPointer<TKXAttachmentStrip> self(this);
    QueueProc([self] {
        if (self && IsLiveObject(self.data()))
            self->Refresh();
    });
}

TKXAttachmentStrip* CreateAttachmentStrip(QWidget* parent, IKXShell* shell, TKXOwnerType ownerType,
                                          const QString& ownerId, TKXStripMode mode, const QString& title,
                                          const QString& icon, const QString& docType, bool editable,
                                          TKXPendingAttachments* pending, const QString& titleId) {
    auto* strip = new TKXAttachmentStrip(parent);
    // Must come before Setup, which loads the items at once and, for pending photos, starts from
    // this title id. For a stored vehicle's photos the stored title photo replaces it.
    strip->SetTitleId(titleId);
    strip->Setup(shell, ownerType, ownerId, mode, title, icon, docType, editable, pending);
    return strip;
}

} // namespace kx
