/*
 * Fixed sizes, margins, text styles and colours for laying out the catalog pages, all compile-time
 * constants with no state and no call order. Code reads them straight from the struct, as the
 * scope row does through its alias L. Several values depend on each other: insets plus button
 * sizes add up to row heights, so changing one usually means changing its partners. Text styles
 * mostly alias theme roles, so a change in the theme carries through to them.
 */
#pragma once
// The looks of the catalogs page, its tree list and the item editor beyond the theme's roles.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXCatalogsLook {
    static constexpr double DesktopMaxWidth = 1600;
    static constexpr double PhoneMaxWidth = 1180;
    static constexpr double ItemPageMaxWidth = 640;
    // Initialised from a theme constant, so the theme's style must itself stay constexpr or this
    // no longer compiles.
    static constexpr TKXTextStyle Intro = TKXTheme::Hint;

    // side panes
    static constexpr double LeftPaneWidth = 248;
    static constexpr double RightPaneWidth = 330;
    static constexpr double PaneScrollBar = 10;
    static constexpr TKXMargins LeftStackPadding{12, 16, 12, 16};
    static constexpr double LeftStackGap = 2;
    static constexpr TKXMargins RightStackPadding{20, 18, 20, 24};
    static constexpr double RightStackGap = 12;
    static constexpr TKXTextStyle PaneHeading = TKXTheme::TableHead;
    static constexpr double PaneHeadingHeight = 26;
    static constexpr double PaneHeadingIndent = 12;
    static constexpr double PaneRowHeight = 40;
    static constexpr double PaneRowRadius = 10;
    static constexpr double PaneRowPadX = 12;
    static constexpr double PaneCountWidth = 40;
    static constexpr TKXTextStyle PaneCount = TKXTheme::ChartLabel;
    static constexpr TKXTextStyle PaneCountSelected{12, TKXTheme::SoonText, true, false};
    static constexpr TKXTextStyle PaneName = TKXTheme::TableCell;
    static constexpr TKXTextStyle PaneNameSelected = TKXTheme::TileCaption;

    // detail: scope, show-hidden chip, search
    static constexpr TKXTextStyle ScopeCaption = TKXTheme::FieldCaption;
    // Starting height of the scope row, height of its caption label and lower bound of its
    // measured height. Wrapped chips make the row taller, while the caption keeps this height
    // beside the first line.
    static constexpr double ScopeRow = 44;
    // Added to the caption's measured text width to get its column, and so taken from the chips: a
    // 60 wide caption gives a column of 72, leaving 328 of a 400 wide row.
    static constexpr double ScopeCaptionExtra = 12;
    // Counts towards the measured height as well as being the chips' top margin: chips 60 high
    // need a row of 62, while chips 40 high need 42 and get ScopeRow's 44.
    static constexpr double ScopeChipsTop = 2;
    // Lower limit for cutting names evenly onto one line. Names of 100 and 30 with room for 120
    // are cut at 90, so only the longer one shrinks. With room for 70 the cut would be 40, below
    // this limit, so each chip is then fitted to the full width on its own and the chips may wrap.
    static constexpr double ScopeNameMin = 48; // a name cut in its chip keeps a few letters
    static constexpr double SearchRow = 46;
    static constexpr double SearchRadius = 10;
    static constexpr double SearchPadX = 12;
    static constexpr double SearchGlyph = 18;
    static constexpr double SearchGap = 8;
    static constexpr TKXTextStyle SearchInput = TKXTheme::FieldInput;
    static constexpr double SearchPromptExtra = 60;
    static constexpr double HiddenChipHeight = 44;
    static constexpr double HiddenChipRadius = 10;
    // Top and bottom take 24 of HiddenChipHeight's 44, leaving exactly HiddenBox's 20.
    static constexpr TKXMargins HiddenChipPadding{8, 12, 8, 12};
    static constexpr double HiddenChipExtra = 56;
    static constexpr double HiddenChipGap = 12;
    static constexpr double HiddenBox = 20;
    static constexpr double HiddenBoxRadius = 6;
    static constexpr double HiddenBoxStroke = 1.5;
    // QRgb holds alpha in its top byte, so the leading FF is needed for an opaque colour.
    static constexpr QRgb HiddenBoxOff = 0xFF9AA8C1;
    static constexpr double HiddenCheck = 14;
    static constexpr double HiddenCheckStroke = 3;
    static constexpr double HiddenCaptionGap = 8;
    static constexpr TKXTextStyle HiddenCaption = TKXTheme::TableCell;

    // tree list
    static constexpr double TreeSideRoom = 56 + 14;
    static constexpr double WideTree = 780;
    static constexpr double HeaderRow = 38;
    static constexpr double HeaderPadX = 14;
    static constexpr TKXTextStyle HeaderLabel = TKXTheme::TableHead;
    static constexpr double VisibleColumn = 74;
    static constexpr double FavoriteColumn = 60;
    static constexpr double HeadGap = 12; // at least between two column heads' texts
    static constexpr double SourceWide = 150;
    static constexpr double SourceNarrow = 90;
    static constexpr double AppliesColumn = 190;
    static constexpr double AppliesGap = 12;
    // The vertical insets match this height: eye 5 + 40 + 5, chevron 8 + 34 + 8, star 5 + 40 + 5.
    // Changing it alone leaves the buttons off their size or off centre.
    static constexpr double Row = 50;
    // AliasTop, NameLine and OriginalLine add up to 44, so the two lines leave 14 here against 6
    // in a plain row.
    static constexpr double RowAliasedPhone = 58;
    static constexpr TKXMargins RowPadding{6, 0, 10, 0};
    static constexpr double EyeButton = 40;
    static constexpr double EyeInset = 5; // above and below the eye button in its row
    static constexpr double LevelIndent = 22;
    static constexpr double ChevronButton = 34;
    static constexpr double ChevronInset = 8;
    static constexpr double StarButton = 40;
    // With StarButton this takes 10 + 40 + 6 = 56 across, within FavoriteColumn's 60; the phone
    // margins bring it down to 44.
    static constexpr TKXMargins StarDesktop{10, 5, 6, 5};
    static constexpr TKXMargins StarPhone{4, 5, 0, 5};
    static constexpr TKXMargins BadgeMargins{6, 12, 0, 12};
    static constexpr double BadgeGapPhone = 6; // a phone's source column grows by each badge and this
    static constexpr QRgb GroupTint = 0xFFF7F9FC;
    static constexpr QRgb StarOff = 0xFFC7D0DF;
    static constexpr TKXTextStyle Name = TKXTheme::Body;
    static constexpr TKXTextStyle GroupName = TKXTheme::PickerHeading;
    static constexpr TKXTextStyle HiddenName = TKXTheme::BodyMuted;
    static constexpr TKXTextStyle Original = TKXTheme::ChartLabel;
    static constexpr double NameLine = 22;
    static constexpr double NameIndent = 4; // the names and their column's heading
    static constexpr double AliasTop = 4;   // an aliased name with the original under it
    static constexpr double OriginalLine = 18;
    static constexpr TKXTextStyle Applies = TKXTheme::Caption;
    static constexpr double EmptyRow = 60;
    static constexpr TKXTextStyle EmptyText = TKXTheme::BodyMuted;
    static constexpr double EmptyIndent = 18;
    static constexpr TKXMargins MorePadding{14, 8, 14, 8};
    static constexpr int FirstLimit = 100;
    // Added to FirstLimit step by step, it gives limits of 100, 300, 500.
    static constexpr int MoreStep = 200;

    // item editor
    static constexpr double HeadRow = 44;
    // The 2 above and below leave a tile 40 high in HeadRow's 44.
    static constexpr TKXMargins HeadTile{0, 2, 12, 2};
    static constexpr double HeadTileWidth = 44;
    static constexpr double HeadTileRadius = 12;
    static constexpr double HeadGlyph = 22;
    static constexpr double CloseButton = 40;
    static constexpr TKXTextStyle Title = TKXTheme::MenuTitle;
    static constexpr TKXTextStyle Subline = TKXTheme::Caption;
    static constexpr double ScopeBadgeRow = 26;
    // Negative to take back part of the stack's gap: 12 less 8 leaves 4.
    static constexpr double SublinePull = -8; // the item's kind sits close under its title
    static constexpr double GroupsCaptionTop = 4;
    static constexpr double ButtonsTop = 6;
    static constexpr TKXTextStyle GroupsCaption = TKXTheme::FieldCaption;
    static constexpr TKXTextStyle Note = TKXTheme::ChartLabel;
    static constexpr double ButtonGap = 10;
    static constexpr double ButtonRow = 44;
    static constexpr double ItemCardPadding = 18;
    static constexpr double ItemCardGap = 12;
};

} // namespace kx
