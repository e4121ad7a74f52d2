#pragma once
// The text pairs of ui's units: each unit registers its own, RegisterUiTexts calls them all.

namespace kx {

// Registers the pairs of the levels ui builds on and of every unit of ui. Main thread, at start;
// again is harmless.
void RegisterUiTexts();

void RegisterMainTexts();
void RegisterMainMenuTexts();
void RegisterMainKeyTexts();
void RegisterManualTexts();
void RegisterPlaceholderTexts();
void RegisterSplashTexts();
void RegisterFilePickTexts();
void RegisterChromeTexts();

} // namespace kx
