#pragma once
// The page of route "sync": sync not available, its set-up on a computer, joining with a typed, linked
// or scanned code, and while sync is on its status, code and QR cards, the devices of the space, the
// storage card, the management list and the history. Every action goes through the process-wide sync
// host. Parameter "link:<sync link>" fills in the code of a link once; KSyncJoinParam opens the code
// entry straight away.

#include "sync/QrCode.h"
#include "sync/SyncEngine.h"
#include "ui/Page.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace kx {

class TKXLabel;
class TKXRectangle;
class TKXTextField;
class TKXSyncHost;

// The check of a typed code: valid, and the text to show under the field (empty while the user may
// still be typing: a code that is only too short says nothing).
bool CheckSyncCodeDraft(const QString& draft, QString& error);
// How far the progress bar reaches (0 … 1): by phase while the total is unknown, else done / total.
double SyncProgressFraction(const TKXSyncProgress& progress);
// The progress label: the phase text, with "(done / total)" from a total of 2.
QString SyncProgressLabel(const TKXSyncProgress& progress);
// A device row's title: its name as ForeignDeviceName shows it, else its platform's name; " · dieses
// Gerät" for this device.
QString SyncDeviceTitle(const TKXSyncDevice& device, const QString& thisDeviceId);
// A device row's subtitle: the platform's name and, when the stamp can be read, when it was last seen.
QString SyncDeviceSub(const TKXSyncDevice& device, const QDateTime& nowUtc);
// A history row's title: the local date and time the run started; empty when the stamp cannot be read.
QString SyncRunTitle(const TKXSyncRun& run);
// A history row's subtitle: the run's text, and a failed run's message when it says more than its status.
QString SyncRunSub(const TKXSyncRun& run);

class TKXSyncPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXSyncPage(QWidget* parent);
    ~TKXSyncPage() override;

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;
    QString Subtitle() const override;

    // The flows behind the buttons.
    void SetupClick();
    void ConnectClick();
    void JoinModeClick(bool join);
    void ChooseProvider(const QString& kind);
    void ScanClick();
    void SyncNowClick();
    void SignInClick();
    void AcceptMoveClick();
    void ReenterClick();
    void ChooseOtherClick();
    void CopyCodeClick();
    void EnlargeQrClick();
    void RemoveDeviceClick(const QString& deviceId, const QString& title);
    void SwitchStorageClick();
    void EditNameClick();
    void SaveNameClick();
    void CancelNameClick();
    void ChangeCodeClick();
    void StopSyncClick();
    void ToggleHistoryClick();
    // Shows or hides the names of the receipts the status names (too large to sync, conflict copies).
    void ToggleTooLargeClick();
    // A code and storage kind from a link or a scan, as the user would have typed them.
    void ApplyCode(const QString& code, const QString& kind);

    const QString& Provider() const { return FProvider; }
    bool JoinMode() const { return FJoinMode; }
    TKXTextField* CodeField() const { return FCodeField; }
    bool EditingName() const { return FEditName; }
    TKXTextField* NameField() const { return FNameField; }

private:
    void HostEvent(int event);
    void RebuildLater();
    void ApplyParam();
    void BuildJoin();
    void BuildSetup();
    void BuildActive();
    void BuildStorageList();
    void BuildNoteCard(const QString& icon, QRgb iconColor, QRgb fill, const QString& title,
                       const QString& text);
    void BuildSampleNote();
    void BuildLockCard();
    void BuildStatusCard();
    void BuildAwaited(QWidget* card, const TKXSyncStatus& status);
    void BuildHolds(QWidget* card, const TKXSyncStatus& status);
    void BuildDamaged(QWidget* card, const TKXSyncStatus& status);
    void BuildTooLarge(QWidget* card, const TKXSyncStatus& status);
    void BuildCodeCard();
    void BuildQrCard();
    void BuildDevices();
    void BuildLastKnownDevices(const TKXSyncStatus& status);
    // One row per device, this device's marked; with removable a sign-out button on the others.
    void BuildDeviceList(const TKXSyncStatus& status, const std::vector<TKXSyncDevice>& devices,
                         bool removable);
    void BuildStorageCard();
    void BuildManage();
    void BuildNameEditor();
    void BuildHistory();
    void UpdateProgress();
    // The QR code of the status's sync link, encoded once per link while the page lives.
    const TQrMatrix& LinkMatrix(const TKXSyncStatus& status);
    // Shows a failure's message as an error toast while the page lives.
    std::function<void(const QString& message)> ErrorToast();
    // Asks (with "Abbrechen" as the other answer); on yes runs the host step and toasts doneText (none
    // when null) or the step's failure, then rebuilds.
    void ConfirmStep(const QString& title, const QString& text, const QString& okText,
                     std::function<void()> step, const char* doneText);
    void CheckField();
    bool Desktop() const;
    bool IsLive() const;
    // Starts a sequence of action buttons in parent (the page body or a card).
    void BeginActions(QWidget* parent);
    void AddAction(const QString& caption, bool primary, const QString& icon, std::function<void()> onClick);

    int FListener = 0;
    bool FJoinMode = false;
    QString FProvider = QStringLiteral("velteric");
    QString FCodeDraft;
    TKXTextField* FCodeField = nullptr;
    TKXRectangle* FProgFill = nullptr;
    TKXRectangle* FProgTrack = nullptr;
    TKXLabel* FProgLabel = nullptr;
    QWidget* FButtonParent = nullptr;
    TKXControl* FButtons = nullptr;
    bool FShowHistory = false;
    bool FShowTooLarge = false;
    bool FEditName = false;
    QString FNameDraft;
    TKXTextField* FNameField = nullptr;
    bool FRebuildQueued = false;
    bool FDevicesRequested = false;
    QString FDevicesForOk;
    bool FParamDone = false;
    QString FQrLink;
    TQrMatrix FQrMatrix;
};

// The parameter of a way in that is there to type a code ("Mit Sync-Code verbinden").
inline constexpr const char* KSyncJoinParam = "join";

// Hands a sync link that the system opened to the program to the sync page (see the route's notes).
void SyncPageOpenLink(IKXShell* shell, const QString& link);

void RegisterSyncPageTexts();
void RegisterSyncPage();

} // namespace kx
