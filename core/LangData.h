#pragma once
// The text pairs of core's units: each unit registers its own, RegisterCoreTexts calls them all.

namespace kx {

void RegisterFormatTexts();
void RegisterIdentTexts();
void RegisterCsvTexts();
void RegisterStoreTexts();
void RegisterMigrateTexts();
void RegisterModelTexts();

} // namespace kx
