#pragma once
// The text pairs of sync's units: each unit registers its own, RegisterSyncTexts calls them all.

namespace kx {

// Registers the pairs of the levels below and of every unit of sync. Main thread, at start; again is
// harmless.
void RegisterSyncTexts();

void RegisterQrCodeTexts();
void RegisterVeltericTexts();
void RegisterSyncStoreTexts();
void RegisterSyncCodeTexts();
void RegisterSyncLinkTexts();
void RegisterSyncCryptoTexts();
void RegisterSyncRowCodecTexts();
void RegisterSyncEngineTexts();
void RegisterCloudHttpTexts();
void RegisterOAuthTexts();
void RegisterCloudConfigTexts();
void RegisterCloudRegisterTexts();
void RegisterOAuthSignInTexts();
void RegisterGDriveTexts();
void RegisterOneDriveTexts();
void RegisterSyncViewTexts();

} // namespace kx
