#pragma once
// The tyres page of a vehicle (route "tires"): the fitted set with its tread per wheel, tyre age,
// mileage and cost; the stored, other and retired sets; and the tread and winter-tyre rules of the
// vehicle's country. What goes where is decided by the pure functions below; the page only lays it out.

#include "logic/Tires.h"
#include "ui/Page.h"

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace kx {

class TKXStack;

// The sets of a vehicle by where the page shows them, as indexes into the set list given.
struct TKXTireGroups {
    int Fitted = -1;          // the first active set in list order; -1 when none
    std::vector<int> Stored;  // with a storage place
    std::vector<int> Other;   // neither stored nor retired
    std::vector<int> Retired; // disposed
};
// Every set but the fitted one goes to exactly one group: retired when disposed, else stored when it
// has a storage place, else other; the list order stays within a group. summaries matches sets.
TKXTireGroups GroupTireSets(std::span<const TKXTireSet> sets, std::span<const TKXTireSetSummary> summaries);

// One text of the rules card: a body text (Strong: bold) or a note.
struct TKXRuleLine {
    enum TKind { Body, Strong, Note };
    TKind Kind = Body;
    QString Text;
};
// The rules card of a vehicle (none: a car of the program's country) in the year of today: the legal
// minimum and the winter rules of its country, or the text for vehicles without tread rules.
std::vector<TKXRuleLine> TireRuleLines(const TKXVehicle* vehicle, TDate today);

// The texts of a set's row in the set lists.
struct TKXTireSetRowText {
    QString Title;
    QString Sub;
    QString Value;
    QString ValueSub;
    QRgb ValueSubColor = 0; // 0: the row's own colour
};
TKXTireSetRowText TireSetRowText(const TKXTireSet& set, const TKXTireSetSummary& summary,
                                 TKXCounterKind counterKind);

class TKXTiresPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXTiresPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    QString Subtitle() const override;

    const QString& VehicleId() const { return FVehicleId; }

private:
    void BuildActive(TKXStack* column, const TKXVehicle& vehicle, const TKXTireSet& set,
                     const TKXTireSetSummary& summary, TKXCounterKind counterKind);
    void BuildSetList(TKXStack* column, const QString& heading, std::span<const int> indexes,
                      std::span<const TKXTireSet> sets, std::span<const TKXTireSetSummary> summaries,
                      TKXCounterKind counterKind);
    void BuildRules(TKXStack* column, const TKXVehicle& vehicle);
    void PushLater(const QString& route, const QString& param);

    QString FVehicleId;
    QString FVehicleName;
};

} // namespace kx
