#pragma once
// Adding attachments: the user's "add" gesture of the photo widgets turned into stored files (pictures
// re-encoded as JPEG of at most 2000 px, other files copied unchanged), and pictures taken from a
// capture source handed on without storing them.

#include "core/Model.h"
#include "logic/Attachments.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kx {

class IKXShell;
class TKXPendingAttachments;

// Told how many attachments an add gesture stored.
using TKXAddDone = std::function<void(int count)>;

// The open-file dialog: the chosen files (existing ones, several allowed), empty when cancelled.
using TKXFileDialog =
    std::function<QStringList(QWidget* parent, const QString& title, const QString& filter)>;
// Replaces the dialog (empty restores the platform's) and answers the previous one. Tests install a
// fake, so no dialog ever opens in them.
TKXFileDialog SetFileDialog(TKXFileDialog dialog);
// Installs a dialog for its lifetime (tests).
class TKXFileDialogOverride {
public:
    explicit TKXFileDialogOverride(TKXFileDialog dialog) : FPrevious(SetFileDialog(std::move(dialog))) {}
    ~TKXFileDialogOverride() { SetFileDialog(std::move(FPrevious)); }
    TKXFileDialogOverride(const TKXFileDialogOverride&) = delete;
    TKXFileDialogOverride& operator=(const TKXFileDialogOverride&) = delete;

private:
    TKXFileDialog FPrevious;
};

// A capture source (camera or photo library) where the platform has one: it delivers one picture to
// finished or calls cancelled. Without one (the desktop) every capture counts as cancelled.
using TKXCaptureSource = std::function<void(
    bool camera, int maxEdge, std::function<void(const QImage&)> finished, std::function<void()> cancelled)>;
TKXCaptureSource SetCaptureSource(TKXCaptureSource source);

// The one entry point of the add gestures. Without a camera (CameraSupported) the file dialog;
// otherwise source -1 lets the user choose camera or library, 1 is the camera, 0 the library.
// pending nullptr: the owner is saved and every attachment is recorded at once; else the files are
// stored and the unsaved records appended to the list. onDone (may be empty) is told the count when
// at least one attachment was added. Failures are shown as error toasts of the shell.
void AddAttachmentsInteractive(IKXShell* shell, TKXOwnerType ownerType, const QString& ownerId,
                               const QString& docType, bool photosOnly, TKXPendingAttachments* pending,
                               TKXAddDone onDone, int source);
// The file-dialog path. In photos-only mode a chosen file that is no picture is skipped; a file that
// fails is skipped too; the last such file is named in one error toast.
void AddFromFiles(IKXShell* shell, TKXOwnerType ownerType, const QString& ownerId, const QString& docType,
                  bool photosOnly, TKXPendingAttachments* pending, TKXAddDone onDone);

// Stores one chosen file, titled by its name without folder and extension: a readable picture as
// JPEG (85) of at most 2000 px, upright, transparency on white; anything else (PDF, a picture that
// cannot be decoded) copied byte for byte. save: the attachment is added to its saved owner through
// the use case, which announces the change; else the record is returned unsaved for a pending list.
// Raises EKXAttachment and store errors.
TKXAttachment ImportPickedFile(const QString& fileName, TKXOwnerType ownerType, const QString& ownerId,
                               const QString& docType, bool save);
// Stores a picture as JPEG (85) and seeds both thumbnail sizes from it.
TKXAttachment ImportPhotoBitmap(const QImage& image, TKXOwnerType ownerType, const QString& ownerId,
                                const QString& docType, const QString& title, bool save);
// A captured picture: reduced to 2000 px on the longer side (no tolerance, no flattening), then
// ImportPhotoBitmap. Raises EKXAttachment "Kein Bild erhalten" for none.
TKXAttachment ImportCapturedBitmap(const QImage& image, TKXOwnerType ownerType, const QString& ownerId,
                                   const QString& docType, const QString& title, bool save);

// Runs the procedure once the platform allows the camera; on the desktop at once.
void WithCameraAccess(IKXShell* shell, bool camera, const std::function<void()>& work);

// The shared photo taker: one capture run stores its picture for the owner of the last RunTaker.
// Main thread only.
class TKXPhotoTaker {
public:
    IKXShell* Shell = nullptr;
    TKXOwnerType OwnerType = otVehicle;
    QString OwnerId;
    QString DocType;
    TKXPendingAttachments* Pending = nullptr;
    TKXAddDone OnDone;

    void Run(bool camera);
    // Stores the picture: recorded at once without a pending list, appended to a live one, and
    // discarded (file and thumbnails) when the list's page has gone meanwhile. Errors become toasts.
    void DidFinish(const QImage& image);
    void DidCancel() {}
};
TKXPhotoTaker& PhotoTaker();
void RunTaker(IKXShell* shell, TKXOwnerType ownerType, const QString& ownerId, const QString& docType,
              TKXPendingAttachments* pending, TKXAddDone onDone, bool camera);

// Hands one picture to a receiver without storing it (the QR scan of the sync set-up). maxEdge 0 or
// less means 2000. The receiver is called at most once per call and copies what it keeps; its failure
// is shown as an error toast.
void GrabPicture(IKXShell* shell, bool camera, int maxEdge, std::function<void(const QImage&)> onBitmap);

} // namespace kx
