#pragma once
// What the contact pages share: the look of a contact kind, place and visit texts, the search box, and
// the hand-over of the picker's callback.

#include "core/Model.h"

#include <QObject>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class QWidget;

namespace kx {

class IKXShell;

// Receives the id of the chosen contact; empty when the choice was cleared.
using TKXContactPicked = std::function<void(const QString& contactId)>;

// ---- shared routines (main thread) ----

// The icon of a contact kind ("wrench" for workshops …; "user" for other, unknown and empty kinds).
QString ContactKindIcon(const QString& kindId);
// The icon box fill and the icon colour of a contact kind.
void ContactKindColors(const QString& kindId, QRgb& back, QRgb& fore);
// The catalog name of the kind in the UI language; empty for an empty or unknown key.
QString ContactKindName(const QString& kindId);
// Trimmed postcode and town joined by one blank, without a stray blank when one is missing.
QString ContactPlace(const TKXContact& contact);
// "1 Besuch" for one, else "%d Besuche" (translated).
QString VisitsText(int count);
// The text with each "%s" or "%d" replaced by the next value, in one pass (a value holding "%s" stays).
QString FillIn(const QString& text, const QStringList& values);

// A row 46 high in parent with a rounded white box, the search icon and a frameless one-line edit
// holding text with the placeholder; onChange gets the edit's text on every change of it (each
// keystroke), guarded with context. Returns the edit.
QLineEdit* CreateSearchBox(QWidget* parent, const QString& placeholder, const QString& text, QObject* context,
                           std::function<void(const QString& text)> onChange);

// The one slot that carries a picker's callback (and the id chosen in the calling field) from the
// field to the picker, and from the picker to the contact editor of a new contact. Main thread.
struct TKXPendingPick {
    TKXContactPicked OnPicked;
    QString Selected;
};
TKXPendingPick& PendingPick();
// Fills the slot and pushes the picker for the kind (empty: any kind). Nothing without a shell.
void OpenContactPicker(IKXShell* shell, const QString& kindId, const QString& selectedId,
                       TKXContactPicked onPicked);

} // namespace kx
