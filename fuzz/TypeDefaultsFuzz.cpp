// Fuzz target: the defaults JSON of catalog items and the applies_to lists (both arrive in catalog
// files and from other devices). Beyond "no crash": the parsed values are among the enumeration's
// values and the derived item ids follow their forms.

#include "catalog/Catalog.h"
#include "catalog/VehicleRules.h"
#include "fuzz/FuzzSupport.h"

using namespace kx;
using kx::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = kx::fuzz::Text(data, size);

    const TKXTypeDefaults defaults = ParseTypeDefaults(text);
    Check(defaults.Counter >= ckKm && defaults.Counter <= ckNone, "the counter kind is one of its values");
    Check(defaults.EgClassId.isEmpty() || defaults.EgClassId.startsWith(QLatin1String("eg.")),
          "an EU category id starts with eg.");
    const TKXPlateKind plate = PlateKindOfId(defaults.PlateTypeId);
    Check(plate >= pkRegular && plate <= pkNone, "the plate kind is one of its values");
    const TKXEnergyUnit unit = EnergyUnitOfDefaults(text);
    Check(unit >= euLiter && unit <= euKg, "the energy unit is one of its values");
    const TKXCounterKind counter = CounterKindFromText(text);
    Check(counter >= ckKm && counter <= ckNone, "the counter kind of a word is one of its values");

    DefaultsValue(text, QStringLiteral("group"));
    EgClassIdFromCode(text);
    EnergyIdFromText(text);
    PlateTypeIdFromText(text);
    const int64_t color = ParseCatalogColor(text);
    Check(color == 0 || (color >= 0xFF000000LL && color <= 0xFFFFFFFFLL), "a colour is opaque ARGB or 0");
    AppliesToMatches(text, QStringLiteral("vt.car"), QStringLiteral("vt.car"), QStringLiteral("car"));
    AppliesToMatches(text, {}, {}, {});
    // Only an entry naming the vehicle offers an item made for vehicles only to that vehicle.
    if (AppliesToVehiclesOnly(text) && AppliesToMatches(text, {}, {}, {}, QStringLiteral("f1")))
        Check(text.contains(QStringLiteral("v.f1"), Qt::CaseInsensitive), "a vehicle matches by its entry");
    return 0;
}
