#pragma once
// The text pairs of logic's units: each unit registers its own, RegisterLogicTexts calls them all.

namespace kx {

// Registers the pairs of the levels below and of every unit of logic. Main thread, at start; again
// is harmless.
void RegisterLogicTexts();

void RegisterConsumptionTexts();
void RegisterAttachmentTexts();
void RegisterNotifyTexts();
void RegisterReadingCheckTexts();

} // namespace kx
