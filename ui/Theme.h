#pragma once
// The one light theme: palette, shared metrics, the embedded Barlow faces with their fallback, label
// styling and the two stock shapes (card and button).

#include "ui/Control.h"

#include <QFont>
#include <QRgb>
#include <QString>
#include <functional>

namespace kx {

// The three levels of a status badge.
enum TKXStatus { stGood, stSoon, stDue };

// What loading the embedded faces needs of the platform; replaceable so that missing faces can be
// tried out without touching the real font database.
struct TKXFontBackend {
    std::function<bool()> SupportsCustomFonts;
    std::function<bool(const QString& resource)> Register; // true when the face was accepted
    std::function<bool(const QString& family)> Knows;      // the family is listed now
};

// The state of the embedded faces: loaded once, then which of the two families is available.
// Value type; the theme keeps the process-wide instance. Main thread only.
class TKXFontSet {
public:
    explicit TKXFontSet(TKXFontBackend backend);

    // Registers the three faces the first time; later calls do nothing. Never fails: a face that
    // cannot be registered leaves its family unavailable.
    void Load();
    bool Loaded() const { return FLoaded; }
    bool TextFaceAvailable() const { return FText; }
    bool DisplayFaceAvailable() const { return FDisplay; }
    // "Barlow" when its regular face is in, else the fallback family.
    QString TextFamily() const;
    // "Barlow Semi Condensed" when its bold face is in, else whatever TextFamily gives.
    QString DisplayFamily() const;

private:
    TKXFontBackend FBackend;
    bool FLoaded = false;
    bool FText = false;
    bool FDisplay = false;
};

// Palette, metrics and theme routines; never instantiated. Sizes are logical pixels; font sizes are
// pixel sizes, so text measures the same whatever the screen's resolution. Main thread only.
class TKXTheme {
public:
    TKXTheme() = delete;

    // ---- palette (#AARRGGBB) ----
    static constexpr QRgb Navy = 0xFF0E2A5C;
    static constexpr QRgb Ink = 0xFF142039;
    static constexpr QRgb Slate = 0xFF56627A;
    static constexpr QRgb Blue = 0xFF1D4489;
    static constexpr QRgb Orange = 0xFFF7941D;
    static constexpr QRgb IceBlue = 0xFFE8EEF8;
    static constexpr QRgb CardBorder = 0xFFDCE2EC;
    static constexpr QRgb InputBorder = 0xFFC7D0DF;
    static constexpr QRgb HoverFill = 0xFFF0F3F8;
    static constexpr QRgb PressedFill = 0xFFE6EBF3;
    static constexpr QRgb SelectedFill = 0xFFFFF2DF;
    static constexpr QRgb DividerLine = 0xFFEEF1F6;
    static constexpr QRgb ErrorBorder = 0xFFC4362C;
    static constexpr QRgb ErrorText = 0xFFA42A22;
    static constexpr QRgb MistBlue = 0xFFB9C6DE;
    static constexpr QRgb Amber = 0xFFFFB238;
    static constexpr QRgb Scrim = 0x730A1E44;
    static constexpr QRgb WindowBackground = 0xFFF4F6FA; // behind the pages of the main window
    static constexpr QRgb White = 0xFFFFFFFF;
    static constexpr QRgb Black = 0xFF000000; // plain labels, rectangle borders and icons until styled

    // Status levels: background, text (badges) and strong foreground (due colours).
    static constexpr QRgb GoodBack = 0xFFE3F3EB;
    static constexpr QRgb GoodText = 0xFF16683F;
    static constexpr QRgb GoodStrong = 0xFF1E8A5A;
    static constexpr QRgb SoonBack = 0xFFFFF2DF;
    static constexpr QRgb SoonText = 0xFF8A4500;
    static constexpr QRgb SoonStrong = 0xFFA85400;
    static constexpr QRgb DueBack = 0xFFFBE7E5;
    static constexpr QRgb DueText = 0xFFA42A22;
    static constexpr QRgb DueStrong = 0xFFC4362C;
    static constexpr QRgb NoneBack = 0xFFE8EEF8;
    static constexpr QRgb NoneFore = 0xFF1D4489;

    // ---- type scale (pixel sizes) ----
    static constexpr double FontSmallBadge = 11;
    static constexpr double FontBadge = 12;   // also error texts and bar labels
    static constexpr double FontCaption = 13; // also subtitles and hints
    static constexpr double FontChip = 14;    // also section links and key-figure units
    static constexpr double FontBody = 15;    // also list row titles and button captions
    static constexpr double FontInput = 16;   // also choice texts
    static constexpr double FontEmptyTitle = 19;
    static constexpr double FontSection = 20;  // display face
    static constexpr double FontKpiValue = 26; // display face

    // ---- shared metrics ----
    static constexpr double CardRadius = 16;
    static constexpr double CardPadding = 16;
    static constexpr double CardGap = 10;
    static constexpr double CardStroke = 1;
    static constexpr double ButtonHeight = 44;
    static constexpr double ButtonRadius = 12;
    static constexpr double ButtonOutline = 1.5;
    static constexpr double IconButtonRadius = 12;
    static constexpr double IconButtonGlyph = 0.55; // glyph side as a share of the button side
    static constexpr double FieldCaptionHeight = 22;
    static constexpr double FieldBoxHeight = 46;
    static constexpr double FieldBoxRadius = 10;
    static constexpr double FieldBorder = 1.2;
    static constexpr double FieldErrorMinHeight = 20;
    static constexpr double ListRowHeight = 64;
    static constexpr double ListRowHeightSingle = 56; // without subtitle
    static constexpr double ListRowPadX = 14;
    static constexpr double ListRowPadY = 10;
    static constexpr double ListRowIconBox = 40;
    static constexpr double ListRowIconRadius = 12;
    static constexpr double KpiHeight = 92;
    static constexpr double KpiHeightSingle = 72; // without sub text
    static constexpr double KpiRadius = 16;
    static constexpr double ChipHeight = 36;
    static constexpr double ChipRadius = 18;
    static constexpr double ChipSpacing = 8;
    static constexpr double BadgeHeight = 26;
    static constexpr double BadgeRadius = 8;
    static constexpr double BadgeSmallHeight = 20;
    static constexpr double BadgeSmallRadius = 6;
    static constexpr double SectionHeight = 32;
    static constexpr double StackGap = 12;
    static constexpr double GridGap = 12;
    static constexpr double GridMinColWidth = 200;
    static constexpr int GridMaxCols = 4;
    static constexpr double IconBox = 24; // drawing box of the vector icons
    static constexpr double IconStroke = 2;
    static constexpr double IconSize = 22; // side of a new icon control

    // ---- slim scroll bar ----
    static constexpr double ScrollThumbWidth = 5;
    static constexpr double ScrollThumbHotWidth = 8; // under the pointer or while dragging
    static constexpr double ScrollThumbMinLength = 32;
    static constexpr double ScrollInset = 4; // free room above and below the track
    static constexpr double ScrollTrackOpacity = 0.7;
    static constexpr double ScrollThumbOpacity = 0.26;
    static constexpr double ScrollThumbHotOpacity = 0.45;
    static constexpr double ScrollThumbDragOpacity = 0.62;

    // The family used when the embedded faces are missing (shipped by Debian's fonts-dejavu-core).
    static const QString FallbackFamily;
    static const QString BarlowFamily;
    static const QString BarlowDisplayFamily;

    // Registers the embedded faces; safe to call more than once (later calls do nothing).
    static void LoadFonts();
    static QString TextFamily();
    static QString DisplayFamily();
    // The font of a family (empty: the text face) at a pixel size, bold or regular.
    static QFont Font(const QString& family, double pixelSize, bool bold);
    static QFont TextFont(double pixelSize, bool bold, bool display = false);

    // Gives a label the theme font: family (display or text face), pixel size, weight and colour.
    // Alignment and wrapping stay as they are.
    static void StyleLabel(TKXLabel* label, double size, QRgb color, bool bold, bool display);
    // A plain card: white, 1-wide border in CardBorder, radius 16.
    static TKXRectangle* CreateCard(QObject* owner, QWidget* parent);
    // A stock button 44 high with radius 12 and a centred bold caption of 15: kind 0 orange (primary),
    // 1 navy, any other value white with an outline. The width is left to the caller; the caption
    // label is kept as the button's TagObject.
    static TKXRectangle* CreateButton(QObject* owner, QWidget* parent, const QString& text, int kind,
                                      TKXNotifyEvent onClick);
    // Changes the caption of a button made by CreateButton; anything else is left alone.
    static void SetButtonText(TKXRectangle* button, const QString& text);
    static void StatusColors(TKXStatus status, QRgb& back, QRgb& text);

    // The process-wide font state (for diagnostics and tests).
    static const TKXFontSet& Fonts();
};

} // namespace kx
