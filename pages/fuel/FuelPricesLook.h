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
    static constexpr TKXTextStyle Note12{12, Grey, false, false};
    static constexpr TKXTextStyle Note13{13, Grey, false, false};
    static constexpr TKXTextStyle Caption13{13, Grey, true, false};
    static constexpr TKXTextStyle Body14{14, Dark, false, false};
    static constexpr TKXTextStyle Body15Grey{15, Grey, false, false};
    static constexpr TKXTextStyle Strong13{13, Dark, true, false};
    static constexpr TKXTextStyle StatusLine{13, Grey, true, false};
    static constexpr TKXTextStyle RowName{15, Dark, true, false};
    static constexpr TKXTextStyle RowLine{12, Grey, false, false};
    static constexpr TKXTextStyle RowStrong12{12, Grey, true, false};
    static constexpr TKXTextStyle ErrorTitle{16, Red, true, false};
    static constexpr TKXTextStyle SentTitle{16, Green, true, false};
    static constexpr TKXTextStyle Heading18{18, Blue, true, true};
    static constexpr TKXTextStyle Heading19{19, Blue, true, true};
    static constexpr TKXTextStyle Heading20{20, Blue, true, true};
    static constexpr TKXTextStyle OpenState14{14, Grey, true, false};
    static constexpr TKXTextStyle TypeName{16, Dark, true, false};
    static constexpr TKXTextStyle TypeInfo{13, Grey, false, false};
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
};

} // namespace kx
