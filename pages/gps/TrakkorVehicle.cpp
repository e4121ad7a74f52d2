// The portal page in vehicle mode: the device key of one vehicle, or the account key's devices mapped
// to it.
#include "pages/gps/Trakkor.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "online/TrakkorPortal.h"
#include "pages/gps/TrakkorLook.h"
#include "pages/gps/TrakkorParts.h"
#include "ui/GpsHost.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QPointer>

namespace kx {

namespace {

using L = TTrakkorLook;

TKXTrakkorPortal VehiclePortal() {
    return TKXTrakkorPortal(TKXApp::Current().Repo());
}

} // namespace

// Lays out up to two cards from what the portal reports. Without an own key, mapped devices get
// the account card and the key fields follow below it. With an own key only the key card appears,
// unless FEditKey puts the fields in its place.
void TKXTrakkorPage::BuildVehicleMode() {
    const TKXTrakkorPortal portal = VehiclePortal();
    const bool ownKey = portal.HasVehicleKey(FVehicleId);
    FDevices = portal.VehicleDevices(FVehicleId);
    const std::vector<TTrakkorDevice> keyDevices = portal.VehicleKeyDevices(FVehicleId);

    if (!ownKey && !FDevices.empty()) {
        QStringList names;
        for (const TTrakkorDevice& device : FDevices)
            names << (device.Name.isEmpty() ? device.Id : device.Name);
        TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
        card->setObjectName(QStringLiteral("account_devices"));
        TKXKit::Text(
            card, TrakkorFilled("Über den Konto-Schlüssel zugeordnet: %s", names.join(QStringLiteral(", "))),
            L::Strong15);
        TKXKit::Text(card, Tr("Zuordnung und Optionen änderst du unter Einstellungen › Trakkor."), L::Note14);
        StartButtons(card);
        AddButton(Tr("Trakkor-Einstellungen öffnen"), TKXTheme::OutlineButton, QStringLiteral("settings"),
                  [this] { SettingsLinkClick(); });
    }

    // Also reached right after the account card, since a vehicle with mapped devices can still be
    // given its own key. The return keeps the change and remove buttons away while a key is being
    // entered.
    if (!ownKey || FEditKey) {
        TKXKit::Section(Body(), Tr("Eigener Geräte-Schlüssel"), QString(), nullptr);
        TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
        TKXKit::Text(
            card,
            Tr("Für ein einzelnes Gerät kannst du im Portal einen Geräte-Schlüssel anlegen – er sieht nur "
               "dieses Gerät. Die Fahrten landen dann immer bei diesem Fahrzeug."),
            L::Body14);
        BuildKeyFields(card);
        return;
    }

    AddHeaderAction(
        QStringLiteral("refresh"), Tr("Jetzt abrufen"), [this](QObject*) { FetchClick(); },
        TKXTheme::PrimaryButton);
    TKXKit::Section(Body(), Tr("Eigener Geräte-Schlüssel"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
    card->setObjectName(QStringLiteral("vehicle_key"));
    // With no key devices this loop adds nothing, while the error line and the buttons below still
    // appear, so the key can be changed or removed.
    for (const TTrakkorDevice& device : keyDevices) {
        TKXKit::Text(card, TrakkorFilled("Verbunden mit %s", device.Name.isEmpty() ? device.Id : device.Name),
                     L::Heading17);
        if (!device.Plate.isEmpty())
            InfoRow(card, Tr("Kennzeichen"), device.Plate, L::InfoValue, true);
        if (!device.Model.isEmpty())
            InfoRow(card, Tr("Modell"), device.Model, L::InfoValue, true);
        BuildOptions(card, device.Id);
    }
    const QString lastError = portal.LastError();
    if (!lastError.isEmpty())
        TKXKit::Text(card, Tr(lastError), L::Error13);
    // StartButtons has to come first: the AddButton calls that follow take no parent, and this is
    // the call that names the card.
    StartButtons(card);
    // The running state is read once per build. The button shown meanwhile has no handler, so it
    // starts no second fetch.
    if (TheGpsHost().Running())
        AddButton(Tr("Abruf läuft …"), TKXTheme::PrimaryButton, QStringLiteral("sync"), nullptr);
    else
        AddButton(Tr("Jetzt abrufen"), TKXTheme::PrimaryButton, QStringLiteral("refresh"),
                  [this] { FetchClick(); });
    AddButton(Tr("Schlüssel ändern"), TKXTheme::OutlineButton, QStringLiteral("key"),
              [this] { EditKeyClick(); });
    AddButton(Tr("Schlüssel entfernen"), TKXTheme::OutlineButton, QStringLiteral("close"),
              [this] { VehicleKeyRemoveClick(); });
}

void TKXTrakkorPage::SettingsLinkClick() {
    // The page may be gone by the time the queued call runs, so it is held weakly and tested,
    // together with the shell, before Push.
    const QPointer<TKXTrakkorPage> self(this);
    QueueToMain(this, [self] {
        if (self && self->IsLive() && self->Shell())
            self->Shell()->Push(QStringLiteral("trakkor"), QString());
    });
}

void TKXTrakkorPage::VehicleKeyRemoveClick() {
    if (!Shell())
        return;
    const QPointer<TKXTrakkorPage> self(this);
    // Nothing is removed until the user confirms. The callback tests the weak pointer and IsLive
    // before it reads FVehicleId; if the page has gone by then, the key stays.
    Shell()->ConfirmEx(Tr("Geräte-Schlüssel entfernen?"), Tr("Übernommene Einträge bleiben erhalten."),
                       Tr("Entfernen"), Tr("Abbrechen"), [self] {
                           if (!self || !self->IsLive())
                               return;
                           VehiclePortal().ForgetVehicleKey(self->FVehicleId);
                           self->Toast(Tr("Geräte-Schlüssel entfernt"), false);
                           // The rebuild asks HasVehicleKey again, which is what brings the key
                           // fields back after the removal.
                           self->QueueRebuild();
                       });
}

} // namespace kx
