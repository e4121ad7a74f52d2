// The tyre pages' shared helpers and the tread view.
#include "pages/tyres/Tires.h"

#include "catalog/App.h"
#include "core/Dates.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "logic/VehicleInfo.h"
#include "pages/tyres/TiresLook.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

using L = TKXTiresLook;

// Decodes the literal as Latin-1, which is exact for these plain ASCII keys, and ignores ASCII
// case, so "TT.Winter" matches the built-in "tt.winter".
bool KeyIs(const QString& key, const char* builtIn) {
    return SameAscii(key, QString::fromLatin1(builtIn));
}

} // namespace

// ---- texts and colours ----

QString TireKindText(const QString& tireTypeKey) {
    if (KeyIs(tireTypeKey, "tt.summer"))
        return Tr("Sommer");
    if (KeyIs(tireTypeKey, "tt.winter"))
        return Tr("Winter");
    if (KeyIs(tireTypeKey, "tt.all_season"))
        return Tr("Ganzjahr");
    if (KeyIs(tireTypeKey, "tt.studded"))
        return Tr("Spikes");
    // An empty key skips the catalogue, and a key for which the catalogue returns an empty name
    // falls through to the general word, so a chip or row never ends up without text.
    if (!tireTypeKey.isEmpty()) {
        const QString name = TKXApp::Current().Catalog().ItemName(tireTypeKey, IsEnglish());
        if (!name.isEmpty())
            return name;
    }
    return Tr("Reifen");
}

// The colours follow the season from TireSeasonOf, while TireKindText compares the key itself.
// Both outputs are written in every branch, so callers may pass variables with any content.
void TireKindColors(const QString& tireTypeKey, QRgb& fill, QRgb& text) {
    switch (TireSeasonOf(tireTypeKey)) {
    case tsSummer:
        fill = TKXTheme::SoonBack;
        text = TKXTheme::SoonStrong;
        break;
    case tsWinter:
        fill = TKXTheme::Brand;
        text = TKXTheme::OnDark;
        break;
    case tsAllSeason:
        fill = TKXTheme::GoodBack;
        text = TKXTheme::GoodText;
        break;
    default:
        fill = TKXTheme::AccentPale;
        text = TKXTheme::Accent;
        break;
    }
}

TKXRectangle* CreateTireKindChip(QWidget* parent, const QString& tireTypeKey) {
    QRgb fill = 0, ink = 0;
    TireKindColors(tireTypeKey, fill, ink);
    const QString text = TireKindText(tireTypeKey);
    auto* chip = new TKXRectangle(parent);
    chip->SetFill(fill);
    chip->SetStroke(0);
    chip->SetRadius(L::ChipRadius);
    chip->SetHitTest(false);
    // The width is measured with the same style the label uses below; WithColor changes its colour
    // only. If the two styles drift apart, the text no longer fits, because the label may not
    // wrap.
    chip->SetSize(TextWidth(text, L::ChipLabel) + L::ChipExtra, L::ChipHeight);
    TKXIcon* icon = CreateIcon(chip, QStringLiteral("tire"), ink, L::ChipGlyph);
    icon->SetAlign(alLeft);
    icon->SetMargins(L::ChipGlyphMargins);
    auto* label = new TKXLabel(chip);
    label->SetAlign(alClient);
    label->SetStyle(L::ChipLabel.WithColor(ink));
    label->SetWordWrap(false);
    label->SetText(UiText(text));
    return chip;
}

// The kind is a plain int, so a value outside the known event kinds can arrive; it gets the
// general text here and the matching general icon in TireEventIcon.
QString TireEventKindText(int kind) {
    switch (kind) {
    case tekMount:
        return Tr("Montage");
    case tekUnmount:
        return Tr("Demontage");
    case tekTread:
        return Tr("Profilmessung");
    case tekStorage:
        return Tr("Einlagerung");
    case tekDisposal:
        return Tr("Entsorgung");
    default:
        return Tr("Sonstiges");
    }
}

QString TireEventIcon(int kind) {
    switch (kind) {
    case tekMount:
        return QStringLiteral("tire");
    case tekUnmount:
        return QStringLiteral("upload");
    case tekTread:
        return QStringLiteral("gauge");
    case tekStorage:
        return QStringLiteral("archive");
    case tekDisposal:
        return QStringLiteral("trash");
    default:
        return QStringLiteral("wrench");
    }
}

// Formatting only: the status is worked out from the unrounded depth, so two depths that read the
// same here can still have different statuses.
QString MmText(double depth) {
    return FormatDecimal(1, depth) + QStringLiteral(" mm");
}

QString TreadStatusText(TKXDueStatus status) {
    switch (status) {
    case dsGood:
        return Tr("gut");
    case dsSoon:
        return Tr("bald erneuern");
    case dsDue:
        return Tr("zu gering");
    default:
        return Tr("gemessen");
    }
}

// Has the same cases as TreadStatusText, so word and colour agree. The tyres page also uses it for
// the tyre age, after AgeLevelStatus has turned the age level into a status.
QRgb TreadStatusColor(TKXDueStatus status) {
    switch (status) {
    case dsGood:
        return TKXTheme::GoodText;
    case dsSoon:
        return TKXTheme::SoonText;
    case dsDue:
        return TKXTheme::DueText;
    default:
        return TKXTheme::Brand;
    }
}

QString TireAgeText(double ageYears) {
    // Cuts off instead of rounding, so 5.9 years reads as 5 and never claims a year that is not
    // complete. Anything below 1, negative ages included, ends in the "under one year" text.
    const int years = static_cast<int>(std::trunc(ageYears));
    if (years <= 0)
        return Tr("unter 1 Jahr");
    if (years == 1)
        return Tr("1 Jahr");
    return Tr("%1 Jahre").arg(years);
}

QString TireAgeAdvice(TKXTireAgeLevel level) {
    switch (level) {
    case taHint:
        return Tr("Ab 6 Jahren Reifen genau prüfen (Risse, Verhärtung).");
    case taWarn:
        return Tr("Älter als 8 Jahre – Austausch empfohlen.");
    case taCritical:
        return Tr("Älter als 10 Jahre – bitte ersetzen.");
    default:
        return {};
    }
}

// The checks run from the least to the most known: without a measurement there is no depth to
// name, and without applicable limits there is nothing to compare it with. Only after both does
// the status choose the sentence.
QString TreadSummaryText(const TKXTireSetSummary& s) {
    if (!s.HasTread)
        return Tr("Noch keine Messung – miss das Profil an der flachsten Stelle der Hauptrillen.");
    if (!s.Limits.Applies)
        return Tr("Kleinster Wert %1 (gemessen am %2). Für diese Fahrzeugart gibt es keine gesetzliche "
                  "Mindestprofiltiefe – Herstellerangaben beachten.")
            .arg(MmText(s.TreadMin), FormatDateOrDash(s.TreadDate));
    QString text;
    // The due sentence has three values of its own. The other two variants number their four
    // placeholders alike, so one arg call serves both; a change to the order in one text must be
    // made in the other too.
    if (s.TreadStatus == dsDue)
        text = Tr("Kleinster Wert %1 – gesetzliches Minimum %2 erreicht (%3). Reifen ersetzen.")
                   .arg(MmText(s.TreadMin), MmText(s.Limits.Legal), s.Limits.Source);
    else
        text = (s.TreadStatus == dsSoon
                    ? Tr("Kleinster Wert %1 – unter der Empfehlung von %2 (gesetzlich %3, %4).")
                    : Tr("Kleinster Wert %1 – über der Empfehlung von %2 (gesetzlich %3, %4)."))
                   .arg(MmText(s.TreadMin), MmText(s.Limits.Recommended), MmText(s.Limits.Legal),
                        s.Limits.Source);
    return text + QLatin1Char(' ') + Tr("Gemessen am %1.").arg(FormatDateOrDash(s.TreadDate));
}

TKXTreadStatusLine TreadStatusLine(const TKXTread& tread, const TKXTreadLimits& limits) {
    // A smallest value of 0 or less counts as nothing entered, which matches BuildTreadFields
    // reporting 0 for an emptied field. The user then sees how to measure instead of a verdict.
    const double least = tread.MinValue();
    if (least <= 0)
        return {Tr("Optional – Werte in mm, an der flachsten Stelle der Hauptrillen gemessen."),
                TKXTheme::TextMuted};
    if (!limits.Applies)
        return {Tr("Kleinster Wert %1 – keine gesetzliche Grenze für diese Fahrzeugart.").arg(MmText(least)),
                TKXTheme::TextMuted};
    // The status is computed from the depths passed in, not taken from a stored summary, so the
    // line can follow the input while the user is typing.
    const TKXDueStatus status = TreadStatusOf(limits, least);
    return {
        Tr("Kleinster Wert %1: %2 (gesetzlich %3, Empfehlung %4).")
            .arg(MmText(least), TreadStatusText(status), MmText(limits.Legal), MmText(limits.Recommended)),
        TreadStatusColor(status)};
}

QString AustrianWinterNote(const TKXTireSetSummary& s) {
    // The note needs a winter minimum, a measurement and a depth strictly below that minimum, and
    // it is left out when WinterPeriod is set. With a minimum of 4 mm, 3.9 gives the note while
    // exactly 4.0 does not.
    if (s.Limits.WinterMin <= 0 || !s.HasTread || s.Limits.WinterMin <= s.TreadMin || s.Limits.WinterPeriod)
        return {};
    return Tr("Österreich: Unter %1 gilt der Reifen nicht mehr als Winterreifen (1.11.–15.4.).")
        .arg(MmText(s.Limits.WinterMin));
}

QString TireAgeNote(const TKXTireSetSummary& s) {
    // These are the three levels for which TireAgeAdvice has a text, so the sentence never ends in
    // an empty advice. A new level has to be added in both places, and in AgeWorthNoting of the
    // tyres page.
    if (s.AgeLevel != taHint && s.AgeLevel != taWarn && s.AgeLevel != taCritical)
        return {};
    return Tr("Reifenalter %1 (DOT %2): %3")
        .arg(TireAgeText(s.AgeYears), s.Dot.Text(), TireAgeAdvice(s.AgeLevel));
}

// ---- vehicle, counter and limits ----

std::optional<TKXVehicle> LoadVehicleOrCurrent(TKXRepo& repo, const QString& vehicleId) {
    const QString id = vehicleId.isEmpty() ? TKXApp::Current().CurrentVehicleId() : vehicleId;
    // The id of the current vehicle can be empty as well, so it is tested after the choice and
    // before the repository is asked.
    if (id.isEmpty())
        return std::nullopt;
    std::optional<TKXVehicle> vehicle = repo.LoadVehicle(id);
    // A vehicle marked as deleted can still be loaded, so the mark is checked here and callers
    // need only one test for "no vehicle".
    if (!vehicle || vehicle->Deleted)
        return std::nullopt;
    return vehicle;
}

TKXTireCounter TireCounterOf(TKXRepo& repo, const QString& vehicleId) {
    if (vehicleId.isEmpty())
        return {};
    const TKXVehicleInfo info = LoadVehicleInfo(repo, vehicleId);
    return {info.CounterKind, info.MainCounterId};
}

int CounterDecimals(TKXCounterKind kind) {
    return kind == ckHours ? 1 : 0;
}

QString TireDistanceCaption(TKXCounterKind kind) {
    return kind == ckHours ? Tr("Betriebsstunden") : Tr("Laufleistung");
}

// With four wheels the position in the list is also the tread index. With two it is not: position
// 1 is the rear wheel, whose tread index is 2, so callers must map it. Every count other than 2
// gets the four names.
QStringList WheelLabels(int wheels) {
    if (wheels == 2)
        return {Tr("Vorderrad"), Tr("Hinterrad")};
    return {Tr("Vorn links"), Tr("Vorn rechts"), Tr("Hinten links"), Tr("Hinten rechts")};
}

namespace {

// The tread fields' names where a message names one alone: the wheel's label reads only in the
// tread card.
QStringList WheelTreadNames(int wheels) {
    // Must keep the length and order of WheelLabels, because BuildTreadFields reads both lists
    // with the same index.
    if (wheels == 2)
        return {Tr("Profil Vorderrad"), Tr("Profil Hinterrad")};
    return {Tr("Profil vorn links"), Tr("Profil vorn rechts"), Tr("Profil hinten links"),
            Tr("Profil hinten rechts")};
}

} // namespace

void SetTreadValue(TKXTread& tread, int wheel, double depth) {
    switch (wheel) {
    case 0:
        tread.Fl = depth;
        break;
    case 1:
        tread.Fr = depth;
        break;
    case 2:
        tread.Rl = depth;
        break;
    default:
        tread.Rr = depth;
        break;
    }
}

// Reads with the index mapping that SetTreadValue writes with; the two must change together, or a
// depth entered for one wheel appears at another.
double TreadDepth(const TKXTread& tread, int wheel) {
    switch (wheel) {
    case 0:
        return tread.Fl;
    case 1:
        return tread.Fr;
    case 2:
        return tread.Rl;
    default:
        return tread.Rr;
    }
}

// The date is passed on because the limits can depend on it: TireRuleLines asks for a day in July
// and one in December. With a vehicle, its own country counts and not the program's.
TKXTreadLimits TreadLimitsForVehicle(const TKXVehicle* vehicle, const QString& tireTypeKey, TDate date) {
    if (!vehicle)
        return TreadLimitsFor(QStringLiteral("vt.car"), tireTypeKey, TKXApp::Current().Country(), false,
                              date);
    return TreadLimitsFor(vehicle->VehicleTypeId, tireTypeKey, vehicle->Country,
                          IsHeavyVehicle(vehicle->MassTotalTech, vehicle->VehicleTypeId), date);
}

// ---- form pieces ----

TKXGrid* BuildTreadFields(QWidget* parent, QObject* context, int wheels, const TKXTread& tread,
                          TKXTreadValueProc onValue) {
    TKXGrid* grid = TKXKit::Grid(parent, L::TreadFieldMin, TKXMaxColumns(2), L::TreadFieldGap);
    const QStringList captions = WheelLabels(wheels);
    const QStringList names = WheelTreadNames(wheels);
    for (int i = 0; i < captions.size(); ++i) {
        // Turns the field position into the tread index. For two wheels, positions 0 and 1 become
        // 0 (Fl) and 2 (Rl); for four wheels the position is used as it is.
        const int wheel = wheels == 2 ? 2 * i : i;
        TKXNumberField* field = TKXKit::NumberField(grid, captions[i], QStringLiteral("mm"), 1);
        field->SetName(names[i]);
        field->Edit()->setPlaceholderText(FormatDecimal(1, 0));
        const double depth = TreadDepth(tread, wheel);
        // A depth of 0 means not measured, so the field stays empty and shows its placeholder. The
        // value is filled in before the handler is attached below, so opening the form does not
        // report a change.
        if (depth > 0)
            field->SetValue(depth);
        // Each handler holds its own copy of onValue, since the parameter ends with this call, and
        // the mapped wheel index instead of the field position.
        OnChange(field, context, [field, wheel, onValue](QObject*) {
            // Text that is not a valid number is passed over, so the caller keeps the last depth
            // reported. A negative number is raised to 0, which then counts as not measured.
            if (field->IsEmpty())
                onValue(wheel, 0);
            else if (field->IsValid())
                onValue(wheel, std::max(0.0, field->Value()));
        });
    }
    return grid;
}

void UpdateTreadStatus(TKXText* text, const TKXTread& tread, const TKXTreadLimits& limits) {
    if (!text)
        return;
    const TKXTreadStatusLine line = TreadStatusLine(tread, limits);
    text->SetText(line.Text);
    text->SetColor(line.Color);
}

// ---- tread view ----

TKXTreadViewGeometry TreadViewLayout(double w, double h, int wheels) {
    TKXTreadViewGeometry g;
    if (wheels == 2) {
        // The body takes 14 % of the width but at most 46, and its radius of half the width rounds
        // the ends fully. At 400 wide, 14 % would be 56, so 46 applies and the body starts at 177.
        const double b = std::min(46.0, 0.14 * w);
        g.Body = QRectF((w - b) / 2, 10, b, h - 20);
        g.BodyRadius = b / 2;
        g.Wheels = {QPointF(w / 2, 30), QPointF(w / 2, h - 30)};
        // A card gets the space beside the body less a gap of 14 + 6. At 400 by 196 that is 177 -
        // 20 = 157 wide; the height is capped at 120 and centred, so the card starts at 38.
        const double c = (w - b) / 2 - L::BodyToCard - 6;
        const double ch = std::min(120.0, h - 20);
        // The second card carries tread index 2, the rear wheel of a two-wheeler, although it is
        // at position 1.
        g.Cards = {{QRectF(0, (h - ch) / 2, c, ch), 0}, {QRectF(w - c, (h - ch) / 2, c, ch), 2}};
        return g;
    }
    // 24 % of the width, kept between 64 and 110, so the body neither vanishes in a narrow view
    // nor squeezes the cards in a wide one. At 400 wide it is 96, from 152 to 248.
    const double b = std::clamp(0.24 * w, 64.0, 110.0);
    g.Body = QRectF((w - b) / 2, 6, b, h - 12);
    g.BodyRadius = 22;
    const double left = g.Body.left(), right = g.Body.right(), top = g.Body.top(), bottom = g.Body.bottom();
    g.Panels = {QRectF(QPointF(left + 10, top + 34), QPointF(right - 10, top + 58)),
                QRectF(QPointF(left + 12, bottom - 40), QPointF(right - 12, bottom - 24))};
    // One radius per entry of Panels, in the same order; paintEvent reads both lists with one
    // index.
    g.PanelRadii = {8, 6};
    // The centres lie on the edges of the body, so half of each wheel sticks out at the side.
    g.Wheels = {QPointF(left, top + 40), QPointF(right, top + 40), QPointF(left, bottom - 40),
                QPointF(right, bottom - 40)};
    // At 400 by 196 each card is 152 - 22 = 130 wide and (196 - 10) / 2 = 93 high, which leaves 10
    // between the upper and the lower card.
    const double c = left - L::BodyToCard - 8;
    const double ch = (h - 10) / 2;
    g.Cards = {{QRectF(0, 0, c, ch), 0},
               {QRectF(w - c, 0, c, ch), 1},
               {QRectF(0, h - ch, c, ch), 2},
               {QRectF(w - c, h - ch, c, ch), 3}};
    return g;
}

TKXTreadView::TKXTreadView(QWidget* parent) : TKXControl(parent) {
    SetHeight(L::TreadViewHeight);
}

// The view keeps copies, so the tread and limits passed in may go away after the call. The update
// only schedules a repaint; nothing is painted here.
void TKXTreadView::Setup(const TKXTread& tread, const TKXTreadLimits& limits, int wheels) {
    FTread = tread;
    FLimits = limits;
    FWheels = wheels;
    update();
}

void TKXTreadView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The layout is computed anew from the current size at each paint, so a resize leaves no stale
    // positions behind. Wheels are painted after the body they overlap. The cards come last
    // because DrawWheelCard changes the painter's pen and brush.
    const TKXTreadViewGeometry g = TreadViewLayout(Width(), Height(), FWheels);
    painter.setBrush(QColor::fromRgba(L::VehicleBody));
    painter.drawRoundedRect(g.Body, g.BodyRadius, g.BodyRadius);
    painter.setBrush(QColor::fromRgba(L::VehiclePanel));
    for (size_t i = 0; i < g.Panels.size(); ++i)
        painter.drawRoundedRect(g.Panels[i], g.PanelRadii[i], g.PanelRadii[i]);
    painter.setBrush(QColor::fromRgba(L::Wheel));
    for (const QPointF& centre : g.Wheels)
        painter.drawRoundedRect(QRectF(centre.x() - L::WheelWidth / 2, centre.y() - L::WheelHeight / 2,
                                       L::WheelWidth, L::WheelHeight),
                                L::WheelRadius, L::WheelRadius);
    const QStringList captions = WheelLabels(FWheels);
    // The caption goes by the card's position, the depth by the card's own wheel index; for the
    // rear wheel of a two-wheeler these are 1 and 2.
    for (size_t i = 0; i < g.Cards.size() && i < size_t(captions.size()); ++i)
        DrawWheelCard(painter, g.Cards[i].Rect, captions[int(i)], TreadDepth(FTread, g.Cards[i].Wheel));
}

void TKXTreadView::DrawWheelCard(QPainter& painter, const QRectF& rect, const QString& caption,
                                 double depth) {
    // An unmeasured wheel is not rated at all: with depth 0 it would otherwise look like a worn
    // tyre. It keeps the neutral fill and gets an outline instead.
    const TKXDueStatus status = depth > 0 ? TreadStatusOf(FLimits, depth) : dsNone;
    QRgb fill = L::WheelFillNone, strong = 0;
    if (status != dsNone)
        TKXKit::DueColors(status, fill, strong);
    const QColor ink = QColor::fromRgba(TreadStatusColor(status));
    painter.setBrush(QColor::fromRgba(fill));
    if (status == dsNone)
        painter.setPen(QPen(QColor::fromRgba(L::WheelOutline), 1));
    else
        painter.setPen(Qt::NoPen);
    // A pen of width 1 is centred on the path, so the outlined card is drawn half a pixel further
    // in. Otherwise half the line would fall outside the rectangle, and at the edge of the view it
    // would be cut off.
    painter.drawRoundedRect(status == dsNone ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect, L::CardRadius,
                            L::CardRadius);
    // Sets the pen for each text, since the card may have left it at NoPen, which would make the
    // text invisible. The font is set before the metrics are taken, so the text is shortened by
    // the widths it is drawn with.
    const auto draw = [&](const QRectF& box, const TKXTextStyle& style, QColor color, const QString& text) {
        painter.setFont(TKXTheme::Font(style));
        painter.setPen(color);
        const QFontMetricsF metrics(painter.font());
        painter.drawText(box, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, box.width()));
    };
    draw(QRectF(QPointF(rect.left() + 8, rect.top() + 6), QPointF(rect.right() - 8, rect.top() + 24)),
         L::WheelCaption, QColor::fromRgba(L::WheelCaption.Color), caption);
    // The box runs from 22 below the top to 20 above the bottom. In a card 93 high that is 22 to
    // 73, between the caption (6 to 24) and the status word (69 to 87).
    draw(QRectF(QPointF(rect.left() + 4, rect.top() + 22), QPointF(rect.right() - 4, rect.bottom() - 20)),
         L::WheelDepth, ink, depth > 0 ? MmText(depth) : QStringLiteral("–"));
    if (depth > 0 && FLimits.Applies)
        draw(QRectF(QPointF(rect.left() + 4, rect.bottom() - 24),
                    QPointF(rect.right() - 4, rect.bottom() - 6)),
             L::WheelStatus, ink, TreadStatusText(status));
}

} // namespace kx
