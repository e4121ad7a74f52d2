/*
 * Turns values of the program's logic into what a page shows: a due status, template key, reminder
 * state or cost group goes in, and colours, an icon name or a text in the current language come
 * out. The functions keep no state between calls, and unknown input ends in a neutral default
 * instead of an error. Texts are looked up by their German wording, so RegisterOverviewTexts has
 * to run before the English ones can appear.
 */
#include "pages/start/OverviewRoutines.h"
#include "pages/start/OverviewLook.h"

#include "catalog/Catalog.h"
#include "core/Dates.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Text.h"

#include <cmath>

namespace kx {

namespace {

// The comparison is exact, so the lists must be written in lower case to match the lowered key of
// DeadlineIcon.
bool AnyOf(const QString& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

bool IsMonthEnd(TDate date) {
    // True for 30 April, false for 30 March.
    return EndOfMonth(date) == date;
}

} // namespace

void DueStatusColors(TKXDueStatus status, QRgb& back, QRgb& text) {
    switch (status) {
    case dsGood:
        back = TKXTheme::GoodBack;
        text = TKXTheme::GoodStrong;
        return;
    case dsSoon:
        back = TKXTheme::SoonBack;
        text = TKXTheme::SoonStrong;
        return;
    case dsDue:
        back = TKXTheme::DueBack;
        text = TKXTheme::DueStrong;
        return;
    default:
        back = TKXTheme::NoneBack;
        text = TKXTheme::NoneFore;
        return;
    }
}

QString DeadlineIcon(const QString& templateKey) {
    const QString key = AsciiLower(templateKey);
    // Prefix tests cover whole families of keys: "DL.Tire_x" is lowered to "dl.tire_x" and gets
    // the tyre icon without being listed.
    if (key.startsWith(QLatin1String("dl.tire")))
        return QStringLiteral("tire");
    if (AnyOf(key, {"dl.inspection", "dl.oil_service", "dl.brake_fluid", "dl.timing_belt", "dl.ac_service",
                    "dl.chain", "dl.tractor_service"}))
        return QStringLiteral("wrench");
    if (AnyOf(key, {"dl.hu", "dl.sp", "dl.gas", "dl.tacho", "dl.uvv", "dl.forklift", "dl.extinguisher"}))
        return QStringLiteral("calendar");
    if (AnyOf(key, {"dl.insurance_plate", "dl.insurance_cancel", "dl.vehicle_tax", "dl.thg", "dl.agri_diesel",
                    "dl.lease_end"}) ||
        key.startsWith(QLatin1String("dl.vignette")))
        return QStringLiteral("euro");
    if (key.startsWith(QLatin1String("dl.season")))
        return QStringLiteral("clock");
    return QStringLiteral("bell");
}

QString DueRelativeText(const TKXReminderState& state, TKXCounterKind kind) {
    // The order sets the priority: done hides everything else, then a reminder led by its counter
    // shows the reading left even when it also has a date. A date of 0 or less counts as none.
    if (state.Done)
        return Tr("erledigt");
    if (state.ByCounter)
        return RemainingText(kind, state.CounterLeft);
    if (state.DueDate > 0)
        return DueDaysText(state.DaysLeft);
    return Tr("ohne Termin");
}

QString DueText(const TKXReminderState& state, TKXCounterKind kind) {
    if (state.Done)
        return Tr("erledigt am %1").arg(FormatDateOrDash(state.DoneAt));
    QString datePart;
    if (state.DueDate > 0) {
        // An inspection due on 31 May shows just month and year; due on 15 May it shows "bis" with
        // the full date, as any other reminder does at any date.
        const bool inspection =
            SameAscii(state.TemplateId, u"dl.hu") || SameAscii(state.TemplateId, u"dl.sp");
        datePart = inspection && IsMonthEnd(state.DueDate)
                       ? MonthYearText(state.DueDate)
                       : Tr("bis %1").arg(FormatDateOrDash(state.DueDate));
    }
    const QString counterPart =
        state.DueCounter > 0 ? Tr("bei %1").arg(FormatCounter(kind, state.DueCounter)) : QString();
    // With both parts present the date comes first; with neither the result is an empty string.
    if (!datePart.isEmpty() && !counterPart.isEmpty())
        return datePart + QStringLiteral(" · ") + counterPart;
    return datePart.isEmpty() ? counterPart : datePart;
}

QString CategoryName(TKXCatalog& catalog, const QString& categoryId) {
    // An empty id never reaches the catalog; an id that yields no name falls back to the same
    // text.
    const QString name = categoryId.isEmpty() ? QString() : catalog.ItemName(categoryId, IsEnglish());
    return name.isEmpty() ? Tr("Sonstiges") : name;
}

QString CostGroupName(TKXCostGroup group) {
    switch (group) {
    case cgEnergy:
        return Tr("Energie");
    case cgMaintenance:
        return Tr("Wartung & Pflege");
    case cgFixed:
        return Tr("Fixkosten");
    default:
        return Tr("Sonstiges");
    }
}

QRgb CostGroupColor(TKXCostGroup group) {
    switch (group) {
    case cgEnergy:
        return TKXOverviewLook::CostEnergy;
    case cgMaintenance:
        return TKXOverviewLook::CostMaintenance;
    case cgFixed:
        return TKXOverviewLook::CostFixed;
    default:
        return TKXOverviewLook::CostOther;
    }
}

QString CounterText(TKXCounterKind kind, int year) {
    return (kind == ckHours ? Tr("Betriebsstunden %1") : Tr("Gefahren %1")).arg(year);
}

QString ChangeText(bool hasPrev, double prevCostToDate, double changePct) {
    // A previous cost of zero or less gives no base for a percentage, so nothing is compared.
    if (!hasPrev || prevCostToDate <= 0)
        return {};
    // A change of 0.5 rounds to 0 and reads as equal, 0.6 rounds to 1. The sign is carried by the
    // wording, so -12 is formatted as 12 and reads "unter".
    if (std::nearbyint(std::fabs(changePct)) == 0)
        return Tr("wie Vorjahr");
    const QString percent = FormatPercent(0, std::fabs(changePct));
    return (changePct < 0 ? Tr("%1 unter Vorjahr") : Tr("%1 über Vorjahr")).arg(percent);
}

void RegisterOverviewTexts() {
    static const char* const pairs[] = {
        "erledigt",
        "done",
        "ohne Termin",
        "no due date",
        "erledigt am %1",
        "done on %1",
        "bis %1",
        "by %1",
        "bei %1",
        "at %1",
        "Sonstiges",
        "Other",
        "Energie",
        "Energy",
        "Wartung & Pflege",
        "Maintenance & care",
        "Fixkosten",
        "Fixed costs",
        "Betriebsstunden %1",
        "Operating hours %1",
        "Gefahren %1",
        "Driven %1",
        "wie Vorjahr",
        "same as last year",
        "%1 unter Vorjahr",
        "%1 below last year",
        "%1 über Vorjahr",
        "%1 above last year",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
