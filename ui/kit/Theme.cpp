/*
 * Registers the embedded font faces once per process and turns the theme's text styles and status
 * levels into fonts and colours. Load records which families are usable, and the family getters
 * and Font read those flags, so until it has run they answer with the fallback family. The font
 * set reaches Qt only through its backend's three functions.
 */
#include "ui/kit/Theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <cmath>

// The font faces are compiled into the static library; its resource registration has to be pulled in
// by name, and that name must be used outside any namespace.
static void InitFontResources() {
    Q_INIT_RESOURCE(KarvexFonts);
}

namespace kx {

namespace {

const QString KRegular = QStringLiteral("FONT_BARLOW_REGULAR");
const QString KBold = QStringLiteral("FONT_BARLOW_BOLD");
const QString KDisplayBold = QStringLiteral("FONT_BARLOW_SC_BOLD");

TKXFontBackend QtFontBackend() {
    TKXFontBackend backend;
    backend.SupportsCustomFonts = [] {
        // The cast gives null without an application object or with a plain QCoreApplication, and
        // Load then registers nothing.
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    };
    backend.Register = [](const QString& resource) {
        // The static initialiser runs once, before the first face is added, so the resource path
        // below can be resolved.
        static const bool resourcesReady = (InitFontResources(), true);
        Q_UNUSED(resourcesReady);
        return QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + resource) >= 0;
    };
    backend.Knows = [](const QString& family) { return QFontDatabase::families().contains(family); };
    return backend;
}

TKXFontSet& ProcessFonts() {
    static TKXFontSet fonts(QtFontBackend());
    return fonts;
}

} // namespace

const QString TKXTheme::FallbackFamily = QStringLiteral("DejaVu Sans");
const QString TKXTheme::BarlowFamily = QStringLiteral("Barlow");
const QString TKXTheme::BarlowDisplayFamily = QStringLiteral("Barlow Semi Condensed");

// ---- TKXFontSet ----

TKXFontSet::TKXFontSet(TKXFontBackend backend) : FBackend(std::move(backend)) {}

void TKXFontSet::Load() {
    if (FLoaded)
        return;
    // Set before the backend is asked, so the first call is final: if made before the
    // QGuiApplication exists, the fallback stays.
    FLoaded = true;
    if (!FBackend.SupportsCustomFonts || !FBackend.SupportsCustomFonts())
        return;
    FBackend.Register(KBold); // the bold cut only completes the text family
    const bool regular = FBackend.Register(KRegular);
    const bool display = FBackend.Register(KDisplayBold);
    // An accepted file is not enough: the family must also be listed under the exact name that
    // Font will request.
    FText = regular && FBackend.Knows(TKXTheme::BarlowFamily);
    FDisplay = display && FBackend.Knows(TKXTheme::BarlowDisplayFamily);
}

QString TKXFontSet::TextFamily() const {
    return FText ? TKXTheme::BarlowFamily : TKXTheme::FallbackFamily;
}

QString TKXFontSet::DisplayFamily() const {
    return FDisplay ? TKXTheme::BarlowDisplayFamily : TextFamily();
}

// ---- TKXTheme ----

void TKXTheme::LoadFonts() {
    ProcessFonts().Load();
}

QString TKXTheme::TextFamily() {
    return ProcessFonts().TextFamily();
}

QString TKXTheme::DisplayFamily() {
    return ProcessFonts().DisplayFamily();
}

QFont TKXTheme::Font(const TKXTextStyle& style) {
    QFont font(style.Display ? DisplayFamily() : TextFamily());
    // Rounds to whole pixels, 12.5 to 13; 0.3 rounds to 0 and is raised to 1, as Qt rejects sizes
    // below 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.Size))));
    font.setWeight(style.Bold ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    return font;
}

void TKXTheme::StatusColors(TKXStatus status, QRgb& back, QRgb& text) {
    switch (status) {
    case stGood:
        back = GoodBack;
        text = GoodText;
        break;
    case stSoon:
        back = SoonBack;
        text = SoonText;
        break;
    // Takes stDue and any value outside the enum, so both outputs are always set.
    default:
        back = DueBack;
        text = DueText;
        break;
    }
}

} // namespace kx
