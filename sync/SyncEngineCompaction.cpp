// Compaction of the receipts' version objects: those no row and no mark of this device names any more
// leave the store once they are old enough.
#include "sync/SyncEngine.h"

#include "core/Clock.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncReceiptStep.h"

#include <QDateTime>
#include <algorithm>
#include <set>

namespace kx {

// The version objects no row and no mark here names (older versions, those of deleted receipts, those
// a failed or cancelled run left) go once they are as old as packages must be before they go: a row
// that names one may still be on its way.
void TKXSyncEngine::CompactReceipts(const std::vector<TKXSyncObject>& listed) {
    if (listed.empty())
        return;
    TKXSyncLedger ledger(FDb);
    std::set<QString> named;
    QStringList unread; // the objects of a row whose version this program cannot read all stay
    for (const TKXSyncAttachmentRow& row : ledger.LiveAttachments()) {
        TKXReceiptVersion version;
        if (TKXReceiptVersion::Parse(row.Version, version))
            named.insert(ReceiptObjectName(row.Id, version));
        else
            unread << QStringLiteral("att/") + row.Id.toLower() + QLatin1Char('.');
    }
    for (const auto& [id, mark] : ledger.ReceiptMarks()) {
        TKXReceiptVersion version;
        if (TKXReceiptVersion::Parse(mark.Version, version))
            named.insert(ReceiptObjectName(id, version));
    }
    const QDateTime cutoff = TKXClock::NowUtc().addDays(-CompactMinAgeDays);
    for (const TKXSyncObject& object : listed) {
        if (named.count(object.Name) > 0 || !object.Name.endsWith(QLatin1String(".kxb")) ||
            std::any_of(unread.begin(), unread.end(),
                        [&](const QString& prefix) { return object.Name.startsWith(prefix); }))
            continue;
        if (CompactMinAgeDays >= 1 && (!object.Modified.isValid() || object.Modified > cutoff))
            continue;
        CheckCancel();
        FStore->Delete(object.Name);
    }
}

} // namespace kx
