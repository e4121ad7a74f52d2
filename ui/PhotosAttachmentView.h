#pragma once
// One stored attachment of any owner: a large preview of a picture (a note for other files), its name
// and document type saved as they change, and actions to open it elsewhere or delete it.

#include "core/Model.h"
#include "ui/Control.h"
#include "ui/Page.h"

#include <QImage>
#include <optional>

namespace kx {

// A picture fitted into the control (never enlarged) on a rounded background; empty without one.
// Takes no hits. A child of its parent; main thread only.
class TKXPreviewBox : public TKXControl {
    Q_OBJECT
public:
    explicit TKXPreviewBox(QWidget* parent);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FPicture;
};

// The attachment view page (route "attachment_view", parameter: the attachment id). It reads the
// attachment once and keeps the user's input: announcements of other changes do not rebuild it.
class TKXAttachmentViewPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXAttachmentViewPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    QString Subtitle() const override;
    void DataChanged() override {}

    // Writes the page's copy of the attachment; a failure is shown as an error toast.
    void SaveAttachment();
    void OpenClick();
    void DeleteClick();

    // The page's copy; none for an unknown id.
    const std::optional<TKXAttachment>& Attachment() const { return FAtt; }
    // The preview of the last build; nullptr when the attachment is missing.
    TKXPreviewBox* Preview() const { return FPreview; }

private:
    void BuildPreview(bool image);
    void BuildDetails();

    std::optional<TKXAttachment> FAtt;
    bool FLoaded = false;
    TKXPreviewBox* FPreview = nullptr;
};

} // namespace kx
