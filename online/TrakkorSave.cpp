#include "online/TrakkorSave.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Store.h"
#include "online/TrakkorRun.h"

namespace kx {

int SaveDeviceOptions(TKXApp& app, const QString& deviceId, const TTrakkorOptions& options) {
    int removed = 0;
    RunInTransaction(app.Store(), [&] {
        removed = SaveTrakkorOptions(app.Store(), deviceId, options, TKXClock::Today());
    });
    // Options alone are the GPS page's own settings; only removed entries concern the other pages.
    if (removed > 0)
        app.Changed(chEntries);
    return removed;
}

int RemoveImportedEntries(TKXApp& app, const QString& deviceId) {
    int removed = 0;
    RunInTransaction(app.Store(), [&] { removed = RemoveTrakkorEntries(app.Store(), deviceId); });
    app.Changed(chEntries);
    return removed;
}

} // namespace kx
