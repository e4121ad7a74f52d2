#pragma once
// Checks of a vehicle's or machine's identification number (VIN, PIN, serial number, HIN).

#include "core/Dates.h"
#include "core/Types.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kx {

enum TKXCheckDigitState { cdNotApplicable, cdOk, cdMismatch };

// What the check found in one number. A value; the texts in Errors and Warnings are already passed
// through Tr, the two hints stay German (the page translates them when it shows them).
struct TKXIdentCheck {
    QString Normalized;       // without separators, ASCII letters in upper case
    QString Wmi;              // characters 1..3 of a 17-character number
    QString Vds;              // characters 4..9
    QString Vis;              // characters 10..17
    QString ManufacturerHint; // maker known for the WMI
    QString RegionHint;       // country or region of the first character
    QStringList Errors;       // findings that make the number wrong
    QStringList Warnings;     // findings that only need attention
    TKXCheckDigitState CheckDigit = cdNotApplicable;
    std::vector<int> ModelYears; // at most two, ascending

    bool IsValid() const { return Errors.isEmpty(); }
};

// Normalises text and runs the check of the identifier type. Never raises and never rejects on its
// own: an empty number gives the single error "Die Identnummer fehlt.". builtBefore1981 relaxes the
// VIN length and letter rules for old vehicles; refDate bounds the model years (0 = today).
TKXIdentCheck CheckIdent(const QString& text, TKXIdentType type, bool builtBefore1981, TDate refDate);

// Removes tab, blank, hyphen-minus, point, no-break space, hyphen, non-breaking hyphen and en dash,
// then turns ASCII letters into upper case (other letters stay as they are).
QString NormalizeIdent(const QString& text);

} // namespace kx
