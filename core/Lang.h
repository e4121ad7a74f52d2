#pragma once
// German/English texts: every user-visible text is written in German and passed through Tr.

#include <QString>
#include <initializer_list>

namespace kx {

// The English pair of a German text when English is active and the pair is known; else the text.
QString Tr(const QString& german);
QString Tr(const char* german);
// Adds German/English pairs (German first); a German text registered again takes the later pair.
void RegisterTranslations(std::initializer_list<const char*> pairs);
bool IsEnglish();
// English is active exactly when the code is "en" (any letter case).
void SetLanguage(const QString& code);

} // namespace kx
