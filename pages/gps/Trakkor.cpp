// The portal page's frame, its host events, the connection view with the key actions, the status
// card, the disconnect card and the advanced addresses.
#include "pages/gps/Trakkor.h"

#include "catalog/App.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "online/TrakkorPortal.h"
#include "online/TrakkorRun.h"
#include "online/TrakkorSave.h"
#include "pages/gps/GpsCards.h"
#include "pages/gps/TrakkorLook.h"
#include "pages/gps/TrakkorParts.h"
#include "ui/GpsHost.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Spin.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

namespace kx {

namespace {

using L = TTrakkorLook;

// A parameter of the form "vehicle:" plus id puts the page into vehicle mode; with any other
// parameter it shows the account. BuildVehicleGpsCard writes the same prefix, so the two must
// change together.
const QString KVehicleParam = QStringLiteral("vehicle:");

// The pages that currently exist: the constructor enters a page, the destructor removes it. IsLive
// searches the list, and ConnectClick uses it to reset all open pages at once. No lock guards it,
// so it belongs to the main thread.
std::vector<TKXTrakkorPage*>& LivePages() {
    static std::vector<TKXTrakkorPage*> pages;
    return pages;
}

// A new portal object for each use. The page keeps none as a member, so what it shows is read
// through a fresh object at each build.
TKXTrakkorPortal Portal() {
    return TKXTrakkorPortal(TKXApp::Current().Repo());
}

TKXLabel* AddLabel(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetHitTest(false);
    label->SetStyle(style);
    label->SetText(text);
    return label;
}

} // namespace

// ---- frame --------------------------------------------------------------------------------------------

TKXTrakkorPage::TKXTrakkorPage(QWidget* parent) : TKXPage(parent) {
    LivePages().push_back(this);
    // The listener captures this, so the destructor has to remove it; otherwise the host would
    // call into a destroyed page.
    FListener = TheGpsHost().AddListener([this](TKXGpsEvent event) { HostEvent(event); });
}

TKXTrakkorPage::~TKXTrakkorPage() {
    // The page leaves the list first, so that HostEvent drops an event that arrives during the
    // rest of the teardown.
    std::erase(LivePages(), this);
    TheGpsHost().RemoveListener(FListener);
}

// Closes a gap that QPointer leaves: while this class's destructor runs, a QPointer to the page is
// not yet null, but the page has already left the list. Late callbacks therefore test the pointer
// first and then IsLive.
bool TKXTrakkorPage::IsLive() const {
    const auto& pages = LivePages();
    return std::find(pages.begin(), pages.end(), this) != pages.end();
}

double TKXTrakkorPage::ContentMaxWidth() const {
    return L::MaxWidth;
}

QString TKXTrakkorPage::Title() const {
    return QStringLiteral("Trakkor");
}

QString TKXTrakkorPage::Subtitle() const {
    if (Param().startsWith(KVehicleParam)) {
        QString name;
        // The name is looked up anew on each call. If the vehicle is not found, it stays empty and
        // the subtitle is shown without it.
        RunGuarded(nullptr, "vehicle name", [&] {
            if (const auto vehicle = TKXApp::Current().Repo().LoadVehicle(Param().mid(KVehicleParam.size())))
                name = vehicle->Name;
        });
        return TrakkorFilled("Geräte-Schlüssel für %s", name);
    }
    return Tr("Fahrten aus Trakkor übernehmen");
}

void TKXTrakkorPage::HostEvent(int event) {
    if (!IsLive())
        return;
    // Progress only swaps the text of the existing label, which spares the page a rebuild. Without
    // a label the event falls through to the rebuild, and BuildStatus creates the label if a fetch
    // is running.
    if (event == gsProgress && FProgLabel) {
        FProgLabel->SetText(TheGpsHost().ProgressText());
        return;
    }
    QueueRebuild();
}

// Merges requests: several host events and clicks before the queued call runs lead to one rebuild.
// The delay also matters because many requests come from a click on a button that the rebuild
// replaces.
void TKXTrakkorPage::QueueRebuild() {
    if (FRebuildQueued)
        return;
    FRebuildQueued = true;
    QueueToMain(this, [this] {
        if (!IsLive())
            return;
        // Cleared before Rebuild, so that a request made during the rebuild queues another one
        // instead of being lost.
        FRebuildQueued = false;
        Rebuild();
    });
}

void TKXTrakkorPage::Toast(const QString& text, bool error) {
    if (Shell())
        Shell()->Toast(text, error);
}

void TKXTrakkorPage::BuildContent() {
    ClearHeaderActions();
    // These pointers belong to the previous build's widgets. They are reset first so that no event
    // reaches a replaced control; the view built next sets those it needs. FKeyDraft is left
    // alone, which lets a half-typed key survive the rebuild.
    FKeyField = nullptr;
    FProgLabel = nullptr;
    FButtons = nullptr;
    FVehicleId.clear();
    if (Param().startsWith(KVehicleParam))
        FVehicleId = Param().mid(KVehicleParam.size());
    // The content is built from cached answers, so after a host event a rebuild is enough to show
    // new data.
    FMe = Portal().CachedMe();
    // Vehicle mode builds its own content and ends here, without the device list, the status card
    // or the advanced section.
    if (!FVehicleId.isEmpty()) {
        BuildVehicleMode();
        return;
    }
    FDevices = Portal().CachedDevices();
    // The connection view appears without an account key, but also with one while the user is
    // replacing it. The stored key stays in place during that time.
    if (!Portal().HasAccountKey() || FEditKey) {
        BuildConnect();
    } else {
        AddHeaderAction(
            QStringLiteral("refresh"), Tr("Jetzt abrufen"), [this](QObject*) { FetchClick(); },
            TKXTheme::PrimaryButton);
        BuildStatus();
        BuildDevices();
        BuildDisconnect();
    }
    BuildAdvanced();
}

// ---- layout pieces ------------------------------------------------------------------------------------

void TKXTrakkorPage::StartButtons(QWidget* parent) {
    FButtonParent = parent;
    FButtons = nullptr;
}

void TKXTrakkorPage::AddButton(const QString& caption, const TKXButtonStyle& style, const QString& icon,
                               std::function<void()> onClick) {
    // On a phone each button gets a row of its own and fills it; otherwise the whole group shares
    // one row.
    if (!FButtons || IsMobile())
        FButtons = TKXKit::Row(FButtonParent, L::ButtonRow);
    TKXButton* button = TKXKit::Button(
        FButtons, caption, style,
        [onClick](QObject*) {
            if (onClick)
                onClick();
        },
        icon);
    // A button without a routine only reports a running action and takes no taps, as with "Wird
    // geprüft …" and "Abruf läuft …".
    if (!onClick)
        button->SetHitTest(false);
    if (IsMobile()) {
        button->SetAlign(alClient);
        return;
    }
    button->SetAlign(alLeft);
    // The count already includes the new button, so the first one gets no gap and each later one
    // gets it on its left.
    if (FButtons->findChildren<TKXButton*>(QString(), Qt::FindDirectChildrenOnly).size() > 1)
        button->SetMargins(TKXMargins(L::ButtonGap, 0, 0, 0));
}

// One line of the status card, with the caption on the left and the value at the right edge. The
// flag line draws a thin rule at the bottom and is meant for rows that another row follows.
void TKXTrakkorPage::InfoRow(QWidget* parent, const QString& caption, const QString& value,
                             const TKXTextStyle& valueStyle, bool line) {
    TKXControl* row = TKXKit::Row(parent, L::InfoRow);
    if (line) {
        auto* rule = new TKXRectangle(row);
        rule->SetHeight(1);
        rule->SetFill(TKXTheme::DividerLine);
        rule->SetStroke(0);
        rule->SetHitTest(false);
        rule->SetAlign(alBottom);
    }
    TKXLabel* head = AddLabel(row, caption, L::InfoCaption);
    // The caption is measured and given 16 units of air, within fixed limits: a caption 100 wide
    // asks for 116. The value takes whatever is left.
    head->SetWidth(std::clamp(TextWidth(caption, L::InfoCaption) + 16, L::InfoCaptionMin, L::InfoCaptionMax));
    head->SetAlign(alLeft);
    TKXLabel* text = AddLabel(row, value, valueStyle);
    text->SetHAlign(taTrailing);
    text->SetAlign(alClient);
}

// ---- connection view and key actions ------------------------------------------------------------------

void TKXTrakkorPage::BuildKeyFields(QWidget* card) {
    // The field starts with the draft, so text typed before a rebuild is there again afterwards.
    // Its caption depends on whether the page serves a vehicle or the account.
    FKeyField = TKXKit::TextField(card, FVehicleId.isEmpty() ? Tr("API-Schlüssel") : Tr("Geräte-Schlüssel"),
                                  FKeyDraft);
    FKeyField->setObjectName(QStringLiteral("key"));
    FKeyField->Edit()->setEchoMode(QLineEdit::Password);
    FKeyField->Edit()->setPlaceholderText(TrakkorLiveKeyPrefix() + QStringLiteral("…"));
    // Carries each change into the draft at once, because a host event can trigger a rebuild at
    // any moment while the user types.
    OnChange(FKeyField, this, [this](QObject*) {
        if (FKeyField)
            FKeyDraft = FKeyField->Edit()->text();
    });
    StartButtons(card);
    AddButton(Tr("Einfügen"), TKXTheme::OutlineButton, QStringLiteral("copy"), [this] { PasteClick(); });
    // While a check is running the button is inert, so no second check can be started from here.
    if (TheGpsHost().Checking())
        AddButton(Tr("Wird geprüft …"), TKXTheme::PrimaryButton, QStringLiteral("sync"), nullptr);
    else
        AddButton(Tr("Verbinden"), TKXTheme::PrimaryButton, QStringLiteral("check"),
                  [this] { ConnectClick(); });
    // Cancelling is offered only when a key is being replaced; on a first connection there is no
    // earlier view to return to.
    if (FEditKey)
        AddButton(Tr("Abbrechen"), TKXTheme::OutlineButton, QStringLiteral("close"),
                  [this] { CancelEditClick(); });
}

// The introduction for an account without a key, or with one being replaced: heading, three steps
// and the key fields.
void TKXTrakkorPage::BuildConnect() {
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingWide, TKXTheme::StackGap);
    TKXControl* head = TKXKit::Row(card, L::HeaderTile);
    TKXRectangle* tile = TrakkorIconTile(head, L::HeaderTile, TKXTheme::AccentPale, QStringLiteral("pin"),
                                         L::HeaderIcon, TKXTheme::Accent);
    tile->SetAlign(alLeft);
    tile->SetMargins(TKXMargins(0, 0, L::HeaderTileGap, 0));
    auto* column = new TKXControl(head);
    column->SetHitTest(false);
    column->SetAlign(alClient);
    TKXLabel* title = AddLabel(column, Tr("Mit Trakkor verbinden"), L::Heading21);
    title->SetHeight(L::HeaderTitleLine);
    title->SetAlign(alTop);
    const QString line = Tr("Fahrten, Kilometer und Tankvorgänge automatisch übernehmen");
    if (IsMobile()) {
        title->SetAlign(alClient); // the line goes below the head, wrapped, where the phone is too narrow
        TKXKit::Text(card, line, L::Note14);
    } else {
        AddLabel(column, line, L::Note14)->SetAlign(alClient);
    }
    TKXKit::Text(
        card,
        Tr("1. Im Portal Trakkor unter Einstellungen › API einen Schlüssel anlegen – für alle Geräte "
           "(Konto), eine Gerätegruppe oder ein einzelnes Gerät."),
        L::Body15);
    TKXKit::Text(card,
                 Tr("2. Rechte wählen: Fahrten, dazu nach Wunsch Positionen (Route), Zählerstand und "
                    "Tankvorgänge."),
                 L::Body15);
    // The prefix comes from the same routine as the placeholder of the key field and the error
    // text in ConnectClick, so the three agree.
    TKXKit::Text(card,
                 TrakkorFilled("3. Den Schlüssel (beginnt mit %s) gleich kopieren – das Portal zeigt ihn nur "
                               "einmal – und hier einfügen.",
                               TrakkorLiveKeyPrefix()),
                 L::Body15);
    BuildKeyFields(card);
    TKXKit::Text(
        card,
        Tr("Der Schlüssel bleibt verschlüsselt auf diesem Gerät und wird nicht synchronisiert. Karvex "
           "liest nur – in Trakkor wird nichts geändert. Kein steuerliches Fahrtenbuch."),
        L::Note13);
}

void TKXTrakkorPage::PasteClick() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty()) {
        Toast(Tr("Die Zwischenablage enthält keinen Text."), true);
        return;
    }
    // Pasted text is normalised before it is shown. The draft is set even without a field, and the
    // next build then fills the field from it.
    FKeyDraft = NormalizeTrakkorKey(text);
    if (FKeyField)
        FKeyField->SetText(FKeyDraft);
}

void TKXTrakkorPage::ConnectClick() {
    // The field's own text counts; the draft stands in only when no field is built.
    if (FKeyField)
        FKeyDraft = FKeyField->Edit()->text();
    // Normalised here again, because typed text has not passed through PasteClick.
    const QString key = NormalizeTrakkorKey(FKeyDraft);
    // A key that cannot be right is refused before the host is asked. The error appears at the
    // field, or as a toast when there is none.
    if (!IsPlausibleTrakkorKey(key)) {
        const QString error = TrakkorFilled(
            "Der Schlüssel beginnt mit %s und hat danach 40 Zeichen – bitte vollständig aus dem "
            "Portal kopieren (Einstellungen › API).",
            TrakkorLiveKeyPrefix());
        if (FKeyField)
            FKeyField->SetError(error);
        else
            Toast(error, true);
        return;
    }
    // The answer arrives later, when the page may already be closed. An empty FVehicleId stands
    // for the account key, as in CheckClick.
    const QPointer<TKXTrakkorPage> self(this);
    TheGpsHost().CheckKeyAsync(key, FVehicleId, [self](bool ok, const QString& message) {
        if (!self || !self->IsLive())
            return;
        self->Toast(message, !ok);
        // After a failed check the draft stays, so the user can correct the key instead of
        // entering it again.
        if (!ok)
            return;
        // All open portal pages leave the edit mode and forget their drafts, not just the one that
        // asked. Otherwise another page would keep showing its key field with old input.
        for (TKXTrakkorPage* page : LivePages()) {
            page->FEditKey = false;
            page->FKeyDraft.clear();
            page->QueueRebuild();
        }
    });
    // Rebuilds right away, without waiting for the answer, so that the running check becomes
    // visible.
    QueueRebuild();
}

// Discards only the input; the stored key is not touched.
void TKXTrakkorPage::CancelEditClick() {
    FEditKey = false;
    FKeyDraft.clear();
    QueueRebuild();
}

void TKXTrakkorPage::EditKeyClick() {
    FEditKey = true;
    // The field opens empty rather than with the stored key, which the page never puts into it.
    FKeyDraft.clear();
    QueueRebuild();
}

// Runs the check once more with the stored account key. Unlike ConnectClick it changes neither the
// edit mode nor the draft and only reports the outcome.
void TKXTrakkorPage::CheckClick() {
    const QPointer<TKXTrakkorPage> self(this);
    TheGpsHost().CheckKeyAsync(Portal().AccountKey(), QString(), [self](bool ok, const QString& message) {
        if (self && self->IsLive())
            self->Toast(message, !ok);
    });
    QueueRebuild();
}

void TKXTrakkorPage::FetchClick() {
    // The header action stays active during a fetch, unlike the button of the status card, so a
    // second start has to be stopped here.
    if (TheGpsHost().Running())
        return;
    const QPointer<TKXTrakkorPage> self(this);
    TheGpsHost().FetchNow([self](const TTrakkorRunResult& result) {
        if (!self || !self->IsLive())
            return;
        if (result.Ok)
            self->Toast(TrakkorResultText(result.Total), false);
        else
            self->Toast(Tr(result.Error), true);
    });
}

// ---- status card --------------------------------------------------------------------------------------

void TKXTrakkorPage::BuildStatus() {
    const TKXTrakkorPortal portal = Portal();
    const QString lastError = portal.LastError();
    const QString lastRun = portal.LastRun();
    const QString lastResult = portal.LastResult();
    // Fetching and checking both count as busy for the icon, while the progress line and the inert
    // fetch button further down depend on fetching alone.
    const bool busy = TheGpsHost().Running() || TheGpsHost().Checking();
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingWide, TKXTheme::CardGap);
    card->setObjectName(QStringLiteral("status"));
    TKXControl* head = TKXKit::Row(card, L::HeaderTile);
    TKXRectangle* tile = nullptr;
    // The order sets the priority: a running action hides an old error, and an error hides the
    // check mark. The tile is set in each of the three branches, so it is not null below.
    if (busy) {
        tile = TrakkorIconTile(head, L::HeaderTile, TKXTheme::AccentPale, QStringLiteral("sync"),
                               L::HeaderIcon, TKXTheme::Accent);
        if (auto* icon = tile->findChild<TKXIcon*>())
            CreateSpinAnimation(icon, true);
    } else if (!lastError.isEmpty()) {
        tile = TrakkorIconTile(head, L::HeaderTile, TKXTheme::DueBack, QStringLiteral("alert"), L::HeaderIcon,
                               TKXTheme::DueStrong);
    } else {
        tile = TrakkorIconTile(head, L::HeaderTile, TKXTheme::GoodBack, QStringLiteral("check"),
                               L::HeaderIcon, TKXTheme::GoodStrong);
    }
    tile->SetAlign(alLeft);
    tile->SetMargins(TKXMargins(0, 0, L::HeaderTileGap, 0));
    auto* column = new TKXControl(head);
    column->SetHitTest(false);
    column->SetAlign(alClient);
    TKXLabel* title =
        AddLabel(column, FMe.CustomerName.isEmpty() ? Tr("Verbunden") : FMe.CustomerName, L::Heading21);
    title->SetHeight(L::HeaderTitleLine);
    title->SetAlign(alTop);
    // The device key is tested first, then the group; whatever is neither counts as an account
    // key.
    QString kind;
    if (FMe.IsDeviceKey())
        kind = Tr("Geräte-Schlüssel");
    else if (!FMe.GroupName.isEmpty())
        kind = TrakkorFilled("Gruppen-Schlüssel „%s“", FMe.GroupName);
    else
        kind = Tr("Konto-Schlüssel");
    // One device has a text of its own, since the counted text is a plural; it also serves zero:
    // "0 Geräte".
    const QString devices =
        FDevices.size() == 1 ? Tr("1 Gerät") : TrakkorCounted("%d Geräte", static_cast<int>(FDevices.size()));
    AddLabel(column, kind + QStringLiteral(" · ") + devices, L::Note14)->SetAlign(alClient);

    if (!FMe.KeyName.isEmpty()) {
        // Shows the key's name and, if known, its prefix followed by an ellipsis, which is enough
        // to recognise it in the portal.
        QString key = FMe.KeyName;
        if (!FMe.KeyPrefix.isEmpty())
            key += QStringLiteral(" · ") + FMe.KeyPrefix + QStringLiteral("…");
        InfoRow(card, Tr("Schlüssel"), key, L::InfoValue, true);
    }
    QStringList scopes;
    for (const QString& scope : FMe.Scopes)
        scopes << KeyScopeText(scope);
    InfoRow(card, Tr("Rechte"), scopes.join(QStringLiteral(", ")), L::InfoValue, true);
    // The hint needs a known list of rights that lacks "track". An empty list says nothing about
    // the key, so it raises no hint.
    if (!FMe.Scopes.isEmpty() && !FMe.HasScope(QStringLiteral("track")))
        TKXKit::Text(card,
                     Tr("Routen nicht freigegeben (Recht „Positionen“ fehlt) – Fahrten werden ohne Route "
                        "übernommen."),
                     L::NoteStrong13);
    // Without a daily limit there is nothing to compare today's use with, and the row is left out.
    if (FMe.LimitPerDay > 0)
        InfoRow(card, Tr("Abrufe heute"),
                TrakkorFill("%d von %d (höchstens %d je Minute)",
                            {QString::number(FMe.UsedToday), QString::number(FMe.LimitPerDay),
                             QString::number(FMe.LimitPerMinute)}),
                L::InfoValue, true);
    // An expiry time below 1 means that the key has no end. Otherwise the day is taken in Central
    // European time, like the trip times on the cards.
    InfoRow(card, Tr("Gültig bis"),
            FMe.ExpiresAt < 1 ? Tr("unbegrenzt")
                              : FormatDateOrDash(FromQDate(UnixToCentralEuropean(FMe.ExpiresAt).date())),
            L::InfoValue, true);
    if (lastRun.isEmpty())
        InfoRow(card, Tr("Letzter Abruf"), Tr("noch nicht"), L::InfoValue, false);
    else
        InfoRow(card, Tr("Letzter Abruf"), TrakkorFetchTimeText(lastRun), L::InfoValue,
                !lastResult.isEmpty());
    // The last result is hidden while an error is stored, so that a green success does not stand
    // beside a red failure.
    if (!lastResult.isEmpty() && lastError.isEmpty())
        InfoRow(card, Tr("Ergebnis"), lastResult, L::InfoGood, false);
    if (!lastError.isEmpty())
        TKXKit::Text(card, Tr(lastError), L::Error14);
    // The label exists only while a fetch is running, and HostEvent writes the further progress
    // into it. The text is set here as well, so a rebuild in the middle of a fetch does not leave
    // the line blank until the next event.
    if (TheGpsHost().Running()) {
        TKXControl* row = TKXKit::Row(card, L::ProgressRow);
        FProgLabel = AddLabel(row, TheGpsHost().ProgressText(), L::Note13);
        FProgLabel->setObjectName(QStringLiteral("progress"));
        FProgLabel->SetAlign(alClient);
    }
    StartButtons(card);
    if (TheGpsHost().Running())
        AddButton(Tr("Abruf läuft …"), TKXTheme::PrimaryButton, QStringLiteral("sync"), nullptr);
    else
        AddButton(Tr("Jetzt abrufen"), TKXTheme::PrimaryButton, QStringLiteral("refresh"),
                  [this] { FetchClick(); });
    AddButton(Tr("Verbindung prüfen"), TKXTheme::OutlineButton, QStringLiteral("check"),
              [this] { CheckClick(); });
    AddButton(Tr("Schlüssel ändern"), TKXTheme::OutlineButton, QStringLiteral("key"),
              [this] { EditKeyClick(); });
}

// ---- disconnect ---------------------------------------------------------------------------------------

void TKXTrakkorPage::BuildDisconnect() {
    TKXKit::Section(Body(), Tr("Verbindung trennen"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
    TKXKit::Text(
        card, Tr("Trennen entfernt den Schlüssel von diesem Gerät. Übernommene Einträge bleiben erhalten."),
        L::Body14);
    // The empty id names no particular vehicle. RemoveEntriesClick uses it for both counting and
    // deleting, so the number shown and the deletion refer to the same range.
    const int count = Portal().ImportedEntryCount(QString());
    StartButtons(card);
    AddButton(Tr("Verbindung trennen"), TKXTheme::OutlineButton, QStringLiteral("close"),
              [this] { DisconnectClick(); });
    // With nothing imported the button is left out.
    if (count > 0)
        AddButton(TrakkorCounted("Übernommene Einträge entfernen (%d)", count), TKXTheme::OutlineButton,
                  QStringLiteral("trash"), [this] { RemoveEntriesClick(); });
}

void TKXTrakkorPage::DisconnectClick() {
    if (!Shell())
        return;
    // The dialog is answered later, possibly after the page has closed; in that case nothing is
    // disconnected. After the answer the rebuild asks for the key again and picks the view
    // accordingly.
    const QPointer<TKXTrakkorPage> self(this);
    Shell()->ConfirmEx(
        Tr("Verbindung zu Trakkor trennen?"),
        Tr("Der Schlüssel wird von diesem Gerät entfernt, es werden keine Fahrten mehr abgerufen. "
           "Übernommene Einträge bleiben erhalten."),
        Tr("Trennen"), Tr("Abbrechen"), [self] {
            if (!self || !self->IsLive())
                return;
            Portal().Disconnect();
            self->Toast(Tr("Verbindung getrennt"), false);
            self->QueueRebuild();
        });
}

void TKXTrakkorPage::RemoveEntriesClick() {
    if (!Shell())
        return;
    // Counted again at the click, because a fetch may have added entries since the page was built.
    const int count = Portal().ImportedEntryCount(QString());
    const QPointer<TKXTrakkorPage> self(this);
    Shell()->ConfirmEx(Tr("Übernommene Einträge entfernen?"),
                       TrakkorCounted("%d aus Trakkor übernommene Einträge (Fahrten und Tankvorgänge) werden "
                                      "gelöscht. Selbst erfasste Einträge bleiben.",
                                      count),
                       Tr("Entfernen"), Tr("Abbrechen"), [self] {
                           if (!self || !self->IsLive())
                               return;
                           // The toast gives the number really removed, which can differ from the
                           // one in the question if entries changed while the dialog was open.
                           const int removed = RemoveImportedEntries(TKXApp::Current(), QString());
                           self->Toast(TrakkorCounted("%d Einträge entfernt", removed), false);
                           self->QueueRebuild();
                       });
}

// ---- advanced -----------------------------------------------------------------------------------------

void TKXTrakkorPage::BuildAdvanced() {
    // The switch lives in the page and not in the section, so it outlasts the rebuild it causes.
    TKXKit::Section(Body(), Tr("Erweitert"), FShowAdvanced ? Tr("Ausblenden") : Tr("Anzeigen"),
                    [this](QObject*) {
                        FShowAdvanced = !FShowAdvanced;
                        QueueRebuild();
                    });
    if (!FShowAdvanced)
        return;
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
    card->setObjectName(QStringLiteral("advanced"));
    TKXSwitchField* autoFetch = TKXKit::SwitchField(
        card, Tr("Automatisch abrufen"),
        Tr("Beim Start, alle 30 Minuten solange die App offen ist und am Handy beim Öffnen."),
        Portal().AutoFetch());
    autoFetch->setObjectName(QStringLiteral("auto"));
    // Saved at once, as there is no button for it. The field itself triggers this routine, so the
    // captured pointer is valid whenever it runs.
    OnChange(autoFetch, this, [autoFetch](QObject*) { Portal().SetAutoFetch(autoFetch->Checked()); });

    TKXTextField* api = TKXKit::TextField(card, Tr("Adresse der API (für Tests)"), Portal().ApiAddress());
    api->setObjectName(QStringLiteral("api"));
    api->Edit()->setPlaceholderText(TrakkorLiveApiUrl());
    // The address is offered to the portal settings on each change. While it is refused, for
    // instance half-typed, the field shows the error; an accepted one clears it with an empty
    // text.
    OnChange(api, this, [api](QObject*) {
        const bool stored = Portal().SetApiAddress(api->Edit()->text());
        api->SetError(stored ? QString()
                             : Tr("Nur https-Adressen sind erlaubt (http nur für diesen Rechner)."));
    });
    TKXKit::Text(card,
                 TrakkorFill("Leer = live (%s). Testsystem: %s", {TrakkorLiveApiUrl(), TrakkorTestApiUrl()}),
                 L::Note13);
    StartButtons(card);
    // The live address is stored as an empty setting, not as a copy of its text. The button writes
    // past the field, so a rebuild is needed to show the new value there.
    AddButton(Tr("Live"), TKXTheme::OutlineButton, QStringLiteral("globe"), [this] {
        Portal().SetApiAddress(QString());
        QueueRebuild();
    });
    AddButton(Tr("Testsystem"), TKXTheme::OutlineButton, QStringLiteral("settings"), [this] {
        Portal().SetApiAddress(TrakkorTestApiUrl());
        QueueRebuild();
    });
    TKXTextField* portal =
        TKXKit::TextField(card, Tr("Portal für „Fahrten in Trakkor öffnen“"), Portal().PortalAddress());
    portal->setObjectName(QStringLiteral("portal"));
    portal->Edit()->setPlaceholderText(TrakkorLivePortalUrl());
    // Follows the same rule as the API address. OpenPortal tests the resulting address once more
    // before it opens it.
    OnChange(portal, this, [portal](QObject*) {
        const bool stored = Portal().SetPortalAddress(portal->Edit()->text());
        portal->SetError(stored ? QString()
                                : Tr("Nur https-Adressen sind erlaubt (http nur für diesen Rechner)."));
    });
}

// ---- route --------------------------------------------------------------------------------------------

void RegisterTrakkorPage() {
    RegisterTrakkorTexts();
    InstallGpsCards();
    RegisterPage(QStringLiteral("trakkor"), [](QWidget* parent) { return new TKXTrakkorPage(parent); });
}

} // namespace kx
