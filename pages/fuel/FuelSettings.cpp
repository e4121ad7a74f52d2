// The fuel block of the settings page.
#include "pages/fuel/FuelSettings.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "logic/SettingsSave.h"
#include "online/FuelLive.h"
#include "pages/fuel/FuelPrices.h"
#include "pages/fuel/FuelPricesLook.h"
#include "ui/FormCheck.h"
#include "ui/MapView.h"
#include "ui/Notify.h"
#include "ui/Page.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"

#include <QLineEdit>
#include <QPointer>
#include <cmath>

namespace kx {

namespace {

using L = TFuelLook;

// "z. B. 51,32" / "e.g. 51.32".
QString ExamplePlaceholder(double value) {
    // QString::number ignores the locale and always writes a point, so 51.32 becomes "51.32" here
    // and only the German form needs its point swapped for a comma.
    QString number = QString::number(value, 'f', 2);
    if (!IsEnglish())
        number.replace(QLatin1Char('.'), QLatin1Char(','));
    return Tr("z. B. ") + number;
}

// A position field: shows its setting when readable; a change writes the setting when the field is
// empty (no position) or holds a number within limit, and nothing otherwise.
TKXNumberField* PositionField(QWidget* parent, QObject* context, const QString& caption, const QString& key,
                              double limit, double example) {
    TKXNumberField* field = TKXKit::NumberField(parent, caption, QStringLiteral("°"), 5);
    field->SetGrouping(false);
    field->SetAllowNegative(true); // west and south
    field->Edit()->setPlaceholderText(ExamplePlaceholder(example));
    // The stored value goes in before OnChange is attached below, so filling the field cannot
    // write the setting back. A setting that does not parse leaves the field untouched, with the
    // example as its placeholder.
    double value = 0;
    if (TryParseDecimal(TKXApp::Current().Setting(key), value))
        field->SetValue(value);
    OnChange(field, context, [field, key, limit](QObject*) {
        TKXApp& app = TKXApp::Current();
        // Tested before parsing, so that clearing the field removes the stored coordinate instead
        // of being treated as unreadable input.
        if (field->Edit()->text().trimmed().isEmpty()) {
            app.SetSetting(key, QString());
            return;
        }
        // The setting keeps the last accepted number. With a limit of 90, typing 9 stores 9; a
        // further 5 makes 95, which is out of range, so 9 stays stored until the text is
        // acceptable again.
        double typed = 0;
        if (TryParseDecimal(field->Edit()->text(), typed) && std::abs(typed) <= limit)
            app.SetSetting(key, FormatDecimals(6, typed));
    });
    return field;
}

// Hands both coordinates to SaveSettings in one call, so a new latitude is not saved apart from
// its longitude. The position fields differ: each writes its own key through SetSetting. Six
// decimals of a degree resolve about 11 cm of latitude.
void WritePosition(double lat, double lng) {
    SaveSettings(TKXApp::Current(), {{QStringLiteral("fuel_lat"), FormatDecimals(6, lat)},
                                     {QStringLiteral("fuel_lng"), FormatDecimals(6, lng)}});
}

// Clears the markers first, so the map holds one dot however often the user clicks. Serves both
// the position shown at opening and each newly picked one.
void PlaceDot(TKXMapView* view, double lat, double lng) {
    view->ClearMarkers();
    TKXMapMarker dot;
    dot.Kind = mkDot;
    dot.Color = L::Orange;
    dot.Lat = lat;
    dot.Lng = lng;
    view->AddMarker(dot);
}

// Runs one search in the background and reports the outcome as a toast. It works from the saved
// settings, not from the fields; since the fields write at every change, a newly typed address or
// key is tested without a separate save.
void TestConnection(TKXPage& page) {
    // Without a saved position the search falls back to the example place, so address and key can
    // be tested before a position is chosen. The fallback is used for this query only and is not
    // stored.
    TKXFuelPos pos = FuelPosFromSettings();
    if (!pos.Valid)
        pos = {KExamplePlace.Lat, KExamplePlace.Lng, true};
    // A provider of its own: the test reaches the live service even with sample prices on, and never
    // answers from the shared provider's cache.
    std::shared_ptr<IKXFuelPriceProvider> provider = NewLiveFuelProvider(AppSettingGetter());
    // Fixed search values, independent of the fuel type the user has chosen: the test only reports
    // whether an answer comes and how many stations it holds.
    TKXFuelQuery query;
    query.Lat = pos.Lat;
    query.Lng = pos.Lng;
    query.RadiusKm = 5;
    query.FuelType = ftE10;
    query.Sort = fsByPrice;
    if (page.Shell())
        page.Shell()->Toast(Tr("Verbindung wird geprüft …"), false);
    // The answer may arrive after the page has been closed. QPointer turns null when the page is
    // destroyed, which the callback checks before it touches the shell.
    QPointer<TKXPage> target(&page);
    // The work captures provider and query by value: this function returns at once, and the
    // shared_ptr keeps the provider alive until the search has finished.
    TKXFuelAsync::Run<TKXFuelResult>(
        &page, [provider, query] { return FetchSafely([&] { return provider->Nearby(query); }); },
        [target](const TKXFuelResult& result) {
            if (!target || !target->Shell())
                return;
            // An answer without stations still counts as a working connection and reports 0 found;
            // only a failed result shows its message as an error.
            if (result.Ok())
                target->Shell()->Toast(FuelFormat(Tr("Verbindung erfolgreich – %d Tankstellen gefunden"),
                                                  {QString::number(result.Stations.size())}),
                                       false);
            else
                target->Shell()->Toast(result.Message, true);
        });
}

// A field that writes its trimmed text to the setting at every change.
TKXTextField* ServiceField(QWidget* parent, QObject* context, const QString& caption, const QString& key) {
    // The field keeps the text as typed and only the stored copy is trimmed, so a key pasted with
    // a trailing blank is saved without it.
    TKXTextField* field = TKXKit::TextField(parent, caption, TKXApp::Current().Setting(key));
    OnChange(field, context,
             [field, key](QObject*) { TKXApp::Current().SetSetting(key, field->Text().trimmed()); });
    return field;
}

} // namespace

// Creates the controls from top to bottom inside one card, so the order of the calls is the order
// on screen. Settings are read once while building; later edits do not change the texts already
// placed.
void BuildFuelSettingsSection(TKXPage& page) {
    TKXStack* body = page.Body();
    TKXKit::Section(body, Tr("Spritpreise"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(body, TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
    TKXApp& app = TKXApp::Current();
    // Only decides whether the introduction asks for a key. The rest of the block is built either
    // way, since the key field is where the missing key is entered.
    const bool keyMissing = FuelServiceKey(AppSettingGetter()).isEmpty();
    TKXKit::Text(card,
                 keyMissing ? Tr("Aktuelle Preise der Tankstellen in der Nähe – mit Ampel, Öffnungszeiten, "
                                 "Karte, Favoriten und Preisalarm. Dafür ist ein API-Schlüssel des "
                                 "Preisdienstes nötig: bitte unten eintragen.")
                            : Tr("Aktuelle Preise der Tankstellen in der Nähe – mit Ampel, Öffnungszeiten, "
                                 "Karte, Favoriten und Preisalarm."),
                 TKXTheme::Body.WithColor(L::Dark));
    TKXControl* source = TKXKit::Row(card, L::ServiceRow);
    // Half of the height left over, used as top and bottom margin so that the icons sit centred: a
    // row of 40 with an icon of 24 would give 8 above and below.
    const double inset = (L::ServiceRow - L::ServiceIcon) / 2;
    TKXIcon* globe = CreateIcon(source, QStringLiteral("globe"), L::Grey, L::ServiceIcon);
    globe->SetAlign(alLeft);
    globe->SetMargins(TKXMargins(0, inset, L::ServiceIconGap, inset));
    TKXControl* logo = SourceLogoImage(source, L::ServiceIcon);
    // The large x, set before the alignment, ranks the logo behind the globe among the
    // left-aligned controls, so it lands to the right of it.
    logo->SetPosition(1000, 0);
    logo->SetAlign(alLeft);
    logo->SetMargins(TKXMargins(0, inset, L::SourceLogoGap, inset));
    auto* label = new TKXLabel(source);
    label->SetHitTest(false);
    label->SetStyle(L::Body14);
    label->SetText(FuelFormat(Tr("Datenquelle: %s"), {QStringLiteral("Zapfolux API")}));
    label->SetAlign(alClient);
    TKXKit::Text(
        card,
        Tr("Preise der Markttransparenzstelle für Kraftstoffe (MTS-K) – nur Tankstellen in Deutschland."),
        L::Note12);
    TKXGrid* service = TKXKit::Grid(card, TKXTheme::GridMinColWidth, TKXMaxColumns(2), TKXTheme::GridGap);
    TKXTextField* url =
        ServiceField(service, &page, Tr("Adresse des Preisdienstes"), QStringLiteral("fuel_api_url"));
    // Shows the default address as a hint only; nothing is written to the setting until the user
    // types.
    url->Edit()->setPlaceholderText(QString::fromLatin1(KFuelDefaultUrl));
    TKXTextField* key = ServiceField(service, &page, Tr("API-Schlüssel"), QStringLiteral("fuel_api_key"));
    // A secret: never shown in the clear, not even while typing.
    key->Edit()->setEchoMode(QLineEdit::Password);
    key->Edit()->setPlaceholderText(Tr("Schlüssel des Preisdienstes"));
    key->setObjectName(QString::fromLatin1(KFuelKeyParam));
    // A missing setting reads as "0", and only exactly "1" turns the switch on.
    TKXSwitchField* demo = TKXKit::SwitchField(
        card, Tr("Beispielpreise anzeigen"),
        Tr("Statt echter Preise realistische Beispielpreise zeigen, z. B. für Vorführungen "
           "(gekennzeichnet)."),
        app.Setting(QStringLiteral("fuel_demo"), QStringLiteral("0")) == QLatin1String("1"));
    // Goes through SaveSettings rather than SetSetting, because a change between real and sample
    // prices has to be announced to the rest of the app.
    OnChange(demo, &page, [demo](QObject*) {
        SaveSettings(TKXApp::Current(), {{QStringLiteral("fuel_demo"),
                                          demo->Checked() ? QStringLiteral("1") : QStringLiteral("0")}});
    });
    // The notifier owns this switch: its state is read from there and written back there, not
    // through a setting key in this block.
    TKXSwitchField* alarm = TKXKit::SwitchField(card, Tr("Preisalarm als Mitteilung"),
                                                Tr("Favoriten mit Alarmpreis werden beim Start und alle 30 "
                                                   "Minuten geprüft, solange die App offen ist – "
                                                   "höchstens eine Mitteilung je Tankstelle und Tag."),
                                                TKXNotifier::Current().FuelAlarmEnabled());
    OnChange(alarm, &page,
             [alarm](QObject*) { TKXNotifier::Current().SetFuelAlarmEnabled(alarm->Checked()); });
    // The caption and both fields as one target of the link to the position (the card's own gap). The
    // frame that marks the target keeps its room from them, taken from the card's padding at the sides.
    TKXStack* place = TKXKit::Stack(card, TKXTheme::CardGap);
    place->setObjectName(QString::fromLatin1(KFuelPlaceParam));
    // Padding and negative side margins cancel out. With an inset of 6 the stack grows by 6 on
    // each side and pads its content by 6, so the fields still line up with the rest of the card
    // while the frame gets its room.
    place->SetPadding(TKXMargins(KFieldMarkInset));
    place->SetMargins(TKXMargins(-KFieldMarkInset, 0, -KFieldMarkInset, 0));
    auto* caption = new TKXLabel(place);
    caption->SetHitTest(false);
    caption->SetStyle(L::Caption13);
    caption->SetHeight(TKXTheme::CaptionLineHeight);
    caption->SetText(Tr("Standort für Spritpreise"));
    TKXGrid* grid = TKXKit::Grid(place, TKXTheme::GridMinColWidth, TKXMaxColumns(2), TKXTheme::GridGap);
    // Latitude runs from -90 to 90 and longitude from -180 to 180; the limit passed to each field
    // is that bound.
    TKXNumberField* lat =
        PositionField(grid, &page, Tr("Breitengrad"), QStringLiteral("fuel_lat"), 90, KExamplePlace.Lat);
    TKXNumberField* lng =
        PositionField(grid, &page, Tr("Längengrad"), QStringLiteral("fuel_lng"), 180, KExamplePlace.Lng);

    const bool phone = page.IsMobile();
    // On a phone the three buttons stand below each other, so the row is three steps high;
    // otherwise they share one line.
    TKXControl* buttons = TKXKit::Row(card, phone ? 3 * L::PhoneButtonStep : L::RowHeight44);
    // The button handlers, and the map overlay opened by one of them, can run after the fields are
    // gone, so they hold guarded pointers and check them before each use.
    QPointer<TKXNumberField> latRef(lat), lngRef(lng);
    TKXButton* test = TKXKit::Button(
        buttons, Tr("Verbindung testen"), TKXTheme::OutlineButton,
        [&page](QObject*) { TestConnection(page); }, QStringLiteral("globe"));
    TKXPage* pagePtr = &page;
    TKXButton* pick = TKXKit::Button(
        buttons, Tr("Auf der Karte wählen"), TKXTheme::OutlineButton,
        [pagePtr, latRef, lngRef](QObject*) {
            if (!pagePtr->window())
                return;
            // Read at click time, so a position typed after the page was built is already the
            // starting point of the map.
            const TKXFuelPos start = FuelPosFromSettings();
            ShowMapOverlay(pagePtr->window(), Tr("Standort für Spritpreise – auf die Karte klicken"),
                           [pagePtr, latRef, lngRef, start](TKXMapView* view) {
                               if (start.Valid) {
                                   PlaceDot(view, start.Lat, start.Lng);
                                   view->SetView(start.Lat, start.Lng, 12);
                               } else {
                                   // No saved position: the map opens wide over the middle of
                                   // Germany, without a dot.
                                   view->SetView(51.2, 10.4, 6);
                               }
                               QPointer<TKXPage> target(pagePtr);
                               // Each click takes the place at once, with no confirmation; another
                               // click simply replaces it. Saving does not depend on the page or
                               // its fields, which are updated only if they still exist.
                               view->OnMapClick = [target, latRef, lngRef, view](const TKXLatLng& at) {
                                   // Rounded to the six decimals that are also stored: 51.32345678
                                   // becomes 51323456.78, then 51323457, then 51.323457. The
                                   // fields so receive the same precision as the settings.
                                   const double la = std::round(at.Lat * 1e6) / 1e6;
                                   const double ln = std::round(at.Lng * 1e6) / 1e6;
                                   WritePosition(at.Lat, at.Lng);
                                   if (latRef)
                                       latRef->SetValue(la);
                                   if (lngRef)
                                       lngRef->SetValue(ln);
                                   PlaceDot(view, at.Lat, at.Lng);
                                   if (target && target->Shell())
                                       target->Shell()->Toast(Tr("Standort übernommen"), false);
                               };
                           });
        },
        QStringLiteral("pin"));
    TKXButton* example = TKXKit::Button(
        buttons, FuelFormat(Tr("Beispielort %s"), {QString::fromUtf8(KExamplePlace.Name)}),
        TKXTheme::OutlineButton,
        [latRef, lngRef](QObject*) {
            // Updates the visible fields if they still exist; the example position is written
            // afterwards in either case.
            if (latRef)
                latRef->SetValue(KExamplePlace.Lat);
            if (lngRef)
                lngRef->SetValue(KExamplePlace.Lng);
            WriteExamplePosition();
        },
        QStringLiteral("pin"));
    if (phone) {
        pick->SetPosition(0, L::PhoneButtonStep);
        example->SetPosition(0, 2 * L::PhoneButtonStep);
    } else {
        // Each button starts after the widths before it plus gaps of 10: with widths of 160 and
        // 180 the second begins at 170 and the third at 360. The buttons must therefore exist
        // before they are placed.
        pick->SetPosition(test->Width() + 10, 0);
        example->SetPosition(test->Width() + 10 + pick->Width() + 10, 0);
    }
}

} // namespace kx
