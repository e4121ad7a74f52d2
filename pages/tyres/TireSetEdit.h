#pragma once
// The tyre set editor (route "tireset_edit"): creates or edits one tyre set of a vehicle with tyre
// type, maker, model, size, DOT code, purchase, storage place, note and photos; a new set can be
// recorded as fitted at once; a stored set shows the history of its events. The defaults and the
// hints are pure functions below; the page only lays them out.

#include "core/Model.h"
#include "ui/Page.h"

#include <QPointer>
#include <QRgb>
#include <QString>
#include <optional>
#include <span>

namespace kx {

class TKXChoiceField;
class TKXPendingAttachments;
class TKXText;

// What a new set of a vehicle starts with.
struct TKXTireSetDefaults {
    QString Size;          // "front / rear" when the two differ (ASCII case ignored), else front
    QString KindId;        // by vehicle group, then by the first set's season, then by the half-year
    bool MountNow = false; // the vehicle has no set yet
};
// sets in the repository's order (TKXRepo::TireSets).
TKXTireSetDefaults NewTireSetDefaults(const TKXVehicle& vehicle, std::span<const TKXTireSet> sets,
                                      TDate today);
// "Laut Fahrzeugdaten: …" for a vehicle with a front tyre size; empty without.
QString TireSizeHint(const TKXVehicle& vehicle);

// The hint under the DOT field: how to read the code, the production week with age and advice, or
// that the code was not recognised (Valid false).
struct TKXDotHint {
    QString Text;
    QRgb Color = 0;
    bool Valid = true;
};
TKXDotHint DotHintOf(const QString& dot, TDate today);

class TKXTireSetEditPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXTireSetEditPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    double ContentMaxWidth() const override;
    // Edits stay: a change announced elsewhere does not rebuild the form.
    void DataChanged() override;

    void SaveClick();
    void DeleteClick();

    // The set as edited (none before the first build).
    const std::optional<TKXTireSet>& Set() const { return FSet; }
    bool IsNew() const { return FIsNew; }
    bool MountNow() const { return FMountNow; }

private:
    void LoadSet();
    void BuildFields();
    void BuildHistory(TKXCounterKind counterKind);
    void UpdateDotHint();
    void Finish(const QString& toast);

    std::optional<TKXTireSet> FSet;
    std::optional<TKXVehicle> FVehicle;
    QString FNote;
    bool FIsNew = false;
    bool FMountNow = false;
    TKXPendingAttachments* FPending = nullptr; // a child of the page
    QPointer<TKXText> FDotHint;
    QPointer<TKXChoiceField> FKind;
};

} // namespace kx
