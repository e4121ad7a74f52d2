#include "ui/Splash.h"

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

// The splash's own looks: the brand panel with its ring, the title block and the progress block.
struct TSplashLook {
    static constexpr double Width = 640;
    static constexpr double Height = 400;
    static constexpr double Radius = 14;
    static constexpr QRgb Raised = 0xFF163670; // the ring and the track on the brand colour
    static constexpr double RingThickness = 40;
    static constexpr QRectF Ring{410, -90, 320, 320};
    static constexpr QRectF Logo{48, 100, 132, 132};
    static constexpr double LogoRadius = 30;
    static constexpr QRectF TextBlock{208, 112, 400, 120};
    static constexpr QRectF Name{0, 0, 400, 52};
    static constexpr QRectF Tagline{0, 56, 400, 28};
    static constexpr QRectF Line{0, 90, 400, 22};
    static constexpr QRectF ProgressBlock{48, 328, 544, 44};
    static constexpr QRectF Track{0, 0, 544, 6};
    static constexpr double BarStart = 40;
    static constexpr double BarRadius = 3;
    static constexpr QRectF Status{0, 18, 300, 22};
    static constexpr QRectF Version{240, 18, 304, 22};
    static constexpr TKXTextStyle NameStyle{46, TKXTheme::OnDark, true, true};
    static constexpr TKXTextStyle TaglineStyle{20, TKXTheme::Action, true, false};
    static constexpr TKXTextStyle LineStyle{14, TKXTheme::OnDarkMuted, false, false};
    static constexpr TKXTextStyle SmallStyle{13, TKXTheme::OnDarkMuted, false, false};
    static constexpr double MinBar = 20;
    static constexpr int MinShownMs = 900;
};

// The one splash of the process and what its operations change.
struct TSplash {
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
    auto* window = new TKXControl(nullptr);
    window->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->SetSize(L::Width, L::Height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->SetPosition(area.x() + (area.width() - L::Width) / 2,
                            area.y() + (area.height() - L::Height) / 2);
    }

    TKXRectangle* background = AddBox(window, QRectF(0, 0, L::Width, L::Height), TKXTheme::Brand, L::Radius);
    background->SetAlign(alClient);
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
    return std::max(TSplashLook::MinBar, trackWidth * std::clamp(fraction, 0.0, 1.0));
}

int SplashRemainingMs(qint64 elapsedMs) {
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
