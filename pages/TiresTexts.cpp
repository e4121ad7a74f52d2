// The tyre pages' routes, their hooks into the data sheet and the entry editor, and their texts.
#include "core/Lang.h"
#include "pages/EntryServices.h"
#include "pages/Tires.h"
#include "pages/TiresPage.h"
#include "pages/TiresSections.h"
#include "pages/VehiclesSheet.h"

namespace kx {

// Connects the tyre code with the rest of the program in three ways: a page factory under a route
// name, one function handed to the data sheet's setter, and two functions stored as fields of the
// tyre link hooks. No tyre page or card is built here; functions are handed over to be called
// later. So this has to run before the route is opened or a sheet or entry editor looks for its
// hook.
void RegisterTiresPages() {
    // The factory captures nothing, so it depends on no local of this function and can be called
    // long after it has returned. Each call makes a new page and passes on the parent it was
    // given, so two openings of the route share no page state through this lambda. The string is
    // the key of the route: code that opens the page has to use exactly "tires".
    RegisterPage(QStringLiteral("tires"), [](QWidget* parent) { return new TKXTiresPage(parent); });
    // The function itself is passed, without parentheses: the card is built when the holder of the
    // hook calls it, not at registration. Through this setter the data sheet can show a tyre card
    // without calling the tyre code by name. A change to the parameters or the result of
    // BuildVehicleTireCard therefore has to fit what the setter accepts, or this line stops
    // compiling.
    SetVehicleTireCard(BuildVehicleTireCard);
    // This hook and the next belong together: one builds the card in the entry editor, the other
    // stores what was chosen there. Set both or neither, since a card without its save hook would
    // take a choice that is never written. TireLinkHooks() is called once for each field, so the
    // two assignments work as a pair because both calls reach the same object.
    TireLinkHooks().BuildLink = BuildEntryTireLinkCard;
    // An assignment replaces what the field held. Running the registration again therefore leaves
    // these two hooks as they are, while other code that assigns them later would take the tyre
    // link away from the entry editor.
    TireLinkHooks().SaveLink = SaveEntryTireLinkOf;
}

// Registers the texts as a flat list: a German text, which is also the key, then its English form,
// so "Sommer" at index 0 goes with "Summer" at index 1. A missing comma joins two neighbouring
// strings and shifts all later pairs by one. Texts equal in both languages still need both
// strings. The list has no end mark and no count beside it, so keep it an array. Both sides of a
// pair carry the same %1 to %4. Tread limits come in through these, but the ages 6, 8 and 10 are
// written out.
void RegisterTiresTexts() {
    // clang-format off
    static const char* const pairs[] = {
        // tyre kinds, event kinds, status and age
        "Sommer", "Summer",
        "Winter", "Winter",
        "Ganzjahr", "All-season",
        "Spikes", "Studded",
        "Reifen", "Tires",
        "Montage", "Fitting",
        "Demontage", "Removal",
        "Profilmessung", "Tread check",
        "Einlagerung", "Storage",
        "Entsorgung", "Disposal",
        "Sonstiges", "Other",
        "gut", "good",
        "bald erneuern", "replace soon",
        "zu gering", "too low",
        "gemessen", "measured",
        "unter 1 Jahr", "under 1 year",
        "1 Jahr", "1 year",
        "%1 Jahre", "%1 years",
        "Ab 6 Jahren Reifen genau prüfen (Risse, Verhärtung).", "From 6 years check tires closely (cracks, hardening).",
        "Älter als 8 Jahre – Austausch empfohlen.", "Older than 8 years – replacement recommended.",
        "Älter als 10 Jahre – bitte ersetzen.", "Older than 10 years – please replace.",
        "Noch keine Messung – miss das Profil an der flachsten Stelle der Hauptrillen.",
        "No measurement yet – measure the tread at the shallowest point of the main grooves.",
        "Kleinster Wert %1 – gesetzliches Minimum %2 erreicht (%3). Reifen ersetzen.",
        "Lowest value %1 – legal minimum of %2 reached (%3). Replace the tires.",
        "Kleinster Wert %1 – unter der Empfehlung von %2 (gesetzlich %3, %4).",
        "Lowest value %1 – below the recommended %2 (legal %3, %4).",
        "Kleinster Wert %1 – über der Empfehlung von %2 (gesetzlich %3, %4).",
        "Lowest value %1 – above the recommended %2 (legal %3, %4).",
        "Gemessen am %1.", "Measured on %1.",
        "Kleinster Wert %1 (gemessen am %2). Für diese Fahrzeugart gibt es keine gesetzliche Mindestprofiltiefe – Herstellerangaben beachten.",
        "Lowest value %1 (measured on %2). There is no legal minimum tread depth for this vehicle type – follow the manufacturer's advice.",
        "Optional – Werte in mm, an der flachsten Stelle der Hauptrillen gemessen.",
        "Optional – values in mm, measured at the shallowest point of the main grooves.",
        "Kleinster Wert %1: %2 (gesetzlich %3, Empfehlung %4).", "Lowest value %1: %2 (legal %3, recommended %4).",
        "Kleinster Wert %1 – keine gesetzliche Grenze für diese Fahrzeugart.",
        "Lowest value %1 – no legal limit for this vehicle type.",
        "Österreich: Unter %1 gilt der Reifen nicht mehr als Winterreifen (1.11.–15.4.).",
        "Austria: below %1 the tire no longer counts as a winter tire (1 Nov – 15 Apr).",
        "Reifenalter %1 (DOT %2): %3", "Tire age %1 (DOT %2): %3",
        "DOT %1 (%2)", "DOT %1 (%2)",
        "Vorderrad", "Front wheel",
        "Hinterrad", "Rear wheel",
        "Vorn links", "Front left",
        "Vorn rechts", "Front right",
        "Hinten links", "Rear left",
        "Hinten rechts", "Rear right",
        // tyres page
        "Noch kein Fahrzeug", "No vehicle yet",
        "Lege zuerst ein Fahrzeug an.", "Add a vehicle first.",
        "Keine Reifen", "No tires",
        "Für Boote, Aggregate und Kettenfahrzeuge gibt es keine Reifenverwaltung. Kosten erfasst du wie gewohnt im Logbuch.",
        "Boats, generators and tracked vehicles have no tire management. Record costs in the logbook as usual.",
        "Neuer Reifensatz", "New tire set",
        "Montiert", "Fitted",
        "Kein Satz montiert", "No set fitted",
        "Erfasse den nächsten Reifenwechsel, dann zeigt die Seite den montierten Satz mit Profil und Laufleistung.",
        "Record the next tire change and this page shows the fitted set with tread and mileage.",
        "Reifen wechseln", "Change tires",
        "Noch keine Reifensätze", "No tire sets yet",
        "Lege deine Sommer- und Winterreifen als Sätze an. Dann siehst du Profil, Alter, Laufleistung und Kosten je Satz – und der Reifenwechsel ist mit wenigen Klicks erfasst.",
        "Add your summer and winter tires as sets. You then see tread, age, mileage and cost per set – and a tire change is recorded in a few clicks.",
        "Reifensatz anlegen", "Add tire set",
        "Eingelagert", "Stored",
        "Weitere Sätze", "Other sets",
        "Ausgemustert", "Retired",
        "Bearbeiten", "Edit",
        "Laufleistung", "Mileage",
        "seit %1", "since %1",
        "ohne alle Zählerstände", "readings incomplete",
        "mit diesem Satz", "on this set",
        "Montiert seit", "Fitted since",
        "Reifenalter", "Tire age",
        "Jahre", "years",
        "DOT %1", "DOT %1",
        "Kosten", "Costs",
        "Kauf + Belege", "purchase + receipts",
        "Profiltiefe", "Tread depth",
        "Profil messen", "Measure tread",
        "entsorgt %1", "disposed %1",
        "zuletzt", "last",
        "Profil", "Tread",
        "Profil & Vorschriften", "Tread & regulations",
        "Gesetzliches Mindestprofil: %1 (%2).", "Legal minimum tread: %1 (%2).",
        "Winterreifen (auch Ganzjahr M+S) gelten erst ab %1 als Winterreifen (§ 4 KDV). Winterausrüstung vom 1.11. bis 15.4. bei winterlichen Verhältnissen (§ 102 Abs. 8a KFG).",
        "Winter tires (incl. all-season M+S) only count as winter tires from %1 (§ 4 KDV). Winter equipment from 1 Nov to 15 Apr in wintry conditions (§ 102 (8a) KFG).",
        "Keine Winterreifenpflicht – das Fahrzeug muss aber jederzeit beherrschbar sein (Art. 31 SVG). Bei Unfällen mit Sommerreifen auf Schnee droht Mitschuld.",
        "No winter tire obligation – but the vehicle must always be under control (Art. 31 SVG). Summer tires on snow can mean shared liability after an accident.",
        "Winterreifenpflicht situativ bei Glatteis, Schneeglätte, Schneematsch, Eis- oder Reifglätte – nur Reifen mit Alpine-Symbol (§ 2 Abs. 3a StVO). „Von O bis O“ ist nur eine Faustregel.",
        "Winter tires are required in wintry conditions (black ice, snow, slush, frost) – only tires with the alpine symbol (§ 2 (3a) StVO). \"October to Easter\" is just a rule of thumb.",
        "Empfehlung (keine Vorschrift): Sommer %1, Winter/Ganzjahr %2.", "Recommendation (not a rule): summer %1, winter/all-season %2.",
        "Für Landtechnik und Maschinen gibt es keine feste Mindestprofiltiefe aus der StVZO – die Werte werden nur angezeigt. Herstellerangaben und Einsatz (Straße/Feld) beachten.",
        "For agricultural vehicles and machines there is no fixed legal minimum tread depth – values are shown only. Follow the manufacturer's advice and use (road/field).",
        "Reifenalter: ab 6 Jahren prüfen, ab 8–10 Jahren ersetzen (Empfehlung, DOT-Datum).",
        "Tire age: check from 6 years, replace at 8–10 years (recommendation, DOT date).",
        // sections of other pages
        "Öffnen", "Open",
        "Reifensätze anlegen", "Add tire sets",
        "Sommer/Winter, Profil, DOT-Alter, Lagerort", "Summer/winter, tread, DOT age, storage",
        "%1 Reifensätze erfasst", "%1 tire sets recorded",
        "%1 weitere Sätze", "%1 more sets",
        "eingelagert oder ausgemustert", "stored or retired",
        "Reifenwechsel jetzt erfassen?", "Record the tire change now?",
        "Reifensatz zuordnen", "Assign tire set",
        "Noch keine Reifensätze – lege sie auf der Reifen-Seite (Fahrzeugdaten) an, dann kannst du Kosten einem Satz zuordnen.",
        "No tire sets yet – add them on the tires page (vehicle data), then you can assign costs to a set.",
        "Reifensatz", "Tire set",
        "nicht zuordnen", "do not assign",
        "Ereignis", "Event",
        "Nur Kosten zuordnen", "Assign cost only",
        "Montage (Reifenwechsel)", "Fitting (tire change)",
        "Der Betrag zählt zu den Kosten des Satzes. Montage wechselt den montierten Satz (Datum und Zählerstand aus diesem Eintrag).",
        "The amount counts towards the cost of the set. Fitting changes the fitted set (date and reading from this entry).",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
