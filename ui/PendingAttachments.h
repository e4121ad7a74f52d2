#pragma once
// The list of attachments picked for a record that is not saved yet: their files stored, their rows
// saved with the owner or their files dropped with the page.

#include "core/Model.h"

#include <QObject>
#include <QString>
#include <vector>

namespace kx {

// Attachments whose files are stored but whose rows wait for their owner to be saved. Owned by the
// editor page (its QObject parent). Commit saves the rows after the page saved the owner; freeing
// the list without a commit deletes the files and thumbnails, so leaving a page unsaved leaves nothing
// behind. Main thread only.
class TKXPendingAttachments : public QObject {
    Q_OBJECT
public:
    explicit TKXPendingAttachments(QObject* owner);
    ~TKXPendingAttachments() override;

    // Gives every listed attachment the owner and saves the rows in one use case that announces the
    // owner's change, then empties the list. Nothing for an empty list; raises EKXAttachment "Anhang
    // ohne Besitzer" for an empty owner id, and then the list keeps its attachments.
    void Commit(TKXOwnerType ownerType, const QString& ownerId);
    // Forgets the cached thumbnails and deletes the files of every listed attachment; empties the list.
    void Discard();
    int Count() const { return int(FList.size()); }
    // The list itself; the add paths append to it.
    std::vector<TKXAttachment>& List() { return FList; }
    // The listed attachment with that id; nullptr when there is none.
    TKXAttachment* Find(const QString& id);
    // Deletes one listed attachment's file and thumbnails and drops it from the list; false when absent.
    bool Remove(const QString& id);

private:
    std::vector<TKXAttachment> FList;
};

} // namespace kx
