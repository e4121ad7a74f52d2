/*
 * Turns amounts, counts, counter readings, dates and enumeration values into display text in the
 * active language, and turns typed numbers back into doubles or amounts. Money and integers are
 * first written as plain digits and then get their separators from ApplyNumberSeparators, while
 * doubles go through FormatNumberLocalized. Larger texts are put together from smaller ones, so a
 * change to a unit text also shows in quantities, unit prices and consumption. Fixed words are
 * passed to Tr by their German wording, which RegisterFormatTexts pairs with the English one. In
 * the other direction TryParseMoney builds on TryParseAmount, which has InvariantNumberText settle
 * the separators before it parses.
 */
#include "core/Format.h"

#include "core/Lang.h"
#include "core/LangData.h"
#include "core/Text.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kx {

// Each pair is the German text and its English counterpart. The German text doubles as the key the
// Tr calls below pass, so a changed spelling must be changed in both places. A "%d" or "%s" has to
// stay in both halves, because WithNumber and WithText replace it after the lookup.
void RegisterFormatTexts() {
    // clang-format off
    RegisterTranslations({
        "heute", "today",
        "morgen", "tomorrow",
        "seit gestern fällig", "due since yesterday",
        "in %d Tagen", "in %d days",
        "seit %d Tagen fällig", "%d days overdue",
        "noch %s", "%s left",
        "%s überzogen", "%s overdue",
        "Laden", "Charging",
        "Tanken", "Refuel",
        "Kosten", "Costs",
        "Wartung", "Maintenance",
        "Fahrt", "Trip",
        "Reifen", "Tires",
        "Betriebsstoff", "Fluid",
        "Ereignis", "Event",
        "Kilometer", "Kilometers",
        "Meilen", "Miles",
        "Betriebsstunden", "Operating hours",
        "ohne Zähler", "no counter",
        "Deutschland", "Germany",
        "Österreich", "Austria",
        "Schweiz", "Switzerland",
    });
    // clang-format on
}

namespace {

const char* const KMonthsDe[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                 "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char* const KShortMonthsDe[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                      "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
const char* const KMonthsEn[] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const KShortMonthsEn[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString EmptyMark() {
    return QString(QChar(KEmptyValueMark));
}

// The parameter is a reference to an array of exactly 12, so a month table with an entry too many
// or too few does not compile. A month outside the range takes the nearest end: 0 gives January,
// 13 gives December.
QString MonthFrom(const char* const (&names)[12], int month) {
    return QString::fromUtf8(names[std::clamp(month, 1, 12) - 1]);
}

// The plain "-1234.50" text of an amount rounded half away from zero to the decimals, built from the
// raw integer so that no binary fraction can shift a cent.
QString PlainAmount(Currency amount, int decimals) {
    // Indexed by 4 - decimals, since a raw unit is a ten-thousandth; decimals must therefore lie
    // in 0..4.
    static constexpr int64_t KPow10[] = {1, 10, 100, 1000, 10000};
    // Rounding comes before the digits are split, so a carry reaches the whole part: 1.995 with
    // two decimals is raw 19950, becomes 20000 and is written "2.00".
    const int64_t raw = RoundCurrency(amount, decimals).Raw();
    // Negated as an unsigned number, because the lowest int64_t has no positive counterpart and
    // negating it as signed would overflow.
    const uint64_t magnitude = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    // Written backwards into a buffer: reports and lists format thousands of amounts.
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    char* at = end;
    if (decimals > 0) {
        // For 1234.50 the magnitude is 12345000: the remainder 5000 divided by 100 leaves 50, the
        // two decimals.
        uint64_t fraction = (magnitude % 10000) / static_cast<uint64_t>(KPow10[4 - decimals]);
        // Runs once per decimal and not until the fraction is 0, which keeps leading zeros: for
        // 0.05 the fraction is 5 and the text ends in ".05".
        for (int i = 0; i < decimals; ++i, fraction /= 10)
            *--at = char('0' + fraction % 10);
        *--at = '.';
    }
    uint64_t whole = magnitude / 10000;
    // The body runs at least once, so an amount below 1 still gets its "0" in front of the point.
    do {
        *--at = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    // The sign comes from the rounded value: -0.004 with two decimals rounds to raw 0 and is
    // written "0.00", without a minus.
    if (raw < 0)
        *--at = '-';
    return QString::fromLatin1(at, end - at);
}

QString FormatAmount(Currency amount, int decimals) {
    return ApplyNumberSeparators(PlainAmount(amount, decimals), grThousands, CurrentFormatSettings());
}

// The number goes in without grouped thousands, unlike the count in CountText.
QString WithNumber(const char* german, qint64 number) {
    return Tr(german).replace(QLatin1String("%d"), QString::number(number));
}

QString WithText(const char* german, const QString& text) {
    return Tr(german).replace(QLatin1String("%s"), text);
}

// Normalises the separators of a typed number to the invariant form (point as decimal mark).
QString InvariantNumberText(QString text) {
    const qsizetype lastComma = text.lastIndexOf(QLatin1Char(','));
    const qsizetype lastPoint = text.lastIndexOf(QLatin1Char('.'));
    // With both marks present, the one further right is the decimal mark and the other one groups,
    // in either language: "1.234,56" and "1,234.56" both become "1234.56".
    if (lastComma >= 0 && lastPoint >= 0) {
        if (lastPoint < lastComma)
            return text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        return text.remove(QLatin1Char(','));
    }
    if (lastComma >= 0) {
        // A comma alone is ambiguous, so the language decides: "1,234" is 1234 in English and
        // 1.234 in German. In English, any other count of characters behind the last comma makes
        // it a decimal mark, so "0,5" is read as 0.5.
        if (IsEnglish() && text.size() - lastComma - 1 == 3)
            return text.remove(QLatin1Char(','));
        return text.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    // The mirror case for German: "1.234" and "1.234.567" are grouped, while "1.23" keeps its
    // point as the decimal mark. In English a point without a comma stays as typed.
    if (lastPoint >= 0 && !IsEnglish()) {
        const bool severalPoints = text.indexOf(QLatin1Char('.')) != lastPoint;
        if (severalPoints || text.size() - lastPoint - 1 == 3)
            return text.remove(QLatin1Char('.'));
    }
    return text;
}

} // namespace

QString CurrencySymbol(const QString& currencyCode) {
    if (currencyCode.isEmpty() || currencyCode == QLatin1String("EUR"))
        return QStringLiteral("€"); // the usual case, without the upper-case copy
    const QString code = AsciiUpper(currencyCode);
    if (code == QLatin1String("EUR"))
        return QStringLiteral("€");
    if (code == QLatin1String("USD"))
        return QStringLiteral("$");
    if (code == QLatin1String("GBP"))
        return QStringLiteral("£");
    return code;
}

QString WithCurrencySymbol(const QString& amountText, const QString& currencyCode) {
    const QString symbol = CurrencySymbol(currencyCode);
    if (!IsEnglish())
        return amountText + QLatin1Char(' ') + symbol;
    // Works on the finished text and looks for the ASCII minus that PlainAmount puts first.
    const bool negative = amountText.startsWith(QLatin1Char('-'));
    const QString magnitude = negative ? amountText.mid(1) : amountText;
    const QString gap = symbol.size() == 1 ? QString() : QStringLiteral(" ");
    return (negative ? QStringLiteral("-") : QString()) + symbol + gap + magnitude;
}

QString FormatMoney(Currency amount, const QString& currencyCode) {
    return WithCurrencySymbol(FormatAmount(amount, 2), currencyCode);
}

// Halves round away from zero here too: 12.50 is shown as 13 and -12.50 as -13.
QString FormatMoneyWhole(Currency amount, const QString& currencyCode) {
    return WithCurrencySymbol(FormatAmount(amount, 0), currencyCode);
}

QString FormatUnitPrice(Currency price, TKXEnergyUnit unit, const QString& currencyCode) {
    return WithCurrencySymbol(FormatAmount(price, 3), currencyCode) + QLatin1Char('/') + EnergyUnitText(unit);
}

QString EnergyUnitText(TKXEnergyUnit unit) {
    switch (unit) {
    case euLiter:
        return QStringLiteral("l");
    case euGallonUS:
        return QStringLiteral("gal");
    case euGallonUK:
        return QStringLiteral("gal (UK)");
    case euKWh:
        return QStringLiteral("kWh");
    case euKg:
        return QStringLiteral("kg");
    }
    return {};
}

QString CountText(int64_t count, const char* one, const char* many) {
    // The singular text is returned without a replacement, so it must spell out its own "1".
    if (count == 1)
        return Tr(one);
    return Tr(many).replace(QStringLiteral("%d"), FormatInteger(count));
}

QString FormatInteger(int64_t value) {
    return ApplyNumberSeparators(QString::number(value), grThousands, CurrentFormatSettings());
}

QString FormatDecimal(int decimals, double value) {
    return FormatNumberLocalized(decimals, value);
}

QString FormatPercent(int decimals, double value) {
    return FormatNumberLocalized(decimals, value) +
           (IsEnglish() ? QStringLiteral("%") : QStringLiteral(" %"));
}

QString CounterUnitText(TKXCounterKind kind) {
    switch (kind) {
    case ckKm:
        return QStringLiteral("km");
    case ckMiles:
        return QStringLiteral("mi");
    case ckHours:
        return QStringLiteral("h");
    case ckNone:
        break;
    }
    return {};
}

QString FormatCounter(TKXCounterKind kind, double reading) {
    if (kind == ckNone)
        return EmptyMark();
    // Whole hours stay without a decimal: 12.5 differs from its truncated 12 and gets one, 12.0
    // does not. Kilometers and miles are shown without decimals even when the reading has a
    // fraction.
    const bool fractionalHours = kind == ckHours && reading != std::trunc(reading);
    return FormatNumberLocalized(fractionalHours ? 1 : 0, reading) + QLatin1Char(' ') + CounterUnitText(kind);
}

QString FormatQuantity(TKXEnergyUnit unit, int decimals, double quantity) {
    return FormatNumberLocalized(decimals, quantity) + QLatin1Char(' ') + EnergyUnitText(unit);
}

QString ConsumptionUnitText(TKXCounterKind kind, TKXEnergyUnit unit) {
    const QString energy = EnergyUnitText(unit);
    switch (kind) {
    case ckMiles:
        // Other energies on a miles counter stay per distance, such as "kWh/100 mi".
        // FormatConsumption tests the same combination to invert the value, so the two conditions
        // must change together or number and unit disagree.
        if (unit == euGallonUS || unit == euGallonUK)
            return QStringLiteral("mpg");
        return energy + QStringLiteral("/100 mi");
    case ckHours:
        return energy + QStringLiteral("/h");
    case ckKm:
    // Without a counter the unit falls back to the one per 100 km.
    case ckNone:
        break;
    }
    return energy + QStringLiteral("/100 km");
}

QString FormatConsumption(TKXCounterKind kind, TKXEnergyUnit unit, double value) {
    // Written as a negation so that NaN gets the dash as well; it also keeps a zero out of the
    // division below.
    if (!(value > 0))
        return EmptyMark();
    // Miles per gallon is the reciprocal of gallons per mile: 4 gal/100 mi are 25 mpg.
    const bool milesPerGallon = kind == ckMiles && (unit == euGallonUS || unit == euGallonUK);
    const double shown = milesPerGallon ? 100.0 / value : value;
    return FormatNumberLocalized(1, shown) + QLatin1Char(' ') + ConsumptionUnitText(kind, unit);
}

QString FormatDateOrDash(TDate date) {
    return date <= 0 ? EmptyMark() : FormatDateLocalized(date);
}

QString ShortMonthName(int month) {
    return MonthFrom(IsEnglish() ? KShortMonthsEn : KShortMonthsDe, month);
}

QString MonthName(int month) {
    return MonthFrom(IsEnglish() ? KMonthsEn : KMonthsDe, month);
}

QString MonthYearText(TDate date) {
    if (date <= 0)
        return EmptyMark();
    // The year is written as plain digits, since FormatInteger would group it like a count.
    return MonthName(MonthOf(date)) + QLatin1Char(' ') + QString::number(YearOf(date));
}

QString DueDaysText(int daysUntilDue) {
    switch (daysUntilDue) {
    case 0:
        return Tr("heute");
    case 1:
        return Tr("morgen");
    case -1:
        return Tr("seit gestern fällig");
    default:
        break;
    }
    // The switch has taken -1, 0 and 1, so the plural wording below starts at two days in either
    // direction.
    if (daysUntilDue > 0)
        return WithNumber("in %d Tagen", daysUntilDue);
    // Widened first: the lowest int has no positive counterpart.
    return WithNumber("seit %d Tagen fällig", -static_cast<qint64>(daysUntilDue));
}

QString RemainingText(TKXCounterKind kind, double remaining) {
    // Exactly 0 still counts as left. A negative rest is negated for display, as the wording
    // already says it is overdue: -120 km reads "120 km überzogen".
    if (remaining >= 0)
        return WithText("noch %s", FormatCounter(kind, remaining));
    return WithText("%s überzogen", FormatCounter(kind, -remaining));
}

QString EntryKindName(TKXEntryKind kind, const QString& energyId) {
    // The energy id matters for a refuel alone; the other kinds ignore it. EntryKindIcon makes the
    // same distinction, so name and icon agree on what counts as charging.
    switch (kind) {
    case ekFuel:
        return IsElectricEnergy(energyId) ? Tr("Laden") : Tr("Tanken");
    case ekCost:
        return Tr("Kosten");
    case ekService:
        return Tr("Wartung");
    case ekTrip:
        return Tr("Fahrt");
    case ekTire:
        return Tr("Reifen");
    case ekFluid:
        return Tr("Betriebsstoff");
    case ekEvent:
        return Tr("Ereignis");
    }
    return {};
}

QString EntryKindIcon(TKXEntryKind kind, const QString& energyId) {
    switch (kind) {
    case ekFuel:
        return IsElectricEnergy(energyId) ? QStringLiteral("bolt") : QStringLiteral("fuel");
    case ekCost:
        return QStringLiteral("euro");
    case ekService:
        return QStringLiteral("wrench");
    case ekTrip:
        return QStringLiteral("route");
    case ekTire:
        return QStringLiteral("tire");
    case ekFluid:
        return QStringLiteral("drop");
    case ekEvent:
        return QStringLiteral("alert");
    }
    return QStringLiteral("file");
}

QString CounterKindName(TKXCounterKind kind) {
    switch (kind) {
    case ckKm:
        return Tr("Kilometer");
    case ckMiles:
        return Tr("Meilen");
    case ckHours:
        return Tr("Betriebsstunden");
    case ckNone:
        return Tr("ohne Zähler");
    }
    return {};
}

QString CountryName(TKXCountry country) {
    switch (country) {
    case cAT:
        return Tr("Österreich");
    case cCH:
        return Tr("Schweiz");
    default:
        return Tr("Deutschland");
    }
}

bool IsElectricEnergy(const QString& energyId) {
    return SameAscii(energyId, u"energy.ac") || SameAscii(energyId, u"energy.dc");
}

bool TryParseAmount(const QString& text, double& value) {
    QString cleaned = text.trimmed();
    // Removed anywhere in the text, not just at its ends, so blanks used to group digits vanish
    // too: "1 234,56 €" becomes "1234,56". A text of nothing but "€" ends up empty and is refused
    // below.
    cleaned.remove(QLatin1Char(' ')).remove(QChar(0x20AC)).remove(QChar(0x00A0));
    if (cleaned.isEmpty())
        return false;
    QLocale invariant = QLocale::c();
    // The parser accepts no grouping of its own, which leaves the meaning of commas and points to
    // InvariantNumberText.
    invariant.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double parsed = invariant.toDouble(InvariantNumberText(cleaned), &ok);
    // The parser can read words such as "inf" and "nan" as numbers, so success alone does not
    // prove a usable value.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool TryParseMoney(const QString& text, Currency& amount) {
    // Cleared first, so that both failing returns below leave 0 behind.
    amount = Currency();
    double value = 0;
    if (!TryParseAmount(text, value))
        return false;
    // nearbyint rounds ties to even in the default rounding mode.
    const double raw = std::nearbyint(value * 10000.0);
    // What the money type cannot hold is refused here, so the field shows its message; from 2^63 on
    // the conversion to the raw integer would also be undefined.
    constexpr double KRawLimit = 9223372036854775808.0; // 2^63
    // The negated comparison also refuses NaN, and an infinity from the multiplication above fails
    // it as well. Since the absolute value is tested, exactly -2^63 is refused too.
    if (!(std::fabs(raw) < KRawLimit))
        return false;
    amount = Currency::FromRaw(static_cast<int64_t>(raw));
    return true;
}

} // namespace kx
