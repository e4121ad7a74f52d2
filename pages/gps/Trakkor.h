#pragma once
// The page of route "trakkor": connecting the GPS portal with an account key, the state of the
// connection and of the last fetch, the portal's devices with their vehicles and import options,
// disconnecting and the advanced addresses. With the parameter "vehicle:<id>" the device key of one
// vehicle. Network work goes through the portal host; every build reads the settings again.

#include "online/TrakkorApi.h"
#include "online/TrakkorImport.h"
#include "ui/Page.h"

#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace kx {

class TKXCard;
class TKXChoiceField;
class TKXControl;
class TKXLabel;
class TKXTextField;
class TKXTextStyle;

// The device filter a list of that many devices starts with: "all" up to six devices, else the
// chosen one, else "main" when an important device exists.
QString TrakkorDeviceFilter(int deviceCount, int importantCount, const QString& chosen);
// The detail line of a device card ("B-AB 123 · Golf · FIN … · Nr. 7 · 12.345 km · zuletzt …").
QString TrakkorDeviceDetail(const TTrakkorDevice& device, bool phone);
// The options status line of a device: since (Unix seconds, 0: never fetched) and imported entries.
QString TrakkorOptionsStatus(qint64 since, int count, const TTrakkorOptions& options);

class TKXTrakkorPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXTrakkorPage(QWidget* parent);
    ~TKXTrakkorPage() override;

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;
    QString Subtitle() const override;

    // One rebuild after the current event, however often asked.
    void QueueRebuild();

    // The actions behind the buttons.
    void PasteClick();
    void ConnectClick();
    void CancelEditClick();
    void EditKeyClick();
    void CheckClick();
    void FetchClick();
    void DisconnectClick();
    void RemoveEntriesClick();
    void SettingsLinkClick();
    void VehicleKeyRemoveClick();
    void MapChanged(const QString& deviceId, const QString& key);
    void ApplyOptions(const QString& deviceId, const TTrakkorOptions& options);

    const QString& KeyDraft() const { return FKeyDraft; }
    bool EditKey() const { return FEditKey; }
    TKXTextField* KeyField() const { return FKeyField; }
    TKXLabel* ProgressLabel() const { return FProgLabel; }
    const QString& VehicleId() const { return FVehicleId; }

private:
    void HostEvent(int event);
    bool IsLive() const;
    void BuildConnect();
    void BuildKeyFields(QWidget* card);
    void BuildStatus();
    void BuildDisconnect();
    void BuildAdvanced();
    void BuildDevices();
    void BuildDeviceCards(std::shared_ptr<const std::vector<TTrakkorDevice>> devices,
                          std::shared_ptr<const std::vector<TGpsVehicleRef>> vehicles);
    TKXCard* BuildDeviceCard(QWidget* parent, const TTrakkorDevice& device,
                             const std::vector<TGpsVehicleRef>& vehicles);
    void BuildOptions(QWidget* parent, const QString& deviceId);
    void BuildVehicleMode();
    void SaveOptions(const QString& deviceId, const TTrakkorOptions& options);
    // A button group: one row of buttons on a computer, a row per button on a phone.
    void StartButtons(QWidget* parent);
    void AddButton(const QString& caption, const TKXButtonStyle& style, const QString& icon,
                   std::function<void()> onClick);
    void InfoRow(QWidget* parent, const QString& caption, const QString& value,
                 const TKXTextStyle& valueStyle, bool line);
    void Toast(const QString& text, bool error);

    int FListener = 0;
    QString FVehicleId;
    QString FKeyDraft;
    bool FEditKey = false;
    bool FShowAdvanced = false;
    TKXTextField* FKeyField = nullptr;
    TKXLabel* FProgLabel = nullptr;
    bool FRebuildQueued = false;
    std::vector<TTrakkorDevice> FDevices;
    QString FDeviceFilter;
    TTrakkorMe FMe;
    std::map<QString, double> FCardHeights; // device id -> height of its card when last made
    QWidget* FButtonParent = nullptr;
    TKXControl* FButtons = nullptr;
};

void RegisterTrakkorTexts();
void RegisterTrakkorPage();

} // namespace kx
