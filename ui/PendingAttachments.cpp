/*
 * Collects picked attachments until their record is saved. Commit then hands the list to
 * AttachPendingAttachments together with the owner, while Discard drops what is still listed. The
 * destructor runs Discard too, so an entry left in the list at that point loses its files.
 */
#include "ui/PendingAttachments.h"

#include "catalog/App.h"
#include "logic/PhotoSave.h"
#include "ui/Photos.h"
#include "ui/kit/Guarded.h"

#include <algorithm>

namespace kx {

TKXPendingAttachments::TKXPendingAttachments(QObject* owner) : QObject(owner) {
    TrackLiveObject(this, true);
}

TKXPendingAttachments::~TKXPendingAttachments() {
    TrackLiveObject(this, false);
    // An exception that left a destructor would end the program, so a failed discard is only
    // logged.
    try {
        Discard();
    } catch (const std::exception& error) {
        qCWarning(lcKxUi) << "pending attachments not discarded:" << error.what();
    }
}

void TKXPendingAttachments::Commit(TKXOwnerType ownerType, const QString& ownerId) {
    if (FList.empty())
        return;
    AttachPendingAttachments(TKXApp::Current(), SharedAttachments(), FList, ownerType, ownerId);
}

void TKXPendingAttachments::Discard() {
    // Runs while FList still holds the ids, because DiscardPending gets a pointer to the list.
    for (const TKXAttachment& attachment : FList)
        ThumbCache().Invalidate(attachment.Id);
    if (!FList.empty())
        SharedAttachments().DiscardPending(&FList);
    FList.clear();
}

TKXAttachment* TKXPendingAttachments::Find(const QString& id) {
    for (TKXAttachment& attachment : FList) {
        if (attachment.Id == id)
            return &attachment;
    }
    return nullptr;
}

bool TKXPendingAttachments::Remove(const QString& id) {
    const auto it =
        std::find_if(FList.begin(), FList.end(), [&](const TKXAttachment& a) { return a.Id == id; });
    if (it == FList.end())
        return false;
    // Comes before the erase: if it raises, the entry stays listed.
    SharedAttachments().DiscardPending(*it);
    FList.erase(it);
    return true;
}

} // namespace kx
