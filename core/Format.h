#pragma once
// Display texts of the program's values in the active language, and the tolerant reading of typed amounts.

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Types.h"

#include <QString>

namespace kx {

// The mark shown for an empty value: the en dash.
inline constexpr char16_t KEmptyValueMark = u'\u2013';

// Every formatter uses CurrentFormatSettings (German 1.234,56, English 1,234.56); fixed texts go
// through Tr. Pure functions of their arguments and the active language; any thread.

// "€" for "EUR" or the empty code, "$" for "USD", "£" for "GBP" (any letter case); else the code in
// upper case.
QString CurrencySymbol(const QString& currencyCode);
// German "12,50 €"; English "€12.50" for a one-character symbol, "CHF 12.50" otherwise, and a leading
// minus moves in front of the symbol ("-€12.50").
QString WithCurrencySymbol(const QString& amountText, const QString& currencyCode);
QString FormatMoney(Currency amount, const QString& currencyCode);      // two decimals
QString FormatMoneyWhole(Currency amount, const QString& currencyCode); // no decimals
// Three decimals, the symbol, "/" and the energy unit: "1,799 €/l", "€1.799/l".
QString FormatUnitPrice(Currency price, TKXEnergyUnit unit, const QString& currencyCode);
// "l", "gal", "gal (UK)", "kWh", "kg"; empty for a value outside the enumeration.
QString EnergyUnitText(TKXEnergyUnit unit);
QString FormatDecimal(int decimals, double value);
// A whole number with grouped thousands ("1.200", "1,200"), every digit exact over the whole range: a
// count never goes through a double.
QString FormatInteger(int64_t value);
// A count with its noun, the one rule for singular and plural: Tr(one) for exactly 1, else Tr(many)
// with its "%d" replaced by the count as FormatInteger writes it ("1 Fahrzeug", "0 Fahrzeuge",
// "1.200 Einträge"). The caller registers both pairs.
QString CountText(int64_t count, const char* one, const char* many);
// German "12,5 %", English "12.5%".
QString FormatPercent(int decimals, double value);
// "km", "mi", "h"; empty for ckNone.
QString CounterUnitText(TKXCounterKind kind);
// "1.234 km"; hours with a fractional part keep one decimal ("12,5 h"); the dash for ckNone.
QString FormatCounter(TKXCounterKind kind, double reading);
QString FormatQuantity(TKXEnergyUnit unit, int decimals, double quantity);
// "l/100 km", "kWh/100 km", "l/h", "l/100 mi", or "mpg" for miles with gallons.
QString ConsumptionUnitText(TKXCounterKind kind, TKXEnergyUnit unit);
// The value per 100 distance units (per hour for hours) with one decimal and the unit; under "mpg" the
// value is shown as miles per gallon (100 / value). The dash for a value of 0 or less.
QString FormatConsumption(TKXCounterKind kind, TKXEnergyUnit unit, double value);
QString FormatDateOrDash(TDate date);
QString ShortMonthName(int month); // month clamped to 1..12
QString MonthName(int month);      // month clamped to 1..12
QString MonthYearText(TDate date); // "März 2025", "March 2025"; the dash for no date
// "heute", "morgen", "seit gestern fällig", "in 5 Tagen", "seit 5 Tagen fällig" (or English).
QString DueDaysText(int daysUntilDue);
// "noch 1.234 km" or "120 km überzogen" (or English).
QString RemainingText(TKXCounterKind kind, double remaining);
// "Tanken" ("Laden" for an electric energy), "Kosten", "Wartung", "Fahrt", "Reifen", "Betriebsstoff",
// "Ereignis"; empty for a value outside the enumeration.
QString EntryKindName(TKXEntryKind kind, const QString& energyId);
// Icon names "fuel" ("bolt" when electric), "euro", "wrench", "route", "tire", "drop", "alert"; else "file".
QString EntryKindIcon(TKXEntryKind kind, const QString& energyId);
QString CounterKindName(TKXCounterKind kind);
QString CountryName(TKXCountry country); // Germany for any value other than cAT and cCH
// The energy id is "energy.ac" or "energy.dc", ASCII letters in any case.
bool IsElectricEnergy(const QString& energyId);

// Reads a number typed in either language ("1 234,56 €", "1,234.56", "0,5", "1.5e3"). Blanks, "€" and
// no-break spaces are ignored; which of comma and point is the decimal mark follows from their positions
// and the active language. False for an empty, unreadable or non-finite text (value untouched).
bool TryParseAmount(const QString& text, double& value);
// TryParseAmount as money: the value times 10,000, rounded to the nearest raw unit (ties to even).
// False, and the amount 0, when the text is unreadable or beyond the range of an amount (about
// 922 trillion, Currency::KMaxRaw / 10,000).
bool TryParseMoney(const QString& text, Currency& amount);

} // namespace kx
