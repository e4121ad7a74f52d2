#include "core/LangData.h"

namespace kx {

namespace {
constexpr TKXTextPair KBuiltInPairs[] = {
    {"Karvex", "Karvex"},
    {"Kosten, Wartung & Tanken", "Costs, Maintenance & Fuel"},
    {"Selbsttest", "Self-test"},
    {"Selbsttest starten", "Run self-test"},
    {"Sprache", "Language"},
    {"Deutsch", "German"},
    {"Englisch", "English"},
    {"Plattform", "Platform"},
    {"Datenbank", "Database"},
    {"Datenbank geöffnet", "Database opened"},
    {"Datenbank konnte nicht geöffnet werden", "Database could not be opened"},
    {"Datei ist verschlüsselt", "File is encrypted"},
    {"Datei ist NICHT verschlüsselt", "File is NOT encrypted"},
    {"Schema-Version", "Schema version"},
    {"Tabellen", "Tables"},
    {"Testfahrzeug geschrieben", "Test vehicle written"},
    {"Testfahrzeug gelesen", "Test vehicle read"},
    {"Betrag stimmt", "Amount matches"},
    {"Betrag weicht ab", "Amount differs"},
    {"Erneut geöffnet", "Reopened"},
    {"Testdaten entfernt", "Test data removed"},
    {"Selbsttest bestanden", "Self-test passed"},
    {"Selbsttest fehlgeschlagen", "Self-test failed"},
    {"Fehler", "Error"},
    {"Dauer", "Duration"},
    {"Version", "Version"},
    {"Datenordner", "Data folder"},
    {"Testfahrzeug", "Test vehicle"},
};
} // namespace

std::span<const TKXTextPair> BuiltInTextPairs() {
    return KBuiltInPairs;
}

} // namespace kx
