#pragma once
// The one input check of the editor forms: number and money fields that hold text that is no number,
// or a value below 0 where the field takes none, are marked at the field and block the save, and a
// refused save shows the first marked field.

#include <QString>

class QWidget;

namespace kx {

class TKXPage;

// Marks every number and money field under root that root shows and whose text is no number
// ("Keine gültige Zahl", "Kein gültiger Betrag") or a value below 0 the field does not take ("Bitte
// keinen negativen Wert eingeben"). A field that already shows an error keeps it: a form's own check
// says more. Returns whether any field under root holds such input. Main thread.
bool MarkBadNumbers(QWidget* root);

// The refusal of a save after its checks marked fields: an error toast, and the page's view moved so
// that the topmost marked field stands at the top of the view, clear of the toast at the bottom (on the
// phone the form is usually longer than the screen). The toast is text when given (a problem no field
// shows); else the problem of the one marked field after its name as StandaloneFieldName gives it
// ("Fällig bei Zählerstand: Bitte keinen negativen Wert eingeben"); with several marked fields "Bitte
// die markierten Felder prüfen.". Main thread.
void RefuseSave(TKXPage& page, const QString& text = {});

// A field's name (TKXField::Name) as it reads alone, in the active language: without the mark
// " (optional)" a caption may end in ("Uhrzeit (optional)" is named "Uhrzeit").
QString StandaloneFieldName(const QString& name);

// Moves the page's view so that field stands at its top (less the gap below), as far as the content
// reaches. Main thread.
void ShowField(TKXPage& page, QWidget* field);

// Shows the field as ShowField does and marks it for a moment (KFieldMarkMs): a tinted frame under
// it, named KFieldMarkName, that then goes. A link to a setting lands so. Main thread.
void ShowAndMarkField(TKXPage& page, QWidget* field);

// The gap kept above the field the view moves to.
inline constexpr double KMarkedFieldGap = 24;
// The room a block of fields that a link leads to keeps inside its frame, around its fields.
inline constexpr double KFieldMarkInset = 8;
// How long a field a link led to stays marked, and the object name of its mark.
inline constexpr int KFieldMarkMs = 2400;
inline constexpr const char* KFieldMarkName = "field_mark";

void RegisterFormCheckTexts();

} // namespace kx
