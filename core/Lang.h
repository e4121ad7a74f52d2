#pragma once
// German/English texts: every user-visible text is written in German and passed through Tr; the unit
// also chooses the UI language and holds the number and date forms of both languages.

#include "core/Dates.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <span>

namespace kx {

// The English pair of a German text when English is active and the pair is known; else the text.
// Any thread may read; the table is written on the main thread at start-up.
QString Tr(const QString& german);
QString Tr(const char* german);
// Adds German/English pairs (German first); a German text registered again takes the later pair. A
// literal list with an odd count does not compile. Each library registers its pairs in one call that
// the program makes at start (RegisterCoreTexts, RegisterCatalogTexts ...): registrations made by
// static initialisers would be dropped by the linker when nothing else of their unit is referenced.
// A list given as a span aborts the program with a message when its count is odd.
void RegisterTranslations(std::span<const char* const> pairs);
template <size_t N>
requires(N % 2 == 0) void RegisterTranslations(const char* const (&pairs)[N]) {
    RegisterTranslations(std::span<const char* const>(pairs, N));
}
// The registered English pair of a German text; a null text when there is none.
QString EnglishPairOf(const QString& german);
// Registers the pairs of every unit of core, the error texts too. Main thread, at start; again is harmless.
void RegisterCoreTexts();
bool IsEnglish();
// English is active exactly when the code is "en" (any letter case).
void SetLanguage(const QString& code);

// "de" or "en" (any letter case) in lower case; every other code, the empty one too, becomes the
// system's choice: "de" when SystemPrefersGerman, else "en".
QString NormalizeLanguage(const QString& code);
// Records the first two characters of a locale or language code (de_CH -> "de") as the system
// language; an empty code forgets it, so the environment is asked again.
void SetSystemLanguage(const QString& localeOrCode);
// The recorded system language is "de"; without one, the first preferred language of the
// environment starts with "de". No preferred language answers false (English).
bool SystemPrefersGerman();
// The first preferred language of the environment: the first entry of LANGUAGE, else LC_ALL, else
// LANG, in lower case and at most 63 characters; empty when none is set.
QString SystemPreferredLanguage();

// Whether a number shows thousands separators.
enum TKXGrouping { grNone, grThousands };

// Number and date forms of one language. The separators and the short date form are fixed, whatever
// the machine's locale says, so every machine shows the same text. Month and day names come from
// Locale (Qt's own data, not the machine's settings).
struct TKXFormatSettings {
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar DateSeparator;
    QChar TimeSeparator;
    QString ShortDateFormat; // "dd.mm.yyyy" (German) or "mm/dd/yyyy" (English)
    QLocale Locale;          // de_DE or en_US
};

const TKXFormatSettings& GermanFormatSettings();
const TKXFormatSettings& EnglishFormatSettings();
// The English settings when English is active, else the German ones.
const TKXFormatSettings& CurrentFormatSettings();

// English "Mar 7, 2025"; German "07.03.2025".
QString FormatDateLocalized(TDate date);
// The value with thousands separators and the given decimals (0..18) in the active language:
// 1234.5 with 2 decimals is 1.234,50 (German) or 1,234.50 (English).
QString FormatNumberLocalized(int decimals, double value);

// Formats value with the given decimals (clamped to 0..18) in fs. Rounds half away from zero as the
// number reads in 15 significant digits, so 2.675 gives 2.68 although the double lies a hair below.
// A result of only zeros has no minus sign. NaN and infinities give "NaN", "INF", "-INF".
QString FormatNumber(double value, int decimals, TKXGrouping grouping, const TKXFormatSettings& fs);
// Turns a plain number text ("-1234.50": optional minus, digits, optional point and digits) into the
// display form of fs. The one place where separators are applied; exact values such as money use it.
QString ApplyNumberSeparators(QStringView plain, TKXGrouping grouping, const TKXFormatSettings& fs);

} // namespace kx
