// The routes and the German/English texts of the fuel price pages.
#include "catalog/App.h"
#include "core/Lang.h"
#include "pages/fuel/FuelComplaintPage.h"
#include "pages/fuel/FuelNearby.h"
#include "pages/fuel/FuelPrices.h"
#include "pages/fuel/FuelQuotes.h"
#include "pages/fuel/FuelStation.h"

namespace kx {

// Makes the fuel pages reachable in three steps: the texts go in first, then one factory for each
// of the three routes, then the quote functions for the entry editor. Nothing here builds a page
// or asks for a price. The factories run only when a route is opened, so the cost at start is the
// text table, three registrations and three assigned hooks. A new fuel page needs its route here
// and its German and English texts in the table below.
void RegisterFuelPricePages() {
    // Comes before the routes, so that no fuel page can be built while its texts are still without
    // their English counterparts. The function is also declared in the header by itself, so the
    // texts can be registered without the routes or the editor's hooks.
    RegisterFuelPageTexts();
    // The route name is the key under which a page is found, so it must match exactly what callers
    // use to open it; a change here has to be made at those places too. Each call of the factory
    // makes a new page and passes it the parent it was given, so two openings never share one page
    // object through this function. The lambda captures nothing and therefore depends on no object
    // that could be gone when it runs later.
    RegisterPage(QStringLiteral("fuelprices"), [](QWidget* parent) { return new TKXFuelPricesPage(parent); });
    // The factory receives only the parent, not the station to show. The station's id therefore
    // has to reach the page by another way than this constructor call, and the page must cope with
    // being built before it knows its station.
    RegisterPage(QStringLiteral("fuelstation"),
                 [](QWidget* parent) { return new TKXFuelStationPage(parent); });
    // As with the station page, only the parent is passed on. The table below holds a text asking
    // the user to open the station from the fuel prices first, which belongs to the complaint
    // page: it can be opened without a known station, so its route is no proof that one is there.
    RegisterPage(QStringLiteral("fuelcomplaint"),
                 [](QWidget* parent) { return new TKXFuelComplaintPage(parent); });
    // Gives the entry editor its way to prices. The editor reaches the quote functions through the
    // shared hooks and not by name, so leaving out this call would not show up when building, only
    // as hooks that were never set by this module. The step does not depend on the routes above;
    // it only has to run before an entry editor asks for a quote.
    InstallFuelQuoteHooks();
}

// Holds the user-visible wording of the fuel pages, the quote messages and the settings block in
// one table and hands it over in a single call. Patterns are filled by FuelFormat strictly in
// order, with text values, so it does not matter to it whether a place is written %s or %d, but
// the order does. "%d Tankstellen im Umkreis von %d km" with 12 and 5 becomes "12 Tankstellen im
// Umkreis von 5 km", and the English "12 filling stations within 5 km". A translation that swapped
// the two places would show the radius as the count.
void RegisterFuelPageTexts() {
    // Entries alternate: a German text, then its English one, so the number of entries must stay
    // even. Neighbouring literals without a comma between them are joined by the compiler into one
    // text, which is how long sentences span several lines. A comma missing between two entries
    // would join them in the same way and shift every later pair, turning English texts into
    // German ones. Wording counts to the character: "…" is not "...", and "z. B. " and "e.g. " end
    // in a space that separates them from what follows. The array is static, so its pointers stay
    // valid after the function returns.
    static const char* const pairs[] = {
        // shared
        "%s meldet die Markttransparenzstelle nicht – angezeigt wird %s als Näherung.",
        "The Market Transparency Unit does not report %s – %s is shown as an approximation.",
        "Für %s gibt es keine Preisdaten – Sorte bitte selbst wählen.",
        "There are no price data for %s – please choose a fuel grade.",
        "gerade eben",
        "just now",
        "vor %d Min.",
        "%d min ago",
        "vor %d Std.",
        "%d h ago",
        "Diesel",
        "Diesel",
        "Schließt in %d Min.",
        "Closes in %d min",
        "Öffnet heute %s",
        "Opens today %s",
        "Öffnet morgen %s",
        "Opens tomorrow %s",
        "Öffnet %s %s",
        "Opens %s %s",
        "geschlossen",
        "closed",
        "Preisdaten: Markttransparenzstelle für Kraftstoffe (MTS-K)",
        "Price data: Market Transparency Unit for Fuels (MTS-K)",
        "Quelle der zugrundeliegenden Daten: Markttransparenzstelle für Kraftstoffe des Bundeskartellamtes. "
        "Abruf über die Zapfolux API. Alle Preise ohne Gewähr.",
        "Source of the underlying data: Market Transparency Unit for Fuels of the German Federal Cartel "
        "Office. "
        "Retrieved via the Zapfolux API. All prices without guarantee.",
        // nearby page
        "Spritpreise",
        "Fuel prices",
        "Aktualisieren",
        "Refresh",
        "Preisalarm: %s – unter deinem Alarmpreis",
        "Price alert: %s – below your alert price",
        "Tankstellen in der Nähe",
        "Filling stations nearby",
        "Preise werden geladen …",
        "Loading prices …",
        "Die Markttransparenzstelle meldet nur Preise deutscher Tankstellen.",
        "The Market Transparency Unit only reports prices of German filling stations.",
        "Favoriten",
        "Favorites",
        "✓ %s unter deinem Alarmpreis",
        "✓ %s below your alert price",
        "Preisalarm %s: %s €",
        "Price alert %s: %s €",
        "Sorte",
        "Fuel grade",
        "Umkreis",
        "Radius",
        "Sortierung",
        "Sort by",
        "Preis",
        "Price",
        "Entfernung",
        "Distance",
        "Wo soll gesucht werden?",
        "Where should we search?",
        "Lege mit „Standort festlegen“ fest, wo gesucht wird: wähle die Stelle auf der Karte oder gib "
        "Breiten- und Längengrad von Hand ein.",
        "Use “Set location” to choose where to search: pick the spot on the map or enter latitude and "
        "longitude by hand.",
        "Standort festlegen",
        "Set location",
        "Beispielort %s verwenden",
        "Use example location %s",
        "Günstigste",
        "Lowest",
        "Ø Preis",
        "Ø price",
        "%d geöffnet",
        "%d open",
        "Teuerste",
        "Highest",
        "+%s ct",
        "+%s ct",
        "Stand %s",
        "As of %s",
        "%d Tankstellen im Umkreis von %d km",
        "%d filling stations within %d km",
        "wird aktualisiert …",
        "updating …",
        "Preise: MTS-K",
        "Prices: MTS-K",
        "Keine Tankstelle gefunden",
        "No filling station found",
        "Im Umkreis von %d km meldet der Preisdienst keine Tankstelle. Vergrößere den Umkreis.",
        "The price service reports no filling station within %d km. Increase the radius.",
        "Preise nicht verfügbar",
        "Prices unavailable",
        "Erneut versuchen",
        "Try again",
        "Preis %s",
        "Price %s",
        "kein %s",
        "no %s",
        "geschl.",
        "closed",
        "Aus den Favoriten entfernt",
        "Removed from favorites",
        "Als Favorit gemerkt",
        "Saved as favorite",
        // station page
        "%s ct unter Markt",
        "%s ct below market",
        "%s ct über Markt",
        "%s ct above market",
        "wie der Markt",
        "same as market",
        "Tankstelle",
        "Filling station",
        "Tankstelle wird geladen …",
        "Loading filling station …",
        "Tankstelle nicht gefunden",
        "Filling station not found",
        "Favorit entfernen",
        "Remove favorite",
        "Als Favorit merken",
        "Save as favorite",
        "Karte",
        "Map",
        "Hier tanken",
        "Refuel here",
        "geöffnet",
        "open",
        "%s entfernt",
        "%s away",
        "Öffnungszeiten",
        "Opening hours",
        "Preise",
        "Prices",
        "hier nicht erhältlich",
        "not available here",
        "Markt = Durchschnitt der geöffneten Tankstellen der letzten Suche.",
        "Market = average of the open filling stations in the last search.",
        "Markt = Durchschnitt der geöffneten Tankstellen der letzten Suche. Preisdaten: "
        "Markttransparenzstelle für "
        "Kraftstoffe (MTS-K).",
        "Market = average of the open filling stations in the last search. Price data: Market Transparency "
        "Unit "
        "for Fuels (MTS-K).",
        "Favorit & Preisalarm",
        "Favorite & price alert",
        "Favoriten stehen mit aktuellem Preis oben in den Spritpreisen. Für Favoriten kannst du einen "
        "Preisalarm "
        "setzen.",
        "Favorites appear with their current price at the top of the fuel prices. You can set a price alert "
        "for "
        "favorites.",
        "Sorte für den Preisalarm",
        "Fuel grade for the price alert",
        "Alarm bei höchstens (%s)",
        "Alert at or below (%s)",
        "unter deinem Alarmpreis",
        "below your alert price",
        "Geprüft wird beim Öffnen der Spritpreise und – solange die App offen ist – alle 30 Minuten "
        "(Mitteilung, "
        "höchstens eine je Tag).",
        "Checked when you open the fuel prices and every 30 minutes while the app is open (notification, at "
        "most "
        "one per day).",
        "Alarm speichern",
        "Save alert",
        "Alarm entfernen",
        "Remove alert",
        "Große Karte",
        "Large map",
        "Stimmt etwas nicht?",
        "Something wrong?",
        "Falscher Preis, falscher Öffnungsstatus, Name, Adresse oder Standort? Melde es – die Meldung geht "
        "an die "
        "Markttransparenzstelle für Kraftstoffe (MTS-K).",
        "Wrong price, opening status, name, address or location? Report it – the report goes to the German "
        "Market "
        "Transparency Unit for Fuels (MTS-K).",
        "Fehler melden",
        "Report an error",
        "Bitte zuerst ein Fahrzeug anlegen.",
        "Please add a vehicle first.",
        "Bitte einen Literpreis eingeben, z. B. 1,699.",
        "Please enter a price per liter, e.g. 1.699.",
        "Preisalarm gespeichert",
        "Price alert saved",
        "Preisalarm entfernt",
        "Price alert removed",
        "Diese Tankstelle ist in den Preisdaten nicht (mehr) enthalten. Öffne sie erneut über die "
        "Spritpreise.",
        "This filling station is not (or no longer) in the price data. Open it again from the fuel prices.",
        // complaint page
        "Öffne die Tankstelle zuerst über die Spritpreise.",
        "Open the filling station from the fuel prices first.",
        "Deine Meldung wird gesammelt und an die Markttransparenzstelle für Kraftstoffe (MTS-K) des "
        "Bundeskartellamtes weitergegeben, die die Angaben der Tankstelle prüft. Es werden nur die Angaben "
        "unten "
        "und der Zeitpunkt gesendet – kein Name, kein Konto.",
        "Your report is collected and passed on to the Market Transparency Unit for Fuels (MTS-K) of the "
        "German "
        "Federal Cartel Office, which checks the station's data. Only the details below and the time are "
        "sent – no "
        "name, no account.",
        "Gesendet",
        "Sent",
        "Zurück zur Tankstelle",
        "Back to the filling station",
        "Was stimmt nicht?",
        "What is wrong?",
        "Bitte wählen …",
        "Please choose …",
        "Wird gesendet …",
        "Sending …",
        "Meldung senden",
        "Send report",
        "Richtiger Preis an der Zapfsäule",
        "Correct price at the pump",
        "Angezeigt wird zurzeit %s €/l.",
        "Currently shown: €%s/l.",
        "Wo liegt die Tankstelle richtig? Wähle die Stelle auf der Karte oder trage Breiten- und Längengrad "
        "ein.",
        "Where is the filling station really located? Choose the spot on the map or enter latitude and "
        "longitude.",
        "Breitengrad",
        "Latitude",
        "Längengrad",
        "Longitude",
        "Auf der Karte wählen",
        "Choose on map",
        "Richtigen Standort auf die Karte tippen",
        "Tap the correct location on the map",
        "bisher",
        "so far",
        "Standort übernommen",
        "Location saved",
        "Bitte wählen, was nicht stimmt.",
        "Please choose what is wrong.",
        "Bitte den richtigen Standort wählen – er ist noch derselbe wie bisher.",
        "Please choose the correct location – it is still the same as before.",
        "Diesen Fehler hast du heute schon gemeldet – danke!",
        "You already reported this error today – thank you!",
        // settings block
        "Aktuelle Preise der Tankstellen in der Nähe – mit Ampel, Öffnungszeiten, Karte, Favoriten und "
        "Preisalarm. Dafür ist ein API-Schlüssel des Preisdienstes nötig: bitte unten eintragen.",
        "Current prices of nearby filling stations – with traffic light, opening hours, map, favorites and "
        "price alert. They need an API key of the price service: please enter it below.",
        "Aktuelle Preise der Tankstellen in der Nähe – mit Ampel, Öffnungszeiten, Karte, Favoriten und "
        "Preisalarm.",
        "Current prices of nearby filling stations – with traffic light, opening hours, map, favorites and "
        "price alert.",
        "Adresse des Preisdienstes",
        "Price service address",
        "API-Schlüssel",
        "API key",
        "Schlüssel des Preisdienstes",
        "Key of the price service",
        "API-Schlüssel eintragen",
        "Enter API key",
        "Datenquelle: %s",
        "Data source: %s",
        "Preise der Markttransparenzstelle für Kraftstoffe (MTS-K) – nur Tankstellen in Deutschland.",
        "Prices from the German Market Transparency Unit for Fuels (MTS-K) – filling stations in Germany "
        "only.",
        "Beispielpreise anzeigen",
        "Show sample prices",
        "Statt echter Preise realistische Beispielpreise zeigen, z. B. für Vorführungen (gekennzeichnet).",
        "Show realistic sample prices instead of real ones, e.g. for demonstrations (marked as such).",
        "Preisalarm als Mitteilung",
        "Price alert as notification",
        "Favoriten mit Alarmpreis werden beim Start und alle 30 Minuten geprüft, solange die App offen ist – "
        "höchstens eine Mitteilung je Tankstelle und Tag.",
        "Favorites with an alert price are checked at startup and every 30 minutes while the app is open – "
        "at "
        "most one notification per filling station and day.",
        "Standort für Spritpreise",
        "Location for fuel prices",
        "z. B. ",
        "e.g. ",
        "Verbindung testen",
        "Test connection",
        "Beispielort %s",
        "Example: %s",
        "Standort für Spritpreise – auf die Karte klicken",
        "Location for fuel prices – click on the map",
        "Verbindung wird geprüft …",
        "Checking connection …",
        "Verbindung erfolgreich – %d Tankstellen gefunden",
        "Connection successful – %d filling stations found",
    };
    // The array itself is passed, with no count beside it and no end mark inside it, so its length
    // can only come from its type. Turning the table into a plain pointer would lose that length.
    // New pairs can be added anywhere in the table without adjusting a number, as long as both
    // halves are added together.
    RegisterTranslations(pairs);
}

} // namespace kx
