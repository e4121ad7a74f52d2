/*
 * Stores a batch of settings one by one, with a single announcement after the last.
 */
#include "logic/SettingsSave.h"

#include "catalog/App.h"

namespace kx {

void SaveSettings(TKXApp& app, const std::vector<std::pair<QString, QString>>& values) {
    for (const auto& [key, value] : values)
        app.SetSetting(key, value);
    app.Changed(chSettings);
}

} // namespace kx
