#include "ui/MainAvatar.h"

#include "ui/Icons.h"
#include "ui/KitBuilders.h"
#include "ui/Theme.h"

namespace kx {

namespace {
constexpr double KRadiusShare = 0.3; // corner radius as a share of the side
constexpr double KGlyphShare = 0.55; // icon side as a share of the side
} // namespace

TKXControl* CreateChromeAvatar(QWidget* parent, const QString& vehicleId, const QString& typeKey,
                               bool selected, double size) {
    auto* avatar = new TKXRectangle(parent);
    avatar->setObjectName(QStringLiteral("avatar:") + vehicleId);
    avatar->SetSize(size, size);
    avatar->SetRadius(size * KRadiusShare);
    avatar->SetStroke(0);
    avatar->SetFill(selected ? TKXTheme::Action : TKXTheme::AccentPale);
    avatar->SetHitTest(false);
    CreateIcon(avatar, TKXKit::VehicleIcon(typeKey), selected ? TKXTheme::Brand : TKXTheme::Accent,
               size * KGlyphShare)
        ->SetAlign(alCenter);
    return avatar;
}

} // namespace kx
