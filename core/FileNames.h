#pragma once
// File names the program makes from user text (vCards, reports, exports): one safe form and one length
// limit for all of them.

#include <QString>

namespace kx {

// The longest name made here, in bytes of UTF-8 with its extension. File systems take 255; a safe save
// (QSaveFile) first writes "<name>.XXXXXX" beside the target, so a name keeps room for that suffix.
constexpr qsizetype KMaxFileNameBytes = 240;

// How user text is written into a file name. Every form first drops leading and trailing white space
// and control characters.
enum TKXNameForm {
    // \ / : * ? " < > | and control characters as "_", blanks kept ("AC/DC: Service" -> "AC_DC_ Service").
    nfText,
    // As nfText, and every blank as "_" too ("A/B 1" -> "A_B_1").
    nfWord,
    // A-Z, a-z, 0-9, "-", "." and "_" kept, German umlauts and ß spelled out, every run of other
    // characters one "-" (none at the start), trailing "-" and "." dropped ("Übergröße!" -> "Uebergroesse").
    nfAscii,
};

// A file name as the program's text around the user's text.
// Callers name only the parts they give (designated initializers); the members' "{}" keeps g++ from
// warning about the others.
struct TKXFileNameParts {
    QString Head{}; // program text before the user's text, kept as it is ("Fahrzeugakte_")
    QString Text{}; // the user's text
    QString Tail{}; // program text after it, kept as it is: the date or id and the extension
    TKXNameForm Form = nfText;
    QString Fallback{}; // written for Text when nothing of it is left in its form ("Kontakt")
};

// The text in the form, fallback when nothing of it is left. Never cut.
QString FileNamePart(const QString& text, TKXNameForm form, const QString& fallback);

// Head, the text in its form and Tail, at most KMaxFileNameBytes bytes of UTF-8. A text too long for
// that is cut at its end between two graphemes (so never inside a character) and ends in "-" and eight
// hex digits of a hash of its whole form: names of texts that differ stay apart although their cut
// beginnings agree. Head and Tail are never cut, so the id or date they carry stays. A name starting
// with "." starts with "_" instead: never a hidden file, never "." or "..". Head and Tail are short
// program text (a few dozen bytes) that leave room for the text.
QString UserFileName(const TKXFileNameParts& parts);

} // namespace kx
