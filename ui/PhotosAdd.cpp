/*
 * Turns an add gesture into stored attachments by two routes: files chosen in a dialog, or a
 * picture delivered by a capture source. AddAttachmentsInteractive picks the route; dialog files
 * pass through ImportPickedFile, captures through the shared photo taker and ImportCapturedBitmap,
 * and decoded pictures of both meet in ImportPhotoBitmap, which encodes and stores them. The
 * pending list decides how: without one the record is saved at once, with one AppendPending adds
 * it after asking whether the list still lives. GrabPicture uses the same capture source but
 * stores nothing. Dialog and source are process-wide functions that can be replaced.
 */
#include "ui/PhotosAdd.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/PhotoSave.h"
#include "ui/Page.h"
#include "ui/PendingAttachments.h"
#include "ui/Photos.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

QStringList PlatformFileDialog(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

// Made on first use and starting with the platform's dialog; SetFileDialog replaces it through the
// returned reference.
TKXFileDialog& FileDialog() {
    static TKXFileDialog dialog = PlatformFileDialog;
    return dialog;
}

// Starts empty, which is a valid state: Run then treats the capture as cancelled, and GrabPicture
// returns without calling its receiver.
TKXCaptureSource& CaptureSource() {
    static TKXCaptureSource source;
    return source;
}

// Qt's filter form of the two entries: the pictures (or pictures and PDF) and all files.
QString DialogFilter(bool photosOnly) {
    static const QString pictures = QStringLiteral("*.jpg *.jpeg *.png *.bmp *.gif *.heic *.webp");
    const QString first =
        photosOnly ? Tr("Bilder") + QStringLiteral(" (JPG, PNG) (") + pictures + QLatin1Char(')')
                   : Tr("Bilder und PDF") + QStringLiteral(" (") + pictures + QStringLiteral(" *.pdf)");
    // The second entry admits every file even in photos-only mode, so AddFromFiles has to test
    // each chosen file again.
    return first + QStringLiteral(";;") + Tr("Alle Dateien") + QStringLiteral(" (*)");
}

// Hands a new record to its pending list, or discards its files when the list's page has gone.
bool AppendPending(TKXPendingAttachments* pending, TKXAttachment&& attachment) {
    // The list belongs to a page that may have closed since the gesture began, so the registry is
    // asked before the pointer is dereferenced.
    if (IsLiveObject(pending)) {
        pending->List().push_back(std::move(attachment));
        return true;
    }
    // The import has already written the file and, for a decoded picture, its thumbnails, and no
    // record will refer to them. The attachment is not moved from on this path, so its id is still
    // usable.
    ForgetThumbs(attachment.Id);
    SharedAttachments().DiscardPending(attachment);
    return false;
}

// The text is the untranslated message with %1 for the detail; the lookup happens here, so callers
// pass the German literal. Without a shell nothing is shown.
void ShowError(IKXShell* shell, const char* text, const QString& detail) {
    if (shell)
        shell->Toast(Tr(text).arg(detail), true);
}

} // namespace

TKXFileDialog SetFileDialog(TKXFileDialog dialog) {
    // Moving out leaves the static function in an unspecified state, so the next line has to
    // assign it whether or not a new dialog was given.
    TKXFileDialog previous = std::move(FileDialog());
    FileDialog() = dialog ? std::move(dialog) : TKXFileDialog(PlatformFileDialog);
    return previous;
}

TKXCaptureSource SetCaptureSource(TKXCaptureSource source) {
    TKXCaptureSource previous = std::move(CaptureSource());
    CaptureSource() = std::move(source);
    return previous;
}

void AddAttachmentsInteractive(IKXShell* shell, TKXOwnerType ownerType, const QString& ownerId,
                               const QString& docType, bool photosOnly, TKXPendingAttachments* pending,
                               TKXAddDone onDone, int source) {
    // On this path the source number is ignored. It is also the only path that uses photosOnly,
    // since a capture delivers a picture in any case.
    if (!CameraSupported()) {
        AddFromFiles(shell, ownerType, ownerId, docType, photosOnly, pending, std::move(onDone));
        return;
    }
    if (source >= 0) {
        RunTaker(shell, ownerType, ownerId, docType, pending, std::move(onDone), source == 1);
        return;
    }
    if (!shell)
        return;
    const std::vector<TKXChoiceItem> items{
        {QStringLiteral("camera"), Tr("Foto aufnehmen"), 0, QStringLiteral("camera")},
        {QStringLiteral("library"), Tr("Aus Fotos wählen"), 0, QStringLiteral("file")},
    };
    // Everything is captured by value because the picker may answer after this call has returned.
    // A key other than the two starts nothing.
    shell->ShowPicker(Tr("Hinzufügen"), items, QString(), [=](const QString& key) {
        if (key == QLatin1String("camera") || key == QLatin1String("library"))
            RunTaker(shell, ownerType, ownerId, docType, pending, onDone, key == QLatin1String("camera"));
    });
}

void AddFromFiles(IKXShell* shell, TKXOwnerType ownerType, const QString& ownerId, const QString& docType,
                  bool photosOnly, TKXPendingAttachments* pending, TKXAddDone onDone) {
    const QStringList files =
        FileDialog()(shell ? shell->Form() : nullptr, Tr("Datei hinzufügen"), DialogFilter(photosOnly));
    int count = 0;
    QString failure;
    QStringList staysHome;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (photosOnly && !TKXAttachments::IsImageFile(file)) {
            failure = name;
            continue;
        }
        // Each file has its own try, so a failing one leaves those before it stored and the loop
        // goes on with the next.
        try {
            TKXAttachment attachment =
                ImportPickedFile(file, ownerType, ownerId, docType, pending == nullptr);
            // Asked before AppendPending moves the attachment away; afterwards its fields could no
            // longer be relied on.
            const bool large = SyncLeavesAttachmentHome(TKXApp::Current(), attachment);
            if (pending && !AppendPending(pending, std::move(attachment)))
                continue;
            ++count;
            if (large)
                staysHome << name;
        } catch (const std::exception& error) {
            failure = name + QStringLiteral(": ") + UserMessageOf(error);
        }
    }
    if (!failure.isEmpty())
        ShowError(shell, "Datei konnte nicht übernommen werden: %1", failure);
    if (!staysHome.isEmpty() && shell)
        shell->Toast(
            Tr("%1: größer als 24 MB, wird nicht synchronisiert").arg(staysHome.join(QStringLiteral(", "))),
            false);
    // With three files chosen and one failing, onDone gets 2 after the error toast. Files
    // discarded because the list had gone are not counted, so onDone stays silent when none was
    // kept.
    if (count > 0 && onDone)
        onDone(count);
}

TKXAttachment ImportPickedFile(const QString& fileName, TKXOwnerType ownerType, const QString& ownerId,
                               const QString& docType, bool save) {
    const QString title = QFileInfo(fileName).completeBaseName();
    QImage picture;
    if (TKXAttachments::IsImageFile(fileName)) {
        try {
            picture = LoadBitmapScaled(fileName, KPhotoMaxEdge);
        } catch (const std::exception&) {
            picture = QImage(); // not decodable here (HEIC, a damaged file): stored as it is
        }
    }
    // A null picture covers both cases that are stored unchanged: a file that is no image, and an
    // image whose decoding failed above.
    if (picture.isNull())
        return save ? AddAttachmentFile(TKXApp::Current(), SharedAttachments(), fileName,
                                        {ownerType, ownerId, docType, title})
                    : SharedAttachments().ImportFile(fileName, ownerType, ownerId, docType, title, imPending);
    // JPEG has no alpha channel, so a source of another format is flattened before encoding; a
    // .jpg source has no transparency to lose.
    if (TKXAttachments::NormalizeExt(QLatin1Char('.') + QFileInfo(fileName).suffix()) !=
        QLatin1String(".jpg"))
        FlattenOnWhite(picture);
    return ImportPhotoBitmap(picture, ownerType, ownerId, docType, title, save);
}

TKXAttachment ImportPhotoBitmap(const QImage& image, TKXOwnerType ownerType, const QString& ownerId,
                                const QString& docType, const QString& title, bool save) {
    // Opened for both directions: the encoder writes into it, and ImportStream takes it as its
    // source.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    SaveBitmapJpeg(image, buffer, KPhotoJpegQuality);
    const QString jpeg = QStringLiteral(".jpg");
    TKXAttachment attachment =
        save ? AddAttachmentBytes(TKXApp::Current(), SharedAttachments(), buffer.data(), jpeg,
                                  {ownerType, ownerId, docType, title})
             : SharedAttachments().ImportStream(&buffer, jpeg, ownerType, ownerId, docType, title, imPending);
    // The attachment is already stored here, so a failed thumbnail must not turn a successful
    // import into an error. Seeding from the bitmap in hand saves decoding the stored file again.
    try {
        ThumbCache().StoreFrom(image, attachment.Id);
    } catch (const std::exception&) {
        // The tiles make their thumbnails from the stored file instead.
    }
    return attachment;
}

TKXAttachment ImportCapturedBitmap(const QImage& image, TKXOwnerType ownerType, const QString& ownerId,
                                   const QString& docType, const QString& title, bool save) {
    if (image.isNull())
        throw EKXAttachment(QStringLiteral("Kein Bild erhalten"));
    const int longer = std::max(image.width(), image.height());
    if (longer <= KPhotoMaxEdge)
        return ImportPhotoBitmap(image, ownerType, ownerId, docType, title, save);
    // A 4000 x 3000 picture gives s = 0.5 and becomes 2000 x 1500. The floor of 1 matters for
    // extreme strips: 10000 x 2 gives s = 0.2, and the height of 0.4 would round to 0.
    const double s = double(KPhotoMaxEdge) / longer;
    const QImage reduced = DownscaleByHalves(image, std::max(1, int(std::lround(image.width() * s))),
                                             std::max(1, int(std::lround(image.height() * s))));
    return ImportPhotoBitmap(reduced, ownerType, ownerId, docType, title, save);
}

void WithCameraAccess(IKXShell*, bool, const std::function<void()>& work) {
    if (work)
        work();
}

// ---- photo taker ----

TKXPhotoTaker& PhotoTaker() {
    static TKXPhotoTaker taker;
    return taker;
}

void TKXPhotoTaker::Run(bool camera) {
    const TKXCaptureSource& source = CaptureSource();
    if (!source) {
        DidCancel();
        return;
    }
    // The callbacks may come after Run has returned; capturing this holds because the shared taker
    // is a static object.
    source(
        camera, KPhotoMaxEdge, [this](const QImage& image) { DidFinish(image); }, [this] { DidCancel(); });
}

void TKXPhotoTaker::DidFinish(const QImage& image) {
    try {
        // A capture has no file name to take a title from, so the title is built from the document
        // type and today's date.
        const QString title = (DocType == QLatin1String("doc.photo") ? Tr("Foto") : Tr("Beleg")) +
                              QLatin1Char(' ') + FormatDateOrDash(TKXClock::Today());
        TKXAttachment attachment =
            ImportCapturedBitmap(image, OwnerType, OwnerId, DocType, title, Pending == nullptr);
        // When the list has gone, the picture is discarded and OnDone is not called.
        if (Pending && !AppendPending(Pending, std::move(attachment)))
            return;
        if (OnDone)
            OnDone(1);
    } catch (const std::exception& error) {
        ShowError(Shell, "Foto konnte nicht übernommen werden: %1", UserMessageOf(error));
    }
}

void RunTaker(IKXShell* shell, TKXOwnerType ownerType, const QString& ownerId, const QString& docType,
              TKXPendingAttachments* pending, TKXAddDone onDone, bool camera) {
    // One taker serves all captures, so every field is set again before the run; a field left out
    // would carry over the previous owner's value.
    TKXPhotoTaker& taker = PhotoTaker();
    taker.Shell = shell;
    taker.OwnerType = ownerType;
    taker.OwnerId = ownerId;
    taker.DocType = docType;
    taker.Pending = pending;
    taker.OnDone = std::move(onDone);
    WithCameraAccess(shell, camera, [&taker, camera] { taker.Run(camera); });
}

// ---- picture grabber ----

void GrabPicture(IKXShell* shell, bool camera, int maxEdge, std::function<void(const QImage&)> onBitmap) {
    const int edge = maxEdge > 0 ? maxEdge : KPhotoMaxEdge;
    // The receiver travels with this one run, so a picture is delivered at most once per call.
    auto receiver = std::make_shared<std::function<void(const QImage&)>>(std::move(onBitmap));
    // Both callbacks hold the same shared receiver, so emptying it in one is seen by the other:
    // after a cancel, a late picture reaches nobody.
    WithCameraAccess(shell, camera, [=] {
        const TKXCaptureSource& source = CaptureSource();
        if (!source)
            return;
        source(
            camera, edge,
            [=](const QImage& image) {
                // The receiver is taken out and emptied before it is called, so a second picture
                // finds none, even if it arrives while the first is being delivered. A null image
                // uses the receiver up as well.
                const auto deliver = std::move(*receiver);
                *receiver = nullptr;
                if (!deliver || image.isNull())
                    return;
                try {
                    deliver(image);
                } catch (const std::exception& error) {
                    ShowError(shell, "Foto konnte nicht übernommen werden: %1", UserMessageOf(error));
                }
            },
            [=] { *receiver = nullptr; });
    });
}

} // namespace kx
