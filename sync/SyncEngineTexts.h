#pragma once
// The texts of the sync engine: status codes, progress and failures (German; the English pairs are
// registered by RegisterSyncEngineTexts). Kept apart from the engine, so registering its texts does not
// link the engine itself.

namespace kx::synctext {

// status codes and their texts
inline constexpr const char* KStOff = "Synchronisation aus";
inline constexpr const char* KStIdle = "Bereit";
inline constexpr const char* KStRunning = "Synchronisiere …";
inline constexpr const char* KStOk = "Synchronisiert";
inline constexpr const char* KStAuth = "Bitte beim Speicheranbieter anmelden";
inline constexpr const char* KStWrongCode = "Der Sync-Code passt nicht zu diesem Speicher";
inline constexpr const char* KStSpaceMissing =
    "Zu diesem Code gibt es keine Daten – Code und Speicherort prüfen";
inline constexpr const char* KStMoved = "Speicherort wurde umgestellt – bitte dort anmelden";
inline constexpr const char* KStQuota = "Speicher voll";
inline constexpr const char* KStCancelled = "Abgebrochen";
inline constexpr const char* KStError = "Synchronisation fehlgeschlagen";

// progress
inline constexpr const char* KPrStart = "Synchronisation startet";
inline constexpr const char* KPrSpace = "Speicher prüfen";
inline constexpr const char* KPrPush = "Änderungen senden";
inline constexpr const char* KPrSnapshotLoad = "Gesamtstand laden";
inline constexpr const char* KPrPull = "Änderungen empfangen";
inline constexpr const char* KPrDevice = "Gerät melden";
inline constexpr const char* KPrSnapshotSave = "Gesamtstand speichern";
inline constexpr const char* KPrAttachments = "Belege und Fotos";

// receipts: what the name of a conflict copy says ("Rechnung (Konfliktkopie).pdf"), and why a run left
// one as it was (the status keeps the German text and shows it in the language of the moment)
inline constexpr const char* KConflictCopy = "Konfliktkopie";
inline constexpr const char* KReceiptDamaged = "beschädigt";
inline constexpr const char* KReceiptNotAFile = "hier keine Datei";
inline constexpr const char* KReceiptNotAFileStored = "im Speicher keine Datei";
inline constexpr const char* KReceiptUnreadable = "nicht lesbar";
inline constexpr const char* KReceiptNotStored = "hier nicht speicherbar";
inline constexpr const char* KReceiptWaiting = "wartet auf die Datei eines anderen Geräts";
// A receipt above the upload limit: listed apart, by its name alone.
inline constexpr const char* KReceiptTooLarge = "zu groß zum Hochladen";
inline constexpr const char* KReceiptNewerVersion = "von einer neueren Programmversion";
inline constexpr const char* KReceiptSavedMeanwhile = "während des Abgleichs immer wieder gespeichert";

// failures
inline constexpr const char* KNoDatabase = "Datenbank ist nicht geöffnet";
inline constexpr const char* KNoSyncTables =
    "Datenbank-Schema ohne Sync-Tabellen (App zuerst starten/migrieren)";
inline constexpr const char* KBadCode = "Der Sync-Code ist nicht korrekt – bitte auf Tippfehler prüfen.";
inline constexpr const char* KNoProvider = "Speicheranbieter %1 ist nicht verfügbar";
inline constexpr const char* KNoFolder = "Kein Sync-Ordner gewählt";
inline constexpr const char* KFolderName = "Ordner";
inline constexpr const char* KBusy = "Synchronisation läuft gerade";
// the history row of an ok run that went on without some failures
inline constexpr const char* KSwallowed = "%1 Fehler übergangen (Einzelheiten im Protokoll)";
inline constexpr const char* KBadPackage =
    "Das Sync-Objekt %1 lässt sich nicht lesen (%2). Wird es im Speicher entfernt oder ersetzt, geht die "
    "Synchronisation weiter.";
// An object of the space the run left out while everything else synced: its name and why.
inline constexpr const char* KDamagedObject =
    "Das Sync-Objekt %1 ist beschädigt und wurde übersprungen (%2). Entferne oder ersetze es im Speicher.";
inline constexpr const char* KNotItsName = "es gehört zu Gerät %1, Nummer %2";
inline constexpr const char* KNoPackageName = "kein gültiger Paketname";
inline constexpr const char* KSeqExhausted = "Die Paketnummern dieses Geräts sind aufgebraucht";

} // namespace kx::synctext
