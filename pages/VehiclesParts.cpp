/*
 * Builds the round picture that stands for a vehicle and keeps a vehicle id on any QObject as a
 * dynamic property. The picture knows nothing of the id: a caller tags the control it wants with
 * SetVehicleTag and reads it back with VehicleTagOf, for instance when that control is clicked.
 */
#include "pages/VehiclesParts.h"

#include "ui/Icons.h"
#include "ui/KitBuilders.h"
#include "ui/Theme.h"

namespace kx {

namespace {

const char* const KTagProperty = "kxTag";

struct TAvatarLook {
    static constexpr double GlyphShare = 0.55;
    static constexpr double MutedOpacity = 0.55;
};

} // namespace

TKXControl* VehicleAvatarStandIn(QWidget* parent, const QString& typeId, bool selected, bool muted,
                                 double size) {
    auto* avatar = new TKXRectangle(parent);
    avatar->setObjectName(QStringLiteral("vehicleAvatar"));
    avatar->SetSize(size, size);
    // Half the side as radius turns the square into a circle: size 40 gives radius 20 and a glyph
    // of 22.
    avatar->SetRadius(size / 2);
    avatar->SetFill(selected ? TKXTheme::Action : TKXTheme::AccentPale);
    avatar->SetStroke(0);
    avatar->SetHitTest(false);
    if (muted)
        avatar->SetOpacity(TAvatarLook::MutedOpacity);
    TKXIcon* glyph =
        CreateIcon(avatar, TKXKit::VehicleIcon(typeId), selected ? TKXTheme::Brand : TKXTheme::Accent,
                   size * TAvatarLook::GlyphShare);
    glyph->SetAlign(alCenter);
    return avatar;
}

void SetVehicleTag(QObject* object, const QString& vehicleId) {
    object->setProperty(KTagProperty, vehicleId);
}

QString VehicleTagOf(const QObject* object) {
    // A null object and an object without the tag both give an empty string, as an unset property
    // reads as an invalid QVariant.
    return object ? object->property(KTagProperty).toString() : QString();
}

} // namespace kx
