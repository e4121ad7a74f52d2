// The sync page's texts and its route.
#include "pages/sync/SyncPage.h"

#include "core/Lang.h"
#include "ui/FilePick.h"
#include "ui/QrScan.h"

namespace kx {

// The list alternates German and English: the German text is what the page passes to Tr, the
// English one its translation. A German text changed on the page must therefore change here too,
// character for character, with its dashes, ellipses and quotes. Neighbouring literals without a
// comma form one string, so a call may split its text elsewhere: SwitchStorageClick breaks its
// explanation after "gleich; ", the entry here does not. Leaving out the comma between two texts
// would join them and shift all pairs after it by one.
void RegisterSyncPageTexts() {
    // The QR scan's texts have their own function, so one call of this one registers both sets. In
    // the list below, a placeholder must stand in both languages: SyncFilled replaces "%s" only
    // after translating, so "last seen %s" without it would lose the time. One entry uses "%1"
    // instead, which SyncFilled does not touch. Some keys never appear inside a Tr call on the
    // page: "Neuer Sync-Code erstellt" and "Synchronisation beendet" reach it as ConfirmStep's
    // doneText. "Folgt demnächst" and "folgt demnächst" are separate entries, the small one being
    // what SyncStorageChoices puts behind a name.
    RegisterQrScanTexts();
    // clang-format off
    RegisterTranslations({
        "Synchronisation", "Sync",
        "Alle Geräte, ein Datenstand – Ende-zu-Ende verschlüsselt", "All devices, one data set – end-to-end encrypted",
        "Synchronisation nicht verfügbar", "Sync not available",
        "Die Datenbank konnte nicht für die Synchronisation vorbereitet werden. Bitte die App neu starten.",
        "The database could not be prepared for sync. Please restart the app.",
        "Sync einrichten", "Set up sync",
        "Wo sollen die verschlüsselten Daten liegen?", "Where should the encrypted data be stored?",
        "Danach bekommst du einen Sync-Code für Handy, Tablet und weitere Rechner. Den Speicherort kannst du später "
        "jederzeit wechseln.",
        "You then get a sync code for your phone, tablet and other computers. You can change the storage location at "
        "any time.",
        "Vorhandenen Code eingeben", "Enter existing code",
        "Folgt demnächst", "Coming soon",
        "Dein eigener Speicher · angemeldet", "Your own storage · signed in",
        "Dein eigener Speicher · Anmeldung im Browser", "Your own storage · sign in via browser",
        "Vom Hersteller betrieben · keine Anmeldung nötig", "Run by the maker · no sign-in needed",
        "Empfohlen", "Recommended",
        "Beispieldaten werden nicht synchronisiert", "Sample data is not synced",
        "Die Beispielfahrzeuge bleiben nur auf diesem Gerät. Deine eigenen Fahrzeuge und Einträge werden übertragen. "
        "Beispieldaten entfernst du in den Einstellungen.",
        "The sample vehicles stay on this device only. Your own vehicles and entries are transferred. You can remove "
        "sample data in Settings.",
        "Ende-zu-Ende verschlüsselt", "End-to-end encrypted",
        "Deine Daten werden auf dem Gerät verschlüsselt, bevor sie es verlassen. Der Speicheranbieter – auch Velteric "
        "– sieht nur unlesbare Daten. Der Schlüssel steckt im Sync-Code.",
        "Your data is encrypted on the device before it leaves it. The storage provider – Velteric included – only "
        "sees unreadable data. The key is part of the sync code.",
        "Mit deinem Rechner synchronisieren", "Sync with your computer",
        "Scanne den QR-Code oder gib den Sync-Code ein, den dir Karvex auf deinem Rechner anzeigt. Danach sind "
        "Fahrzeuge, Einträge und Belege auf allen Geräten gleich.",
        "Scan the QR code or enter the sync code that Karvex shows on your computer. Vehicles, entries and receipts "
        "are then the same on all devices.",
        "Hast du die Synchronisation schon auf einem anderen Rechner eingerichtet? Gib dessen Sync-Code ein – dieser "
        "Rechner bekommt dann denselben Datenstand. Vorhandene Daten werden zusammengeführt.",
        "Already set up sync on another computer? Enter its sync code – this computer then gets the same data. "
        "Existing data is merged.",
        "Sync-Code", "Sync code",
        "Den Code zeigt Karvex für %1 unter Synchronisation an.",
        "Karvex for %1 shows the code under Sync.",
        "QR-Code aus Bilddatei lesen", "Read QR code from image file",
        "QR-Code scannen", "Scan QR code",
        "Aus Fotos wählen", "Choose from photos",
        "oder Code eintippen", "or type in the code",
        "Ändern", "Change",
        "Speicherort: %s", "Storage: %s",
        "Wie auf deinem Rechner. Die Velteric Cloud braucht keine Anmeldung.",
        "Same as on your computer. Velteric Cloud needs no sign-in.",
        "Nach „Verbinden“ meldest du dich bei %s an.", "After \"Connect\" you sign in to %s.",
        "Verbinden", "Connect",
        "Speicherort – derselbe wie auf dem anderen Rechner:", "Storage location – the same as on the other computer:",
        "Zurück", "Back",
        "Speicherort", "Storage location",
        "folgt demnächst", "coming soon",
        "%s folgt demnächst.", "%s is coming soon.",
        "Synchronisation eingerichtet – dein Sync-Code steht oben.", "Sync is set up – your sync code is shown above.",
        "Verbunden – die Daten werden jetzt abgeglichen.", "Connected – your data is being synced now.",
        "Die Synchronisation ist auf diesem Gerät schon eingerichtet.", "Sync is already set up on this device.",
        "Der Link enthält keinen gültigen Sync-Code.", "The link does not contain a valid sync code.",
        "Sync-Code übernommen – tippe auf „Verbinden“.", "Sync code filled in – tap \"Connect\".",
        "Den QR-Code scannst du mit dem Handy. Am Rechner: Synchronisation › Vorhandenen Code eingeben.",
        "Scan the QR code with your phone. On a computer: Sync › Enter existing code.",
        // status, code and QR cards
        "Jetzt synchronisieren", "Sync now",
        "Läuft …", "Running …",
        "Meldung: %s", "Message: %s",
        "Anmelden", "Sign in",
        "Speicherort wechseln", "Change storage location",
        "Zu %s wechseln", "Switch to %s",
        "Code neu eingeben", "Re-enter code",
        "Anderen Speicherort wählen", "Choose another storage location",
        "Synchronisation läuft gerade", "Sync is running",
        "Umgestellt auf %s", "Switched to %s",
        "Code neu eingeben?", "Re-enter code?",
        "Die Verbindung mit dem bisherigen Code wird hier beendet. Deine Daten auf diesem Gerät bleiben.",
        "The connection with the current code ends here. The data on this device stays.",
        "Neu eingeben", "Re-enter",
        "Abbrechen", "Cancel",
        "Dein Sync-Code", "Your sync code",
        "Gib diesen Code in der Karvex-App auf deinem Handy unter Mehr › Synchronisation ein.",
        "Enter this code in the Karvex app on your phone under More › Sync.",
        "Weitere Rechner: Synchronisation › Vorhandenen Code eingeben. Behandle den Code wie ein Passwort – er ist "
        "zugleich der Schlüssel zu deinen Daten.",
        "Other computers: Sync › Enter existing code. Treat the code like a password – it is also the key to your data.",
        "Mit diesem Code verbindest du weitere Handys und Tablets.", "Use this code to connect more phones and tablets.",
        "Kopieren", "Copy",
        "Sync-Code kopiert", "Sync code copied",
        "Mit dem Handy scannen", "Scan with your phone",
        "Handy mit diesem Rechner verbinden", "Connect your phone to this computer",
        "Handy: Karvex › Mehr › Synchronisation › QR-Code scannen – oder einfach mit der Kamera-App.",
        "Phone: Karvex › More › Sync › Scan QR code – or simply use the camera app.",
        "Zeig den QR-Code nur deinen eigenen Geräten – er enthält den Schlüssel zu deinen Daten.",
        "Only show the QR code to your own devices – it contains the key to your data.",
        "QR-Code vergrößern", "Enlarge QR code",
        "Dieses Gerät übernimmt die Änderungen von selbst, sobald sie im Speicher ankommen.",
        "This device applies the changes on its own as soon as they arrive in the storage.",
        // devices, storage, management and history
        "Geräte", "Devices",
        "Aktualisieren", "Refresh",
        "Geräte werden geladen …", "Loading devices …",
        "Die Geräteliste ist gerade nicht erreichbar.", "The device list cannot be reached right now.",
        "Noch keine Geräte gemeldet – nach dem ersten Abgleich erscheinen sie hier.",
        "No devices reported yet – they appear here after the first sync.",
        "dieses Gerät", "this device",
        "zuletzt gesehen %s", "last seen %s",
        "Abmelden", "Sign out",
        "Gerät „%s“ abmelden?", "Sign out device \"%s\"?",
        "Das Gerät synchronisiert nicht mehr, bis dort der Sync-Code wieder eingegeben wird. Seine Daten bleiben auf "
        "dem Gerät.",
        "The device stops syncing until the sync code is entered there again. Its data stays on the device.",
        "Gerät abgemeldet", "Device signed out",
        "Wechseln", "Change",
        "Lokaler Ordner", "Local folder",
        "Dein eigener Speicher (App-Ordner)", "Your own storage (app folder)",
        "Neuer Speicherort", "New storage location",
        "Google Drive, Dropbox und OneDrive folgen demnächst.", "Google Drive, Dropbox and OneDrive are coming soon.",
        "Speicherort auf %s wechseln?", "Switch storage location to %s?",
        "Alle Daten dieses Rechners werden verschlüsselt dorthin übertragen. Der Sync-Code bleibt gleich; deine "
        "anderen Geräte bekommen einen Hinweis und folgen mit einem Tipp.",
        "All data on this computer is transferred there encrypted. The sync code stays the same; your other devices "
        "get a notice and follow with one tap.",
        "Speicherort wird gewechselt …", "Changing storage location …",
        "Speicherort gewechselt: %s", "Storage location changed: %s",
        "Verwalten", "Manage",
        "Gerätename", "Device name",
        "So erscheint dieses Gerät in der Geräteliste der anderen.", "This is how this device appears to the others.",
        "Speichern", "Save",
        "Gespeichert", "Saved",
        "Bitte einen Namen eingeben", "Please enter a name",
        "Jetzt: %s · Daten ziehen vollständig mit", "Now: %s · all data moves along",
        "Code ändern", "Change code",
        "Neuer Code – alle anderen Geräte neu verbinden", "New code – reconnect all other devices",
        "Sync-Code ändern?", "Change sync code?",
        "Du bekommst einen neuen Code und einen neuen, leeren Speicherraum; dieser Rechner lädt alles neu hoch. Alle "
        "anderen Geräte werden getrennt und brauchen den neuen Code. Der alte Speicherraum wird gelöscht. Sinnvoll, "
        "wenn der alte Code in fremde Hände geraten ist.",
        "You get a new code and a new, empty storage space; this computer uploads everything again. All other devices "
        "are disconnected and need the new code. The old storage space is deleted. Useful if the old code got into "
        "the wrong hands.",
        "Neuer Sync-Code erstellt", "New sync code created",
        "Sync beenden", "Stop sync",
        "Deine Daten bleiben auf diesem Rechner", "Your data stays on this computer",
        "Trennen", "Disconnect",
        "Lokale Daten bleiben auf diesem Gerät", "Local data stays on this device",
        "Synchronisation beenden?", "Stop sync?",
        "Deine Daten bleiben auf diesem Rechner. Der Sync-Code wird hier entfernt; andere Geräte synchronisieren "
        "untereinander weiter. Zum Wiederverbinden brauchst du den Code.",
        "Your data stays on this computer. The sync code is removed here; other devices keep syncing with each other. "
        "To reconnect you need the code.",
        "Vom Rechner trennen?", "Disconnect from computer?",
        "Deine Daten bleiben auf diesem Gerät, werden aber nicht mehr abgeglichen. Zum erneuten Verbinden gibst du den "
        "Sync-Code wieder ein.",
        "Your data stays on this device but is no longer synced. To reconnect, enter the sync code again.",
        "Synchronisation beendet", "Sync stopped",
        "Sync-Verlauf", "Sync history",
        "Ausblenden", "Hide",
        "Anzeigen", "Show",
        "Belege zeigen", "Show receipts",
        "Belege ausblenden", "Hide receipts",
        "Die letzten 50 Abgleiche – hilfreich, falls einmal etwas nicht ankommt.",
        "The last 50 syncs – helpful if something does not arrive.",
        "Noch keine Abgleiche.", "No syncs yet.",
    });
    // clang-format on
}

// Makes the page reachable in two ways: by its route and by a link handed over from outside the
// page. No page is created here, both registrations only store what to do later. The texts are not
// included; RegisterSyncPageTexts is a call of its own, and the page needs both to appear in
// English.
void RegisterSyncPage() {
    // "sync" is the name the page is registered under, so whoever opens it by name has to use the
    // same word. The factory captures nothing and makes a new page on each call, handing on the
    // parent it is given; no page is kept or shared here.
    RegisterPage(QStringLiteral("sync"), [](QWidget* parent) { return new TKXSyncPage(parent); });
    // Gathered in a local first and handed over whole in the last line. Only SyncLink is set, so
    // any other member keeps its default.
    TKXHandOverTargets targets;
    // Passes the link on to SyncPageOpenLink unread; whether it holds a usable code is not decided
    // here. The shell comes in as an argument with each link, so the handler holds neither a shell
    // nor a page and needs no check for one that has gone.
    targets.SyncLink = [](IKXShell* shell, const QString& link) { SyncPageOpenLink(shell, link); };
    // Has to follow the assignment above, since the targets are handed over as they stand at this
    // point and the local ends with this function.
    SetHandOverTargets(targets);
}

} // namespace kx
