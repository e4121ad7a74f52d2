/*
 * One process-wide TSplash record carries the start-up window from ShowSplash through the
 * SplashProgress calls to CloseSplash. Its Window pointer decides whether a splash exists, and the
 * other operations test it before they touch the bar, track or label. Because the starting program
 * may not be running an event loop yet, showing and updating pump the pending events themselves.
 * The two small calculations for bar width and remaining time depend only on their arguments and
 * the look constants.
 */
#include "ui/Splash.h"
#include "ui/SplashLook.h"

#include "core/Lang.h"
#include "ui/Texts.h"
#include "ui/kit/Logo.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <algorithm>

namespace kx {

namespace {

using TSplashLook = TKXSplashLook;

// The one splash of the process and what its operations change.
struct TSplash {
    // The raw pointers below belong to this window's widget tree and are valid only while Window
    // is set. Being a QPointer, it turns null by itself if the window is destroyed elsewhere.
    QPointer<TKXControl> Window;
    TKXRectangle* Bar = nullptr;
    TKXRectangle* Track = nullptr;
    TKXLabel* Status = nullptr;
    QElapsedTimer Shown;
};

TSplash& Splash() {
    static TSplash splash;
    return splash;
}

TKXLabel* AddLabel(QWidget* parent, const QRectF& bounds, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetStyle(style);
    label->SetText(text);
    label->SetBounds(bounds);
    return label;
}

TKXControl* AddBlock(QWidget* parent, const QRectF& bounds) {
    auto* block = new TKXControl(parent);
    block->SetBounds(bounds);
    return block;
}

TKXRectangle* AddBox(QWidget* parent, const QRectF& bounds, QRgb fill, double radius) {
    auto* box = new TKXRectangle(parent);
    box->SetFill(fill);
    box->SetStroke(0);
    box->SetRadius(radius);
    box->SetHitTest(false);
    box->SetBounds(bounds);
    return box;
}

void BuildSplash(TSplash& splash) {
    using L = TSplashLook;
    // The window has no parent, so nothing else frees it; CloseSplash deletes it together with its
    // children.
    auto* window = new TKXControl(nullptr);
    window->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->SetSize(L::Width, L::Height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The available area may start away from 0, so its origin is added. In an area 1920 wide
        // starting at x = 0, the 640 wide window lands at (1920 - 640) / 2 = 640.
        window->SetPosition(area.x() + (area.width() - L::Width) / 2,
                            area.y() + (area.height() - L::Height) / 2);
    }

    TKXRectangle* background = AddBox(window, QRectF(0, 0, L::Width, L::Height), TKXTheme::Brand, L::Radius);
    background->SetAlign(alClient);
    // Half the width as radius makes this square a circle, and fill 0 is fully transparent,
    // leaving only the stroke. Its bounds pass the panel's edges (410 + 320 = 730 against a width
    // of 640, and top -90), so only a part shows.
    auto* ring = new TKXRectangle(background);
    ring->SetFill(0);
    ring->SetStroke(L::Raised);
    ring->SetStrokeThickness(L::RingThickness);
    ring->SetRadius(L::Ring.width() / 2);
    ring->SetHitTest(false);
    ring->SetBounds(L::Ring);
    TKXLogo* logo = CreateLogo(background, L::Logo.width(), L::LogoRadius);
    logo->SetPosition(L::Logo.x(), L::Logo.y());

    TKXControl* text = AddBlock(background, L::TextBlock);
    AddLabel(text, L::Name, QStringLiteral("Karvex"), L::NameStyle);
    // The kit's labels draw "&" as it is written (no mnemonics), so the tagline needs no escaping.
    AddLabel(text, L::Tagline, Tr("Kosten, Wartung & Tanken"), L::TaglineStyle);
    AddLabel(text, L::Line, Tr("Für alles mit Motor, Rädern und Identnummer."), L::LineStyle);

    TKXControl* progress = AddBlock(background, L::ProgressBlock);
    splash.Track = AddBox(progress, L::Track, L::Raised, L::BarRadius);
    // The bar is a child of the track, so its coordinates start at the track's left edge and it
    // begins 40 units wide, before the first progress call.
    splash.Bar =
        AddBox(splash.Track, QRectF(0, 0, L::BarStart, L::Track.height()), TKXTheme::Action, L::BarRadius);
    splash.Status = AddLabel(progress, L::Status, QString(), L::SmallStyle);
    TKXLabel* version =
        AddLabel(progress, L::Version,
                 QStringLiteral("Version ") + KProgramVersion + QStringLiteral(" · ") + KPublisherNotice,
                 L::SmallStyle);
    version->SetHAlign(taTrailing);
    splash.Window = window;
}

} // namespace

void RegisterSplashTexts() {
    RegisterTranslations({
        "Für alles mit Motor, Rädern und Identnummer.",
        "For everything with an engine, wheels and an ID number.",
    });
}

double SplashBarWidth(double trackWidth, double fraction) {
    // On the 544 wide track, 0.5 gives 272, 1.5 is clamped and gives 544, and 0.01 gives 5.44,
    // which is raised to 20.
    return std::max(TSplashLook::MinBar, trackWidth * std::clamp(fraction, 0.0, 1.0));
}

int SplashRemainingMs(qint64 elapsedMs) {
    // After 300 ms on screen 600 remain, and after 1200 ms none. The upper cap matters only for a
    // negative elapsed time, which would otherwise wait longer than the minimum.
    const qint64 wait = TSplashLook::MinShownMs - elapsedMs;
    return wait > 0 ? int(std::min<qint64>(wait, TSplashLook::MinShownMs)) : 0;
}

void ShowSplash() {
    TKXTheme::LoadFonts();
    TSplash& splash = Splash();
    if (splash.Window)
        return;
    BuildSplash(splash);
    splash.Window->show();
    // Started after show, so the time spent building the window doesn't count towards the minimum.
    splash.Shown.start();
    QCoreApplication::processEvents();
}

void SplashProgress(const QString& text, double fraction) {
    TSplash& splash = Splash();
    if (!splash.Window)
        return;
    splash.Status->SetText(text);
    splash.Bar->SetWidth(SplashBarWidth(splash.Track->Width(), fraction));
    QCoreApplication::processEvents();
}

void CloseSplash() {
    TSplash& splash = Splash();
    if (!splash.Window)
        return;
    // The program may start faster than the eye can read the splash; it stays for a moment then.
    if (const int wait = SplashRemainingMs(splash.Shown.elapsed()); wait > 0)
        QThread::msleep(wait);
    splash.Window->hide();
    // Deleting the window clears the QPointer, but Bar, Track and Status would still point at
    // freed widgets. Resetting the whole record drops them and the timer.
    delete splash.Window.data();
    splash = TSplash();
}

QWidget* SplashWindow() {
    return Splash().Window;
}

TKXLabel* SplashStatusLabel() {
    return Splash().Window ? Splash().Status : nullptr;
}

TKXRectangle* SplashBar() {
    return Splash().Window ? Splash().Bar : nullptr;
}

} // namespace kx
