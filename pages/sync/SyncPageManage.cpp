// The sync page's lower half while sync is on: the devices of the space with the removal of another one,
// the storage card, the management list (device name, storage switch, new code, end of sync) and the
// history of the last runs.
#include "pages/sync/SyncPage.h"

#include "core/Lang.h"
#include "pages/sync/SyncPageLook.h"
#include "pages/sync/SyncPageParts.h"
#include "sync/CloudConfig.h"
#include "sync/SyncView.h"
#include "ui/SyncHost.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QPointer>
#include <algorithm>
#include <memory>

namespace kx {

namespace {

using L = TSyncLook;

// BuildHistory cuts the runs to this number. The note it shows while collapsed says "50" in plain
// text, and that text is also a key in RegisterSyncPageTexts, so another value means changing the
// note and both of its languages too.
constexpr int KHistoryRows = 50;

TKXSyncHost& ManageHost() {
    return SyncPageHost();
}

// A card holding one line of text, for the states of the device list and the empty history.
TKXCard* MessageCard(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    // The card is returned so that callers can go on with it: the failed device list adds the
    // host's error as a second line, the last known devices give it an object name.
    TKXCard* card = TKXKit::Card(parent, TKXTheme::CardPadding, L::MessageGap);
    TKXKit::Text(card, text, style);
    return card;
}

} // namespace

// ---- pure rules ---------------------------------------------------------------------------------------

QString SyncDeviceTitle(const TKXSyncDevice& device, const QString& thisDeviceId) {
    // The platform's text goes along with the reported name, so ForeignDeviceName has both to form
    // the title from.
    QString title = ForeignDeviceName(device.Name, PlatformText(device.Platform));
    // The check for an empty id comes first, as otherwise a device reported without an id would
    // equal an unknown own id and be marked as this one. With the own id "a1", the device "a1"
    // gets the suffix and "b2" keeps its bare title.
    if (!thisDeviceId.isEmpty() && device.Id == thisDeviceId)
        title += QStringLiteral(" · ") + Tr("dieses Gerät");
    return title;
}

// The time is a parameter, so the caller decides what "now" is and can measure a whole list from
// the same moment.
QString SyncDeviceSub(const TKXSyncDevice& device, const QDateTime& nowUtc) {
    QString sub = PlatformText(device.Platform);
    const QString seen = RelativeTimeText(device.LastSeen, nowUtc);
    // Without a relative time the platform stands alone, with no separator left hanging behind it.
    if (!seen.isEmpty())
        sub += QStringLiteral(" · ") + SyncFilled("zuletzt gesehen %s", seen);
    return sub;
}

QString SyncRunTitle(const TKXSyncRun& run) {
    return LocalStampText(run.Started);
}

QString SyncRunSub(const TKXSyncRun& run) {
    QString sub = SyncRunText(run);
    // The message is added only for a failed run, and only if it says more than the status. With
    // Status "error", the Message "timeout" is appended after " · ", while the Message "error" is
    // dropped.
    if (!run.Ok && !run.Message.isEmpty() && run.Message != run.Status)
        sub += QStringLiteral(" · ") + run.Message;
    return sub;
}

// ---- devices and storage ------------------------------------------------------------------------------

void TKXSyncPage::BuildDevices() {
    // One copy of the status serves the whole build, so the choice of the branch, the marked
    // device and the offer of removal agree with each other.
    const TKXSyncStatus status = ManageHost().Status();
    // Asked before the heading is made, because the other branch draws its own heading, one
    // without "Aktualisieren".
    if (SyncShowsLastKnownDevices(status)) {
        BuildLastKnownDevices(status);
        return;
    }
    // The handler captures nothing of the page; it fetches the host anew on each click.
    TKXKit::Section(Body(), Tr("Geräte"), Tr("Aktualisieren"),
                    [](QObject*) { ManageHost().LoadDevices(true); });
    switch (ManageHost().DevicesLoad()) {
    // "Not asked yet" and "loading" look the same here. This method only draws the state and
    // starts no load itself; that happens in the heading's click or outside this method.
    case dlNone:
    case dlLoading:
        MessageCard(Body(), Tr("Geräte werden geladen …"), L::Note14);
        return;
    case dlFailed: {
        TKXCard* card = MessageCard(Body(), Tr("Die Geräteliste ist gerade nicht erreichbar."), L::Body14);
        // The host's own error text is a second, smaller line and is left out when empty, so the
        // card never ends in a blank line.
        if (!ManageHost().DevicesError().isEmpty())
            TKXKit::Text(card, ManageHost().DevicesError(), L::Note12);
        return;
    }
    // The one case that goes on below the switch; the others have drawn their card and returned.
    case dlLoaded:
        break;
    }
    const std::vector<TKXSyncDevice>& devices = ManageHost().Devices();
    // Loaded but empty is a state of its own: the list was fetched and nobody is in it, so the
    // text points to the first sync instead of to loading or an error.
    if (devices.empty()) {
        MessageCard(Body(), Tr("Noch keine Geräte gemeldet – nach dem ersten Abgleich erscheinen sie hier."),
                    L::Note14);
        return;
    }
    BuildDeviceList(status, devices, SyncDeviceRemovalOffered(status, Desktop()));
}

// The devices as the space listed them last, marked so: it is gone, so nothing is read anew and no
// device can be signed out of it.
void TKXSyncPage::BuildLastKnownDevices(const TKXSyncStatus& status) {
    TKXKit::Section(Body(), Tr("Geräte"), QString(), nullptr);
    std::vector<TKXSyncDevice> devices;
    // Without an engine the vector stays empty, and so it does when the guarded call ends before
    // the assignment. Both cases lead to the same card as an empty list.
    if (TKXSyncEngine* engine = ManageHost().Engine())
        RunGuarded(this, "last known devices", [&] { devices = engine->LastKnownDevices(); });
    if (devices.empty()) {
        MessageCard(Body(), SyncLastKnownDevicesText(false), L::Note14)
            ->setObjectName(QStringLiteral("lastKnown"));
        return;
    }
    TKXKit::Text(Body(), SyncLastKnownDevicesText(true), L::Note13)
        ->setObjectName(QStringLiteral("lastKnown"));
    // The last argument is a fixed false, so no row gets an "Abmelden" button, whatever the status
    // says.
    BuildDeviceList(status, devices, false);
}

// Draws the rows for both the live and the last known list. The status is needed for the own
// device id; removable is the caller's decision for the whole list, and the own row is exempt from
// it.
void TKXSyncPage::BuildDeviceList(const TKXSyncStatus& status, const std::vector<TKXSyncDevice>& devices,
                                  bool removable) {
    // Read once before the loop, so two devices last seen at the same time cannot show different
    // texts because the clock moved on between their rows.
    const QDateTime now = SyncNowUtc();
    TKXCard* list = TKXKit::ListCard(Body());
    list->setObjectName(QStringLiteral("devices"));
    for (const TKXSyncDevice& device : devices) {
        // Decides the row's colours as well as the button further down.
        const bool self = device.Id == status.DeviceId;
        const QString title = SyncDeviceTitle(device, status.DeviceId);
        TKXListRow* row = TKXKit::ListRow(list, PlatformIcon(device.Platform),
                                          self ? TKXTheme::Action : TKXTheme::AccentPale,
                                          self ? TKXTheme::Brand : TKXTheme::Accent, title,
                                          SyncDeviceSub(device, now), QString(), QString(), nullptr, false);
        // The own device has no button even when removal is offered; leaving the space from here
        // goes through StopSyncClick in the management list.
        if (!removable || self)
            continue;
        // The click comes long after this loop, when the list behind the reference may have been
        // replaced by a refresh. The button therefore keeps its own copies of id and title.
        const QString id = device.Id;
        TKXButton* remove = TKXKit::Button(row, Tr("Abmelden"), TKXTheme::OutlineButton,
                                           [this, id, title](QObject*) { RemoveDeviceClick(id, title); });
        remove->SetAlign(alRight);
        remove->SetMargins(L::RowButtonMargins);
    }
}

void TKXSyncPage::BuildStorageCard() {
    const QString provider = ManageHost().Status().Provider;
    TKXKit::Section(Body(), Tr("Speicherort"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
    card->setObjectName(QStringLiteral("storage"));
    const double height = Desktop() ? L::StorageRow : L::StorageRowPhone;
    TKXControl* row = TKXKit::Row(card, height);
    TKXRectangle* badge = SyncIconBadge(row, L::StorageBadge, TKXTheme::AccentPale, ProviderIcon(provider),
                                        L::StorageIcon, TKXTheme::Accent);
    badge->SetAlign(alLeft);
    // Half of the height the badge leaves free, used above and below it so that it keeps its
    // square shape. In a row 60 high, a badge of 40 gets 10 on either side.
    const double inset = (height - L::StorageBadge) / 2;
    badge->SetMargins(TKXMargins(0, inset, L::BadgeGap, inset));
    // The phone gets no button here, just as BuildManage gives it no row for the storage.
    if (Desktop()) {
        TKXButton* change = TKXKit::Button(
            row, Tr("Wechseln"), TKXTheme::OutlineButton, [this](QObject*) { SwitchStorageClick(); },
            QStringLiteral("cloud"));
        change->SetAlign(alRight);
        change->SetMargins(L::RowButtonMargins);
    }
    // Takes the width that the badge on the left and the button on the right leave over, and lets
    // clicks through to what lies beneath.
    auto* middle = new TKXControl(row);
    middle->SetHitTest(false);
    middle->SetAlign(alClient);
    TKXLabel* name = SyncLabel(middle, ProviderDisplayName(provider), L::Name);
    // Stays empty for a kind that is neither the folder nor one with a sign-in, and this decides
    // the layout below. The folder has its own test since it can be the current storage although
    // SyncPageKinds does not list it.
    QString line;
    if (provider == QLatin1String("folder"))
        line = Tr("Lokaler Ordner");
    else if (IsOAuthKind(provider))
        line = Tr("Dein eigener Speicher (App-Ordner)");
    if (line.isEmpty()) {
        name->SetAlign(alClient); // alone, the name sits in the middle of the row
    } else {
        name->SetHeight(L::NameLine);
        name->SetAlign(alTop);
        TKXLabel* sub = SyncLabel(middle, line, L::Note13);
        // The narrow phone row may break the line; on the desktop it stays on one.
        sub->SetWordWrap(!Desktop());
        sub->SetAlign(alClient);
    }
}

// ---- management -------------------------------------------------------------------------------------

void TKXSyncPage::BuildNameEditor() {
    // The draft lives in the page and not in the field, because a rebuild makes a new field. If
    // "Werkstatt" has been typed when the page is rebuilt, the new field starts with "Werkstatt".
    // An empty draft counts as none, so the current device name is put back in.
    if (FNameDraft.isEmpty())
        FNameDraft = ManageHost().Status().DeviceName;
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingWide, TKXTheme::CardGap);
    card->setObjectName(QStringLiteral("name_editor"));
    FNameField = TKXKit::TextField(card, Tr("Gerätename"), FNameDraft);
    FNameField->setObjectName(QStringLiteral("device_name"));
    // Each change goes trimmed into the draft, which is what keeps the typed text over a rebuild.
    // The field is tested first because the handler reads the member, not the widget it was
    // connected to.
    OnChange(FNameField, this, [this](QObject*) {
        if (FNameField)
            FNameDraft = FNameField->Text().trimmed();
    });
    TKXKit::Text(card, Tr("So erscheint dieses Gerät in der Geräteliste der anderen."), L::Note13);
    // Has to come before the two AddAction calls: they name no parent, the card is given only
    // here.
    BeginActions(card);
    AddAction(Tr("Speichern"), true, QStringLiteral("check"), [this] { SaveNameClick(); });
    AddAction(Tr("Abbrechen"), false, QString(), [this] { CancelNameClick(); });
}

void TKXSyncPage::BuildManage() {
    const TKXSyncStatus status = ManageHost().Status();
    TKXKit::Section(Body(), Tr("Verwalten"), QString(), nullptr);
    // The editor stands above the list and does not replace it, so the row that opened it stays
    // visible.
    if (FEditName)
        BuildNameEditor();
    TKXCard* list = TKXKit::ListCard(Body());
    list->setObjectName(QStringLiteral("manage"));
    // Every row is clickable and differs only in its look, texts and the method it calls, so that
    // method is passed as a member pointer. This helper may capture by reference because it is
    // used only within this method.
    const auto row = [&](const char* icon, QRgb back, QRgb fore, const QString& title, const QString& sub,
                         void (TKXSyncPage::*click)()) {
        // Unlike the helper around it, the click handler outlives this method, so it takes the
        // page and the member pointer by value.
        TKXKit::ListRow(
            list, QString::fromLatin1(icon), back, fore, title, sub, QString(), QString(),
            [this, click](QObject*) { (this->*click)(); }, true);
    };
    row("edit", TKXTheme::AccentPale, TKXTheme::Accent, Tr("Gerätename"), status.DeviceName,
        &TKXSyncPage::EditNameClick);
    // The phone can rename itself and disconnect, but moving the storage and changing the code are
    // offered on the desktop alone.
    if (Desktop()) {
        row("cloud", TKXTheme::AccentPale, TKXTheme::Accent, Tr("Speicherort wechseln"),
            SyncFilled("Jetzt: %s · Daten ziehen vollständig mit", ProviderDisplayName(status.Provider)),
            &TKXSyncPage::SwitchStorageClick);
        row("key", TKXTheme::AccentPale, TKXTheme::Accent, Tr("Code ändern"),
            Tr("Neuer Code – alle anderen Geräte neu verbinden"), &TKXSyncPage::ChangeCodeClick);
        row("close", TKXTheme::DueBack, TKXTheme::DueStrong, Tr("Sync beenden"),
            Tr("Deine Daten bleiben auf diesem Rechner"), &TKXSyncPage::StopSyncClick);
    } else {
        // Same target as the desktop's last row; StopSyncClick picks the wording of its question
        // by the same Desktop() test.
        row("close", TKXTheme::DueBack, TKXTheme::DueStrong, Tr("Trennen"),
            Tr("Lokale Daten bleiben auf diesem Gerät"), &TKXSyncPage::StopSyncClick);
    }
}

// ---- history --------------------------------------------------------------------------------------------

void TKXSyncPage::BuildHistory() {
    TKXKit::Section(Body(), Tr("Sync-Verlauf"), FShowHistory ? Tr("Ausblenden") : Tr("Anzeigen"),
                    [this](QObject*) { ToggleHistoryClick(); });
    // While collapsed, the history is not even read from the host; the note is all that is built.
    if (!FShowHistory) {
        TKXText* note = TKXKit::Text(
            Body(), Tr("Die letzten 50 Abgleiche – hilfreich, falls einmal etwas nicht ankommt."), L::Note13);
        note->SetMargins(TKXTheme::SubLineMargins);
        return;
    }
    std::vector<TKXSyncRun> runs;
    // If reading fails, the vector stays empty and the card for "no runs yet" appears.
    RunGuarded(this, "sync history", [&] { runs = ManageHost().History(); });
    if (runs.empty()) {
        MessageCard(Body(), Tr("Noch keine Abgleiche."), L::Note14);
        return;
    }
    // Keeps the front of the list in the order History() gave it: of 120 runs the first 50 stay,
    // of 12 all do.
    if (runs.size() > KHistoryRows)
        runs.resize(KHistoryRows);
    TKXCard* list = TKXKit::ListCard(Body());
    list->setObjectName(QStringLiteral("history"));
    // Rows are made as they come into view, each from its run's copy.
    auto rows = std::make_shared<std::vector<TKXSyncRun>>(std::move(runs));
    // The heights are worked out for all runs beforehand, while the rows themselves come later.
    // HeightFor must get the same SyncRunSub text that the row will show, or the reserved space
    // would not fit the row.
    std::vector<double> heights;
    for (const TKXSyncRun& run : *rows)
        heights.push_back(TKXListRow::HeightFor(SyncRunSub(run)));
    // The handler shares ownership of the runs, so they live on after this method returns, for as
    // long as rows can still be asked for. Heights and runs have the same order and count, which
    // makes the index valid for both.
    new TKXLazyRows(list, Scroll(), heights, [this, rows](int index, TKXStack* card) {
        RunGuarded(this, "sync history row", [&] {
            const TKXSyncRun& run = (*rows)[static_cast<size_t>(index)];
            TKXKit::ListRow(card, run.Ok ? QStringLiteral("check") : QStringLiteral("alert"),
                            run.Ok ? TKXTheme::GoodBack : TKXTheme::DueBack,
                            run.Ok ? TKXTheme::GoodStrong : TKXTheme::DueStrong, SyncRunTitle(run),
                            SyncRunSub(run), QString(), QString(), nullptr, false);
        });
    });
}

// ---- the flows ------------------------------------------------------------------------------------------

std::function<void(const QString& message)> TKXSyncPage::ErrorToast() {
    // The returned function may be called after the page has gone, as the end of a sign-in for
    // example. The pointer is null by then and the message is dropped; a page that still exists
    // must also be live and have a shell.
    const QPointer<TKXSyncPage> self(this);
    return [self](const QString& message) {
        if (self && self->IsLive() && self->Shell())
            self->Shell()->Toast(message, true);
    };
}

// Asks first, then has the host remove the device, then reports. Page and shell can vanish during
// both waits, so each callback tests them again. The id is captured as a copy because the
// reference ends with this call.
void TKXSyncPage::RemoveDeviceClick(const QString& deviceId, const QString& title) {
    if (!Shell())
        return;
    const QPointer<TKXSyncPage> self(this);
    Shell()->ConfirmEx(
        SyncFilled("Gerät „%s“ abmelden?", title),
        Tr("Das Gerät synchronisiert nicht mehr, bis dort der Sync-Code wieder eingegeben wird. Seine Daten "
           "bleiben auf dem Gerät."),
        Tr("Abmelden"), Tr("Abbrechen"), [self, deviceId] {
            if (!self || !self->IsLive())
                return;
            ManageHost().RemoveDeviceAsync(deviceId, [self](bool ok, const QString& message) {
                if (!self || !self->IsLive() || !self->Shell())
                    return;
                // The host's message is shown only on failure; success has its own text. The
                // second argument marks an error, hence the negated result.
                self->Shell()->Toast(ok ? Tr("Gerät abgemeldet") : message, !ok);
            });
        });
}

// A chain of picker, question, sign-in and switch. Each step starts in the callback of the one
// before, so giving up at any of them leaves the storage as it is. The chosen kind and its display
// name are copied along to the end.
void TKXSyncPage::SwitchStorageClick() {
    if (!Shell())
        return;
    // The current storage is left out, and with false so are the kinds that cannot be used, so
    // whatever the picker shows can be switched to.
    const std::vector<TKXChoiceItem> candidates = SyncStorageChoices(ManageHost().Status().Provider, false);
    // Happens when no other kind is available at the moment; a toast stands in for a picker
    // without entries.
    if (candidates.empty()) {
        Shell()->Toast(Tr("Google Drive, Dropbox und OneDrive folgen demnächst."), true);
        return;
    }
    const QPointer<TKXSyncPage> self(this);
    Shell()->ShowPicker(
        Tr("Neuer Speicherort"), candidates, QString(), [self, candidates](const QString& kind) {
            // The key that comes back must be one of those offered; anything else ends the flow
            // here without a message.
            const bool offered = std::any_of(candidates.begin(), candidates.end(),
                                             [&](const TKXChoiceItem& item) { return item.Key == kind; });
            if (!self || !self->IsLive() || !self->Shell() || !offered)
                return;
            const QString name = ProviderDisplayName(kind);
            self->Shell()->ConfirmEx(
                SyncFilled("Speicherort auf %s wechseln?", name),
                Tr("Alle Daten dieses Rechners werden verschlüsselt dorthin übertragen. Der Sync-Code bleibt "
                   "gleich; "
                   "deine anderen Geräte bekommen einen Hinweis und folgen mit einem Tipp."),
                Tr("Wechseln"), Tr("Abbrechen"), [self, kind, name] {
                    if (!self || !self->IsLive())
                        return;
                    // Takes two ways out: the first function goes on with the switch once the
                    // sign-in is there, the second shows the reason when it is not.
                    ManageHost().EnsureSignedIn(
                        kind,
                        [self, kind, name] {
                            if (!self || !self->IsLive() || !self->Shell())
                                return;
                            self->Shell()->Toast(Tr("Speicherort wird gewechselt …"), false);
                            ManageHost().SwitchProviderAsync(kind, [self, name](const TKXSyncResult& result) {
                                if (!self || !self->IsLive() || !self->Shell())
                                    return;
                                if (result.Ok) {
                                    self->Shell()->Toast(SyncFilled("Speicherort gewechselt: %s", name),
                                                         false);
                                    return;
                                }
                                // The status text comes first and the message, if there is one,
                                // follows after a colon: "status: message", or the status alone.
                                QString message = SyncStatusText(result.Status);
                                if (!result.Message.isEmpty())
                                    message += QStringLiteral(": ") + result.Message;
                                self->Shell()->Toast(message, true);
                            });
                        },
                        self->ErrorToast());
                });
        });
}

void TKXSyncPage::EditNameClick() {
    FEditName = true;
    // Replaces whatever draft was left, so the editor opens with the current name. Setting it here
    // also means BuildNameEditor finds a filled draft.
    FNameDraft = ManageHost().Status().DeviceName;
    RebuildLater();
}

void TKXSyncPage::SaveNameClick() {
    // Read once more straight from the field, so the saved name is what stands there at the click.
    if (FNameField)
        FNameDraft = FNameField->Text().trimmed();
    // The name was trimmed, so blanks alone count as empty. Returning here leaves the editor open,
    // with no rebuild.
    if (FNameDraft.isEmpty()) {
        if (Shell())
            Shell()->Toast(Tr("Bitte einen Namen eingeben"), true);
        return;
    }
    try {
        ManageHost().SetDeviceName(FNameDraft);
        if (Shell())
            Shell()->Toast(Tr("Gespeichert"), false);
    } catch (const std::exception& e) {
        if (Shell())
            Shell()->Toast(UserMessageOf(e), true);
    }
    // Reached after success and after a caught exception alike; it closes the editor and drops the
    // draft.
    CancelNameClick();
}

// Also the last step of SaveNameClick, so it must only close the editor and never undo a name.
void TKXSyncPage::CancelNameClick() {
    FEditName = false;
    FNameDraft.clear();
    RebuildLater();
}

// The shared frame for steps that need a yes: question, step, toast, rebuild. doneText is kept as
// a bare pointer and translated only after the answer, so it must point to text that lives that
// long, such as a literal; null means no toast.
void TKXSyncPage::ConfirmStep(const QString& title, const QString& text, const QString& okText,
                              std::function<void()> step, const char* doneText) {
    if (!Shell())
        return;
    const QPointer<TKXSyncPage> self(this);
    Shell()->ConfirmEx(title, text, okText, Tr("Abbrechen"), [self, step, doneText] {
        if (!self || !self->IsLive())
            return;
        try {
            step();
            // Comes after the step, so an exception from it skips the success toast and goes to
            // the error toast instead.
            if (doneText && self->Shell())
                self->Shell()->Toast(Tr(doneText), false);
        } catch (const std::exception& e) {
            self->ErrorToast()(UserMessageOf(e));
        }
        // Outside the try, so the page is redrawn after a failure too and shows the state the step
        // has left.
        self->RebuildLater();
    });
}

// The step captures nothing and gets the host only when it runs, after the question has been
// answered.
void TKXSyncPage::ChangeCodeClick() {
    ConfirmStep(
        Tr("Sync-Code ändern?"),
        Tr("Du bekommst einen neuen Code und einen neuen, leeren Speicherraum; dieser Rechner lädt alles "
           "neu hoch. Alle anderen Geräte werden getrennt und brauchen den neuen Code. Der alte "
           "Speicherraum wird gelöscht. Sinnvoll, wenn der alte Code in fremde Hände geraten ist."),
        Tr("Code ändern"), [] { ManageHost().ChangeCode(); }, "Neuer Sync-Code erstellt");
}

void TKXSyncPage::StopSyncClick() {
    // Both platforms run this same step and show the same final toast; the branches differ only in
    // title, explanation and button.
    const auto stop = [] { ManageHost().Disable(); };
    if (Desktop())
        ConfirmStep(
            Tr("Synchronisation beenden?"),
            Tr("Deine Daten bleiben auf diesem Rechner. Der Sync-Code wird hier entfernt; andere Geräte "
               "synchronisieren untereinander weiter. Zum Wiederverbinden brauchst du den Code."),
            Tr("Sync beenden"), stop, "Synchronisation beendet");
    else
        ConfirmStep(
            Tr("Vom Rechner trennen?"),
            Tr("Deine Daten bleiben auf diesem Gerät, werden aber nicht mehr abgeglichen. Zum erneuten "
               "Verbinden gibst du den Sync-Code wieder ein."),
            Tr("Trennen"), stop, "Synchronisation beendet");
}

void TKXSyncPage::ToggleHistoryClick() {
    // Only the flag is turned here; BuildHistory reads it in the next build and then chooses both
    // the heading's label and the content.
    FShowHistory = !FShowHistory;
    RebuildLater();
}

} // namespace kx
