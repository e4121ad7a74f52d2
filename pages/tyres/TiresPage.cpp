// The tyres page of a vehicle: the fitted set, the other sets by group and the rules card.
#include "pages/tyres/TiresPage.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "pages/tyres/Tires.h"
#include "pages/tyres/TiresLook.h"
#include "ui/kit/Figures.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QCursor>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

using L = TKXTiresLook;

// The same three levels for which TireAgeNote returns a sentence, so the coloured age figure and
// the note below it appear together.
bool AgeWorthNoting(TKXTireAgeLevel level) {
    return level == taHint || level == taWarn || level == taCritical;
}

// The status is looked at only when there is a measurement and limits apply. A good tread is not
// worrying, so its texts keep their normal colour.
bool TreadWorrying(const TKXTireSetSummary& s) {
    return s.HasTread && s.Limits.Applies && (s.TreadStatus == dsSoon || s.TreadStatus == dsDue);
}

TKXLabel* RowLabel(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetStyle(style);
    label->SetWordWrap(false);
    label->SetTrimming(ttCharacter);
    label->SetText(text);
    return label;
}

QString MileageSub(const TKXTireSetSummary& s) {
    // A known mounting date wins over the hint about missing counter readings, which shows only
    // when there is no date to name.
    if (s.MountedAt > KNoDate)
        return Tr("seit %1").arg(ShortMonthName(MonthOf(s.MountedAt)) + QLatin1Char(' ') +
                                 QString::number(YearOf(s.MountedAt)));
    return s.MileageIncomplete ? Tr("ohne alle Zählerstände") : Tr("mit diesem Satz");
}

} // namespace

// ---- decisions ----

TKXTireGroups GroupTireSets(std::span<const TKXTireSet> sets, std::span<const TKXTireSetSummary> summaries) {
    // The result holds positions in sets, not copies, so it is valid only together with the same
    // unchanged list. Each group keeps the order of that list.
    TKXTireGroups groups;
    for (size_t i = 0; i < sets.size(); ++i) {
        const int index = static_cast<int>(i);
        // Only the first active set becomes the fitted one. A further active set is not lost but
        // sorted like the others: for active, stored, active without a storage place, the result
        // is Fitted 0, Stored {1} and Other {2}.
        if (groups.Fitted < 0 && sets[i].Active) {
            groups.Fitted = index;
            continue;
        }
        // Disposal is tested before the storage place, so a disposed set that still names one is
        // listed as retired. A set without a summary counts as not disposed, and a storage place
        // of blanks only counts as none.
        if (i < summaries.size() && summaries[i].Disposed)
            groups.Retired.push_back(index);
        else if (!sets[i].Storage.trimmed().isEmpty())
            groups.Stored.push_back(index);
        else
            groups.Other.push_back(index);
    }
    return groups;
}

std::vector<TKXRuleLine> TireRuleLines(const TKXVehicle* vehicle, TDate today) {
    const int year = YearOf(today);
    std::vector<TKXRuleLine> lines;
    // Only the year of today is used. The fixed day in July makes this the summer case at any time
    // of year, so the card does not change its text with the season.
    const TKXTreadLimits summer =
        TreadLimitsForVehicle(vehicle, QStringLiteral("tt.summer"), EncodeDate(year, 7, 1));
    if (!summer.Applies) {
        lines.push_back(
            {TKXRuleLine::Body,
             Tr("Für Landtechnik und Maschinen gibt es keine feste Mindestprofiltiefe aus der StVZO – "
                "die Werte werden nur angezeigt. Herstellerangaben und Einsatz (Straße/Feld) "
                "beachten.")});
    } else {
        lines.push_back(
            {TKXRuleLine::Strong,
             Tr("Gesetzliches Mindestprofil: %1 (%2).").arg(MmText(summer.Legal), summer.Source)});
        // The same fallback as in TreadLimitsForVehicle, so that the country's text and the limits
        // above it belong together.
        const TKXCountry country = vehicle ? vehicle->Country : TKXApp::Current().Country();
        if (country == cAT) {
            // The first of December lies within the Austrian winter period from 1 November to 15
            // April, so the limits asked for here are the winter ones even when the page is opened
            // in summer.
            const TKXTreadLimits winter =
                TreadLimitsForVehicle(vehicle, QStringLiteral("tt.winter"), EncodeDate(year, 12, 1));
            // Where the limits name no winter minimum for this vehicle, the line is left out
            // instead of quoting 0 mm.
            if (winter.WinterMin > 0)
                lines.push_back(
                    {TKXRuleLine::Body,
                     Tr("Winterreifen (auch Ganzjahr M+S) gelten erst ab %1 als Winterreifen (§ 4 KDV). "
                        "Winterausrüstung vom 1.11. bis 15.4. bei winterlichen Verhältnissen (§ 102 Abs. 8a "
                        "KFG).")
                         .arg(MmText(winter.WinterMin))});
        } else if (country == cCH) {
            lines.push_back(
                {TKXRuleLine::Body,
                 Tr("Keine Winterreifenpflicht – das Fahrzeug muss aber jederzeit beherrschbar sein "
                    "(Art. 31 SVG). Bei Unfällen mit Sommerreifen auf Schnee droht Mitschuld.")});
        } else {
            lines.push_back(
                {TKXRuleLine::Body,
                 Tr("Winterreifenpflicht situativ bei Glatteis, Schneeglätte, Schneematsch, Eis- oder "
                    "Reifglätte – nur Reifen mit Alpine-Symbol (§ 2 Abs. 3a StVO). „Von O bis O“ ist "
                    "nur eine Faustregel.")});
        }
        // The winter figure is derived here: 1 mm above the legal minimum, but at least 4 mm. A
        // legal 1.6 gives 2.6 and so 4.0; a legal 3.5 would give 4.5.
        lines.push_back({TKXRuleLine::Note,
                         Tr("Empfehlung (keine Vorschrift): Sommer %1, Winter/Ganzjahr %2.")
                             .arg(MmText(summer.Recommended), MmText(std::max(4.0, summer.Legal + 1)))});
    }
    // Stands outside the branch because the advice on age holds for machines without a tread limit
    // too.
    lines.push_back(
        {TKXRuleLine::Note,
         Tr("Reifenalter: ab 6 Jahren prüfen, ab 8–10 Jahren ersetzen (Empfehlung, DOT-Datum).")});
    return lines;
}

TKXTireSetRowText TireSetRowText(const TKXTireSet& set, const TKXTireSetSummary& s,
                                 TKXCounterKind counterKind) {
    TKXTireSetRowText row;
    row.Title = TireSetName(set);
    row.Sub = TireKindText(set.KindId);
    QString detail;
    // The subtitle has room for one detail, chosen by weight: the disposal date, else the storage
    // place, else the size. Both texts are trimmed, so one of blanks only adds no lone separator.
    if (s.Disposed)
        detail = Tr("entsorgt %1").arg(FormatDateOrDash(s.LastEventDate));
    else if (!set.Storage.trimmed().isEmpty())
        detail = set.Storage.trimmed();
    else
        detail = set.Size.trimmed();
    if (!detail.isEmpty())
        row.Sub += QStringLiteral(" · ") + detail;
    if (s.Dot.Valid && AgeWorthNoting(s.AgeLevel))
        row.Sub += QStringLiteral(" · ") + Tr("DOT %1").arg(TireAgeText(s.AgeYears));
    // The right side shows the tread if there is one and the distance run otherwise. Without a
    // measurement, and with no counter or a mileage of 0, it stays empty.
    if (s.HasTread) {
        row.Value = MmText(s.TreadMin);
        // A disposed set shows its last depth without a rating, as there is nothing left to
        // replace; for the same reason it gets no warning colour below.
        if (s.Disposed)
            row.ValueSub = Tr("zuletzt");
        else
            row.ValueSub = s.Limits.Applies ? TreadStatusText(s.TreadStatus) : Tr("Profil");
        // When this is not reached, the colour stays unset and BuildSetList leaves the row's own
        // colour alone.
        if (!s.Disposed && TreadWorrying(s))
            row.ValueSubColor = TreadStatusColor(s.TreadStatus);
    } else if (counterKind != ckNone && s.Mileage > 0) {
        row.Value = FormatCounter(counterKind, s.Mileage);
        row.ValueSub = TireDistanceCaption(counterKind);
    }
    return row;
}

// ---- page ----

TKXTiresPage::TKXTiresPage(QWidget* parent) : TKXPage(parent) {}

QString TKXTiresPage::Title() const {
    return Tr("Reifen");
}

QString TKXTiresPage::Subtitle() const {
    return FVehicleId.isEmpty() ? QString() : FVehicleName;
}

// The page change is handed to QueueToMain instead of being made inside the click handler, so the
// clicked control's handler can finish first. Route and parameter are captured by value because
// the call has returned by then, and the shell is tested when the push runs, not when it is
// queued.
void TKXTiresPage::PushLater(const QString& route, const QString& param) {
    QueueToMain(this, [this, route, param] {
        if (FShell)
            FShell->Push(route, param);
    });
}

void TKXTiresPage::BuildContent() {
    // The content can be built again for the same page; without clearing first, the button for a
    // new set would be added once more each time.
    ClearHeaderActions();
    TKXRepo& repo = TKXApp::Current().Repo();
    const std::optional<TKXVehicle> vehicle = LoadVehicleOrCurrent(repo, FParam);
    if (!vehicle) {
        // Empties what an earlier build may have stored, so Subtitle does not go on naming a
        // vehicle that is gone.
        FVehicleId.clear();
        FVehicleName.clear();
        TKXKit::Empty(FBody, QStringLiteral("car"), Tr("Noch kein Fahrzeug"),
                      Tr("Lege zuerst ein Fahrzeug an."), QString(), nullptr);
        return;
    }
    // Stored before the check for tyres, so the subtitle names the vehicle even when the page only
    // says that it has none.
    FVehicleId = vehicle->Id;
    FVehicleName = vehicle->Name;
    if (!TiresApply(vehicle->VehicleTypeId)) {
        TKXKit::Empty(FBody, QStringLiteral("tire"), Tr("Keine Reifen"),
                      Tr("Für Boote, Aggregate und Kettenfahrzeuge gibt es keine Reifenverwaltung. Kosten "
                         "erfasst du wie gewohnt im Logbuch."),
                      QString(), nullptr);
        return;
    }
    // The handlers capture this copy, so they act on the vehicle the page was built for and do not
    // read the member when clicked.
    const QString vehicleId = FVehicleId;
    const auto newSet = [this, vehicleId](QObject*) {
        PushLater(QStringLiteral("tireset_edit"), "new:" + vehicleId);
    };
    AddHeaderAction(QStringLiteral("plus"), Tr("Neuer Reifensatz"), newSet, TKXTheme::PrimaryButton);
    const TKXCounterKind counterKind = TireCounterOf(repo, FVehicleId).Kind;

    // On a phone both pointers stay on the body, so the sections follow each other in one column:
    // the fitted set first, then the lists and the rules. The code below need not know which
    // layout is in use.
    TKXStack* left = FBody;
    TKXStack* right = FBody;
    if (!IsMobile()) {
        TKXGrid* columns = TKXKit::Grid(FBody, L::ColumnMin, TKXMaxColumns(2), L::ColumnGap);
        left = TKXKit::Stack(columns, L::StackGap);
        right = TKXKit::Stack(columns, L::StackGap);
    }

    const TDate today = TKXClock::Today();
    const std::vector<TKXTireSet> sets = repo.TireSets(FVehicleId);
    // Runs parallel to sets: entry i belongs to set i. GroupTireSets and the list builders rely on
    // this, so no set may be skipped or reordered here.
    std::vector<TKXTireSetSummary> summaries;
    summaries.reserve(sets.size());
    for (const TKXTireSet& set : sets)
        summaries.push_back(SummarizeTireSet(repo, &*vehicle, set, today));
    const TKXTireGroups groups = GroupTireSets(sets, summaries);

    // With no sets at all the page invites the user to create one. With sets but none fitted it
    // leads to the tyre change instead, since the sets only need to be mounted.
    if (!sets.empty()) {
        TKXKit::Section(left, Tr("Montiert"), QString(), nullptr);
        if (groups.Fitted >= 0) {
            BuildActive(left, *vehicle, sets[groups.Fitted], summaries[groups.Fitted], counterKind);
        } else {
            TKXKit::Empty(
                left, QStringLiteral("tire"), Tr("Kein Satz montiert"),
                Tr("Erfasse den nächsten Reifenwechsel, dann zeigt die Seite den montierten Satz mit "
                   "Profil und Laufleistung."),
                Tr("Reifen wechseln"),
                [this, vehicleId](QObject*) { PushLater(QStringLiteral("tire_change"), vehicleId); });
        }
    } else {
        TKXKit::Empty(
            left, QStringLiteral("tire"), Tr("Noch keine Reifensätze"),
            Tr("Lege deine Sommer- und Winterreifen als Sätze an. Dann siehst du Profil, Alter, "
               "Laufleistung und Kosten je Satz – und der Reifenwechsel ist mit wenigen Klicks erfasst."),
            Tr("Reifensatz anlegen"), newSet);
    }

    // Empty groups produce nothing, so a vehicle without sets has just the rules card in this
    // column.
    BuildSetList(right, Tr("Eingelagert"), groups.Stored, sets, summaries, counterKind);
    BuildSetList(right, Tr("Weitere Sätze"), groups.Other, sets, summaries, counterKind);
    BuildSetList(right, Tr("Ausgemustert"), groups.Retired, sets, summaries, counterKind);
    BuildRules(right, *vehicle);
}

void TKXTiresPage::BuildActive(TKXStack* column, const TKXVehicle& vehicle, const TKXTireSet& set,
                               const TKXTireSetSummary& s, TKXCounterKind counterKind) {
    TKXCard* card = TKXKit::Card(column, L::ActivePadding, L::ActiveGap);
    // The click handlers outlive this call, while set refers to a list that is local to
    // BuildContent; they therefore capture a copy of the id.
    const QString setId = set.Id;

    TKXControl* head = TKXKit::Row(card, L::HeadRow);
    TKXRectangle* chip = CreateTireKindChip(head, set.KindId);
    chip->SetAlign(alLeft);
    // Centres the chip in its row: (34 - 28) / 2 = 3 above and below.
    const double chipInset = (L::HeadRow - L::ChipHeight) / 2;
    chip->SetMargins(TKXMargins(0, chipInset, 0, chipInset));
    TKXPressable* edit = TKXKit::IconButton(
        head, QStringLiteral("edit"),
        [this, setId](QObject*) { PushLater(QStringLiteral("tireset_edit"), setId); }, TKXTheme::Accent, 0,
        L::EditButton);
    edit->SetAlign(alRight);
    edit->setToolTip(Tr("Bearbeiten"));

    TKXKit::Text(card, TireSetName(set), L::SetName);
    if (!set.Size.isEmpty())
        TKXKit::Text(card, set.Size, L::SetSize);

    TKXGrid* tiles = TKXKit::Grid(card, L::KpiMin, TKXMaxColumns(3), L::KpiGap);
    // With a counter the first tile shows the distance, and the mounting date goes into its
    // subtitle. Without one the date gets the tile itself, if it is known.
    if (counterKind != ckNone) {
        // A whole number is shown without decimals even for operating hours: 120 stays "120",
        // while 120.5 gets its one decimal. The small tolerance keeps rounding residue of a sum
        // from counting as a fraction. Kinds other than hours have no decimals either way.
        const bool fraction = std::abs(s.Mileage - std::round(s.Mileage)) > 1e-9;
        TKXKit::Kpi(tiles, TireDistanceCaption(counterKind),
                    FormatDecimal(fraction ? CounterDecimals(counterKind) : 0, s.Mileage),
                    CounterUnitText(counterKind), MileageSub(s), 0, false);
    } else if (s.MountedAt > KNoDate) {
        TKXKit::Kpi(tiles, Tr("Montiert seit"), MonthYearText(s.MountedAt), QString(), QString(), 0, false);
    }
    // The age is cut to whole years as in TireAgeText, but a tyre younger than one year reads 0
    // here. The colour 0 stands for no special colour.
    if (s.Dot.Valid)
        TKXKit::Kpi(tiles, Tr("Reifenalter"), QString::number(static_cast<int>(std::trunc(s.AgeYears))),
                    Tr("Jahre"), Tr("DOT %1").arg(s.Dot.Text()),
                    AgeWorthNoting(s.AgeLevel) ? TreadStatusColor(AgeLevelStatus(s.AgeLevel)) : 0, false);
    TKXKit::Kpi(tiles, Tr("Kosten"), FormatMoney(s.Cost, vehicle.CurrencyCode), QString(),
                Tr("Kauf + Belege"), 0, false);

    TKXControl* treadRow = TKXKit::Row(card, L::TreadRow);
    treadRow->SetMargins(TKXMargins(0, L::BlockTop, 0, 0));
    // The badge takes the right edge and the heading, aligned to the client area, the rest.
    // Without a measurement or limits there is no status to show, and the heading has the row to
    // itself.
    if (s.HasTread && s.Limits.Applies) {
        TKXRectangle* badge = TKXKit::Badge(treadRow, TreadStatusText(s.TreadStatus), s.TreadStatus);
        badge->SetAlign(alRight);
        const double badgeInset = (L::TreadRow - TKXTheme::BadgeHeight) / 2;
        badge->SetMargins(TKXMargins(L::BadgeGap, badgeInset, 0, badgeInset));
    }
    TKXLabel* heading = RowLabel(treadRow, Tr("Profiltiefe"), L::TreadHeading);
    heading->SetAlign(alClient);

    auto* view = new TKXTreadView(card);
    view->SetHeight(IsMobile() ? L::TreadViewHeightPhone : L::TreadViewHeight);
    view->Setup(s.Tread, s.Limits, WheelCount(vehicle.VehicleTypeId));
    // The view only paints by itself; hit testing and the click handler below turn it into a
    // button that does the same as the one for measuring at the end of the card.
    view->SetHitTest(true);
    view->setCursor(Qt::PointingHandCursor);
    const auto measure = [this, setId](QObject*) {
        PushLater(QStringLiteral("tire_event_edit"), QStringLiteral("new:%1:2").arg(setId));
    };
    OnClick(view, this, measure);

    TKXText* summary = TKXKit::Text(card, TreadSummaryText(s), L::Note);
    if (TreadWorrying(s))
        summary->SetColor(TreadStatusColor(s.TreadStatus));
    // Both notes can be empty. They are tested first so that no blank text line, with its gap, is
    // added to the card.
    const QString winter = AustrianWinterNote(s);
    if (!winter.isEmpty())
        TKXKit::Text(card, winter, L::NoteStrong.WithColor(TKXTheme::SoonText));
    const QString age = TireAgeNote(s);
    if (!age.isEmpty())
        TKXKit::Text(card, age, L::NoteStrong.WithColor(TreadStatusColor(AgeLevelStatus(s.AgeLevel))));

    TKXGrid* buttons = TKXKit::Grid(card, L::ButtonMin, TKXMaxColumns(2), L::ButtonGap);
    buttons->SetMargins(TKXMargins(0, L::BlockTop, 0, 0));
    const QString vehicleId = FVehicleId;
    TKXKit::Button(
        buttons, Tr("Reifen wechseln"), TKXTheme::PrimaryButton,
        [this, vehicleId](QObject*) { PushLater(QStringLiteral("tire_change"), vehicleId); },
        QStringLiteral("tire"));
    TKXKit::Button(buttons, Tr("Profil messen"), TKXTheme::OutlineButton, measure, QStringLiteral("gauge"));
}

// The indexes point into both sets and summaries, so the two must be the lists that GroupTireSets
// was given.
void TKXTiresPage::BuildSetList(TKXStack* column, const QString& heading, std::span<const int> indexes,
                                std::span<const TKXTireSet> sets,
                                std::span<const TKXTireSetSummary> summaries, TKXCounterKind counterKind) {
    // Returns before the heading is made, so an empty group leaves no heading without rows.
    if (indexes.empty())
        return;
    TKXKit::Section(column, heading, QString(), nullptr);
    TKXCard* list = TKXKit::ListCard(column);
    for (int index : indexes) {
        const TKXTireSet& set = sets[index];
        const TKXTireSetRowText text = TireSetRowText(set, summaries[index], counterKind);
        QRgb back = 0, fore = 0;
        TireKindColors(set.KindId, back, fore);
        // Copied for the handler, which runs long after the loop's reference has ended.
        const QString setId = set.Id;
        TKXListRow* row = TKXKit::ListRow(
            list, QStringLiteral("tire"), back, fore, text.Title, text.Sub, text.Value, text.ValueSub,
            [this, setId](QObject*) { PushLater(QStringLiteral("tireset_edit"), setId); }, true);
        // The label is fetched as a pointer and tested, since a row need not have one; a colour of
        // 0 means the row keeps its own.
        if (text.ValueSubColor != 0 && row->ValueSubLabel())
            row->ValueSubLabel()->SetColor(text.ValueSubColor);
    }
}

void TKXTiresPage::BuildRules(TKXStack* column, const TKXVehicle& vehicle) {
    TKXKit::Section(column, Tr("Profil & Vorschriften"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(column, L::RulesPadding, L::RulesGap);
    // The vehicle is always given here, so its own country decides the rules and the program's
    // country does not come into play.
    for (const TKXRuleLine& line : TireRuleLines(&vehicle, TKXClock::Today())) {
        // Every kind other than Strong and Body gets the small note style, so a new kind of line
        // is shown quietly until it has a style of its own.
        const TKXTextStyle& style = line.Kind == TKXRuleLine::Strong ? L::RuleBodyStrong
                                    : line.Kind == TKXRuleLine::Body ? L::RuleBody
                                                                     : L::Note;
        TKXKit::Text(card, line.Text, style);
    }
}

} // namespace kx
