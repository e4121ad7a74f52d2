/*
 * Gathers the text styles, colours and measures of the farm tank pages as compile-time constants,
 * mostly by giving a theme value a local role. The editors and the row builders read them through
 * a short alias, so a change here reaches all of them without touching layout code.
 */
#pragma once
// The looks of the farm tank pages beyond the kit's named styles.

#include "ui/kit/Theme.h"

namespace kx {

// Never needs an instance. The constants are static constexpr members and thus inline since C++17,
// which allows code to bind references to them, as std::max and the style choice in AddLabelRow
// do.
struct TKXFarmTankLook {
    static constexpr TKXTextStyle TankTitle = TKXTheme::SectionTitle;
    static constexpr TKXTextStyle TankSub = TKXTheme::Caption;
    static constexpr TKXTextStyle Stock{30, TKXTheme::Text, true, false};
    static constexpr TKXTextStyle OfCapacity = TKXTheme::Hint;
    static constexpr TKXTextStyle Warning{13, TKXTheme::SoonText, true, false};
    static constexpr TKXTextStyle Hint = TKXTheme::Caption;
    static constexpr TKXTextStyle Notice = TKXTheme::Hint;
    static constexpr TKXTextStyle CaptionStrong = TKXTheme::FieldCaption;
    static constexpr TKXTextStyle RowLabel = TKXTheme::Hint;
    static constexpr TKXTextStyle RowLabelStrong = TKXTheme::TileCaption;
    static constexpr TKXTextStyle RowValue = TKXTheme::RowValue;
    static constexpr TKXTextStyle EntryHeading{16, TKXTheme::SoonText, true, false};
    static constexpr TKXTextStyle EntryText = TKXTheme::TableCell;
    static constexpr TKXTextStyle SumText = TKXTheme::PickerHeading;

    static constexpr QRgb TankBack = TKXTheme::GoodBack;
    static constexpr QRgb TankFore = TKXTheme::GoodStrong;
    static constexpr QRgb BarTrack = TKXTheme::AccentPale;
    static constexpr QRgb BarGood = TKXTheme::GoodStrong;
    static constexpr QRgb BarLow = TKXTheme::Action;
    static constexpr QRgb BelowMinimum = TKXTheme::OnDarkHighlight;
    static constexpr QRgb RowLine = TKXTheme::DividerLine;
    // Serves as both fill and outline of the notice card in the movement editor, which is why that
    // card shows no border.
    static constexpr QRgb EntryCardFill = TKXTheme::SoonBack;

    // Movement rows by kind: tile fill and icon colour.
    static constexpr QRgb PurchaseBack = TKXTheme::GoodBack;
    // Drawn on top of the Back colour of the same kind, so the two should be changed together to
    // keep the icon readable.
    static constexpr QRgb PurchaseFore = TKXTheme::GoodStrong;
    static constexpr QRgb WithdrawalBack = TKXTheme::SoonBack;
    static constexpr QRgb WithdrawalFore = TKXTheme::SoonStrong;
    static constexpr QRgb InventoryBack = TKXTheme::AccentPale;
    static constexpr QRgb InventoryFore = TKXTheme::Accent;

    static constexpr double ColumnMin = 430;
    static constexpr int Columns = 2;
    static constexpr double ColumnGap = 20;
    static constexpr double StackGap = 16;
    static constexpr double CardPadding = 18;
    static constexpr double CardGap = 12;
    static constexpr double NoticeGap = 8;
    static constexpr double HeaderRow = 46;
    // Must not exceed HeaderRow: AddFarmHeader halves the difference for the margins above and
    // below the tile, here (46 - 44) / 2 = 1.
    static constexpr double IconTile = 44;
    static constexpr double IconTileRadius = 12;
    static constexpr double IconGlyph = 22;
    static constexpr double IconGap = 12;
    static constexpr double EditButton = 44;
    static constexpr double LevelRow = 44;
    static constexpr double LevelGap = 10;
    static constexpr double BarHeight = 14;
    static constexpr double ActionMin = 96;
    static constexpr int ActionColumns = 3;
    static constexpr double ActionGap = 8;
    static constexpr double ActionTop = 4;
    static constexpr int MovesShown = 6;
    static constexpr double EmptyMovesPadding = 16;
    static constexpr double KpiMin = 130;
    static constexpr double KpiGap = 10;
    static constexpr double BadgeRow = 26;
    static constexpr double NoLinesPadding = 14;
    static constexpr double LabelRow = 38;
    // Lower limit for the label column, so that short labels in successive rows let their values
    // start at the same place.
    static constexpr double LabelMin = 120;
    static constexpr double LabelExtra = 16;
    static constexpr double CaptionTop = 4;
    static constexpr double ButtonRow = 44;

    // The editors.
    static constexpr double EditorMaxWidth = 760;
    // Two cells and the gap take 260 + 14 + 260 = 534, which fits into the 724 left of the
    // editor's 760 after the card padding of 18 on both sides.
    static constexpr double FieldMin = 260;
    static constexpr double FieldGap = 14;
    static constexpr double EntryCardPadding = 16;
    static constexpr double EntryCardGap = 10;
};

} // namespace kx
