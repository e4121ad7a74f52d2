/*
 * Gathers the sizes, margins, text styles and row limits that the contact pages and widgets lay
 * themselves out with. All of them are compile-time constants, read through the alias L without an
 * object of the struct. Styles that match a role of the theme refer to it and follow its changes;
 * the others are spelled out here. The groups name the main user of a value, but some values serve
 * several places and some have to add up with others, so look for all uses before changing one.
 */
#pragma once
// The looks of the contact pages and the contact widgets beyond the theme's roles.

#include "ui/kit/Theme.h"

namespace kx {

struct TKXContactsLook {
    // shared: the search box
    static constexpr double SearchRow = 46;
    static constexpr double SearchRadius = 10;
    static constexpr double SearchPadX = 12;
    static constexpr double SearchGlyph = 18;
    static constexpr double SearchGap = 8;
    static constexpr TKXTextStyle SearchInput = TKXTheme::FieldInput;

    // list and picker
    static constexpr TKXTextStyle NoMatch = TKXTheme::BodyMuted;
    // The order is left, top, right, bottom, as AttachContactCall uses it for the call button.
    static constexpr TKXMargins NoMatchMargins{16, 14, 16, 14};
    static constexpr TKXTextStyle KindHint = TKXTheme::Hint;
    // Spaces the picker's sections and also the content of its card with the kind hint.
    static constexpr double PickerGap = 8;
    static constexpr double PhoneNewRow = 44;

    // editor
    static constexpr double EditorMaxWidth = 1000;
    // Also the padding of the cost card and of the picker's kind hint, so a change here reaches
    // beyond the editor.
    static constexpr double CardPadding = 16;
    static constexpr double FormGap = 12;
    static constexpr double FormColumn = 240;
    static constexpr int FormColumns = 3;
    static constexpr TKXTextStyle CardHeading = TKXTheme::CardTitle;
    static constexpr TKXTextStyle DuplicateHint{14, TKXTheme::SoonText, true, false};
    static constexpr double HeadRow = 52;
    static constexpr double HeadIconBox = 52;
    static constexpr double HeadIconRadius = 14;
    static constexpr double HeadIconGap = 12;
    static constexpr double HeadGlyph = 26;
    static constexpr double HeadNameLine = 28;
    static constexpr TKXTextStyle HeadName = TKXTheme::SectionTitle;
    static constexpr TKXTextStyle HeadLine = TKXTheme::Hint;
    static constexpr TKXTextStyle UsageLine = TKXTheme::TableCell;
    static constexpr double TileColumn = 56;
    static constexpr int TileColumns = 5;
    static constexpr double TileGap = 8;
    static constexpr double TileHeight = 76;
    static constexpr double TileRadius = 12;
    static constexpr double TileIconArea = 48;
    static constexpr double TileCircle = 42;
    static constexpr double TileGlyph = 22;
    static constexpr TKXTextStyle TileCaption{13, TKXTheme::Brand, true, false};
    static constexpr TKXTextStyle VisitsEmpty = TKXTheme::Hint;
    static constexpr TKXTextStyle VisitsMore = TKXTheme::Caption;
    static constexpr TKXMargins VisitsMoreMargins{16, 8, 16, 10};
    static constexpr int VisitRows = 100;

    // contact field
    static constexpr double FieldButtonRadius = 10;
    static constexpr double FieldChevron = 18;
    static constexpr double FieldClearWidth = 32;
    static constexpr double FieldClearRadius = 8;
    static constexpr TKXMargins FieldClearMargins{6, 4, 6, 4};
    static constexpr double FieldClearGlyph = 16;
    static constexpr TKXTextStyle FieldName = TKXTheme::FieldInput;

    // call button
    static constexpr double CallButton = 32;
    // Free space to the left of the button, between it and the rest of the row.
    static constexpr double CallGap = 10;

    // cost card
    static constexpr int CostCardRows = 5;
    static constexpr double CostCardGap = 6;
    // Has to hold the line, the bar and the space around them: 4 + 24 + 6 + 8 + 4 = 46 of 50.
    // Raise it when one of these grows by more than 4.
    static constexpr double CostRow = 50;
    static constexpr double CostRowRadius = 8;
    static constexpr double CostRowPadding = 4;
    static constexpr double CostLine = 24;
    static constexpr TKXTextStyle CostAmount = TKXTheme::RowValue;
    static constexpr TKXTextStyle CostName = TKXTheme::TableCell;
    // Added to the measured text width, so that the amount does not sit in a label with no room to
    // spare.
    static constexpr double CostAmountExtra = 8;
    static constexpr double CostBar = 8;
    static constexpr double CostBarTop = 6;
};

} // namespace kx
