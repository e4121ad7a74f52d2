/*
 * Builds widgets that several pages share and keeps their sizes consistent. FitLegend and
 * SplitWidths are pure arithmetic; the widget code measures, calls them and applies the result. A
 * legend is built once at its natural width, and resizes of its title row then decide where it
 * goes; a changed row height makes the surrounding stack lay out again. In the split row the
 * heights flow the other way: the cards' content determines the row's height, which the stack
 * learns through HeightForWidth.
 */
#include "pages/start/OverviewLayout.h"

#include "core/Lang.h"
#include "ui/Page.h"
#include "ui/kit/Chips.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

constexpr double KSwatch = 10;
constexpr double KSwatchTop = 11;
constexpr double KSwatchRadius = 3;
constexpr double KLabelLeft = 15; // from the swatch's left edge
constexpr double KLabelTop = 4;
constexpr double KLabelHeight = 24;
constexpr double KLabelExtra = 4; // beyond the measured text
constexpr double KEntryGap = 14;  // after each label
constexpr double KTitleRoom = 24; // between title and legend
constexpr double KOneLineHeight = 32;
constexpr double KLegendRowHeight = 30; // a legend on a row of its own
constexpr double KOwnLineHeight = 30;
constexpr double KTwoLineHeight = 62;

// The text of the last label among the direct children of the row (its title).
QString TitleOf(const QWidget* host) {
    QString title;
    // children() holds direct children only, so the labels inside the legend, itself a child of
    // host, are not mistaken for the title. A row without labels gives an empty title.
    for (QObject* child : host->children())
        if (auto* label = qobject_cast<TKXLabel*>(child))
            title = label->Text();
    return title;
}

void FitLegendInRow(TKXControl* host, TKXLegend* legend) {
    const TKXLegendFit fit =
        FitLegend(host->Width(), TextWidth(TitleOf(host), TKXTheme::SectionTitle), legend->NaturalWidth());
    if (fit.OwnLine) {
        legend->SetAlign(alBottom);
        legend->SetHeight(KOwnLineHeight);
    } else {
        // The legend may still be docked to the bottom from a narrower layout. It is undocked
        // while it gets back its natural width, then docked to the right.
        legend->SetAlign(alNone);
        legend->SetSize(legend->NaturalWidth(), KOneLineHeight);
        legend->SetAlign(alRight);
    }
    // Setting the height only on a real change also ends the recursion: if the new height raises
    // Resized again, the nested call finds nothing left to change.
    if (HeightChanged(host->Height(), fit.HostHeight)) {
        host->SetHeight(fit.HostHeight);
        if (auto* stack = qobject_cast<TKXStack*>(host->parentWidget()))
            stack->Relayout();
    }
}

} // namespace

// With a title of 100 and a legend of 200, a host of 324 still keeps one line, while 323 gives
// two.
TKXLegendFit FitLegend(double hostWidth, double titleWidth, double naturalWidth) {
    if (hostWidth < titleWidth + naturalWidth + KTitleRoom)
        return {true, KTwoLineHeight};
    return {false, KOneLineHeight};
}

TKXSplitWidths SplitWidths(double width, double gap, double ratio) {
    // The right card takes the remainder instead of being rounded itself, so the parts always add
    // up: 1000 wide with gap 16 and ratio 0.64 gives 629.76, hence 630 left and 354 right.
    const double left = std::nearbyint((width - gap) * ratio);
    return {left, width - gap - left};
}

// ---- legend ----

TKXLegend::TKXLegend(QWidget* parent) : TKXControl(parent) {
    SetHitTest(false);
}

namespace {

TKXLegend* CreateLegend(TKXControl* host, const std::vector<QString>& labels,
                        const std::vector<QRgb>& colors) {
    auto* legend = new TKXLegend(host);
    legend->BeginUpdate();
    double x = 0;
    // A label without a colour, or a colour without a label, is dropped: three labels and two
    // colours give two entries.
    const size_t count = std::min(labels.size(), colors.size());
    for (size_t i = 0; i < count; ++i) {
        auto* swatch = new TKXRectangle(legend);
        swatch->SetBounds(x, KSwatchTop, KSwatch, KSwatch);
        swatch->SetRadius(KSwatchRadius);
        swatch->SetStroke(0);
        swatch->SetFill(colors[i]);
        swatch->SetHitTest(false);
        // Measured in the same style the label gets below; the two must change together or the
        // text no longer fits its box.
        const double width = TextWidth(labels[i], TKXTheme::Caption) + KLabelExtra;
        auto* label = new TKXLabel(legend);
        label->SetBounds(x + KLabelLeft, KLabelTop, width, KLabelHeight);
        label->SetStyle(TKXTheme::Caption);
        label->SetText(labels[i]);
        // A text measuring 50 gives a label of 54 and moves x on by 15 + 54 + 14 = 83. The gap
        // after the last entry stays in the natural width.
        x += KLabelLeft + width + KEntryGap;
    }
    legend->EndUpdate();
    legend->SetNaturalWidth(x);
    legend->SetSize(x, KOneLineHeight);
    return legend;
}

} // namespace

TKXLegend* AddLegendRow(QWidget* parent, const std::vector<QString>& labels,
                        const std::vector<QRgb>& colors) {
    TKXLegend* legend = CreateLegend(TKXKit::Row(parent, KLegendRowHeight), labels, colors);
    legend->SetAlign(alLeft);
    return legend;
}

TKXLegend* AddLegend(TKXControl* host, const std::vector<QString>& labels, const std::vector<QRgb>& colors) {
    TKXLegend* legend = CreateLegend(host, labels, colors);
    legend->SetAlign(alRight);
    // Only a plain title row in a stack can grow; any other host keeps the legend on the right.
    if (host->metaObject() == &TKXControl::staticMetaObject &&
        qobject_cast<TKXStack*>(host->parentWidget())) {
        // The metaObject comparison above matches the exact class, so subclasses of TKXControl are
        // left out, which a qobject_cast would have let through.
        Listen(host, &TKXControl::Resized, legend,
               [host, legend](QObject*) { FitLegendInRow(host, legend); });
        // Before the first layout the width is 0, which would always choose the two-line form; the
        // first Resized decides then.
        if (host->Width() > 0)
            FitLegendInRow(host, legend);
    }
    return legend;
}

TKXSegmented* AddYearChips(QWidget* parent, const std::vector<int>& years, int selected, QObject* context,
                           std::function<void(int year)> onYear) {
    auto* chips = new TKXSegmented(parent);
    for (int year : years)
        chips->Add(QString::number(year), QString::number(year));
    chips->SetSelected(QString::number(selected));
    Listen(chips, &TKXSegmented::Changed, context, [context, selected, onYear](QObject* sender) {
        auto* tapped = qobject_cast<TKXSegmented*>(sender);
        bool ok = false;
        const int year = tapped ? tapped->Selected().toInt(&ok) : 0;
        // An empty or non-numeric key leaves ok false and is ignored, as is the year the chips
        // were built with.
        if (ok && year != selected)
            QueueToMain(context, [onYear, year] { onYear(year); });
    });
    return chips;
}

void AddNoVehicleState(QWidget* parent, const QString& icon, TKXPage* page) {
    const QString title = Tr("Noch kein Fahrzeug");
    const QString hint =
        Tr("Lege zuerst ein Fahrzeug an – danach landen hier alle Tankungen, Kosten und Wartungen.");
    if (!page) {
        TKXKit::Empty(parent, icon, title, hint, QString(), nullptr);
        return;
    }
    // The click can come after the page is gone; QPointer is null by then, where a plain pointer
    // would dangle.
    QPointer<TKXPage> target(page);
    TKXKit::Empty(parent, icon, title, hint, Tr("Fahrzeug hinzufügen"), [target](QObject*) {
        if (target && target->Shell())
            target->Shell()->Push(QStringLiteral("vehicle_edit"), QStringLiteral("new"));
    });
}

void RegisterOverviewLayoutTexts() {
    static const char* const pairs[] = {
        "Noch kein Fahrzeug",
        "No vehicle yet",
        "Lege zuerst ein Fahrzeug an – danach landen hier alle Tankungen, Kosten und Wartungen.",
        "Add a vehicle first – all refuels, costs and maintenance will then show up here.",
        "Fahrzeug hinzufügen",
        "Add vehicle",
    };
    RegisterTranslations(pairs);
}

// ---- split row ----

TKXSplitRow::TKXSplitRow(QWidget* parent) : TKXControl(parent) {
    SetHitTest(false);
    SetInitialSize(0, 200);
    FLeftCard = TKXKit::Card(this, TKXTheme::CardPaddingWide, TKXTheme::CardGap);
    FRightCard = TKXKit::Card(this, TKXTheme::CardPaddingWide, TKXTheme::CardGap);
    for (TKXCard* card : {FLeftCard, FRightCard}) {
        card->SetFillColor(0);
        card->SetStrokeColor(0);
    }
}

double TKXSplitRow::LayoutCards(double width) {
    // The constructor sets a size before it creates the cards, so a layout running that early has
    // nothing to place.
    if (!FLeftCard || !FRightCard)
        return Height();
    // Moving the cards can lead back into DoRealign; the flag makes that nested call return, and
    // the guard object clears it on leaving the function.
    FInLayout = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FInLayout};
    const TKXSplitWidths widths = SplitWidths(width, FGap, FRatio);
    // The width goes in first with the old height, because a card's height depends on its width;
    // Relayout then finds the new height, read only after both cards are done.
    FLeftCard->SetBounds(0, 0, widths.Left, FLeftCard->Height());
    FRightCard->SetBounds(widths.Left + FGap, 0, widths.Right, FRightCard->Height());
    FLeftCard->Relayout();
    FRightCard->Relayout();
    return std::max(FLeftCard->Height(), FRightCard->Height());
}

void TKXSplitRow::SetRatio(double ratio) {
    FRatio = ratio;
    Realign();
}

double TKXSplitRow::HeightForWidth(double width) {
    return LayoutCards(width);
}

void TKXSplitRow::DoRealign() {
    if (FInLayout)
        return;
    const double wanted = LayoutCards(Width());
    // A card that grew or shrank by itself: the stack around asks the row again.
    if (HeightChanged(Height(), wanted))
        RelayoutParent(this);
    // Needed even at an unchanged height: the card backgrounds are painted here, and their edges
    // may have moved.
    update();
}

void TKXSplitRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    for (const TKXCard* card : {FLeftCard, FRightCard}) {
        if (!card)
            continue;
        const QRectF box(card->X(), 0, card->Width(), Height());
        // A stroke is centred on the outline, so without the inset of 0.5 half of it would fall
        // outside the widget and be cut off.
        DrawRoundedBox(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), TKXCornerRadii(TKXTheme::CardRadius),
                       TKXTheme::Surface, TKXTheme::Border, TKXTheme::CardStroke);
    }
}

} // namespace kx
