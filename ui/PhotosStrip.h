#pragma once
// The attachment strip that editor and detail pages embed (header, tile grid, add button), its tiles
// and dashed add button.

#include "core/Model.h"
#include "ui/PendingAttachments.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"

#include <QImage>
#include <QPointer>
#include <functional>
#include <vector>

namespace kx {

class IKXShell;
class TKXLabel;

// The grid of tiles: as many columns of at least MinTile as fit (at most MaxCols, at least 1), tiles
// of TileWidth x (TileWidth * Ratio + Extra), Gap between them. Its height follows its width. Takes no
// clicks itself.
class TKXTileFlow : public TKXControl, public IKXAutoHeight {
    Q_OBJECT
public:
    explicit TKXTileFlow(QWidget* parent = nullptr);

    double MinTile = 104;
    int MaxCols = 6;
    double Gap = 10;
    double Ratio = 1;
    double Extra = 0;

    int Columns(double width) const;
    double TileWidth(double width) const;
    double TileHeight(double width) const;
    double HeightForWidth(double width) override;

protected:
    void DoRealign() override;

private:
    int VisibleTiles() const;
};

// One attachment as a tile: a photo filling the tile, or a document card with its name and type in a
// 40-unit band at the bottom. A picture that cannot be had draws the document card. Keeps its cropped
// thumbnail until the needed size or aspect changes. Optional delete (top right) and star (bottom
// left) buttons.
class TKXAttachTile : public TKXPressable {
    Q_OBJECT
public:
    explicit TKXAttachTile(QWidget* parent = nullptr);

    void Setup(const TKXAttachment& attachment, bool photoMode, bool isTitle);
    // Adds the round delete or star button (clicks attached by the caller).
    TKXPressable* AddTrashButton();
    TKXPressable* AddStarButton(bool isTitle);
    void PlaceButtons();
    // The picture's area: the whole tile for a photo, without the bottom 40 for a document.
    QRectF ImageRect() const;

    const TKXAttachment& Attachment() const { return FAtt; }
    bool IsTitle() const { return FIsTitle; }
    bool Failed() const { return FFailed; }
    int BrushSize() const { return FBrushSize; }
    TKXPressable* TrashButton() const { return FTrash; }
    TKXPressable* StarButton() const { return FStar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void DoResized() override;

private:
    TKXPressable* AddRoundButton(const QString& icon, QRgb color, const QString& hint);
    void PaintDocumentCard(QPainter& painter, const QRectF& r);

    TKXAttachment FAtt;
    bool FPhotoMode = true;
    bool FIsTitle = false;
    QImage FBrush;
    int FBrushSize = 0;
    double FBrushAspect = 0;
    bool FFailed = false;
    TKXPressable* FTrash = nullptr;
    TKXPressable* FStar = nullptr;
    TKXLabel* FName = nullptr;
    TKXLabel* FType = nullptr;
};

// The add button with a dashed border: icon and caption centred; light for cards, dark for dark
// grounds.
class TKXDashedButton : public TKXPressable {
    Q_OBJECT
public:
    explicit TKXDashedButton(QWidget* parent = nullptr);
    void Setup(const QString& caption, const QString& icon, bool dark, double fontSize);
    bool Dark() const { return FDark; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void DoResized() override;

private:
    void FitContent();

    bool FDark = false;
    TKXControl* FContent = nullptr;
    TKXLabel* FCaption = nullptr;
    double FContentWidth = 0;
};

TKXDashedButton* CreateDashedButton(QWidget* parent, const QString& caption, const QString& icon,
                                    TKXNotifyEvent onClick, bool dark, double height, double fontSize);

enum TKXStripMode { smPhotos, smDocuments };

// The card that shows the photos or the documents of one owner record, with adding, deleting and (for
// a vehicle's photos) the title-photo star. A saved owner's changes are written and announced at once;
// an unsaved owner (empty id) works on a pending list and marks its page dirty instead. Every change
// rebuilds the strip on a later turn. Owned by its parent; main thread only.
class TKXAttachmentStrip : public TKXCard {
    Q_OBJECT
public:
    explicit TKXAttachmentStrip(QWidget* parent = nullptr);
    ~TKXAttachmentStrip() override;

    // Stores the settings and builds the content. Raises EKXAttachment for an empty owner id without
    // a pending list. In photos mode the document type is always "doc.photo".
    void Setup(IKXShell* shell, TKXOwnerType ownerType, const QString& ownerId, TKXStripMode mode,
               const QString& title, const QString& icon, const QString& docType, bool editable,
               TKXPendingAttachments* pending);
    // Rebuilds all content from the records (or the pending list).
    void Refresh();

    QString TitleId() const { return FTitleId; }
    void SetTitleId(const QString& id) { FTitleId = id; }
    // Told the title photo id after every change in photos mode.
    std::function<void(const QString&)> OnTitleChange;
    QString EmptyHint() const { return FEmptyHint; }
    void SetEmptyHint(const QString& hint);

    bool IsPending() const { return FOwnerId.isEmpty(); }
    const std::vector<TKXAttachment>& Items() const { return FItems; }
    TKXTileFlow* Flow() const { return FFlow; }
    TKXStripMode Mode() const { return FMode; }

    // ---- handlers (public so the tests and pages can drive them) ----
    // source: -1 lets the user choose, 1 camera, 0 photo library (where capture exists).
    void AddClick(int source);
    void AllClick(QObject* sender);
    void TileClick(QObject* sender, int index);
    void TrashClick(QObject* sender);
    void StarClick(QObject* sender);

private:
    void LoadItems();
    void BuildHeader();
    void BuildAddArea(bool phone);
    void DeleteNow(const QString& id);
    // Reads the title photo again and queues the refresh; the writes announce their change themselves.
    void AfterChange();
    void QueueRefresh();
    bool Photos() const { return FMode == smPhotos; }

    IKXShell* FShell = nullptr;
    TKXOwnerType FOwnerType = otVehicle;
    QString FOwnerId;
    TKXStripMode FMode = smPhotos;
    QString FTitle;
    QString FIcon;
    QString FDocType;
    bool FEditable = false;
    QPointer<TKXPendingAttachments> FPending;
    QString FTitleId;
    QString FEmptyHint;
    std::vector<TKXAttachment> FItems;
    TKXTileFlow* FFlow = nullptr;
};

TKXAttachmentStrip* CreateAttachmentStrip(QWidget* parent, IKXShell* shell, TKXOwnerType ownerType,
                                          const QString& ownerId, TKXStripMode mode, const QString& title,
                                          const QString& icon, const QString& docType, bool editable,
                                          TKXPendingAttachments* pending, const QString& titleId);

} // namespace kx
