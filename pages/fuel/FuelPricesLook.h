#pragma once
// The looks of the fuel price pages beyond the kit's named styles: their colours, text styles and sizes.

#include "ui/kit/Theme.h"

namespace kx {

struct TFuelLook {
    // ---- colours ----
    static constexpr QRgb Grey = TKXTheme::TextMuted;
    static constexpr QRgb Dark = TKXTheme::Text;
    static constexpr QRgb Blue = TKXTheme::Brand; // station names and prices
    static constexpr QRgb Green = TKXTheme::GoodText;
    static constexpr QRgb Red = TKXTheme::ErrorText;
    static constexpr QRgb AlertIcon = TKXTheme::DueStrong;
    static constexpr QRgb Orange = TKXTheme::Action; // own position dot, favourite star
    static constexpr QRgb Pin = TKXTheme::Accent;
    static constexpr QRgb PaleBlue = TKXTheme::AccentPale;
    static constexpr QRgb Divider = TKXTheme::DividerLine; // also the fill of the closed badge
    static constexpr QRgb ErrorFill = TKXTheme::DueBack;
    static constexpr QRgb SuccessFill = TKXTheme::GoodBack;
    static constexpr QRgb PaleAmber = TKXTheme::SoonBack;
    static constexpr QRgb FuelIcon = TKXTheme::SoonStrong;
    static constexpr QRgb ClosingSoon = TKXTheme::SoonText;
    // The data-source logo drawn in place of the service's picture.
    static constexpr QRgb LogoBack = 0xFF0E2A5C;
    static constexpr QRgb LogoStripe = 0xFFF7941D;
    static constexpr QRgb LogoText = 0xFFFFFFFF;

    // ---- text styles ----
    static constexpr TKXTextStyle Note12 = TKXTheme::ChartLabel;
    static constexpr TKXTextStyle Note13 = TKXTheme::Caption;
    static constexpr TKXTextStyle Caption13 = TKXTheme::FieldCaption;
    static constexpr TKXTextStyle Body14 = TKXTheme::TableCell;
    static constexpr TKXTextStyle Body15Grey = TKXTheme::BodyMuted;
    static constexpr TKXTextStyle Strong13{13, Dark, true, false};
    static constexpr TKXTextStyle StatusLine = TKXTheme::FieldCaption;
    static constexpr TKXTextStyle RowName = TKXTheme::BodyStrong;
    static constexpr TKXTextStyle RowLine = TKXTheme::ChartLabel;
    static constexpr TKXTextStyle RowStrong12 = TKXTheme::TableHead;
    static constexpr TKXTextStyle ErrorTitle{16, Red, true, false};
    static constexpr TKXTextStyle SentTitle{16, Green, true, false};
    static constexpr TKXTextStyle Heading18 = TKXTheme::CardTitle;
    static constexpr TKXTextStyle Heading19 = TKXTheme::EmptyTitle;
    static constexpr TKXTextStyle Heading20 = TKXTheme::SectionTitle;
    static constexpr TKXTextStyle OpenState14 = TKXTheme::HintStrong;
    static constexpr TKXTextStyle TypeName{16, Dark, true, false};
    static constexpr TKXTextStyle TypeInfo = TKXTheme::Caption;
    static constexpr TKXTextStyle LogoCaption{42, LogoText, true, true};

    // The price view's digits: the display face in the caller's size and colour.
    static constexpr TKXTextStyle PriceDigits(double size, QRgb color, bool bold) {
        return {size, color, bold, true};
    }

    // ---- sizes ----
    static constexpr double LogoWidth = 762;
    static constexpr double LogoHeight = 156;
    static constexpr double NearbyMaxWidth = 980;
    static constexpr double StationMaxWidth = 820;
    static constexpr double ComplaintMaxWidth = 760;
    static constexpr double RowHeight44 = 44;
    static constexpr double SourceRow = 36; // two lines of the source's name where one does not hold it
    static constexpr double StationRow = 78;
    static constexpr double StationRowNote = 96;
    static constexpr double StationRowExtra = 18;
    static constexpr double StarButton = 44;
    static constexpr double PriceColumnPhone = 96;
    static constexpr double PriceColumn = 104;
    static constexpr double PriceViewHeight = 36;
    static constexpr double PriceSize = 26;
    static constexpr double BadgeStrip = 24;
    static constexpr double BadgeHeight = 22;
    static constexpr double MapPhone = 240;
    static constexpr double MapDesktop = 320;
    static constexpr double StationMapPhone = 200;
    static constexpr double StationMapDesktop = 260;
    static constexpr double PriceRowPhone = 74;
    static constexpr double PriceRow = 64;
    static constexpr double StationPriceSize = 28;
    static constexpr double FuelSquare = 52;
    static constexpr double FuelSquareRadius = 14;
    static constexpr double FuelGlyph = 28;
    static constexpr double PhoneButtonStep = 54;

    // filters and the station rows of the list
    static constexpr double FilterColumn = 280;
    static constexpr double FilterGap = 14;
    static constexpr double FilterStackGap = 6; // between a filter's caption and its chips
    static constexpr TKXMargins StationRowPadding{4, 8, 14, 8};
    static constexpr double StarGap = 6;
    static constexpr double NameLine = 22;
    static constexpr double AddressLine = 19;
    static constexpr double InfoLine = 18; // distance, opening hours, a note

    // the price service's logo beside its name, centred in its row
    static constexpr double SourceLogo = 22;
    static constexpr double SourceLogoSmall = 16; // under the list, beside the time of the prices
    static constexpr double SourceLogoGap = 10;
    static constexpr double SourceLogoGapSmall = 6;
    static constexpr double SourceLine = 26;
    static constexpr double ServiceRow = 30; // the settings' line naming the service
    static constexpr double ServiceIcon = 20;
    static constexpr double ServiceIconGap = 8;
    static constexpr double AttributionPadding = 14;
    static constexpr double ComplaintHead = 34;

    // a line holding one badge, and the error card's head
    static constexpr double BadgeRow = 26;
    static constexpr double ErrorHead = 26;
    static constexpr double ErrorIcon = 22;
    static constexpr double ErrorIconGap = 8;

    // a station's page: its head and the price rows
    static constexpr double FuelSquareGap = 12;
    static constexpr TKXMargins PriceRowPadding{16, 8, 16, 8};
};

} // namespace kx
