/*
 * Builds the welcome, more and about pages and registers them under the names by which they are
 * opened. Each page creates its widgets in BuildContent, reading the app, language and sync state
 * at that moment, and its handlers then change an app setting or ask the shell to open something.
 * The about page has two forms, a page on the phone and a dialog body on the desktop, so many of
 * its steps branch on IsMobile. Both register functions belong to start-up: one makes the pages
 * known by name, the other supplies the English texts.
 */
#include "pages/start/PagesCore.h"
#include "pages/start/PagesCoreLook.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Paths.h"
#include "core/SelfTest.h"
#include "core/Types.h"
#include "logic/Demo.h"
#include "logic/Tires.h"
#include "online/FuelLive.h"
#include "online/FuelPrices.h"
#include "pages/sync/SyncPage.h"
#include "ui/Manual.h"
#include "ui/Opener.h"
#include "ui/Splash.h"
#include "ui/Texts.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Logo.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QUrl>

namespace kx {

namespace {

const QString KCoreSep = QStringLiteral(" · ");
// The schema the database row names: the program's, whatever the file's own version.
constexpr int KSchemaShown = KSchemaVersion;

// ---- small builders ----

TKXCard* DarkCard(QWidget* parent, double padding, double gap) {
    TKXCard* card = TKXKit::Card(parent, padding, gap);
    card->SetFillColor(TKXTheme::Brand);
    card->SetStrokeColor(0);
    return card;
}

// Leaves position and alignment to the caller; the label belongs to parent.
TKXLabel* AddLabel(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetStyle(style);
    label->SetText(text);
    return label;
}

TKXControl* AddBox(QWidget* parent, TKXAlign align, double width, double height) {
    auto* box = new TKXControl(parent);
    box->SetSize(width, height);
    box->SetAlign(align);
    return box;
}

QString VersionText() {
    // Not passed through Tr, as the word is the same in German and English.
    return QStringLiteral("Version ") + KProgramVersion;
}

// The source of the fuel prices as it stands for this run: the address the live service sends to,
// without user info, query and fragment (which may hold a key); the sample data while they replace the
// live prices.
QString FuelPriceSourceText() {
    // The fuel functions read settings through a getter instead of the app itself; handing both
    // the same one makes them judge by the same settings.
    const TKXSettingGetter setting = [](const QString& key, const QString& def) {
        return TKXApp::Current().Setting(key, def);
    };
    // Tested before the address is read, so the page never names a live source while sample prices
    // are shown.
    if (FuelDemoEnabled(setting))
        return Tr("Beispieldaten – keine echten Preise");
    const QUrl address(FuelServiceUrl(setting));
    return address.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment) + KCoreSep +
           Tr("Daten der MTS-K");
}

QString WelcomeIntroText() {
    // The compiler joins the pieces into one string, and that whole string is the translation key.
    // The table in RegisterCorePagesTexts may break it at other places but must match it character
    // for character.
    return Tr(
        "Das Fahrzeug- und Maschinenbuch für alles mit Motor, Rädern und Identnummer – vom Pkw über das "
        "Motorrad bis zum Traktor und Stapler. Deine Einträge liegen in einer verschlüsselten Datenbank "
        "auf diesem Gerät.");
}

} // namespace

TKXLogo* CreateLogoImage(QWidget* parent, double size, double radius) {
    return CreateLogo(parent, size, radius);
}

// ---- welcome page ----

TKXWelcomePage::TKXWelcomePage(QWidget* parent) : TKXPage(parent) {}

// Translated on each call instead of being stored, so the title follows a change of language.
QString TKXWelcomePage::Title() const {
    return Tr("Willkommen");
}

void TKXWelcomePage::BuildContent() {
    FHideMobileHeader = true;
    // The error branch returns before BuildSetup sets this member; clearing it first keeps a
    // pointer from an earlier build from surviving.
    FCountry = nullptr;
    BuildHead();
    // Without an open database only the head and the message are shown; the setup and start cards
    // work on the app's data and are left out.
    if (FParam == QStringLiteral("error")) {
        TKXKit::Empty(FBody, QStringLiteral("alert"), Tr("Datenbank konnte nicht geöffnet werden"),
                      Tr("Bitte die App neu starten. Bleibt der Fehler, den Datenordner prüfen."), QString(),
                      nullptr);
        return;
    }
    BuildSetup();
    BuildStart();
}

void TKXWelcomePage::BuildHead() {
    TKXCard* card = DarkCard(FBody, TKXCorePagesLook::WelcomeHeadPadding, TKXCorePagesLook::WelcomeHeadGap);
    TKXControl* logoRow = TKXKit::Row(card, TKXCorePagesLook::WelcomeLogo);
    CreateLogoImage(logoRow, TKXCorePagesLook::WelcomeLogo, TKXCorePagesLook::WelcomeLogoRadius)
        ->SetAlign(alLeft);
    TKXKit::Text(card, QStringLiteral("Karvex"), TKXCorePagesLook::WelcomeName);
    TKXKit::Text(card, Tr("Kosten, Wartung & Tanken"), TKXCorePagesLook::WelcomeTagline);
    TKXKit::Text(card, WelcomeIntroText(), TKXCorePagesLook::WelcomeIntro);
}

void TKXWelcomePage::BuildSetup() {
    TKXCard* card = TKXKit::Card(FBody, TKXTheme::CardPaddingWide, TKXCorePagesLook::WelcomeCardGap);
    TKXKit::Text(card, Tr("Wo ist dein Fuhrpark zugelassen?"), TKXCorePagesLook::CardTitle);
    TKXKit::Text(
        card,
        Tr("Danach richten sich Prüffristen (HU, §57a-Pickerl, MFK), Steuern und Kennzeichen. Später in "
           "den Einstellungen änderbar."),
        TKXTheme::Hint);
    FCountry = new TKXSegmented(card);
    // Each chip's key is the country code and its caption the name. CountryChange gets the key and
    // turns it back into a country, so CountryCode and CountryFromCode must stay inverse to each
    // other.
    for (const TKXCountry country : {cDE, cAT, cCH})
        FCountry->Add(CountryCode(country), CountryName(country));
    // Chosen before the listener is attached, so that filling in the current country cannot be
    // taken for a choice by the user.
    FCountry->SetSelected(CountryCode(TKXApp::Current().Country()));
    Listen(FCountry, &TKXSegmented::Changed, this,
           [this](QObject* sender) { CountryChange(static_cast<TKXSegmented*>(sender)->Selected()); });

    TKXKit::Text(card, Tr("Sprache"), TKXTheme::HintStrong);
    auto* language = new TKXSegmented(card);
    // Each language is named in itself and not translated, so users find theirs whatever language
    // is active.
    language->Add(QStringLiteral("de"), QStringLiteral("Deutsch"));
    language->Add(QStringLiteral("en"), QStringLiteral("English"));
    // As with the country, the current value is set before listening starts.
    language->SetSelected(IsEnglish() ? QStringLiteral("en") : QStringLiteral("de"));
    Listen(language, &TKXSegmented::Changed, this,
           [this](QObject* sender) { LanguageChange(static_cast<TKXSegmented*>(sender)->Selected()); });
}

void TKXWelcomePage::BuildStart() {
    TKXCard* card = TKXKit::Card(FBody, TKXTheme::CardPaddingWide, TKXCorePagesLook::WelcomeCardGap);
    TKXKit::Text(card, Tr("Los geht's"), TKXCorePagesLook::CardTitle);
    TKXKit::Text(
        card,
        Tr("Lege dein erstes Fahrzeug an – Pkw, Motorrad, E-Scooter, Lkw, Anhänger, Traktor, Mähdrescher, "
           "Bagger, Stapler oder Boot. Oder schau dich erst mit Beispieldaten um."),
        TKXTheme::Body);
    // One start button as data. Caption holds the German key and is translated only when the
    // button is made; Click is a member function, called on this page.
    struct TStep {
        const char* Caption;
        const TKXButtonStyle* Style;
        const char* Icon;
        void (TKXWelcomePage::*Click)();
    };
    const TStep steps[] = {
        {"Erstes Fahrzeug anlegen", &TKXTheme::PrimaryButton, "plus", &TKXWelcomePage::FirstVehicleClick},
        {"Mit Beispieldaten ausprobieren", &TKXTheme::OutlineButton, "", &TKXWelcomePage::SampleDataClick},
        {"Daten aus anderer App übernehmen", &TKXTheme::OutlineButton, "upload",
         &TKXWelcomePage::ImportClick},
        {"Mit Sync-Code verbinden", &TKXTheme::OutlineButton, "sync", &TKXWelcomePage::SyncCodeClick},
    };
    // Two buttons share a row on the desktop, each as wide as its caption; the phone stacks them.
    const bool mobile = IsMobile();
    // Declared outside the loop because the second button of a pair goes into the row its
    // predecessor created.
    TKXControl* row = nullptr;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const TStep& step = steps[i];
        // On the desktop the indexes 0 and 2 open a row and 1 and 3 join it, giving two rows of
        // two. On the phone second is never true, so the four buttons get four rows.
        const bool second = !mobile && i % 2 == 1;
        if (!second)
            row = TKXKit::Row(card, TKXCorePagesLook::ButtonRow);
        // The member pointer is copied into the lambda, since the steps array is gone by the time
        // a button is clicked.
        TKXButton* button = TKXKit::Button(
            row, Tr(step.Caption), *step.Style, [this, click = step.Click](QObject*) { (this->*click)(); },
            step.Icon);
        button->SetAlign(mobile ? alClient : alLeft);
        // Only the second button carries the gap, so the first one stays flush with the card's
        // left edge.
        if (second)
            button->SetMargins(TKXMargins(TKXCorePagesLook::ButtonGap, 0, 0, 0));
    }
}

void TKXWelcomePage::CountryChange(const QString& code) {
    TKXApp::Current().SetCountry(CountryFromCode(code));
}

// Changes only the app's language; nothing in this handler touches the widgets already built.
void TKXWelcomePage::LanguageChange(const QString& code) {
    TKXApp::Current().SetLanguage(code);
}

void TKXWelcomePage::FirstVehicleClick() {
    // The page can exist without a shell, and then the click does nothing. The other handlers that
    // use FShell directly make the same check.
    if (FShell)
        FShell->Push(QStringLiteral("vehicle_edit"), QStringLiteral("new"));
}

void TKXWelcomePage::SampleDataClick() {
    // The data is created even without a shell, which only the message needs. The message has the
    // number of vehicles written into its text, in the German key as well as the English one,
    // while just the number of entries is filled in; a change to the sample fleet has to update
    // both.
    const int count = AddSampleData(TKXApp::Current(), TKXClock::Now());
    if (FShell)
        FShell->Toast(Tr("Beispieldaten angelegt: 4 Fahrzeuge, %1 Einträge").arg(count), false);
}

void TKXWelcomePage::ImportClick() {
    if (FShell)
        FShell->Push(QStringLiteral("import"), QStringLiteral("welcome"));
}

void TKXWelcomePage::SyncCodeClick() {
    // The parameter sets this call apart from the more page, which opens the same page with an
    // empty one.
    if (FShell)
        FShell->Push(QStringLiteral("sync"), QLatin1String(KSyncJoinParam));
}

// ---- more page ----

TKXMorePage::TKXMorePage(QWidget* parent) : TKXPage(parent) {}

QString TKXMorePage::Title() const {
    return Tr("Mehr");
}

void TKXMorePage::BuildContent() {
    TKXApp& app = TKXApp::Current();
    const QString vehicleId = app.CurrentVehicleId();
    // The name stays empty when no vehicle is chosen. It serves below as the test for whether
    // there is a vehicle to show at all.
    const QString vehicleName = vehicleId.isEmpty() ? QString() : app.Repo().VehicleName(vehicleId);
    const QRgb back = TKXTheme::AccentPale;
    const QRgb fore = TKXTheme::Accent;
    // Makes a row whose click passes its tag to RowClick. The tag is captured by value because the
    // row outlives this function; the row is returned so that a badge can be set on it later.
    const auto row = [this](QWidget* card, const QString& icon, QRgb iconBack, QRgb iconFore,
                            const QString& title, const QString& sub, const QString& tag) {
        TKXListRow* listRow = TKXKit::ListRow(
            card, icon, iconBack, iconFore, title, sub, QString(), QString(),
            [this, tag](QObject*) { RowClick(tag); }, true);
        return listRow;
    };

    TKXCard* vehicles = TKXKit::ListCard(FBody);
    row(vehicles, QStringLiteral("chart"), back, fore, Tr("Fuhrpark"),
        Tr("Kosten und Fristen aller Fahrzeuge"), QStringLiteral("fleet"));
    // Without a current vehicle the data and tyre rows are missing, while fleet, switching and the
    // list of vehicles remain, since they need none.
    if (!vehicleName.isEmpty()) {
        const QString type = app.CurrentVehicleType();
        row(vehicles, TKXKit::VehicleIcon(type), TKXTheme::Action, TKXTheme::Brand, vehicleName,
            Tr("Fahrzeugdaten"), QStringLiteral("vehicle"));
        // The tyre row depends on the vehicle type, so it can be missing even with a vehicle
        // chosen.
        if (TiresApply(type))
            row(vehicles, QStringLiteral("tire"), back, fore, Tr("Reifen"),
                Tr("Sätze, Profil, Reifenwechsel"), QStringLiteral("tires"));
    }
    row(vehicles, QStringLiteral("chevron_down"), back, fore, Tr("Fahrzeug wechseln"), QString(),
        QStringLiteral("choose"));
    row(vehicles, QStringLiteral("list"), back, fore, Tr("Alle Fahrzeuge"), QString(),
        QStringLiteral("vehicles"));

    TKXCard* topics = TKXKit::ListCard(FBody);
    row(topics, QStringLiteral("tank"), TKXTheme::GoodBack, TKXTheme::GoodStrong, Tr("Hoftank & Agrardiesel"),
        QString(), QStringLiteral("farmtank"));
    row(topics, QStringLiteral("fuel"), TKXTheme::SoonBack, TKXTheme::SoonStrong, Tr("Spritpreise"),
        Tr("Tankstellen in deiner Nähe"), QStringLiteral("fuelprices"));
    row(topics, QStringLiteral("wrench"), back, fore, Tr("Werkstätten & Kontakte"),
        Tr("Anrufen, Route, Kosten je Werkstatt"), QStringLiteral("contacts"));
    row(topics, QStringLiteral("tag"), back, fore, Tr("Auswahllisten"),
        Tr("Kataloge erweitern, ausblenden, sortieren"), QStringLiteral("catalogs"));
    row(topics, QStringLiteral("settings"), back, fore, Tr("Einstellungen"), QString(),
        QStringLiteral("settings"));

    // Read once, so that the row's text and its badge describe the same moment even if a sync runs
    // meanwhile.
    const TKXSyncStatus status = SyncHost().Status();
    QString syncSub = Tr("Mit deinem Rechner abgleichen");
    // Filled in only when sync is enabled; that is why the badge tests below ask for Enabled again
    // before they look at the level.
    TKXSyncView view;
    if (status.Enabled) {
        view = SyncViewOf(status, true);
        // The time of the last sync appears only when all is well and there has been one. In every
        // other case the headline says what is going on, for example before a first successful
        // sync.
        syncSub = view.Level == slOk && !status.LastOk.isEmpty() ? LastSyncText(status, TKXClock::NowUtc())
                                                                 : view.Headline;
    }
    TKXListRow* sync = row(topics, QStringLiteral("sync"), back, fore, Tr("Synchronisation"), syncSub,
                           QStringLiteral("sync"));
    // A warning uses the colours of a deadline due soon, an error those of one that is due; an ok
    // level gets no badge.
    if (status.Enabled && view.Level == slWarn)
        sync->SetBadge(Tr("Hinweis"), dsSoon, false);
    else if (status.Enabled && view.Level == slError)
        sync->SetBadge(Tr("Aktion nötig"), dsDue, false);

    TKXCard* about = TKXKit::ListCard(FBody);
    // Made without the row helper because a click switches the language on the spot and opens no
    // page, so there is no tag for RowClick to handle.
    TKXKit::ListRow(
        about, QStringLiteral("globe"), back, fore, Tr("Sprache"),
        IsEnglish() ? QStringLiteral("English") : QStringLiteral("Deutsch"), QStringLiteral("DE | EN"),
        QString(), [this](QObject*) { LanguageClick(); }, false);
    row(about, QStringLiteral("file"), back, fore, Tr("Handbuch (PDF)"),
        Tr("Anleitung auf %1 öffnen").arg(ProductSiteHost()), QStringLiteral("manual"));
    row(about, QStringLiteral("info"), back, fore, Tr("Über Karvex"), VersionText(), QStringLiteral("about"));
}

void TKXMorePage::RowClick(const QString& tag) {
    // Checked once here for all tags, so the branches below can use the shell freely.
    if (!FShell)
        return;
    // Three tags need their own treatment; any other tag is used directly as the name of the page
    // to open. A new row therefore needs a tag equal to a registered page name, or a branch here.
    if (tag == QStringLiteral("choose"))
        FShell->ChooseVehicle();
    else if (tag == QStringLiteral("manual"))
        OpenManual(FShell);
    else if (tag == QStringLiteral("vehicle"))
        FShell->Push(QStringLiteral("vehicle"), TKXApp::Current().CurrentVehicleId());
    else
        FShell->Push(tag, QString());
}

void TKXMorePage::LanguageClick() {
    // With two languages a click is a plain toggle: from English to German, otherwise to English.
    TKXApp::Current().SetLanguage(IsEnglish() ? QStringLiteral("de") : QStringLiteral("en"));
}

// ---- about page ----

TKXAboutPage::TKXAboutPage(QWidget* parent) : TKXPage(parent) {}

QString TKXAboutPage::Title() const {
    return Tr("Über Karvex");
}

// On the desktop the surrounding dialog provides the frame, so the page adds no padding of its
// own.
double TKXAboutPage::ContentPadding() const {
    return IsMobile() ? TKXPage::ContentPadding() : 0;
}

void TKXAboutPage::BuildContent() {
    const bool mobile = IsMobile();
    // On the desktop the page is the body of a dialog: the cards reach its edges and nothing scrolls.
    if (!mobile) {
        FBody->SetPadding(TKXMargins(0));
        FBody->SetGap(0);
        FScrollBar->SetVisible(false);
    }
    // The cards are created in the order in which they stand on the page, with the manual button
    // or the footer last.
    BuildHead();
    BuildInfo();
    if (mobile) {
        TKXControl* row = TKXKit::Row(FBody, TKXCorePagesLook::PhoneManualButton);
        TKXButton* manual = TKXKit::Button(
            row, Tr("Handbuch (PDF)"), TKXTheme::OutlineButton, [this](QObject*) { ManualClick(); },
            QStringLiteral("file"));
        manual->SetAlign(alClient);
    } else {
        BuildFooter();
    }
}

void TKXAboutPage::BuildHead() {
    const bool mobile = IsMobile();
    TKXCard* card = DarkCard(FBody, TKXCorePagesLook::AboutHeadPadding, 0);
    // The desktop row is 76 high, but its version line ends at 90: it reaches into the card's
    // padding, which a widget cannot draw outside its parent; the row takes that strip over.
    const double spill = mobile ? 0 : 14;
    if (!mobile) {
        card->SetRadius(0);
        const double pad = TKXCorePagesLook::AboutHeadPadding;
        // What the row gains in height the bottom padding loses, so the card keeps its total
        // height and the head looks as if the row were still 76.
        card->SetPadding(TKXMargins(pad, pad, pad, pad - spill));
    }
    TKXControl* row = TKXKit::Row(
        card, (mobile ? TKXCorePagesLook::AboutHeadRowPhone : TKXCorePagesLook::AboutHeadRow) + spill);
    const double logoSize = mobile ? TKXCorePagesLook::AboutLogoPhone : TKXCorePagesLook::AboutLogo;
    TKXControl* holder = AddBox(row, alLeft, logoSize, logoSize);
    // The bottom margin takes the extra strip out again for the logo, which would otherwise be
    // centred in 90 instead of 76 and sit 7 too low.
    holder->SetMargins(TKXMargins(0, 0, TKXCorePagesLook::AboutLogoGap, spill));
    TKXLogo* logo = CreateLogoImage(holder, logoSize, TKXCorePagesLook::AboutLogoRadius);
    logo->SetAlign(alCenter);

    // The size is only a start value; alClient gives the column the room left beside the logo.
    TKXControl* column = AddBox(row, alClient, 100, 76);
    // Places one text line at a fixed y and height inside the column. The width starts at 0 and is
    // set by the Resized listener below, so a label that is not added to labels would stay
    // invisible.
    const auto line = [column](const QString& text, const TKXTextStyle& style, double y, double height) {
        TKXLabel* label = AddLabel(column, text, style);
        label->SetAlign(alTop);
        label->SetMargins(TKXMargins(0, 0, 0, 0));
        // The bounds set next are meant to stand as given, so the label must not be docked when
        // they are applied.
        label->SetAlign(alNone);
        label->SetBounds(0, y, 0, height);
        label->SetTrimming(ttCharacter);
        return label;
    };
    const TKXTextStyle& name = mobile ? TKXCorePagesLook::AboutNamePhone : TKXCorePagesLook::AboutName;
    std::vector<TKXLabel*> labels;
    labels.push_back(line(QStringLiteral("Karvex"), name, 0, 34));
    labels.push_back(line(Tr("Kosten, Wartung & Tanken"), TKXCorePagesLook::AboutTagline, 40, 20));
    const QString version = Tr("Version %1 (Build %2)").arg(KProgramVersion).arg(KProgramBuild);
    // The phone is too narrow for version and platform on one line and gets two, at 70 to 90 and
    // 100 to 118; the desktop joins them with a separator in the single line at 70.
    if (mobile) {
        labels.push_back(line(version, TKXTheme::OnDarkCaption, 70, 20));
        labels.push_back(line(PlatformDescription(), TKXTheme::OnDarkCaption, 100, 18));
    } else {
        labels.push_back(line(version + KCoreSep + PlatformDescription(), TKXTheme::OnDarkCaption, 70, 20));
    }
    // The labels sit at fixed heights and take the column's whole width.
    Listen(column, &TKXControl::Resized, column, [labels](QObject* sender) {
        // The list of labels is copied into the listener, as the local vector ends with this
        // function. The labels are children of the column that sends the signal, so they are there
        // as long as it is.
        const double width = static_cast<TKXControl*>(sender)->Width();
        for (TKXLabel* label : labels)
            label->SetWidth(width);
    });
}

void TKXAboutPage::BuildInfo() {
    const bool mobile = IsMobile();
    TKXCard* card = TKXKit::Card(FBody, 0, 0);
    // On the phone the card keeps its border and round corners between other cards; on the desktop
    // it fills the dialog from edge to edge and drops both.
    if (mobile) {
        card->SetPadding(TKXCorePagesLook::InfoPaddingPhone);
        card->SetGap(TKXCorePagesLook::InfoGapPhone);
    } else {
        card->SetPadding(TKXCorePagesLook::InfoPadding);
        card->SetStrokeColor(0);
        card->SetRadius(0);
    }
    // Kept in a variable because it decides two things that must agree: whether the sync row is
    // added and whether the row before it draws a divider.
    const bool syncActive = SyncHost().Active();
    AddInfoRow(card, Tr("Hersteller"), KPublisherName, false);
    AddInfoRow(card, Tr("Kontakt"), KPublisherMail, false);
    AddInfoRow(card, Tr("Datenordner"), TKXPaths::DataDir(), false);
    AddInfoRow(card, Tr("Datenbank"), Tr("Schema %1 · AES-256 verschlüsselt").arg(KSchemaShown), false);
    // This is the last plain row. It draws a divider only when the sync row follows; otherwise the
    // line would separate it from nothing but the notice.
    AddInfoRow(card, Tr("Spritpreise"), FuelPriceSourceText(), !syncActive);
    if (syncActive)
        AddSyncRow(card);
    // Only the second sentence is translated. The publisher's notice is a constant and gets its
    // full stop here.
    TKXText* notice = TKXKit::Text(card,
                                   KPublisherNotice + QStringLiteral(". ") +
                                       Tr("Fristen und Verbrauchswerte ohne Gewähr – Herstellerangaben und "
                                          "Prüfstellen haben Vorrang."),
                                   TKXCorePagesLook::Disclaimer);
    notice->SetMargins(TKXMargins(0, TKXCorePagesLook::NoticeTop, 0, 0));
}

// Shows one label and value pair in the form that suits the device. The phone puts the caption
// above the value and ignores last, as it draws no dividers; the desktop puts both into one row
// with the value at the right edge.
void TKXAboutPage::AddInfoRow(QWidget* card, const QString& label, const QString& value, bool last) {
    if (IsMobile()) {
        TKXKit::Text(card, label, TKXTheme::Caption)
            ->SetMargins(TKXMargins(0, TKXCorePagesLook::InfoCaptionTopPhone, 0, 0));
        TKXKit::Text(card, value, TKXTheme::BodyStrong)
            ->SetMargins(TKXMargins(0, TKXCorePagesLook::InfoValuePullPhone, 0, 0));
        return;
    }
    TKXControl* row = TKXKit::Row(card, TKXCorePagesLook::InfoRow);
    TKXLabel* caption = AddLabel(row, label, TKXTheme::Hint);
    caption->SetWidth(TKXCorePagesLook::InfoLabelWidth);
    caption->SetAlign(alLeft);
    TKXLabel* shown = AddLabel(row, value, TKXTheme::TableCell);
    shown->SetHAlign(taTrailing);
    // A long value such as the path of the data folder is cut at a character to fit the row,
    // instead of running into the caption.
    shown->SetTrimming(ttCharacter);
    shown->SetAlign(alClient);
    // The divider lies inside the row, docked to its bottom with a height of 1, so it adds nothing
    // to the card's height.
    if (!last) {
        auto* divider = new TKXRectangle(row);
        divider->SetFill(TKXTheme::DividerLine);
        divider->SetStroke(0);
        divider->SetHitTest(false);
        divider->SetHeight(1);
        divider->SetAlign(alBottom);
    }
}

// Unlike the plain info rows, this one can be pressed as a whole and leads to the sync page. It
// has the same form on phone and desktop, apart from the side on which the value stands.
void TKXAboutPage::AddSyncRow(QWidget* card) {
    const bool mobile = IsMobile();
    auto* row = new TKXPressable(card);
    row->SetHeight(TKXCorePagesLook::SyncRow);
    row->SetRadius(TKXCorePagesLook::SyncRowRadius);
    OnClick(row, this, [this](QObject*) { SyncClick(); });
    TKXIcon* chevron =
        CreateIcon(row, QStringLiteral("chevron_right"), TKXTheme::Accent, TKXTheme::ListRowChevron);
    // The chevron takes the right edge and the caption the left one; the value, docked last as
    // alClient, gets what remains between them.
    chevron->SetAlign(alRight);
    TKXLabel* caption = AddLabel(row, Tr("Synchronisation"), TKXTheme::Hint);
    caption->SetWidth(TKXCorePagesLook::InfoLabelWidth);
    caption->SetAlign(alLeft);
    TKXLabel* value = AddLabel(row, SyncSummaryText(SyncHost().Status()), TKXTheme::Link);
    // Follows the info rows above: values start at the left on the phone and end at the right on
    // the desktop.
    value->SetHAlign(mobile ? taLeading : taTrailing);
    value->SetTrimming(ttCharacter);
    value->SetAlign(alClient);
}

void TKXAboutPage::BuildFooter() {
    auto* footer = new TKXRectangle(FBody);
    footer->SetHeight(TKXCorePagesLook::FooterHeight);
    footer->SetPadding(TKXCorePagesLook::FooterPadding);
    footer->SetFill(TKXTheme::WindowBackground);
    footer->SetStroke(TKXTheme::Border);
    // Only the top edge is drawn, as a line between the information and the buttons; the other
    // edges coincide with the dialog's.
    footer->SetSides(sdTop);
    footer->SetRadius(0);
    footer->SetHitTest(false);
    // Makes one footer button from a German key and a member function of this page, and returns it
    // so that the caller can add a margin.
    const auto button = [this, footer](const char* caption, const TKXButtonStyle& style, const QString& icon,
                                       void (TKXAboutPage::*click)(), TKXAlign align) {
        TKXButton* made = TKXKit::Button(
            footer, Tr(caption), style, [this, click](QObject*) { (this->*click)(); }, icon);
        made->SetHeight(TKXCorePagesLook::FooterButton);
        made->SetAlign(align);
        return made;
    };
    // Of the two buttons docked to the right, the one created first takes the outer place.
    // "Lizenzen" therefore lands to the left of "Schließen", and its right margin is the gap
    // between them; swapping the calls would swap the buttons.
    button("Schließen", TKXTheme::PrimaryButton, QString(), &TKXAboutPage::CloseClick, alRight);
    button("Lizenzen", TKXTheme::OutlineButton, QString(), &TKXAboutPage::LicenseClick, alRight)
        ->SetMargins(TKXMargins(0, 0, TKXCorePagesLook::ButtonGap, 0));
    button("Handbuch (PDF)", TKXTheme::OutlineButton, QStringLiteral("file"), &TKXAboutPage::ManualClick,
           alLeft);
}

void TKXAboutPage::ManualClick() {
    OpenManual(FShell);
}

void TKXAboutPage::CloseClick() {
    if (FShell)
        FShell->CloseDialog();
}

// Opens the sync page from the sync row, which is itself part of the page that may be closed by
// this.
void TKXAboutPage::SyncClick() {
    // Copied into a local because the queued function must not reach for the page's members:
    // closing the dialog can free the page while that function is still running.
    IKXShell* shell = FShell;
    if (!shell)
        return;
    const bool mobile = IsMobile();
    // Queued so that the click on the row has finished before its page goes away. What the
    // function needs, the shell and the device form, is captured by value beforehand.
    QueueToMain(this, [shell, mobile] {
        if (mobile) {
            // On the phone the about page is no dialog, so there is nothing to close and the sync
            // page goes on top of it.
            shell->Push(QStringLiteral("sync"), QString());
            return;
        }
        // The dialog has to go first; otherwise the sync page would open behind it.
        shell->CloseDialog();
        shell->Navigate(QStringLiteral("sync"), QString());
    });
}

QString TKXAboutPage::LicenseText() {
    const QString lines[] = {
        Tr("Schrift Barlow: SIL Open Font License · Symbole: eigene Zeichnungen"),
        Tr("QR-Erkennung: ZXing-Barcode-Bibliothek, Apache License 2.0 – © die ZXing-Autoren sowie Nu-book "
           "Inc. "
           "und Axel Waggershauser (zxing-cpp)"),
        Tr("QR-Codes erzeugt Karvex mit einer eigenen Umsetzung nach ISO/IEC 18004 – © Velteric GmbH"),
    };
    // An empty line separates the notices. Each is translated on its own, so a new one needs its
    // own pair in the table below.
    return QStringList(std::begin(lines), std::end(lines)).join(QStringLiteral("\n\n"));
}

void TKXAboutPage::LicenseClick() {
    if (!FShell)
        return;
    // The confirmation dialog serves as a reader here: its confirming button opens the licence
    // text outside the app, and the other one just closes. The handler captures nothing, so it
    // does not depend on this page still being there.
    FShell->ConfirmEx(Tr("Lizenzen"), LicenseText(), Tr("Apache-Lizenz lesen"), Tr("Schließen"),
                      [] { OpenExternal(KApacheLicenseUrl); });
}

// ---- registration ----

void RegisterCorePages() {
    // What is registered is a function that creates the page, so no page exists until one is asked
    // for. The names are the ones used elsewhere for opening: the tag "about" of the more page,
    // for instance, arrives here unchanged.
    RegisterPage(QStringLiteral("welcome"), [](QWidget* parent) { return new TKXWelcomePage(parent); });
    RegisterPage(QStringLiteral("more"), [](QWidget* parent) { return new TKXMorePage(parent); });
    RegisterPage(QStringLiteral("about"), [](QWidget* parent) { return new TKXAboutPage(parent); });
}

void RegisterCorePagesTexts() {
    // The strings are read in pairs, German key first and English text second. Neighbouring
    // literals without a comma form one string, which the long texts rely on; a comma missing
    // between two entries would merge them and shift every pair after it. A key edited in the code
    // above must be edited here too, or its translation is no longer found.
    RegisterTranslations({
        // welcome
        "Willkommen",
        "Welcome",
        "Das Fahrzeug- und Maschinenbuch für alles mit Motor, Rädern und Identnummer – vom Pkw über das "
        "Motorrad "
        "bis zum Traktor und Stapler. Deine Einträge liegen in einer verschlüsselten Datenbank auf diesem "
        "Gerät.",
        "The logbook for everything with an engine, wheels and an ID number – from cars and motorcycles to "
        "tractors and forklifts. Your records are kept in an encrypted database on this device.",
        "Bitte die App neu starten. Bleibt der Fehler, den Datenordner prüfen.",
        "Please restart the app. If the error persists, check the data folder.",
        "Wo ist dein Fuhrpark zugelassen?",
        "Where is your fleet registered?",
        "Danach richten sich Prüffristen (HU, §57a-Pickerl, MFK), Steuern und Kennzeichen. Später in den "
        "Einstellungen änderbar.",
        "This determines inspection intervals (HU, §57a, MFK), taxes and plates. You can change it later in "
        "Settings.",
        "Los geht's",
        "Let's go",
        "Lege dein erstes Fahrzeug an – Pkw, Motorrad, E-Scooter, Lkw, Anhänger, Traktor, Mähdrescher, "
        "Bagger, "
        "Stapler oder Boot. Oder schau dich erst mit Beispieldaten um.",
        "Add your first vehicle – car, motorcycle, e-scooter, truck, trailer, tractor, combine, excavator, "
        "forklift or boat. Or look around with sample data first.",
        "Erstes Fahrzeug anlegen",
        "Add first vehicle",
        "Mit Beispieldaten ausprobieren",
        "Try with sample data",
        "Daten aus anderer App übernehmen",
        "Bring data from another app",
        "Mit Sync-Code verbinden",
        "Connect with sync code",
        "Beispieldaten angelegt: 4 Fahrzeuge, %1 Einträge",
        "Sample data created: 4 vehicles, %1 entries",
        // more
        "Mehr",
        "More",
        "Fuhrpark",
        "Fleet",
        "Kosten und Fristen aller Fahrzeuge",
        "Costs and deadlines of all vehicles",
        "Fahrzeugdaten",
        "Vehicle data",
        "Reifen",
        "Tires",
        "Sätze, Profil, Reifenwechsel",
        "Sets, tread, tire change",
        "Fahrzeug wechseln",
        "Switch vehicle",
        "Alle Fahrzeuge",
        "All vehicles",
        "Hoftank & Agrardiesel",
        "Farm tank & agri diesel",
        "Spritpreise",
        "Fuel prices",
        "Tankstellen in deiner Nähe",
        "Filling stations near you",
        "Werkstätten & Kontakte",
        "Workshops & contacts",
        "Anrufen, Route, Kosten je Werkstatt",
        "Call, directions, costs by workshop",
        "Auswahllisten",
        "Lists",
        "Kataloge erweitern, ausblenden, sortieren",
        "Extend, hide and sort catalogs",
        "Einstellungen",
        "Settings",
        "Synchronisation",
        "Sync",
        "Mit deinem Rechner abgleichen",
        "Sync with your computer",
        "Hinweis",
        "Notice",
        "Aktion nötig",
        "Action needed",
        "Handbuch (PDF)",
        "Manual (PDF)",
        "Anleitung auf %1 öffnen",
        "Open the guide on %1",
        "Über Karvex",
        "About Karvex",
        // about
        "Version %1 (Build %2)",
        "Version %1 (Build %2)",
        "Hersteller",
        "Publisher",
        "Kontakt",
        "Contact",
        "Datenordner",
        "Data folder",
        "Datenbank",
        "Database",
        "Schema %1 · AES-256 verschlüsselt",
        "Schema %1 · AES-256 encrypted",
        "Daten der MTS-K",
        "MTS-K data",
        "Fristen und Verbrauchswerte ohne Gewähr – Herstellerangaben und Prüfstellen haben Vorrang.",
        "Deadlines and consumption figures without guarantee – manufacturer data and inspection bodies take "
        "precedence.",
        "Schließen",
        "Close",
        "Lizenzen",
        "Licenses",
        "Apache-Lizenz lesen",
        "Read Apache License",
        "Schrift Barlow: SIL Open Font License · Symbole: eigene Zeichnungen",
        "Font Barlow: SIL Open Font License · Icons: own drawings",
        "QR-Erkennung: ZXing-Barcode-Bibliothek, Apache License 2.0 – © die ZXing-Autoren sowie Nu-book Inc. "
        "und "
        "Axel Waggershauser (zxing-cpp)",
        "QR reading: ZXing barcode library, Apache License 2.0 – © the ZXing authors, Nu-book Inc. and Axel "
        "Waggershauser (zxing-cpp)",
        "QR-Codes erzeugt Karvex mit einer eigenen Umsetzung nach ISO/IEC 18004 – © Velteric GmbH",
        "Karvex creates QR codes with its own implementation of ISO/IEC 18004 – © Velteric GmbH",
    });
}

} // namespace kx
