/*
 * Shows the farm tanks with stock, fill bar and movements, and beside them the agricultural diesel
 * figures of one year. BuildContent reads the data from the repository on each build, while the
 * chosen year and the tanks with a fully opened list stay in the page object. It collects the
 * vehicle names before it builds the tanks, because the movement rows look them up. Clicks either
 * push an editor or export, or change the kept state and queue a rebuild. The free functions turn
 * quantities and reports into texts and states without a widget.
 */
#include "pages/farmtank/FarmTank.h"

#include "catalog/AdminView.h"
#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "pages/farmtank/FarmTankLook.h"
#include "pages/farmtank/FarmTankParts.h"
#include "pages/start/OverviewLayout.h"
#include "pages/reports/ReportExport.h"
#include "reports/Reports.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace kx {

using Look = TKXFarmTankLook;

namespace {

const QString KSep = QStringLiteral(" · ");
const QString KMinus = QString(QChar(0x2212));

// Key goes into page parameters and is not translated; Name is the German text that passes through
// Tr when used. Plain character pointers allow the table to be constexpr.
struct TKindLook {
    const char* Key;
    const char* Name;
    const char* Icon;
    QRgb Back;
    QRgb Fore;
};

// By TKXFarmMoveKind order.
constexpr TKindLook KKinds[] = {
    {"purchase", "Zukauf", "download", Look::PurchaseBack, Look::PurchaseFore},
    {"withdrawal", "Entnahme", "fuel", Look::WithdrawalBack, Look::WithdrawalFore},
    {"inventory", "Inventur", "gauge", Look::InventoryBack, Look::InventoryFore},
};

// The enum value is the table index. A value outside the table falls back to the purchase row
// instead of reading past the array.
const TKindLook& KindLook(TKXFarmMoveKind kind) {
    const int index = static_cast<int>(kind);
    return KKinds[index >= 0 && index < 3 ? index : 0];
}

QString LitreTerm(double litres, double rate) {
    return Tr("%1 l × %2 €/l").arg(FormatDecimal(0, litres), RateText(rate));
}

} // namespace

// ---- decisions ----

QString FarmMoveKindKey(TKXFarmMoveKind kind) {
    return QString::fromLatin1(KindLook(kind).Key);
}

TKXFarmMoveKind FarmMoveKindOfKey(const QString& key) {
    // The matching index is cast back to the enum, so the table must keep the enum's order, and
    // this bound and the one in KindLook must follow the table's length.
    for (int i = 0; i < 3; ++i)
        if (SameAscii(key, QString::fromLatin1(KKinds[i].Key)))
            return static_cast<TKXFarmMoveKind>(i);
    return fmPurchase;
}

QString FarmMoveKindName(TKXFarmMoveKind kind) {
    return Tr(KindLook(kind).Name);
}

QString LitreText(double litres) {
    // Comparing with the truncated value finds a fraction: 1200 gets no decimal, 1200.5 gets one.
    return FormatQuantity(euLiter, litres != std::trunc(litres) ? 1 : 0, litres);
}

TKXFillView FillViewOf(double stock, double capacity) {
    TKXFillView view;
    view.Ratio = FillRatio(stock, capacity);
    // A negative ratio stands for an unknown capacity. The view then keeps its defaults with an
    // empty badge, and BuildLevel tests the same sign.
    if (view.Ratio < 0)
        return view;
    view.Low = IsLowFill(view.Ratio);
    // Half a litre of tolerance keeps rounding from raising the warning: with a capacity of 1000,
    // a stock of 1000.4 is not over, 1001 is.
    view.Over = stock > capacity + 0.5;
    view.Status = view.Low ? dsSoon : dsGood;
    // A stock of 150 in 1000 gives the ratio 0.15, which is low and shows the word; 650 gives 0.65
    // and shows 65 percent.
    view.Badge = view.Low ? Tr("niedrig") : FormatPercent(0, view.Ratio * 100);
    return view;
}

QString AgriRefundNote(const TKXAgriDieselReport& report) {
    // The litres are tested too, so that a year without any eligible litres does not get the note
    // even when the flag is set.
    if (report.BelowMinimum && report.TotalLiters > 0)
        return Tr("unter 50 € – keine Auszahlung");
    // A single period shows its term even with 0 litres. With several, those without litres are
    // dropped below, and with no period at all the join yields an empty text.
    if (report.Periods.size() == 1)
        return LitreTerm(report.TotalLiters, report.RateExact);
    QStringList terms;
    for (const TKXAgriDieselPeriod& period : report.Periods)
        if (period.Liters > 0)
            terms << LitreTerm(period.Liters, period.RateExact);
    return terms.join(QStringLiteral(" + "));
}

std::vector<QString> AgriPeriodLines(const TKXAgriDieselReport& report) {
    std::vector<QString> lines;
    // With a single period AgriRefundNote can already show the whole calculation, so a separate
    // line would only repeat it.
    if (report.Periods.size() < 2)
        return lines;
    for (const TKXAgriDieselPeriod& period : report.Periods) {
        lines.push_back(Tr("%1–%2: %3 l × %4 €/l = %5")
                            .arg(FormatDateOrDash(period.DateFrom), FormatDateOrDash(period.DateTo),
                                 FormatDecimal(0, period.Liters), RateText(period.RateExact),
                                 FormatMoney(period.Refund, QStringLiteral("EUR"))));
    }
    return lines;
}

QString FarmMoveValueText(const TKXFarmMove& move) {
    // The sign comes from the kind, not from the quantity. An inventory states a measured level
    // instead of a change, hence the equals sign.
    switch (move.Kind) {
    case fmWithdrawal:
        return KMinus + LitreText(move.Quantity);
    case fmInventory:
        return QStringLiteral("= ") + LitreText(move.Quantity);
    case fmPurchase:
    default:
        return QStringLiteral("+") + LitreText(move.Quantity);
    }
}

QString NewFarmMoveParam(TKXFarmMoveKind kind, const QString& tankId) {
    return QStringLiteral("new:") + FarmMoveKindKey(kind) + QLatin1Char(':') + tankId;
}

// ---- the fill bar ----

TKXFillBar::TKXFillBar(QWidget* parent) : TKXControl(parent), FColor(Look::BarGood) {
    SetHitTest(false);
    SetHeight(Look::BarHeight);
}

void TKXFillBar::SetLevel(double level, QRgb color) {
    FLevel = level;
    FColor = color;
    update();
}

double TKXFillBar::FillWidth(double level, double width, double height) {
    if (level <= 0)
        return 0;
    // At least one bar height is filled so that the rounded ends keep their shape. At width 200
    // and height 8, level 0.01 gives 8 instead of 2, level 0.5 gives 100 and level 1.3 gives 200.
    // The outer minimum matters when the bar is narrower than it is high.
    return std::min(width, std::max(height, width * std::min(1.0, level)));
}

void TKXFillBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A new painter draws fully opaque, so the control's effective opacity has to be applied by
    // hand.
    painter.setOpacity(AbsoluteOpacity());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Half the height as radius turns both ends into semicircles.
    const double radius = height() / 2.0;
    painter.setBrush(QColor::fromRgba(Look::BarTrack));
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    const double fill = FillWidth(FLevel, width(), height());
    if (fill <= 0)
        return;
    painter.setBrush(QColor::fromRgba(FColor));
    painter.drawRoundedRect(QRectF(0, 0, fill, height()), radius, radius);
}

// ---- the page ----

TKXFarmTankPage::TKXFarmTankPage(QWidget* parent) : TKXPage(parent) {}

QString TKXFarmTankPage::Title() const {
    return Tr("Hoftank & Agrardiesel");
}

QString TKXFarmTankPage::Subtitle() const {
    return Tr("Hof");
}

TKXNotifyEvent TKXFarmTankPage::MoveAction(const QString& tankId, TKXFarmMoveKind kind) {
    // Tank id and kind are captured by value, because the click comes long after the build's local
    // tank list is gone.
    return [this, tankId, kind](QObject*) {
        FShell->Push(QStringLiteral("farmtank_move_edit"), NewFarmMoveParam(kind, tankId));
    };
}

void TKXFarmTankPage::ToggleShowAll(const QString& tankId) {
    // erase returns the number of removed ids. Zero means the list was in its short form, so the
    // id is added; otherwise removing it has already closed the list.
    if (!FShowAll.erase(tankId))
        FShowAll.insert(tankId);
    // The rebuild replaces the link whose click handler is still running, so it is queued instead
    // of called here. YearChange does the same for the year chips.
    QueueToMain(this, [this] { Rebuild(); });
}

void TKXFarmTankPage::YearChange(int year) {
    FYear = year;
    QueueToMain(this, [this] { Rebuild(); });
}

void TKXFarmTankPage::BuildContent() {
    // Each build adds its action again, so without clearing first a rebuild would leave a second
    // button in the header.
    ClearHeaderActions();
    const TKXNotifyEvent addTank = [this](QObject*) {
        FShell->Push(QStringLiteral("farmtank_edit"), QStringLiteral("new"));
    };
    AddHeaderAction(QStringLiteral("plus"), Tr("Hoftank anlegen"), addTank, TKXTheme::PrimaryButton);
    const TDate today = TKXClock::Today();
    // Zero means that no year has been chosen yet. Later builds keep the year already set.
    if (FYear == 0)
        FYear = YearOf(today);
    TKXRepo& repo = TKXApp::Current().Repo();
    // Kept in a member, not a local, because movement rows are made lazily and look up names after
    // this method has returned. Clearing first drops names from the previous build.
    FVehicleNames.clear();
    for (const TKXVehicle& vehicle : repo.Vehicles(true))
        FVehicleNames[vehicle.Id] = vehicle.Name;

    // On a mobile layout both pointers stay on the body, so the diesel section follows below the
    // tanks; otherwise each gets its own stack in the grid.
    QWidget* left = FBody;
    QWidget* right = FBody;
    if (!IsMobile()) {
        TKXGrid* grid = TKXKit::Grid(FBody, Look::ColumnMin, TKXMaxColumns(Look::Columns), Look::ColumnGap);
        left = TKXKit::Stack(grid, Look::StackGap);
        right = TKXKit::Stack(grid, Look::StackGap);
    }
    const std::vector<TKXFarmTank> tanks = repo.FarmTanks();
    // With a single tank its name is left out of the movements heading, as there is nothing to
    // tell apart.
    for (const TKXFarmTank& tank : tanks)
        BuildTank(left, tank, tanks.size() > 1, today);
    if (tanks.empty()) {
        TKXKit::Empty(left, QStringLiteral("tank"), Tr("Noch kein Hoftank"),
                      Tr("Lege deinen Hoftank an, um Zukäufe, Entnahmen und Inventuren zu erfassen. Der "
                         "Bestand rechnet sich daraus von selbst."),
                      Tr("Hoftank anlegen"), addTank);
    }
    BuildAgriDiesel(right, today);
}

void TKXFarmTankPage::BuildTank(QWidget* parent, const TKXFarmTank& tank, bool showTankName, TDate today) {
    TKXCard* card = TKXKit::Card(parent, Look::CardPadding, Look::CardGap);
    const QString energy = tank.EnergyId.isEmpty()
                               ? QString()
                               : TKXApp::Current().Catalog().ItemName(tank.EnergyId, IsEnglish());
    // Energy and location are both optional; the separator appears only when both are there.
    QString sub = energy;
    if (!tank.Location.isEmpty())
        sub = sub.isEmpty() ? tank.Location : sub + KSep + tank.Location;
    // Copied for the edit callback, since the tank reference is valid only during this build.
    const QString id = tank.Id;
    AddFarmHeader(card, QStringLiteral("tank"), tank.Name, sub,
                  [this, id](QObject*) { FShell->Push(QStringLiteral("farmtank_edit"), id); });
    BuildLevel(card, tank, today);

    TKXGrid* actions =
        TKXKit::Grid(card, Look::ActionMin, TKXMaxColumns(Look::ActionColumns), Look::ActionGap);
    actions->SetMargins(TKXMargins(0, Look::ActionTop, 0, 0));
    TKXKit::Button(actions, FarmMoveKindName(fmPurchase), TKXTheme::PrimaryButton,
                   MoveAction(id, fmPurchase));
    TKXKit::Button(actions, FarmMoveKindName(fmWithdrawal), TKXTheme::OutlineButton,
                   MoveAction(id, fmWithdrawal));
    TKXKit::Button(actions, FarmMoveKindName(fmInventory), TKXTheme::OutlineButton,
                   MoveAction(id, fmInventory));
    BuildMoves(parent, tank, showTankName);
}

void TKXFarmTankPage::BuildLevel(QWidget* card, const TKXFarmTank& tank, TDate today) {
    const double stock = FarmTankBalance(TKXApp::Current().Repo(), tank.Id, today);
    const TKXFillView view = FillViewOf(stock, tank.Capacity);
    TKXControl* row = TKXKit::Row(card, Look::LevelRow);
    if (view.Ratio >= 0) {
        TKXRectangle* badge = TKXKit::Badge(row, view.Badge, view.Status);
        badge->SetAlign(alLeft);
        // Half the height difference above and below centres the badge in the row.
        badge->SetMargins(TKXMargins(0, (Look::LevelRow - TKXTheme::BadgeHeight) / 2, Look::LevelGap,
                                     (Look::LevelRow - TKXTheme::BadgeHeight) / 2));
    }
    AddFitLabel(row, LitreText(stock), Look::Stock, Look::LevelGap);
    if (tank.Capacity > 0)
        AddFitLabel(row, Tr("von %1").arg(LitreText(tank.Capacity)), Look::OfCapacity, 0);

    // The stock is still shown above, but bar and warnings need a ratio, so the level ends here
    // with a hint.
    if (view.Ratio < 0) {
        TKXKit::Text(card, Tr("Kapazität nicht hinterlegt – Füllstand unbekannt."), Look::Hint);
        return;
    }
    auto* bar = new TKXFillBar(card);
    bar->SetLevel(view.Ratio, view.Low ? Look::BarLow : Look::BarGood);
    if (view.Low)
        TKXKit::Text(card, Tr("Füllstand unter 20 % – Zukauf einplanen."), Look::Warning);
    if (view.Over)
        TKXKit::Text(card, Tr("Bestand über der Kapazität – bitte Inventur oder Kapazität prüfen."),
                     Look::Warning);
}

void TKXFarmTankPage::BuildMoves(QWidget* parent, const TKXFarmTank& tank, bool showTankName) {
    TKXRepo& repo = TKXApp::Current().Repo();
    const bool all = FShowAll.count(tank.Id) > 0;
    // Newest first: the whole list when asked for, else only the movements shown, by a limited read.
    auto rows = std::make_shared<std::vector<TKXFarmMove>>();
    int count = 0;
    if (all) {
        *rows = repo.FarmMoves(tank.Id, KNoDate, KNoDate);
        // The full read is turned round so that it has the newest movement first, like the limited
        // read.
        std::reverse(rows->begin(), rows->end());
        count = static_cast<int>(rows->size());
    } else {
        *rows = repo.NewestFarmMoves(tank.Id, Look::MovesShown);
        // Fewer rows than the limit means the tank has no more, which saves the count query. With
        // a limit of 6, 4 rows give the count 4, while 6 rows may be part of a longer list and the
        // repository is asked for the total.
        count = static_cast<int>(rows->size()) < Look::MovesShown ? static_cast<int>(rows->size())
                                                                  : repo.FarmMoveCount(tank.Id);
    }
    QString link;
    // A tank whose movements all fit in the short list gets no link, even if its id is still in
    // FShowAll.
    if (count > Look::MovesShown)
        link = all ? Tr("Weniger") : Tr("Alle %1 anzeigen").arg(count);
    const QString id = tank.Id;
    TKXKit::Section(parent, showTankName ? Tr("Bewegungen") + KSep + tank.Name : Tr("Bewegungen"), link,
                    [this, id](QObject*) { ToggleShowAll(id); });
    TKXCard* card = TKXKit::ListCard(parent);
    if (rows->empty()) {
        TKXText* none = TKXKit::Text(
            card, Tr("Noch keine Bewegungen – erfasse den ersten Zukauf oder eine Inventur."), Look::Hint);
        none->SetMargins(TKXMargins(Look::EmptyMovesPadding, Look::EmptyMovesPadding, Look::EmptyMovesPadding,
                                    Look::EmptyMovesPadding));
        return;
    }
    // Rows are made as they come into view (a tank may hold thousands of movements). Every row has a
    // subtitle (its date), so all are of the list row's height.
    new TKXLazyRows(card, Scroll(), static_cast<int>(rows->size()), TKXTheme::ListRowHeight,
                    [this, rows](int index, TKXStack* list) {
                        // Runs when a row is needed, possibly long after BuildMoves has returned.
                        // The callback holds the list through a shared pointer, so the index stays
                        // valid for as long as the callback exists.
                        RunGuarded(this, "farm move row",
                                   [&] { AddMoveRow(list, (*rows)[static_cast<size_t>(index)]); });
                    });
}

void TKXFarmTankPage::AddMoveRow(QWidget* card, const TKXFarmMove& move) {
    // The subtitle starts with the date and gains only the parts that exist. For a purchase with a
    // delivery note and a remark it reads date, delivery note, remark.
    const TKindLook& kind = KindLook(move.Kind);
    QString sub = FormatDateOrDash(move.Date);
    QString valueSub;
    if (move.Kind == fmPurchase) {
        if (!move.DeliveryNote.isEmpty())
            sub += KSep + move.DeliveryNote;
        // A zero price counts as not recorded and is left out instead of shown as 0.
        if (move.Price != Currency())
            valueSub = FormatUnitPrice(move.Price, euLiter, QStringLiteral("EUR"));
    } else if (move.Kind == fmWithdrawal) {
        // find is used instead of the index operator, which would add an empty name for an unknown
        // vehicle. A withdrawal without a known vehicle just lacks that part.
        const auto name = FVehicleNames.find(move.VehicleId);
        if (name != FVehicleNames.end())
            sub += KSep + name->second;
        // An entry id marks a withdrawal that was booked by a fuel entry.
        if (!move.EntryId.isEmpty())
            valueSub = Tr("aus Tankeintrag");
    } else {
        valueSub = Tr("gemessen");
    }
    if (!move.Note.isEmpty())
        sub += KSep + move.Note;
    const QString moveId = move.Id;
    TKXKit::ListRow(
        card, QString::fromLatin1(kind.Icon), kind.Back, kind.Fore, FarmMoveKindName(move.Kind), sub,
        FarmMoveValueText(move), valueSub,
        [this, moveId](QObject*) { FShell->Push(QStringLiteral("farmtank_move_edit"), moveId); }, false);
}

void TKXFarmTankPage::BuildAgriDiesel(QWidget* parent, TDate today) {
    // Elsewhere only a notice is built, and the method ends before the report is calculated.
    if (TKXApp::Current().Country() != cDE) {
        TKXCard* card = TKXKit::Card(parent, Look::CardPadding, Look::NoticeGap);
        TKXKit::Text(card, Tr("Agrardiesel"), Look::TankTitle);
        TKXKit::Text(
            card, Tr("Die Agrardiesel-Auswertung gibt es nur für Deutschland (Land in den Einstellungen)."),
            Look::Notice);
        return;
    }
    const TKXAgriDieselReport report = AgriDieselReport(TKXApp::Current().Repo(), FYear);
    TKXCard* card = TKXKit::Card(parent, Look::CardPadding, Look::CardGap);
    AddFarmHeader(card, QStringLiteral("leaf"), Tr("Agrardiesel"),
                  Tr("Verbrauchsjahr %1 · § 57 EnergieStG").arg(FYear), nullptr);

    const int thisYear = YearOf(today);
    // Offers the current year and the two before it: in 2025 these are 2025, 2024 and 2023.
    AddYearChips(card, {thisYear, thisYear - 1, thisYear - 2}, FYear, this,
                 [this](int year) { YearChange(year); });

    // With two or more rate periods the single rate is captioned as an average, and
    // AgriPeriodLines lists the individual rates below.
    const bool severalRates = report.Periods.size() >= 2;
    TKXGrid* figures = TKXKit::Grid(card, Look::KpiMin, TKXMaxColumns(2), Look::KpiGap);
    TKXKit::Kpi(figures, Tr("Begünstigte Liter"), FormatDecimal(0, report.TotalLiters), QStringLiteral("l"),
                {}, 0, false);
    TKXKit::Kpi(figures, severalRates ? Tr("Satz je Liter (Ø)") : Tr("Satz je Liter"),
                RateText(report.RateExact), QStringLiteral("€/l"), {}, 0, false);
    // The same condition as in AgriRefundNote, so note, figure colour and badge appear together.
    const bool below = report.BelowMinimum && report.TotalLiters > 0;
    TKXKit::Kpi(card, Tr("Voraussichtliche Vergütung"), FormatMoney(report.Refund, QStringLiteral("EUR")), {},
                AgriRefundNote(report), below ? Look::BelowMinimum : 0, true);
    for (const QString& line : AgriPeriodLines(report))
        TKXKit::Text(card, line, Look::Hint);
    if (below) {
        TKXControl* row = TKXKit::Row(card, Look::BadgeRow);
        TKXKit::Badge(
            row,
            Tr("Unter dem Mindestbetrag von %1").arg(FormatMoney(KAgriMinimumRefund, QStringLiteral("EUR"))),
            dsSoon)
            ->SetAlign(alLeft);
    }

    TKXText* machines = TKXKit::Text(card, Tr("Liter je Maschine"), Look::CaptionStrong);
    machines->SetMargins(TKXMargins(0, Look::CaptionTop, 0, 0));
    TKXCard* list = TKXKit::ListCard(card);
    // These rows have no click handler; they only show the litres of each machine.
    for (const TKXAgriDieselLine& line : report.Lines) {
        TKXKit::ListRow(list, QStringLiteral("tractor"), Look::InventoryBack, Look::InventoryFore,
                        line.VehicleName, {}, LitreText(line.Liters), {}, nullptr, false);
    }
    if (report.Lines.empty()) {
        TKXText* none = TKXKit::Text(
            list, Tr("Keine Entnahmen oder Tankungen berechtigter Maschinen in %1.").arg(FYear), Look::Hint);
        none->SetHAlign(taCenter);
        none->SetMargins(TKXMargins(0, Look::NoLinesPadding, 0, Look::NoLinesPadding));
    }

    TKXText* stocks = TKXKit::Text(card, Tr("Hoftank-Bestände"), Look::CaptionStrong);
    stocks->SetMargins(TKXMargins(0, Look::CaptionTop, 0, 0));
    TKXStack* rows = TKXKit::Stack(card, 0);
    AddLabelRow(rows, Tr("Bestand 1.1.%1").arg(FYear), LitreText(report.OpeningStock), false, true);
    AddLabelRow(rows, Tr("Zukäufe"), QStringLiteral("+") + LitreText(report.Purchases), false, true);
    AddLabelRow(rows, Tr("Entnahmen"), KMinus + LitreText(report.Withdrawals), false, true);
    // A past year closes on 31 December. The current year is still running, so its closing stock
    // is labelled with today's date: in 2025 the year 2024 reads "31.12.2024".
    const QString closing = FYear < YearOf(today) ? Tr("Bestand 31.12.%1").arg(FYear)
                                                  : Tr("Bestand am %1").arg(FormatDateOrDash(today));
    AddLabelRow(rows, closing, LitreText(report.ClosingStock), true, false);

    TKXText* guarantee = TKXKit::Text(
        card, Tr("Angaben ohne Gewähr – Antrag und Fristen beim Hauptzollamt prüfen."), Look::Hint);
    guarantee->SetMargins(TKXMargins(0, Look::CaptionTop, 0, 0));
    TKXControl* buttonRow = TKXKit::Row(card, Look::ButtonRow);
    // The button keeps the year this card was built for. FYear may already have changed while the
    // queued rebuild is still waiting.
    const int year = FYear;
    TKXKit::Button(
        buttonRow, Tr("Nachweis als PDF"), TKXTheme::OutlineButton,
        [this, year](QObject* sender) { ExportFarmTankPdf(*FShell, year, sender); }, QStringLiteral("file"))
        ->SetAlign(alLeft);
}

} // namespace kx
