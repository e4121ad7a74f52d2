#pragma once
// The page of route "sync": sync not available, its set-up on a computer, joining with a typed, linked
// or scanned code, and while sync is on its status, code and QR cards. Every action goes through the
// process-wide sync host. Parameter "link:<sync link>" fills in the code of a link once.

#include "sync/SyncEngine.h"
#include "ui/Page.h"

#include <QString>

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
    // A code and storage kind from a link or a scan, as the user would have typed them.
    void ApplyCode(const QString& code, const QString& kind);

    const QString& Provider() const { return FProvider; }
    const QString& CodeDraft() const { return FCodeDraft; }
    bool JoinMode() const { return FJoinMode; }
    TKXTextField* CodeField() const { return FCodeField; }
    TKXRectangle* ProgressFill() const { return FProgFill; }

private:
    void HostEvent(int event);
    void RebuildLater();
    void ApplyParam();
    void BuildJoin();
    void BuildSetup();
    void BuildActive();
    void BuildStorageList();
    void BuildSampleNote();
    void BuildLockCard();
    void BuildStatusCard();
    void BuildCodeCard();
    void BuildQrCard();
    void UpdateProgress();
    void CheckField();
    bool Desktop() const;
    bool IsLive() const;
    TKXControl* ButtonRow();
    void AddAction(const QString& caption, bool primary, const QString& icon, std::function<void()> onClick);

    int FListener = 0;
    bool FJoinMode = false;
    QString FProvider = QStringLiteral("velteric");
    QString FCodeDraft;
    TKXTextField* FCodeField = nullptr;
    TKXRectangle* FProgFill = nullptr;
    TKXRectangle* FProgTrack = nullptr;
    TKXLabel* FProgLabel = nullptr;
    TKXControl* FButtons = nullptr;
    bool FRebuildQueued = false;
    bool FDevicesRequested = false;
    QString FDevicesForOk;
    bool FParamDone = false;
};

// Hands a sync link that the system opened to the program to the sync page (see the route's notes).
void SyncPageOpenLink(IKXShell* shell, const QString& link);

void RegisterSyncPageTexts();
void RegisterSyncPage();

} // namespace kx
