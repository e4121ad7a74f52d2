#pragma once
// One stored attachment of any owner: a large preview of a picture (a note for other files), its name
// and document type saved as they change, and actions to open it elsewhere or delete it.

#include "core/Model.h"
#include "ui/Page.h"

#include <optional>

namespace kx {

class TKXPhotoView;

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
    TKXPhotoView* Preview() const { return FPreview; }

private:
    void BuildPreview(bool image);
    void BuildDetails();

    std::optional<TKXAttachment> FAtt;
    bool FLoaded = false;
    TKXPhotoView* FPreview = nullptr;
};

} // namespace kx
