// The sync page while sync is on: the status card with its progress and actions, the code card and the
// QR card for phones.
#include "pages/sync/SyncPage.h"

#include "core/Lang.h"
#include "pages/sync/SyncPageLook.h"
#include "pages/sync/SyncPageParts.h"
#include "sync/CloudConfig.h"
#include "sync/OAuthSignIn.h"
#include "sync/QrCode.h"
#include "sync/SyncLink.h"
#include "sync/SyncView.h"
#include "ui/QrScan.h"
#include "ui/SyncHost.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Spin.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>

namespace kx {

namespace {

using L = TSyncLook;

struct TLevelLook {
    QRgb Fill;
    QRgb Fore;
    const char* Icon;
};

TLevelLook LevelLook(TKXSyncLevel level) {
    switch (level) {
    case slOk:
        return {TKXTheme::GoodBack, TKXTheme::GoodStrong, "check"};
    case slBusy:
        return {TKXTheme::AccentPale, TKXTheme::Accent, "sync"};
    case slWarn:
        return {TKXTheme::SoonBack, TKXTheme::SoonStrong, "alert"};
    case slError:
        return {TKXTheme::DueBack, TKXTheme::DueStrong, "alert"};
    case slOff:
        break;
    }
    return {TKXTheme::AccentPale, TKXTheme::TextMuted, "cloud_off"};
}

TKXSyncHost& Host() {
    return SyncPageHost();
}

// The status card's head: the mark at the top left and beside it the headline, wrapped onto as many
// lines as the width needs (a count of receipts makes it long for a phone), over the time of the last
// sync. As high as its texts, never lower than the mark.
class TSyncStatusHead : public TKXControl, public IKXAutoHeight {
public:
    explicit TSyncStatusHead(QWidget* parent) : TKXControl(parent) {
        SetHitTest(false);
        SetPadding(TKXMargins(L::StatusBadge, 0, 0, 0));
        SetInitialSize(0, L::StatusBadge);
    }
    // Set once, after the head's children are made.
    void SetHeadline(TKXText* headline) { FHeadline = headline; }
    double HeightForWidth(double width) override {
        return std::max(L::StatusBadge, L::StatusTextMargins.Top + HeadlineHeight(width) + L::LastSyncLine +
                                            L::StatusTextMargins.Bottom);
    }

protected:
    void DoRealign() override {
        if (FHeadline)
            FHeadline->SetHeight(HeadlineHeight(Width()));
        TKXControl::DoRealign();
    }

private:
    double HeadlineHeight(double width) const {
        if (!FHeadline)
            return L::HeadlineLine;
        const double room = width - Padding().Left - L::StatusTextMargins.Left - L::StatusTextMargins.Right;
        return std::max(L::HeadlineLine, FHeadline->HeightForWidth(room));
    }

    QPointer<TKXText> FHeadline;
};

// A warning line of the status card: the alert mark at the left and beside it the text, wrapped onto as
// many lines as the width needs (a device's name may be long). As high as its text with an inset above
// and below, never lower than a one-line row; the text sits in the middle of the line's height.
class TSyncWarnLine : public TKXControl, public IKXAutoHeight {
public:
    TSyncWarnLine(QWidget* parent, const QString& text) : TKXControl(parent) {
        SetHitTest(false);
        SetInitialSize(0, L::WarnRow);
        CreateIcon(this, QStringLiteral("alert"), TKXTheme::SoonStrong, L::WarnIcon)->SetAlign(alLeft);
        FText = TKXKit::Text(this, text, L::Warning13);
    }
    double HeightForWidth(double width) override {
        if (!FText)
            return L::WarnRow;
        return std::max(L::WarnRow, FText->HeightForWidth(TextRoom(width)) + 2 * L::WarnTextInset);
    }

protected:
    // Also runs while the constructor docks the mark, before the text is there.
    void DoRealign() override {
        TKXControl::DoRealign();
        if (!FText)
            return;
        const double room = TextRoom(Width());
        const double height = FText->HeightForWidth(room);
        FText->SetBounds(L::WarnIcon + L::WarnIconGap, (Height() - height) / 2, room, height);
    }

private:
    static double TextRoom(double width) { return std::max(0.0, width - L::WarnIcon - L::WarnIconGap); }

    QPointer<TKXText> FText;
};

} // namespace

const TQrMatrix& TKXSyncPage::LinkMatrix(const TKXSyncStatus& status) {
    // Encoding takes longer than the rest of a build; the page rebuilds on every status event.
    const QString link = BuildSyncLink(status.Code, status.Provider);
    if (link != FQrLink || FQrMatrix.empty()) {
        FQrMatrix = QrEncodeText(link, TQrStufe::qsM, -1);
        FQrLink = link;
    }
    return FQrMatrix;
}

void TKXSyncPage::BuildActive() {
    BuildStatusCard();
    if (Desktop()) {
        BuildCodeCard();
        BuildQrCard();
    }
    BuildDevices();
    BuildStorageCard();
    if (!Desktop())
        BuildCodeCard();
    BuildManage();
    BuildHistory();
    // After a set-up step the host forgets the list; the page asks again rather than show "loading"
    // until the next successful run. A space that is gone has no list to read: the page shows the last
    // known one, and a read of nothing would take its place.
    if (SyncShowsLastKnownDevices(Host().Status()))
        return;
    if (!FDevicesRequested || Host().DevicesLoad() == dlNone) {
        FDevicesRequested = true;
        Host().LoadDevices(false);
    }
}

void TKXSyncPage::BuildStatusCard() {
    const TKXSyncStatus status = Host().Status();
    const TKXSyncView view = SyncViewOf(status, Desktop());
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingWide, TKXTheme::StackGap);
    card->setObjectName(QStringLiteral("status"));
    auto* head = new TSyncStatusHead(card);
    const TLevelLook look = LevelLook(view.Level);
    auto* badge = new TKXRectangle(head);
    badge->setObjectName(QStringLiteral("mark"));
    badge->SetBounds(0, 0, L::StatusBadge, L::StatusBadge);
    badge->SetRadius(L::BadgeRadiusShare * L::StatusBadge);
    badge->SetFill(look.Fill);
    badge->SetStroke(0);
    badge->SetHitTest(false);
    TKXIcon* icon = CreateIcon(badge, QString::fromLatin1(look.Icon), look.Fore, L::StatusIcon);
    icon->SetAlign(alCenter);
    if (view.Level == slBusy)
        CreateSpinAnimation(icon, true);
    auto* texts = new TKXControl(head);
    texts->SetHitTest(false);
    texts->SetAlign(alClient);
    texts->SetMargins(L::StatusTextMargins);
    TKXText* headline = TKXKit::Text(texts, view.Headline, L::Headline);
    headline->setObjectName(QStringLiteral("headline"));
    headline->SetAlign(alTop);
    SyncLabel(texts, LastSyncText(status, SyncNowUtc()), L::Note14)->SetAlign(alClient);
    head->SetHeadline(headline);
    TKXKit::Text(card, view.Detail, L::Body15);
    BuildAwaited(card, status);
    BuildHolds(card, status);
    BuildDamaged(card, status);
    BuildTooLarge(card, status);
    if (status.Running) {
        FProgTrack = new TKXRectangle(card);
        FProgTrack->SetHeight(L::ProgressHeight);
        FProgTrack->SetRadius(L::ProgressHeight / 2);
        FProgTrack->SetFill(TKXTheme::AccentPale);
        FProgTrack->SetStroke(0);
        FProgTrack->SetHitTest(false);
        FProgFill = new TKXRectangle(FProgTrack);
        FProgFill->SetRadius(L::ProgressHeight / 2);
        FProgFill->SetFill(TKXTheme::Action);
        FProgFill->SetStroke(0);
        FProgFill->SetHitTest(false);
        FProgFill->SetBounds(0, 0, L::ProgressMin, L::ProgressHeight);
        FProgLabel = SyncLabel(TKXKit::Row(card, L::ProgressLine), QString(), L::Note13);
        FProgLabel->SetAlign(alClient);
        QueueToMain(this, [this] {
            if (FProgFill)
                UpdateProgress();
        });
    } else if (!status.LastError.isEmpty() && (view.Level == slWarn || view.Level == slError)) {
        TKXKit::Text(card, SyncFilled("Meldung: %s", status.LastError), L::Note13);
    }
    BeginActions(Body());
    bool other = false;
    switch (view.Action) {
    case saSignIn:
        AddAction(Tr("Anmelden"), true, QStringLiteral("user"), [this] { SignInClick(); });
        other = true;
        break;
    case saSwitchProvider:
        if (Desktop()) {
            AddAction(Tr("Speicherort wechseln"), true, QStringLiteral("cloud"),
                      [this] { SwitchStorageClick(); });
            other = true;
        }
        break;
    case saAcceptMove:
        AddAction(SyncFilled("Zu %s wechseln", ProviderDisplayName(status.MovedTo)), true,
                  QStringLiteral("cloud"), [this] { AcceptMoveClick(); });
        other = true;
        break;
    case saCheckCode:
        AddAction(Tr("Code neu eingeben"), true, QStringLiteral("key"), [this] { ReenterClick(); });
        other = true;
        break;
    case saChooseProvider:
        AddAction(Tr("Code neu eingeben"), true, QStringLiteral("key"), [this] { ReenterClick(); });
        AddAction(Tr("Anderen Speicherort wählen"), false, QStringLiteral("cloud"),
                  [this] { ChooseOtherClick(); });
        other = true;
        break;
    case saNone:
    case saSyncNow:
        break;
    }
    if (status.Running)
        AddAction(Tr("Läuft …"), false, QStringLiteral("sync"), nullptr);
    else
        AddAction(Tr("Jetzt synchronisieren"), !other, QStringLiteral("refresh"), [this] { SyncNowClick(); });
}

// The packages of other devices the last run to pull still awaited: warning lines for each device, what
// a damaged object holds up and who replaces it, and what becomes of those on their way. Rows, not
// receipts: the receipts' button does not show or hide them.
void TKXSyncPage::BuildAwaited(QWidget* card, const TKXSyncStatus& status) {
    for (const QString& line : SyncAwaitedTexts(status))
        (new TSyncWarnLine(card, line))->setObjectName(QStringLiteral("awaited"));
    if (SyncAwaitsOnTheWay(status))
        TKXKit::Text(card,
                     Tr("Dieses Gerät übernimmt die Änderungen von selbst, sobald sie im Speicher ankommen."),
                     L::Note13)
            ->setObjectName(QStringLiteral("awaitedNote"));
}

// The devices whose records keep old data in the storage, each a warning line with the way out. Names
// and the way out follow the device list below once it has been loaded; while it loads again, the host
// keeps the list before, so the lines do not change back and forth.
void TKXSyncPage::BuildHolds(QWidget* card, const TKXSyncStatus& status) {
    const bool known = Host().DevicesLoad() == dlLoaded || !Host().Devices().empty();
    const std::vector<TKXSyncDevice>* devices = known ? &Host().Devices() : nullptr;
    for (const QString& line : SyncHoldTexts(status, devices, SyncNowUtc(), Desktop()))
        (new TSyncWarnLine(card, line))->setObjectName(QStringLiteral("hold"));
}

// The objects in the storage the last run skipped as damaged, named so they can be removed or replaced,
// and below them the way out where no device replaces what they hold up.
void TKXSyncPage::BuildDamaged(QWidget* card, const TKXSyncStatus& status) {
    const QString line = SyncDamagedText(status);
    if (!line.isEmpty())
        (new TSyncWarnLine(card, line))->setObjectName(QStringLiteral("damaged"));
    const QString wayOut = SyncDamagedWayOutText(status, Desktop());
    if (!wayOut.isEmpty())
        TKXKit::Text(card, wayOut, L::Body14)->setObjectName(QStringLiteral("damagedWayOut"));
}

// The receipts the status names, those sync leaves home for their size, those the last run left out
// and the conflict copies it kept: a warning line for each kind and, on demand, their names.
void TKXSyncPage::BuildTooLarge(QWidget* card, const TKXSyncStatus& status) {
    if (status.TooLarge.isEmpty() && status.Skipped.empty() && status.ConflictCopies.isEmpty())
        return;
    const auto addKind = [&](const QStringList& names, const QString& text, const QString& objectName) {
        if (names.isEmpty())
            return;
        (new TSyncWarnLine(card, text))->setObjectName(objectName);
        if (FShowTooLarge) {
            for (const QString& name : names)
                TKXKit::Text(card, name, L::Note13)->setObjectName(objectName + QStringLiteral("Name"));
        }
    };
    addKind(status.TooLarge, SyncTooLargeText(status), QStringLiteral("tooLarge"));
    addKind(SyncSkippedNames(status), SyncSkippedText(status), QStringLiteral("skipped"));
    addKind(status.ConflictCopies, SyncConflictCopiesText(status), QStringLiteral("conflictCopies"));
    TKXKit::Button(
        TKXKit::Row(card, L::ButtonRow), FShowTooLarge ? Tr("Belege ausblenden") : Tr("Belege zeigen"),
        TKXTheme::OutlineButton, [this](QObject*) { ToggleTooLargeClick(); },
        FShowTooLarge ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down"));
}

void TKXSyncPage::ToggleTooLargeClick() {
    FShowTooLarge = !FShowTooLarge;
    RebuildLater();
}

void TKXSyncPage::UpdateProgress() {
    if (!FProgFill || !FProgTrack)
        return;
    const TKXSyncProgress& progress = Host().Progress();
    const double width = std::max(L::ProgressMin, SyncProgressFraction(progress) * FProgTrack->Width());
    FProgFill->SetBounds(0, 0, width, L::ProgressHeight);
    if (FProgLabel)
        FProgLabel->SetText(SyncProgressLabel(progress));
}

void TKXSyncPage::BuildCodeCard() {
    const TKXSyncStatus status = Host().Status();
    if (status.Code.isEmpty())
        return;
    TKXKit::Section(Body(), Tr("Dein Sync-Code"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingWide, TKXTheme::StackGap);
    card->setObjectName(QStringLiteral("code"));
    if (Desktop()) {
        TKXControl* row = TKXKit::Row(card, L::ChipRow);
        const QStringList groups = CodeGroups(status.Code);
        for (int i = 0; i < groups.size(); ++i) {
            const bool edge = i == 0 || i == groups.size() - 1;
            auto* chip = new TKXRectangle(row);
            chip->SetHitTest(false);
            chip->SetStroke(0);
            chip->SetRadius(L::ChipRadius);
            chip->SetFill(edge ? TKXTheme::WindowBackground : TKXTheme::AccentPale);
            chip->SetWidth(TextWidth(groups[i], L::CodeChip) + L::ChipExtra);
            chip->SetAlign(alLeft);
            if (i > 0)
                chip->SetMargins(TKXMargins(L::ChipGap, 0, 0, 0));
            TKXLabel* text = SyncLabel(chip, groups[i],
                                       L::CodeChip.WithColor(edge ? TKXTheme::TextMuted : TKXTheme::Brand));
            text->SetHAlign(taCenter);
            text->SetAlign(alClient);
        }
        TKXKit::Text(
            card, Tr("Gib diesen Code in der Karvex-App auf deinem Handy unter Mehr › Synchronisation ein."),
            L::Strong16);
        TKXKit::Text(
            card,
            Tr("Weitere Rechner: Synchronisation › Vorhandenen Code eingeben. Behandle den Code wie ein "
               "Passwort – er ist zugleich der Schlüssel zu deinen Daten."),
            L::Note14);
    } else {
        TKXKit::Text(card, status.Code, L::CodePhone);
        TKXKit::Text(card, Tr("Mit diesem Code verbindest du weitere Handys und Tablets."), L::Note14);
    }
    TKXKit::Button(
        TKXKit::Row(card, L::ButtonRow), Tr("Kopieren"), TKXTheme::OutlineButton,
        [this](QObject*) { CopyCodeClick(); }, QStringLiteral("copy"));
}

void TKXSyncPage::BuildQrCard() {
    const TKXSyncStatus status = Host().Status();
    if (status.Code.isEmpty() || !status.Enabled || !Host().Engine())
        return;
    TQrMatrix matrix;
    RunGuarded(this, "sync QR code", [&] { matrix = LinkMatrix(status); });
    if (matrix.empty())
        return;
    TKXKit::Section(Body(), Tr("Mit dem Handy scannen"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingWide, TKXTheme::StackGap);
    card->setObjectName(QStringLiteral("qr"));
    TKXControl* row = TKXKit::Row(card, L::QrSide);
    TKXQrView* view = CreateQrView(row, matrix, L::QrSide);
    view->SetAlign(alLeft);
    view->SetMargins(TKXMargins(0, 0, L::QrGap, 0));
    TKXStack* column = TKXKit::Stack(row, L::QrColumnGap);
    column->SetAlign(alClient);
    TKXKit::Text(column, Tr("Handy mit diesem Rechner verbinden"), L::Heading20);
    TKXKit::Text(
        column,
        Tr("Handy: Karvex › Mehr › Synchronisation › QR-Code scannen – oder einfach mit der Kamera-App."),
        L::Body15);
    TKXControl* warn = TKXKit::Row(column, L::WarnRow);
    CreateIcon(warn, QStringLiteral("lock"), TKXTheme::SoonStrong, L::WarnIcon)->SetAlign(alLeft);
    TKXLabel* warning = SyncLabel(
        warn, Tr("Zeig den QR-Code nur deinen eigenen Geräten – er enthält den Schlüssel zu deinen Daten."),
        L::Warning13);
    warning->SetWordWrap(true);
    warning->SetAlign(alClient);
    warning->SetMargins(TKXMargins(L::WarnIconGap, 0, 0, 0));
    TKXKit::Button(
        TKXKit::Row(column, L::ButtonRow), Tr("QR-Code vergrößern"), TKXTheme::OutlineButton,
        [this](QObject*) { EnlargeQrClick(); }, QStringLiteral("expand"));
}

// ---- the cards' flows ----------------------------------------------------------------------------------

void TKXSyncPage::SyncNowClick() {
    if (!Host().Engine())
        return;
    if (Host().Status().Running) {
        if (Shell())
            Shell()->Toast(Tr("Synchronisation läuft gerade"), false);
        return;
    }
    Host().SyncNowAsync();
}

void TKXSyncPage::SignInClick() {
    const QString kind = Host().Status().Provider;
    if (!IsOAuthKind(kind)) {
        Host().SyncNowAsync();
        return;
    }
    const QPointer<TKXSyncPage> self(this);
    StartOAuthSignIn(kind, [self](bool ok, const QString& message) {
        if (ok)
            Host().SyncNowAsync();
        else if (self && self->Shell())
            self->Shell()->Toast(message, true);
    });
}

void TKXSyncPage::AcceptMoveClick() {
    const QString kind = Host().Status().MovedTo;
    if (kind.isEmpty())
        return;
    const QPointer<TKXSyncPage> self(this);
    Host().EnsureSignedIn(
        kind,
        [self, kind] {
            if (!self)
                return;
            try {
                Host().AcceptMove();
                if (self->Shell())
                    self->Shell()->Toast(SyncFilled("Umgestellt auf %s", ProviderDisplayName(kind)), false);
            } catch (const std::exception& e) {
                if (self->Shell())
                    self->Shell()->Toast(UserMessageOf(e), true);
            }
        },
        ErrorToast());
}

void TKXSyncPage::ReenterClick() {
    ConfirmStep(
        Tr("Code neu eingeben?"),
        Tr("Die Verbindung mit dem bisherigen Code wird hier beendet. Deine Daten auf diesem Gerät "
           "bleiben."),
        Tr("Neu eingeben"),
        [this] {
            Host().Disable();
            FJoinMode = true;
            FCodeDraft.clear();
        },
        nullptr);
}

void TKXSyncPage::ChooseOtherClick() {
    if (!Shell())
        return;
    const TKXSyncStatus status = Host().Status();
    const std::vector<TKXChoiceItem> items = SyncStorageChoices(status.Provider, true);
    const QPointer<TKXSyncPage> self(this);
    const QString code = status.Code;
    Shell()->ShowPicker(Tr("Speicherort"), items, QString(), [self, code](const QString& kind) {
        if (!self || !self->Shell())
            return;
        if (!Host().ProviderAvailable(kind)) {
            self->Shell()->Toast(SyncFilled("%s folgt demnächst.", ProviderDisplayName(kind)), true);
            return;
        }
        Host().EnsureSignedIn(
            kind,
            [self, code, kind] {
                try {
                    Host().JoinWithCode(code, kind);
                } catch (const std::exception& e) {
                    if (self && self->Shell())
                        self->Shell()->Toast(UserMessageOf(e), true);
                }
            },
            self->ErrorToast());
    });
}

void TKXSyncPage::CopyCodeClick() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString code = Host().Status().Code;
    if (!clipboard || code.isEmpty())
        return;
    clipboard->setText(code);
    if (Shell())
        Shell()->Toast(Tr("Sync-Code kopiert"), false);
}

void TKXSyncPage::EnlargeQrClick() {
    const TKXSyncStatus status = Host().Status();
    const TQrMatrix matrix = LinkMatrix(status);
    ShowQrOverlay(
        Shell(), matrix, Tr("Mit dem Handy scannen"),
        Tr("Handy: Karvex › Mehr › Synchronisation › QR-Code scannen – oder einfach mit der Kamera-App.") +
            QLatin1Char(' ') +
            Tr("Zeig den QR-Code nur deinen eigenen Geräten – er enthält den Schlüssel zu deinen Daten."));
}

} // namespace kx
