/*
 * Turns a typed identification number into normalised text plus findings. CheckIdent normalises
 * first, stops when nothing is left, and then passes one TKXIdentCheck by reference to the check
 * of the identifier type, which appends to it. The FIN path goes furthest: after the character and
 * length tests it fills sections, region and maker, then tests the check digit and reads the model
 * year, and these later steps index fixed positions that the length test has secured. Message
 * constants are German and serve as the lookup text for Tr, so RegisterIdentTexts pairs the same
 * constants with their English wording.
 */
#include "core/Ident.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/LangData.h"

#include <array>
#include <cstring>

namespace kx {

namespace {

const char* const KMissing = "Die Identnummer fehlt.";
const char* const KVinBadChars = "Ungültige Zeichen: erlaubt sind nur A-Z und 0-9.";
const char* const KVinIoqError = "Die Buchstaben I, O und Q sind in einer FIN nicht erlaubt.";
const char* const KVinIoqWarning = "Die Buchstaben I, O und Q kommen in einer FIN nicht vor.";
const char* const KVinShortOld =
    "Keine 17-stellige FIN (%d Zeichen): bei Altfahrzeugen vor 1981 möglich, nicht prüfbar.";
const char* const KVinLength = "Eine FIN hat genau 17 Zeichen (eingegeben: %d).";
const char* const KVinCheckDigit =
    "Prüfziffer (Stelle 9) weicht ab: erwartet %s, gefunden %s. In Europa nicht verbindlich.";
const char* const KVinModelYear = "Stelle 10 ergibt kein gültiges Modelljahr.";
const char* const KPinChars = "Ungewöhnliche Zeichen: eine PIN besteht aus A-Z und 0-9.";
const char* const KPinLength = "Eine PIN hat üblicherweise 17 Zeichen (eingegeben: %d).";
const char* const KSerialLong = "Sehr lange Seriennummer (über 40 Zeichen).";
const char* const KHinChars = "Ungewöhnliche Zeichen: eine HIN besteht aus A-Z und 0-9.";
const char* const KHinLength = "Eine HIN hat üblicherweise 12 bis 15 Zeichen (eingegeben: %d).";
const char* const KSmallMaker = "Kleinhersteller (unter 500 Fahrzeuge pro Jahr)";

constexpr int KVinLengthChars = 17;

// Wmi is compared as Latin-1, while Maker is read as UTF-8 because some names hold accented
// letters.
struct TWmiRow {
    const char* Wmi;
    const char* Maker;
};

// Looked up by exact match, first row wins.
constexpr std::array<TWmiRow, 46> KMakers = {{
    {"WVW", "Volkswagen"},
    {"WV1", "Volkswagen Nutzfahrzeuge"},
    {"WV2", "Volkswagen Nutzfahrzeuge"},
    {"WAU", "Audi"},
    {"WBA", "BMW"},
    {"WBS", "BMW M"},
    {"WB1", "BMW Motorrad"},
    {"WDB", "Mercedes-Benz"},
    {"WDD", "Mercedes-Benz"},
    {"W1K", "Mercedes-Benz"},
    {"W1N", "Mercedes-Benz"},
    {"WP0", "Porsche"},
    {"WP1", "Porsche"},
    {"W0L", "Opel"},
    {"WF0", "Ford (Deutschland)"},
    {"TMB", "Škoda"},
    {"VSS", "SEAT"},
    {"VF1", "Renault"},
    {"VF3", "Peugeot"},
    {"VF7", "Citroën"},
    {"ZFA", "Fiat"},
    {"ZAR", "Alfa Romeo"},
    {"YV1", "Volvo"},
    {"SAL", "Land Rover"},
    {"SAJ", "Jaguar"},
    {"JTD", "Toyota"},
    {"JT2", "Toyota"},
    {"JHM", "Honda"},
    {"JMZ", "Mazda"},
    {"KNA", "Kia"},
    {"KMH", "Hyundai"},
    {"5YJ", "Tesla"},
    {"LRW", "Tesla"},
    {"XP7", "Tesla"},
    {"JYA", "Yamaha"},
    {"JKA", "Kawasaki"},
    {"JS1", "Suzuki"},
    {"VBK", "KTM"},
    {"ZDM", "Ducati"},
    {"SMT", "Triumph"},
    {"1HD", "Harley-Davidson"},
    {"WMA", "MAN"},
    {"YS2", "Scania"},
    {"YV2", "Volvo Trucks"},
    {"XLR", "DAF"},
    {"ZCF", "Iveco"},
}};

// One weight per position. Index 8 has weight 0 because the check digit itself stands there and
// must not influence the sum it is compared with.
constexpr std::array<int, KVinLengthChars> KWeights = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr char KYearLetters[] = "ABCDEFGHJKLMNPRSTVWXY"; // A = 1980 ... Y = 2000

// Accepts upper case only, so it has to run on normalised text. I, O and Q pass here; HasIoq looks
// for them separately because they get a message of their own.
bool IsPlainChar(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}

bool HasOddChars(const QString& text) {
    for (QChar c : text)
        if (!IsPlainChar(c))
            return true;
    return false;
}

bool HasIoq(const QString& text) {
    return text.contains(u'I') || text.contains(u'O') || text.contains(u'Q');
}

// The translated text with its %d / %s placeholders filled in order.
QString Fill(const char* german, const QStringList& values) {
    // Each round replaces whichever placeholder comes first, %d or %s, so the values must be in
    // the order of the text. With "1" and "X" the check digit message reads "erwartet 1, gefunden
    // X". The search restarts at the front each time, so a value must not contain a placeholder
    // itself; callers pass numbers and single characters. Surplus values are dropped.
    QString text = Tr(german);
    for (const QString& value : values) {
        qsizetype at = text.indexOf(QLatin1String("%d"));
        const qsizetype atText = text.indexOf(QLatin1String("%s"));
        if (at < 0 || (atText >= 0 && atText < at))
            at = atText;
        if (at < 0)
            break;
        text.replace(at, 2, value);
    }
    return text;
}

// Needs at least two characters, because S is decided by the second one: "SN" to "ST" give
// Deutschland, any other such as "SA" gives Großbritannien. First characters without a case give
// an empty hint, which is not a finding.
QString RegionOf(const QString& vin) {
    const QChar first = vin.at(0);
    switch (first.unicode()) {
    case u'1':
    case u'4':
    case u'5':
        return QStringLiteral("USA");
    case u'2':
        return QStringLiteral("Kanada");
    case u'3':
        return QStringLiteral("Mexiko");
    case u'6':
        return QStringLiteral("Australien");
    case u'9':
        return QStringLiteral("Brasilien");
    case u'J':
        return QStringLiteral("Japan");
    case u'K':
        return QStringLiteral("Südkorea");
    case u'L':
        return QStringLiteral("China");
    case u'S': {
        const QChar second = vin.at(1);
        return second >= u'N' && second <= u'T' ? QStringLiteral("Deutschland")
                                                : QStringLiteral("Großbritannien");
    }
    case u'W':
        return QStringLiteral("Deutschland");
    case u'T':
        return QStringLiteral("Schweiz, Tschechien, Ungarn, Portugal");
    case u'V':
        return QStringLiteral("Frankreich, Spanien, Österreich u. a.");
    case u'X':
        return QStringLiteral("Niederlande, Russland u. a.");
    case u'Y':
        return QStringLiteral("Schweden, Finnland");
    case u'Z':
        return QStringLiteral("Italien");
    default:
        return {};
    }
}

// The table goes first, so the rule for a 9 in third place applies just to codes it does not list:
// "W09" gives the small maker text. wmi must have three characters.
QString ManufacturerOf(const QString& wmi) {
    for (const TWmiRow& row : KMakers)
        if (wmi == QLatin1String(row.Wmi))
            return QString::fromUtf8(row.Maker);
    if (wmi.at(2) == u'9')
        return QString::fromUtf8(KSmallMaker);
    return {};
}

// ISO 3779 value of a character; -1 for I, O and Q, which have none.
int Transliterate(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    // The index in this table is the letter's value, so B, K and S are worth 2. Entry 0 is empty
    // since no letter is worth 0, and the loop starts at 1.
    static const char* const KByValue[] = {"", "AJ", "BKS", "CLT", "DMU", "ENV", "FW", "GPX", "HY", "RZ"};
    for (int value = 1; value <= 9; ++value)
        if (QLatin1String(KByValue[value]).contains(c))
            return value;
    return -1;
}

// The expected check character, or a null QChar when a character has no value.
QChar ExpectedCheckDigit(const QString& vin) {
    // Weighted sum modulo 11, where the remainder 10 is written as X. Seventeen times "1" adds up
    // the weights to 89, and 89 % 11 = 1, so the expected character is 1 and that number passes.
    int sum = 0;
    for (int i = 0; i < KVinLengthChars; ++i) {
        const int value = Transliterate(vin.at(i));
        if (value < 0)
            return {};
        sum += value * KWeights[static_cast<size_t>(i)];
    }
    const int digit = sum % 11;
    return digit == 10 ? QChar(u'X') : QChar(static_cast<char16_t>(u'0' + digit));
}

// The base year (1980..2009) of the model-year code, 0 when the character has none.
int ModelYearBase(QChar code) {
    // Digits 1 to 9 mean 2001 to 2009. A letter counts from 1980 by its place in KYearLetters, so
    // L at index 10 gives 1990. The characters 0, U and Z have no year and give 0.
    if (code >= u'1' && code <= u'9')
        return 2000 + (code.unicode() - u'0');
    // strchr would find the terminating zero for code 0 and report a year, and a code of 128 or
    // more could turn into a letter when narrowed to char.
    if (code.unicode() == 0 || code.unicode() >= 128)
        return 0;
    const char* found = std::strchr(KYearLetters, static_cast<char>(code.unicode()));
    return found ? 1980 + static_cast<int>(found - KYearLetters) : 0;
}

void CheckModelYear(TKXIdentCheck& result, TDate refDate) {
    const int base = ModelYearBase(result.Normalized.at(9));
    if (base == 0) {
        result.Warnings << Tr(KVinModelYear);
        return;
    }
    // One year beyond the reference date is accepted. With a date in 2024 the limit is 2025: S
    // gives 1995 and 2025, while T gives just 1996 because 2026 is too late. When both readings
    // lie beyond the limit the list stays empty without a warning.
    const int latest = YearOf(refDate > 0 ? refDate : TKXClock::Today()) + 1;
    // The code repeats every 30 years, so both readings may be possible.
    for (int year : {base, base + 30})
        if (year >= 1980 && year <= latest)
            result.ModelYears.push_back(year);
}

void CheckCheckDigit(TKXIdentCheck& result) {
    // No expected character means an I, O or Q is in the number. CheckVin has already reported
    // that as an error, so the state stays cdNotApplicable and no second finding is added.
    const QChar expected = ExpectedCheckDigit(result.Normalized);
    if (expected.isNull())
        return;
    const QChar found = result.Normalized.at(8);
    if (found == expected) {
        result.CheckDigit = cdOk;
        return;
    }
    result.CheckDigit = cdMismatch;
    result.Warnings << Fill(KVinCheckDigit, {QString(expected), QString(found)});
}

void SplitSections(TKXIdentCheck& result) {
    // The lengths 3, 6 and 8 make up the 17 characters both callers test for. The check digit ends
    // up as the last character of Vds and the model-year code as the first of Vis.
    result.Wmi = result.Normalized.left(3);
    result.Vds = result.Normalized.mid(3, 6);
    result.Vis = result.Normalized.mid(9, 8);
}

void CheckVin(TKXIdentCheck& result, bool builtBefore1981, TDate refDate) {
    const QString& vin = result.Normalized;
    const qsizetype n = vin.size();
    const bool badChars = HasOddChars(vin);
    if (badChars)
        result.Errors << Tr(KVinBadChars);
    // A number of full length is held to the letter rule even for an old vehicle; builtBefore1981
    // softens it for other lengths only.
    const bool strict = n == KVinLengthChars || !builtBefore1981;
    if (HasIoq(vin)) {
        if (strict)
            result.Errors << Tr(KVinIoqError);
        else
            result.Warnings << Tr(KVinIoqWarning);
    }
    // For an old vehicle 5 to 16 characters are just a warning, whereas 4 or 18 remain an error.
    // The return is needed in both cases because everything below reads fixed positions up to the
    // seventeenth character.
    if (n != KVinLengthChars) {
        const QString count = QString::number(n);
        if (builtBefore1981 && n >= 5 && n <= 16)
            result.Warnings << Fill(KVinShortOld, {count});
        else
            result.Errors << Fill(KVinLength, {count});
        return;
    }
    SplitSections(result);
    result.RegionHint = RegionOf(vin);
    result.ManufacturerHint = ManufacturerOf(result.Wmi);
    // Sections and hints are still filled for a number with odd characters, but check digit and
    // model year would add follow-up findings to an error already reported.
    if (badChars)
        return;
    CheckCheckDigit(result);
    CheckModelYear(result, refDate);
}

// Adds warnings and no errors, so a PIN of unusual length or characters still counts as valid.
// Sections are cut at 17 characters, without the region and maker hints a FIN gets.
void CheckPin(TKXIdentCheck& result) {
    if (HasOddChars(result.Normalized))
        result.Warnings << Tr(KPinChars);
    if (result.Normalized.size() == KVinLengthChars)
        SplitSections(result);
    else
        result.Warnings << Fill(KPinLength, {QString::number(result.Normalized.size())});
}

void CheckSerial(TKXIdentCheck& result) {
    if (result.Normalized.size() > 40)
        result.Warnings << Tr(KSerialLong);
}

void CheckHin(TKXIdentCheck& result) {
    const qsizetype n = result.Normalized.size();
    if (HasOddChars(result.Normalized))
        result.Warnings << Tr(KHinChars);
    // Both ends are included: 12 and 15 pass, 11 and 16 warn. This warning can stand beside the
    // one about characters.
    if (n < 12 || n > 15)
        result.Warnings << Fill(KHinLength, {QString::number(n)});
}

} // namespace

void RegisterIdentTexts() {
    // The list alternates German constant and English text, so an entry left out would shift every
    // pair after it. Placeholders must keep their order in the English text, since Fill goes by
    // position.
    RegisterTranslations({
        KMissing,
        "The identification number is missing.",
        KVinBadChars,
        "Invalid characters: only A-Z and 0-9 are allowed.",
        KVinIoqError,
        "The letters I, O and Q are not allowed in a VIN.",
        KVinIoqWarning,
        "The letters I, O and Q do not occur in a VIN.",
        KVinShortOld,
        "Not a 17-character VIN (%d characters): possible for vehicles before 1981, cannot be checked.",
        KVinLength,
        "A VIN has exactly 17 characters (entered: %d).",
        KVinCheckDigit,
        "Check digit (position 9) differs: expected %s, found %s. Not mandatory in Europe.",
        KVinModelYear,
        "Position 10 does not give a valid model year.",
        KPinChars,
        "Unusual characters: a PIN consists of A-Z and 0-9.",
        KPinLength,
        "A PIN usually has 17 characters (entered: %d).",
        KSerialLong,
        "Very long serial number (over 40 characters).",
        KHinChars,
        "Unusual characters: a HIN consists of A-Z and 0-9.",
        KHinLength,
        "A HIN usually has 12 to 15 characters (entered: %d).",
        KSmallMaker,
        "Small manufacturer (under 500 vehicles per year)",
    });
}

QString NormalizeIdent(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\t':
        case u' ':
        case u'-':
        case u'.':
        case u'\u00A0':
        case u'\u2010':
        case u'\u2011':
        case u'\u2013':
            // Continues the loop over the characters, not the switch, and so leaves the separator
            // out. "wvw-zzz 1k" becomes "WVWZZZ1K"; a character not listed, such as a slash, is
            // kept and shows up later as an odd one.
            continue;
        default:
            break;
        }
        result += (c >= u'a' && c <= u'z') ? QChar(static_cast<char16_t>(c.unicode() - 32)) : c;
    }
    return result;
}

TKXIdentCheck CheckIdent(const QString& text, TKXIdentType type, bool builtBefore1981, TDate refDate) {
    TKXIdentCheck result;
    result.Normalized = NormalizeIdent(text);
    // Tested after normalising, so an input of nothing but blanks and hyphens counts as missing
    // too. The checks below can rely on at least one character.
    if (result.Normalized.isEmpty()) {
        result.Errors << Tr(KMissing);
        return result;
    }
    switch (type) {
    case itFIN:
        CheckVin(result, builtBefore1981, refDate);
        break;
    case itPIN:
        CheckPin(result);
        break;
    case itSerial:
        CheckSerial(result);
        break;
    case itHIN:
        CheckHin(result);
        break;
    }
    return result;
}

} // namespace kx
