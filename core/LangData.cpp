/*
 * Registers the translation pairs of core in one call: first the built-in list held here, then the
 * lists of the other units through their own register functions. They end up in the same table,
 * where a later pair replaces an earlier one for the same German text, so the order of the calls
 * matters for duplicates.
 */
#include "core/LangData.h"
#include "core/Paths.h"
#include "core/RestoreJournal.h"

#include "core/Errors.h"
#include "core/Lang.h"

#include <mutex>

namespace kx {

namespace {
// The program name, the language names and every line of the database self test.
// clang-format off
const char* const KBuiltInPairs[] = {
    "Karvex", "Karvex",
    "Kosten, Wartung & Tanken", "Costs, Maintenance & Fuel",
    "Selbsttest", "Self-test",
    "Selbsttest starten", "Run self-test",
    "Sprache", "Language",
    "Deutsch", "German",
    "Englisch", "English",
    "Plattform", "Platform",
    "Datenbank", "Database",
    "Datenbank geöffnet", "Database opened",
    "Datenbank konnte nicht geöffnet werden", "Database could not be opened",
    "Datei ist verschlüsselt", "File is encrypted",
    "Datei ist NICHT verschlüsselt", "File is NOT encrypted",
    "Schema-Version", "Schema version",
    "Tabellen", "Tables",
    "Testfahrzeug geschrieben", "Test vehicle written",
    "Testfahrzeug gelesen", "Test vehicle read",
    "Betrag stimmt", "Amount matches",
    "Betrag weicht ab", "Amount differs",
    "Erneut geöffnet", "Reopened",
    "Testdaten entfernt", "Test data removed",
    "Selbsttest bestanden", "Self-test passed",
    "Selbsttest fehlgeschlagen", "Self-test failed",
    "Fehler", "Error",
    "Dauer", "Duration",
    "Version", "Version",
    "Datenordner", "Data folder",
    "Testfahrzeug", "Test vehicle",
};
// clang-format on
} // namespace

void RegisterCoreTexts() {
    // Keeps a second call from writing to the table while other threads may already be reading it.
    // If the body throws, the flag stays unset and the next call runs it again.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterTranslations(KBuiltInPairs);
        RegisterFormatTexts();
        RegisterIdentTexts();
        RegisterCsvTexts();
        RegisterStoreTexts();
        RegisterPathsTexts();
        RegisterRestoreJournalTexts();
        RegisterMigrateTexts();
        RegisterModelTexts();
        RegisterCoreErrorTexts();
    });
}

} // namespace kx
