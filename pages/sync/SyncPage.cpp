// The sync page's frame, the set-up and the join views.
#include "pages/sync/SyncPage.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "core/SelfTest.h"
#include "logic/Demo.h"
#include "pages/sync/SyncPageLook.h"
#include "pages/sync/SyncPageParts.h"
#include "sync/CloudConfig.h"
#include "sync/CloudRegister.h"
#include "sync/SyncCode.h"
#include "sync/SyncLink.h"
#include "sync/SyncView.h"
#include "ui/QrScan.h"
#include "ui/SyncHost.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>
#include <algorithm>
#include <vector>

namespace kx {

namespace {

using L = TSyncLook;

// Marks a page parameter that carries a sync link. SyncPageOpenLink puts it in front of the link
// and ApplyParam cuts off exactly this many characters again, so both must use the same constant.
const QString KLinkParam = QStringLiteral("link:");

// The pages between their constructor and destructor. IsLive looks a page up here, and
// SyncPageOpenLink searches it for a visible page that can take a link directly.
std::vector<TKXSyncPage*>& LivePages() {
    static std::vector<TKXSyncPage*> pages;
    return pages;
}

TKXSyncHost& PageHost() {
    return SyncPageHost();
}

} // namespace

// ---- pure rules ---------------------------------------------------------------------------------------

bool CheckSyncCodeDraft(const QString& draft, QString& error) {
    // Answers true only for a complete, valid code. False with an empty error means "nothing to
    // complain about yet": the draft is empty or still too short, so the field stays quiet while
    // the user types. Callers that need a reason for the refusal must supply one themselves, as
    // ConnectClick does.
    error.clear();
    QString payload;
    const TKXCodeCheck check = ParseSyncCode(draft, payload);
    if (check == TKXCodeCheck::ccOk)
        return true;
    if (check == TKXCodeCheck::ccEmpty)
        return false;
    if (check == TKXCodeCheck::ccLength) {
        // Only ASCII letters and digits count, so dashes and spaces don't matter, and the
        // upper-casing lets a code typed in small letters count the same.
        const QString upper = draft.trimmed().toUpper();
        int count = 0;
        for (const QChar c : upper)
            if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
                ++count;
        // The prefix isn't part of the 22 characters of the code. "kxs-ab12" counts 7 - 3 = 4 and
        // stays silent; a full code counts 25 - 3 = 22.
        if (upper.startsWith(QLatin1String("KXS")))
            count -= 3;
        // Too short is normal during typing, but a 23rd character can't be mended by typing on, so
        // only then is the length reported.
        if (count > 22)
            error = SyncCodeCheckText(check);
        return false;
    }
    error = SyncCodeCheckText(check);
    return false;
}

// The filled share of the progress bar. Without a countable total it is the middle of the phase's
// eighth: phase value 3 gives 3.5 / 8 = 0.4375. With a total only the count matters and the phase
// plays no part: 3 of 12 gives 0.25, and a Done beyond Total is held at 1.
double SyncProgressFraction(const TKXSyncProgress& progress) {
    if (progress.Total < 1)
        return (static_cast<int>(progress.Phase) + 0.5) / 8.0;
    return std::min(1.0, static_cast<double>(progress.Done) / static_cast<double>(progress.Total));
}

QString SyncProgressLabel(const TKXSyncProgress& progress) {
    // A total of 0 or 1 shows the bare text, since a count such as "(1 / 1)" would tell the user
    // nothing.
    if (progress.Total < 2)
        return progress.Text;
    return QStringLiteral("%1 (%2 / %3)").arg(progress.Text).arg(progress.Done).arg(progress.Total);
}

// ---- frame --------------------------------------------------------------------------------------------

TKXSyncPage::TKXSyncPage(QWidget* parent) : TKXPage(parent) {
    // Entered in the list before subscribing, because HostEvent drops events for a page that isn't
    // listed.
    LivePages().push_back(this);
    FListener = PageHost().AddListener([this](TKXSyncEvent event) { HostEvent(event); });
}

TKXSyncPage::~TKXSyncPage() {
    // Leaving the list comes first: from here on IsLive answers false, so an event or callback
    // that still arrives during destruction does nothing. The listener holds a plain pointer to
    // this page and therefore must be removed here as well.
    std::erase(LivePages(), this);
    PageHost().RemoveListener(FListener);
}

double TKXSyncPage::ContentMaxWidth() const {
    return L::MaxWidth;
}

QString TKXSyncPage::Title() const {
    return Tr("Synchronisation");
}

QString TKXSyncPage::Subtitle() const {
    return Tr("Alle Geräte, ein Datenstand – Ende-zu-Ende verschlüsselt");
}

// Compares addresses only and doesn't touch the listed pages. It complements the QPointer checks
// in the callbacks: a QPointer is still set while this destructor runs, whereas the list entry is
// already gone.
bool TKXSyncPage::IsLive() const {
    const auto& pages = LivePages();
    return std::find(pages.begin(), pages.end(), this) != pages.end();
}

bool TKXSyncPage::Desktop() const {
    return !IsMobile();
}

// Turns host events into page updates. Status changes and unknown events rebuild the page;
// progress events, which can come in quick succession, move the existing bar instead where there
// is one.
void TKXSyncPage::HostEvent(int event) {
    if (!IsLive())
        return;
    if (event == seStatus) {
        const TKXSyncStatus status = PageHost().Status();
        // Loads the device list once per successful sync: only when sync is on and idle, and
        // LastOk differs from the one the devices were last loaded for.
        if (status.Enabled && !status.Running && !status.LastOk.isEmpty() && status.LastOk != FDevicesForOk &&
            !SyncShowsLastKnownDevices(status)) {
            // Remembered before the call, so that a status event raised by the loading finds the
            // same LastOk and doesn't start it again.
            FDevicesForOk = status.LastOk;
            PageHost().LoadDevices(true);
        }
        RebuildLater();
    } else if (event == seProgress) {
        // FProgFill is set only while the current content has a progress bar, since BuildContent
        // clears it. Without a bar the page is rebuilt to fit the new state.
        if (FProgFill)
            UpdateProgress();
        else
            RebuildLater();
    } else {
        RebuildLater();
    }
}

// Merges any number of requests into one queued rebuild. The delay also lets a click or change
// handler of a widget on this page finish before the content it belongs to is replaced.
void TKXSyncPage::RebuildLater() {
    if (FRebuildQueued)
        return;
    FRebuildQueued = true;
    QueueToMain(this, [this] {
        // Cleared before Rebuild, so a request made during the rebuild queues a new one instead of
        // being lost.
        FRebuildQueued = false;
        // A request that comes due while the page is hidden is dropped, not kept for later.
        if (isVisible())
            Rebuild();
    });
}

// Chooses the view anew on each build: the active view when sync is on, the join view on the phone
// or when asked for, else the set-up view. The phone has no set-up view; it only joins with a
// code.
void TKXSyncPage::BuildContent() {
    ClearHeaderActions();
    // These point into the previous content. Other methods test them for null to learn whether the
    // widget exists in the current view, so they must be cleared before any branch is taken.
    FCodeField = nullptr;
    FProgFill = nullptr;
    FProgTrack = nullptr;
    FProgLabel = nullptr;
    FNameField = nullptr;
    BeginActions(Body());
    if (!PageHost().Active()) {
        TKXKit::Empty(
            Body(), QStringLiteral("cloud_off"), Tr("Synchronisation nicht verfügbar"),
            Tr("Die Datenbank konnte nicht für die Synchronisation vorbereitet werden. Bitte die App neu "
               "starten."),
            QString(), nullptr);
        return;
    }
    // Must run before the choice below, because a parameter can switch to the join view and fill
    // in the code and the storage provider.
    ApplyParam();
    if (PageHost().Status().Enabled) {
        // Forgets the join view once sync is on, so that a later build with sync off starts with
        // the set-up view on a computer.
        FJoinMode = false;
        BuildActive();
    } else if (!Desktop() || FJoinMode) {
        BuildJoin();
    } else {
        BuildSetup();
    }
}

// Takes over the parameter the page was opened with, once. BuildContent calls this on every
// rebuild; without FParamDone each one would overwrite the code the user has edited since and
// repeat the messages.
void TKXSyncPage::ApplyParam() {
    if (!FParamDone && Param() == QLatin1String(KSyncJoinParam)) {
        FParamDone = true;
        FJoinMode = true;
        return;
    }
    if (FParamDone || !Param().startsWith(KLinkParam))
        return;
    // Set before the checks, so a link that is refused is also reported just once.
    FParamDone = true;
    if (PageHost().Status().Enabled) {
        if (Shell())
            Shell()->Toast(Tr("Die Synchronisation ist auf diesem Gerät schon eingerichtet."), false);
        return;
    }
    QString code;
    QString kind;
    if (!ParseSyncLink(Param().mid(KLinkParam.size()), code, kind)) {
        if (Shell())
            Shell()->Toast(Tr("Der Link enthält keinen gültigen Sync-Code."), true);
        return;
    }
    // The code only lands in the draft; joining still takes the user's tap on the connect button.
    // A provider that isn't available is passed over and the present choice stays.
    FCodeDraft = code;
    if (!kind.isEmpty() && PageHost().ProviderAvailable(kind))
        FProvider = kind;
    if (Desktop())
        FJoinMode = true;
    if (Shell())
        Shell()->Toast(Tr("Sync-Code übernommen – tippe auf „Verbinden“."), false);
}

// Starts a new button sequence. The row itself is created by the first AddAction, so it ends up
// below everything added to the parent in between. Forgetting the old row matters after a rebuild,
// when it belongs to the replaced content.
void TKXSyncPage::BeginActions(QWidget* parent) {
    FButtonParent = parent;
    FButtons = nullptr;
}

// On a computer the buttons of one sequence share a row; on a phone each fills a row of its own.
void TKXSyncPage::AddAction(const QString& caption, bool primary, const QString& icon,
                            std::function<void()> onClick) {
    // On the phone FButtons is null again after each button, which forces a new row here; on a
    // computer the row is kept until BeginActions.
    if (!Desktop() || !FButtons)
        FButtons = TKXKit::Row(FButtonParent ? FButtonParent : Body(), L::ButtonRow);
    TKXButton* button = TKXKit::Button(
        FButtons, caption, primary ? TKXTheme::PrimaryButton : TKXTheme::OutlineButton,
        [onClick](QObject*) {
            // Calling an empty std::function would throw.
            if (onClick)
                onClick();
        },
        icon);
    if (Desktop()) {
        button->SetAlign(alLeft);
        // The new button is already among the row's children, so a count above 1 means it isn't
        // the first; only then does it need a gap on its left.
        if (FButtons->findChildren<TKXButton*>(QString(), Qt::FindDirectChildrenOnly).size() > 1)
            button->SetMargins(TKXMargins(L::ButtonGap, 0, 0, 0));
    } else {
        button->SetAlign(alClient);
        FButtons = nullptr;
    }
}

// ---- set-up and join ----------------------------------------------------------------------------------

void TKXSyncPage::BuildStorageList() {
    // Falls back to a provider when the chosen one isn't available, so that the click handlers of
    // this view start from a choice the list can show as selected. BuildJoin repeats this for the
    // phone, which doesn't show the list.
    if (!PageHost().ProviderAvailable(FProvider))
        FProvider = QStringLiteral("velteric");
    TKXCard* list = TKXKit::ListCard(Body());
    for (const QString& kind : SyncPageKinds()) {
        const bool available = PageHost().ProviderAvailable(kind);
        const bool selected = available && kind == FProvider;
        auto* row = new TKXPressable(list);
        row->setObjectName(QStringLiteral("provider_") + kind);
        row->SetHeight(Desktop() ? L::ProviderRow : L::ProviderRowPhone);
        row->SetDivider(kind != SyncPageKinds().front());
        row->SetPadding(L::ProviderRowPadding);
        // A provider that can't be used yet is still listed, but dimmed, without a click handler
        // and deaf to the mouse.
        row->SetHitTest(available);
        if (!available)
            row->SetOpacity(L::DimmedOpacity);
        else
            OnClick(row, this, [this, kind](QObject*) { ChooseProvider(kind); });
        TKXRectangle* badge = SyncIconBadge(
            row, L::ProviderBadge, selected ? TKXTheme::Action : TKXTheme::AccentPale, ProviderIcon(kind),
            L::ProviderIconSize, selected ? TKXTheme::Brand : TKXTheme::Accent);
        badge->SetAlign(alLeft);
        badge->SetMargins(TKXMargins(0, 0, L::BadgeGap, 0));
        auto* mark = new TKXRectangle(row);
        mark->SetSize(L::Mark, L::Mark);
        mark->SetRadius(L::Mark / 2);
        mark->SetStrokeThickness(L::MarkStroke);
        mark->SetFill(selected ? TKXTheme::Action : TKXTheme::Surface);
        mark->SetStroke(selected ? TKXTheme::Action : TKXTheme::InputBorder);
        // The mark and the text area let clicks through, so the whole row reacts as one button.
        mark->SetHitTest(false);
        mark->SetAlign(alRight);
        // Equal margins above and below keep the mark round, because right alignment stretches it
        // over the row's inner height. If the row were 64 high with paddings of 10 and a mark of
        // 24, the inset would be (64 - 20 - 24) / 2 = 10, leaving 24 for the mark.
        const double markInset = ((Desktop() ? L::ProviderRow : L::ProviderRowPhone) -
                                  L::ProviderRowPadding.Top - L::ProviderRowPadding.Bottom - L::Mark) /
                                 2;
        mark->SetMargins(TKXMargins(L::MarkGap, markInset, 0, markInset));
        if (selected)
            CreateIcon(mark, QStringLiteral("check"), TKXTheme::Brand, L::MarkCheck)->SetAlign(alCenter);
        auto* middle = new TKXControl(row);
        middle->SetHitTest(false);
        middle->SetAlign(alClient);
        TKXLabel* name = SyncLabel(middle, ProviderDisplayName(kind), L::Name);
        name->SetHeight(L::NameLine);
        name->SetAlign(alTop);
        QString line;
        // This provider needs no sign-in and is named as recommended; for the others that are
        // available the line tells whether the user is already signed in.
        if (kind == QLatin1String("velteric")) {
            name->SetText(ProviderDisplayName(kind) + QStringLiteral(" · ") + Tr("Empfohlen"));
            line = Tr("Vom Hersteller betrieben · keine Anmeldung nötig");
        } else if (available) {
            line = OAuthSignedIn(kind) ? Tr("Dein eigener Speicher · angemeldet")
                                       : Tr("Dein eigener Speicher · Anmeldung im Browser");
        } else {
            line = Tr("Folgt demnächst");
        }
        TKXLabel* sub = SyncLabel(middle, line, L::Note13);
        sub->SetWordWrap(!Desktop());
        sub->SetAlign(alClient);
    }
}

void TKXSyncPage::BuildNoteCard(const QString& icon, QRgb iconColor, QRgb fill, const QString& title,
                                const QString& text) {
    TKXCard* note = TKXKit::Card(Body(), TKXTheme::CardPadding, TKXTheme::CardGapTight);
    note->SetFillColor(fill);
    // A colour of 0 is fully transparent, so the card has no visible outline.
    note->SetStrokeColor(0);
    TKXControl* head = TKXKit::Row(note, L::NoteHead);
    CreateIcon(head, icon, iconColor, L::NoteIcon)->SetAlign(alLeft);
    TKXLabel* heading = SyncLabel(head, title, L::NoteTitle);
    heading->SetAlign(alClient);
    heading->SetMargins(TKXMargins(L::NoteIconGap, 0, 0, 0));
    TKXKit::Text(note, text, L::Body14);
}

void TKXSyncPage::BuildSampleNote() {
    // Stays false if the check fails before it has an answer; the page is then built without the
    // note.
    bool demo = false;
    RunGuarded(this, "sample data check", [&] { demo = HasDemoData(TKXApp::Current().Repo()); });
    if (!demo)
        return;
    BuildNoteCard(
        QStringLiteral("info"), TKXTheme::SoonStrong, TKXTheme::SoonBack,
        Tr("Beispieldaten werden nicht synchronisiert"),
        Tr("Die Beispielfahrzeuge bleiben nur auf diesem Gerät. Deine eigenen Fahrzeuge und Einträge "
           "werden übertragen. Beispieldaten entfernst du in den Einstellungen."));
}

void TKXSyncPage::BuildLockCard() {
    BuildNoteCard(
        QStringLiteral("lock"), TKXTheme::Accent, TKXTheme::AccentPale, Tr("Ende-zu-Ende verschlüsselt"),
        Tr("Deine Daten werden auf dem Gerät verschlüsselt, bevor sie es verlassen. Der Speicheranbieter – "
           "auch Velteric – sieht nur unlesbare Daten. Der Schlüssel steckt im Sync-Code."));
}

void TKXSyncPage::BuildSetup() {
    TKXKit::Section(Body(), Tr("Sync einrichten"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingWide, TKXTheme::CardGapSmall);
    TKXKit::Text(card, Tr("Wo sollen die verschlüsselten Daten liegen?"), L::Heading20);
    TKXKit::Text(
        card,
        Tr("Danach bekommst du einen Sync-Code für Handy, Tablet und weitere Rechner. Den Speicherort kannst "
           "du später jederzeit wechseln."),
        L::Note15);
    // Comes before the buttons also because it corrects FProvider, which SetupClick passes on.
    BuildStorageList();
    BuildSampleNote();
    BeginActions(Body());
    AddAction(Tr("Sync einrichten"), true, QStringLiteral("sync"), [this] { SetupClick(); });
    AddAction(Tr("Vorhandenen Code eingeben"), false, QStringLiteral("key"), [this] { JoinModeClick(true); });
    BuildLockCard();
}

// Two layouts around the same code field. The phone leads with scanning and offers the storage
// provider through a picker; the computer shows the provider list and a way back to the set-up
// view. Both end in ConnectClick.
void TKXSyncPage::BuildJoin() {
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingWide, TKXTheme::CardGap);
    if (!Desktop()) {
        SyncIconBadge(TKXKit::Row(card, L::JoinBadge), L::JoinBadge, TKXTheme::SoonBack,
                      QStringLiteral("sync"), L::JoinIcon, TKXTheme::SoonStrong)
            ->SetAlign(alLeft);
        TKXKit::Text(card, Tr("Mit deinem Rechner synchronisieren"), L::Heading22);
        TKXKit::Text(
            card,
            Tr("Scanne den QR-Code oder gib den Sync-Code ein, den dir Karvex auf deinem Rechner anzeigt. "
               "Danach sind Fahrzeuge, Einträge und Belege auf allen Geräten gleich."),
            L::Body15);
        // Both lead to a picture file here: this platform has neither camera nor photo library.
        TKXKit::Button(
            TKXKit::Row(card, L::ScanButtonRow), Tr("QR-Code scannen"), TKXTheme::DarkButton,
            [this](QObject*) { ScanClick(); }, QStringLiteral("camera"))
            ->SetAlign(alClient);
        TKXKit::Button(
            TKXKit::Row(card, L::ButtonRow), Tr("Aus Fotos wählen"), TKXTheme::OutlineButton,
            [this](QObject*) { ScanClick(); }, QStringLiteral("file"))
            ->SetAlign(alClient);
        TKXLabel* or_ = SyncLabel(TKXKit::Row(card, L::OrLine), Tr("oder Code eintippen"), L::NoteStrong14);
        or_->SetHAlign(taCenter);
        or_->SetAlign(alClient);
    } else {
        TKXKit::Text(card, Tr("Vorhandenen Code eingeben"), L::Heading20);
        TKXKit::Text(
            card,
            Tr("Hast du die Synchronisation schon auf einem anderen Rechner eingerichtet? Gib dessen "
               "Sync-Code ein – dieser Rechner bekommt dann denselben Datenstand. Vorhandene Daten werden "
               "zusammengeführt."),
            L::Body15);
    }
    // Filled from FCodeDraft, which outlives the field: choosing a provider or scanning rebuilds
    // the page, and the typed code must still be there afterwards.
    FCodeField = TKXKit::TextField(card, Tr("Sync-Code"), FCodeDraft);
    FCodeField->setObjectName(QStringLiteral("code"));
    // Five groups of four and one of two make the 22 characters that CheckSyncCodeDraft counts
    // after the prefix.
    FCodeField->Edit()->setPlaceholderText(QStringLiteral("KXS-XXXX-XXXX-XXXX-XXXX-XXXX-XX"));
    QFont font = FCodeField->Edit()->font();
    font.setPixelSize(Desktop() ? L::CodeInputSize : L::CodeInputSizePhone);
    // Changes only how the text is drawn. Text() still returns the letters as typed, so the check
    // can't rely on capitals.
    font.setCapitalization(QFont::AllUppercase);
    FCodeField->Edit()->setFont(font);
    OnChange(FCodeField, this, [this](QObject*) {
        if (!FCodeField)
            return;
        // Kept in step with each change and checked in place, without a rebuild that would replace
        // the field under the user's cursor.
        FCodeDraft = FCodeField->Text().trimmed();
        CheckField();
    });
    // A draft restored or scanned before this build gets its error at once, not only at the next
    // keystroke.
    if (!FCodeDraft.isEmpty())
        CheckField();
    if (!Desktop()) {
        TKXKit::Text(card, Tr("Den Code zeigt Karvex für %1 unter Synchronisation an.").arg(PlatformName()),
                     L::Note13);
        if (!PageHost().ProviderAvailable(FProvider))
            FProvider = QStringLiteral("velteric");
        TKXControl* row = TKXKit::Row(card, L::ChangeRow);
        TKXLabel* change = SyncLabel(row, Tr("Ändern"), L::LinkBlue);
        // Makes the label clickable; the pointing hand shows it.
        change->SetHitTest(true);
        change->setCursor(Qt::PointingHandCursor);
        change->SetAlign(alRight);
        change->SetWidth(TextWidth(change->Text(), L::LinkBlue) + 4);
        OnClick(change, this, [this](QObject*) {
            const std::vector<TKXChoiceItem> items = SyncStorageChoices(QString(), true);
            if (Shell())
                Shell()->ShowPicker(Tr("Speicherort"), items, FProvider, [this](const QString& kind) {
                    if (!IsLive())
                        return;
                    // A provider that isn't available only brings up a message and leaves the
                    // current choice as it is.
                    if (PageHost().ProviderAvailable(kind))
                        ChooseProvider(kind);
                    else if (Shell())
                        Shell()->Toast(SyncFilled("%s folgt demnächst.", ProviderDisplayName(kind)), true);
                });
        });
        SyncLabel(row, SyncFilled("Speicherort: %s", ProviderDisplayName(FProvider)), L::NoteStrong14)
            ->SetAlign(alClient);
        TKXKit::Text(
            card,
            FProvider != QLatin1String("velteric")
                ? SyncFilled("Nach „Verbinden“ meldest du dich bei %s an.", ProviderDisplayName(FProvider))
                : Tr("Wie auf deinem Rechner. Die Velteric Cloud braucht keine Anmeldung."),
            L::Note13);
        BeginActions(Body());
        AddAction(Tr("Verbinden"), true, QStringLiteral("sync"), [this] { ConnectClick(); });
    } else {
        TKXKit::Button(
            TKXKit::Row(card, L::ButtonRow), Tr("QR-Code aus Bilddatei lesen"), TKXTheme::OutlineButton,
            [this](QObject*) { ScanClick(); }, QStringLiteral("qr"));
        // Here the list doesn't pick a new place but names the existing one: JoinWithCode gets the
        // code together with this provider.
        TKXKit::Text(Body(), Tr("Speicherort – derselbe wie auf dem anderen Rechner:"), L::NoteStrong14);
        BuildStorageList();
        BeginActions(Body());
        AddAction(Tr("Verbinden"), true, QStringLiteral("sync"), [this] { ConnectClick(); });
        AddAction(Tr("Zurück"), false, QStringLiteral("chevron_left"), [this] { JoinModeClick(false); });
    }
    BuildSampleNote();
    BuildLockCard();
}

void TKXSyncPage::CheckField() {
    if (!FCodeField)
        return;
    QString error;
    // The result isn't needed: the error is empty for a valid or unfinished code, and setting an
    // empty text takes an earlier error off the field.
    CheckSyncCodeDraft(FCodeDraft, error);
    FCodeField->SetError(error);
}

void TKXSyncPage::JoinModeClick(bool join) {
    FJoinMode = join;
    RebuildLater();
}

// Doesn't check availability; callers offer or pass on only available kinds. The rebuild redraws
// the marks and the texts that depend on the provider.
void TKXSyncPage::ChooseProvider(const QString& kind) {
    FProvider = kind;
    RebuildLater();
}

// Signs in first and sets up in the callback, which may run much later, when the user has long
// left the page. That is why it holds a QPointer and returns early if the page is gone or being
// destroyed.
void TKXSyncPage::SetupClick() {
    const QPointer<TKXSyncPage> self(this);
    PageHost().EnsureSignedIn(
        FProvider,
        [self] {
            if (!self || !self->IsLive())
                return;
            // SetupNew reports failure by exception, which is turned into a message here rather
            // than escaping into the sign-in code. The rebuild follows either way; after a success
            // BuildContent finds sync enabled and shows the active view.
            try {
                PageHost().SetupNew(self->FProvider);
                if (self->Shell())
                    self->Shell()->Toast(Tr("Synchronisation eingerichtet – dein Sync-Code steht oben."),
                                         false);
            } catch (const std::exception& e) {
                if (self->Shell())
                    self->Shell()->Toast(UserMessageOf(e), true);
            }
            self->RebuildLater();
        },
        ErrorToast());
}

void TKXSyncPage::ConnectClick() {
    // Reads the field once more, so the check and the join use what is visible now.
    if (FCodeField)
        FCodeDraft = FCodeField->Text().trimmed();
    QString error;
    if (!CheckSyncCodeDraft(FCodeDraft, error)) {
        // An empty or unfinished code is refused without a text, which suits typing but not a
        // click. "KXS-AB12", silent so far, gets the length message here.
        if (error.isEmpty())
            error = SyncCodeCheckText(TKXCodeCheck::ccLength);
        if (FCodeField)
            FCodeField->SetError(error);
        else if (Shell())
            Shell()->Toast(error, true);
        return;
    }
    const QPointer<TKXSyncPage> self(this);
    PageHost().EnsureSignedIn(
        FProvider,
        [self] {
            if (!self || !self->IsLive())
                return;
            try {
                PageHost().JoinWithCode(self->FCodeDraft, self->FProvider);
                // Cleared only after success; when joining throws, the draft survives for another
                // try.
                self->FCodeDraft.clear();
                if (self->Shell())
                    self->Shell()->Toast(Tr("Verbunden – die Daten werden jetzt abgeglichen."), false);
            } catch (const std::exception& e) {
                if (self->FCodeField)
                    self->FCodeField->SetError(UserMessageOf(e));
                else if (self->Shell())
                    self->Shell()->Toast(UserMessageOf(e), true);
            }
            self->RebuildLater();
        },
        ErrorToast());
}

void TKXSyncPage::ScanClick() {
    // Ignores a second click while a scan is still running.
    if (QrScanBusy())
        return;
    const QPointer<TKXSyncPage> self(this);
    ScanSyncQr(Shell(), qrsFile, [self](const QString& code, const QString& kind) {
        if (self && self->IsLive())
            self->ApplyCode(code, kind);
    });
}

// Takes a scanned or linked code into the draft without connecting. Unlike ApplyParam it tells the
// user when the provider named with the code isn't available; the earlier choice then stays, but
// the code is taken over all the same.
void TKXSyncPage::ApplyCode(const QString& code, const QString& kind) {
    FCodeDraft = code;
    if (!kind.isEmpty()) {
        if (PageHost().ProviderAvailable(kind))
            FProvider = kind;
        else if (Shell())
            Shell()->Toast(SyncFilled("%s folgt demnächst.", ProviderDisplayName(kind)), true);
    }
    // On a computer the join view has to be asked for, or the rebuild would show the set-up view
    // without the code; the phone shows it anyway while sync is off.
    if (Desktop())
        FJoinMode = true;
    RebuildLater();
}

// Entry point for a sync link opened from outside the page. A computer only explains where to
// enter the code and doesn't read the link.
void SyncPageOpenLink(IKXShell* shell, const QString& link) {
    if (!shell)
        return;
    if (shell->FormFactor() == ffDesktop) {
        shell->Toast(
            Tr("Den QR-Code scannst du mit dem Handy. Am Rechner: Synchronisation › Vorhandenen Code "
               "eingeben."),
            false);
        return;
    }
    QString code;
    QString kind;
    for (TKXSyncPage* page : LivePages()) {
        // A visible page takes the code directly, so no second sync page is stacked on top. Only
        // the first match is served.
        if (page->isVisible() && !PageHost().Status().Enabled && ParseSyncLink(link, code, kind)) {
            page->ApplyCode(code, kind);
            shell->Toast(Tr("Sync-Code übernommen – tippe auf „Verbinden“."), false);
            return;
        }
    }
    // Also reached when sync is already on or the link can't be read: ApplyParam of the newly
    // opened page parses it again and shows the fitting message.
    shell->Push(QStringLiteral("sync"), KLinkParam + link);
}

} // namespace kx
