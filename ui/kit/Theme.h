#pragma once
// The one light theme as data: the palette by role, named text and button styles, the metrics of
// the kit, the pages, the overlays and the toast, and the embedded Barlow faces with their fallback.

#include "ui/kit/Margins.h"

#include <QFont>
#include <QRgb>
#include <QString>
#include <functional>

namespace kx {

// The three levels of a status badge.
enum TKXStatus { stGood, stSoon, stDue };

// A named look of text: pixel size, colour, weight and face. Value type.
struct TKXTextStyle {
    double Size = 15;
    QRgb Color = 0xFF142039;
    bool Bold = false;
    bool Display = false; // the display face (semi-condensed bold) instead of the text face

    // The same look in another colour (text on a dark tile, a status colour).
    constexpr TKXTextStyle WithColor(QRgb color) const {
        TKXTextStyle style = *this;
        style.Color = color;
        return style;
    }
    bool operator==(const TKXTextStyle&) const = default;
};

// A named look of a stock button: its body and its caption, whose colour its icon takes too.
struct TKXButtonStyle {
    QRgb Fill = 0;
    QRgb Stroke = 0; // alpha 0: no outline
    double StrokeThickness = 0;
    TKXTextStyle Caption;
    bool operator==(const TKXButtonStyle&) const = default;
};

// The size of a stock button: its height and corners, and the room its caption and a leading icon
// take; the width is the caption's width plus CaptionExtra, plus IconExtra with an icon.
struct TKXButtonMetrics {
    double Height = 44;
    double Radius = 12;
    double CaptionExtra = 36;
    double IconPad = 14; // from the left edge to the icon
    double IconSize = 20;
    double IconExtra = 26;
};

// The content column of a page and the room around it.
struct TKXPageMetrics {
    double MaxColumnWidth = 1180;
    double PaddingMobile = 16;
    double PaddingDesktop = 28;
    double BodyGap = 16;
    double ScrollBarWidth = 12;
    TKXMargins BodyPaddingMobile{0, 16, 0, 96}; // room for the floating button and the tab bar
    TKXMargins BodyPaddingDesktop{0, 20, 0, 40};
};

// Dialogs, bottom sheets and the questions in them.
struct TKXOverlayMetrics {
    double PanelRadius = 16;
    double SheetTopGap = 48;   // phone: free room above a bottom sheet
    double DialogSideGap = 40; // desktop: least free room beside a dialog, both sides together
    double DialogTopGap = 60;  // desktop: least free room above and below a dialog together
    double DialogWidth = 600;  // a dialog page
    double DialogHeight = 580;
    double DialogMinColumn = 100; // a dialog page shorter than this keeps the dialog's height
    double ConfirmWidth = 440;
    double ConfirmHeight = 220;
    double SheetExtra = 24; // phone: room below the buttons of a question
    TKXMargins ConfirmPadding{24, 24, 24, 20};
    double ConfirmGap = 20;
    double ConfirmTextGap = 8; // between title, text and buttons when there is a text
    double ConfirmSpacer = 4;
    double ConfirmMinButton = 110;
    double ConfirmButtonGap = 10;
};

// The toast at the bottom of the window.
struct TKXToastMetrics {
    int DurationMs = 2600;
    double Radius = 12;
    TKXMargins TextMargins{16, 6, 16, 6};
    double SideGap = 32;   // least free room beside it, both sides together
    double TextExtra = 48; // its width beyond the text's
    double WrapInset = 32;
    double MinWrap = 80;
    double MinText = 22;
    double PaddingY = 24;
    double AboveTabBar = 16;
    double AboveBottom = 24;
};

// The empty-state card.
struct TKXEmptyMetrics {
    double Padding = 24;
    double Gap = 10;
    double Circle = 64;
    double Glyph = 30;
};

// The searchable picker and the menus built on it, in the overlay.
struct TKXPickerMetrics {
    double Width = 520;
    double MaxHeight = 640;
    double RowHeight = 46;
    double FrameHeight = 88; // head and list margins around the rows of a short list
    int SearchFrom = 13;     // a list this long gets the search box and the full height
    int MaxRows = 400;
    int HeadingsAbove = 30; // in a longer list the unfiltered top-level items are headings
    double HeadHeight = 60;
    TKXMargins HeadPadding{20, 10, 10, 6};
    double CloseButton = 40;
    double SearchHeight = 44;
    TKXMargins SearchMargins{16, 0, 16, 8};
    double SearchRadius = 10;
    TKXMargins SearchPadding{10, 0, 10, 0};
    double SearchGlyph = 18;
    double SearchGap = 6;
    TKXMargins ListMargins{8, 0, 8, 8};
    double ScrollBarWidth = 10;
    double ScrollBarBottom = 8;
    TKXMargins ListPadding{4, 0, 4, 8};
    double RowRadius = 10;
    double RowPadX = 12;
    double RowPadY = 6;
    double IndentStep = 18; // per level of an unfiltered list
    double RowGlyph = 20;
    double RowGlyphGap = 12;
    double EmptyIndent = 12;
    double SelectedTop = 120; // the selected row is scrolled this far below the top
};

// The new-entry menu: a grid of tiles in the overlay.
struct TKXNewEntryMetrics {
    double Width = 560;
    double Height = 420;
    TKXMargins Padding{20, 16, 20, 20};
    double Gap = 12;
    double HeadHeight = 48;
    double CloseButton = 40;
    int MaxCols = 3;
    double MinColWidth = 110;
    double GridGap = 10;
    double TileHeight = 84;
    double TileRadius = 14;
    double GlyphBoxHeight = 40;
    double GlyphTop = 10;
    double Glyph = 26;
    double CaptionHeight = 24;
    double PanelExtra = 8; // below the grid
};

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

// Palette, named styles, metrics and the font routines; never instantiated. Sizes are logical pixels;
// font sizes are pixel sizes, so text measures the same whatever the screen's resolution. Widgets and
// pages take every colour, text look and size from here. Main thread only.
class TKXTheme {
public:
    TKXTheme() = delete;

    // ---- palette (#AARRGGBB), by role ----
    static constexpr QRgb Brand = 0xFF0E2A5C; // titles, dark buttons, captions of light buttons, scroll thumb
    static constexpr QRgb Text = 0xFF142039;  // body text, values, input text
    static constexpr QRgb TextMuted = 0xFF56627A;  // captions, subtitles, hints, secondary text
    static constexpr QRgb Accent = 0xFF1D4489;     // glyphs, links, focus ring, neutral badge text
    static constexpr QRgb Action = 0xFFF7941D;     // the primary button, a selected chip, a switch that is on
    static constexpr QRgb AccentPale = 0xFFE8EEF8; // empty-state circle, neutral badge, scroll track
    static constexpr QRgb Border = 0xFFDCE2EC;     // cards, key-figure tiles, chart baseline
    static constexpr QRgb InputBorder = 0xFFC7D0DF;
    static constexpr QRgb HoverFill = 0xFFF0F3F8;
    static constexpr QRgb PressedFill = 0xFFE6EBF3;
    static constexpr QRgb SelectedFill = 0xFFFFF2DF;
    static constexpr QRgb DividerLine = 0xFFEEF1F6;
    static constexpr QRgb ErrorBorder = 0xFFC4362C;
    static constexpr QRgb ErrorText = 0xFFA42A22;
    static constexpr QRgb OnDarkMuted = 0xFFB9C6DE;     // captions and units on a dark tile
    static constexpr QRgb OnDarkHighlight = 0xFFFFB238; // sub texts on a dark tile
    static constexpr QRgb OnDark = 0xFFFFFFFF;          // text and glyphs on a dark fill
    static constexpr QRgb Surface = 0xFFFFFFFF;         // cards, tiles, fields, dialogs
    static constexpr QRgb Scrim = 0x730A1E44;
    static constexpr QRgb WindowBackground = 0xFFF4F6FA; // behind the pages of the main window
    static constexpr QRgb BrandRaised = 0xFF163670;      // buttons and hover on the dark header and app bar
    static constexpr QRgb BrandLine = 0xFF3B5C9A;        // outlines on the dark header
    static constexpr QRgb Unstyled = 0xFF000000; // plain labels, rectangle borders and icons until styled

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

    // ---- text styles ----
    static constexpr TKXTextStyle Body{15, Text, false, false};
    static constexpr TKXTextStyle BodyStrong{15, Text, true, false}; // list row titles
    static constexpr TKXTextStyle BodyMuted{15, TextMuted, false, false};
    static constexpr TKXTextStyle Caption{13, TextMuted, false, false}; // also subtitles and hints
    static constexpr TKXTextStyle Badge{12, Text, true, false};         // coloured by its status
    static constexpr TKXTextStyle SectionTitle{20, Brand, true, true};
    static constexpr TKXTextStyle EmptyTitle{19, Brand, true, true};
    static constexpr TKXTextStyle QuestionTitle{17, Text, true, false};
    static constexpr TKXTextStyle Display{26, Text, true, true}; // key-figure values
    static constexpr TKXTextStyle ToastText{15, OnDark, true, false};
    static constexpr TKXTextStyle Plain{15, Unstyled, false, false}; // a label until it is styled
    static constexpr TKXTextStyle BadgeSmall{11, Text, true, false};
    static constexpr TKXTextStyle Link{14, Accent, true, false}; // section links
    static constexpr TKXTextStyle FieldCaption{13, TextMuted, true, false};
    static constexpr TKXTextStyle FieldInput{16, Text, false, false}; // edits and the chosen text
    static constexpr TKXTextStyle MemoInput{15, Text, false, false};
    static constexpr TKXTextStyle FieldError{12, ErrorText, true, false};
    static constexpr TKXTextStyle FieldSuffix{15, TextMuted, true, false};
    static constexpr TKXTextStyle Chip{14, Brand, true, false};
    static constexpr TKXTextStyle KpiUnit{14, Text, true, true}; // coloured like its tile
    static constexpr TKXTextStyle ChartLabel{12, TextMuted, false, false};
    static constexpr TKXTextStyle ChartLabelStrong{12, Brand, true, false}; // the highlighted column
    static constexpr TKXTextStyle DialogTitle{20, Brand, true, true};       // picker and sheet titles
    static constexpr TKXTextStyle MenuTitle{21, Brand, true, true};         // the new-entry menu
    static constexpr TKXTextStyle PickerHeading{15, Brand, true, false};    // a group in a long list
    static constexpr TKXTextStyle TileCaption{14, Brand, true, false};
    // Roles the pages share: use these before a look of a page's own.
    static constexpr TKXTextStyle CardTitle{18, Brand, true, true};  // the heading of a content card
    static constexpr TKXTextStyle Hint{14, TextMuted, false, false}; // a note, or the caption of a row
    static constexpr TKXTextStyle HintStrong{14, TextMuted, true, false};
    static constexpr TKXTextStyle TableCell{14, Text, false, false}; // also the value of an info row
    static constexpr TKXTextStyle TableHead{12, TextMuted, true, false};
    static constexpr TKXTextStyle RowValue{14, Text, true, false};              // a row's value column
    static constexpr TKXTextStyle OnDarkCaption{13, OnDarkMuted, false, false}; // small text on brand

    // ---- button styles ----
    static constexpr TKXButtonStyle PrimaryButton{Action, 0, 0, {15, Brand, true, false}};
    static constexpr TKXButtonStyle DarkButton{Brand, 0, 0, {15, OnDark, true, false}};
    static constexpr TKXButtonStyle OutlineButton{Surface, InputBorder, 1.5, {15, Brand, true, false}};

    // ---- metrics ----
    static constexpr TKXButtonMetrics KitButton{};
    static constexpr TKXButtonMetrics HeaderAction{40, 12, 34, 12, 18, 22};
    static constexpr TKXPageMetrics Page{};
    static constexpr TKXOverlayMetrics Overlay{};
    static constexpr TKXToastMetrics Toast{};
    static constexpr TKXEmptyMetrics Empty{};
    static constexpr TKXPickerMetrics Picker{};
    static constexpr TKXNewEntryMetrics NewEntry{};

    static constexpr double CardRadius = 16;
    static constexpr double CardPadding = 16;
    static constexpr double CardGap = 10;
    static constexpr double CardStroke = 1;
    static constexpr double CardPaddingLarge = 18; // a card of a form or settings page
    static constexpr double CardPaddingWide = 20;  // a card with a heading and a table or chart
    static constexpr double CardGapSmall = 8;      // rows that belong together, as a heading and its note
    static constexpr double CardGapTight = 6;      // short notes stacked in one card
    static constexpr double KpiGridGap = 16;       // between key-figure tiles on a wide window
    static constexpr double KpiGridMinPhone = 140; // least tile width on a phone, two columns at most
    static constexpr double KpiGridGapPhone = 10;
    static constexpr TKXMargins SubLineMargins{0, -6, 0, 0}; // a sub line drawn up to the line above
    static constexpr double CaptionLineHeight = 18;          // a caption over a field of its own
    static constexpr double ButtonHeight = KitButton.Height;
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

    // ---- pressables, list rows and badges ----
    static constexpr double PressableRadiusInCard = 1; // a row's corners stay this far inside its card's
    static constexpr TKXMargins ListCardPadding{1, 2, 1,
                                                2}; // keeps the rows' rounded fills inside the border
    static constexpr double ListRowTitleHeight = 22;
    static constexpr double ListRowSubHeight = 20;
    static constexpr double ListRowTitleTopSingle = 7; // centres a title without subtitle
    static constexpr TKXMargins ListRowIconMargins{0, 2, 12, 2};
    static constexpr double ListRowGlyph = 20;
    static constexpr double ListRowChevron = 18;
    static constexpr double ListRowChevronGap = 6;
    static constexpr double ListValueMinWidth = 70;
    static constexpr double ListValueExtra = 12;
    static constexpr double ListValueInitialWidth = 110;
    static constexpr double BadgeExtra = 26; // room beside the text of a badge in a row
    static constexpr double BadgeSmallExtra = 14;
    static constexpr double BadgeBuilderExtra = 18; // a free-standing badge
    static constexpr double BadgeGap = 6;           // between the title and the badge slot
    static constexpr double BadgeLineHeight = 32;   // the line a badge moves to under the title
    static constexpr double BadgeLinePad = 6;
    static constexpr double SectionLinkExtra = 16;
    static constexpr double SectionLinkRadius = 8;

    // ---- key figures and charts ----
    static constexpr double KpiPadX = 16;
    static constexpr double KpiValueMinSize = 12; // a long value shrinks down to this, then is cut
    static constexpr double KpiSubLine = 17;      // each further line of a wrapped sub text
    static constexpr int KpiMostSubLines = 3;     // a longer sub text is cut on the last of them
    // A label fitted to show its text whole shrinks to this share of its size before it wraps.
    static constexpr double FitSmallestShare = 0.8;
    static constexpr double ChartHeight = 240;
    static constexpr double ChartLabelRoom = 22; // above the bars for the value, below for the labels
    static constexpr double ChartMaxBar = 44;
    static constexpr double ChartBarShare = 0.62; // bar width as a share of the column
    static constexpr double ChartBarRadius = 5;

    // ---- chips ----
    static constexpr double ChipStripHeight = 40;
    static constexpr double ChipPadX = 14;
    static constexpr double ChipExtra = 30;
    static constexpr double ChipIconExtra = 24;
    static constexpr double ChipGlyph = 18;
    static constexpr double PanSlop = 8; // a pan moves this far before it picks a direction

    // ---- fields ----
    static constexpr double FieldFocusBorder = 2;
    static constexpr double FieldMarkRadius = 10; // the frame of a field a link led to
    static constexpr TKXMargins FieldBoxPadding{10, 1, 10, 1};
    static constexpr double FieldSuffixExtra = 12;
    static constexpr double MemoBoxHeight = 96;
    static constexpr TKXMargins MemoBoxPadding{6, 4, 4, 4};
    static constexpr double ChoiceChevron = 18;
    static constexpr double ToggleWidth = 50;
    static constexpr double ToggleHeight = 30;
    static constexpr double SwitchRowHeight = 44; // a switch field without hint
    static constexpr double SwitchLabelHeight = 24;
    static constexpr TKXMargins DateBoxPadding{10, 1, 2, 1};
    static constexpr double DateCalendarButton = 40;
    static constexpr double DateClearButton = 36;
    static constexpr double CalendarWidth = 340;
    static constexpr double CalendarHeight = 330;
    static constexpr double CalendarPadding = 14;
    static constexpr int CalendarCloseDelayMs = 30; // the calendar is not freed inside its own click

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
    // The font of a text style: its face (display or text), pixel size and weight.
    static QFont Font(const TKXTextStyle& style);
    static void StatusColors(TKXStatus status, QRgb& back, QRgb& text);
};

} // namespace kx
