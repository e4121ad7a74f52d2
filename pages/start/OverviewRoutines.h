#pragma once
// Display routines shared by the overview, statistics, fleet and deadline pages: the colours, icons and
// texts of due states, cost groups, cost categories and counters, shown the same way everywhere.

#include "core/Types.h"
#include "logic/Deadlines.h"
#include "logic/Insights.h"

#include <QRgb>
#include <QString>

namespace kx {

class TKXCatalog;

// Background and text colour of a due state (dsNone and unknown values: the neutral blue pair).
void DueStatusColors(TKXDueStatus status, QRgb& back, QRgb& text);
// The icon of a deadline template key, ASCII letter case ignored; "bell" for anything unknown.
QString DeadlineIcon(const QString& templateKey);
// The short state text of a badge: done, the counter left, the days left, or "ohne Termin".
QString DueRelativeText(const TKXReminderState& state, TKXCounterKind kind);
// The due date and/or due reading; the month form for the two inspections due at a month's end; the
// completion date of a done reminder.
QString DueText(const TKXReminderState& state, TKXCounterKind kind);
// The catalog name of a cost category in the UI language; "Sonstiges" for an unknown or empty id.
QString CategoryName(TKXCatalog& catalog, const QString& categoryId);
QString CostGroupName(TKXCostGroup group);
QRgb CostGroupColor(TKXCostGroup group);
// Caption of the driven-distance figure of a year: operating hours for an hours counter.
QString CounterText(TKXCounterKind kind, int year);
// The comparison with the previous year: empty without a previous year; "wie Vorjahr" when the change
// rounds (halves to even) to 0 percent; else "… unter/über Vorjahr".
QString ChangeText(bool hasPrev, double prevCostToDate, double changePct);

// Registers the German/English pairs of the overview unit. Main thread, at start.
void RegisterOverviewTexts();

} // namespace kx
