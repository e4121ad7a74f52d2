#pragma once
// The settings writes a user causes that other screens follow: the values stored, then chSettings
// announced.

#include <QString>
#include <utility>
#include <vector>

namespace kx {

class TKXApp;

// Stores each key's value in order (TKXApp::SetSetting), then announces chSettings once. Store errors
// pass on, and then nothing is announced. Main thread.
void SaveSettings(TKXApp& app, const std::vector<std::pair<QString, QString>>& values);

} // namespace kx
