/*
 * Shows one stored attachment and lets the user rename, classify, open or delete it. The first
 * build reads the record into FAtt; title, preview and fields then work from that copy, and
 * rebuilds do not read it again. A field change goes into FAtt first and from there to the store
 * through SaveAttachment. Deletion works by id after a confirmation and finally pops the page off
 * the shell.
 */
#include "pages/photos/PhotosAttachmentView.h"

#include "catalog/App.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Attachments.h"
#include "logic/PhotoSave.h"
#include "ui/CatalogChoices.h"
#include "ui/Photos.h"
#include "ui/PhotosAvatar.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

namespace kx {

namespace {

struct TViewLook {
    static constexpr double PreviewRadius = 10;
    static constexpr double PreviewPhone = 360;
    static constexpr double PreviewDesktop = 520;
    static constexpr double PreviewNoPicture = 200;
    static constexpr int MaxEdge = 2400;
    static constexpr double DeleteRow = 44;
    static constexpr double PreviewPadding = 12;
    static constexpr double FieldColumn = 240;
    static constexpr double FieldGap = 14;
    static constexpr double InfoTop = 2;
};

} // namespace

// ---- page ----

TKXAttachmentViewPage::TKXAttachmentViewPage(QWidget* parent) : TKXPage(parent) {}

QString TKXAttachmentViewPage::Title() const {
    return FAtt ? TKXAttachments::DisplayName(&*FAtt) : Tr("Dokument");
}

// Both a missing document type and a type id without a catalog name fall back to the general word,
// so the subtitle is not blank.
QString TKXAttachmentViewPage::Subtitle() const {
    if (!FAtt || FAtt->DocTypeId.isEmpty())
        return Tr("Dokument");
    const QString name = TKXApp::Current().Catalog().ItemName(FAtt->DocTypeId, IsEnglish());
    return name.isEmpty() ? Tr("Dokument") : name;
}

void TKXAttachmentViewPage::BuildContent() {
    // FLoaded is kept apart from FAtt because an unknown id leaves FAtt empty; testing FAtt alone
    // would query the store again on each build.
    if (!FLoaded) {
        FAtt = TKXApp::Current().Repo().LoadAttachment(FParam);
        FLoaded = true;
    }
    ClearHeaderActions();
    // Reset before the early return below, so that Preview() gives nullptr for a missing or
    // deleted attachment instead of a view from an earlier build.
    FPreview = nullptr;
    if (!FAtt || FAtt->Deleted) {
        TKXKit::Empty(FBody, QStringLiteral("file"), Tr("Dokument nicht gefunden"),
                      Tr("Der Anhang wurde gelöscht."), QString(), nullptr);
        return;
    }
    if (CanOpenExternally())
        AddHeaderAction(
            QStringLiteral("file"), Tr("Datei öffnen"), [this](QObject*) { OpenClick(); },
            TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); }, TKXTheme::OutlineButton);
    BuildPreview(TKXAttachments::KindOf(*FAtt) == akImage);
    BuildDetails();
    // On a phone the content ends with a second delete button; it runs the same DeleteClick as the
    // header action.
    if (IsMobile()) {
        TKXControl* row = TKXKit::Row(FBody, TViewLook::DeleteRow);
        TKXButton* remove = TKXKit::Button(
            row, Tr("Löschen"), TKXTheme::OutlineButton, [this](QObject*) { DeleteClick(); },
            QStringLiteral("trash"));
        remove->SetAlign(alClient);
        remove->CaptionLabel()->SetColor(TKXTheme::ErrorText);
    }
}

void TKXAttachmentViewPage::BuildPreview(bool image) {
    TKXCard* card = TKXKit::Card(FBody, TViewLook::PreviewPadding, 0);
    FPreview = new TKXPhotoView(card);
    FPreview->Fit = pfContain;
    FPreview->Radius = TViewLook::PreviewRadius;
    FPreview->Back = TKXTheme::WindowBackground;
    FPreview->MaxEdge = TViewLook::MaxEdge;
    // Other files keep the view as a lower area without an attachment set, and a note below it
    // says why there is no picture. The hint about opening the file appears only where the header
    // also offers that action.
    if (!image) {
        FPreview->SetHeight(TViewLook::PreviewNoPicture);
        QString note = Tr("%1-Datei – keine Vorschau in der App.").arg(TKXAttachments::ExtLabel(*FAtt));
        if (CanOpenExternally())
            note += QStringLiteral(" ") + Tr("Mit „Datei öffnen“ in der passenden App ansehen.");
        TKXKit::Text(card, note, TKXTheme::Hint)->SetHAlign(taCenter);
        return;
    }
    FPreview->SetHeight(IsMobile() ? TViewLook::PreviewPhone : TViewLook::PreviewDesktop);
    // The pointer leads into FAtt, which is assigned only by the first load, so later builds do
    // not move or replace the attachment behind it.
    FPreview->SetAttachment(&*FAtt);
}

void TKXAttachmentViewPage::BuildDetails() {
    TKXCard* card = TKXKit::Card(FBody, TKXTheme::CardPaddingLarge, TKXTheme::StackGap);
    TKXKit::Text(card, Tr("Angaben"), TKXTheme::CardTitle);
    TKXGrid* grid = TKXKit::Grid(card, TViewLook::FieldColumn, TKXMaxColumns(2), TViewLook::FieldGap);
    TKXTextField* name = TKXKit::TextField(grid, Tr("Bezeichnung"), FAtt->Title);
    // Only the copy gets the trimmed text; the field itself is not written back, so a space typed
    // between two words does not vanish under the cursor.
    OnChange(name, this, [this](QObject* sender) {
        FAtt->Title = static_cast<TKXTextField*>(sender)->Text().trimmed();
        SaveAttachment();
    });
    TKXChoiceField* type = TKXKit::ChoiceField(grid, Tr("Dokumentart"));
    // The choices are loaded before the stored key is set, so the key meets a filled list.
    LoadCatalogChoices(*type, QStringLiteral("doc_type"), QString(), QString(), true);
    type->SetKey(FAtt->DocTypeId);
    OnChange(type, this, [this](QObject* sender) {
        FAtt->DocTypeId = static_cast<TKXChoiceField*>(sender)->Key();
        SaveAttachment();
    });
    QString info = TKXAttachments::ExtLabel(*FAtt) + QStringLiteral(" · ") + FileSizeText(FAtt->Size);
    // An attachment without a known date shows only its extension and size.
    if (const TDate added = AttachmentDate(*FAtt); added > KNoDate)
        info += QStringLiteral(" · ") + Tr("hinzugefügt am %1").arg(FormatDateOrDash(added));
    TKXKit::Text(card, info, TKXTheme::Caption)->SetMargins(TKXMargins(0, TViewLook::InfoTop, 0, 0));
}

void TKXAttachmentViewPage::SaveAttachment() {
    if (!FAtt || FAtt->Deleted)
        return;
    FailAs("Speichern fehlgeschlagen: %1",
           [&] { SaveAttachmentDetails(TKXApp::Current(), SharedAttachments(), *FAtt); });
}

void TKXAttachmentViewPage::OpenClick() {
    // The shell is tested last: the file is opened even without one, and only the failure toast
    // needs it.
    if (FAtt && !OpenAttachmentExternally(*FAtt) && FShell)
        FShell->Toast(Tr("Datei konnte nicht geöffnet werden"), true);
}

void TKXAttachmentViewPage::DeleteClick() {
    if (!FAtt || !FShell)
        return;
    // The confirmation runs later, so it captures copies of the id and the shell and does not
    // touch the page's members.
    const QString id = FAtt->Id;
    IKXShell* shell = FShell;
    shell->Confirm(Tr("Diesen Anhang löschen?"), [shell, id] {
        FailAs("Löschen fehlgeschlagen: %1", [&] {
            // The thumbnails are dropped only after the deletion has gone through; if it throws,
            // they stay.
            DeleteAttachment(TKXApp::Current(), SharedAttachments(), id);
            ForgetThumbs(id);
        });
        // The confirmation closes first; then the page goes (the page below reads the data again).
        QueueToMain(nullptr, [shell] {
            shell->Pop();
            shell->Toast(Tr("Gelöscht"), false);
        });
    });
}

} // namespace kx
