#pragma once
// Internal parts of KX.Deadlines shared by the country rules: month arithmetic, the note
// convention and the per-country entry points (reached only through NextMainInspection).

#include "core/Text.h"
#include "logic/Deadlines.h"

#include <QString>
#include <initializer_list>

namespace kx::deadlines {

// A month as year x 12 + month - 1 (January 2027 is 24324).
int MonthIndex(TDate date);
TDate FirstDayOfMonthIndex(int monthIndex);
TDate LastDayOfMonthIndex(int monthIndex);

// Appends a sentence, separated from what is there by one blank.
void AppendNote(QString& note, const QString& sentence);
void AppendNote(QString& note, const char* sentence);

using kx::CompareAscii;
using kx::SameAscii;
// ASCII case-insensitive membership of a type key in a list of built-in keys.
bool TypeIn(const QString& typeKey, std::initializer_list<const char*> keys);

// A mass in kg as tonnes with up to two decimals ("0.##") in the UI language's number format, so
// that a note reads the same on every machine.
QString FormatTonnes(int kg);
// The "Gesamtmasse unbekannt – %s t angenommen." sentence for an assumed mass in kg.
QString MassAssumedNote(int kg);

void NextMainInspectionDE(const TKXHuInput& input, TKXHuResult& result, TDate today);
void NextMainInspectionAT(const TKXHuInput& input, TKXHuResult& result);
void NextMainInspectionCH(const TKXHuInput& input, TKXHuResult& result);

} // namespace kx::deadlines
