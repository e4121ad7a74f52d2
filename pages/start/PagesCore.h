#pragma once
// The pages every start leads through: the welcome page (first steps), the more page (the menu of the
// pages the navigation does not show) and the about page, with the logo they share and what they
// read of the sync state.

#include "sync/SyncView.h"
#include "ui/Hosts.h"
#include "ui/Page.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace kx {

class TKXLogo;
class TKXSegmented;

// ---- shared parts ----

// The logo, size x size with rounded corners of radius, in parent (plain orange when the picture is
// missing). Takes no hits.
TKXLogo* CreateLogoImage(QWidget* parent, double size, double radius);

// The welcome page (route "welcome"): what a start without a current vehicle shows. With the
// parameter "error" only the head and the note that the database could not be opened. It writes the
// country and the language settings itself, at once; every other step goes to its page.
class TKXWelcomePage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXWelcomePage(QWidget* parent);

    void BuildContent() override;
    double ContentMaxWidth() const override { return 720; }
    QString Title() const override;

    void CountryChange(const QString& code);
    void LanguageChange(const QString& code);
    void FirstVehicleClick();
    void SampleDataClick();
    void ImportClick();
    void SyncCodeClick();

private:
    void BuildHead();
    void BuildSetup();
    void BuildStart();

    TKXSegmented* FCountry = nullptr;
};

// The more page (route "more"): every page the navigation does not show, in three list cards. Each
// row carries its target route as its tag; one handler opens it.
class TKXMorePage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXMorePage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;

    // Opens the target of the row's tag: "choose" the vehicle chooser, "manual" the manual,
    // "vehicle" the current vehicle's data sheet, any other the route of that name.
    void RowClick(const QString& tag);
    // Switches German to English and back.
    void LanguageClick();
};

// The about page (route "about"): name, version, publisher, data folder, database, fuel price source,
// sync state and the disclaimer. A page of its own on the phone; on the desktop the main window shows
// it as a dialog, so it drops its paddings and scroll bars and adds a footer with buttons.
class TKXAboutPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXAboutPage(QWidget* parent);

    void BuildContent() override;
    double ContentMaxWidth() const override { return 640; }
    double ContentPadding() const override;
    QString Title() const override;

    void ManualClick();
    void CloseClick();
    void SyncClick();
    // The notices of the open-source parts, with the Apache License to read.
    void LicenseClick();
    // The three notice lines joined by empty lines, in the UI language.
    static QString LicenseText();

private:
    void BuildHead();
    void BuildInfo();
    void BuildFooter();
    void AddInfoRow(QWidget* card, const QString& label, const QString& value, bool last);
    void AddSyncRow(QWidget* card);
};

// The publisher's contact and the licence the about page names (never translated).
inline const QString KPublisherMail = QStringLiteral("support@karvex.de");
inline const QString KApacheLicenseUrl = QStringLiteral("https://www.apache.org/licenses/LICENSE-2.0");

// Registers the routes "welcome", "more" and "about". Main thread, at start.
void RegisterCorePages();
// Registers the text pairs of these pages.
void RegisterCorePagesTexts();

} // namespace kx
